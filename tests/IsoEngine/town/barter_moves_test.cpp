/*
 * Moves goods, transport units and people across the trade window's table and checks that undoing
 * the moves restores both owners. The fixture loads the player's caravan; a test then opens the
 * window on a partner, picks an element with offered, passes it to doMove and gives it back by
 * returnItem, clearAll or the exit dialogue. Side 0 is the player's and side 1 the partner's, in
 * doMove as in partners. Most restoration checks compare text snapshots of the owners taken before
 * the window opens and after the return. Later tests cover purchases, taking a whole list, clicks
 * and leaving.
 */
#include <cmath>
#include <functional>

#include "Interface/YesNoDialogue.h"
#include "barter_fixture.h"

namespace q2::testing {
namespace {

enum class Owner { caravan, shop, market, storage };
// Indexed by int(owner) for the trace message, so the order must match that of Owner.
const char* const ownerNames[] = {"met caravan", "shop", "market", "storage"};

// The player's caravan holding one of each kind of thing the table moves, and the four kinds
// of partner to move them to.
class BarterMoves : public BarterTest {
protected:
    // puller draws pulled and cartHorse draws cart; young is tied to camelMother, and mount
    // carries riderSlave. The fixture's pointers keep the units alive while they change owners.
    std::shared_ptr<TransportUnit> puller, pulled, cartHorse, cart, camelMother, young, mount;
    std::shared_ptr<Character> slave, riderSlave;

    void SetUp() override {
        BarterTest::SetUp();
        // Slaves are offered to the met caravan only with slavers set, and to the shop and market
        // only with allowsSlaves set, so the person rows below need both flags.
        met->slavers = true;
        town->allowsSlaves = true;
        you->Cargo.push_back(std::make_shared<Item>(plainGoods, 4));
        you->Cargo.back()->averagePrice = 7;
        you->addCargo(can20, 1);
        you->addCargo(oil, 10);
        you->addCargo(can10, 2);
        you->addCargo(generator, 3);
        // One of three generators stays in use, so two are on offer and moving them splits the
        // stack instead of emptying it.
        you->findCargo(generator)->inUse = 1;

        puller = addUnit(*you, horse);
        pulled = addUnit(*you, wagon);
        hook(*puller, *pulled);
        cartHorse = addUnit(*you, horse);
        cart = addUnit(*you, wagon);
        hook(*cartHorse, *cart);
        // Three people ride while the cart is hooked on. The horse alone seats one, so taking the
        // cart away displaces the other two.
        for (int i = 0; i < 3; ++i) seat(*cartHorse, addPerson(*you, PersonCategory::volunteer).get());
        camelMother = addUnit(*you, camel);
        young = addUnit(*you, camel);
        young->mother = camelMother.get();
        mount = addUnit(*you, camel);
        riderSlave = addPerson(*you, PersonCategory::slave);
        seat(*mount, riderSlave.get());
        slave = addPerson(*you, PersonCategory::slave);
    }

