// Base prices derived from the cost of making an item, and of bringing it from the cheapest makers.
#include <cmath>

#include "IsoEngine/entities/Item.h"
#include "economy_fixture.h"

namespace q2 {
namespace {

using testing::EconomyTest;

// Builds small games of towns with chosen works, runs the price update and compares the derived
// prices with figures worked out in the test from the expenses of the same works. A test adds its
// towns through place(), lists in globalPrices the items to derive, then calls updateEconomy() or
// calculatePriceForItem(), which write the prices of the towns and the global ones. Expected
// values are read from the towns after the update, so the formulas are checked rather than fixed
// amounts.
constexpr int water = 1, ore = 62;
constexpr int waterSource = 9, mine = 3, smelter = 33; // mine: 22 water -> 72 ore; smelter uses 2 ore

class GlobalPrices : public EconomyTest {
protected:
    // These averages are static, so values left behind would reach the next test; 400 is the
    // figure the averages test expects to find while its town has no people.
    void TearDown() override {
        GameData::foodAveragePrice = 0;
        GameData::upperBodyClothingAveragePrice = GameData::lowerBodyClothingAveragePrice = 0;
        GameData::shoesAveragePrice = GameData::hatAveragePrice = 0;
        GameData::averageGDPperCapita = 400;
    }
    // The returned reference stays valid while Towns grows, because the vector holds shared
    // pointers and the town itself does not move.
    Town& place(double x, std::vector<IndustryPreset> works) {
        TownPreset p;
        p.name = 30001;
        p.x = x;
        p.tax = 0.1;
        p.noPeopleToHire = true;
        p.industries = std::move(works);
        const int type = static_cast<int>(game.Towns.size());
        game.Towns.push_back(std::make_shared<Town>(type, &game, std::move(p)));
        return *game.Towns.back();
    }
    // Positive when the town can spare the item, negative when it is short, and 0 when the item is
    // not in its list.
    static double surplus(const Town& t, int item) {
        for (const auto& e : t.getConsumptionProduction().productsList)
            if (e.item == item) return e.production - e.consumption;
        return 0;
    }
};

// A near maker with a small ore surplus, a far one with a large one, and a smelting town that
// needs more ore than the near maker spares.
TEST_F(GlobalPrices, MakersPriceAtThreeTimesCostAndImportersMixTheCheapestDeliveries) {
    // Counting the works alone, the smelter needs 60 * 2 = 120 ore, the near mine makes 72 and the
    // far ones 216, so 48 must come from afar.
    Town& near = place(1000, {{waterSource, 40}, {mine, 1}});
    Town& far = place(9000, {{waterSource, 40}, {mine, 3}});
    Town& smelting = place(0, {{smelter, 60}});
    Town& idle = place(1000, {}); // no shortfall: one unit from the cheapest delivery
    game.globalPrices = {{water, 0}, {ore, 0}};
    game.updateEconomy();

    const Industry& source = *far.industries[0];
    // The source has no inputs, so its expenses per unit of size, spread over 20 water, are the
    // whole cost.
    EXPECT_NEAR(far.prices.at(water), 3 * source.totalExpenses() / source.employees / 20, 1e-9);
    for (Town* maker : {&near, &far}) {
        const Industry& m = *maker->industries[1];
        const double cost = maker->prices.at(water) * 22 * 1.1 + m.totalExpenses() / m.employees;
        EXPECT_NEAR(maker->prices.at(ore), cost / 72 * 3, 1e-9);
    }
    // A plain mean of the two makers, not weighted by output; the importing towns do not count.
    EXPECT_NEAR(game.globalPrices.at(ore), (near.prices.at(ore) + far.prices.at(ore)) / 2, 1e-9);

    const double weight = Item::getDataFromType(ore).weight();
    // The smelting town lies at 0, so a maker's x is its distance. Nine times the distance costs
    // about 5.8 times as much, as 9 to the power 0.8 is 5.8.
    const double viaNear = near.prices.at(ore) + std::pow(1000, 0.8) * weight * 0.1;
    const double viaFar = far.prices.at(ore) + std::pow(9000, 0.8) * weight * 0.1;
    ASSERT_LT(viaNear, viaFar);
    const double need = -surplus(smelting, ore), fromNear = surplus(near, ore);
    // Without this shortfall the near maker would cover everything and the mix would go untested.
    ASSERT_GT(need, fromNear) << "the fixture must outgrow the near maker";
    ASSERT_LT(need - fromNear, surplus(far, ore));
    const double mixed = (fromNear * viaNear + (need - fromNear) * viaFar) / need;
    EXPECT_NEAR(smelting.prices.at(ore), mixed, 1e-9);
    EXPECT_GT(smelting.prices.at(ore), viaNear);
    EXPECT_NEAR(idle.prices.at(ore), near.prices.at(ore), 1e-9) << "a maker in the same spot";
}

TEST_F(GlobalPrices, SeveralOutputsShareTheCostByCataloguePrice) {
    constexpr int henHouse = 34, feed = 45, meat = 71, eggs = 72; // feed and water -> meat and eggs
    Town& t = place(0, {{waterSource, 10}, {henHouse, 5}});
    game.globalPrices = {{water, 0}, {feed, 0}, {meat, 0}, {eggs, 0}};
    game.updateEconomy();
    const Industry& h = *t.industries[1];
    // A hen house takes one feed and one water. The cost is split by the price of a single unit,
    // not by price times amount, and each share is then divided by the 1.5 meat or 2 eggs made.
    const double cost = (t.prices.at(feed) + t.prices.at(water)) * 1.1 + h.totalExpenses() / h.employees;
    const double pm = Item::getDataFromType(meat).price(), pe = Item::getDataFromType(eggs).price();
    EXPECT_NEAR(t.prices.at(meat), cost * pm / (pm + pe) / 1.5 * 3, 1e-9);
    EXPECT_NEAR(t.prices.at(eggs), cost * pe / (pm + pe) / 2 * 3, 1e-9);
    EXPECT_EQ(t.prices.at(feed), Item::getDataFromType(feed).price()) << "nobody makes the feed";
}

TEST_F(GlobalPrices, OnlyMakersShortOfTheirOwnItemLeaveTheCataloguePriceEverywhere) {
    Town& a = place(0, {{mine, 1}, {smelter, 60}});
    Town& b = place(500, {{smelter, 200}});
    // The mine's 72 ore fall short of the 120 its own smelter uses, so this maker has none to
    // spare for the other town.
    ASSERT_LT(surplus(a, ore), 0);
    game.globalPrices = {{ore, 0}};
    const double catalogue = Item::getDataFromType(ore).price();
    game.calculatePriceForItem(ore);
    EXPECT_EQ(a.prices.at(ore), catalogue);
    EXPECT_EQ(b.prices.at(ore), catalogue);
    EXPECT_EQ(game.globalPrices.at(ore), catalogue);
}

TEST_F(GlobalPrices, AveragesComeFromGlobalPricesAndTheProductPerHeadWaitsForAFigure) {
    Town& t = place(0, {});
    game.updateEconomy(true);
    EXPECT_EQ(GameData::averageGDPperCapita, 400);
    EXPECT_GT(GameData::foodAveragePrice, 0);
    EXPECT_GT(GameData::shoesAveragePrice, 0);
    // With one peopled town, the average becomes that town's own figure.
    t.population = 100;
    t.GDPperCapita = 250;
    game.updateEconomy(true);
    EXPECT_EQ(GameData::averageGDPperCapita, 250);
}

TEST_F(GlobalPrices, TheQueueDrainsAsItemsAreDerivedAndNewPointsGoInFront) {
    Town& t = place(0, {{waterSource, 10}, {mine, 1}});
    game.globalPrices = {{water, 0}, {ore, 0}};
    game.itemsToUpdate = {water, ore};
    game.calculatePriceForItem(ore); // derives water first, as its input
    // Ore was the only item asked for, yet water has left the queue too, so it is not derived a
    // second time.
    EXPECT_TRUE(game.itemsToUpdate.empty());
    EXPECT_GT(t.prices.at(water), 0);
    GameData::newHistoricalPoint(t, 50);
    GameData::newHistoricalPoint(t, 70);
    ASSERT_EQ(t.historicalData.size(), 2u);
    EXPECT_EQ(t.historicalData[0].time, 70);
    EXPECT_TRUE(t.historicalData[0].production.empty());
}

} // namespace
} // namespace q2
