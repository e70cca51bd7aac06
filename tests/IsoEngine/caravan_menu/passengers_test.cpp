/*
 * Exercises the passengers page, where a carrier is picked in one list and a candidate, a person
 * or another transport unit, in a second one, and the page either offers a seat button or gives a
 * reason against it. A seat is held at two ends: the carrier's Passengers list and the rider's
 * passengerIn pointer. The tests set up both ends through the fixture's seat helper or work the
 * page itself, then check the links, the lists, the seat cells and the tooltip. The last test
 * plays random actions from several pages and checks after each that both ends still agree and
 * that no carrier is over its limits.
 */
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/List.h"
#include "Interface/ScrollableArea.h"
#include "Interface/YesNoDialogue.h"
#include "platform/text/TextUtil.h"
#include "transport_fixture.h"

namespace q2 {
namespace {

using testing::TransportMenuScreen;

// The page writes these captions in capitals, so expected texts are raised the same way from the
// same table.
std::string upper(int id) { return rt::toUpper(Texts::fetch(id)); }

class Passengers : public TransportMenuScreen {
protected:
    // Opens the page on a carrier with a candidate picked out.
    void choose(const std::shared_ptr<TransportUnit>& carrier, const ListObject& candidate) {
        // The verdict on seating concerns the pair, so both halves are set before a test reads
        // seatable() or reason().
        menu->passengersSelectTransport(carrier);
        menu->passengersSelectPassenger(candidate);
    }
    bool seatable() const { return menu->passengersPassengerSeatButton->visible; }
    std::string reason() const { return menu->passengersPassengerCantSeatText->text(); }
    // Compares addresses, which lets one helper serve people and transport units alike. It
    // searches fullList, the list's whole content.
    bool candidateListed(const void* who) const {
        const auto& list = menu->passengersPassengersList->fullList;
        return std::any_of(list.begin(), list.end(), [who](const ListObject& o) { return o.identity() == who; });
    }
    // The stage point of a seat's centre, or of a point inside the seat area's content.
    rt::Point inArea(double x, double y) const { return menu->passengersTransportArea->Content->localToGlobal({x, y}); }
    // Calls the hover step directly with a fresh vector, without moving the stage's pointer. An
    // empty result means that no tooltip belongs to that point.
    std::vector<TooltipLine> hoverAt(rt::Point p) const {
        std::vector<TooltipLine> L;
        menu->passengersHoverStep(L, p.x, p.y);
        return L;
    }
};

TEST_F(Passengers, SeatingFitsExactlyAndGivesReasonsInOrder) {
    auto pickup = addUnit(15); // three seats
    auto second = addPerson(PersonCategory::volunteer), third = addPerson(PersonCategory::volunteer);
    open(CaravanMenu::passengersPage);
    seat(*pickup, Rider(leader.get()));
    seat(*pickup, Rider(second.get()));
    choose(pickup, third);
    EXPECT_TRUE(seatable()); // the last free seat
    EXPECT_EQ(reason(), "");

    // A unit cannot ride in itself, and this has a reason of its own.
    choose(pickup, pickup);
    EXPECT_FALSE(seatable());
    EXPECT_EQ(reason(), upper(1189));

    // A buggy needs ten seats and outweighs what is left: seats are told first.
    auto buggy = addUnit(3);
    // Makes the buggy fail on weight as well as on seats, so the text shows which of the two
    // reasons comes first. With two riders aboard, the pickup has one seat free.
    buggy->weight = 5000;
    choose(pickup, buggy);
    EXPECT_EQ(reason(), upper(1188));

    // The road hauler seats 32: a pickup of exactly the free load sits, a gram more does not.
    auto hauler = addUnit(13);
    // Emptied first, so that the pickup's own weight is what is measured against the hauler.
    pickup->removeAllPassengers();
    pickup->weight = hauler->capacityWithCart();
    choose(hauler, pickup);
    EXPECT_TRUE(seatable());
    // The weight is changed behind the page's back, so updatePassengers has to judge the chosen
    // pair again. The limit itself is still allowed: equal weight sits, 0.001 more is refused.
    pickup->weight += 0.001;
    menu->updatePassengers();
    EXPECT_EQ(reason(), upper(1020));
    EXPECT_FALSE(seatable());
}

TEST_F(Passengers, WhoIsListedOnWhichSide) {
    // The units enter the caravan in this order, and the carriers are expected in the same order
    // below.
    auto donkey = addAnimal(1, 800, 1), cart = addUnit(2), ox = addAnimal(6, 900, 1), hooked = addUnit(8);
    auto truck = addUnit(15), seatless = addAnimal(4, 800, 2);
    hook(*ox, *hooked);
    open(CaravanMenu::passengersPage);
    std::vector<TransportUnit*> carriers;
    for (const ListObject& o : menu->passengersTransportList->fullList) carriers.push_back(o.transport());
    // The loose cart has no puller, the hooked cart counts as part of the ox, and the last animal
    // has no seats, so none of the three is a carrier.
    EXPECT_EQ(carriers, (std::vector<TransportUnit*>{donkey.get(), ox.get(), truck.get()}));
    EXPECT_TRUE(candidateListed(leader.get()));
    // Being unable to carry does not stop a unit from riding: the loose cart and the seatless
    // animal are both candidates. The two halves of a hooked pair are not.
    for (const auto& free : {donkey, cart, truck, seatless}) EXPECT_TRUE(candidateListed(free.get()));
    EXPECT_FALSE(candidateListed(ox.get()));
    EXPECT_FALSE(candidateListed(hooked.get()));

    // The ox offers the cart's seats and the pair's load, and shows the cart beside it.
    menu->passengersSelectTransport(ox);
    EXPECT_EQ(menu->passengersTransportName->text(), rt::toUpper(ox->name()) + " + " + rt::toUpper(hooked->name()));
    EXPECT_EQ(menu->passengersTransportPassengersText->text(), upper(899) + ": 0/2");
    EXPECT_TRUE(menu->passengersPlusSign->visible);
    menu->passengersSelectTransport(truck);
    EXPECT_FALSE(menu->passengersPlusSign->visible);
}

TEST_F(Passengers, SeatingAUnitUnloadsItsRidersAndARiderStillCarries) {
    auto hauler = addUnit(13), truck = addUnit(15);
    auto rider = addPerson(PersonCategory::volunteer);
    open(CaravanMenu::passengersPage);
    seat(*truck, Rider(rider.get()));
    // The seat helper changes the links without telling the page, so the candidate list is rebuilt
    // by hand.
    menu->setPassengersPassengersList();
    EXPECT_FALSE(candidateListed(rider.get()));
    choose(hauler, truck);
    clickOn(*menu->passengersPassengerSeatButton);
    EXPECT_EQ(truck->passengerIn, hauler.get());
    // Boarding the hauler puts the truck's own rider out, and he is a candidate again.
    EXPECT_EQ(rider->passengerIn, nullptr);
    EXPECT_TRUE(truck->Passengers.empty());
    EXPECT_TRUE(candidateListed(rider.get()));
    EXPECT_FALSE(candidateListed(truck.get()));

    // The truck rides and still takes a rider, whose weight is not the hauler's.
    choose(truck, rider);
    ASSERT_TRUE(seatable());
    menu->seatPassanger();
    EXPECT_EQ(rider->passengerIn, truck.get());
    // Load is counted one level deep: the rider weighs on the truck and not on the hauler that
    // carries it.
    EXPECT_DOUBLE_EQ(hauler->passengersWeight(), truck->weight);
}

TEST_F(Passengers, CellsRunEightToARowAndAClickUnseatsThatRider) {
    auto hauler = addUnit(13);
    std::vector<std::shared_ptr<Character>> riders{leader};
    for (int k = 0; k < 9; ++k) riders.push_back(addPerson(PersonCategory::volunteer));
    for (const auto& r : riders) seat(*hauler, Rider(r.get()));
    open(CaravanMenu::passengersPage);
    menu->passengersSelectTransport(hauler);
    auto loose = addPerson(PersonCategory::prisoner);
    menu->setPassengersPassengersList();
    // Picked in the list, as the player picks.
    auto& cards = menu->passengersPassengersList->finalList;
    const auto card =
        std::find_if(cards.begin(), cards.end(), [&](const ListEntry& e) { return e.item.person() == loose.get(); });
    // The row has to exist, since its distance from the start becomes the selected index.
    ASSERT_NE(card, cards.end());
    menu->passengersPassengersList->selectedItem = int(card - cards.begin());
    menu->passengersPassengersList->update();
    ASSERT_EQ(menu->passengersSelectedPassenger.person, loose);
    ASSERT_EQ(menu->passengersTransportPassengers.size(), 10u);
    // Cells start at 10, 10 and lie 50 apart across and 60 down. The eighth is at 10 + 7 * 50 =
    // 360, and the ninth starts the second row at 10 + 60 = 70.
    EXPECT_EQ(menu->passengersTransportPassengers[7].disp->x, 360);
    EXPECT_EQ(menu->passengersTransportPassengers[7].disp->y, 10);
    EXPECT_EQ(menu->passengersTransportPassengers[8].disp->x, 10);
    EXPECT_EQ(menu->passengersTransportPassengers[8].disp->y, 70);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("passengers.png")));

