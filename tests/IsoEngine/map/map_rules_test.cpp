/*
 * Checks the travel map's rules as plain calculations, without a stage or simulated input.
 * MapMode's static functions are called directly: mouseZone with coordinates, counterFigure with
 * odd numbers and lampStates with a small caravan. The lamp tests change the caravan's cargo,
 * people or transport step by step and ask for the lamps again after each change, so later checks
 * in a test build on the earlier ones.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"

namespace q2 {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(MapZones, EachRectangleIsOpenAtLeftAndTopAndClosedAtRightAndBottom) {
    struct Case {
        double x, y;
        int zone;
    };
    // The side panel's zones leave out their left and top edges and take in the right and bottom
    // ones: x 690 is outside the water counter, 690.5 and 860 are in it. Neighbours therefore meet
    // without overlap, as at 710 and 710.5. The map view works the other way round, with 0 inside
    // and 650 and 495 outside. Around (325, 247) the caravan's zone reaches 14 but not 15.
    const Case cases[] = {
        // the map view and the caravan, measured from (325, 247)
        {0, 0, 1},
        {649.9, 494.9, 1},
        {325, 247 - 14, 2},
        {325, 247 - 15, 1},
        {325 + 14, 247, 2},
        {325 + 15, 247, 1},
        {650, 300, 0},
        {-1, 10, 0},
        {650, 10, 0},
        {325, 495, 0},
        // the water counter's four edges
        {690, 100, 0},
        {690.5, 100, 10},
        {860, 100, 10},
        {860.5, 100, 0},
        {700, 95, 0},
        {700, 95.5, 10},
        {700, 115, 10},
        {700, 115.5, 11},
        // options button against the first speed button, and the rest of the bottom row
        {710, 460, 25},
        {710.5, 460, 26},
        {741, 460, 26},
        {771, 460, 27},
        {800, 460, 28},
        {830, 460, 29},
        {830.5, 460, 0},
        {700, 445, 0},
        {700, 495, 25},
        // lamps, cargo displays, date, switches
        {700, 250, 17},
        {750, 250, 18},
        {800, 250, 19},
        {850, 250, 20},
        {700, 300, 21},
        {700, 330, 22},
        {700, 280, 23},
        {800, 400, 24},
        {690, 60, 30},
        {720, 60, 31},
        {750, 60, 32},
        {710, 60, 0},
        {701, 81, 30},
        {686, 60, 0},
        {750, 46, 0},
        {NaN, 100, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(MapMode::mouseZone(c.x, c.y), c.zone) << c.x << ", " << c.y;
}

TEST(MapCounters, OddFiguresShowNought) {
    EXPECT_EQ(MapMode::counterFigure(NaN), 0);
    EXPECT_EQ(MapMode::counterFigure(inf), 0);
    EXPECT_EQ(MapMode::counterFigure(-inf), 0);
    EXPECT_EQ(MapMode::counterFigure(-3), 0);
    EXPECT_EQ(MapMode::counterFigure(12.7), 12.7);
}

constexpr int camel = 1, handcart = 2, truck = 3;
constexpr int water = 1, medicine = 63, fuel = 64, jerky = 67;

// A caravan with one person, one jerky and one medicine but no water, so the water lamp starts lit
// and the food lamp dark.
class MapLamps : public ::testing::Test {
protected:
    MapLamps() {
        caravan->addPerson(std::make_shared<Character>(CharacterSettings{}));
        caravan->addCargo(jerky, 1);
        caravan->addCargo(medicine, 1);
    }
    std::array<bool, 13> lamps(double consumption = 0, double production = 0, bool carts = false,
                               bool drivers = false) {
        return MapMode::lampStates(*caravan, consumption, production, carts, drivers);
    }
    // Relies on addTransport putting the new unit last. The list holds pointers, so the reference
    // stays good when further units are added.
    TransportUnit& unit(int type) {
        caravan->addTransport(type);
        return *caravan->Transport.back();
    }
    // Declared before the caravan, which takes its address: members are built in this order and
    // destroyed in reverse.
    GameData game;
    std::shared_ptr<Caravan> caravan = std::make_shared<Caravan>(0, nullptr, &game);
};

TEST_F(MapLamps, SupplyLampsNeedTheNeed) {
    auto lit = lamps();
    EXPECT_TRUE(lit[1]) << "no water";
    EXPECT_FALSE(lit[2]) << "food on board";
    EXPECT_FALSE(lit[4]) << "no forage but no animal either";
    EXPECT_FALSE(lit[5]) << "no fuel but no vehicle either";
    EXPECT_FALSE(lit[7]);

    caravan->reduceCargo(medicine, 1);
    // Whether one person needs medicine depends on the caravan's own figures, so the lamp is
    // compared with them instead of a fixed answer.
    EXPECT_EQ(lamps()[3], caravan->totalMedicineConsumption() > 0) << "no medicine lights only when some is needed";

    unit(camel);
    unit(truck);
    lit = lamps();
    EXPECT_TRUE(lit[4]);
    EXPECT_TRUE(lit[5]);
    caravan->addCargo(fuel, 10);
    EXPECT_FALSE(lamps()[5]);
}

TEST_F(MapLamps, HealthLampsLightBelowATenth) {
    Character& person = *caravan->People[0];
    person.setHP(person.maxHP() * 0.11);
    EXPECT_FALSE(lamps()[8]);
    // A person set to a tenth of the maximum already lights the lamp, whereas an animal at exactly
    // a tenth does not.
    person.setHP(person.maxHP() * 0.1);
    EXPECT_TRUE(lamps()[8]);

    TransportUnit& animal = unit(camel);
    animal.setHealth(animal.maxHealth() * 0.1);
    EXPECT_FALSE(lamps()[9]) << "exactly a tenth is not below it";
    animal.setHealth(animal.maxHealth() * 0.09);
    EXPECT_TRUE(lamps()[9]);
    EXPECT_FALSE(lamps()[10]) << "an animal is no cart";

    TransportUnit& cart = unit(handcart);
    cart.setHealth(cart.maxHealth() * 0.05);
    EXPECT_TRUE(lamps()[10]);
}

TEST_F(MapLamps, ElectricityTransportAndLoadLamps) {
    EXPECT_TRUE(lamps(5, 4)[6]);
    EXPECT_FALSE(lamps(4, 4)[6]);
    // Comparisons with NaN are false, so unknown figures must leave the electricity lamp dark.
    EXPECT_FALSE(lamps(NaN, NaN)[6]);
    EXPECT_FALSE(lamps()[11]);
    EXPECT_TRUE(lamps(0, 0, true, false)[11]);
    EXPECT_TRUE(lamps(0, 0, false, true)[11]);

    EXPECT_FALSE(lamps()[12]);
    // The amount added exceeds the capacity by ten, on top of what is already on board.
    caravan->addCargo(jerky, caravan->maxCargo() + 10);
    EXPECT_TRUE(lamps()[12]);
}

} // namespace
} // namespace q2
