// What extensions cost: applying a package of 1000 rows over ten tables (digest, strict read,
// owners' parsers, layers and the cross-table checks), and one onSetMode dispatch over five
// loaded modules.
#include "BenchTiming.h"

#include <cstdio>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "Data/CatalogueLoader.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Paths.h"
#include "platform/serial/Sha256.h"
#include "shell/ExtensionHost.h"

namespace {

using json = nlohmann::json;

constexpr int firstKey = 2000;

// The first row of a shipped catalogue file: a row its parser and the checks accept.
json shippedRow(const std::string& file) {
    // A file that can't be opened ends in a parse exception here, not in an empty row.
    std::ifstream in(rt::resourceRoot() + "/content/catalogue/" + file);
    const json doc = json::parse(in);
    // nlohmann keeps object keys sorted as strings, so "10" comes before "2" and the first row is
    // first in that order. The entries "0" and "//" are passed over, and a file holding nothing
    // else gives null.
    for (const auto& [key, row] : doc["rows"].items())
        if (key != "0" && key != "//") return row;
    return nullptr;
}

// The rows add up as 5 x 50 in the item tables, 250 in Items, 3 x 100 in the next three tables and
// 200 texts: 1000 over ten tables.
std::string thousandRows() {
    json tables = json::object();
    const std::pair<const char*, const char*> itemTables[] = {{"Goods", "goods.json"},
                                                              {"Weapons", "weapons.json"},
                                                              {"Ammo", "ammo.json"},
                                                              {"Attachments", "attachments.json"},
                                                              {"Armor", "armor.json"}};
    // Follows the order of itemTables, so moving an entry there changes the category written for
    // its rows.
    int category = 1;
    for (const auto& [table, file] : itemTables) {
        const json row = shippedRow(file);
        for (int i = 0; i < 50; ++i) {
            const int key = firstKey + i;
            tables[table][std::to_string(key)] = row;
            // Each Items row is a pair naming a category and a key in that category's table. For
            // Weapons, category 2, and i = 3, key 2053 gets [2, 2003].
            tables["Items"][std::to_string(firstKey + 50 * (category - 1) + i)] = {category, key};
        }
        ++category;
    }
    const json caliber = shippedRow("calibers.json");
    for (int i = 0; i < 100; ++i) {
        tables["Calibers"][std::to_string(firstKey + i)] = caliber;
        tables["AnimationTypes"][std::to_string(firstKey + i)] = i % 8;
        tables["missionDescriptions"][std::to_string(firstKey + i)] = firstKey + i;
    }
    for (int i = 0; i < 200; ++i)
        tables["texts"][std::to_string(firstKey + i)] = {{"1", "Bench text " + std::to_string(i)}};
    return json{{"format", 1}, {"id", 77}, {"name", "Bench"}, {"version", "1"}, {"build", 205}, {"tables", tables}}
        .dump();
}

// main dispatches mode 1, so the script takes its branch and counts up on each call.
std::string hookModule(int id) {
    return json{
        {"format", 1},     {"id", id},
        {"name", "Hooks"}, {"version", "1"},
        {"build", 205},    {"script", "modes = 0 function onSetMode(mode) if mode > 0 then modes = modes + 1 end end"}}
        .dump();
}

// Gives the host's reason for a refusal, or an empty string when it accepted. The bytes are copied
// and hashed in here, so a timed call includes both.
std::string load(q2::ExtensionHost& host, const std::string& text) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    return host.loadFromBytes(bytes, rt::sha256Hex(bytes));
}

} // namespace

int main() {
    q2::CatalogueLoader::reload();
    q2::ExtensionHost host(205);
    const std::string package = thousandRows();
    std::string failure;
    std::vector<double> samples;
    for (int run = 0; run < 7; ++run) {
        const bench::Clock::time_point start = bench::Clock::now();
        if (const std::string why = load(host, package); !why.empty()) failure = why;
        samples.push_back(bench::msSince(start));
        // Outside the timed span, and needed so that the next run doesn't meet package 77 still
        // loaded.
        host.removeDLC(77);
    }
    const double applyMs = bench::median(samples);
    if (!failure.empty()) {
        std::fprintf(stderr, "the package was refused: %s\n", failure.c_str());
        return 1;
    }
    std::printf("ext_package_apply: %.2f ms\n", applyMs);

    for (int id = 1; id <= 5; ++id)
        if (const std::string why = load(host, hookModule(id)); !why.empty()) {
            std::fprintf(stderr, "a hook module was refused: %s\n", why.c_str());
            return 1;
        }
    constexpr int rounds = 2000;
    const double hookMs = bench::medianMs(9, [&] {
        for (int i = 0; i < rounds; ++i)
            for (const q2::DLCContent& module : q2::GameData::loadedDLC) module.onSetMode(1);
    });
    // One round calls all five modules, so the figure is per round: a 10 ms sample over 2000
    // rounds prints 5.00 µs.
    std::printf("ext_hook_call: %.2f µs\n", hookMs * 1000.0 / rounds);
    return 0;
}
