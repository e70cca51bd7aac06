// Broken preset files are refused with the file, the row and the key named, never a crash.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "Data/Presets.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;

// A world of two towns, three factions and two caravan types that reads without a problem.
std::map<std::string, std::string> smallWorld() {
    // Every file here is valid only together with the others: route 0 calls at towns 1 and 2,
    // caravan type 1 belongs to faction 2, and the random group spawns type 1. A change to one
    // file can therefore break a reference in another. Town 2 may leave out "obligatoryPeople"
    // because it sets "noPeopleToHire". Item numbers are resolved against the real catalogue,
    // where 2 has to be a weapon and 1 must not be.
    return {
        {"towns.json", R"({"rows": {
            "1": {"name": 30001, "x": 0, "y": 0, "tax": 0.1, "population": 50, "faction": 1, "obligatoryPeople": [],
                  "industries": [{"type": 9, "volume": 6}],
                  "locations": [{"category": 1, "subCategory": 1, "name": 30300,
                                 "assortment": [{"item": 1, "amount": 10}],
                                 "transportAssortment": [{"type": 1, "amount": 1}]}]},
            "2": {"name": 30002, "x": 600, "y": 0, "tax": 0.1, "population": 40, "noPeopleToHire": true,
                  "locations": [{"category": 3, "name": 30401, "character": 7, "visible": false}]}}})"},
        {"start.json", R"({"x": 10, "y": 10, "direction": 1.5, "moving": false})"},
        {"caravan_types.json", R"({"rows": {
            "0": {"name": 20000, "aggressive": false, "slavers": false, "faction": 0},
            "1": {"name": 20001, "aggressive": true, "slavers": false, "faction": 2, "averagePeopleNum": 4,
                  "weapons": [{"item": 2, "probability": 1}], "equipment": [{"item": 1, "amount": 3}],
                  "transport": [{"type": 1, "amount": 0.5, "exactPerPerson": true}], "money": 100}}})"},
        {"random_groups.json", R"({"rows": {"0": {"x": 0, "y": 0, "radius": 2, "type": 1, "intensity": 0.2}}})"},
        {"routes.json", R"({"rows": {"0": {"onInit": true, "size": 4, "extraEquipment": [{"type": 63, "amount": 10}],
            "points": [{"town": 1, "sell": [{"item": "food", "amount": 20}], "buy": [{"item": 1, "amount": 1}]},
                       {"town": 2, "sell": [], "buy": []}]}}})"},
        {"factions.json", R"({"FactionRelations": [[], [0], [-50, 10]],
            "factionNames": {"0": 30100, "1": 30101, "2": 30102}, "doNotAffectRelations": [{"from": 2, "to": 1}]})"},
    };
}

// Gives each test a scratch folder to write a complete set of preset files into. The loaded tables
// are shared by the whole process, so whatever a test loads stays in force until TearDown replaces
// it.
class BrokenPresets : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // The catalogue has to be in place before any presets are read, because item numbers in
        // them are looked up there. If it fails to load, the ASSERT keeps the test body from
        // running.
        ASSERT_TRUE(CatalogueLoader::reload().empty());
        // The folder takes the test's own name, for example presets_TheSmallWorldReadsWhole, so
        // two tests of this fixture never write into the same one.
        dir = fs::path(::testing::TempDir()) /
              ("presets_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Files left by an interrupted run would otherwise be read along with the new ones.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Puts the shipped presets back, since later tests in the same process would otherwise find
    // the small world, or a half-read broken one, in Presets::tables().
    void TearDown() override {
        fs::remove_all(dir);
        Presets::load(Presets::defaultDirectory());
    }
    // Writes all the small world's files, with the named one replaced by the text, then returns
    // the problems of load followed by those of check. Because every call rewrites the whole set,
    // damage done by an earlier call does not carry over. A name that matches no file leaves the
    // world as it is.
    std::vector<std::string> loadWith(const std::string& file, const std::string& text) {
        // The pair is taken by value on purpose: content is overwritten in the loop body, and the
        // copy makes that possible without touching the map.
        for (auto [name, content] : smallWorld()) {
            if (name == file) content = text;
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before load opens the file.
            std::ofstream(dir / name) << content;
        }
        auto problems = Presets::load(dir.string());
        // check takes no directory and works on what load has just read, so it has to come second.
        // Some faults may show only here, as when a number is well formed but points at no row.
        for (auto& p : Presets::check()) problems.push_back(std::move(p));
        return problems;
    }
};