    // Forgets earlier sounds, so that exactly one click sound can be expected.
    sounds.clear();
    // The middle of the third cell, at 130, 30 in the content, which belongs to riders[2].
    const rt::Point cell = inArea(10 + 50 * 2 + 20, 10 + 20);
    clickAt(cell.x, cell.y);
    EXPECT_EQ(sounds, (std::vector<std::string>{"SFXClick"}));
    EXPECT_EQ(riders[2]->passengerIn, nullptr);
    ASSERT_EQ(hauler->Passengers.size(), 9u);
    // The riders behind the freed seat move up in order, so the former fourth now has index 2.
    EXPECT_EQ(hauler->Passengers[2].person, riders[3].get());
    EXPECT_TRUE(candidateListed(riders[2].get()));
    // Unseating rebuilds the candidate list but must not lose the candidate already picked.
    EXPECT_EQ(menu->passengersSelectedPassenger.person, loose);
    EXPECT_EQ(menu->passengersTransportPassengers.size(), 9u);

    rt::Headless large(stage, 1920, 1080);
    large.step();
    ASSERT_TRUE(large.save(outPath("passengers_1080.png")));
    // Empties the whole carrier in one go, and both ends of each link have to be cleared.
    menu->passengersClear();
    EXPECT_TRUE(hauler->Passengers.empty());
    for (const auto& r : riders) EXPECT_EQ(r->passengerIn, nullptr);
}

