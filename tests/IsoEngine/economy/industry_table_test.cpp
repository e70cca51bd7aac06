// The industry type table: the shipped rows, and broken tables refused with file and row named.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Data/IndustryType.h"
#include "Data/IndustryTypeTable.h"
#include "Data/Texts.h"
#include "economy_fixture.h"
#include "platform/media/Library.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;

// Loads industry tables, either the shipped file or JSON text written by a test, and looks at the
// rows in Industry::Types or at the problems reported. Broken and well-formed texts go through
// loadWith(), which writes them to the test's own folder and joins what load() and check() find.
// The loaded table is shared by the whole process, so after each test the shipped one is loaded
// back.
class IndustryTable : public testing::EconomyTest {
protected:
    // One folder per test: ctest runs the tests side by side.
    fs::path dir = fs::path(::testing::TempDir()) /
                   ("industries_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Expected messages begin with this file name, so renaming it means changing them as well. It
    // is built from dir and must be declared after it.
    fs::path file = dir / "industries.json";

    // Problems of both passes come back in one list, so a case need not know whether reading the
    // file or checking the finished table finds its fault.
    std::vector<std::string> loadWith(const std::string& text) {
        fs::create_directories(dir);
        // The temporary stream is closed at the end of this statement, which puts the text on disk
        // before load() opens the file. Opening it also empties the file, so nothing of an earlier
        // case remains.
        std::ofstream(file) << text;
        auto problems = IndustryTypeTable::load(file.string());
        // check() takes no argument and works on the table just loaded, so it has to come after
        // load().
        for (auto& p : IndustryTypeTable::check()) problems.push_back(std::move(p));
        return problems;
    }
    void TearDown() override {
        // Tests that never call loadWith() have no folder; remove_all then simply removes nothing.
        fs::remove_all(dir);
        IndustryTypeTable::load(IndustryTypeTable::defaultFile());
    }
};

TEST_F(IndustryTable, TheShippedTableHasTypes1To46EachNamedAndDrawn) {
    ASSERT_TRUE(IndustryTypeTable::load(IndustryTypeTable::defaultFile()).empty());
    EXPECT_TRUE(IndustryTypeTable::check().empty());
    const IndustryTypeTable& types = Industry::Types;
    // The size counts slot 0, which has no row, so 46 types give 47.
    EXPECT_EQ(types.size(), 47);
    EXPECT_FALSE(types.has(0));
    // The type number is streamed into each check, since the loop goes on after a failed EXPECT
    // and the message must tell which row was meant.
    for (int type = 1; type <= 46; ++type) {
        ASSERT_TRUE(types.has(type)) << type;
        EXPECT_TRUE(Texts::has(types[type]->name)) << type;
        EXPECT_TRUE(rt::Library::shared().hasPicture(types[type]->icon)) << type << " " << types[type]->icon;
    }
}

// The 46 types as the game is designed: the economy is balanced through catalogue prices and
// presets, so a row that drifts from this table is a fault, not a tuning.
TEST_F(IndustryTable, TheShippedRowsAreTheDesignedTable) {
    // One expected row. Amounts, electricity, salary and storage are for a works of size 1, while
    // the fixed expenses do not grow with size. The flags are letters so that a row stays on one
    // line, and an empty string means that none is set.
    struct Row {
        int type, name;
        const char* icon;
        std::vector<ItemAmount> consumption, production;
        double electricity, salary, fixed, storage, price;
        std::string flags; // R replaceEmployeesBySize, C cantDownsize, N naturalResource
    };
    // clang-format off
    const Row designed[] = {
        {1, 1291, "IndustrySymbolInsectFarming", {{62, 1}, {1, 10}}, {{45, 5}}, 0, 5, 5, 10, 250000, ""},
        {2, 1308, "IndustrySymbolSheepBreeding", {{62, 56}, {1, 32}}, {{85, 1.4}, {86, 4.3}, {87, 1.8}, {78, 0.5}, {186, 0.3}}, 2, 22, 20, 20, 400000, ""},
        {3, 1309, "IndustrySymbolForageCultivation", {{1, 22}}, {{62, 72}}, 0, 20, 20, 150, 500000, ""},
        {4, 1310, "IndustrySymbolGoatBreeding", {{62, 88}, {1, 48}}, {{83, 2.2}, {84, 9.7}, {87, 0.7}, {78, 0.7}, {186, 0.1}}, 2, 24, 20, 30, 400000, ""},
        {5, 1311, "IndustrySymbolCattleBreeding", {{62, 184}, {1, 120}}, {{88, 3.2}, {89, 18.4}, {78, 1.5}, {186, 0.8}}, 2.5, 30, 20, 50, 600000, ""},
        {6, 1312, "IndustrySymbolLeatherProduction", {{78, 7}, {1, 1}}, {{90, 4}}, 10, 36, 20, 20, 300000, ""},
        {7, 1313, "IndustrySymbolShoesProduction", {{90, 1}}, {{91, 3}}, 5, 38, 20, 15, 300000, ""},
        {8, 1314, "IndustrySymbolLeatherJacketProduction", {{90, 3}}, {{92, 1}}, 10, 20, 10, 20, 400000, ""},
        {9, 1290, "filtericonwater", {}, {{1, 20}}, 10, 0, 20, 40, 2500000, "RCN"},
        {10, 1337, "IndustrySymbolCottonCultivation", {{1, 5}}, {{93, 3}}, 0, 20, 50, 50, 250000, ""},
        {11, 1338, "IndustrySymbolCottonProcessing", {{93, 7.5}}, {{94, 6.7}}, 10, 10, 5, 80, 500000, ""},
        {12, 1339, "IndustrySymbolWoolProcessing", {{87, 7}}, {{95, 2.7}}, 5, 24, 20, 20, 350000, ""},
        {13, 1340, "IndustrySymbolVestsProduction", {{94, 2}}, {{48, 0.33}, {49, 0.33}, {50, 0.33}, {51, 0.33}, {52, 0.33}, {53, 0.33}}, 50, 28, 70, 20, 375000, ""},
        {14, 1342, "IndustrySymbolHatsProduction", {{95, 1.5}}, {{58, 0.66}, {59, 0.66}, {60, 0.66}}, 50, 32, 80, 20, 375000, ""},
        {15, 1343, "IndustrySymbolTrousersProduction", {{94, 3}}, {{96, 1}}, 50, 34, 80, 10, 400000, ""},
        {16, 1428, "IndustrySymbolLeatherVestsProduction", {{90, 4}}, {{54, 2}}, 10, 33, 35, 30, 350000, ""},
        {17, 1430, "IndustrySymbolOilDrilling", {}, {{98, 20}}, 50, 90, 200, 40, 1250000, "N"},
        {18, 1431, "IndustrySymbolOilRefinery", {{98, 10}}, {{64, 5}, {79, 0.4}}, 60, 85, 520, 20, 2750000, ""},
        {19, 1447, "IndustrySymbolJacketsProduction", {{95, 16}}, {{99, 1.5}, {100, 1.5}, {101, 1.5}, {102, 1.5}}, 8, 10, 2, 20, 300000, ""},
        {20, 1448, "IndustrySymbolPharmaceutics", {{1, 5}}, {{63, 8}}, 30, 140, 350, 10, 1750000, ""},
        {21, 1571, "IndustrySymbolAlcoholDistillery", {{62, 10}, {1, 20}}, {{104, 7}}, 100, 30, 25, 20, 750000, ""},
        {22, 1636, "IndustrySymbolRobbery", {}, {{97, 185}}, 0, 70, 20, 0, 375000, "N"},
        {23, 1639, "IndustrySymbolBeansCultivation", {{1, 3}}, {{66, 3.5}}, 10, 20, 5, 20, 250000, ""},
        {24, 1640, "IndustrySymbolMushroomsCultivation", {{1, 5}}, {{67, 5.5}}, 10, 20, 6, 20, 275000, ""},
        {25, 1641, "IndustrySymbolPotatoesCultivation", {{1, 3}}, {{68, 6}}, 10, 20, 2, 30, 200000, ""},
        {26, 1642, "IndustrySymbolCarrotsCultivation", {{1, 3}}, {{69, 5}}, 10, 20, 3, 20, 200000, ""},
        {27, 1643, "IndustrySymbolPeasCultivation", {{1, 3}}, {{70, 3.4}}, 10, 20, 3, 20, 250000, ""},
        {28, 2865, "IndustrySymbolTagelmust", {{94, 12}}, {{109, 3}, {110, 3}, {111, 3}}, 0, 5, 0, 40, 250000, ""},
        {29, 2885, "IndustrySymbolShirtsProduction", {{94, 6}}, {{114, 3}}, 50, 12, 5, 20, 350000, ""},
        {30, 2896, "IndustrySymbolGoatCheeseProduction", {{84, 10}}, {{115, 1}}, 0, 35, 30, 10, 425000, ""},
        {31, 2898, "IndustrySymbolSheepCheeseProduction", {{86, 9}}, {{116, 1}}, 0, 35, 30, 10, 450000, ""},
        {32, 2900, "IndustrySymbolCowCheeseProduction", {{89, 11}}, {{117, 1}}, 0, 35, 30, 10, 400000, ""},
        {33, 2901, "IndustrySymbolJerboaBreeding", {{62, 2}, {1, 5}}, {{75, 2}}, 5, 20, 50, 10, 300000, ""},
        {34, 2902, "IndustrySymbolLizardBreeding", {{45, 1}, {1, 1}}, {{71, 1.5}, {72, 2}}, 0, 20, 25, 10, 350000, ""},
        {35, 2903, "IndustrySymbolSnakeBreeding", {{75, 1}, {1, 1.2}}, {{73, 1.2}, {74, 2}}, 0, 30, 25, 10, 400000, ""},
        {36, 4263, "IndustrySymbolCannabisCultivation", {{1, 20}}, {{165, 5}}, 0, 25, 10, 20, 500000, ""},
        {37, 4264, "IndustrySymbolHempTextileProduction", {{165, 10}}, {{94, 12}}, 10, 20, 10, 80, 625000, ""},
        {38, 5644, "IndustrySymbolSaltMining", {}, {{184, 1.25}}, 10, 60, 20, 30, 1400000, "N"},
        {39, 5645, "IndustrySymbolLyeProduction", {{184, 1.8}, {1, 8}}, {{185, 1.1}}, 100, 25, 15, 40, 1125000, ""},
        {40, 5646, "IndustrySymbolSoapProduction", {{186, 0.5}, {185, 0.07}, {1, 0.2}}, {{188, 0.5}}, 40, 35, 15, 35, 1250000, ""},
        {41, 5647, "IndustrySymbolCandlesProduction", {{186, 1}, {93, 0.1}}, {{187, 30}}, 10, 25, 30, 20, 1125000, ""},
        {42, 5648, "IndustrySymbolTallowLubricantProduction", {{186, 3}}, {{79, 2}}, 40, 25, 30, 20, 875000, ""},
        {43, 5679, "IndustrySymbolPaperProduction", {{93, 0.2}, {1, 2}}, {{190, 0.6}}, 45, 50, 50, 10, 2375000, ""},
        {44, 5773, "IndustrySymbolLimestoneMining", {}, {{195, 17}}, 15, 80, 10, 80, 1900000, "N"},
        {45, 5774, "IndustrySymbolLimeKiln", {{195, 30}}, {{196, 3}}, 25, 45, 70, 100, 2200000, ""},
        {46, 5775, "IndustrySymbolCementProduction", {{196, 4}}, {{197, 8}}, 25, 40, 150, 10, 1900000, ""},
    };
    // clang-format on
    ASSERT_TRUE(IndustryTypeTable::load(IndustryTypeTable::defaultFile()).empty());
    // Compares order as well as content, so swapping two inputs of a row counts as a difference.
    // Amounts must match exactly, which holds as long as the table's reader turns a decimal such
    // as 0.33 into the same double as the literal here.
    const auto same = [](const std::vector<ItemAmount>& a, const std::vector<ItemAmount>& b) {
        // Must come first, because the loop uses the positions of a to index b.
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].item != b[i].item || a[i].amount != b[i].amount) return false;
        return true;
    };
    // The loop below visits just the rows listed here, so a row dropped from the list would go
    // unnoticed without this count.
    EXPECT_EQ(std::size(designed), 46u);
    for (const Row& want : designed) {
        // Adds the type number to each failure in this pass, which matters most for the list
        // checks, as they report no more than true or false.
        SCOPED_TRACE(want.type);
        const IndustryType* got = Industry::Types[want.type];
        // The pointer is followed right below, so a missing row has to end the test here.
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->name, want.name);
        EXPECT_EQ(got->icon, want.icon);
        EXPECT_TRUE(same(got->consumption, want.consumption));
        EXPECT_TRUE(same(got->production, want.production));
        EXPECT_EQ(got->electricityConsumption, want.electricity);
        EXPECT_EQ(got->averageSalary, want.salary);
        EXPECT_EQ(got->fixedExpenses, want.fixed);
        EXPECT_EQ(got->storagePerUnit, want.storage);
        EXPECT_EQ(got->price, want.price);
        // The letters are added in the order R, C, N, and the designed rows must write them in
        // that order too: the water source carries all three and is compared with "RCN", while
        // "CRN" would fail.
        std::string flags;
        if (got->replaceEmployeesBySize) flags += 'R';
        if (got->cantDownsize) flags += 'C';
        if (got->naturalResource) flags += 'N';
        EXPECT_EQ(flags, want.flags);
    }
}