TEST_F(BrokenPresets, TheSmallWorldReadsWhole) {
    // The empty name matches no file, so nothing is replaced. Comparing with an empty vector,
    // rather than testing empty(), makes a failure print the problems. The other tests rely on
    // this result: a fault they see must come from the one file they changed.
    EXPECT_EQ(loadWith("", ""), std::vector<std::string>{});
    const PresetTables& t = Presets::tables();
    ASSERT_EQ(t.Towns().size(), 2u);
    EXPECT_EQ(t.Towns().at(1).locations.at(0).transportAssortment.at(0).type, 1);
    // A sold item given as text is read as a category, while a number such as the 1 under "buy"
    // names a single item.
    EXPECT_EQ(t.caravanRoutes.at(0).points.at(0).sell.at(0).category, "food");
    // Row 2 holds the relations of faction 2 with factions 0 and 1, here -50 and 10.
    EXPECT_EQ(t.FactionRelations.at(2), (std::vector<double>{-50, 10}));
    EXPECT_EQ(t.factionNames.at(2), 30102);
    EXPECT_EQ(t.CaravanTypes.at(1).transport.at(0).exactPerPerson, true);
    EXPECT_EQ(t.StartPosition.direction, 1.5);
}

// One broken file and the complaint it must cause. The text replaces the whole file, and an empty
// text means that the file is not there at all.
struct BrokenCase {
    const char* what;
    const char* file;
    const char* text;
    // Matched as a substring, so it can stop before wording that does not matter, as with the bare
    // file name for text that is not JSON.
    const char* expected; // a part of one problem
};

// Only the named file differs from the small world, so the limits are the small world's own:
// faction 9 is refused because there are just 0 to 2, town 77 because there are just 1 and 2, and
// caravan type 7 because there are just 0 and 1. Adding rows to smallWorld can make such a case
// valid and its test fail.
const BrokenCase cases[] = {
    {"a town without its name", "towns.json",
     R"({"rows": {"1": {"x": 0, "y": 0, "tax": 0, "population": 5, "obligatoryPeople": [], "locations": []}}})",
     "towns.json row 1: missing key \"name\""},
    {"a place of the wrong kind", "towns.json",
     R"({"rows": {"1": {"name": 30001, "x": 0, "y": 0, "tax": 0, "population": 5, "obligatoryPeople": [],
         "locations": [{"category": 1, "name": 30300}, {"category": "shop", "name": 30300}]}}})",
     "towns.json row 1: location 1: bad value for \"category\""},
    {"a town of a faction beyond the table", "towns.json",
     R"({"rows": {"1": {"name": 30001, "x": 0, "y": 0, "tax": 0, "population": 5, "faction": 9,
         "obligatoryPeople": [], "locations": []}}})",
     "towns.json row 1: \"faction\" 9 is no faction"},
    {"an industry type that does not exist", "towns.json",
     R"({"rows": {"1": {"name": 30001, "x": 0, "y": 0, "tax": 0, "population": 5, "obligatoryPeople": [],
         "industries": [{"type": 47, "volume": 3}], "locations": []}}})",
     "towns.json row 1: \"industries\": type 47 is no industry type"},
    {"a town with people to hire but no list of fixed people", "towns.json",
     R"({"rows": {"1": {"name": 30001, "x": 0, "y": 0, "tax": 0, "population": 5, "locations": []}}})",
     "towns.json row 1: missing key \"obligatoryPeople\""},
    {"an item a shop sells that the catalogue lacks", "towns.json",
     R"({"rows": {"1": {"name": 30001, "x": 0, "y": 0, "tax": 0, "population": 5, "obligatoryPeople": [],
         "locations": [{"category": 1, "name": 30300, "assortment": [{"item": 9999, "amount": 1}]}]}}})",
     "towns.json row 1: location 0: \"assortment\": item type 9999 has no row"},
    {"a town number past the table", "towns.json", R"({"rows": {"123456": {"name": 30001}}})",
     "towns.json: row key \"123456\""},
    {"a route to a town that does not exist", "routes.json",
     R"({"rows": {"0": {"onInit": true, "size": 4, "points": [{"town": 1}, {"town": 77}]}}})",
     "routes.json row 0: point 1: \"town\" 77 is no town"},
    {"a route that sells a category the catalogue has no flag for", "routes.json",
     R"({"rows": {"3": {"onInit": true, "size": 4,
         "points": [{"town": 1, "sell": [{"item": "drinks", "amount": 5}]}, {"town": 2}]}}})",
     "routes.json row 3: point 0: bad value for \"sell\""},
    {"a route of one town", "routes.json", R"({"rows": {"0": {"onInit": true, "size": 4, "points": [{"town": 1}]}}})",
     "routes.json row 0: \"points\" needs two towns or more"},
    {"a random group of a caravan type that does not exist", "random_groups.json",
     R"({"rows": {"0": {"x": 0, "y": 0, "radius": 2, "type": 7, "intensity": 0.2}}})",
     "random_groups.json row 0: \"type\" 7 is no caravan type"},
    {"a random group with a chance above 1", "random_groups.json",
     R"({"rows": {"4": {"x": 0, "y": 0, "radius": 2, "type": 1, "intensity": 3}}})",
     "random_groups.json row 4: bad value for \"intensity\""},
    {"a relation row of the wrong length", "factions.json",
     R"({"FactionRelations": [[], [0], [5]], "factionNames": {}, "doNotAffectRelations": []})",
     "factions.json: \"FactionRelations\" row 2: expected 2 numbers"},
    {"a relation table without its names", "factions.json", R"({"FactionRelations": [[]], "doNotAffectRelations": []})",
     "factions.json: missing key \"factionNames\""},
    {"an exemption naming a faction beyond the table", "factions.json",
     R"({"FactionRelations": [[], [0], [0, 0]], "factionNames": {}, "doNotAffectRelations": [{"from": 2, "to": 40}]})",
     "factions.json: \"doNotAffectRelations\" names a faction beyond the table"},
    {"a caravan type whose weapon chance is text", "caravan_types.json",
     R"({"rows": {"0": {"name": 20000, "aggressive": false, "slavers": false},
         "1": {"name": 20001, "aggressive": true, "slavers": false, "weapons": [{"item": 2, "probability": "often"}]}}})",
     "caravan_types.json row 1: bad value for \"weapons\""},
    {"a caravan type armed with something that is no weapon", "caravan_types.json",
     R"({"rows": {"0": {"name": 20000, "aggressive": false, "slavers": false},
         "1": {"name": 20001, "aggressive": true, "slavers": false, "weapons": [{"item": 1, "probability": 1}]}}})",
     "caravan_types.json row 1: \"weapons\": item type 1 is no weapon"},
    {"no player's caravan type", "caravan_types.json",
     R"({"rows": {"1": {"name": 20001, "aggressive": true, "slavers": false}}})",
     "caravan_types.json: row 0 (the player's caravan) is missing"},
    {"a start position that does not say whether it moves", "start.json", R"({"x": 1, "y": 2, "direction": 0})",
     "start.json: missing key \"moving\""},
    {"a file that is not JSON", "towns.json", "{\"rows\": {\"1\": ", "towns.json"},
    {"a missing file", "routes.json", "", "routes.json"},
};