    // A location number of 1 opens the market and 3 an ordinary shop. The storage case breaks out
    // to the final return, which leaves no path without a window.
    TradeWindow& openTo(Owner o) {
        switch (o) {
        case Owner::caravan: return open(TradePartner(met));
        case Owner::shop: return openShop(3);
        case Owner::market: return openShop(1);
        case Owner::storage: break;
        }
        return openStorage(10000);
    }
    // Entries are written in list order, so a stack that comes back in another position reads as a
    // difference. std::to_string gives fractional amounts six decimals: 4 becomes 4.000000, and a
    // rounding residue far below a millionth does not show.
    std::string stock(const std::vector<std::shared_ptr<Item>>& list) const {
        std::string s;
        for (const auto& i : list) s += std::to_string(i->type) + ":" + std::to_string(i->_amount) + " ";
        return s;
    }
    // Reads the owner's own records and not the window's lists, so the text can be compared
    // before, during and after a trade.
    std::string ownerState(Owner o) const {
        const TownLocation& place = town->locations[0];
        switch (o) {
        case Owner::caravan: return state(*met);
        case Owner::storage: {
            std::string s;
            // An item entry must not hold a null pointer here, since it is dereferenced without a
            // check.
            for (const auto& e : town->playersStorage)
                if (auto* i = std::get_if<std::shared_ptr<Item>>(&e))
                    s += std::to_string((*i)->type) + ":" + std::to_string((*i)->_amount) + " ";
                else s += label(std::get<std::shared_ptr<TransportUnit>>(e).get()) + " ";
            return s;
        }
        // Shop and market share one text with both the town's stock and the place's stock in it,
        // so goods returned to the wrong one of the two are noticed. Units and slaves enter only
        // as counts.
        default:
            return stock(town->stock) + "| " + stock(place.stock) + "| " + std::to_string(place.transport.size()) +
                   " units " + std::to_string(place.slaves.size()) + " slaves";
        }
    }
};

// pick is a function and not a stored element because the offers exist only once a window has been
// opened, which happens anew in each round.
struct Thing {
    const char* name;
    std::function<ListObject()> pick;
    bool person = false; // a storage takes no people
};

// Nine things, three ways and four partners make 108 rounds, less 2 * 3 = 6 for people at the
// storage: 102. They all run on one fixture, so a round that fails to restore something also
// disturbs the rounds after it.
TEST_F(BarterMoves, EveryThingChangesOwnerAndComesBackExactlyAsItWas) {
    const std::vector<Thing> things = {
        {"goods sold whole", [this] { return offered(0, plainGoods); }},
        {"liquid", [this] { return offered(0, oil); }},
        {"container", [this] { return offered(0, can10); }},
        {"device", [this] { return offered(0, generator); }},
        {"animal with cart", [this] { return offered(0, puller.get()); }},
        {"cart with riders", [this] { return offered(0, cart.get()); }},
        {"mother of a young one", [this] { return offered(0, camelMother.get()); }},
        {"rider", [this] { return offered(0, riderSlave.get()); }, true},
        {"slave", [this] { return offered(0, slave.get()); }, true},
    };
    const std::vector<std::pair<const char*, std::function<void(TradeWindow&)>>> ways = {
        {"returnItem",
         [](TradeWindow& w) {
             // An entry goes back whole only if its full amount is asked for. A unit or a person
             // has no item and counts as 1.
             const Item* s = w.partners[0].items[0].item.item();
             w.returnItem(0, 0, s ? s->_amount : 1);
         }},
        {"clearAll", [](TradeWindow& w) { w.clearAll(); }},
        {"exit approved",
         [](TradeWindow& w) {
             w.exit();
             // A failed ASSERT leaves only this lambda, so the checks after giveBack still run and
             // report the entry left on the table.
             ASSERT_TRUE(w.ConfirmDialogue->visible);
             w.ConfirmDialogue->onApprove();
         }},
    };
    for (Owner owner : {Owner::caravan, Owner::shop, Owner::market, Owner::storage})
        for (const Thing& thing : things)
            for (const auto& [way, giveBack] : ways) {
                if (thing.person && owner == Owner::storage) continue;
                SCOPED_TRACE(std::string(ownerNames[int(owner)]) + ", " + thing.name + ", " + way);
                // Taken before the window opens, so a change made by opening it would count as a
                // difference too.
                const std::string yoursBefore = state(*you), theirsBefore = ownerState(owner);
                TradeWindow& w = openTo(owner);
                const ListObject x = thing.pick();
                ASSERT_TRUE(x);
                w.doMove(0, x, x.item() ? x.item()->_amount : 1);
                ASSERT_EQ(w.partners[0].items.size(), 1u);
                // The whole offered amount was moved, so nothing of it may remain on offer. For
                // the generators this holds although the one in use is still in the caravan.
                EXPECT_FALSE(offered(0, x.identity()));
                // Without these two checks a move that did nothing would pass the equality checks
                // at the end.
                EXPECT_NE(state(*you), yoursBefore);
                EXPECT_NE(ownerState(owner), theirsBefore);
                giveBack(w);
                EXPECT_TRUE(w.partners[0].items.empty());
                EXPECT_EQ(state(*you), yoursBefore);
                EXPECT_EQ(ownerState(owner), theirsBefore);
            }
}

// What the table records of a unit's links while it is away, and how they come back when
// the linked unit left too.
TEST_F(BarterMoves, LinksWaitForTheUnitTheyTieTo) {
    TradeWindow& w = open(TradePartner(met));
    w.doMove(0, offered(0, cart.get()), 1);
    EXPECT_EQ(cartHorse->cart, nullptr);
    EXPECT_EQ(cartHorse->Passengers.size(), 1u); // the horse alone seats one
    ASSERT_TRUE(w.partners[0].items[0].passengers);
    // Three rode and one stays on the horse, so 3 - 1 = 2 are recorded with the cart's entry.
    EXPECT_EQ(w.partners[0].items[0].passengers->size(), 2u);

    // The horse follows its cart; the cart returns first and waits for the horse.
    w.doMove(0, offered(0, cartHorse.get()), 1);
    // Entry 0 is the cart, which was placed first. Once it is gone the horse moves from index 1 to
    // 0, so the same call below returns the horse.
    w.returnItem(0, 0, 1);
    EXPECT_EQ(cart->attachedTo, nullptr);
    w.returnItem(0, 0, 1);
    EXPECT_EQ(cartHorse->cart, cart.get());
    EXPECT_EQ(cart->attachedTo, cartHorse.get());
    EXPECT_EQ(cartHorse->Passengers.size(), 3u);

    // The young one leaves, then its mother; back in the other order, the link is there.
    w.doMove(0, offered(0, young.get()), 1);
    w.doMove(0, offered(0, camelMother.get()), 1);
    // Index 1 is the mother and index 0 the young one. Returning the higher index first leaves the
    // other in its place.
    w.returnItem(0, 1, 1);
    w.returnItem(0, 0, 1);
    EXPECT_EQ(young->mother, camelMother.get());
}

TEST_F(BarterMoves, BoughtGoodsAndSlavesComeBackToEachSeller) {
    TownLocation& shop = town->locations[0];
    shop.stock.push_back(std::make_shared<Item>(plainGoods, 6));
    auto forSale = std::make_shared<Character>(plainSettings());
    forSale->category = PersonCategory::slave;
    shop.slaves.push_back(forSale);
    // The two single moves below take exactly these 2, so this seller's stack is used up and has
    // to be put back by clearAll.
    met->Cargo.push_back(std::make_shared<Item>(generator, 2));
    town->playersStorage.push_back(std::make_shared<Item>(oil, 5));

    // Inside the lambdas below, open and state still mean the fixture's functions, not these
    // members. The lambdas spell out TradeWindow& because a deduced return type would drop the
    // reference.
    struct Seller {
        const char* name;
        std::function<TradeWindow&()> open;
        std::function<std::string()> state;
        int type;
    };
    const std::vector<Seller> sellers = {
        {"shop", [&]() -> TradeWindow& { return openShop(3); }, [&] { return stock(shop.stock); }, plainGoods},
        {"met caravan", [&]() -> TradeWindow& { return open(TradePartner(met)); }, [&] { return state(*met); },
         generator},
        {"storage", [&]() -> TradeWindow& { return openStorage(); }, [&] { return ownerState(Owner::storage); }, oil},
    };
    for (const Seller& s : sellers) {
        SCOPED_TRACE(s.name);
        const std::string yoursBefore = state(*you), theirsBefore = s.state();
        TradeWindow& w = s.open();
        // SetUp already gave the player some of these types, so the purchase is checked as a gain:
        // 4 plainGoods become 6. A type not held counts as 0.
        const double had = you->findCargo(s.type) ? you->findCargo(s.type)->_amount : 0;
        // A second amount grows the one entry.
        w.doMove(1, offered(1, s.type), 1);
        w.doMove(1, offered(1, s.type), 1);
        ASSERT_EQ(w.partners[1].items.size(), 1u);
        EXPECT_EQ(w.partners[1].items[0].item.item()->_amount, 2);
        EXPECT_EQ(you->findCargo(s.type)->_amount, had + 2);
        w.clearAll();
        EXPECT_EQ(state(*you), yoursBefore);
        EXPECT_EQ(s.state(), theirsBefore);
    }

    openShop(3);
    window->doMove(1, offered(1, forSale.get()), 1);
    EXPECT_TRUE(shop.slaves.empty());
    // The same Character object changes hands, not a copy, so comparing pointers is enough to see
    // both the purchase and its undoing.
    EXPECT_EQ(you->People.back(), forSale);
    window->clearAll();
    EXPECT_EQ(shop.slaves.size(), 1u);
    EXPECT_NE(you->People.back(), forSale);
}

TEST_F(BarterMoves, TakeAllTakesEveryThingCashIncludedAndTakeMoneyOnlyTheCash) {
    // The window works on this vector through its address, and taking things removes them from it
    // directly.
    auto loot =
        std::vector<PlayersStorageEntry>{std::make_shared<Item>(plainGoods, 500), std::make_shared<Item>(cashType, 120),
                                         std::make_shared<TransportUnit>(camel)};
    open(TradePartner(&loot), nullptr, {}, true, std::vector<std::string>{}, "SPOILS");
    window->takeMoney();
    ASSERT_EQ(window->partners[1].items.size(), 1u);
    EXPECT_EQ(you->findCargo(cashType)->_amount, 120);
    // Puts the cash back so that takeAll starts from all three entries; the 120 checked below is
    // then taken once, not twice.
    window->clearAll();

    window->takeAll();
    EXPECT_TRUE(loot.empty());
    EXPECT_TRUE(window->partners[1].array.empty());
    EXPECT_EQ(window->partners[1].items.size(), 3u);
    // SetUp's 4 plus the 500 taken.
    EXPECT_EQ(you->findCargo(plainGoods)->_amount, 504); // more than the caravan carries
    EXPECT_EQ(you->findCargo(cashType)->_amount, 120);
}

TEST_F(BarterMoves, ClicksTakeAUnitAtATimeAndBadClicksDoNothing) {
    you->findCargo(plainGoods)->_amount = 3; // under the pad's threshold
    TradeWindow& w = open(TradePartner(met));
    const ListObject goods = offered(0, plainGoods);
    w.selectPlayerItem(goods);
    // The same element is clicked again after the offer has shrunk and must still be recognised:
    // of 3, two clicks put 2 on the table and leave 1.
    w.selectPlayerItem(goods);
    EXPECT_EQ(w.partners[0].items[0].item.item()->_amount, 2);
    EXPECT_EQ(offeredAmount(0, plainGoods), 1);

    // An element no longer offered, a null element, a card that left the table, returning 0.
    const ListObject gone = offered(0, slave.get());
    w.selectPlayerItem(gone);
    // The first click made the slave entry 1 on the table; this one finds the slave no longer
    // offered.
    w.selectPlayerItem(gone);
    w.selectPlayerItem(ListObject{});
    w.selectPartnerItem(gone);
    // A copy of the pointer keeps the card alive, so it can be clicked again after its entry has
    // left the table.
    auto card = w.partners[0].items[1].pic;
    w.clickBarterItem(card.get());
    w.clickBarterItem(card.get());
    w.returnItem(0, 0, 0);
    // Index 5 lies past the end of the table.
    w.returnItem(0, 5, 1);
    EXPECT_EQ(w.partners[0].items.size(), 1u);
    EXPECT_EQ(w.partners[0].items[0].item.item()->_amount, 2);

    // One click of a goods card returns one unit.
    w.clickBarterItem(w.partners[0].items[0].pic.get());
    EXPECT_EQ(w.partners[0].items[0].item.item()->_amount, 1);
    EXPECT_EQ(offeredAmount(0, plainGoods), 2);
}

TEST_F(BarterMoves, ASlaveLosesTheUseOfTheirEquipment) {
    // Set by hand to match the one piece the slave is given next; the move must bring it from 1 to
    // 0.
    you->findCargo(plainGoods)->inUse = 1;
    slave->addItemToEquipment(Item(plainGoods, 1));
    open(TradePartner(met));
    window->doMove(0, offered(0, slave.get()), 1);
    EXPECT_EQ(you->findCargo(plainGoods)->inUse, 0);
    window->clearAll();
    // The slave comes back but the equipment is not taken into use again, so here the return does
    // not rebuild the former state.
    EXPECT_EQ(you->findCargo(plainGoods)->inUse, 0);
}

TEST_F(BarterMoves, LeavingAnEmptyTableClosesAtOnceAndAFullOneAsksFirst) {
    int exits = 0;
    TradeWindow& w = openShop();
    w.onExit = [&] { ++exits; };
    w.showProblem("X");
    w.exit();
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(w.visible);
    // Leaving also clears the message raised just before.
    EXPECT_EQ(w.problemDisplay.counter, 0);

    // exit hid the window, so it is shown again by hand to be used a second time.
    w.visible = true;
    w.doMove(0, offered(0, plainGoods), 1);
    w.exit();
    // With goods on the table exit only asks, and onExit has not run again.
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(w.ConfirmDialogue->text->text(), rt::toUpper(Texts::fetch(1383)));
    w.ConfirmDialogue->onCancel();
    EXPECT_EQ(w.partners[0].items.size(), 1u);
    w.exit();
    w.ConfirmDialogue->onApprove();
    // Cancelling kept the entry and ran nothing; approving empties the table and runs onExit once,
    // from 1 to 2.
    EXPECT_EQ(exits, 2);
    EXPECT_TRUE(w.partners[0].items.empty());
}

} // namespace
} // namespace q2::testing
