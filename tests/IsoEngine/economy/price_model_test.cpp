// The trade price model: the curve, its closed-form inverse, and the rules a place applies on top.
#include <cmath>
#include <random>

#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "economy_fixture.h"

namespace q2 {
namespace {

using testing::EconomyTest;

// Expected prices use this in place of a zero stock or zero daily output, so the curve never gets
// an exact 0 there. It is small enough to vanish within the tolerances.
constexpr double tiny = 1e-13;
constexpr int water = 1;
constexpr int weapon = 2;
constexpr int plainGood = 46; // price 600, no category
constexpr int device = 81;
constexpr int dates = 70; // food, 810 kcal
constexpr int cheese = 66; // food, 3400 kcal

// Worth of a stock counted from nothing up to x at base price p. The price of a trade is the
// difference of two such values. In the tests below c takes a shop's reference amount, q the daily
// output and s the steepness; the defaults give the plain curve.
double F(double x, double p, double c = 0, double q = 0, double s = 1) { return GameData::oneIntegral(x, p, c, q, s); }

TEST(PriceCurve, MarginalPriceMeetsTheReferencePointsOfThePlainCurve) {
    struct Case {
        double stock, share;
    };
    for (const Case k : {Case{12.5, 1.0}, Case{50, 0.9}, Case{0.5, 1.8}}) {
        // Moving the stock across 2h and dividing the price by 2h gives the price of one unit at
        // that stock. At a stock of 50 and a base price of 10 this must come to 9.
        const double h = 1e-6;
        const double slope = GameData::priceEquation(k.stock - h, k.stock + h, 10, 0, 0) / (2 * h);
        EXPECT_NEAR(slope, 10 * k.share, 1e-6) << "stock " << k.stock;
    }
    EXPECT_EQ(F(0, 10), 0);
    // Swapping the two stocks gives the same positive price, so one function serves both buying
    // and selling.
    EXPECT_EQ(GameData::priceEquation(3, 7, 10, 1, 2), GameData::priceEquation(7, 3, 10, 1, 2));
}

TEST(PriceCurve, InverseUndoesTheCurveForRandomFigures) {
    // The fixed seed repeats the same 2000 sets of figures on each run, so the index printed on
    // failure identifies the set.
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 2000; ++i) {
        const double p = 0.01 + 1000 * u(rng), c = 50 * u(rng), q = 50 * u(rng), s = 0.05 + 8 * u(rng);
        const double S = 0.01 + 500 * u(rng);
        const bool increase = u(rng) < 0.5;
        const double worth = F(S, p, c, q, s);
        // When taking from the stock, the random part stays under 99% of its worth: more money
        // than the stock is worth yields just the whole stock and could not be turned back into M.
        // Adding to the stock has no such limit. The 1e-3 keeps M, and with it the relative
        // tolerance, above zero.
        const double M = (increase ? 3 : 0.99) * worth * u(rng) + 1e-3;
        const double n = GameData::reversePriceEquation(S, M, p, c, q, s, increase);
        const double back = GameData::priceEquation(S, increase ? S + n : S - n, p, c, q, s);
        ASSERT_NEAR(back, M, 1e-9 * M) << i;
        // The opposite round trip, from amount to price and back. Taking stops at the stock S,
        // while adding may go up to a hundred times S.
        const double amount = (increase ? 100 : 1) * S * u(rng);
        const double price = GameData::priceEquation(S, increase ? S + amount : S - amount, p, c, q, s);
        ASSERT_NEAR(GameData::reversePriceEquation(S, price, p, c, q, s, increase), amount,
                    1e-9 * std::max(amount, 1.0))
            << i;
    }
}

TEST(PriceCurve, MoneyBeyondTheWholeStockBuysTheWholeStockAndAFreeItemNeverDividesByZero) {
    EXPECT_DOUBLE_EQ(GameData::reversePriceEquation(7, F(7, 10) * 2, 10, 1, 1, 1), 7);
    // At a base price of 0, any money takes the whole stock of 7, while no amount added could ever
    // bring in 5, so the answer there is 0.
    EXPECT_EQ(GameData::reversePriceEquation(7, 5, 0, 1, 1, 1, false), 7);
    EXPECT_EQ(GameData::reversePriceEquation(7, 5, 0, 1, 1, 1, true), 0);
}

class PriceModel : public EconomyTest {
protected:
    std::unique_ptr<Town> t = town(0);
    // This shop is not among the town's own locations; it takes part only when its address is
    // passed to a pricing call. Its margin of 0.25 appears as the factor 1.25 in the expected
    // prices.
    TownLocation shop;