// All cases run in one folder, one after another, so each must restore what the one before it
// broke.
TEST_F(BrokenPresets, EachIsRefusedWithItsFileRowAndKeyNamed) {
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        // For a missing file the others are written afresh, then the file itself is deleted, as
        // earlier cases have left a copy of it in the folder.
        if (std::string(c.text).empty()) {
            for (auto [name, content] : smallWorld())
                if (name != c.file) std::ofstream(dir / name) << content;
            fs::remove(dir / c.file);
        }
        // loadWith cannot serve the missing file: it would create an empty one in its place. Here
        // load runs alone, without check.
        const auto problems = std::string(c.text).empty() ? Presets::load(dir.string()) : loadWith(c.file, c.text);
        bool named = false;
        // One matching problem is enough, as a single fault may bring further complaints with it.
        for (const auto& p : problems) named = named || p.find(c.expected) != std::string::npos;
        EXPECT_TRUE(named) << "expected \"" << c.expected << "\" among " << ::testing::PrintToString(problems);
    }
}

// The preset files kept under tests/fuzz/regressions/presets/world_*: each feeds the file its
// name starts with ("world_towns_..." is a towns.json) and is refused with that file named.
TEST_F(BrokenPresets, KeptRegressionsAreRefusedByName) {
    // The iterator throws if this folder does not exist, which fails the test.
    const fs::path folder = fs::path(Q2_ROOT_DIR) / "tests" / "fuzz" / "regressions" / "presets";
    int replayed = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 can match only at the start, so this is a prefix test. Files for
        // other uses may lie in the folder and are passed over.
        if (name.rfind("world_", 0) != 0) continue;
        std::string file;
        for (const auto& [candidate, content] : smallWorld()) {
            // Drops the five characters of ".json", so "caravan_types.json" gives "caravan_types".
            const std::string stem = candidate.substr(0, candidate.size() - 5);
            // The name is tested against whole stems instead of being cut at an underscore, since
            // "caravan_types" and "random_groups" contain one themselves. The closing underscore
            // makes the stem end there.
            if (name.rfind("world_" + stem + "_", 0) == 0) file = candidate;
        }
        ASSERT_FALSE(file.empty()) << name << " names no preset file";
        // Binary mode hands over the bytes as they are, without line-end translation.
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto problems = loadWith(file, text);
        bool named = false;
        // Stricter than the table test above: the problem has to begin with the file's name, not
        // merely contain it.
        for (const auto& p : problems) named = named || p.rfind(file, 0) == 0;
        EXPECT_TRUE(named) << name << ": " << ::testing::PrintToString(problems);
        ++replayed;
    }
    // Without this count a folder with no matching files would pass, as the loop would check
    // nothing.
    EXPECT_GE(replayed, 5);
}

} // namespace
} // namespace q2
