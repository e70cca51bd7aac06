/*
 * Checks what a trade window puts on offer for different partners, and how it is labelled and laid
 * out. The tests fill the caravans, town, shop or storage, open the window and read back its two
 * sides, 0 for the player and 1 for the partner. Holdings and flags are set before opening, and a
 * test that changes them opens the window again to see the effect. Captions, switches, amounts
 * held back and the hidden money display are covered; nothing is moved across the table.
 */
#include <algorithm>
#include <cmath>

#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/List.h"
#include "barter_fixture.h"
#include "platform/text/TextUtil.h"

namespace q2::testing {
namespace {

using BarterOffers = BarterTest;

// Compared whole with the window's filterValues, so the order counts as well as the names.
const std::vector<std::string> allSwitches = {
    "market", "food",        "liquids", "liquidscontainers", "devices", "tools", "miscellaneous", "weapons",
    "ammo",   "attachments", "armor",   "firstaid",          "animals", "carts", "cars"};

// The list is taken by value, so the shared constant stays unchanged; the added name is expected
// last.
std::vector<std::string> plus(std::vector<std::string> a, const std::string& b) {
    a.push_back(b);
    return a;
}
// Every name must be present in the list: erasing at end() is undefined behaviour. Only the first
// match is removed.
std::vector<std::string> without(std::vector<std::string> a, std::initializer_list<const char*> names) {
    for (const char* n : names) a.erase(std::find(a.begin(), a.end(), n));
    return a;
}

// Each opener row: the player's switches, whether the player may offer slaves, and the
// partner's caption.
TEST_F(BarterOffers, EachOpenerSetsTheSwitchesTheSlavesAndTheCaption) {
    auto slave = addPerson(*you, PersonCategory::slave);
    auto meat = std::make_shared<Item>(meatType, 3);
    you->Cargo.push_back(std::make_shared<Item>(plainGoods, 4));
    you->Cargo.push_back(meat);
    // A text number, not a string; the caption is expected to be that text in capitals.
    town->locations[0].name = 1356;

    struct Case {
        const char* opener;
        std::function<void()> open;
        std::vector<std::string> switches;
        bool slavesOffered;
        std::string caption;
    };
    const std::string shopName = rt::toUpper(Texts::fetch(1356));
    // The rows share one town and one met caravan and run in this order. The market row leaves
    // allowsSlaves on, so the storage row shows that a storage offers no slaves even then.
    std::vector<Case> cases = {
        {"shop, no slaves in town", [&] { openShop(3); }, allSwitches, false, shopName},
        {"market of a slave town",
         [&] {
             town->allowsSlaves = true;
             openShop(1);
         },
         plus(allSwitches, "slaves"), true, shopName},
        {"storage", [&] { openStorage(); }, without(allSwitches, {"animals"}), false, "STORAGE"},
        {"free location, a blocked name struck once",
         [&] {
             // Undoes what the market row set, so that this row is again a town without slaves.
             town->allowsSlaves = false;
             open(TradePartner(town), &town->locations[0], 1, true, std::vector<std::string>{"food", "food"});
         },
         without(allSwitches, {"food"}), false, shopName},
        {"met caravan without slavers", [&] { open(TradePartner(met)); }, plus(allSwitches, "slaves"), false,
         rt::toUpper(met->name)},
        {"met slavers",
         [&] {
             met->slavers = true;
             open(TradePartner(met));
         },
         plus(allSwitches, "slaves"), true, rt::toUpper(met->name)},
    };
    // The switch and the offer are separate matters: the met caravan without slavers has the
    // slaves switch, yet the player's slave is not offered to it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener);
        c.open();
        EXPECT_EQ(window->partners[0].list->filterValues, c.switches);
        EXPECT_EQ(bool(offered(0, slave.get())), c.slavesOffered);
        EXPECT_FALSE(offered(0, leader.get())); // only slaves are ever traded
        EXPECT_EQ(window->partnerName->text(), c.caption);
        EXPECT_EQ(window->tradeButtonText, rt::toUpper(Texts::fetch(1345)));
    }

