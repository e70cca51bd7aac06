// A town's derived figures: wealth, the household demand and the category figures.
#include <cmath>
#include <map>

#include "economy_fixture.h"

namespace q2 {
namespace {

using testing::EconomyTest;

// Checks the figures a town works out from its state: wealth factor, household demand, category
// consumption, base prices and the settings it takes from its preset. Most tests build a town
// through the fixture, set its GDP per head and read a figure back, since wealth scales much of
// the demand. The household tests read the same generated list in two ways: one turns it into a
// map to compare amounts, the other keeps it as a list to compare order. The last test constructs
// its town directly, because it needs a preset of its own.
class TownFigures : public EconomyTest {};

TEST_F(TownFigures, WealthFactorIsGDPPerHeadOver300HeldBetweenHalfAndTwoAndAHalf) {
    const struct {
        double gdp, wf;
    } cases[] = {{Town::NaN, 0.5}, {0, 0.5}, {150, 0.5}, {300, 1}, {750, 2.5}, {900, 2.5}};
    // One town serves all the cases, so the factor has to follow the current GDP: 150 / 300 gives
    // exactly the lower bound, 900 / 300 = 3 is cut to 2.5, and NaN gives 0.5.
    auto t = town(100);
    for (const auto& c : cases) {
        t->GDPperCapita = c.gdp;
        EXPECT_DOUBLE_EQ(t->wealthFactor(), c.wf) << "GDP per head " << c.gdp;
    }
}

// A repeated item fails the test but does not stop it; the later amount then replaces the earlier
// one in the map.
std::map<int, double> byItem(const std::vector<ItemAmount>& list) {
    std::map<int, double> out;
    for (const auto& a : list) {
        EXPECT_FALSE(out.count(a.item)) << "item " << a.item << " twice";
        out[a.item] = a.amount;
    }
    return out;
}

// Item 63 shows the doubling: 1000 people × 0.2 × 0.5 would be 100, but 200 is expected, while at
// 0.6 the plain 120 holds. Item 205 needs both wealth above 1 and more than 500 people. Without
// inhabitants, 63 and 104 drop out of the list, yet 64 stays with amount 0.
TEST_F(TownFigures, HouseholdDemandFollowsItsTableAndTheTownsThatDifferFromIt) {
    constexpr double absent = -1;
    const struct {
        const char* what;
        int type;
        double population, wf, days;
        std::map<int, double> expected; // absent: the entry is left out
    } cases[] = {
        {"a poor town falls ill twice as often",
         1,
         1000,
         0.5,
         1,
         {{63, 200}, {104, 100}, {165, 3.5}, {64, 125}, {79, 12.5}, {205, absent}}},
        {"at 0.6 medicine is as the table says", 1, 1000, 0.6, 1, {{63, 120}, {104, 120}}},
        {"a rich large town buys item 205",
         1,
         1000,
         2,
         1,
         {{63, 400}, {184, 1000 * std::pow(2, 1.5) * 0.016}, {185, 4}, {188, 10}, {190, 20}, {197, 120}, {205, 80}}},
        {"wealth 1 is not above 1", 1, 1000, 1, 1, {{205, absent}, {187, 100}}},
        {"500 people are not above 500", 1, 500, 2, 1, {{205, absent}}},
        {"the drinking town", 69, 1000, 1, 1, {{104, 800}}},
        {"the hemp town", 44, 1000, 1, 1, {{165, 100}}},
        {"half a day", 1, 1000, 2, 0.5, {{63, 200}, {205, 40}, {190, 10}}},
        {"nobody lives there", 1, 0, 0.5, 1, {{63, absent}, {104, absent}, {64, 0}}},
    };
    // Only the items a case names are compared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = town(c.population, {}, c.type);
        t->GDPperCapita = gdpFor(c.wf);
        const auto demand = t->generatePopulationConsumption(c.days);
        const auto got = byItem(demand);
        for (const auto& [item, amount] : c.expected) {
            if (amount == absent) EXPECT_FALSE(got.count(item)) << "item " << item;
            else if (!got.count(item)) ADD_FAILURE() << "item " << item << " is missing";
            else EXPECT_NEAR(got.at(item), amount, 1e-9) << "item " << item;
        }
    }
}

// Wealth 2 and 1000 people bring in item 205 as well, so the conditional entry's place at the end
// is covered.
TEST_F(TownFigures, HouseholdEntriesComeInTheTablesOrder) {
    auto t = town(1000);
    t->GDPperCapita = gdpFor(2);
    std::vector<int> order;
    for (const auto& a : t->generatePopulationConsumption()) order.push_back(a.item);
    EXPECT_EQ(order, (std::vector<int>{63, 104, 165, 64, 79, 184, 185, 187, 188, 190, 197, 205}));
}

// Wealth 2 tells the scalings apart: food grows with its square root, clothes and shoes in
// proportion, hats with its square. Town type 18 uses 0.02 for upper body clothing instead of
// 0.05.
TEST_F(TownFigures, CategoryFiguresByName) {
    auto t = town(200);
    auto tribe = town(200, {}, 18);
    t->GDPperCapita = tribe->GDPperCapita = gdpFor(2);
    EXPECT_DOUBLE_EQ(t->categoryConsumption("food"), 200 * (1500 + 200 * std::sqrt(2)));
    EXPECT_DOUBLE_EQ(t->categoryConsumption("upperBodyClothing"), 200 * 0.05 * 2);
    EXPECT_DOUBLE_EQ(tribe->categoryConsumption("upperBodyClothing"), 200 * 0.02 * 2);
    EXPECT_DOUBLE_EQ(t->categoryConsumption("lowerBodyClothing"), 200 * 0.03 * 2);
    EXPECT_DOUBLE_EQ(t->categoryConsumption("shoes"), 200 * 0.007 * 2);
    EXPECT_DOUBLE_EQ(t->categoryConsumption("hat"), 200 * 0.002 * 4);
    EXPECT_EQ(t->categoryConsumption("weapons"), 0);
    EXPECT_DOUBLE_EQ(t->totalWaterConsumption(), 400);
    EXPECT_DOUBLE_EQ(t->storagePrice(), 20);
}

TEST_F(TownFigures, BasePriceIsTheTownsOwnOrTheCataloguesTimesItsSpecialFactor) {
    auto t = town(100);
    EXPECT_DOUBLE_EQ(t->getItemBasePrice(45), 30);
    t->prices[45] = 42;
    EXPECT_DOUBLE_EQ(t->getItemBasePrice(45), 42);
    t->setSpecialPrices({{45, 1.5}});
    EXPECT_DOUBLE_EQ(t->getItemBasePrice(45), 63);
    EXPECT_DOUBLE_EQ(t->getItemBasePrice(1), 1);
}

// An empty list and false must count as set values: falling back on them would bring back the
// preset's item 104 and its entrance control.
TEST_F(TownFigures, OverridesWinOverThePresetOnceSet) {
    TownPreset p;
    p.noPeopleToHire = true;
    p.faction = 3;
    p.bannedGoods = {104};
    p.entranceControl = true;
    Town t(1, &game, p);
    EXPECT_EQ(t.faction(), 3);
    EXPECT_EQ(t.bannedGoods(), std::vector<int>{104});
    EXPECT_TRUE(t.entranceControl());
    EXPECT_FALSE(t.constantPopulation());
    EXPECT_EQ(t.slavePrices(), 1);
    t.setFaction(7);
    t.setBannedGoods({});
    t.setEntranceControl(false);
    t.setConstantPopulation(true);
    EXPECT_EQ(t.faction(), 7);
    EXPECT_TRUE(t.bannedGoods().empty());
    EXPECT_FALSE(t.entranceControl());
    EXPECT_TRUE(t.constantPopulation());
}

} // namespace
} // namespace q2