TEST_F(Passengers, TheRiderTooltipShowsOnlyOverASeat) {
    auto hauler = addUnit(13), cart = addUnit(2);
    auto second = addPerson(PersonCategory::volunteer);
    seat(*hauler, Rider(leader.get()));
    seat(*hauler, Rider(cart.get()));
    // Seven more make nine riders: a full row of eight and one in the second row.
    for (int k = 0; k < 7; ++k) seat(*hauler, Rider(addPerson(PersonCategory::volunteer).get()));
    (void)second;
    open(CaravanMenu::passengersPage);
    menu->passengersSelectTransport(hauler);

    const auto person = hoverAt(inArea(30, 30));
    ASSERT_FALSE(person.empty());
    EXPECT_EQ(person.front().text, rt::toUpper(leader->name));
    // The name, five pairs of title and value, and a closing line make twelve. Titles therefore
    // stand at odd indices, so person[3] is the title of the second pair.
    EXPECT_EQ(person.size(), 1 + 2 * 5 + 1u);
    EXPECT_EQ(person[3].text, upper(6));
    EXPECT_EQ(person.back().text, upper(1091));
    EXPECT_EQ(person.back().y, 30 + 15 * 5);

    const auto cartLines = hoverAt(inArea(80, 30));
    ASSERT_EQ(cartLines.size(), 1 + 2 * 5 + 1u); // health, load, seats, space, weight: no speed
    for (const TooltipLine& line : cartLines) EXPECT_NE(line.text, upper(6));
    EXPECT_EQ(cartLines[1].text, upper(1153));

    // Cells are 40 wide and 40 high, which leaves gaps of 10 across and 20 down where no rider may
    // be reported.
    const rt::Point nothing[] = {
        inArea(55, 30), // the gap between two seats
        inArea(30, 55), // the gap below a seat
        inArea(10 + 50 * 8 + 5, 30), // past the eighth column
        inArea(10 + 50 + 20, 70 + 20), // the tenth seat: nine riders
    };
    for (const rt::Point& p : nothing) EXPECT_TRUE(hoverAt(p).empty()) << p.x << "," << p.y;
    EXPECT_FALSE(hoverAt(inArea(30, 90)).empty()); // the ninth

    // Through the menu's own frame handler: the box fades in by the pointer.
    const rt::Point cartSeat = inArea(80, 30);
    stage.pointerMove(cartSeat.x, cartSeat.y);
    // The box gains opacity frame by frame, and six frames are enough for it to reach full alpha.
    for (int frame = 0; frame < 6; ++frame) runner.step();
    EXPECT_TRUE(menu->cursorInfo->visible);
    EXPECT_EQ(menu->cursorInfo->alpha, 1);
    ASSERT_TRUE(runner.save(outPath("passengers_tooltip.png")));
}