TEST_F(IndustryTable, BrokenTablesAreRefusedWithTheirRowNamed) {
    // The keys shared by most cases, without braces or lists, so that each case adds its lists and
    // one fault. The case without a price writes its own row, because this text already holds one.
    const std::string farm = R"("name": 1291, "icon": "IndustrySymbolInsectFarming", "price": 10)";
    // The first loop case is a single type that uses and makes item 45. In the second, type 1
    // turns item 1 into 45 and type 2 turns 45 back into 1, so neither could ever start; the fault
    // is expected under row 1. A row key out of range is reported for the file as a whole, hence
    // the colon straight after the file name.
    const struct {
        const char* what;
        // The expected text is a part of a message, not the whole of it, so wording after that
        // part may change freely.
        std::string text, expected;
    } cases[] = {
        {"a flag nobody knows", R"({"rows": {"1": {)" + farm + R"(, "consumption": [], "production": [],
             "seasonal": true}}})",
         "industries.json row 1: unknown key \"seasonal\""},
        {"a flag that is no flag", R"({"rows": {"1": {)" + farm + R"(, "consumption": [], "production": [],
             "naturalResource": 1}}})",
         "industries.json row 1: bad value for \"naturalResource\""},
        {"an item the catalogue lacks", R"({"rows": {"1": {)" + farm + R"(, "consumption": [],
             "production": [{"item": 9999, "amount": 1}]}}})",
         "industries.json row 1: item type 9999 has no row"},
        {"a type that needs its own output", R"({"rows": {"1": {)" + farm + R"(,
             "consumption": [{"item": 45, "amount": 1}], "production": [{"item": 45, "amount": 2}]}}})",
         "industries.json row 1: its inputs are made"},
        {"two types that feed each other",
         R"({"rows": {
             "1": {)" +
             farm + R"(, "consumption": [{"item": 1, "amount": 1}], "production": [{"item": 45, "amount": 1}]},
             "2": {)" +
             farm + R"(, "consumption": [{"item": 45, "amount": 1}], "production": [{"item": 1, "amount": 1}]}}})",
         "industries.json row 1: its inputs are made"},
        {"no price", R"({"rows": {"1": {"name": 1291, "icon": "x", "consumption": [], "production": []}}})",
         "industries.json row 1: missing key \"price\""},
        {"a type past the table", R"({"rows": {"1000": {)" + farm + R"(, "consumption": [], "production": []}}})",
         "industries.json: row key \"1000\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto problems = loadWith(c.text);
        // Other problems may stand beside the expected one, as a broken row can cause more than
        // one message; a single match is enough.
        bool named = false;
        for (const auto& p : problems) named = named || p.find(c.expected) != std::string::npos;
        // Prints the whole list, so that a changed wording can be told from a fault that was not
        // found at all.
        EXPECT_TRUE(named) << "expected \"" << c.expected << "\" among " << ::testing::PrintToString(problems);
    }
}

TEST_F(IndustryTable, AChainWithoutACycleIsAccepted) {
    // Item 1 makes 62, and both together make 45, so item 1 is reached by two paths without any
    // loop. A check that took every second visit to an item for a cycle would wrongly refuse this
    // table. The rows also leave out electricity, salary, storage and the flags, which shows that
    // those keys may be missing.
    const auto problems = loadWith(R"({"rows": {
        "1": {"name": 1, "icon": "a", "price": 1, "consumption": [], "production": [{"item": 1, "amount": 1}]},
        "2": {"name": 1, "icon": "a", "price": 1, "consumption": [{"item": 1, "amount": 1}],
              "production": [{"item": 62, "amount": 1}]},
        "3": {"name": 1, "icon": "a", "price": 1, "consumption": [{"item": 62, "amount": 1}, {"item": 1, "amount": 1}],
              "production": [{"item": 45, "amount": 1}]}}})");
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

} // namespace
} // namespace q2
