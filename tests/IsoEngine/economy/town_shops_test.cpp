// The shops of a town selling to the townsfolk and restocking toward their assortment.
#include <memory>
#include <vector>

#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "economy_fixture.h"
#include "platform/core/Random.h"

namespace q2 {
namespace {

using testing::EconomyTest;

constexpr int dates = 45;

double held(const std::vector<std::shared_ptr<Item>>& stock, int itemType) {
    double sum = 0;
    for (const auto& stack : stock)
        if (stack->type == itemType) sum += stack->_amount;
    return sum;
}

class TownShops : public EconomyTest {
protected:
    void TearDown() override { rt::Random::clearInjectedDraws(); }

    // A town with one empty place of the given sub-category, margin 0.2, the town's tax 0.1.
    std::unique_ptr<Town> withShop(int subCategory, double slavePrices = 1) {
        TownPreset p;
        p.name = 30001;
        p.tax = 0.1;
        p.noPeopleToHire = true;
        p.slavePrices = slavePrices;
        TownLocationPreset shop;
        shop.category = 1;
        shop.subCategory = subCategory;
        p.locations = {shop};
        auto t = std::make_unique<Town>(1, &game, std::move(p));
        TownLocation& l = t->locations[0];
        l.stock.clear();
        l.transport.clear();
        l.slaves.clear();
        l.margin = 0.2;
        l.money = 0;
        t->money = 0;
        return t;
    }

    void turnOver(Town& t, std::vector<double> draws) {
        rt::Random::injectDraws(std::move(draws));
        t.runShops();
        rt::Random::clearInjectedDraws();
    }
};

TEST_F(TownShops, GoodsSellAQuarterOfTheBaseAndRestockWithinTheCaps) {
    const double price = Item::getDataFromType(dates).price();
    const struct {
        double assortment, stock;
        std::vector<double> draws; // sale, its fraction, restock, its fraction
        double sold, bought;
    } cases[] = {
        {8, 0, {0.0, 0.5, 0.99, 0.5}, 0, 2}, // nothing to sell; at most a quarter of 8 comes in
        {8, 8.8, {0.0, 0.5, 0.99, 0.5}, 0, 0}, // at 110 % it buys nothing
        {8, 4, {0.99, 0.5, 0.99, 0.5}, 2, 2},  {0, 10, {0.99, 0.1}, 3, 0}, // not its goods: 0 to 3 go, none come back
        {1, 1, {0.99, 0.1, 0.0, 0.9}, 1, 0}, // an assortment of 1 sells only by the fraction
    };
    for (const auto& c : cases) {
        auto t = withShop(2);
        TownLocation& l = t->locations[0];
        if (c.assortment > 0) l.assortment = {{dates, c.assortment}};
        if (c.stock > 0) t->addToStock(dates, c.stock, l.stock);
        l.money = 1000;
        turnOver(*t, c.draws);
        EXPECT_NEAR(held(l.stock, dates), c.stock - c.sold + c.bought, 1e-9) << c.assortment << "/" << c.stock;
        const double bought = c.bought * price / 1.2;
        EXPECT_NEAR(l.money, 1000 + c.sold * price * 1.2 - bought, 1e-9);
        EXPECT_NEAR(t->money, c.sold * price * 0.1 + bought * 0.1, 1e-9);
    }
}

TEST_F(TownShops, ASaleLeavesItsLeftoverInStockAndRemovesOnlyAnEmptyStack) {
    const struct {
        double stock;
        std::size_t stacksLeft;
    } cases[] = {{4.03, 1}, {4, 0}};
    for (const auto& c : cases) {
        auto t = withShop(2);
        TownLocation& l = t->locations[0];
        l.assortment = {{dates, 16}};
        t->addToStock(dates, c.stock, l.stock);
        // Four sold (a quarter of 16), nothing restocked.
        turnOver(*t, {0.99, 0.0, 0.0, 0.5});
        EXPECT_EQ(l.stock.size(), c.stacksLeft) << c.stock;
        EXPECT_NEAR(held(l.stock, dates), c.stock - 4, 1e-9) << c.stock;
    }
}

TEST_F(TownShops, ASlaveSoldPaysTheShopItsMarginAndTheTownItsTax) {
    auto t = withShop(3, 1.5);
    TownLocation& l = t->locations[0];
    CharacterSettings settings;
    settings.category = PersonCategory::slave;
    l.slaves = {std::make_shared<Character>(settings)};
    const double price = l.slaves[0]->price() * 1.5;
    // round(0.25 × 0) = 0, plus one at a draw below 0.25; then which slave.
    turnOver(*t, {0, 0.1, 0});
    EXPECT_TRUE(l.slaves.empty());
    EXPECT_NEAR(l.money, price * 1.2, 1e-9);
    EXPECT_NEAR(t->money, price * 0.1, 1e-9);
}

TEST_F(TownShops, TheMarketPlaceBuysItsAssortmentWithTheTownsMoney) {
    auto t = withShop(1);
    TownLocation& l = t->locations[0];
    l.assortment = {{dates, 8}};
    t->addToStock(dates, 8, l.stock); // not counted: the market place's goods are the town's
    l.money = 50;
    t->money = 1000;
    turnOver(*t, {0.99, 0.5, 0.99, 0.5});
    const double paid = 2 * Item::getDataFromType(dates).price() / 1.2;
    EXPECT_EQ(held(l.stock, dates), 10);
    EXPECT_NEAR(t->money, 1000 - paid + paid * 0.1, 1e-9);
    EXPECT_EQ(l.money, 50);
}

TEST_F(TownShops, AShopThatCannotPayItsRestockingEndsWithNothing) {
    auto t = withShop(2);
    TownLocation& l = t->locations[0];
    l.assortment = {{dates, 8}};
    l.money = 1;
    turnOver(*t, {0.0, 0.5, 0.99, 0.5});
    EXPECT_EQ(held(l.stock, dates), 2) << "restocking does not wait for the money";
    EXPECT_EQ(l.money, 0);
    EXPECT_GT(t->money, 0) << "and the town is still paid its tax";
}

} // namespace
} // namespace q2