TEST_F(Passengers, NoCarrierLeavesOnlyTheNote) {
    // Neither unit can carry here: a cart without a puller and an animal without seats.
    addUnit(2);
    addAnimal(4, 800, 2);
    open(CaravanMenu::passengersPage);
    EXPECT_TRUE(menu->passengersNoTransportText->visible);
    EXPECT_EQ(menu->passengersNoTransportText->text(), Texts::fetch(6854, leader->gender));
    runner.step();
    ASSERT_TRUE(runner.save(outPath("passengers_none.png")));
    // The four parts are joined with "or", so a single one left visible fails the check.
    EXPECT_FALSE(menu->passengersTransportList->visible || menu->passengersPassengersList->visible ||
                 menu->passengersLines->visible || menu->passengersTransportPanel->visible);
}

// Random seating, unseating, hooking, abandoning and sharing out through the pages keep the
// two links in step, free of loops, and every carrier within its seats and load.
TEST_F(Passengers, TheLinksStayConsistentWhateverThePlayerDoes) {
    for (int type : {1, 1, 6, 7, 9, 4}) addAnimal(type, 900, 1);
    for (int type : {2, 8, 10, 11, 12, 3, 13, 14, 15}) addUnit(type);
    for (int k = 0; k < 8; ++k) addPerson(PersonCategory::volunteer);
    open(CaravanMenu::passengersPage);
    // A fixed seed gives the same run of actions each time, so a failing step can be repeated.
    std::mt19937 random(61);
    // Taking at least 1 as the divisor avoids a remainder by zero. For an empty list the result is
    // 0, which is no valid index, so callers check for emptiness first.
    auto pick = [&random](std::size_t n) { return std::size_t(random() % std::max<std::size_t>(n, 1)); };
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        // Seven outcomes: 0 and 1 both try to seat someone, which makes seating twice as likely as
        // each of the others, and 6 falls to the default.
        const auto action = random() % 7;
        SCOPED_TRACE(action);
        switch (action) {
        case 0:
        case 1: {
            // Earlier actions may have removed or hooked units, so the lists are rebuilt before
            // anything is drawn from them.
            menu->setPassengersLists();
            const auto& carriers = menu->passengersTransportList->fullList;
            const auto& candidates = menu->passengersPassengersList->fullList;
            if (carriers.empty() || candidates.empty()) break;
            menu->passengersSelectTransport(
                std::get<std::shared_ptr<TransportUnit>>(carriers[pick(carriers.size())].value));
            menu->passengersSelectPassenger(candidates[pick(candidates.size())]);
            // Acts only when the button is offered, as a player could. Calling seatPassanger on a
            // refused pair would test something the page does not allow.
            if (menu->passengersPassengerSeatButton->visible) menu->seatPassanger();
            break;
        }
        case 2: {
            const auto& T = menu->passengersSelectedTransport;
            if (T && !T->Passengers.empty()) T->removePassenger(T->Passengers[pick(T->Passengers.size())]);
            break;
        }
        case 3: {
            menu->setCartsLists();
            const auto& animals = menu->cartsAnimalsList->fullList;
            const auto& carts = menu->cartsCartsList->fullList;
            if (!animals.empty())
                menu->cartsSelectAnimal(std::get<std::shared_ptr<TransportUnit>>(animals[pick(animals.size())].value));
            if (!carts.empty())
                menu->cartsSelectCart(std::get<std::shared_ptr<TransportUnit>>(carts[pick(carts.size())].value));
            if (menu->cartsSelectedCartAttachButton->visible) menu->attachCart();
            else if (menu->cartsDetachButton->visible) menu->detachCart();
            break;
        }
        case 4:
            // Abandoning stops at four units, so the later steps still have something to work
            // with.
            if (player->Transport.size() > 4) {
                menu->selectTransport(player->Transport[pick(player->Transport.size())]);
                menu->abandonTransport();
                // The approval is called directly instead of being clicked, and the box is then
                // hidden by hand.
                menu->ConfirmDialogue->onApprove();
                menu->ConfirmDialogue->visible = false;
            }
            break;
        case 5: menu->distributeCartsFunction(); break;
        default: menu->distributePassengersFunction(); break;
        }
        menu->setPassengersLists();

        // Wrapping people and units as Rider lets one loop check both kinds.
        std::vector<Rider> riders;
        for (const auto& p : player->People) riders.emplace_back(p.get());
        for (const auto& u : player->Transport) riders.emplace_back(u.get());
        for (const Rider& r : riders) {
            if (TransportUnit* in = r.passengerIn()) {
                // Whoever says he rides in a unit must stand in that unit's list exactly once,
                // neither missing nor doubled.
                EXPECT_EQ(std::count(in->Passengers.begin(), in->Passengers.end(), r), 1);
            }
            TransportUnit* at = r.passengerIn();
            // Follows the chain of carriers upwards. The caravan starts with fifteen units and
            // gains none, so a chain without a loop ends well within 50 hops. A loop that does not
            // include the starting rider is caught by the null check afterwards.
            for (int hops = 0; at && hops < 50; ++hops) {
                EXPECT_NE(Rider(at), r) << "a loop";
                at = at->passengerIn;
            }
            EXPECT_EQ(at, nullptr);
        }
        for (const auto& u : player->Transport) {
            // The other direction of the link: everyone in a unit's list has to point back to that
            // unit.
            for (const Rider& r : u->Passengers) EXPECT_EQ(r.passengerIn(), u.get());
            EXPECT_LE(u->passengerSpacesOccupied(), u->maxPassengersWithCart());
            // The tiny allowance absorbs rounding in the summed weights.
            EXPECT_LE(u->passengersWeight(), u->capacityWithCart() + 1e-9);
        }
        // Stops at the first broken step, whose number and action the traces report, instead of
        // repeating the failure in later steps.
        if (::testing::Test::HasFailure()) break;
    }
}

} // namespace
} // namespace q2
