/*
 * Checks how a caravan gains and loses transport, tops units up from its cargo, seats drivers and
 * riders, and shares out experience. Each test builds a small caravan through the fixture's
 * addUnit, addPerson and seat, runs Caravan operations on it, then inspects the links that result.
 * Those links have two ends that must agree: a carrier's Passengers list with the rider's
 * passengerIn, and an animal's cart with the cart's attachedTo. Later steps in a test run on the
 * state left by earlier ones, so their order matters.
 */
#include <algorithm>

#include "caravan_ops_fixture.h"
#include "platform/display/Container.h"

namespace q2::testing {
namespace {

constexpr int camel = 1; // animal, speed 5, one seat, pulls carts
constexpr int handcart = 2; // one seat, half a litre of lubricant
constexpr int truck = 3; // vehicle, speed 22, one seat
constexpr int goat = 4; // animal without seats
constexpr int horse = 7; // animal, speed 12, one seat, pulls carts
constexpr int wagon = 12; // cart of six seats
constexpr int lubricant = 79;

using CaravanTransport = CaravanOpsTest;

// The count must be exactly one, so a rider entered twice fails just as a missing one does.
bool listedIn(const TransportUnit& carrier, const Rider& r) {
    return std::count(carrier.Passengers.begin(), carrier.Passengers.end(), r) == 1;
}

TEST_F(CaravanTransport, AddingUnitsTakesTypesOrUnits) {
    caravan->addTransport(camel);
    auto unit = std::make_shared<TransportUnit>(truck);
    caravan->addTransport(unit);
    ASSERT_EQ(caravan->Transport.size(), 2u);
    EXPECT_EQ(caravan->Transport[0]->type, camel);
    // Passing a shared pointer keeps that very object in the list, while passing a type number
    // makes the caravan build a unit of its own.
    EXPECT_EQ(caravan->Transport[1], unit);
    EXPECT_EQ(caravan->animals(), 1);
    EXPECT_TRUE(caravan->hasVehiclesWithoutDrivers());
}

TEST_F(CaravanTransport, RemovingAPullerFreesItsCartAndRiders) {
    TransportUnit& animal = addUnit(horse);
    TransportUnit& cart = addUnit(wagon);
    // Cart links are plain pointers set by hand on both sides; setting only one would leave the
    // pair half joined.
    animal.cart = &cart;
    cart.attachedTo = &animal;
    Character& a = addPerson(1);
    Character& b = addPerson(1);
    seat(animal, &a);
    seat(animal, &b);
    EXPECT_FALSE(caravan->hasUnattachedCarts());
    // The animal is not read after this call, because the caravan held the last reference to it.
    // The checks use the people and the caravan instead.
    caravan->removeTransport(caravan->Transport[0]);
    EXPECT_EQ(caravan->Transport.size(), 1u);
    EXPECT_EQ(a.passengerIn, nullptr);
    EXPECT_EQ(b.passengerIn, nullptr);
    EXPECT_TRUE(caravan->hasUnattachedCarts());
}

TEST_F(CaravanTransport, RemovingACartLeavesTheAnimalOnlyTheRidersItSeats) {
    TransportUnit& animal = addUnit(horse);
    TransportUnit& cart = addUnit(wagon);
    animal.cart = &cart;
    cart.attachedTo = &animal;
    Character& first = addPerson(1);
    Character& second = addPerson(1);
    Character& third = addPerson(1);
    // Three riders fit only while the six-seat wagon is hooked up; the horse alone has one seat.
    // Once the wagon goes, the earliest seated keeps that place and the later two are put off.
    for (Character* p : {&first, &second, &third}) seat(animal, p);
    caravan->removeTransport(caravan->Transport[1]);
    EXPECT_EQ(animal.cart, nullptr);
    EXPECT_EQ(first.passengerIn, &animal);
    EXPECT_EQ(second.passengerIn, nullptr);
    EXPECT_EQ(third.passengerIn, nullptr);
    EXPECT_EQ(animal.Passengers.size(), 1u);
}

TEST_F(CaravanTransport, RemovingAMotherOrARiderKeepsLinksSound) {
    TransportUnit& mother = addUnit(camel);
    TransportUnit& young = addUnit(camel);
    TransportUnit& truckUnit = addUnit(truck);
    // The link to the mother is a plain pointer, so removing her has to clear it or the young
    // animal would point at a freed unit.
    young.mother = &mother;
    caravan->removeTransport(caravan->Transport[0]);
    EXPECT_EQ(young.mother, nullptr);

    seat(truckUnit, &young);
    // With the mother gone the young animal is first in the list. Holding it here keeps it alive,
    // so its links can still be read after removal and it can be seated again below.
    auto held = caravan->Transport[0];
    caravan->removeTransport(held);
    EXPECT_EQ(young.passengerIn, nullptr);
    EXPECT_TRUE(truckUnit.Passengers.empty());

    // keepLinks only takes the unit off the list.
    seat(truckUnit, &young);
    auto truckHeld = caravan->Transport[0]; // the caravan held the last reference
    caravan->removeTransport(truckHeld, true);
    EXPECT_EQ(young.passengerIn, &truckUnit);
    EXPECT_EQ(truckUnit.Passengers.size(), 1u);
    EXPECT_TRUE(caravan->Transport.empty());
}

TEST_F(CaravanTransport, TopUpsTakeWhatTheCargoHolds) {
    TransportUnit& cart = addUnit(8); // a litre of lubricant at most
    cart.lubricantLevel = 0;
    caravan->addCargo(lubricant, 0.3, false, true);
    caravan->fillLubricant(cart);
    // Only 0.3 of a litre is on hand, so the level stops there and the emptied cargo entry
    // disappears instead of staying at zero.
    EXPECT_NEAR(cart.lubricantLevel, 0.3, 1e-9);
    EXPECT_EQ(caravan->findCargo(lubricant), nullptr);

    caravan->addCargo(lubricant, 5, false, true);
    caravan->fillLubricant(cart);
    EXPECT_NEAR(cart.lubricantLevel, 1, 1e-9);
    // The cart already holds 0.3 of its one litre, so it takes 0.7 and leaves 5 - 0.7 = 4.3.
    EXPECT_NEAR(caravan->findCargo(lubricant)->amount(), 4.3, 1e-9);

    TransportUnit& animal = addUnit(camel); // no radiator, no maximum
    caravan->addCargo(1, 10, false, true);
    caravan->fillWater(animal);
    EXPECT_NEAR(caravan->findCargo(1)->amount(), 10, 1e-9);
    TransportUnit stranger(truck); // not ours
    stranger.waterLevel = 0;
    // The cargo still has 10 of water, so the level staying at 0 shows that a unit outside the
    // caravan's list is refused, not that supplies ran out.
    caravan->fillWater(stranger);
    EXPECT_EQ(stranger.waterLevel, 0);
}

TEST_F(CaravanTransport, DriversServeVehiclesInOrderAndReportShortage) {
    TransportUnit& first = addUnit(13);
    TransportUnit& carried = addUnit(truck);
    TransportUnit& last = addUnit(truck);
    seat(first, &carried); // a vehicle that rides needs no driver
    Character& driver = addPerson(1);
    // False reports a shortage: one driver for two vehicles that need one. The driver goes to the
    // vehicle listed first.
    EXPECT_FALSE(caravan->distributeDrivers());
    EXPECT_EQ(driver.passengerIn, &first);
    EXPECT_TRUE(last.Passengers.empty());
    EXPECT_TRUE(carried.Passengers.empty());
    EXPECT_TRUE(caravan->hasVehiclesWithoutDrivers());
    // A person of category 2 can drive as well, which is enough to cover the last truck.
    addPerson(2);
    EXPECT_TRUE(caravan->distributeDrivers());
    EXPECT_FALSE(caravan->hasVehiclesWithoutDrivers());
}

TEST_F(CaravanTransport, TheOnlyDriverOfAVehicleIsNotMovedToAnother) {
    TransportUnit& driven = addUnit(truck);
    TransportUnit& idle = addUnit(truck);
    Character& driver = addPerson(1);
    seat(driven, &driver);
    // Moving the driver would only shift the gap from one truck to the other, so nobody moves and
    // the shortage is reported.
    EXPECT_FALSE(caravan->distributeDrivers());
    EXPECT_EQ(driver.passengerIn, &driven);
    EXPECT_TRUE(idle.Passengers.empty());

    Character& passenger = addPerson(1); // a rider of an animal may move over
    TransportUnit& animal = addUnit(camel);
    seat(animal, &passenger);
    EXPECT_TRUE(caravan->distributeDrivers());
    EXPECT_EQ(passenger.passengerIn, &idle);
    EXPECT_TRUE(animal.Passengers.empty());
}

TEST_F(CaravanTransport, AFullVehicleTakesItsDriverFirstAndDropsTheLastRiders) {
    TransportUnit& vehicle = addUnit(truck); // one seat
    TransportUnit& rider = addUnit(goat);
    seat(vehicle, &rider);
    Character& driver = addPerson(1);
    EXPECT_TRUE(caravan->distributeDrivers());
    ASSERT_EQ(vehicle.Passengers.size(), 1u);
    // The driver goes to the front of the list and riders are dropped from its end until the
    // single seat is enough, so the goat leaves and the driver stays.
    EXPECT_EQ(vehicle.Passengers[0], Rider(&driver));
    EXPECT_EQ(rider.passengerIn, nullptr);
}

TEST_F(CaravanTransport, SeatingPutsTheSlowOnFasterCarriersOnly) {
    CharacterSettings slow = plainSettings();
    slow.agility = 5; // walks at 5.5
    Character& walker = addPerson(1, slow);
    TransportUnit& animal = addUnit(camel);
    addUnit(goat);
    caravan->distributePassengers();
    EXPECT_EQ(walker.passengerIn, nullptr); // a camel of speed 5 is too slow

    TransportUnit& vehicle = addUnit(truck);
    Character& driver = addPerson(1);
    vehicle.Passengers.clear();
    caravan->distributePassengers();
    // The truck has one seat and two people are waiting; either may get it, so the test does not
    // fix which.
    EXPECT_TRUE(walker.passengerIn == &vehicle || driver.passengerIn == &vehicle);
    EXPECT_TRUE(animal.Passengers.empty());
    EXPECT_FALSE(caravan->hasVehiclesWithoutDrivers());
    double riders = 0;
    for (Character* p : {&walker, &driver})
        if (p->passengerIn) riders += p->weight();
    EXPECT_DOUBLE_EQ(caravan->passengersWeight(), riders);
}

TEST_F(CaravanTransport, UnitsRideOnlyWhenTheSettingAsks) {
    TransportUnit& big = addUnit(13); // a lorry of 32 seats, speed 16
    TransportUnit& animal = addUnit(camel);
    TransportUnit& cart = addUnit(handcart);
    addPerson(1);
    caravan->distributePassengers();
    EXPECT_EQ(animal.passengerIn, nullptr);
    EXPECT_EQ(cart.passengerIn, nullptr);

    game.transportAsPassengers = true;
    caravan->distributePassengers();
    // The setting lets units be seated too, and the camel goes aboard the lorry.
    EXPECT_EQ(animal.passengerIn, &big);
    EXPECT_EQ(cart.passengerIn, nullptr); // one puller for one cart: the cart is drawn

    TransportUnit& spare = addUnit(handcart);
    caravan->distributePassengers();
    // Two carts now face a single puller, and the outcome changes: both ride on the lorry.
    EXPECT_TRUE(cart.passengerIn == &big && spare.passengerIn == &big);
    for (const Rider& r : big.Passengers) EXPECT_TRUE(listedIn(big, r));
}

TEST_F(CaravanTransport, NothingWaitingSeatsNothing) {
    TransportUnit& vehicle = addUnit(truck);
    caravan->distributePassengers();
    EXPECT_TRUE(vehicle.Passengers.empty());
}

TEST_F(CaravanTransport, ExperienceFallsWithRankAndPrisonersGetAFifth) {
    CharacterSettings s = plainSettings();
    s.intelligence = 7; // learning capacity 1
    const double skills[] = {50, 30, 10};
    const int categories[] = {1, 2, 3};
    std::vector<Character*> people;
    for (int i = 0; i < 3; ++i) {
        Character& p = addPerson(categories[i], s);
        p.huntingExperience = 0;
        people.push_back(&p);
    }
    addPerson(4, s); // slaves learn nothing here
    ASSERT_DOUBLE_EQ(people[0]->learningCapacity(), 1);
    // Skill grows from experience; fix the ranking through it.
    for (int i = 0; i < 3; ++i) people[std::size_t(i)]->huntingExperience = skills[i] * skills[i];
    const double before[] = {people[0]->huntingExperience, people[1]->huntingExperience, people[2]->huntingExperience};
    caravan->distributeExperience("huntingSkill", "huntingExperience", 6);
    // The amount is divided by rank: 6 / 1 = 6, then 6 / 2 = 3. The prisoner, third, would get 6 /
    // 3 = 2 and receives a fifth of it, 0.4.
    EXPECT_NEAR(people[0]->huntingExperience - before[0], 6, 1e-9);
    EXPECT_NEAR(people[1]->huntingExperience - before[1], 3, 1e-9);
    EXPECT_NEAR(people[2]->huntingExperience - before[2], 0.4, 1e-9);
    EXPECT_EQ(caravan->People[3]->huntingExperience, 0);
}

TEST_F(CaravanTransport, DestroyTakesTheSymbolOffAndRemoveReleasesEverything) {
    auto layer = std::make_shared<rt::Container>();
    Caravan band(2, layer, &game);
    layer->addChild(band.mapSymbol);
    band.destroy();
    EXPECT_FALSE(band.active);
    EXPECT_EQ(layer->numChildren(), 0);

    TransportUnit& animal = addUnit(camel);
    Character& rider = addPerson(1);
    seat(animal, &rider);
    caravan->addCargo(lubricant, 1);
    // This extra reference keeps the rider alive once the caravan has emptied its lists, so the
    // cleared links can be checked.
    auto keep = caravan->People[0];
    caravan->remove();
    EXPECT_TRUE(caravan->People.empty() && caravan->Transport.empty() && caravan->Cargo.empty());
    EXPECT_EQ(keep->passengerIn, nullptr);
    EXPECT_EQ(keep->caravan, nullptr);
}

} // namespace
} // namespace q2::testing
