/*
 * Checks the figures worked out for a caravan as a whole: speed, load, noticeability, sight,
 * working devices, war power and shared skills. People and units come from the fixture's helpers,
 * and the tests then change orders, wind, cargo or seating and compare with numbers worked out by
 * hand. Several tests turn on staticMode, in which update() stores figures that later reads return
 * until the next update(). Wind and standing still are applied on top of the stored part, so those
 * react at once. The fixture's caravan starts in category 5, where overload does not slow it.
 */
#include <cmath>
#include <numbers>

#include "IsoEngine/entities/WeaponsData.h"
#include "caravan_ops_fixture.h"

namespace q2::testing {
namespace {

constexpr int windCart = 14; // the wind-driven vehicle type, speed 0.7
constexpr int camel = 1; // animal of speed 5
constexpr int handcart = 2; // cart, no speed

using CaravanFigures = CaravanOpsTest;

TEST_F(CaravanFigures, WindSpeedFollowsTheAngleTable) {
    Character& rider = addPerson(1);
    TransportUnit& sail = addUnit(windCart);
    // With the only person seated nobody walks, which is what makes the caravan wholly
    // wind-driven.
    seat(sail, &rider);
    caravan->hunt = caravan->collectForage = true; // no slowing for a wholly wind-driven caravan
    game.windStrength = 20;
    game.windDirection = 1;
    // The angle is the difference between travel and wind direction. The factor peaks near 0.5,
    // not straight downwind, and drops from 0.2858 at 2.3 to nothing at 2.31. At angle 2.0 the
    // speed is 20 * 0.7914 * 0.7 = 11.08.
    const struct {
        double angle, factor;
    } table[] = {
        {0, 0.9601},   {0.5, 1.0021}, {1.0, 0.9941}, {1.5, 0.9361}, {1.507, 0.9285}, {std::numbers::pi / 2, 0.9097},
        {2.0, 0.7914}, {2.1, 0.5102}, {2.2, 0.3699}, {2.3, 0.2858}, {2.31, 0},       {3.0, 0}};
    // If this failed, the two orders set above would slow the caravan and each row would report a
    // misleading speed.
    ASSERT_TRUE(caravan->allWindPowered());
    for (const auto& row : table)
        for (double side : {1.0, -1.0}) {
            // Both sides of the wind must give the same speed. The directions run from -2 to 4, so
            // negative values have to work too.
            caravan->direction = 1 + side * row.angle;
            EXPECT_NEAR(caravan->speed(), 20 * row.factor * 0.7, 0.002) << "angle " << side * row.angle;
        }
    caravan->direction = 1;
    EXPECT_NEAR(caravan->mapSpeed(), caravan->speed() / 12 * 4, 1e-12);
}

TEST_F(CaravanFigures, WalkersWithAFreeSailKeepTheSlowerPace) {
    Character& walker = addPerson(1);
    ASSERT_DOUBLE_EQ(walker.speed(), 6);
    addUnit(windCart);
    game.windStrength = 20;
    caravan->hunt = true;
    // The sail could do 20 * 0.9601 * 0.7 = 13.44, so the walker's 6 * 0.95 = 5.7 decides.
    EXPECT_NEAR(caravan->speed(), 6 * 0.95, 1e-9);
    game.windStrength = 5;
    // In weak wind the sail is the slower one at 3.36. The hunting order does not reduce that
    // figure; it applies to the walker's part alone.
    EXPECT_NEAR(caravan->speed(), 5 * 0.9601 * 0.7, 0.001);
    caravan->direction = 2.5; // against the wind
    EXPECT_EQ(caravan->speed(), 0);

    // Only the windless part is cached: turning still changes the speed at once.
    caravan->staticMode = true;
    // Stored while the caravan faces the wind and its speed is 0. Had the whole speed been stored,
    // the checks below would still read 0.
    caravan->update();
    caravan->direction = 0;
    EXPECT_NEAR(caravan->speed(), 5 * 0.9601 * 0.7, 0.001);
    game.windStrength = 20;
    EXPECT_NEAR(caravan->speed(), 6 * 0.95, 1e-9);
}

TEST_F(CaravanFigures, SlowestFreeMemberSetsThePaceAndOrdersSlowIt) {
    EXPECT_EQ(caravan->speed(), 0);
    caravan->staticMode = true;
    caravan->update();
    EXPECT_EQ(caravan->speed(), 0);
    // Needed so that the members added below count at once, without an update() after each.
    caravan->staticMode = false;

    addPerson(1);
    addUnit(handcart); // carts have no speed and never slow anyone
    EXPECT_DOUBLE_EQ(caravan->speed(), 6);
    TransportUnit& animal = addUnit(camel);
    EXPECT_DOUBLE_EQ(caravan->speed(), 5);
    // An agility of 2 makes this person walk at 4, slower than the animal's 5.
    Character& slow = addPerson(2, [] {
        CharacterSettings s = plainSettings();
        s.agility = 2;
        return s;
    }());
    EXPECT_DOUBLE_EQ(caravan->speed(), 4);
    seat(animal, &slow); // a rider no longer sets the pace
    EXPECT_DOUBLE_EQ(caravan->speed(), 5);

    // The two orders multiply rather than add: 0.95 * 0.95 = 0.9025, so the animal's 5 becomes
    // 4.5125.
    const struct {
        bool hunt, gather;
        double factor;
    } orders[] = {{false, false, 1}, {true, false, 0.95}, {false, true, 0.95}, {true, true, 0.9025}};
    for (const auto& o : orders) {
        caravan->hunt = o.hunt;
        caravan->collectForage = o.gather;
        EXPECT_NEAR(caravan->speed(), 5 * o.factor, 1e-12);
    }
}

TEST_F(CaravanFigures, OverloadSlowsAndStopsOnlyThePlayersCaravan) {
    Character& porter = addPerson(1);
    const double capacity = porter.capacity();
    GoodsType sack;
    sack.name = 1;
    sack.weight = capacity / 100; // 100 sacks fill the porter exactly
    add(950, sack);
    // Load is in percent of capacity here. Ten percent over halves the speed and twenty percent
    // brings it to 0, but moving is cleared only in the row at 130. Category 5 ignores the same
    // load.
    const struct {
        double category, load, factor;
        bool moving;
    } table[] = {{0, 90, 1, true}, {0, 110, 0.5, true}, {0, 120, 0, true}, {0, 130, 0, false}, {5, 130, 1, true}};
    for (const auto& row : table) {
        caravan->category = row.category;
        // Restored for each row, because the 130 row leaves it false and the row after it expects
        // true.
        caravan->moving = true;
        caravan->Cargo.clear();
        caravan->addCargo(950, row.load);
        EXPECT_NEAR(caravan->speed(), 6 * row.factor, 1e-9) << row.category << " " << row.load;
        EXPECT_EQ(caravan->moving, row.moving) << row.category << " " << row.load;
    }
}

TEST_F(CaravanFigures, NoticeabilityGrowsWithLoadAndHalvesStanding) {
    EXPECT_NEAR(caravan->noticeability(), 91.42, 0.01);
    GoodsType stone;
    stone.name = 1;
    stone.weight = 1;
    add(951, stone);
    caravan->addCargo(951, 900);
    EXPECT_NEAR(caravan->noticeability(), 195.45, 0.01);
    caravan->moving = false;
    EXPECT_NEAR(caravan->noticeability(), 195.45 / 2, 0.01);

    caravan->type = 3; // only caravans other than the player's cache their load
    // The update happens while standing, yet the figure read after moving is set again is the full
    // 195.45. The halving is therefore applied when reading and is not part of what is stored.
    caravan->staticMode = true;
    caravan->update();
    caravan->moving = true;
    caravan->addCargo(951, 5000);
    EXPECT_NEAR(caravan->noticeability(), 195.45, 0.01);
    caravan->moving = false;
    EXPECT_NEAR(caravan->noticeability(), 195.45 / 2, 0.01);
    // Although 5900 is now in cargo, totalCargo() also returns the stored 900.
    EXPECT_NEAR(caravan->totalCargo(), 900, 1e-9);
}

TEST_F(CaravanFigures, StaticModeFreezesFiguresUntilUpdate) {
    caravan->update(); // static mode off: nothing is stored
    // NaN marks a figure that has not been stored. It is unequal even to itself, so isnan is the
    // way to test for it.
    EXPECT_TRUE(std::isnan(caravan->staticModeSight));
    EXPECT_TRUE(std::isnan(caravan->staticModeFighters));

    Character& first = addPerson(1);
    first.setMorale(40);
    caravan->staticMode = true;
    caravan->update();
    EXPECT_EQ(caravan->fighters(), 1);
    const double sight = caravan->sight();
    const double power = caravan->visualWarPower();
    Character& second = addPerson(2);
    second.setMorale(80);
    // The second person has joined, but the reads still describe the caravan as it was at
    // update().
    EXPECT_EQ(caravan->fighters(), 1);
    EXPECT_EQ(caravan->morale(), 40);
    EXPECT_EQ(caravan->visualWarPower(), power);
    EXPECT_EQ(caravan->sight(), sight);
    caravan->update();
    // Morale becomes the mean of 40 and 80, and two unarmed fighters give a visual power of 100
    // each.
    EXPECT_EQ(caravan->fighters(), 2);
    EXPECT_EQ(caravan->morale(), 60);
    EXPECT_EQ(caravan->visualWarPower(), 200);
    EXPECT_TRUE(caravan->staticMode);
}

TEST_F(CaravanFigures, SightNeedsPeopleAndWorkingAmplifiers) {
    // With nobody to look out the answer is minus infinity, not 0, so a caller doing arithmetic
    // with it must allow for that.
    EXPECT_EQ(caravan->sight(), -Caravan::infinity);
    Character& lookout = addPerson(1);
    EXPECT_DOUBLE_EQ(caravan->sight(), lookout.sight() / 100);

    GoodsType glass;
    glass.name = 1;
    glass.weight = 1;
    glass.sightAmplifier = true;
    glass.amplification = 5;
    glass.device = true;
    glass.consumption = {{bale, 1}};
    add(952, glass);
    caravan->addCargo(952, 1);
    caravan->findCargo(952)->inUse = 1;
    EXPECT_DOUBLE_EQ(caravan->sight(), lookout.sight() / 100); // its input is missing
    caravan->addCargo(bale, 3);
    // The amplification of 5 multiplies the lookout's own sight once the device has its bale.
    EXPECT_DOUBLE_EQ(caravan->sight(), lookout.sight() * 5 / 100);
}

TEST_F(CaravanFigures, DevicesStopOnOverloadOrMissingInput) {
    caravan->addCargo(generator, 1);
    caravan->addCargo(lathe, 2);
    caravan->addCargo(press, 1);
    caravan->findCargo(generator)->inUse = 1;
    caravan->findCargo(lathe)->inUse = 1;
    caravan->findCargo(press)->inUse = 1;
    // Two lathes are carried but one is in use, and the count follows inUse.
    EXPECT_EQ(caravan->devicesWorking(lathe), 1);
    EXPECT_EQ(caravan->devicesWorking(press), 0); // no bale in cargo
    EXPECT_EQ(caravan->devicesWorking(part), 0); // not carried
    caravan->addCargo(bale, 1);
    // The bale is already there, so the press draws its 100 too. The overload stops the lathes
    // while the generator still counts as working.
    caravan->findCargo(lathe)->inUse = 2; // 1100 + 100 against 1000
    EXPECT_TRUE(caravan->electricOverload());
    EXPECT_EQ(caravan->devicesWorking(lathe), 0);
    EXPECT_EQ(caravan->devicesWorking(generator), 1);
}

TEST_F(CaravanFigures, WarPowerCountsFightersAndTheirWeapons) {
    WeaponData gun;
    gun.type = 4;
    gun.price = 1000;
    WeaponsData::setWeapon(900, gun);
    WeaponData grenade;
    grenade.type = 10;
    grenade.price = 100;
    WeaponsData::setWeapon(901, grenade);
    Character& fighter = addPerson(1);
    fighter.weapons = {900, 901};
    // Equally armed people of categories 3 and 4 must add nothing to the power or to the number of
    // fighters.
    for (int category : {3, 4}) addPerson(category).weapons = {900, 901};
    // A base of 100, plus 31.62 for the gun and 15.81 for the grenade, makes 147.43.
    const double visual = 100 + std::sqrt(1000.0) + std::sqrt(100 * 5 / 2.0);
    EXPECT_NEAR(caravan->visualWarPower(), 147.43, 0.01);
    EXPECT_NEAR(caravan->actualWarPower(),
                2 * visual + fighter.physical() + fighter.accuracy() + fighter.maxAP() +
                    std::sqrt(fighter.generalBattleExperience),
                1e-9);
    EXPECT_EQ(caravan->fighters(), 1);
}

CharacterSettings withMind(double agility, double accuracy, double intelligence) {
    CharacterSettings s = plainSettings();
    s.agility = agility;
    s.accuracy = accuracy;
    s.intelligence = intelligence;
    return s;
}

// People are added out of skill order to prove the ranking. The skills 60, 50 and 40 are divided
// by rank 1, 2 and 3, and a person can use one kit of each kind.
TEST_F(CaravanFigures, CollectiveSkillsRankPeopleAndShareTools) {
    addPerson(2, withMind(6, 6, 5));
    addPerson(1, withMind(6, 6, 6));
    addPerson(5, withMind(6, 6, 4));
    addPerson(3, withMind(6, 6, 9)); // a prisoner does not help
    ASSERT_EQ(caravan->People[1]->doctorSkill(), 60);
    GoodsType kit;
    kit.name = 1;
    kit.weight = 1;
    kit.doctorImprove = 0.2;
    add(953, kit);
    kit.doctorImprove = 0.1;
    add(954, kit);
    caravan->addCargo(953, 1);
    caravan->addCargo(954, 2);
    // The best doctor takes one kit of each kind, 1 + 0.2 + 0.1 = 1.3; the second gets the
    // remaining 0.1 kit and the third none: 78 + 27.5 + 13.33 = 118.83.
    EXPECT_NEAR(caravan->doctorSkill(), 60 * 1.3 + 50 * 1.1 / 2 + 40.0 / 3, 1e-9);
    caravan->addCargo(954, 10); // twelve kits still improve each of the three people once
    EXPECT_NEAR(caravan->doctorSkill(), 60 * 1.3 + 50 * 1.1 / 2 + 40 * 1.1 / 3, 1e-9);

    const double people = caravan->collectingSkill();
    for (int i = 0; i < 4; ++i) addUnit(camel);
    // Measured as a difference, so the people's own part cancels out. Four animals add one root of
    // 4000, about 63.2, not four separate amounts.
    EXPECT_NEAR(caravan->collectingSkill() - people, std::sqrt(4000.0), 1e-9);
}

TEST_F(CaravanFigures, SmugglingIsAHarmonicSumAndCapsTheLoad) {
    addPerson(1, withMind(6, 6, 8));
    addPerson(2, withMind(5, 6, 6));
    addPerson(1, withMind(4, 6, 4));
    ASSERT_EQ(caravan->People[0]->smugglingSkill(), 60);
    ASSERT_EQ(caravan->People[2]->smugglingSkill(), 40);
    // 60 + 50 / 2 + 40 / 3 = 98.33.
    EXPECT_NEAR(caravan->smugglingSkill(), 98.33, 0.01);
    caravan->staticMode = true;
    caravan->update();
    // Overwritten by hand after update() to give a known capacity. At 1000 the capacity is the
    // limit and yields half the skill; at a million the skill itself is the ceiling.
    caravan->staticModeMaxCargo = 1000;
    EXPECT_NEAR(caravan->maxSmuggle(), 49.17, 0.01);
    caravan->staticModeMaxCargo = 1e6;
    EXPECT_NEAR(caravan->maxSmuggle(), 98.33, 0.01);
}

} // namespace
} // namespace q2::testing
