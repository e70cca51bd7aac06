#include "IsoEngine/entities/WeaponsData.h"
#include "caravan_ops_fixture.h"

namespace q2::testing {
namespace {

// Rows of the shipped catalogue, as item types.
constexpr int pistol = 21; // Weapons row 20, caliber 1, basic load 5
constexpr int pistolB = 138; // Weapons row 36, the same weapon type
constexpr int smg = 24; // Weapons row 23, caliber 1, basic load 10
constexpr int rifle = 22; // Weapons row 21, caliber 2, basic load 3
constexpr int rifleB = 125; // Weapons row 33, another rifle type
constexpr int knife = 2; // Weapons row 1
constexpr int knifeB = 3; // Weapons row 2, the same weapon type
constexpr int club = 4; // Weapons row 3
constexpr int grenade = 28; // Weapons row 27
constexpr int roundsCal1 = 29;
constexpr int roundsCal2 = 32;
constexpr int roundsCal8 = 126;
constexpr int scope = 47; // Attachments row 1: rifles
constexpr int laser = 216; // Attachments row 5: pistols and rifles, 1 battery
constexpr int bigScope = 220; // Attachments row 6: rifles, 4 batteries
constexpr int battery = 219;
constexpr int helmet = 153; // Armor row 23, head, armour 8
constexpr int vest = 92; // Armor row 14, body, armour 6

int row(int itemType) { return Item(itemType).subCategory(); }

using CaravanSharing = CaravanOpsTest;

double inUse(const Caravan& c, int type) {
    const Item* s = c.findCargo(type);
    return s ? s->inUse : 0;
}

double carried(const Character& p, int type) {
    double n = 0;
    for (const auto& e : p.equipment)
        if (e->type == type) n += e->_amount;
    return n;
}

TEST_F(CaravanSharing, RiflesAreOfferedOnlyAsFarAsRoundsAllow) {
    const struct {
        double rounds;
        int armed;
    } table[] = {{7, 2}, {4, 1}, {1, 1}, {0, 0}};
    for (const auto& t : table) {
        SetUp();
        Character& a = addPerson(1);
        Character& b = addPerson(2);
        caravan->addCargo(rifle, 2);
        if (t.rounds > 0) caravan->addCargo(roundsCal2, t.rounds);
        caravan->distributeWeapons();
        const int armed = (a.weapons[0] == row(rifle)) + (b.weapons[0] == row(rifle));
        EXPECT_EQ(armed, t.armed) << t.rounds << " rounds";
        EXPECT_EQ(inUse(*caravan, rifle), t.armed);
    }
}

TEST_F(CaravanSharing, SecondWeaponRules) {
    const struct {
        std::vector<int> stock;
        std::array<int, 2> weapons;
    } table[] = {
        {{pistol, pistol}, {pistol, 0}}, // never the same row twice
        {{knife, knifeB}, {knifeB, 0}}, // never two of one melee type
        {{knife, club}, {knife, club}}, // two melee kinds may go together
        {{pistol, knife, club}, {pistol, knife}}, // another group is preferred
        {{pistol, pistolB}, {pistolB, pistol}}, // two ranged rows of one type may
    };
    for (const auto& t : table) {
        SetUp();
        Character& p = addPerson(1);
        for (int type : t.stock) caravan->addCargo(type, 1);
        caravan->addCargo(roundsCal1, 40);
        caravan->distributeWeapons();
        const std::array<int, 2> expected{t.weapons[0] ? row(t.weapons[0]) : 0, t.weapons[1] ? row(t.weapons[1]) : 0};
        EXPECT_EQ(p.weapons, expected) << "first stock item " << t.stock[0];
        for (int type : t.stock) EXPECT_EQ(inUse(*caravan, type), carried(p, type)) << type;
    }
}

TEST_F(CaravanSharing, GrenadesGoFirstAsWeaponsThenAsRounds) {
    Character& p = addPerson(1);
    caravan->addCargo(grenade, 7);
    caravan->distributeWeapons();
    EXPECT_EQ(p.weapons[0], row(grenade));
    EXPECT_EQ(p.grenadeAmounts[0], 1);
    caravan->distributeAmmo();
    EXPECT_EQ(p.grenadeAmounts[0], 7);
    EXPECT_EQ(inUse(*caravan, grenade), 7);
    EXPECT_EQ(carried(p, grenade), 7);
}

TEST_F(CaravanSharing, RoundsFollowEachSlotsPartThenKeepFlowing) {
    const struct { double rounds, pistolRounds, smgRounds; } table[] = {{9, 3, 6}, {10, 4, 6}};
    for (const auto& t : table) {
        SetUp();
        Character& a = addPerson(1);
        Character& b = addPerson(2);
        a.generalBattleExperience = b.generalBattleExperience = 0; // drawn at generation; it moves maxAP
        ASSERT_EQ(a.maxAP(), b.maxAP());
        a.weapons = {row(pistol), 0}; // a part of 5 per action point
        b.weapons = {row(smg), 0}; // and of 10
        caravan->addCargo(roundsCal1, t.rounds);
        caravan->distributeAmmo();
        EXPECT_EQ(carried(a, roundsCal1), t.pistolRounds);
        EXPECT_EQ(carried(b, roundsCal1), t.smgRounds);
        EXPECT_EQ(inUse(*caravan, roundsCal1), t.rounds);
    }
}

TEST_F(CaravanSharing, AttachmentsFillEmptySlotsFirstOneOfEachKind) {
    Character& p = addPerson(1);
    caravan->addCargo(rifle, 1);
    caravan->addCargo(rifleB, 1);
    caravan->addCargo(roundsCal2, 20);
    caravan->addCargo(roundsCal8, 20);
    caravan->addCargo(scope, 2);
    caravan->addCargo(laser, 1);
    caravan->distributeWeapons();
    ASSERT_NE(p.weapons[1], 0);
    ASSERT_EQ(p.attachments[0].size(), 1u);
    ASSERT_EQ(p.attachments[1].size(), 1u);
    EXPECT_NE(p.attachments[0][0], p.attachments[1][0]); // one scope and one laser
    EXPECT_EQ(inUse(*caravan, scope), 1);
    EXPECT_EQ(inUse(*caravan, laser), 1);

    // Sharing out again returns everything first and ends the same way.
    caravan->distributeWeapons();
    EXPECT_EQ(inUse(*caravan, scope), carried(p, scope));
    EXPECT_EQ(inUse(*caravan, laser), 1);
}

TEST_F(CaravanSharing, WithoutArmedCrewOnlyAttachmentsAndBatteriesMove) {
    Character& prisoner = addPerson(3);
    prisoner.weapons = {row(rifle), 0};
    caravan->addCargo(pistol, 1);
    caravan->addCargo(roundsCal1, 10);
    caravan->addCargo(helmet, 1);
    caravan->addCargo(laser, 1);
    caravan->addCargo(battery, 2);
    caravan->distributeWeapons();
    caravan->distributeAmmo();
    caravan->distributeArmor();
    EXPECT_EQ(prisoner.weapons[0], row(rifle));
    EXPECT_EQ(inUse(*caravan, pistol) + inUse(*caravan, roundsCal1) + inUse(*caravan, helmet), 0);
    EXPECT_EQ(prisoner.attachments[0], std::vector<int>{row(laser)});
    EXPECT_EQ(carried(prisoner, battery), 1);
}

TEST_F(CaravanSharing, BatteriesGoByPersonValueAndSkipNeedsTooLarge) {
    CharacterSettings strong = plainSettings();
    strong.physical = 9;
    Character& rich = addPerson(1, strong);
    Character& poor = addPerson(4);
    ASSERT_GT(rich.price(), poor.price());
    rich.attachments[0] = {row(bigScope)};
    poor.attachments[0] = {row(laser)};
    caravan->addCargo(battery, 3);
    caravan->distributeAmmo();
    EXPECT_EQ(carried(rich, battery), 0);
    EXPECT_EQ(carried(poor, battery), 1);
    EXPECT_EQ(inUse(*caravan, battery), 1);

    game.distributeBatteries = false;
    caravan->addCargo(battery, 5);
    caravan->distributeAmmo();
    EXPECT_EQ(carried(poor, battery), 1);
    EXPECT_EQ(carried(rich, battery), 0);
}

TEST_F(CaravanSharing, ArmourGivesTheBestPieceThenTheMissingKind) {
    Character& p = addPerson(1);
    caravan->addCargo(helmet, 1);
    caravan->addCargo(vest, 1);
    caravan->distributeArmor();
    EXPECT_EQ(p.Headgear, row(helmet));
    EXPECT_EQ(p.Jacket, row(vest));
    caravan->addCargo(helmet, 1);
    caravan->distributeArmor();
    EXPECT_EQ(inUse(*caravan, helmet), 1);
    EXPECT_EQ(carried(p, helmet), 1);
}

TEST_F(CaravanSharing, CartsGoToAnimalsThatCanDrawThem) {
    TransportUnit& camel = addUnit(1); // capacity 50
    TransportUnit& heavy = addUnit(12); // 50 x 3 - 150 is not above 0
    TransportUnit& light = addUnit(2);
    ASSERT_DOUBLE_EQ(camel.capacity(), 50);
    caravan->distributeTransport();
    EXPECT_EQ(heavy.attachedTo, nullptr);
    EXPECT_EQ(light.attachedTo, &camel);
    EXPECT_EQ(camel.cart, &light);
    EXPECT_TRUE(caravan->hasUnattachedCarts());

    TransportUnit& horse = addUnit(7);
    caravan->distributeTransport(false); // keeps the pair and hooks the loose ones
    EXPECT_EQ(light.attachedTo, &camel);
    EXPECT_EQ(heavy.attachedTo, &horse);
    caravan->distributeTransport(); // starts over: the strongest animal takes the biggest cart
    EXPECT_EQ(heavy.attachedTo, &horse);

    TransportUnit& truck = addUnit(3);
    seat(truck, &light); // a carried cart is hooked to nobody
    caravan->distributeTransport();
    EXPECT_EQ(light.attachedTo, nullptr);
    EXPECT_FALSE(caravan->hasUnattachedCarts());
}

TEST_F(CaravanSharing, AnAnimalThatLosesItsCartShedsTheRidersItCannotTake) {
    TransportUnit& camel = addUnit(1); // capacity 50, one seat of its own
    TransportUnit& horse = addUnit(7); // the stronger: takes the only cart
    TransportUnit& wagon = addUnit(10); // three seats
    camel.cart = &wagon;
    wagon.attachedTo = &camel;
    Character& first = addPerson(1);
    Character& second = addPerson(1);
    seat(camel, &first);
    seat(camel, &second);
    caravan->distributeTransport();
    EXPECT_EQ(horse.cart, &wagon);
    EXPECT_EQ(second.passengerIn, nullptr); // the last seated leaves first
    EXPECT_LE(camel.passengerSpacesOccupied(), camel.maxPassengersWithCart());
    EXPECT_LE(camel.passengersWeight(), camel.capacityWithCart());
}

} // namespace
} // namespace q2::testing
