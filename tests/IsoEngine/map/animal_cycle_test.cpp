/*
 * Checks what a cycle does to a caravan's animals and vehicles, from wear, repair and milk to
 * birth, growth and loss. Tests put units with hand-set figures into the player's Transport,
 * inject random draws where chance would decide, call a step of the map and read back units, cargo
 * and dialogues. Player and map keep their state between the cases of a loop, so each loop clears
 * what the last case left before setting up the next.
 */
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "upkeep_fixture.h"

namespace q2::testing {
namespace {

constexpr int herdType = 1; // milk-giving: item 77, one a day
constexpr int cartType = 2;
constexpr int carType = 13;
constexpr int sailCarType = 14;
constexpr int milk = 77;

class AnimalsAndVehicles : public UpkeepTest {
protected:
    void SetUp() override {
        // Has to come first, since the player and map used here belong to the base fixture.
        UpkeepTest::SetUp();
        fix(*player, 10);
        addPerson(*player);
    }
    std::shared_ptr<TransportUnit> unit(int type) {
        // The unit is owned both by the player's Transport and by the pointer returned, so a test
        // can still read it after the caravan has dropped it.
        auto u = std::make_shared<TransportUnit>(type);
        u->setHealth(u->maxHealth());
        u->cycleCounter = 0;
        player->addTransport(u);
        return u;
    }
    std::shared_ptr<TransportUnit> animal(int gender, double age) {
        auto u = unit(herdType);
        u->gender = gender;
        u->age = age;
        // Far above the ages used in these tests, so that old age plays no part.
        u->maxAge = 10000;
        u->pregnant = false;
        u->remainingLactation = 0;
        // Set after the age, because the ideal weight grows with it. Health is then filled again,
        // as unit() took its maximum before these figures were in place.
        u->weight = u->idealWeight();
        u->setHealth(u->maxHealth());
        return u;
    }
};

TEST_F(AnimalsAndVehicles, WearByLubricantAndRadiator) {
    struct Case {
        int type;
        double lubricantShare, water;
        bool moving;
        double damagePerKm;
    };
    const Case cases[] = {
        {carType, 1, 10, true, 0.01},
        {carType, 0.05, 0, true, 0.03}, // lubricant under a tenth, radiator empty
        {carType, 0, 0, true, 0.06}, // no lubricant either
        {cartType, 0, Caravan::NaN, true, 0.03}, // a cart has no radiator
        {sailCarType, 0.5, 0, true, 0.01}, // nor a wind-driven car
        {carType, 0, 0, false, 0}, // standing: no wear
    };
    // Comes to 2, so the first case expects 0.02 damage and the third 0.12, and a moving car burns
    // 2 * 43 / 100 = 0.86 of item 64.
    const double d = 12.0 / 60 * 10; // km this frame
    for (const Case& c : cases) {
        // Each case starts with one unit and exactly 100 of item 64, so what is missing afterwards
        // is this case's fuel.
        player->Transport.clear();
        player->Cargo.clear();
        player->addCargo(64, 100, false, true);
        player->moving = c.moving;
        auto u = unit(c.type);
        // A share of the type's own maximum, so that one table serves types of different capacity.
        u->lubricantLevel = u->maxLubricant() * c.lubricantShare;
        u->waterLevel = c.water;
        const double before = u->health();
        rt::Random::injectDraws({0, 0, 0, 0}); // no loss of lubricant or water
        map->vehicleWear(*player);
        // Draws a case did not use must not be left over for the next one.
        rt::Random::clearInjectedDraws();
        EXPECT_NEAR(before - u->health(), c.damagePerKm * d, 1e-9) << c.type << " " << c.lubricantShare;
        // Only the moving car uses fuel; the cart, the sail car and the standing car must leave
        // the stock alone.
        const double fuel = c.type == carType && c.moving ? d * 43 / 100 : 0;
        EXPECT_NEAR(100 - stock(*player, 64), fuel, 1e-9);
    }
}

TEST_F(AnimalsAndVehicles, LubricantDrainsFasterAsHealthFallsAndALostUnitTakesNoWear) {
    auto car = unit(carType);
    car->setHealth(car->maxHealth() / 2);
    // The first draw is 1 where the wear test gives 0, so this time lubricant is lost.
    rt::Random::injectDraws({1, 0, 0, 0});
    map->vehicleWear(*player);
    // The factor 2 comes from health at half its maximum: 8 * 0.00002 * 2 * 12 is a loss of
    // 0.00384.
    EXPECT_NEAR(car->lubricantLevel, 8 - 8 * 0.00002 * 2 * 12, 1e-12);
    // At zero health the unit counts as lost: a further frame must neither push health below zero
    // nor use up lubricant.
    car->setHealth(0);
    const double lubricant = car->lubricantLevel;
    map->vehicleWear(*player);
    EXPECT_EQ(car->health(), 0);
    EXPECT_EQ(car->lubricantLevel, lubricant);
}

TEST_F(AnimalsAndVehicles, StandingVehiclesAreStillRepairedAndToppedUp) {
    player->moving = false;
    player->staticModeMechanicSkill = 50;
    player->addCargo(79, 3, false, true);
    player->addCargo(1, 100, false, true);
    auto car = unit(carType);
    car->setHealth(1000);
    car->lubricantLevel = 6;
    car->waterLevel = 4;
    // With the old points gone and a fresh one added, front() holds nothing but what this cycle
    // consumes.
    player->historicalData.clear();
    GameData::newHistoricalPoint(*player, game.Time);
    EXPECT_TRUE(map->vehicleCycle(*player, *car));
    EXPECT_NEAR(car->health(), 1000.1, 1e-9);
    EXPECT_EQ(car->lubricantLevel, 8);
    EXPECT_EQ(car->waterLevel, 10);
    EXPECT_EQ(stock(*player, 79), 1);
    // Lubricant goes from 6 to 8 and takes 2 of the 3 in stock; water goes from 4 to 10 and takes
    // 6. Both must be booked as consumption.
    EXPECT_EQ(player->historicalData.front().consumption, (std::vector<ItemAmount>{{79, 2}, {1, 6}}));
}

TEST_F(AnimalsAndVehicles, SucklingsDrinkFromTheirMotherOnlyWhileTheHerdIsNotMilked) {
    for (bool milked : {true, false}) {
        player->Transport.clear();
        player->Cargo.clear();
        player->milk = milked;
        player->addCargo(milk, 10, false, true);
        auto mother = animal(2, 2000);
        mother->remainingLactation = 100;
        auto young = animal(1, 10);
        // A plain pointer that owns nothing: the mother is kept alive by Transport and by the
        // local above.
        young->mother = mother.get();
        const double need = young->milkConsumption() * 0.25;
        // With a need of zero both cases would pass without showing anything.
        ASSERT_GT(need, 0);
        // Only the young one's cycle runs, so no milk given by the mother blurs the stock. While
        // the herd is milked the young drinks from the cargo, otherwise from her and the cargo
        // stays at 10.
        map->animalCycle(*player, *young);
        EXPECT_NEAR(10 - stock(*player, milk), milked ? need : 0, 1e-9) << milked;
    }
}

// A woolly beast's fleece comes in only while the caravan shears; with shearing off it stays
// on the animal.
TEST_F(AnimalsAndVehicles, FleeceIsShornOnlyWhileShearingIsOn) {
    constexpr int wool = 87;
    int woolly = 0;
    double perDay = 0;
    // The beast is looked up by what it produces rather than by number. Entries of the table may
    // be null, and the search ends with the first type that gives wool.
    for (int type = 1; type < TransportUnit::Types.size() && !woolly; ++type)
        if (const TransportType* row = TransportUnit::Types[type])
            for (const ItemAmount& made : row->produces)
                if (made.item == wool) {
                    woolly = type;
                    perDay = made.amount;
                }
    ASSERT_GT(woolly, 0) << "no beast grows a fleece";
    for (bool shear : {true, false}) {
        player->Transport.clear();
        player->Cargo.clear();
        player->shear = shear;
        auto beast = unit(woolly);
        beast->gender = 1; // no milk to tell apart
        map->animalCycle(*player, *beast);
        // The table gives wool per day and 1440 is a day in minutes, so one cycle yields only its
        // share of the day's amount.
        EXPECT_NEAR(stock(*player, wool), shear ? perDay * GameData::transportCycleLength / 1440 : 0, 1e-12)
            << "shearing " << shear;
    }
}

TEST_F(AnimalsAndVehicles, ConceptionNeedsAnAdultMaleAndAnOpenFemale) {
    struct Case {
        double remainingLactation;
        bool male;
        bool pregnant;
    };
    // The limit itself still allows conception: 0.9 * 120 = 108 left conceives, 109 does not. The
    // last case has an open female but no male.
    const Case cases[] = {
        {0, true, true}, // never gave birth: ready as soon as adult
        {0.9 * 120, true, true},
        {0.9 * 120 + 1, true, false},
        {0, false, false},
    };
    for (const Case& c : cases) {
        player->Transport.clear();
        auto female = animal(2, 2000);
        female->remainingLactation = c.remainingLactation;
        if (c.male) animal(1, 2000);
        // One conception, gestation at its mean, litter at the mean of one.
        rt::Random::injectDraws({0.001, 0.99, 0.5, 0.5});
        map->animalCycle(*player, *female);
        rt::Random::clearInjectedDraws();
        EXPECT_EQ(female->pregnant, c.pregnant) << c.remainingLactation << " " << c.male;
        if (c.pregnant) {
            // The countdown starts in the cycle of conception, so a quarter day is already gone
            // from the 360.
            EXPECT_NEAR(female->remainingPregnancy, 360 - 0.25, 1e-9);
            EXPECT_EQ(female->pregnantWith, 1);
        }
    }
}

TEST_F(AnimalsAndVehicles, BirthsAreReportedOnceWithTheNumber) {
    struct Case {
        double young;
        std::string text;
    };
    const Case cases[] = {
        {1, "A YOUNG ONE WAS BORN IN THE HERD: "},
        {2, " GAVE BIRTH TO 2 YOUNG."},
        {1e9, " GAVE BIRTH TO 12 YOUNG."}, // a damaged save's litter
    };
    for (const Case& c : cases) {
        player->Transport.clear();
        map->openDialoguesData.clear();
        auto mother = animal(2, 2000);
        mother->pregnant = true;
        // Less than the quarter day of one cycle, so the birth falls within this call.
        mother->remainingPregnancy = 0.1;
        mother->pregnantWith = c.young;
        map->animalCycle(*player, *mother);
        // The litter is capped at 12, so a billion must add 12 animals and not fill the memory.
        const std::size_t born = std::min(c.young, 12.0);
        ASSERT_EQ(player->Transport.size(), 1 + born);
        EXPECT_FALSE(mother->pregnant);
        EXPECT_GT(mother->remainingLactation, 0);
        // The mother keeps place 0 and her young are appended behind her, hence the start at 1.
        for (std::size_t i = 1; i < player->Transport.size(); ++i) {
            EXPECT_EQ(player->Transport[i]->age, 0);
            EXPECT_EQ(player->Transport[i]->mother, mother.get());
        }
        // One dialogue for the whole litter, not one for each young.
        ASSERT_EQ(map->openDialoguesData.size(), 1u);
        EXPECT_EQ(map->openDialoguesData.back().num, 4);
        EXPECT_NE(map->openDialoguesData.back().altVar.find(c.text), std::string::npos)
            << map->openDialoguesData.back().altVar;
    }
}

TEST_F(AnimalsAndVehicles, AgeingKeepsTheRatioOfWeightToTheGrowingIdeal) {
    player->addCargo(62, 100);
    player->addCargo(1, 100, false, true);
    auto young = animal(1, 300);
    // The ideal is in whole kilograms: start a cycle before it steps up.
    for (double next = young->idealWeight(); next == young->idealWeight();) {
        // Each pass moves on one cycle, looks at the ideal weight one cycle further and steps
        // back. The loop ends with the age just short of a rise.
        young->age += 0.25;
        const double now = young->age;
        young->age += 0.25;
        next = young->idealWeight();
        young->age = now;
    }
    young->weight = young->idealWeight() * 0.9;
    const double ideal = young->idealWeight();
    // The weight first closes a small part of its gap, then grows with the ideal. From 0.9 the gap
    // of 0.1 shrinks by 0.25 / 300 of itself, a ratio of about 0.90008.
    const double moved = young->weight + (ideal - young->weight) * 0.25 / 300;
    map->animalCycle(*player, *young);
    // Without a real rise in the ideal the ratio below would hold trivially.
    EXPECT_GT(young->idealWeight(), ideal);
    EXPECT_NEAR(young->weight / young->idealWeight(), moved / ideal, 1e-9);
}

TEST_F(AnimalsAndVehicles, HungerAndThirstWithoutForageOrWater) {
    auto cow = animal(1, 2000);
    map->animalCycle(*player, *cow);
    EXPECT_NEAR(cow->hunger, 3 * 0.985, 1e-9);
    EXPECT_NEAR(cow->thirst, 3 * 0.995, 1e-9);
}

TEST_F(AnimalsAndVehicles, LossesAreReportedAndRemoved) {
    auto car = unit(carType);
    auto cow = animal(2, 2000);
    cow->givenName = "Dusk";
    // Zero and below zero both count as lost.
    car->setHealth(0);
    cow->setHealth(-1);
    map->transportPass(*player);
    // Two neighbours go in one pass, so removing the first must not skip the second.
    EXPECT_TRUE(player->Transport.empty());
    ASSERT_EQ(map->openDialoguesData.size(), 2u);
    EXPECT_NE(map->openDialoguesData[0].altVar.find("BROKE DOWN"), std::string::npos);
    // Searching backwards from position 0 matches only at the very start: the report opens with
    // the given name in capitals, and SHE follows from gender 2.
    EXPECT_EQ(map->openDialoguesData[1].altVar.rfind("DUSK IS DEAD. SHE", 0), 0u);
}

} // namespace
} // namespace q2::testing