    // The human-meat shop takes nothing else and shows no switches.
    openShop(TradeWindow::humanMeatShop);
    EXPECT_TRUE(window->partners[0].list->filterValues.empty());
    ASSERT_EQ(window->partners[0].array.size(), 1u);
    EXPECT_EQ(window->partners[0].array[0].item()->type, meatType);
    EXPECT_NE(window->partners[0].array[0].item(), meat.get()); // a fresh stack, never the owner's
}

TEST_F(BarterOffers, PartnersOfferTheirOwnHoldings) {
    // The shop and the town get different goods, so the type on offer tells which of the two
    // stocks was read.
    TownLocation& shop = town->locations[0];
    shop.stock.push_back(std::make_shared<Item>(plainGoods, 5));
    town->stock.push_back(std::make_shared<Item>(oil, 7));
    auto unit = std::make_shared<TransportUnit>(camel);
    shop.transport.push_back(unit);
    auto slave = std::make_shared<Character>(plainSettings());
    slave->category = PersonCategory::slave;
    shop.slaves.push_back(slave);

    openShop(3);
    EXPECT_EQ(offeredAmount(1, plainGoods), 5);
    // A type that is not offered counts as 0.
    EXPECT_EQ(offeredAmount(1, oil), 0);
    EXPECT_TRUE(offered(1, unit.get()));
    EXPECT_FALSE(offered(1, slave.get())); // the town keeps no slave market

    town->allowsSlaves = true;
    openShop(1); // the market: the town's stock, the place's units and slaves
    EXPECT_EQ(offeredAmount(1, plainGoods), 0);
    EXPECT_EQ(offeredAmount(1, oil), 7);
    EXPECT_TRUE(offered(1, unit.get()) && offered(1, slave.get()));

    // The null stands between two real entries, so the expected size of 2 also shows that reading
    // goes on past it.
    town->playersStorage = {std::make_shared<Item>(plainGoods, 2), std::shared_ptr<Item>(), unit};
    openStorage();
    ASSERT_EQ(window->partners[1].array.size(), 2u); // the null entry is skipped
    EXPECT_EQ(offeredAmount(1, plainGoods), 2);
}

TEST_F(BarterOffers, GoodsInUseStayBackUnlessContainersTradeWhole) {
    // 5 held less 2 in use leaves 3 on offer.
    auto gear = std::make_shared<Item>(plainGoods, 5);
    gear->inUse = 2;
    you->Cargo.push_back(gear);
    you->addCargo(can20, 3);
    // back() is the stack that addCargo has just appended: 3 less 1 in use leaves 2.
    you->Cargo.back()->inUse = 1;
    // 1 less 1 leaves nothing, and then there is no entry at all instead of one with amount 0.
    auto allInUse = std::make_shared<Item>(generator, 1);
    allInUse->inUse = 1;
    you->Cargo.push_back(allInUse);

    openShop();
    EXPECT_EQ(offeredAmount(0, plainGoods), 3);
    EXPECT_EQ(offeredAmount(0, can20), 2);
    EXPECT_FALSE(offered(0, generator));

    // With this setting containers are offered whole, 3 of 3, while other goods in use still stay
    // back.
    game.advancedTrading = true;
    openShop();
    EXPECT_EQ(offeredAmount(0, plainGoods), 3);
    EXPECT_EQ(offeredAmount(0, can20), 3);
}

// A met caravan keeps a week's use of each good, all its food but the share above a week's
// need, three times its fuel per 100 km, its containers, its transport and its free people.
TEST_F(BarterOffers, AMetCaravanHoldsBackWhatItNeeds) {
    auto slave = addPerson(*met, PersonCategory::slave);
    const CaravanConsProd needs = met->getConsumptionProduction();
    // With no consumption the amounts below would all be 0 and the food checks would prove
    // nothing.
    ASSERT_GT(needs.foodConsumption, 0);
    const double weekKcal = 7 * needs.foodConsumption;
    met->Cargo.push_back(std::make_shared<Item>(mealA, 3 * weekKcal / 3640)); // three weeks of food
    met->Cargo.push_back(std::make_shared<Item>(plainGoods, 4));
    met->Cargo.push_back(std::make_shared<Item>(fuelType, 50));
    met->addCargo(can10, 2);
    addUnit(*met, camel);

    open(TradePartner(met));
    // Three weeks are held and one is needed, so (3 - 1) / 3 of the stack is spare: of 30 units,
    // 20.
    EXPECT_NEAR(offeredAmount(1, mealA), 2 * weekKcal / 3640, 0.01); // the surplus share, 2/3, of tenths
    EXPECT_EQ(offeredAmount(1, plainGoods), 4);
    // Read again because the camel and the cargo were added after the first reading. A use of 10
    // would leave 50 - 30 = 20 on offer.
    const double fuelUse = met->getConsumptionProduction().fuelPer100Km;
    EXPECT_NEAR(offeredAmount(1, fuelType), 50 - 3 * fuelUse, 1e-9);
    EXPECT_FALSE(offered(1, can10));
    EXPECT_FALSE(offered(1, met->Transport[0].get()));
    EXPECT_TRUE(offered(1, slave.get()));
    EXPECT_FALSE(offered(1, met->People[0].get()));

    // Less than a week of food: none to spare.
    met->Cargo[0]->_amount = weekKcal / 3640 / 2;
    // Half a week held against a whole one needed would give a share of (0.5 - 1) / 0.5 = -1,
    // which must come out as no offer and not as a negative amount.
    open(TradePartner(met));
    EXPECT_FALSE(offered(1, mealA));
}

TEST_F(BarterOffers, AFreeWindowHidesItsMoneyAndNamesItsDealButton) {
    // The window is built by hand here because the test sets arguments of setPartner directly,
    // such as the button text and the one that keeps the lists.
    window = std::make_shared<TradeWindow>(&game);
    node->addChild(window);
    window->setPartner(TradePartner(&town->playersStorage), nullptr, nullptr, {}, true, {}, "STORE", 50, false,
                       Texts::fetch(4170));
    EXPECT_EQ(window->closeDealButton->buttonText->text(), rt::toUpper(Texts::fetch(4170)));
    // The casts give the parts one common type, which a braced list in a range-based for needs.
    for (const auto& part : {std::static_pointer_cast<rt::DisplayObject>(window->yourPrice),
                             std::static_pointer_cast<rt::DisplayObject>(window->partnerPrice),
                             std::static_pointer_cast<rt::DisplayObject>(window->moneyText),
                             std::static_pointer_cast<rt::DisplayObject>(window->bulbBases[0]),
                             std::static_pointer_cast<rt::DisplayObject>(window->bulbTexts[3])})
        EXPECT_FALSE(part->visible);
    // Only some of the bulbs go with the money, so this one must stay.
    EXPECT_TRUE(window->bulbBases[1]->visible);

    // Set again on a priced partner, keeping the lists and their switches.
    auto list = window->partners[0].list;
    // A switch turned off serves as a mark: lists built anew would lose it. Holding the old list
    // in a shared pointer also means a new one cannot get the same address.
    list->Filters["food"] = false;
    window->setPartner(TradePartner(met), nullptr, nullptr, {}, false, {}, "", {}, true);
    EXPECT_EQ(window->partners[0].list, list);
    EXPECT_FALSE(list->Filters["food"]);
    // The same window was free before, so setPartner has to show these parts again and not only
    // hide them.
    EXPECT_TRUE(window->yourPrice->visible && window->moneyText->visible && window->bulbBases[0]->visible);
}

} // namespace
} // namespace q2::testing
