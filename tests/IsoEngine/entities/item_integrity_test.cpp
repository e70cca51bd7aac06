// The catalogue against the numbers the game's design fixes: item numbering, which rows
// carry which flags, and the rows that the battle and the economy rely on value for value.
#include <cmath>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {
namespace {

// Expands spans with both ends included: {{5, 5}, {11, 13}} gives 5, 11, 12 and 13. No spans give
// an empty set, which stands for "no row at all".
std::set<int> rows(std::initializer_list<std::pair<int, int>> spans) {
    std::set<int> out;
    for (auto [a, b] : spans)
        for (int i = a; i <= b; ++i) out.insert(i);
    return out;
}

// Collects the numbers of the rows that satisfy the predicate. Holes are skipped before the call,
// so a predicate can use its row without checking, and the result compares directly with a set
// from rows().
template <class Row, class Pred>
std::set<int> rowsWhere(const CatalogueTable<Row>& table, Pred pred) {
    std::set<int> out;
    for (int r = 0; r < table.size(); ++r)
        if (table[r] && pred(*table[r])) out.insert(r);
    return out;
}

TEST(CatalogueIntegrity, EveryItemTypeMapsToItsCategoryAndRow) {
    struct Run {
        int first, last, category, firstRow;
    };
    // Within a run, item numbers and rows climb together, so a type's row is firstRow + type -
    // first. Type 80 falls in {71, 91, 1, 16} and gives goods row 16 + 80 - 71 = 25. The runs
    // follow one another without gaps from 0 to 229, so a new item needs a new run or a longer
    // last one.
    const Run runs[] = {
        {0, 0, 0, 0},       {1, 1, 1, 1},      {2, 28, 2, 1},      {29, 41, 3, 1},     {42, 44, 1, 2},
        {45, 45, 1, 15},    {46, 46, 1, 6},    {47, 47, 4, 1},     {48, 60, 5, 1},     {61, 61, 2, 28},
        {62, 69, 1, 7},     {70, 70, 1, 5},    {71, 91, 1, 16},    {92, 92, 5, 14},    {93, 98, 1, 37},
        {99, 102, 5, 15},   {103, 107, 1, 43}, {108, 108, 2, 29},  {109, 111, 5, 19},  {112, 119, 1, 48},
        {120, 120, 2, 30},  {121, 122, 3, 14}, {123, 125, 2, 31},  {126, 127, 3, 16},  {128, 128, 2, 34},
        {129, 131, 3, 18},  {132, 136, 1, 56}, {137, 139, 2, 35},  {140, 140, 1, 61},  {141, 143, 2, 38},
        {144, 145, 3, 21},  {146, 146, 2, 41}, {147, 148, 3, 23},  {149, 149, 2, 42},  {150, 151, 3, 25},
        {152, 153, 5, 22},  {154, 177, 1, 62}, {178, 178, 2, 43},  {179, 180, 3, 27},  {181, 181, 2, 44},
        {182, 183, 3, 29},  {184, 192, 1, 86}, {193, 193, 4, 2},   {194, 199, 1, 95},  {200, 202, 5, 24},
        {203, 203, 2, 45},  {204, 204, 3, 31}, {205, 208, 1, 101}, {209, 209, 2, 46},  {210, 211, 3, 32},
        {212, 212, 5, 27},  {213, 213, 2, 47}, {214, 216, 4, 3},   {217, 219, 1, 105}, {220, 220, 4, 6},
        {221, 229, 1, 108},
    };
    // Fixes the upper end: with the runs covering 0 to 229, a size of 230 leaves no room for an
    // entry they do not describe.
    ASSERT_EQ(Item::Items.size(), 230);
    for (const auto& run : runs)
        for (int t = run.first; t <= run.last; ++t) {
            // Has to stop the test on a hole, since the next lines read through the entry.
            ASSERT_TRUE(Item::Items[t]) << t;
            EXPECT_EQ(Item::Items[t]->category, run.category) << t;
            EXPECT_EQ(Item::Items[t]->subCategory, run.firstRow + t - run.first) << t;
        }
    // Every row of every table has exactly one item type; the loader's check enforces it.
    EXPECT_TRUE(CatalogueLoader::check().empty());
    // A predicate that is always true yields every occupied row number, so these lines catch holes
    // as well as extra rows. Weapons and weapon types start at row 0, the other tables at 1.
    EXPECT_EQ(rowsWhere(Item::Goods, [](auto&) { return true; }), rows({{1, 116}}));
    EXPECT_EQ(rowsWhere(Item::Armor, [](auto&) { return true; }), rows({{1, 27}}));
    EXPECT_EQ(rowsWhere(WeaponsData::Weapons, [](auto&) { return true; }), rows({{0, 47}}));
    EXPECT_EQ(rowsWhere(WeaponsData::Ammo, [](auto&) { return true; }), rows({{1, 33}}));
    EXPECT_EQ(rowsWhere(WeaponsData::Attachments, [](auto&) { return true; }), rows({{1, 6}}));
    EXPECT_EQ(rowsWhere(WeaponsData::Calibers, [](auto&) { return true; }), rows({{1, 16}}));
    EXPECT_EQ(rowsWhere(WeaponsData::WeaponTypes, [](auto&) { return true; }), rows({{0, 28}}));
}

TEST(CatalogueIntegrity, GoodsNames) {
    // The index is the goods row number. The 0 in front only fills the place of row 0, which does
    // not exist, and the loop below starts after it.
    const int names[117] = {0,    14,   1054, 1055, 1056, 1145, 1057, 17,   16,   18,   1210, 1140, 1142, 1143, 1144,
                            1058, 1147, 1148, 1149, 1150, 1151, 1165, 1172, 1174, 1177, 1211, 1238, 1245, 1253, 1254,
                            1300, 1301, 1302, 1303, 1304, 1305, 1306, 1334, 1335, 1336, 1341, 20,   1429, 1569, 1570,
                            2077, 1985, 2285, 2873, 2874, 2884, 2895, 2897, 2899, 3157, 3652, 4207, 4208, 4212, 4213,
                            4218, 4226, 4240, 4242, 4243, 4244, 4245, 4246, 4247, 4248, 4249, 4250, 4251, 4265, 4266,
                            4273, 4274, 4275, 4276, 4386, 4672, 4776, 4777, 4965, 4998, 5000, 5638, 5639, 5640, 5641,
                            5643, 5656, 5678, 5709, 5711, 5767, 5770, 5771, 5772, 5786, 5884, 6225, 6640, 5656, 6728,
                            6819, 6820, 6821, 6828, 6829, 6830, 6831, 6832, 6833, 6834, 6835, 6899};
    for (int r = 1; r <= 116; ++r) EXPECT_EQ(Item::Goods[r]->name, names[r]) << "goods row " << r;
}

TEST(CatalogueIntegrity, GoodsFlagsAndUnitsSitOnTheirRows) {
    struct Case {
        const char* key;
        // A plain function pointer, so the lambdas in the table may not capture anything.
        bool (*has)(const GoodsType&);
        std::set<int> expected;
    };
    // Whole sets are compared, so a flag missing from a listed row and a flag on an unlisted row
    // both fail. The sets overlap without being equal: every milk row is also a food and a liquid,
    // while rows 42 and 44 are liquids that are not measured in "L". The units "m²" and "m2" are
    // different strings and each has its own rows.
    const Case cases[] = {
        {"food", [](const GoodsType& g) { return g.food; },
         rows({{5, 5}, {11, 22}, {28, 31}, {33, 34}, {51, 53}, {56, 59}})},
        {"liquid", [](const GoodsType& g) { return g.liquid; },
         rows({{1, 1},
               {9, 9},
               {22, 22},
               {24, 24},
               {29, 29},
               {31, 31},
               {34, 34},
               {42, 42},
               {44, 44},
               {56, 56},
               {58, 58}})},
        {"milk", [](const GoodsType& g) { return g.milk; },
         rows({{22, 22}, {29, 29}, {31, 31}, {34, 34}, {56, 56}, {58, 58}})},
        {"divisible", [](const GoodsType& g) { return g.divisible; },
         rows({{1, 1},
               {5, 5},
               {7, 9},
               {11, 16},
               {18, 18},
               {20, 24},
               {28, 35},
               {37, 39},
               {41, 42},
               {44, 44},
               {51, 53},
               {56, 59},
               {73, 73},
               {82, 82},
               {86, 88},
               {90, 90},
               {92, 92},
               {96, 98}})},
        {"market", [](const GoodsType& g) { return g.market; },
         rows({{7, 9},
               {23, 24},
               {32, 32},
               {35, 40},
               {42, 42},
               {44, 44},
               {50, 50},
               {73, 73},
               {86, 90},
               {92, 92},
               {96, 98},
               {101, 101}})},
        {"liquidsContainer", [](const GoodsType& g) { return g.liquidsContainer; },
         rows({{10, 10}, {25, 25}, {48, 49}, {75, 78}})},
        {"device", [](const GoodsType& g) { return g.device; },
         rows({{26, 27}, {99, 99}, {105, 105}, {108, 112}, {115, 115}})},
        {"firstAidKit", [](const GoodsType& g) { return g.firstAidKit; }, rows({{2, 4}, {43, 43}})},
        {"book", [](const GoodsType& g) { return g.book; }, rows({{45, 47}, {55, 55}, {84, 84}})},
        {"map", [](const GoodsType& g) { return g.map; }, rows({{60, 60}, {74, 74}, {91, 91}, {102, 103}, {116, 116}})},
        {"sightAmplifier", [](const GoodsType& g) { return g.sightAmplifier; },
         rows({{61, 61}, {112, 112}, {114, 114}})},
        {"shoes", [](const GoodsType& g) { return g.shoes; }, rows({{36, 36}})},
        {"lowerBodyClothing", [](const GoodsType& g) { return g.lowerBodyClothing; }, rows({{40, 40}})},
        {"upperBodyClothing", [](const GoodsType& g) { return g.upperBodyClothing; }, rows({{50, 50}})},
        {"tool",
         [](const GoodsType& g) {
             // There is no tool column; the property is worked out from the improvements and the
             // amplifier flag. An unset improvement is NaN, and NaN > 0 is false, so it drops out
             // without a separate test.
             return g.doctorImprove > 0 || g.veterinaryImprove > 0 || g.mechanicImprove > 0 || g.huntingImprove > 0 ||
                    g.collectingImprove > 0 || g.sightAmplifier;
         },
         rows({{27, 27}, {61, 72}, {109, 115}})},
        {"collectingImprove", [](const GoodsType& g) { return !std::isnan(g.collectingImprove); }, {}},
        {"batteryCharge", [](const GoodsType& g) { return g.batteryCharge > 0; }, rows({{105, 105}})},
        {"unit L", [](const GoodsType& g) { return g.unit == "L"; },
         rows({{1, 1}, {9, 9}, {22, 22}, {24, 24}, {29, 29}, {31, 31}, {34, 34}, {56, 56}, {58, 58}})},
        {"unit Kg", [](const GoodsType& g) { return g.unit == "Kg"; },
         rows({{5, 5},
               {7, 7},
               {11, 16},
               {18, 18},
               {20, 21},
               {28, 28},
               {30, 30},
               {32, 33},
               {37, 37},
               {39, 39},
               {51, 53},
               {57, 57},
               {59, 59},
               {82, 82},
               {86, 88},
               {90, 90},
               {96, 98}})},
        {"unit g", [](const GoodsType& g) { return g.unit == "g"; }, rows({{8, 8}, {101, 101}})},
        {"unit m²", [](const GoodsType& g) { return g.unit == "m²"; }, rows({{23, 23}, {35, 35}, {38, 38}})},
        {"unit m2", [](const GoodsType& g) { return g.unit == "m2"; }, rows({{92, 92}})},
        {"pictureFrom 60", [](const GoodsType& g) { return g.pictureFrom == 60; },
         rows({{74, 74}, {91, 91}, {102, 103}, {116, 116}})},
    };
    // Printing the key tells which flag is off, and the two sets in the message show which rows
    // differ.
    for (const auto& c : cases) EXPECT_EQ(rowsWhere(Item::Goods, c.has), c.expected) << c.key;

    const std::pair<int, int> descriptions[] = {{80, 4673}, {81, 4966},  {83, 4967},  {93, 5710}, {94, 5712},
                                                {95, 5768}, {100, 5885}, {104, 6729}, {105, 6824}};
    // The count closes the list: nine rows have a description and nine are checked below, so no
    // other row can have one. A value of 0 counts as having none.
    EXPECT_EQ(rowsWhere(Item::Goods, [](const GoodsType& g) { return g.description > 0; }).size(), 9u);
    for (auto [row, text] : descriptions) EXPECT_EQ(Item::Goods[row]->description, text) << row;
}

TEST(CatalogueIntegrity, TellingGoodsRows) {
    struct Case {
        int row;
        double weight, price, calories, volume;
    };
    // Stands for a column the row does not set, as opposed to one set to 0.
    const double n = std::nan("");
    const Case cases[] = {
        {1, 1, 1, n, n},         {2, 0.75, 500, n, n},     {5, 1, 30, 810, n},         {8, 0.001, 50, n, n},
        {9, 0.8, 50, n, n},      {10, 0.35, 25, n, 1},     {15, 1, 30, 1210, n},       {17, 0.01, 5, 14, n},
        {22, 1, 20, 440, n},     {26, 95, 320000, n, n},   {41, 0, 1, n, n},           {51, 1, 100, 3640, n},
        {77, 21, 20000, n, 208}, {82, 1, 0.01, 1800, n},   {100, 0.03, 0, n, n},       {105, 0.2, 200000, n, n},
        {106, 0.05, 7500, n, n}, {107, 0.05, 10000, n, n}, {112, 19.8, 1800000, n, n}, {115, 12, 1200000, n, n},
    };
    // NaN is unequal to itself, so plain equality would fail on two unset values. Both being unset
    // counts as a match here, while one unset against a number does not.
    auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
    for (const auto& c : cases) {
        const GoodsType& g = *Item::Goods[c.row];
        // Exact equality holds even for values such as 0.001, because the same decimal gives the
        // same double when it is read from the file and when it is written here.
        EXPECT_EQ(g.weight, c.weight) << c.row;
        EXPECT_EQ(g.price, c.price) << c.row;
        EXPECT_TRUE(same(g.calories, c.calories)) << c.row;
        EXPECT_TRUE(same(g.volume, c.volume)) << c.row;
    }
    // Row 26 turns 7.2 of item type 64 into 1000 of electricity. Electricity has a field of its
    // own, so the list of produced items stays empty.
    const GoodsType& generator = *Item::Goods[26];
    ASSERT_EQ(generator.consumption.size(), 1u);
    EXPECT_EQ(generator.consumption[0].item, 64);
    EXPECT_EQ(generator.consumption[0].amount, 7.2);
    EXPECT_TRUE(generator.production.empty());
    EXPECT_EQ(generator.electricityProduction, 1000);
    // Improvements are fractions, 0.7 and 0.1 here; the item information multiplies them by 100
    // for display.
    EXPECT_EQ(Item::Goods[27]->doctorImprove, 0.7);
    EXPECT_EQ(Item::Goods[105]->batteryCharge, 4);
    EXPECT_EQ(Item::Goods[112]->amplification, 5);
    EXPECT_EQ(Item::Goods[61]->huntingImprove, 0.1);

    // Page order matters: the text ids run downwards from 2077, and the pages must come in exactly
    // this order.
    const std::vector<int> journal{2077, 2076, 2075, 2074, 2073, 2072, 2071, 2070, 2069, 2068, 2067};
    const auto& pages = Item::Goods[45]->texts;
    ASSERT_EQ(pages.size(), journal.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].text, journal[i]);
        // The first and the sixth page are centred, the others are aligned left.
        EXPECT_EQ(pages[i].align, i == 0 || i == 5 ? "center" : "left") << i;
    }

    // The lists are compared as sequences, so a changed order fails just as a missing town does.
    EXPECT_EQ(Item::Goods[60]->towns, (std::vector<int>{23, 24, 25, 26, 27, 28, 29, 30, 31, 32}));
    EXPECT_EQ(Item::Goods[74]->towns, (std::vector<int>{35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 49, 50, 51}));
    EXPECT_EQ(Item::Goods[102]->towns,
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 54, 55, 56, 57, 58, 59, 62}));
    EXPECT_EQ(Item::Goods[103]->towns,
              (std::vector<int>{53, 60, 61, 63, 64, 65, 66, 67, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82}));
    // Both rows use name text 5656, so their towns are what tells the two maps apart.
    EXPECT_NE(Item::Goods[91]->towns, Item::Goods[103]->towns); // same name, other towns
}

