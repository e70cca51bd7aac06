#include "Data/Presets.h"

#include <stdexcept>

#include "Data/ContentRows.h"
#include "platform/core/Paths.h"

namespace q2 {

namespace {

using json = nlohmann::json;

std::map<int, CaravanTypePreset> caravanTypes;
bool loaded = false;

void ensureLoaded() {
    if (loaded) return;
    auto problems = Presets::load(Presets::defaultDirectory());
    if (!problems.empty()) {
        std::string text = "the presets are damaged:";
        for (const auto& p : problems) text += "\n  " + p;
        throw std::runtime_error(text);
    }
}

// The highest row number of a preset table.
constexpr int maxRow = 9999;

const RowSchema<CaravanTypePreset>& caravanTypeFields() {
    using P = CaravanTypePreset;
    static const RowSchema<P> fields{
        rows::whole("name", &P::name, 1).required(),
        rows::flag("aggressive", &P::aggressive).required(),
        rows::flag("slavers", &P::slavers).required(),
        rows::whole("faction", &P::faction, 0),
    };
    return fields;
}

// Reads one file of rows keyed by number into `rows`; problems name the file and row.
template <class Row>
void readTable(const std::string& directory, const std::string& file, std::map<int, Row>& table,
               const RowSchema<Row>& fields, std::vector<std::string>& problems) {
    table.clear();
    const auto rowFile = readRowFile(directory + "/" + file, file, 0, maxRow, problems);
    if (!rowFile) return;
    readRows<Row>(
        *rowFile, [&](const json& record, std::string& error) { return readRow(record, fields, error); },
        [&](int number, Row row) { table[number] = std::move(row); }, problems);
}

} // namespace

const std::map<int, CaravanTypePreset>& Presets::CaravanTypes() {
    ensureLoaded();
    return caravanTypes;
}

const CaravanTypePreset* Presets::caravanType(int type) {
    const auto& rows = CaravanTypes();
    auto it = rows.find(type);
    return it == rows.end() ? nullptr : &it->second;
}

std::string Presets::defaultDirectory() { return rt::resourceRoot() + "/content/presets"; }

std::vector<std::string> Presets::load(const std::string& directory) {
    loaded = true;
    std::vector<std::string> problems;
    readTable(directory, "caravan_types.json", caravanTypes, caravanTypeFields(), problems);
    if (!caravanTypes.count(0)) problems.push_back("caravan_types.json: row 0 (the player's caravan) is missing");
    return problems;
}

} // namespace q2
