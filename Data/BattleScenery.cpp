/*
 * Reads the obstacles of the scripted battles from a JSON file and hands them out by field. load
 * parses the file it is given and reports problems to its caller, rows keeps the result for the
 * shipped file, and field copies the matching rows out of that table.
 */
#include "Data/BattleScenery.h"

#include "Data/ContentRows.h"
#include "platform/core/Paths.h"

namespace q2 {

namespace {

constexpr int maxRows = 999;
// Positions stop one short of this, so x and y run from 0 to 99.
constexpr double largestField = 100;

const RowSchema<SceneryObstacle>& fields() {
    static const RowSchema<SceneryObstacle> schema{
        rows::oneOf("field", &SceneryObstacle::field, {"A", "B", "C"}, "\"A\", \"B\" or \"C\"").required(),
        rows::whole("type", &SceneryObstacle::type, 1, 99).required(),
        rows::whole("x", &SceneryObstacle::x, 0, largestField - 1).required(),
        rows::whole("y", &SceneryObstacle::y, 0, largestField - 1).required(),
    };
    return schema;
}

} // namespace

std::vector<SceneryObstacle> BattleScenery::load(const std::string& path, std::vector<std::string>& problems) {
    std::vector<SceneryObstacle> out;
    const auto file = readRowFile(path, "battle_scenery.json", 1, maxRows, problems);
    // An unreadable file gives an empty list, which only problems tells apart from a file without
    // rows.
    if (!file) return out;
    readRows<SceneryObstacle>(
        *file, [](const nlohmann::json& r, std::string& error) { return readRow(r, fields(), error); },
        [&](int, SceneryObstacle row) { out.push_back(std::move(row)); }, problems);
    return out;
}

const std::vector<SceneryObstacle>& BattleScenery::rows() {
    // The initialiser runs on the first call and its result is kept, so later changes to the file
    // are not seen.
    static const std::vector<SceneryObstacle> table = [] {
        std::vector<std::string> problems;
        auto read = load(rt::resourceRoot() + "/content/presets/battle_scenery.json", problems);
        refuseIfDamaged("the battle scenery is", problems);
        return read;
    }();
    return table;
}

std::vector<SceneryObstacle> BattleScenery::field(const std::string& name) {
    std::vector<SceneryObstacle> out;
    // A name that matches no row gives an empty list, not an error.
    for (const auto& row : rows())
        if (row.field == name) out.push_back(row);
    return out;
}

} // namespace q2