    void SetUp() override { shop.margin = 0.25; }
    // The category averages are static, so a value left by one test would change the steepness in
    // the next.
    void TearDown() override {
        GameData::foodAveragePrice = 0;
        GameData::hatAveragePrice = 0;
    }
    void stockUp(int type, double amount) { t->stock.push_back(std::make_shared<Item>(type, amount)); }
    double p(int type) const { return t->getItemBasePrice(type); }
};

TEST_F(PriceModel, RulesApplyInTheirOrder) {
    struct Case {
        const char* name;
        int item;
        double stock, amount;
        bool buying, atShop, makes;
        int difficulty;
        double assortment; // shop's reference amount of the item
        // expected from the curve price P0 and the cap unit p x n
        double (*expect)(double P0, double pn);
    };
    // Each formula shows the order of the rules: the curve price is floored or capped first, then
    // 1.1 is applied, and at a shop also 1.25, multiplied when buying and divided when selling.
    // For the shop purchase at the cap, 3 pieces at 600 make 1800, so the price is 1800 x 1.1 x
    // 1.1 x 1.25 = 2722.5.
    const Case cases[] = {
        {"market buy, unused", plainGood, 20, 3, true, false, false, 2, 0, [](double P0, double) { return P0 * 1.1; }},
        {"market buy from a maker floors at 0.9 p", plainGood, 1000, 3, true, false, true, 2, 0,
         [](double, double pn) { return 0.9 * pn * 1.1; }},
        {"market sale of unused goods pays 2 %", plainGood, 20, 3, false, false, false, 2, 0,
         [](double P0, double) { return P0 * 0.02 / 1.1; }},
        {"market sale of an unused device pays 1 %", device, 20, 3, false, false, false, 2, 0,
         [](double P0, double) { return P0 * 0.01 / 1.1; }},
        {"market sale of unused goods caps at 0.1 p", plainGood, 0, 0.001, false, false, false, 2, 0,
         [](double, double pn) { return 0.1 * pn / 1.1; }},
        {"shop sale of an unused weapon, difficulty 2", weapon, 20, 3, false, true, false, 2, 0,
         [](double P0, double) { return P0 * 1.2 * 0.05 / 1.1 / 1.25; }},
        {"shop sale of unused goods, difficulty 1", plainGood, 20, 3, false, true, false, 1, 0,
         [](double P0, double) { return P0 * 0.6 * 0.2 / 1.1 / 1.25; }},
        {"shop sale of listed goods", plainGood, 20, 3, false, true, false, 2, 4,
         [](double P0, double) { return P0 * 0.05 / 1.1 / 1.25; }},
        {"shop buy caps at 1.1 p", plainGood, 20, 3, true, true, false, 2, 4,
         [](double, double pn) { return 1.1 * pn * 1.1 * 1.25; }},
        {"shop buy under the cap", plainGood, 1e6, 3, true, true, false, 2, 4,
         [](double P0, double) { return P0 * 1.1 * 1.25; }},
        {"buying more than the stock", plainGood, 2, 5, true, false, false, 2, 0,
         [](double P0, double) { return P0 * 1.1; }},
    };
    // Town and shop are shared by the cases, so stock, assortment and history are emptied first; a
    // leftover maker's entry, for example, would change q in the next case.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        t->stock.clear();
        shop.stock.clear();
        shop.assortment.clear();
        t->historicalData.clear();
        if (k.assortment > 0) shop.assortment.push_back({k.item, k.assortment});
        (k.atShop ? shop.stock : t->stock).push_back(std::make_shared<Item>(k.item, k.stock));
        if (k.makes) t->historicalData.push_back(HistoryPoint{0, {{k.item, 5}}, {}, {}, {}}); // 10 a day
        game.difficulty = k.difficulty;
        const double q = k.makes ? 10 : tiny, c = k.assortment;
        // A purchase larger than the stock is priced as if the stock were the amount asked for:
        // buying 5 out of 2 runs the curve from 5 down to almost 0.
        const double S = k.amount > k.stock ? k.amount : std::max(k.stock, tiny);
        const double A = std::max(k.buying ? S - k.amount : S + k.amount, tiny);
        const double P0 = GameData::priceEquation(S, A, p(k.item), c, q, 1);
        // Prices come back rounded to 10 decimals, so the expectation is rounded the same way.
        const double want = std::round(k.expect(P0, p(k.item) * k.amount) * 1e10) / 1e10;
        EXPECT_NEAR(game.calculatePrice(*t, k.item, k.amount, k.buying, k.atShop ? &shop : nullptr), want,
                    1e-9 * std::max(want, 1.0));
    }
}

