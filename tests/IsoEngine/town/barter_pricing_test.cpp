#include <cmath>

#include "IsoEngine/entities/ListCardFacts.h"
#include "barter_fixture.h"

namespace q2::testing {
namespace {

// Two foods of one price whose names sort "Leave" above "Clear": they share the town's food
// stock, so the one priced first changes the other's price.
constexpr int leaveFood = 920, clearFood = 921;

class BarterPricing : public BarterTest {
protected:
    void SetUp() override {
        BarterTest::SetUp();
        GoodsType g;
        g.weight = 1;
        g.price = 10;
        g.food = true;
        g.calories = 2000;
        g.divisible = true;
        g.name = 1344;
        add(leaveFood, g);
        g.name = 1357;
        add(clearFood, g);
        town->population = 500;
        town->stock.push_back(std::make_shared<Item>(plainGoods, 20));
        town->stock.push_back(std::make_shared<Item>(leaveFood, 30));
        town->stock.push_back(std::make_shared<Item>(clearFood, 30));
        shop().stock.push_back(std::make_shared<Item>(plainGoods, 10));
    }
    TownLocation& shop() { return town->locations[0]; }
    double entryPrice(int side, int itemType) const {
        for (const TradeEntry& e : window->partners[std::size_t(side)].items)
            if (e.item.item() && e.item.item()->type == itemType) return e.price;
        return NAN;
    }
    // The price of an amount at the market with another amount of a type taken from its stock.
    double marketPrice(int type, double amount, bool buying, int taken = 0, double takenAmount = 0) {
        if (takenAmount > 0) town->removeFromStock(taken, takenAmount);
        const double p = game.calculatePrice(*town, type, amount, buying);
        if (takenAmount > 0) town->addToStock(taken, takenAmount);
        return p;
    }
    std::shared_ptr<TransportUnit> shopUnit(int type) {
        auto u = addUnit(*met, type);
        met->Transport.pop_back();
        shop().transport.push_back(u);
        return u;
    }
    // The same town with a preset that sets its animal and slave price factors.
    void townWithFactors(double animals, double slaves) {
        TownPreset preset;
        preset.animalPrices = animals;
        preset.slavePrices = slaves;
        auto t = std::make_shared<Town>(9998, &game, preset, false);
        t->locations.emplace_back();
        t->locations[0].name = 1395;
        t->allowsSlaves = true;
        game.Towns.push_back(t);
        town = t;
    }
};

TEST_F(BarterPricing, GoodsArePricedOnTheStockAsTheDealLeavesIt) {
    you->Cargo.push_back(std::make_shared<Item>(plainGoods, 10));
    const double tenAtOnce = game.calculatePrice(*town, plainGoods, 10, false, &shop());
    openShop(3);
    window->doMove(0, offered(0, plainGoods), 10);
    EXPECT_DOUBLE_EQ(entryPrice(0, plainGoods), tenAtOnce);
    EXPECT_GT(tenAtOnce, 0);

    // 1 + 9 is the same entry at the same price; the shop's stock is what the deal leaves.
    window->clearAll();
    window->doMove(0, offered(0, plainGoods), 1);
    window->doMove(0, offered(0, plainGoods), 9);
    ASSERT_EQ(window->partners[0].items.size(), 1u);
    EXPECT_DOUBLE_EQ(entryPrice(0, plainGoods), tenAtOnce);
    EXPECT_DOUBLE_EQ(shop().stock[0]->_amount, 20);

    // A purchase of the same type is priced on the stock that already holds the sale.
    window->doMove(1, offered(1, plainGoods), 3);
    shop().stock[0]->_amount = 10 + 10; // the sale in, the purchase still there
    const double onSale = game.calculatePrice(*town, plainGoods, 3, true, &shop());
    shop().stock[0]->_amount = 10;
    ASSERT_NE(onSale, game.calculatePrice(*town, plainGoods, 3, true, &shop()));
    shop().stock[0]->_amount = 17;
    EXPECT_DOUBLE_EQ(entryPrice(1, plainGoods), onSale);
    EXPECT_DOUBLE_EQ(entryPrice(0, plainGoods), tenAtOnce);

    // Another amount, priced and left as it was.
    const std::string before = state(*you);
    shop().stock[0]->_amount = 20;
    const double two = game.calculatePrice(*town, plainGoods, 2, true, &shop());
    shop().stock[0]->_amount = 17;
    EXPECT_DOUBLE_EQ(window->recalculatePrice(1, 0, 2), two);
    EXPECT_EQ(state(*you), before);
    EXPECT_DOUBLE_EQ(shop().stock[0]->_amount, 17);
    EXPECT_DOUBLE_EQ(window->recalculatePrice(1, 7, 2), 0);
}

TEST_F(BarterPricing, EqualPricesGoByNameWhateverOrderTheyWerePlacedIn) {
    const double leaveFirst = marketPrice(leaveFood, 10, true);
    const double clearSecond = marketPrice(clearFood, 10, true, leaveFood, 10);
    ASSERT_NE(clearSecond, marketPrice(clearFood, 10, true)); // the foods share a stock
    for (bool clearPlacedFirst : {false, true}) {
        SCOPED_TRACE(clearPlacedFirst);
        openShop(1);
        const int first = clearPlacedFirst ? clearFood : leaveFood;
        const int second = clearPlacedFirst ? leaveFood : clearFood;
        window->doMove(1, offered(1, first), 10);
        window->doMove(1, offered(1, second), 10);
        EXPECT_DOUBLE_EQ(entryPrice(1, leaveFood), leaveFirst);
        EXPECT_DOUBLE_EQ(entryPrice(1, clearFood), clearSecond);
        window->clearAll();
    }
}

TEST_F(BarterPricing, UnitsAndPeopleFollowHowMuchOfTheirKindThePartnerHolds) {
    const double horsePrice = TransportUnit::Types[horse]->price;
    struct Case {
        const char* name;
        double animalFactor; // of the town preset; NaN none
        int held; // horses in the shop, the bought one included
        double assortment; // horses it keeps
        double expected; // the factor for buying one
    };
    const Case cases[] = {
        {"the shop's last unit", NAN, 1, 1, 1.2},
        {"the last unit, animals dearer here", 1.5, 1, 1, 1.8},
        {"not in its assortment", NAN, 1, 0, 0.5},
        {"not in its assortment, dearer", 1.5, 1, 0, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        townWithFactors(c.animalFactor, NAN);
        std::shared_ptr<TransportUnit> bought;
        for (int i = 0; i < c.held; ++i) bought = shopUnit(horse);
        if (c.assortment > 0) shop().transportAssortment.push_back({horse, c.assortment});
        openShop(4);
        EXPECT_NEAR(window->transportCharacterPricePerMoneyUnit(ListObject(bought), true), c.expected, 1e-12);
    }

    // Five horses kept and held: target and holding are equal, and the factor is at its cap.
    townWithFactors(NAN, NAN);
    for (int i = 0; i < 5; ++i) shopUnit(horse);
    shop().transportAssortment.push_back({horse, 5});
    openShop(4);
    const ListObject one(shop().transport[0]);
    EXPECT_DOUBLE_EQ(window->transportCharacterPricePerMoneyUnit(one, true, true), 1.2);
    // Thirty held against a target of one: the integral's average, under the cap.
    for (int i = 0; i < 25; ++i) shopUnit(horse);
    shop().transportAssortment[0].amount = 1;
    double H = 0;
    for (const auto& u : shop().transport) H += u->price();
    const double f = window->transportCharacterPricePerMoneyUnit(one, true, true);
    EXPECT_NEAR(f, horsePrice * (std::log(H) - std::log(0.00001)) / H, 1e-12);
    EXPECT_LT(f, 1.2);
    // Its price on the table: the factor, the margin and the tax.
    shop().margin = 0.25;
    town->tax = 0.1;
    window->doMove(1, offered(1, one.identity()), 1);
    const double fTable = window->transportCharacterPricePerMoneyUnit(one, true, true);
    EXPECT_NEAR(window->partners[1].items[0].price, fTable * one.transport()->price() * 1.25 * 1.1, 1e-9);
}

TEST_F(BarterPricing, AMetCaravanPaysHalfAndAsksDouble) {
    met->slavers = true;
    auto unit = addUnit(*you, camel);
    auto theirSlave = addPerson(*met, PersonCategory::slave);
    open(TradePartner(met));
    window->doMove(0, offered(0, unit.get()), 1);
    window->doMove(1, offered(1, theirSlave.get()), 1);
    const double fUnit = window->transportCharacterPricePerMoneyUnit(ListObject(unit), false, true);
    const double fSlave = window->transportCharacterPricePerMoneyUnit(ListObject(theirSlave), true, true);
    EXPECT_NEAR(window->partners[0].items[0].price, 0.5 * std::max(fUnit * unit->price(), window->meatPrice(*unit)),
                1e-9);
    EXPECT_NEAR(window->partners[1].items[0].price, 2 * fSlave * theirSlave->price(), 1e-9);
    // The tooltip's price is reckoned as if it alone changed hands.
    window->clearAll();
    const double alone = window->transportCharacterPricePerMoneyUnit(ListObject(theirSlave), true);
    EXPECT_NEAR(window->transportCharacterPrice(ListObject(theirSlave), true), 2 * alone * theirSlave->price(), 1e-9);

    // An animal is never worth less than its meat.
    game.globalPrices[TransportUnit::Types[camel]->meat] = 1e6;
    EXPECT_DOUBLE_EQ(window->transportCharacterPrice(ListObject(unit), false), 0.5 * unit->meatAmount() * 1e6);
}

TEST_F(BarterPricing, FreeAndListPartnersPriceNothing) {
    you->Cargo.push_back(std::make_shared<Item>(plainGoods, 2));
    auto unit = addUnit(*you, camel);
    for (bool free : {true, false}) {
        SCOPED_TRACE(free);
        open(TradePartner(&town->playersStorage), nullptr, {}, free, {}, "STORAGE");
        window->doMove(0, offered(0, plainGoods), 2);
        window->doMove(0, offered(0, unit.get()), 1);
        EXPECT_EQ(window->totalPrice(0), 0);
        EXPECT_EQ(window->transportCharacterPrice(ListObject(unit), false), 0);
        window->clearAll();
    }
    openShop(3);
    window->free = true;
    window->doMove(0, offered(0, plainGoods), 2);
    EXPECT_EQ(window->totalPrice(0), 0);
}

TEST(BarterPriceIntegral, IsTheAreaUnderCOverS) {
    EXPECT_DOUBLE_EQ(TradeWindow::priceIntegral(1, std::exp(1.0), 3), 3);
    EXPECT_DOUBLE_EQ(TradeWindow::priceIntegral(2, 2, 5), 0);
}

} // namespace
} // namespace q2::testing
