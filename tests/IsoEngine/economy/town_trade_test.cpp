// The market helpers of the town cycle: the player's storage trading with the market, and the
// population taking a clothing category by price.
#include <cmath>
#include <variant>
#include <vector>

#include "IsoEngine/economy/TownTrade.h"
#include "IsoEngine/entities/Item.h"
#include "economy_fixture.h"
#include "platform/core/Random.h"

namespace q2 {
namespace {

using testing::EconomyTest;

constexpr int dates = 45; // divisible
constexpr int eggs = 72; // whole pieces
constexpr int shirts = 114; // upper-body clothing

double stored(const Town& t, int itemType) {
    for (const auto& entry : t.playersStorage)
        if (const auto* stack = std::get_if<std::shared_ptr<Item>>(&entry); stack && (*stack)->type == itemType)
            return (*stack)->_amount;
    return 0;
}

double held(const Town& t, int itemType) {
    for (const auto& stack : t.stock)
        if (stack->type == itemType) return stack->_amount;
    return 0;
}

double taken(const Town& t, int itemType) {
    for (const auto& e : t.historicalData.front().consumption)
        if (e.item == itemType) return e.amount;
    return 0;
}

class TownTradeTest : public EconomyTest {
protected:
    std::unique_ptr<Town> t = town(1000);
    double savedAverage = GameData::upperBodyClothingAveragePrice;

    void SetUp() override {
        t->stock.clear();
        t->money = 1e6;
        GameData::newHistoricalPoint(*t, game.Time);
    }
    void TearDown() override {
        GameData::upperBodyClothingAveragePrice = savedAverage;
        rt::Random::clearInjectedDraws();
    }

    // The average that puts the ideal price of shirts at `price` in this town.
    void idealShirtPrice(double price) { GameData::upperBodyClothingAveragePrice = price / t->wealthFactor(); }
};

TEST_F(TownTradeTest, SellingAndBuyingMoveWholeUnitsOfWholeGoodsAtTheMarketsPrice) {
    const struct {
        int item;
        double asked, moved;
    } cases[] = {{eggs, 2.7, 2}, {dates, 2.7, 2.7}};
    for (const auto& c : cases) {
        t->stock.clear();
        t->playersStorage.clear();
        t->money = t->playersMoney = 0;
        t->addToStock(c.item, 10);
        t->addToStock(c.item, 10, t->playersStorage);

        const double price = game.calculatePrice(*t, c.item, c.moved, false);
        EXPECT_DOUBLE_EQ(TownTrade::sellToTown(*t, c.item, c.asked), price) << c.item;
        EXPECT_DOUBLE_EQ(t->money, -price);
        EXPECT_DOUBLE_EQ(t->playersMoney, price);
        EXPECT_NEAR(stored(*t, c.item), 10 - c.moved, 1e-12);
        EXPECT_NEAR(held(*t, c.item), 10 + c.moved, 1e-12);

        const double back = game.calculatePrice(*t, c.item, c.moved, true);
        TownTrade::buyFromTown(*t, c.item, c.asked);
        EXPECT_NEAR(t->money, back - price, 1e-9) << c.item;
        EXPECT_NEAR(t->playersMoney, price - back, 1e-9);
        EXPECT_NEAR(stored(*t, c.item), 10, 1e-12);
        EXPECT_NEAR(held(*t, c.item), 10, 1e-12);
    }
}

TEST_F(TownTradeTest, SellingWhatTheStorageLacksStillStocksAndPays) {
    t->addToStock(dates, 4, t->playersStorage);
    const double price = TownTrade::sellToTown(*t, eggs, 3);
    EXPECT_GT(price, 0);
    EXPECT_EQ(held(*t, eggs), 3);
    EXPECT_EQ(t->playersStorage.size(), 1u);
    EXPECT_EQ(stored(*t, dates), 4);
}

TEST_F(TownTradeTest, LessThanOneWholeUnitMovesNothing) {
    EXPECT_EQ(TownTrade::sellToTown(*t, eggs, 0.6), 0);
    TownTrade::buyFromTown(*t, eggs, 0.6);
    EXPECT_TRUE(t->stock.empty()) << "no empty stack is left in the market";
    EXPECT_TRUE(t->playersStorage.empty());
    EXPECT_EQ(t->money, 1e6);
}

// A thousand people wear 0.05 shirts each a day at a wealth factor of 0.5: 25 a cycle, on a
// budget of 25 x 1.1 shirts at the ideal price. The ideal price moves the market's price too,
// so the price is read once it is set.
TEST_F(TownTradeTest, ALoneCandidateIsAskedTheWholeDemandWithinItsStockAndTheBudget) {
    enum Bound { demand, stock, budget };
    const struct {
        double stock, ideal; // the ideal as a share of the unit price before it is set
        Bound bound;
    } cases[] = {{100, 100, demand}, {7, 100, stock}, {100, 0.3, budget}};
    for (const auto& c : cases) {
        t->stock.clear();
        t->historicalData.front().consumption.clear();
        t->addToStock(shirts, c.stock);
        idealShirtPrice(c.ideal * game.calculatePrice(*t, shirts, 1, true));
        const double affordable = std::floor(25 * 1.1 * GameData::upperBodyClothingAveragePrice * t->wealthFactor() /
                                             game.calculatePrice(*t, shirts, 1, true));
        const double expected = c.bound == demand ? 25 : c.bound == stock ? c.stock : affordable;
        if (c.bound == budget) {
            ASSERT_LT(affordable, 25);
        }
        TownTrade::distributeGoodsCategory("upperBodyClothing", *t);
        EXPECT_EQ(taken(*t, shirts), expected) << c.stock << " in stock, bound " << c.bound;
        EXPECT_EQ(held(*t, shirts), c.stock - expected < 0.05 ? 0 : c.stock - expected);
    }
    EXPECT_EQ(t->money, 1e6) << "the population pays nothing";
}

// A second shirt of its own type, so two candidates of one category can differ in price.
class TwoShirts : public TownTradeTest {
protected:
    static constexpr int otherShirts = 9000;