TEST_F(PriceModel, AnEmptyMarketStillPricesAndNothingCostsNothing) {
    EXPECT_EQ(game.calculatePrice(*t, plainGood, 0), 0);
    const double sale = game.calculatePrice(*t, plainGood, 1, false);
    // With nothing in stock, selling one piece runs the curve from almost 0 to 1, then takes the
    // 2% for unused goods and the division by 1.1.
    EXPECT_NEAR(sale, (F(1 + tiny, 600) - F(tiny, 600)) * 0.02 / 1.1, 1e-9);
    EXPECT_TRUE(std::isfinite(game.itemAmountFromPrice(*t, plainGood, 10, true)));
}

TEST_F(PriceModel, WaterIsEightTimesAsSteep) {
    stockUp(water, 30);
    // Only the steepness of 8 sets water apart here; the market has no reference amount and the
    // town makes none.
    const double P0 = GameData::priceEquation(30, 27, p(water), 0, tiny, 8);
    EXPECT_NEAR(game.calculatePrice(*t, water, 3), std::round(P0 * 1.1 * 1e10) / 1e10, 1e-9);
}

TEST_F(PriceModel, FoodOfOtherKindsCountsInTheStockByItsCalories) {
    stockUp(dates, 2);
    stockUp(cheese, 1);
    stockUp(plainGood, 50); // outside the category: not counted
    // One cheese counts as 3400 / 810, about 4.2 dates, so the stock is about 6.2 and buying one
    // date takes it to about 5.2.
    const double S = 2 + 3400.0 / 810;
    const double P0 = GameData::priceEquation(S, S - 1, p(dates), 0, tiny, 1);
    EXPECT_NEAR(game.calculatePrice(*t, dates, 1), std::round(P0 * 1.1 * 1e10) / 1e10, 1e-9);
}

TEST_F(PriceModel, SteepnessFollowsThePriceAgainstTheCategoryAverage) {
    stockUp(dates, 10);
    const double wf = t->wealthFactor();
    struct Case {
        double R, s;
    };
    // R is the good's price per kilocalorie, wealth factor included, over the category average.
    // Steepness is 1 at the average and lower in both other cases: 1/6 at twice the average, 0.75
    // at a quarter of it.
    for (const Case k : {Case{2, 1.0 / 6}, Case{1, 1}, Case{0.25, 0.75}}) {
        GameData::foodAveragePrice = p(dates) * wf / k.R / 810;
        const double P0 = GameData::priceEquation(10, 9, p(dates), 0, tiny, k.s);
        EXPECT_NEAR(game.calculatePrice(*t, dates, 1), std::round(P0 * 1.1 * 1e10) / 1e10, 1e-8) << "R " << k.R;
    }
}

// Money to amount and back, at the market and a shop, both ways, on stocks where no cap bites.
TEST_F(PriceModel, AmountFromPriceRoundTripsWithoutCaps) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    shop.assortment.push_back({plainGood, 4});
    for (int i = 0; i < 300; ++i) {
        const bool atShop = u(rng) < 0.5;
        // Both stocks are large because a small one lifts the curve into the shop's cap of 1.1
        // times the base price, where the plain round trip would no longer test the curve.
        t->stock = {std::make_shared<Item>(plainGood, 1000 + 1000 * u(rng))};
        shop.stock = {std::make_shared<Item>(plainGood, 1e5 + 1e5 * u(rng))};
        const TownLocation* where = atShop ? &shop : nullptr;
        const double M = 1000 + 1e5 * u(rng); // amounts keep 10 decimals: enough money to show it
        const double n = game.itemAmountFromPrice(*t, plainGood, M, true, where);
        ASSERT_NEAR(game.calculatePrice(*t, plainGood, n, true, where), M, 1e-9 * M) << i;
        const double amount = 0.5 + 10 * u(rng);
        const double price = game.calculatePrice(*t, plainGood, amount, true, where);
        ASSERT_NEAR(game.itemAmountFromPrice(*t, plainGood, price, true, where), amount, 1e-9 * amount) << i;
    }
}