TEST(CatalogueIntegrity, HuntingKindsAreFood) {
    // The two lists are checked separately. The sum starts again for each, so the shares of the
    // hunting items and those of the eggs must each add up to 1.
    for (const auto* list : {&GameData::huntingItems, &GameData::huntingEggs}) {
        double sum = 0;
        for (const auto& entry : *list) {
            // Entries hold item types and not goods rows, so they go through the type lookup. The
            // result is null when the type belongs to another category or to a hole, which the
            // assert below catches before the flag is read.
            const GoodsType* g = Item::getDataFromType(entry.item).goods;
            ASSERT_TRUE(g) << entry.item;
            EXPECT_TRUE(g->food) << entry.item;
            sum += entry.amount;
        }
        // The shares are added as doubles and may miss 1 by a rounding step, which this comparison
        // tolerates and plain equality would not.
        EXPECT_DOUBLE_EQ(sum, 1);
    }
}

TEST(CatalogueIntegrity, ArmorTable) {
    struct Case {
        int row, name, type, armor, explosion, fire;
        double r, g, b, bc, price, weight;
        bool upper, hat;
    };
    // The explosion column comes before the fire column: row 14 is armor 6, explosion 5, fire 8.
    // In rows 1 to 21 the upper flag goes with type 1 and the hat flag with type 2. Rows 22 to 27
    // have neither flag whatever their type, so the flags cannot be derived from the type. The bc
    // column may exceed 1, as the 1.8 of row 12 shows.
    const Case cases[] = {
        {1, 1059, 1, 2, 0, 1, 128, 20, 20, 1, 100, 0.4, true, false},
        {2, 1060, 1, 2, 0, 1, 128, 64, 30, 1, 100, 0.4, true, false},
        {3, 1061, 1, 2, 0, 1, 164, 172, 96, 1, 100, 0.4, true, false},
        {4, 1062, 1, 2, 0, 1, 96, 128, 64, 1, 100, 0.4, true, false},
        {5, 1063, 1, 2, 0, 1, 96, 128, 148, 1, 100, 0.4, true, false},
        {6, 1064, 1, 2, 0, 1, 96, 64, 110, 1, 100, 0.4, true, false},
        {7, 1065, 1, 3, 1, 2, 36, 32, 24, 1, 200, 0.7, true, false},
        {8, 1066, 1, 2, 0, 1, 100, 100, 100, 1, 100, 0.4, true, false},
        {9, 1067, 1, 1, 0, 1, 0, 0, 0, 1, 100, 0.4, true, false},
        {10, 1068, 2, 1, 0, 1, 100, 100, 100, 1, 40, 0.2, false, true},
        {11, 1069, 2, 1, 0, 0, 0, 0, 0, 1, 40, 0.2, false, true},
        {12, 1070, 2, 1, 0, 0, 48, 36, 30, 1.8, 40, 0.2, false, true},
        {13, 1071, 2, 1, 0, 0, 200, 190, 180, 1.1, 40, 0.2, false, true},
        {14, 1307, 1, 6, 5, 8, 36, 32, 24, 1, 250, 2, true, false},
        {15, 1449, 1, 4, 1, 2, 100, 120, 150, 0.7, 50, 1.2, true, false},
        {16, 1450, 1, 4, 1, 2, 230, 210, 200, 1.1, 50, 1.2, true, false},
        {17, 1451, 1, 4, 1, 2, 96, 128, 64, 1, 50, 1.2, true, false},
        {18, 1452, 1, 4, 1, 2, 130, 70, 30, 1.1, 50, 1.2, true, false},
        {19, 2851, 2, 1, 0, 1, 210, 210, 210, 1, 20, 0.26, false, true},
        {20, 2852, 2, 1, 0, 1, 60, 90, 140, 1, 20, 0.26, false, true},
        {21, 2853, 2, 1, 0, 1, 0, 0, 0, 1, 20, 0.26, false, true},
        {22, 4238, 1, 18, 15, 5, 100, 90, 80, 1, 55000, 12, false, false},
        {23, 4239, 2, 8, 8, 5, 100, 90, 80, 1, 23000, 4, false, false},
        {24, 6055, 1, 20, 12, 8, 209, 191, 163, 1, 115000, 6, false, false},
        {25, 6056, 2, 7, 7, 4, 179, 163, 121, 1, 58000, 1.5, false, false},
        {26, 6057, 2, 10, 12, 7, 30, 30, 30, 1, 69000, 1.5, false, false},
        {27, 6781, 2, 5, 2, 2, 92, 83, 71, 1, 11000, 1.2, false, false},
    };
    for (const auto& c : cases) {
        // Reads straight through the table, so rows 1 to 27 must all be present; the first test of
        // this suite checks that they are.
        const ArmorType& a = *Item::Armor[c.row];
        EXPECT_EQ(a.name, c.name) << c.row;
        EXPECT_EQ(a.type, c.type) << c.row;
        EXPECT_EQ(a.armor, c.armor) << c.row;
        EXPECT_EQ(a.explosionResistance, c.explosion) << c.row;
        EXPECT_EQ(a.fireResistance, c.fire) << c.row;
        EXPECT_EQ(a.color.r, c.r) << c.row;
        EXPECT_EQ(a.color.g, c.g) << c.row;
        EXPECT_EQ(a.color.b, c.b) << c.row;
        EXPECT_EQ(a.color.bc, c.bc) << c.row;
        EXPECT_EQ(a.price, c.price) << c.row;
        EXPECT_EQ(a.weight, c.weight) << c.row;
        EXPECT_EQ(a.upperBodyClothing, c.upper) << c.row;
        EXPECT_EQ(a.hat, c.hat) << c.row;
    }
    // Sprite keys: coats change arms and body, wraps hide hair and beard, helmets swap heads.
    EXPECT_EQ(Item::Armor[1]->changeBody, (std::vector<int>{4, 6}));
    EXPECT_EQ(Item::Armor[14]->changeForearm, 3);
    EXPECT_EQ(Item::Armor[14]->changeTopArm, 1);
    // Here 0 is a real setting, the one that hides the part. It must not be confused with an unset
    // key, which is NaN as for the beard of row 1 below.
    EXPECT_EQ(Item::Armor[19]->changeBackHair, 0);
    EXPECT_EQ(Item::Armor[19]->changeBeard, 0);
    EXPECT_TRUE(std::isnan(Item::Armor[1]->changeBeard));
    // Lists can also hold a single key: row 22 has just 7, where row 1 has the pair 4 and 6.
    EXPECT_EQ(Item::Armor[22]->changeBody, (std::vector<int>{7}));
    // This helmet does two things at once: it swaps in head 10 and hides the beard with 0.
    EXPECT_EQ(Item::Armor[26]->changeHead, 10);
    EXPECT_EQ(Item::Armor[26]->changeBeard, 0);
}

} // namespace
} // namespace q2
