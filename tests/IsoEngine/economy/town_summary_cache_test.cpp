// The town keeps its daily summary between prices: after any change a kept summary must price
// exactly as one built afresh.
#include <functional>

#include "IsoEngine/entities/Item.h"
#include "economy_fixture.h"

namespace q2 {
namespace {

using testing::EconomyTest;

constexpr int insects = 45, lizards = 71, mined = 62, water = 1, medicine = 63, spirits = 104, plainGood = 46;
constexpr int insectFarm = 1, lizardFarm = 34, mine = 3, waterSource = 9;

class TownSummaryCache : public EconomyTest {
protected:
    // The last case below rewrites a row of the catalogue, which all towns share, so it is
    // reloaded before other suites read it.
    static void TearDownTestSuite() { ASSERT_TRUE(CatalogueLoader::reload().empty()); }

    // Built alike and stocked alike: the random seeding of the market is replaced.
    std::unique_ptr<Town> stockedTown() {
        auto t = town(300, {{insectFarm, 2}, {lizardFarm, 3}, {mine, 1}});
        t->stock.clear();
        t->addToStock(insects, 12);
        t->addToStock(lizards, 4);
        t->addToStock(water, 80);
        t->addToStock(medicine, 3);
        return t;
    }

    // Every kind of call the barter window makes, on items the summary decides in each of its ways.
    std::vector<double> prices(const Town& t) const {
        std::vector<double> out;
        // Seven items, two directions and two calls give 28 numbers in a fixed order, so two
        // results can be compared element by element.
        for (int item : {insects, lizards, mined, water, medicine, spirits, plainGood})
            for (bool buying : {true, false}) {
                out.push_back(game.calculatePrice(t, item, 3, buying));
                out.push_back(game.itemAmountFromPrice(t, item, 100, buying));
            }
        return out;
    }
};

TEST_F(TownSummaryCache, AKeptSummaryPricesAsAFreshOneAfterEveryKindOfChange) {
    // The row is copied, changed and stored again under the item's subCategory, so the change
    // reaches every town, not just the one passed to the case.
    const auto recalorie = [](int item, double calories) {
        GoodsType row = *Item::getDataFromType(item).goods;
        row.calories = calories;
        Item::setGood(Item::Items[item]->subCategory, row);
    };
    // Each change writes straight to the town or the catalogue and tells no cache about it, so the
    // summary has to notice by itself that its inputs differ. Add a case here when a new input
    // starts to influence prices.
    const struct {
        const char* what;
        std::function<void(Town&)> change;
    } cases[] = {
        {"stock added", [](Town& t) { t.addToStock(insects, 30); }},
        {"a new stack", [](Town& t) { t.addToStock(mined, 5); }},
        {"stock removed", [](Town& t) { t.removeFromStock(insects, 12); }},
        {"works resized", [](Town& t) { t.industries[0]->employees = 5; }},
        {"works of another type", [](Town& t) { t.industries[1]->type = waterSource; }},
        {"works added", [](Town& t) { t.industries.push_back(std::make_shared<Industry>(insectFarm, 4, &t)); }},
        {"works closed", [](Town& t) { t.industries.erase(t.industries.begin()); }},
        {"population", [](Town& t) { t.population = 800; }},
        {"first town cycle sets the wealth", [](Town& t) { t.GDPperCapita = gdpFor(2); }},
        {"type", [](Town& t) { t.type = 69; }},
        {"catalogue row changed", [&](Town&) { recalorie(insects, 2000); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Undoes the catalogue change of an earlier case, so the order of the cases does not
        // matter.
        ASSERT_TRUE(CatalogueLoader::reload().empty());
        auto kept = stockedTown();
        // This call has to come before the change: it makes the town build the summary that could
        // then go stale.
        const std::vector<double> before = prices(*kept);
        k.change(*kept);
        auto fresh = stockedTown();
        // The second town is changed before it is ever priced, so its first summary already sees
        // the new state. The catalogue case runs its change twice, which is harmless because it
        // sets a fixed value.
        k.change(*fresh);
        const std::vector<double> after = prices(*kept);
        // Compared exactly, without a tolerance, since both towns should go through the same
        // arithmetic on the same inputs.
        EXPECT_EQ(after, prices(*fresh));
        EXPECT_NE(after, before) << "the change must move some price, or the case shows nothing";
    }
}

TEST_F(TownSummaryCache, LeavingOutWorksNeitherUsesNorSpoilsTheKeptSummary) {
    auto t = stockedTown();
    const auto food = [](const ConsProdSummary& s) { return s.categoryProducts.at("food").production; };
    // Fills the kept summary first, so the next call could wrongly reuse it and the last one would
    // show if the call in between had overwritten it.
    const double all = food(t->getConsumptionProduction());
    EXPECT_LT(food(t->getConsumptionProduction({t->industries[0].get()})), all);
    EXPECT_EQ(food(t->getConsumptionProduction()), all);
}

} // namespace
} // namespace q2
