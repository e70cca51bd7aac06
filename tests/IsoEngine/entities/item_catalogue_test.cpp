/*
 * Exercises the item catalogue end to end: the shipped tables, lookups by item number, edits made
 * at run time, and loading from damaged files. The tables are static and shared by the whole
 * process, so tests that change them go through CatalogueEdit, whose TearDown loads the shipped
 * data again. CatalogueFiles adds a private copy of the data directory, overwrites one file in it
 * and loads from there. The parser tests hand JSON straight to CatalogueLoader and look at the
 * returned row and error text.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Data/CatalogueLoader.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/WeaponsData.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;

// Tests that edit the class-level tables put the shipped catalogue back afterwards.
class CatalogueEdit : public ::testing::Test {
protected:
    // The assert puts a failed restore on the test that caused it, rather than on whichever later
    // test happens to read the tables.
    void TearDown() override { ASSERT_TRUE(CatalogueLoader::reload().empty()); }
};

TEST(ItemCatalogue, ShippedTablesLoadWithoutProblems) {
    auto problems = CatalogueLoader::reload();
    // Joined into one string so that a failure prints the whole list of problems, not just that
    // there were some.
    std::string all;
    for (const auto& p : problems) all += p + "\n";
    EXPECT_TRUE(problems.empty()) << all;
}

TEST(ItemCatalogue, ItemNumFromCatSubCat) {
    struct Case {
        int category, row;
        std::optional<int> type;
    };
    // A number comes back when an item entry points at the pair: goods row 5 belongs to type 70.
    // The empty results cover different misses: {2, 0} is a weapon row no item uses, {1, 0} is a
    // hole in the goods, {5, 28} is one past the last armor row, and 6 is past the last category.
    const Case cases[] = {
        {1, 5, 70},           {1, 15, 45},  {1, 1, 1},    {0, 0, 0},    {2, 0, std::nullopt}, {5, 28, std::nullopt},
        {4, 1, 47},           {2, 47, 213}, {3, 33, 211}, {5, 27, 212}, {1, 116, 229},        {6, 1, std::nullopt},
        {1, 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Item::itemNumFromCatSubCat(c.category, c.row), c.type) << c.category << "/" << c.row;
}

TEST(ItemCatalogue, GetDataFromTypeFollowsTheEntryToItsTable) {
    // The results are pointers, so these comparisons demand the table's own row and not merely an
    // equal one.
    EXPECT_EQ(Item::getDataFromType(45).goods, Item::Goods[15]);
    EXPECT_EQ(Item::getDataFromType(70).goods, Item::Goods[5]);
    EXPECT_EQ(Item::getDataFromType(22).weapon, WeaponsData::Weapons[21]);
    EXPECT_EQ(Item::getDataFromType(32).ammo, WeaponsData::Ammo[4]);
    EXPECT_EQ(Item::getDataFromType(220).attachment, WeaponsData::Attachments[6]);
    EXPECT_EQ(Item::getDataFromType(92).armor, Item::Armor[14]);
    // Type 0 does have an entry, {0, 0}, but no table row behind it, so its result is empty like
    // those of -1, of 230 (one past the last shipped number) and of 100000.
    for (int type : {0, -1, 230, 100000}) EXPECT_FALSE(Item::getDataFromType(type)) << type;

    // Types 93 to 98 map to goods rows from 37 on, so 97 lands on row 41. Its weight of 0 is a
    // genuine value that has to come through as 0.
    CatalogueRow cash = Item::getDataFromType(97);
    ASSERT_TRUE(cash.goods);
    EXPECT_EQ(cash.goods, Item::Goods[41]);
    EXPECT_EQ(cash.weight(), 0);
    EXPECT_EQ(cash.price(), 1);
    EXPECT_TRUE(cash.goods->divisible);

    // Calories alone do not make a food: this row has 1800 of them and the food flag still stays
    // off.
    const GoodsType* flesh = Item::getDataFromType(174).goods;
    ASSERT_TRUE(flesh);
    EXPECT_EQ(flesh->calories, 1800);
    EXPECT_FALSE(flesh->food);
}

TEST_F(CatalogueEdit, RemovedEntriesLeaveHolesAndKeepOtherNumbers) {
    // Dropping the entry breaks the link both ways, from type 47 to its row and from {4, 1} back
    // to a number. Types 193 and 48 still resolve as before, because a removed entry leaves its
    // number empty and shifts nothing.
    Item::removeItem(47);
    EXPECT_FALSE(Item::getDataFromType(47));
    EXPECT_EQ(Item::itemNumFromCatSubCat(4, 1), std::nullopt);
    EXPECT_EQ(Item::itemNumFromCatSubCat(4, 2), 193);
    EXPECT_EQ(Item::getDataFromType(48).armor, Item::Armor[1]);

    // Here the data row goes but the item entry stays. Type 70 still says {1, 5}, yet the lookup
    // comes back empty because goods row 5 is now a hole.
    Item::removeGood(5);
    EXPECT_FALSE(Item::getDataFromType(70));
    ASSERT_TRUE(Item::Items[70]);
    EXPECT_EQ(Item::Items[70]->category, 1);
    EXPECT_EQ(Item::Items[70]->subCategory, 5);
    EXPECT_EQ(Item::getDataFromType(46).goods, Item::Goods[6]);

    WeaponsData::removeAmmo(4);
    EXPECT_FALSE(Item::getDataFromType(32));
    EXPECT_TRUE(WeaponsData::Ammo[5]);
}

TEST_F(CatalogueEdit, RowsCanBeAddedBeyondTheLastNumber) {
    GoodsType row;
    row.name = 14;
    row.weight = 2;
    row.price = 9;
    // Both numbers lie past the shipped ends, 116 for goods and 229 for items. The entry at 240
    // ties the new row to a number, which makes the lookup work in both directions.
    Item::setGood(130, row);
    Item::setItem(240, 1, 130);
    EXPECT_FALSE(Item::Goods[117]); // the rows between stay holes
    EXPECT_FALSE(Item::Items[235]);
    EXPECT_EQ(Item::getDataFromType(240).goods, Item::Goods[130]);
    EXPECT_EQ(Item::itemNumFromCatSubCat(1, 130), 240);
    // Three units at the weight of 2 set above.
    EXPECT_EQ(Item(240, 3).totalWeight(), 6);

    // Replacing a row keeps its number.
    row.weight = 5;
    Item::setGood(130, row);
    EXPECT_EQ(Item(240, 1).weightPerUnit(), 5);
}

// A table holds only its rows, so a far row number costs nothing; past the bound it is refused.
TEST_F(CatalogueEdit, RowNumbersAreBoundedAndNeverSizeATable) {
    // size() is one more than the highest occupied number, not a count of rows, so it shows
    // whether a refused row left a trace.
    const int size = Item::Goods.size();
    GoodsType row;
    row.name = 14;
    row.weight = 1;
    row.price = 1;
    // One past the highest allowed number, one far beyond it, and a negative. A refused number
    // must also be harmless to read back through operator[].
    for (int number : {65536, 2000000000, -1}) {
        Item::setGood(number, row);
        EXPECT_FALSE(Item::Goods[number]) << number;
        EXPECT_EQ(Item::Goods.size(), size) << number;
    }
    // The highest legal number is accepted and size() jumps to 65536, though only one row was
    // added. Removing that row brings size() back, so holes at the end are not counted.
    Item::setGood(CatalogueTable<GoodsType>::maxIndex, row);
    EXPECT_TRUE(Item::Goods[65535]);
    EXPECT_EQ(Item::Goods.size(), 65536);
    Item::removeGood(65535);
    EXPECT_EQ(Item::Goods.size(), size);
}

// Whole-number and colour columns at and just past their bounds.
TEST(ItemCatalogue, WholeNumberAndColourChecksHoldAtTheirBounds) {
    struct Case {
        const char* key;
        const char* value;
        bool good;
    };
    // Each value is JSON text. Armor takes whole numbers from -1000000000 to 1000000000, a name
    // starts at 1, and type is 1 or 2. The change columns refuse negatives and fractions, and a
    // list with one element. In a colour, r, g and b run from 0 to 255 and bc may not be negative;
    // the object needs exactly those four keys.
    const Case cases[] = {
        {"armor", "0", true},
        {"armor", "1", true},
        {"armor", "-1", true},
        {"armor", "1.5", false},
        {"armor", "0.999", false},
        {"armor", "1000000000", true},
        {"armor", "1000000001", false},
        {"armor", "-1000000001", false},
        {"armor", "3000000000", false},
        {"armor", "\"2\"", false},
        {"name", "1", true},
        {"name", "0", false},
        {"name", "-1", false},
        {"name", "1.5", false},
        {"type", "1", true},
        {"type", "2", true},
        {"type", "0", false},
        {"type", "3", false},
        {"type", "1.5", false},
        {"changeHead", "0", true},
        {"changeHead", "2.5", false},
        {"changeBody", "[4, 6]", true},
        {"changeBody", "[4, -1]", false},
        {"changeBody", "[4, 6.5]", false},
        {"changeBody", "[4]", false},
        {"changeBody", "-1", false},
        {"color", R"({"r": 0, "g": 0, "b": 0, "bc": 0})", true},
        {"color", R"({"r": 255, "g": 255, "b": 255, "bc": 3})", true},
        {"color", R"({"r": 256, "g": 0, "b": 0, "bc": 1})", false},
        {"color", R"({"r": 255.5, "g": 0, "b": 0, "bc": 1})", false},
        {"color", R"({"r": 0, "g": 256, "b": 0, "bc": 1})", false},
        {"color", R"({"r": 0, "g": 0, "b": 256, "bc": 1})", false},
        {"color", R"({"r": -1, "g": 0, "b": 0, "bc": 1})", false},
        {"color", R"({"r": 0, "g": -0.5, "b": 0, "bc": 1})", false},
        {"color", R"({"r": 0, "g": 0, "b": -1, "bc": 1})", false},
        {"color", R"({"r": 0, "g": 0, "b": 0, "bc": -0.1})", false},
        {"color", R"({"r": 0, "g": 0, "b": 0})", false},
        {"color", R"({"r": 0, "g": 0, "b": 0, "a": 1})", false},
        {"color", R"({"r": 0, "g": 0, "b": 0, "bc": 1, "a": 1})", false},
    };
    for (const Case& c : cases) {
        // This record is valid as it stands. One key is replaced per case, so a refusal can only
        // come from that key.
        auto record = nlohmann::json::parse(R"({"name": 1059, "type": 1, "armor": 2, "explosionResistance": 0,
            "fireResistance": 1, "color": {"r": 128, "g": 20, "b": 20, "bc": 1}, "price": 100, "weight": 0.4})");
        record[c.key] = nlohmann::json::parse(c.value);
        std::string error;
        const auto row = CatalogueLoader::parseArmor(record, error);
        EXPECT_EQ(row.has_value(), c.good) << c.key << " = " << c.value << ": " << error;
        if (!c.good) {
            // The search text leaves off the closing quote, so a message that continues after the
            // key, for instance to point inside a colour, matches too.
            EXPECT_NE(error.find(std::string("bad value for \"").append(c.key)), std::string::npos) << error;
        }
    }
    std::string error;
    const auto row = CatalogueLoader::parseArmor(
        nlohmann::json::parse(R"({"name": 1059, "type": 2, "armor": 2, "explosionResistance": 0, "fireResistance": 1,
            "color": {"r": 255, "g": 7, "b": 0.5, "bc": 1.25}, "price": 100, "weight": 0.4})"),
        error);
    ASSERT_TRUE(row) << error;
    // Fractions within the colour range are kept as they are, not rounded. 0.5 and 1.25 are exact
    // in binary, so plain equality works.
    EXPECT_EQ(row->color.r, 255);
    EXPECT_EQ(row->color.g, 7);
    EXPECT_EQ(row->color.b, 0.5);
    EXPECT_EQ(row->color.bc, 1.25);
}

// --- loading and checking --------------------------------------------------------------

class CatalogueFiles : public CatalogueEdit {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's directory.
        // The old copy is deleted first because fs::copy fails on files that already exist, which
        // also lets a test call SetUp again.
        dir = fs::temp_directory_path() / ("q2-catalogue-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::copy(CatalogueLoader::defaultDirectory(), dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        // This override replaces the base version, so it has to be called by hand; without it the
        // tables filled from the edited copy would stay in place for later tests.
        CatalogueEdit::TearDown();
    }
    // Opening the stream truncates the file, so the text replaces the shipped contents entirely.
    // The temporary closes at the end of the statement, which puts the text on disk before a load
    // reads it.
    void write(const std::string& file, const std::string& text) { std::ofstream(dir / file) << text; }
    // More than a query: each call loads the copied directory into the shared tables again.
    std::string problems() {
        std::string all;
        for (const auto& p : CatalogueLoader::load(dir.string())) all += p + "\n";
        return all;
    }
    fs::path dir;
};

TEST_F(CatalogueFiles, BadRowsNameTheirFileAndRow) {
    struct Case {
        const char* file;
        const char* text;
        const char* expected;
    };
    // Expected texts are fragments, since one broken file can cause further problems in tables
    // that refer to it. Row key 2147483648 is one more than a 32-bit int holds and must be
    // reported, not wrapped. For items, [1, 2000000000] fails the range check, while [1, 500]
    // passes it and fails because goods row 500 does not exist.
    const Case cases[] = {
        {"calibers.json", R"({"rows": {"2": {"name": 293, "caseAndPropellantWeight": 1, "shotgn": true}}})",
         "calibers.json row 2: unknown key \"shotgn\""},
        {"calibers.json", R"({"rows": {"5": {"name": 293, "caseAndPropellantWeight": "heavy"}}})",
         "calibers.json row 5: bad value for \"caseAndPropellantWeight\""},
        {"calibers.json", R"({"rows": {"3": {"name": 294}}})",
         "calibers.json row 3: missing key \"caseAndPropellantWeight\""},
        {"calibers.json",
         R"({"rows": {"3": {"name": 294, "caseAndPropellantWeight": 1}, "3": {"name": 295, "caseAndPropellantWeight": 2}}})",
         "calibers.json: line 1: key \"3\" occurs twice in one object"},
        {"calibers.json", R"({"rows": {"x1": {"name": 294, "caseAndPropellantWeight": 1}}})",
         "calibers.json: row key \"x1\" is not a row number from 0 to 65535"},
        {"calibers.json", R"({"rows": {"2000000000": {"name": 294, "caseAndPropellantWeight": 1}}})",
         "calibers.json: row key \"2000000000\" is not a row number from 0 to 65535"},
        {"calibers.json", R"({"rows": {"2147483648": {"name": 294, "caseAndPropellantWeight": 1}}})",
         "calibers.json: row key \"2147483648\" is not a row number from 0 to 65535"},
        {"items.json", R"({"rows": {"1": [1, 2000000000]}})", "items.json row 1: expected [category 0 to 5"},
        {"calibers.json", R"({"rows": {"1": {"name": 292, "caseAndPropellantWeight": 1},})",
         "calibers.json: line 1: not valid JSON: [json.exception.parse_error"},
        {"calibers.json", R"({"rows": {}, "colums": 3})", "calibers.json: unknown key \"colums\""},
        {"goods.json", R"({"rows": {"1": {"name": 14, "unit": "pints", "weight": 1, "price": 1, "divisible": true}}})",
         "goods.json row 1: bad value for \"unit\""},
        {"goods.json",
         R"({"rows": {"7": {"name": 17, "unit": "Kg", "weight": 1, "price": 3, "divisible": true, "food": true}}})",
         "goods.json row 7: a food needs taste, calories and waterPercentage"},
        {"items.json", R"({"rows": {"1": [1, 1], "2": [1, 1]}})",
         "items.json row 2: points at the same row as item type 1"},
        {"items.json", R"({"rows": {"1": [1, 500]}})", "items.json row 1: points at a row that does not exist"},
        {"items.json", R"({"rows": {"1": [9, 1]}})", "items.json row 1: expected [category 0 to 5, row 0 to 65535]"},
        {"weapon_types.json",
         R"({"rows": {"0": {"name": 281, "category": 0, "modes": [{"name": 790, "AP": "three"}]}}})",
         "weapon_types.json row 0: mode 0: bad value for \"AP\""},
        {"attachments.json",
         R"({"rows": {"1": {"name": 1053, "type": 1, "applicable": ["rifle", "slingshot"], "weight": 1, "price": 1}}})",
         "attachments.json row 1: bad value for \"applicable\""},
        {"ammo.json", R"({"rows": {"1": {"type": 99, "variation": 1076, "price": 1, "weight": 1}}})",
         "ammo.json row 1: its type names no caliber"},
        {"weapons.json",
         R"({"rows": {"27": {"name": 1051, "type": 10, "animatedWeapon": 0, "explosiveness": 35, "weight": 0.4,
                             "price": 6000}}})",
         "weapons.json row 27: a thrown weapon needs a delay"},
    };
    for (const auto& c : cases) {
        // Starts every case from a fresh copy, so the file broken by the previous case cannot add
        // its own problems.
        SetUp();
        write(c.file, c.text);
        EXPECT_NE(problems().find(c.expected), std::string::npos) << c.text << "\n" << problems();
    }
}

TEST_F(CatalogueFiles, AGoodRowStillLoadsBesideABadOne) {
    write("calibers.json", R"({"rows": {"1": {"name": 292, "caseAndPropellantWeight": 4.34, "bulletDiameter": 9.03},
                                       "2": {"name": 293, "caseAndPropellantWeight": true}}})");
    // Called only for the load it performs. Problems are expected here, so the returned text is
    // ignored.
    problems();
    EXPECT_TRUE(WeaponsData::Calibers[1]);
    EXPECT_FALSE(WeaponsData::Calibers[2]);
}

TEST(ItemCatalogue, ExtensionRecordsParseLikeFileRows) {
    std::string error;
    auto row = CatalogueLoader::parseGood(
        nlohmann::json::parse(R"({"name": 14, "unit": "L", "weight": 1, "price": 2, "divisible": true,
                                  "device": true, "consumption": [{"item": 64, "amount": 1.5}]})"),
        error);
    ASSERT_TRUE(row) << error;
    EXPECT_EQ(row->consumption.size(), 1u);
    EXPECT_EQ(row->consumption[0].item, 64);
    // NaN marks a number that the record did not give, which keeps it apart from a real 0.
    EXPECT_TRUE(std::isnan(row->calories)); // absent numbers stay unset

    // This record also lacks most required keys, but the error still has to name the bad type.
    EXPECT_FALSE(CatalogueLoader::parseArmor(nlohmann::json::parse(R"({"name": 1, "type": 3})"), error));
    EXPECT_NE(error.find("\"type\""), std::string::npos) << error;
}

} // namespace
} // namespace q2
