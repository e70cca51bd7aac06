#include "Data/Presets.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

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

bool wholeNumber(const json& v, int minimum, int& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    if (!std::isfinite(d) || d != std::floor(d) || d < minimum || d > 1e9) return false;
    out = int(d);
    return true;
}

// A row key: a whole number, 0 or more.
bool rowNumber(const std::string& key, int& out) {
    if (key.empty() || key.size() > 9 || key.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoi(key);
    return true;
}

std::string parseCaravanType(const json& record, CaravanTypePreset& row) {
    if (!record.is_object()) return "the row is not an object";
    for (const char* key : {"name", "aggressive", "slavers"})
        if (!record.contains(key)) return std::string("missing key \"") + key + "\"";
    for (const auto& [key, value] : record.items()) {
        if (key == "//") continue;
        int whole = 0;
        const std::string bad = "bad value for \"" + key + "\": " + value.dump();
        if (key == "name") {
            if (!wholeNumber(value, 1, row.name)) return bad + " (expected a text id)";
        } else if (key == "aggressive" || key == "slavers") {
            if (!value.is_boolean()) return bad + " (expected true or false)";
            (key == "aggressive" ? row.aggressive : row.slavers) = value.get<bool>();
        } else if (key == "faction") {
            if (!wholeNumber(value, 0, whole)) return bad + " (expected a faction number, 0 or more)";
            row.faction = whole;
        } else {
            return "unknown key \"" + key + "\"";
        }
    }
    return "";
}

// Reads one file of rows keyed by number into `rows`; problems name the file and row.
template <class Row, class Parse>
void readTable(const std::string& directory, const std::string& file, std::map<int, Row>& rows, Parse parse,
               std::vector<std::string>& problems) {
    rows.clear();
    std::ifstream in(directory + "/" + file);
    if (!in) {
        problems.push_back(file + ": cannot be read");
        return;
    }
    json doc;
    try {
        doc = json::parse(in);
    } catch (const json::parse_error& e) {
        problems.push_back(file + ": " + e.what());
        return;
    }
    if (!doc.is_object() || !doc.contains("rows") || !doc["rows"].is_object()) {
        problems.push_back(file + ": needs an object \"rows\" keyed by number");
        return;
    }
    for (const auto& [key, record] : doc["rows"].items()) {
        int number = 0;
        if (!rowNumber(key, number)) {
            problems.push_back(file + ": row \"" + key + "\": the key must be a whole number");
            continue;
        }
        Row row;
        const std::string error = parse(record, row);
        if (!error.empty()) {
            problems.push_back(file + ": row " + key + ": " + error);
            continue;
        }
        rows[number] = row;
    }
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
    readTable(directory, "caravan_types.json", caravanTypes, parseCaravanType, problems);
    if (!caravanTypes.count(0)) problems.push_back("caravan_types.json: row 0 (the player's caravan) is missing");
    return problems;
}

} // namespace q2