// With floors and caps in play the inverse grows with the money and never buys (or sells for)
// more than the money is worth at the forward price; while the stock lasts it is exact.
TEST_F(PriceModel, AmountFromPriceIsMonotoneAndNeverOverspendsUnderCaps) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 300; ++i) {
        const bool buying = u(rng) < 0.5, atShop = u(rng) < 0.5, makes = u(rng) < 0.5;
        const int item = u(rng) < 0.5 ? plainGood : device;
        const double stock = 50 * u(rng);
        t->stock = {std::make_shared<Item>(item, stock)};
        // Town and shop get the same amount, which lets the check below read the held stock from
        // the town even when the shop is trading.
        shop.stock = {std::make_shared<Item>(item, stock)};
        shop.assortment.clear();
        if (u(rng) < 0.5) shop.assortment.push_back({item, 10 * u(rng)});
        t->historicalData.clear();
        if (makes) t->historicalData.push_back(HistoryPoint{0, {{item, 50 * u(rng)}}, {}, {}, {}});
        game.difficulty = u(rng) < 0.5 ? 1 : 2;
        const TownLocation* where = atShop ? &shop : nullptr;
        double last = 0;
        // Tripling from 1 gives fifteen sums, the last 4782969, enough to run from small trades to
        // ones that can exhaust the stock.
        for (double M = 1; M < 1e7; M *= 3) {
            const double n = game.itemAmountFromPrice(*t, item, M, buying, where);
            ASSERT_GE(n, last - 1e-9) << i;
            last = n;
            const double held = t->stock[0]->amount();
            // A purchase may return more than is held, so it is cut to the stock before being
            // priced; a sale has no such limit.
            const double inStock = buying ? std::min(n, held) : n;
            // The amount keeps 10 decimals, so half a step of it at the dearest rate is the slack.
            const double slack = 1e-9 * M + 1e-10 * p(item) * 1.1 * 1.25;
            const double price = game.calculatePrice(*t, item, inStock, buying, where);
            ASSERT_LE(price, M + slack) << i << " M " << M;
            // Once a purchase takes the whole stock, money may be left over and only the upper
            // bound holds. Sales must match the money in each case.
            if (!buying || n < held) {
                ASSERT_NEAR(price, M, slack) << "exact while the stock lasts; " << i;
            }
        }
    }
}

TEST_F(PriceModel, OneTownAlwaysUsesItsSpecialGood) {
    constexpr int special = 174;
    for (const int type : {46, 45}) {
        auto place = town(0, {}, type);
        place->stock.push_back(std::make_shared<Item>(special, 10));
        // In a place of type 46 this good has a reference amount of 5 even at the market, with no
        // shop involved; type 45 is the control, with none.
        const double p = place->getItemBasePrice(special), c = type == 46 ? 5 : 0;
        const double P0 = GameData::priceEquation(10, 9, p, c, tiny, 1);
        EXPECT_NEAR(game.calculatePrice(*place, special, 1), std::round(P0 * 1.1 * 1e10) / 1e10, 1e-9) << type;
    }
}

TEST_F(PriceModel, ACaravanSellsAtTwentyTimesTheCurveWithTheNearestTownsPrice) {
    game.Towns.push_back(town(0));
    game.Towns.push_back(town(0));
    game.Towns[0]->prices[plainGood] = 100;
    game.Towns[1]->prices[plainGood] = 700; // at 0, 0 too: the first of equals wins
    Caravan c(0, nullptr, &game);
    c.Transport.clear();
    c.Cargo = {std::make_shared<Item>(plainGood, 20)};
    // The base price is the first town's 100, not the 700 of the second, which is equally near.
    const double P0 = GameData::priceEquation(20, 17, 100, 0, tiny, 1);
    EXPECT_NEAR(game.calculatePrice(c, plainGood, 3), std::round(P0 * 20 * 1e10) / 1e10, 1e-8);
    const double n = game.itemAmountFromPrice(c, plainGood, 2000);
    // The amount keeps 10 decimals and a piece costs about 20 x 100 = 2000, so rounding alone can
    // shift the price by about 1e-7; hence the wider tolerance.
    EXPECT_NEAR(game.calculatePrice(c, plainGood, n), 2000, 1e-6);
    // Selling to a caravan pays the 2% for unused goods but is not divided by 1.1 as it is at a
    // town's market.
    const double sale = GameData::priceEquation(20, 23, 100, 0, tiny, 1) * 0.02;
    EXPECT_NEAR(game.calculatePrice(c, plainGood, 3, false), std::round(sale * 1e10) / 1e10, 1e-8) << "no tax";
}

} // namespace
} // namespace q2
