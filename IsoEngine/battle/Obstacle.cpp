/*
 * Reads the obstacle kinds from a JSON table and serves them by type number. schema() describes
 * the fields of a row, load() applies it to a file and gathers problems, and Data() keeps the
 * shipped table for the whole run, with row() looking up in it.
 */
#include "IsoEngine/battle/Obstacle.h"

#include "Data/ContentRows.h"
#include "platform/core/Paths.h"

namespace q2 {

namespace {

// This one reach sets several limits: a picture may span 8 squares on both sides plus the anchor,
// 17 in all, and outline points go up to 9 because the far edge of a square at offset 8 lies
// there.
constexpr int maxOffset = 8; // squares an obstacle reaches from its anchor
constexpr std::size_t maxPoints = 64;
constexpr double maxOutline = 512; // pixels

RowField<ObstacleType> points(const char* key, std::vector<PointRecord> ObstacleType::*member, double limit,
                              bool whole) {
    const std::string what = whole ? "whole numbers" : "numbers";
    return {key,
            "a list of at most " + std::to_string(maxPoints) + " {\"x\", \"y\"} of " +
                rows::describe(what.c_str(), -limit, limit),
            [=](ObstacleType& r, const nlohmann::json& v) {
                if (!v.is_array() || v.size() > maxPoints) return false;
                std::vector<PointRecord> out;
                for (const auto& e : v) {
                    // Exactly two keys, both x and y, means that an extra key also refuses the
                    // list.
                    if (!e.is_object() || e.size() != 2 || !e.contains("x") || !e.contains("y")) return false;
                    PointRecord p;
                    const bool ok = whole ? rows::wholeValue(e["x"], -limit, limit, p.x) &&
                                                rows::wholeValue(e["y"], -limit, limit, p.y)
                                          : rows::numberValue(e["x"], -limit, limit, p.x) &&
                                                rows::numberValue(e["y"], -limit, limit, p.y);
                    if (!ok) return false;
                    out.push_back(p);
                }
                r.*member = std::move(out);
                return true;
            }};
}

const RowSchema<ObstacleType>& schema() {
    static const RowSchema<ObstacleType> fields{
        rows::number("elevation", &ObstacleType::elevation, 0, 3).required(),
        points("fillSquares", &ObstacleType::fillSquares, maxOffset, true).required(),
        rows::custom<ObstacleType>("segments", "a list of [x, y] or [x, y, true] points",
                                   [](ObstacleType& r, const nlohmann::json& v) {
                                       return v.size() <= maxPoints && readSegmentPoints(v, r.segments, maxOffset + 1);
                                   }),
        rows::number("shiftX", &ObstacleType::shiftX, -maxOutline, maxOutline),
        rows::number("shiftY", &ObstacleType::shiftY, -maxOutline, maxOutline),
        rows::number("width", &ObstacleType::width, 1, maxOffset * 2 + 1),
        rows::number("height", &ObstacleType::height, 1, maxOffset * 2 + 1),
    };
    return fields;
}

} // namespace

std::map<int, ObstacleType> Obstacle::load(const std::string& path, std::vector<std::string>& problems) {
    std::map<int, ObstacleType> out;
    const auto file = readRowFile(path, "obstacles.json", firstType, lastType, problems);
    if (!file) return out;
    readRows<ObstacleType>(
        *file,
        [](const nlohmann::json& r, std::string& error) -> std::optional<ObstacleType> {
            auto row = readRow(r, schema(), error);
            // An empty array passes the points() check, so a kind covering no square has to be
            // refused here.
            if (row && row->fillSquares.empty()) {
                error = "\"fillSquares\" is empty";
                return std::nullopt;
            }
            return row;
        },
        [&](int number, ObstacleType row) { out[number] = std::move(row); }, problems);
    return out;
}

const std::map<int, ObstacleType>& Obstacle::Data() {
    // The table is built once, on the first call, and problems are dealt with before it is handed
    // out.
    static const std::map<int, ObstacleType> table = [] {
        std::vector<std::string> problems;
        auto read = load(rt::resourceRoot() + "/content/battle/obstacles.json", problems);
        refuseIfDamaged("the battle obstacles are", problems);
        return read;
    }();
    return table;
}

// Uses find() because an unknown number must not add a row. The pointer stays valid, since the
// table is static and const.
const ObstacleType* Obstacle::row(int number) {
    const auto& data = Data();
    const auto it = data.find(number);
    return it == data.end() ? nullptr : &it->second;
}

} // namespace q2