    void SetUp() override {
        TownTradeTest::SetUp();
        Item::setGood(otherShirts, *Item::getDataFromType(shirts).goods);
        Item::setItem(otherShirts, 1, otherShirts);
    }
    void TearDown() override {
        Item::removeItem(otherShirts);
        Item::removeGood(otherShirts);
        TownTradeTest::TearDown();
    }

    // Both on the market in this order, at these base prices; the ideal is the cheaper price.
    void offer(std::vector<std::pair<int, double>> stacks, double shirtsBase, double otherBase) {
        for (const auto& [type, amount] : stacks) t->addToStock(type, amount);
        t->prices[shirts] = shirtsBase;
        t->prices[otherShirts] = otherBase;
        idealShirtPrice(std::min(unitPrice(shirts), unitPrice(otherShirts)));
    }
    double unitPrice(int type) const { return game.calculatePrice(*t, type, 1, true); }
};

// Demand 25, share 12.5, every draw 0.5: a candidate at the ideal takes round(6.25) = 6.
TEST_F(TwoShirts, TheDearestTakesNothingUnlessItIsLeftAlone) {
    offer({{shirts, 100}, {otherShirts, 100}}, 500, 50);
    rt::Random::injectDraws({0.5, 0.5});
    TownTrade::distributeGoodsCategory("upperBodyClothing", *t);
    EXPECT_EQ(taken(*t, shirts), 0) << "farthest from the ideal, and not alone";
    EXPECT_EQ(taken(*t, otherShirts), 6);
}

TEST_F(TwoShirts, LeftAloneTheDearestIsAskedTheRestWithinWhatIsLeftOfTheBudget) {
    offer({{otherShirts, 3}, {shirts, 100}}, 500, 50);
    const double cheap = unitPrice(otherShirts), dear = unitPrice(shirts);
    const double budget = 25 * 1.1 * GameData::upperBodyClothingAveragePrice * t->wealthFactor();
    rt::Random::injectDraws({0.5});
    TownTrade::distributeGoodsCategory("upperBodyClothing", *t);
    EXPECT_EQ(taken(*t, otherShirts), 3);
    EXPECT_EQ(taken(*t, shirts), std::min(22.0, std::floor((budget - 3 * cheap) / dear)));
}

TEST_F(TwoShirts, AlikeInPriceEachTakesItsShare) {
    offer({{shirts, 100}, {otherShirts, 100}}, 50, 50);
    rt::Random::injectDraws({0.5, 0.5});
    TownTrade::distributeGoodsCategory("upperBodyClothing", *t);
    EXPECT_EQ(taken(*t, shirts), 6);
    EXPECT_EQ(taken(*t, otherShirts), 6);
}

TEST_F(TwoShirts, ACandidateDearerThanTheWholeBudgetDropsOut) {
    offer({{shirts, 100}, {otherShirts, 100}}, 1e6, 50);
    rt::Random::injectDraws({0.5});
    TownTrade::distributeGoodsCategory("upperBodyClothing", *t);
    EXPECT_EQ(taken(*t, shirts), 0);
    EXPECT_EQ(taken(*t, otherShirts), 25) << "left alone, it is asked the whole demand";
}

TEST_F(TownTradeTest, NothingOfTheCategoryOnTheMarketTakesNothing) {
    t->addToStock(dates, 100);
    idealShirtPrice(100);
    TownTrade::distributeGoodsCategory("upperBodyClothing", *t);
    EXPECT_TRUE(t->historicalData.front().consumption.empty());
    EXPECT_EQ(held(*t, dates), 100);
}

} // namespace
} // namespace q2
