/*
 * Pins down one unit class that stands for animals, carts and vehicles, told apart by a type
 * number. Construction takes its figures from a seeded random stream, so the tests inject draws,
 * rewind the stream or overwrite the drawn fields before working out an expected value. Age,
 * weight and health then drive limits, loads, food, products, price and the information rows.
 * Riders and carrier point at one another with raw pointers, and both ends have to agree. Saving
 * runs through a field table in which unset numbers, held as NaN, travel as null.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "platform/core/SeededRandom.h"
#include "platform/text/TextUtil.h"

namespace q2 {
namespace {

using rt::SeededRandom;

// Flattens a unit into its saved record so two units can be compared in one step. It also gets
// round NaN, which is unequal to itself: unset numbers become null in the record, and nulls
// compare equal.
rt::Value saved(const TransportUnit& u) { return rt::writeSaved(u, TransportUnit::variablesToSave); }

// An adult animal in its prime, at its ideal weight and full health.
void makeAdult(TransportUnit& u, double idealWeight, double maxHealth) {
    // With maxAge 10000, old age begins at 8000, so 1000 lies past the donkey's maturity of 720
    // and well short of the decline. Gender is left as the constructor drew it, so a test whose
    // result depends on it must set it as well.
    u.maxAge = 10000;
    u.age = 1000;
    u._idealWeight = idealWeight;
    u.weight = idealWeight;
    u._maxHealth = maxHealth;
    u._health = maxHealth;
    u.hunger = u.thirst = 0;
    u.pregnant = false;
    u.remainingLactation = 0;
}

// Expected labels come from the text table by id, so the tests check which text is chosen and that
// it is upper-cased, not its wording.
std::string upper(int id) { return rt::toUpper(Texts::fetch(id)); }

TEST(TransportUnit, SameStreamPositionRebuildsTheSameUnitWithItsDrawCount) {
    struct Case {
        int type;
        double draws;
    };
    // The second number is how many draws one construction takes: six for the animals, types 1 and
    // 9, and two for the carts and vehicles. Changing a count shifts the stream for whatever is
    // built next.
    for (const Case c : {Case{1, 6}, Case{9, 6}, Case{2, 2}, Case{12, 2}, Case{3, 2}, Case{14, 2}}) {
        SeededRandom::setSeed(2024);
        SeededRandom::setPosition(500);
        // Passing true makes the unit remember the stream position from before its first draw,
        // here 500.
        TransportUnit first(c.type, true);
        const double after = SeededRandom::position();
        EXPECT_EQ(first.randomPointer, 500) << c.type;
        EXPECT_EQ(after - 500, c.draws) << c.type;

        // Moving the stream far away shows that the third argument rewinds it. For a donkey the
        // position afterwards is 506 again, not 9006, and the six draws give the same record as
        // before.
        SeededRandom::setPosition(9000);
        TransportUnit again(c.type, false, first.randomPointer);
        EXPECT_EQ(SeededRandom::position(), after) << c.type;
        EXPECT_EQ(again.randomPointer, 500) << c.type;
        EXPECT_EQ(saved(again), saved(first)) << c.type;

        // Without the flag the unit still takes its draws from the current position, 506 to 512
        // for a donkey, but keeps no pointer to them.
        TransportUnit plain(c.type);
        EXPECT_TRUE(std::isnan(plain.randomPointer));
        EXPECT_EQ(SeededRandom::position(), after + c.draws);
    }
}

TEST(TransportUnit, ConstructionUsesItsDrawsInOrder) {
    // Donkey: cycle 0.5 -> 30, gender 0.75 -> 2 (female), maxAge factor 0.8 + 0.4 * 0.5,
    // age draw 0.25, ideal weight factor 0.8 + 0.4 * 0.5, health factor 0.5 + 0.5 * 0.2.
    SeededRandom::injectDraws({0.5, 0.75, 0.5, 0.25, 0.5, 0.2});
    // The draws are used up in the order listed above, so adding, dropping or swapping a draw in
    // the constructor changes the meaning of those after it.
    TransportUnit donkey(1);
    SeededRandom::clearInjectedDraws();
    EXPECT_EQ(donkey.cycleCounter, 30);
    EXPECT_EQ(donkey.gender, 2);
    EXPECT_DOUBLE_EQ(donkey.maxAge, 360 * 30);
    // The drawn share 0.25 is applied to the maxAge already worked out, 10800 * 0.25 = 2700, so
    // maxAge has to be drawn before age.
    EXPECT_EQ(donkey.age, 2700);
    EXPECT_EQ(donkey._maxHealth, 150);
    // The 0.5 draw gives a weight factor of exactly 1, so the 0.95 is a reduction that does not
    // come from the draws.
    EXPECT_DOUBLE_EQ(donkey._idealWeight, 160 * 0.95);
    EXPECT_DOUBLE_EQ(donkey.weight, 160 * 0.95); // adult: its full ideal weight
    EXPECT_DOUBLE_EQ(donkey._health, 150 * 0.6);
    EXPECT_TRUE(std::isnan(donkey.lubricantLevel));

    // A vehicle needs two draws. The cycle is the whole part of 0.99 * 60, which is 59, and a
    // health draw of 0 gives the lowest starting share, 0.5 * 200 = 100.
    SeededRandom::injectDraws({0.99, 0.0});
    TransportUnit buggy(3);
    SeededRandom::clearInjectedDraws();
    EXPECT_EQ(buggy.cycleCounter, 59);
    EXPECT_EQ(buggy._maxHealth, 200);
    EXPECT_EQ(buggy.weight, 245);
    EXPECT_EQ(buggy.lubricantLevel, 1.3);
    EXPECT_EQ(buggy.waterLevel, 1);
    EXPECT_EQ(buggy._health, 100);
    // Figures that have no meaning for a vehicle stay NaN instead of 0, so that a newborn's age of
    // 0 cannot be mistaken for "has no age".
    EXPECT_TRUE(std::isnan(buggy.gender));
    EXPECT_TRUE(std::isnan(buggy.age));

    // Built after the injected draws were cleared, so its health is not predictable here; the two
    // checks are on figures that do not depend on a draw.
    TransportUnit handCart(2);
    EXPECT_TRUE(std::isnan(handCart.waterLevel)); // carts have no radiator
    EXPECT_EQ(handCart.lubricantLevel, 0.5);
}

TEST(TransportUnit, AgePeriodsStartAtTheirBoundaries) {
    TransportUnit donkey(1); // lactation 120, maturity 720
    makeAdult(donkey, 160, 150);
    struct Case {
        double age;
        int period;
    };
    // Each boundary belongs to the period it opens: 119.9 is still 1 and 120 is 2. Old age starts
    // at 0.8 of the unit's own maxAge, hence 8000, and there is no fifth period at 10000.
    for (const Case c : {Case{0, 1}, Case{119.9, 1}, Case{120, 2}, Case{719.9, 2}, Case{720, 3}, Case{7999.9, 3},
                         Case{8000, 4}, Case{10000, 4}}) {
        donkey.age = c.age;
        EXPECT_EQ(donkey.agePeriod(), c.period) << c.age;
    }
    // Units without an age report 4 too, so a period of 4 alone does not identify an old animal.
    EXPECT_EQ(TransportUnit(2).agePeriod(), 4);
    EXPECT_EQ(TransportUnit(13).agePeriod(), 4);
}

TEST(TransportUnit, NewbornIsATenthOfItselfAndWorthItsMeatAndSkin) {
    TransportUnit calf(6); // ox
    // This sets the full-grown figures, 500 kg and 250 health. Setting the age to 0 afterwards
    // scales them down to a tenth, 50 kg and 25 health, without touching the stored _idealWeight
    // and _maxHealth.
    makeAdult(calf, 500, 250);
    calf.gender = 1;
    calf.age = 0;
    calf.weight = 50;
    calf._health = 25;
    EXPECT_EQ(calf.agePeriod(), 1);
    EXPECT_DOUBLE_EQ(calf.maxHealth(), 25);
    EXPECT_EQ(calf.idealWeight(), 50);
    EXPECT_EQ(calf.capacity(), 0);
    EXPECT_EQ(calf.forageConsumption(), 0);
    EXPECT_EQ(calf.waterConsumption(), 0);
    // Milk need scales with weight against the full-grown ideal: 3 * 50 / 500 = 0.3. While an
    // animal suckles, this replaces forage and water altogether.
    EXPECT_DOUBLE_EQ(calf.milkConsumption(), 3 * 50.0 / 500);
    ASSERT_EQ(calf.consumption().size(), 1u);
    EXPECT_EQ(calf.consumption()[0], (ItemAmount{89, calf.milkConsumption()}));

    // Meat is 35% of body weight, 17.5 kg here, and a full-grown animal yields five skins, so a
    // tenth of the weight gives half a skin. The sum is rounded half up, since prices are whole.
    const double meat = Item::getDataFromType(88).price() * 50 * 0.35;
    const double skin = 5.0 * 50 / 500 * Item::Goods[23]->price;
    EXPECT_EQ(calf.price(), std::floor(meat + skin + 0.5));

    // A young animal's stored health above its scaled maximum is lowered for good.
    calf._health = 200;
    // This getter writes: it cuts _health from 200 to 25 on the way out. The next check reads the
    // field directly and passes because this call came first.
    EXPECT_DOUBLE_EQ(calf.health(), 25);
    EXPECT_DOUBLE_EQ(calf._health, 25);
}

TEST(TransportUnit, YoungAnimalGrowsTowardItsFullFigures) {
    TransportUnit donkey(1);
    makeAdult(donkey, 160, 150);
    donkey.age = 360; // half of maturity
    EXPECT_EQ(donkey.agePeriod(), 2);
    // The share is age over maturity, 360 / 720 = 0.5. A straight line starting from the newborn's
    // tenth would give 0.55 instead.
    EXPECT_DOUBLE_EQ(donkey.maxHealth(), 75);
    EXPECT_EQ(donkey.idealWeight(), 80);
    donkey.weight = 80;
    donkey._health = 75;
    // Health is measured against the full-grown maximum of 150, but weight against the ideal for
    // its age, 80. The result is 50 * 0.5 * 1 = 25, so youth lowers the load once and not twice.
    EXPECT_DOUBLE_EQ(donkey.capacity(), 50 * 75.0 / 150 * 80 / 80);
    EXPECT_DOUBLE_EQ(donkey.forageConsumption(), 3 * 80.0 / 160);
    EXPECT_DOUBLE_EQ(donkey.waterConsumption(), 6 * 80.0 / 160);
    EXPECT_EQ(donkey.milkConsumption(), 0);
    // 5 * 80 / 160 is 2.5, which rounds up to 3 seats.
    EXPECT_EQ(donkey.passengerSpaces(), 3); // round(5 * 80 / 160)
}

TEST(TransportUnit, OldAnimalCarriesLessUntilNothingAtItsLastDay) {
    TransportUnit camel(9);
    makeAdult(camel, 600, 200);
    // Capacity falls in a straight line from full at 8000 to zero at 10000, so 9000 leaves half of
    // 190, which is 95.
    camel.age = 9000; // 0.9 of maxAge: half-way through old age
    EXPECT_DOUBLE_EQ(camel.capacity(), 190 * 0.5);
    camel.age = 10000;
    EXPECT_EQ(camel.capacity(), 0);
    // An age beyond maxAge would carry the line below zero; the result is held at 0.
    camel.age = 10500;
    EXPECT_EQ(camel.capacity(), 0); // past its day it carries nothing, not less than nothing
}

TEST(TransportUnit, CartCapacityAndLoadFactorFollowItsHealth) {
    struct Case {
        double healthShare, capacityShare, multiplicationShare;
    };
    TransportUnit wagon(10); // capacity 450, multiplication 3, health 270
    // Capacity is full down to a health share of 0.3, and below that it is three times the share,
    // which makes a jump: 0.25 gives 0.75. The load factor starts to fall later, under 0.2, as 0.8
    // plus the share. At 0.1 the wagon carries 450 * 0.3 = 135 and multiplies by 3 * 0.9 = 2.7; at
    // 0 it carries nothing but keeps a factor of 2.4.
    for (const Case c : {Case{1, 1, 1}, Case{0.3, 1, 1}, Case{0.25, 0.75, 1}, Case{0.2, 0.6, 1}, Case{0.1, 0.3, 0.9},
                         Case{0, 0, 0.8}}) {
        wagon._health = 270 * c.healthShare;
        EXPECT_NEAR(wagon.capacity(), 450 * c.capacityShare, 1e-9) << c.healthShare;
        EXPECT_NEAR(wagon.multiplication(), 3 * c.multiplicationShare, 1e-9) << c.healthShare;
    }
    // The combined figure belongs to the unit that draws, so a cart asked about itself answers 0.
    EXPECT_EQ(wagon.capacityWithCart(), 0);
}

TEST(TransportUnit, AnimalDrawingACartNeverOutcarriesTheCart) {
    TransportUnit ox(6), handCart(2), wagon(10);
    makeAdult(ox, 500, 250); // capacity 80
    handCart._health = 200;
    wagon._health = 270;
    ox.cart = &handCart;
    EXPECT_EQ(ox.capacityWithCart(), 150); // 80 * 3 - 40 = 200, cut to the cart's 150
    EXPECT_EQ(ox.maxPassengersWithCart(), 1);
    ox.cart = &wagon;
    // The animal's own 80 is multiplied by the cart's factor 3 and the cart's weight of 85 is
    // taken off, giving 155. That is below the wagon's own 450, so no cut applies.
    EXPECT_EQ(ox.capacityWithCart(), 80 * 3 - 85);
    EXPECT_EQ(ox.maxPassengersWithCart(), 3);
    ox.cart = nullptr;
    EXPECT_EQ(ox.capacityWithCart(), 80);
}

TEST(TransportUnit, ProductsByGenderAgeAndCondition) {
    TransportUnit ram(4);
    makeAdult(ram, 90, 70);
    ram.gender = 1;
    EXPECT_EQ(ram.produces(), (std::vector<ItemAmount>{{87, 0.5}}));

    TransportUnit jenny(1);
    makeAdult(jenny, 160, 150);
    // Gender was drawn at random by the constructor, so it is fixed here; milk depends on it.
    jenny.gender = 2;
    jenny.remainingLactation = 30;
    EXPECT_EQ(jenny.produces(), (std::vector<ItemAmount>{{77, 2}}));
    jenny.remainingLactation = 0;
    jenny.pregnant = true;
    // Pregnancy lowers the yield gradually: half-way through, the full 2 has dropped to 1.15.
    jenny.remainingPregnancy = 180; // half-way
    ASSERT_EQ(jenny.produces().size(), 1u);
    EXPECT_DOUBLE_EQ(jenny.produces()[0].amount, 1.15);
    jenny.pregnant = false;
    // When the factor reaches 0 the row is dropped, so callers see no product with an amount of 0.
    jenny.hunger = 50; // milk factor 0: no milk row
    EXPECT_TRUE(jenny.produces().empty());
    // Hunger is put back to 0 first, so that age alone explains the empty list that follows.
    jenny.hunger = 0;
    jenny.age = 9000; // 0.9 of maxAge: dried up
    EXPECT_TRUE(jenny.produces().empty());

    jenny.age = 300; // young: no milk yet
    EXPECT_TRUE(jenny.produces().empty());

    // Callers get copies: changing one leaves the table alone.
    auto list = ram.produces();
    list[0].amount = 99;
    EXPECT_EQ(ram.produces()[0].amount, 0.5);
}

TEST(TransportUnit, PriceIsWholeNeverNegativeAndAtLeastMeatAndSkin) {
    TransportUnit camel(9);
    makeAdult(camel, 600, 200);
    camel.gender = 1;
    EXPECT_EQ(camel.price(), 67500); // 75000 * 0.9
    // Missing health is charged per point: 50 * 20 = 1000 off 67500.
    camel._health = 150; // 50 points short at 20 each
    EXPECT_EQ(camel.price(), 66500);

    // Health is restored so that no damage is mixed into the next figure. At maxAge the price
    // rests on its lower limit of 210 kg of meat and five skins at full weight.
    camel._health = 200;
    camel.age = camel.maxAge; // worth its meat and skin only
    const double meat = Item::getDataFromType(135).price() * 600 * 0.35;
    const double skin = 5 * Item::Goods[23]->price;
    EXPECT_EQ(camel.price(), std::floor(meat + skin + 0.5));

    TransportUnit wreck(15);
    wreck._health = 0; // 400 points at 70 each, more than the truck's worth
    EXPECT_EQ(wreck.price(), 2000000 - 400 * 70);
    TransportUnit cart(11);
    // Damage is a fixed sum per missing point and not a share of the price, so at zero health this
    // cart still costs 25000 - 5000 = 20000.
    cart._health = 0;
    EXPECT_EQ(cart.price(), 25000 - 200 * 25);
    TransportUnit hauler(13);
    // The maximum is raised far enough for the damage to exceed the price, which reaches the lower
    // limit of 0.
    hauler._maxHealth = 200000; // damage worth more than the vehicle
    hauler._health = 0;
    EXPECT_EQ(hauler.price(), 0);
}

TEST(TransportUnit, OutlineTurnsWithTheUnit) {
    TransportUnit donkey(1);
    struct Case {
        int direction;
        SegmentPoint first, second;
    };
    // Each step is a quarter turn that maps (x, y) to (-y, x), so (0.4, 0.5) becomes (-0.5, 0.4).
    // Two directions are then shifted by one tile: direction 2 adds 1 to x, turning (-0.4, -0.5)
    // into (0.6, -0.5), and direction 3 adds 1 to y.
    for (const Case c : {Case{0, {0.4, 0.5}, {0.5, 0.4}}, Case{1, {-0.5, 0.4}, {-0.4, 0.5}},
                         Case{2, {0.6, -0.5}, {0.5, -0.4}}, Case{3, {0.5, 0.6}, {0.4, 0.5}}}) {
        donkey.direction = c.direction;
        const auto points = donkey.segments();
        ASSERT_EQ(points.size(), 8u);
        EXPECT_NEAR(points[0].x, c.first.x, 1e-12) << c.direction;
        EXPECT_NEAR(points[0].y, c.first.y, 1e-12) << c.direction;
        EXPECT_NEAR(points[1].x, c.second.x, 1e-12) << c.direction;
        EXPECT_NEAR(points[1].y, c.second.y, 1e-12) << c.direction;
        // The end mark on the fourth point splits the eight points into two strokes of four. The
        // last point carries no mark, so a drawer has to finish the second stroke at the end of
        // the list.
        for (std::size_t i = 0; i < points.size(); ++i) EXPECT_EQ(points[i].end, i == 3) << c.direction;
    }
    // Directions run from 0 to 3; another value gives no outline.
    donkey.direction = 4;
    EXPECT_TRUE(donkey.segments().empty());
}

TEST(TransportUnit, FootprintTurnsAndGrowsByTheCart) {
    TransportUnit camel(9), wagon(10); // 1 x 3 and 1 x 2
    camel.cart = &wagon;
    camel.direction = 0;
    EXPECT_EQ(camel.width(), 1);
    // Along the direction of travel the lengths add up, 3 + 2 = 5, while across it the pair stays
    // one tile wide.
    EXPECT_EQ(camel.heightWithCart(), 5);
    EXPECT_EQ(camel.widthWithCart(), 1);
    camel.direction = 1;
    // Animal and cart hold separate directions, so both are turned to keep the pair in line;
    // length then counts as width.
    wagon.direction = 1;
    EXPECT_EQ(camel.width(), 3);
    EXPECT_EQ(camel.height(), 1);
    EXPECT_EQ(camel.widthWithCart(), 5);
    EXPECT_EQ(camel.heightWithCart(), 1);
}

TEST(TransportUnit, NormalizePassengersUnseatsTheLastSeatedFirst) {
    struct Case {
        int carrier;
        double riderWeight;
        std::size_t unseated; // of three riders
    };
    // A donkey carries 50 kg on 1 seat: lambs run out of seats first. A hauler carries
    // 12000 kg on 32 seats: carts of 4 seats each run out of load first.
    for (const Case c : {Case{1, 20, 2}, Case{13, 5000, 1}, Case{13, 500, 0}}) {
        TransportUnit carrier(c.carrier);
        // Capacity depends on health and, for animals, on weight, both drawn at random, so they
        // are set to full before the limits are tested.
        if (carrier.category() == 1) makeAdult(carrier, 160, 150);
        else carrier._health = carrier._maxHealth;
        // The carrier holds raw pointers to its riders. Owning them through unique_ptr keeps their
        // addresses fixed while this vector grows.
        std::vector<std::unique_ptr<TransportUnit>> riders;
        for (int i = 0; i < 3; ++i) {
            riders.push_back(std::make_unique<TransportUnit>(c.carrier == 1 ? 4 : 11));
            riders.back()->weight = c.riderWeight;
            // Filling the list directly does not set the rider's own link, so the next line does
            // it by hand. Both ends must match before the carrier is normalized.
            carrier.Passengers.push_back(riders.back().get());
            riders.back()->passengerIn = &carrier;
        }
        const auto unseated = carrier.normalizePassengers();
        ASSERT_EQ(unseated.size(), c.unseated) << c.carrier;
        for (std::size_t i = 0; i < unseated.size(); ++i) {
            // Results come in the order of leaving, so index 0 is the rider seated last,
            // riders[2]. The rider seated first keeps its place in all three cases.
            EXPECT_EQ(unseated[i].unit, riders[2 - i].get()) << c.carrier;
            EXPECT_EQ(riders[2 - i]->passengerIn, nullptr) << c.carrier;
        }
        EXPECT_EQ(carrier.Passengers.size(), 3 - c.unseated);
        EXPECT_EQ(riders[0]->passengerIn, &carrier);
    }
}

TEST(TransportUnit, RidersGetOffAndLeaveNothingBehind) {
    TransportUnit camel(9), goat(5), stray(5);
    camel.Passengers.push_back(&goat);
    goat.passengerIn = &camel;
    // The rider finds its carrier through its own passengerIn and is taken out of that carrier's
    // list, so both ends are cleared by one call.
    goat.removeFromPassengers();
    EXPECT_TRUE(camel.Passengers.empty());
    EXPECT_EQ(goat.passengerIn, nullptr);

    // Not seated here: only its own link is cleared.
    stray.passengerIn = &goat;
    camel.removePassenger(&stray);
    EXPECT_EQ(stray.passengerIn, nullptr);

    // Named by its own seat: the rider after it keeps its place and its link.
    camel.Passengers = {&goat, &stray};
    goat.passengerIn = stray.passengerIn = &camel;
    // The argument is an element of the very list that shrinks. If it were held by reference and
    // read again after the erase, it would name stray and clear the wrong link, which the next two
    // checks would show.
    camel.removePassenger(camel.Passengers[0]);
    EXPECT_EQ(goat.passengerIn, nullptr);
    EXPECT_EQ(stray.passengerIn, &camel);
    ASSERT_EQ(camel.Passengers.size(), 1u);
    EXPECT_EQ(camel.Passengers[0].unit, &stray);

    camel.Passengers = {&goat, &stray};
    goat.passengerIn = stray.passengerIn = &camel;
    camel.removeAllPassengers();
    EXPECT_TRUE(camel.Passengers.empty());
    EXPECT_EQ(goat.passengerIn, nullptr);
    EXPECT_EQ(stray.passengerIn, nullptr);

    camel.cart = &goat;
    camel.mother = &stray;
    camel.pregnantWith = 1;
    // Taking a unit out of the game drops its links to cart and mother, and the unborn kid's
    // gender goes back to NaN, not 0.
    camel.remove();
    EXPECT_EQ(camel.cart, nullptr);
    EXPECT_EQ(camel.mother, nullptr);
    EXPECT_TRUE(std::isnan(camel.pregnantWith));
}

TEST(TransportUnit, AgeTextInMonthsThenYearsAndMonths) {
    TransportUnit goat(5);
    goat.age = 359;
    // Months have 30 days and years 360. 359 days is 11 whole months, the rest being cut off, and
    // there is no year part.
    EXPECT_EQ(goat.ageText(), "11 " + upper(1167));
    goat.age = 400;
    // 400 days is one year and 40 days, which gives one month. With two parts the abbreviated unit
    // names are used in place of the full word.
    EXPECT_EQ(goat.ageText(),
              "1 " + rt::toUpper(Texts::abbreviation(1168)) + " 1 " + rt::toUpper(Texts::abbreviation(1167)));
}

std::vector<std::string> keys(const std::vector<InfoPair>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.key);
    return out;
}

// Points into the caller's vector, so the result is good only until rows is assigned again. Null
// means there is no such row, which the suckling case relies on.
const InfoPair* row(const std::vector<InfoPair>& rows, const std::string& key) {
    for (const auto& r : rows)
        if (r.key == key) return &r;
    return nullptr;
}

TEST(TransportUnit, InformationRowsByCategory) {
    TransportUnit ewe(4);
    makeAdult(ewe, 90, 70);
    ewe.gender = 2;
    // Lactation adds the second production row; without it the expected keys below would not
    // match.
    ewe.remainingLactation = 10;
    // The row shows whole points, so 69.6 reads as 70.
    ewe._health = 69.6;
    auto rows = ewe.getInfoPairs();
    EXPECT_EQ(keys(rows), (std::vector<std::string>{"health", "gender", "age", "weight", "maxLoad", "passengers",
                                                    "speed", "forageConsumption", "waterConsumption", "productionTitle",
                                                    "production0", "production1"}));
    EXPECT_EQ(row(rows, "health")->name, upper(50));
    EXPECT_EQ(row(rows, "health")->value, "70/70");
    EXPECT_EQ(row(rows, "gender")->value, upper(2876));
    EXPECT_EQ(row(rows, "weight")->value, "90 " + Texts::fetch(12));
    EXPECT_EQ(row(rows, "speed")->value, "3.5");
    EXPECT_EQ(row(rows, "production1")->name, rt::toUpper(Item(86, 1).name()));
    EXPECT_EQ(row(rows, "production1")->value, "4");

    ewe.age = 20; // a suckling shows its milk need alone
    rows = ewe.getInfoPairs();
    EXPECT_NE(row(rows, "milkConsumption"), nullptr);
    EXPECT_EQ(row(rows, "forageConsumption"), nullptr);

    TransportUnit sailer(14);
    rows = sailer.getInfoPairs();
    EXPECT_EQ(keys(rows), (std::vector<std::string>{"health", "maxLoad", "passengers", "speed", "windPowered"}));
    EXPECT_EQ(row(rows, "health")->name, upper(1153));
    // A wind-driven unit shows its speed as a percentage and gets one extra row that has a name
    // but no value.
    EXPECT_EQ(row(rows, "speed")->value, "70%");
    EXPECT_EQ(row(rows, "windPowered")->value, "");

    TransportUnit truck(15);
    truck._health = 400;
    rows = truck.getInfoPairs();
    EXPECT_EQ(keys(rows), (std::vector<std::string>{"health", "maxLoad", "passengers", "speed", "fuelConsumption",
                                                    "fuelTankCapacity"}));
    EXPECT_EQ(row(rows, "maxLoad")->value, "1600");
    EXPECT_EQ(row(rows, "fuelConsumption")->value, "10");

    TransportUnit trailer(11);
    trailer._health = 20; // a tenth: load factor 3.5 * 0.9
    rows = trailer.getInfoPairs();
    EXPECT_EQ(keys(rows),
              (std::vector<std::string>{"health", "maxLoad", "passengers", "capacityMultiplier", "weight"}));
    // The factor is 0.8 + 0.1 = 0.9 of 3.5. The expected text comes from the same product and the
    // same formatter, so a rounding tail in the double cannot cause a mismatch.
    EXPECT_EQ(row(rows, "capacityMultiplier")->value, rt::numberToString(3.5 * 0.9));
}

TEST(TransportUnit, SimpleFiguresAndTheGivenName) {
    TransportUnit hauler(13), sheep(4), cart(8);
    EXPECT_EQ(hauler.yCorrection(), -40);
    EXPECT_EQ(TransportUnit(3).yCorrection(), 0);
    EXPECT_EQ(sheep.averageKids(), 1.3);
    EXPECT_EQ(TransportUnit(1).averageKids(), 1);
    EXPECT_FALSE(cart.canDragCarts());
    EXPECT_TRUE(TransportUnit(7).canDragCarts());
    EXPECT_FALSE(sheep.canDragCarts());
    // A cart does not move by itself, so its speed is unset and not 0.
    EXPECT_TRUE(std::isnan(cart.speed()));
    EXPECT_TRUE(TransportUnit(14).windPowered());
    EXPECT_EQ(hauler.maxPassengers(), 32);
    EXPECT_TRUE(cart.consumption().empty());
    EXPECT_EQ(cart.milkConsumption(), 0);

    EXPECT_EQ(hauler.name(), Texts::fetch(6058));
    hauler.givenName = "Old Tusk";
    EXPECT_EQ(hauler.name(), "Old Tusk");

    hauler._health = 0;
    EXPECT_TRUE(hauler.dead());
}

TEST(TransportUnit, SavedFieldsRoundTripAndRefuseBadValues) {
    const char* names[] = {"type",       "_health",      "_maxHealth",         "gender",
                           "age",        "pregnant",     "remainingPregnancy", "maxAge",
                           "weight",     "_idealWeight", "remainingLactation", "lubricantLevel",
                           "waterLevel", "givenName",    "cycleCounter",       "hunger",
                           "thirst",     "pregnantWith"};
    // The order counts as well as the names, because the checks at the end of this test pick the
    // type and pregnant entries by index. Links to cart, mother, carrier and riders are not among
    // these names.
    for (std::size_t i = 0; i < 18; ++i) EXPECT_EQ(TransportUnit::variablesToSave[i].name, names[i]);

    TransportUnit cow(6);
    cow.pregnant = true;
    cow.remainingPregnancy = 40;
    cow.pregnantWith = 1;
    cow.givenName = "Dusty";
    cow.hunger = 3.5;
    const rt::Value record = saved(cow);

    // The copy starts with random draws of its own, so equal records mean that reading replaced
    // its values.
    TransportUnit copy(6);
    EXPECT_TRUE(rt::readSaved(copy, record, TransportUnit::variablesToSave).ok());
    EXPECT_EQ(saved(copy), record);
    EXPECT_EQ(copy.givenName, "Dusty");

    // Unset numbers travel as null and come back unset.
    TransportUnit car(3);
    const rt::Value carRecord = saved(car);
    EXPECT_TRUE(carRecord.get("age").isNull());
    EXPECT_TRUE(carRecord.get("givenName").isNull());
    TransportUnit target(3);
    // A real age is planted first: if a null were skipped on reading, 5 would remain and the last
    // check would fail.
    target.age = 5;
    EXPECT_TRUE(rt::readSaved(target, carRecord, TransportUnit::variablesToSave).ok());
    EXPECT_TRUE(std::isnan(target.age));

    const auto& type = TransportUnit::variablesToSave[0];
    // A setter answers false and leaves the field as it was, so type is still 3 at the end. Text
    // is refused even when it spells a valid number, and 2 is refused where a flag is wanted.
    EXPECT_FALSE(type.set(target, rt::Value(99))); // no such unit type
    EXPECT_FALSE(type.set(target, rt::Value("3")));
    EXPECT_FALSE(TransportUnit::variablesToSave[5].set(target, rt::Value(2))); // pregnant wants a flag
    EXPECT_EQ(target.type, 3);
}

} // namespace
} // namespace q2
