#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "IsoEngine/entities/WeaponsData.h"

#include "character_equipment_fixture.h"

namespace q2 {
namespace {

using namespace q2::testing;

class CharacterWeapons : public EquipmentTest {
protected:
    void arm(int slot, int weaponRow) { person->weapons[std::size_t(slot)] = weaponRow; }
};

TEST_F(CharacterWeapons, ModeCostsAndReloadCostOfThePistol) {
    arm(0, pistolRow);
    EXPECT_EQ(person->weaponModeAP(2), 6);
    EXPECT_TRUE(std::isnan(person->weaponModeAP(3)));
    EXPECT_TRUE(std::isnan(person->weaponModeAP(-1)));
    EXPECT_EQ(person->currentWeaponReloadAP(), 3);

    person->currModes[0] = 2;
    EXPECT_EQ(person->weaponModeAP(), 6); // the slot's chosen mode
    EXPECT_EQ(person->weaponModeAP(0), 3); // an explicit 0 is a mode
    EXPECT_TRUE(std::isnan(person->weaponModeAP(0, 2)));

    person->armDamage = true;
    EXPECT_EQ(person->weaponModeAP(2), 12);
    EXPECT_EQ(person->currentWeaponReloadAP(), 6);
}

TEST_F(CharacterWeapons, AModeIndexLeftPastTheEndFallsBackToTheFirstMode) {
    person->currModes[0] = 4; // left by a weapon with more modes; fists have two
    const WeaponMode* mode = person->currentWeaponMode();
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(person->currModes[0], 0);
    EXPECT_EQ(mode, &WeaponsData::WeaponTypes[0]->modes[0]);
}

TEST_F(CharacterWeapons, AnEmptySlotFightsWithFists) {
    give(pistolRoundsA, 10);
    person->selectedAmmo[0] = pistolRoundsA;
    EXPECT_EQ(person->currentWeaponData(), WeaponsData::Weapons[0]);
    EXPECT_EQ(person->currentWeaponType(), WeaponsData::WeaponTypes[0]);
    EXPECT_EQ(person->currentWeaponReloadAP(), 0);
    EXPECT_FALSE(person->reload());
    EXPECT_EQ(person->currentAmmo()->type, 0);
    EXPECT_EQ(person->currentAmmo()->amount(), 0);
    EXPECT_EQ(person->currentAmmoData(), nullptr);
    EXPECT_TRUE(person->currentWeaponIsUsable());
    person->updateSelectedAmmo();
    EXPECT_EQ(person->selectedAmmo[0], 0);
    EXPECT_EQ(person->currentWeaponAnimationType(), 0);
}

TEST_F(CharacterWeapons, AnimationTypeOfEachSlot) {
    arm(0, pistolRow);
    arm(1, grenadeRow);
    EXPECT_EQ(person->slotAnimationType(0), *WeaponsData::AnimationTypes[20]);
    EXPECT_EQ(person->slotAnimationType(1), 7); // thrown kind without a weapon picture
    person->currSlot = 1;
    EXPECT_EQ(person->currentWeaponAnimationType(), 7);
    EXPECT_EQ(person->slotAnimationType(2), 0);
}

// Two pistols draw on one stack; every step keeps the cargo and magazines in step.
TEST_F(CharacterWeapons, TwoSlotsShareOneStackOfRounds) {
    arm(0, pistolRow);
    arm(1, pistolRow);
    give(pistolRoundsA, 10, 5);

    EXPECT_TRUE(person->reload(0));
    EXPECT_EQ(magazine(0), 8);
    expectInStep("first slot");

    EXPECT_TRUE(person->reload(1)); // only 2 rounds were free
    EXPECT_EQ(magazine(1), 2);
    EXPECT_EQ(person->selectedAmmo[1], 0); // none of the stack is free any more
    EXPECT_EQ(carriedInUse(pistolRoundsA), 10);
    expectInStep("second slot");

    // A shot as the battle fires it.
    person->loadedAmmo[0]->setAmount(7);
    person->reduceItemFromEquipment(pistolRoundsA, 1, true);
    EXPECT_EQ(caravan.findCargo(pistolRoundsA)->amount(), 14);
    expectInStep("a shot");

    // The battle's end frees what is left in the magazines.
    EXPECT_TRUE(person->unloadWeapon(0));
    EXPECT_TRUE(person->unloadWeapon(1));
    EXPECT_EQ(carriedInUse(pistolRoundsA), 0);
    EXPECT_EQ(magazine(0), 0); // the magazine stays, empty
    expectInStep("unloaded");
    EXPECT_FALSE(person->unloadWeapon(0));
}

TEST_F(CharacterWeapons, ReloadTopsUpSwapsOrRefuses) {
    arm(0, pistolRow);
    give(pistolRoundsA, 20);
    give(pistolRoundsB, 6);

    // Three rounds of the chosen type go back and eight come out.
    person->selectedAmmo[0] = pistolRoundsA;
    person->loadedAmmo[0] = std::make_shared<Item>(pistolRoundsA, 3);
    carried(pistolRoundsA)->inUse = 3;
    EXPECT_TRUE(person->reload(0));
    EXPECT_EQ(magazine(0), 8);
    EXPECT_EQ(carriedInUse(pistolRoundsA), 8);
    expectInStep("topped up");

    // A full magazine of the chosen type needs nothing.
    const auto full = person->loadedAmmo[0];
    EXPECT_FALSE(person->reload(0));
    EXPECT_EQ(person->loadedAmmo[0], full);
    EXPECT_EQ(carriedInUse(pistolRoundsA), 8);

    // Another type chosen: A's rounds are freed and B is loaded.
    person->selectedAmmo[0] = pistolRoundsB;
    EXPECT_TRUE(person->reload(0));
    EXPECT_EQ(person->loadedAmmo[0]->type, pistolRoundsB);
    EXPECT_EQ(magazine(0), 6);
    EXPECT_EQ(carriedInUse(pistolRoundsA), 0);
    EXPECT_EQ(carriedInUse(pistolRoundsB), 6);
    EXPECT_EQ(person->selectedAmmo[0], pistolRoundsA); // B ran out of free rounds
    expectInStep("swapped");
}

TEST_F(CharacterWeapons, AChosenStackWithoutFreeRoundsLoadsAnEmptyMagazine) {
    arm(0, pistolRow);
    arm(1, pistolRow);
    give(pistolRoundsA, 8);
    ASSERT_TRUE(person->reload(1));
    person->selectedAmmo[0] = pistolRoundsA;
    EXPECT_TRUE(person->reload(0));
    ASSERT_NE(person->loadedAmmo[0], nullptr);
    EXPECT_EQ(person->loadedAmmo[0]->type, pistolRoundsA);
    EXPECT_EQ(magazine(0), 0);
    expectInStep("empty magazine");
}

TEST_F(CharacterWeapons, ReloadFindsNothingToLoad) {
    arm(0, pistolRow);
    EXPECT_FALSE(person->reload(0)); // nothing carried
    give(rifleRounds, 10);
    EXPECT_FALSE(person->reload(0)); // nothing of its caliber
    EXPECT_EQ(magazine(0), -1);
    arm(1, grenadeRow);
    give(grenadeItem, 2);
    EXPECT_FALSE(person->reload(1)); // a thrown kind takes no rounds
    EXPECT_FALSE(person->reload(2));
}

// A choice left from the weapon a slot held before must not put rifle rounds into a pistol.
TEST_F(CharacterWeapons, AChoiceOfAnotherCaliberIsMadeAgainBeforeLoading) {
    arm(0, pistolRow);
    give(rifleRounds, 10);
    give(pistolRoundsB, 10);
    person->selectedAmmo[0] = rifleRounds;
    EXPECT_TRUE(person->reload(0));
    EXPECT_EQ(person->loadedAmmo[0]->type, pistolRoundsB);
    EXPECT_EQ(carriedInUse(rifleRounds), 0);
    expectInStep("reloaded");
}

TEST_F(CharacterWeapons, AChoiceStaysWhileItsStackHasFreeRounds) {
    arm(0, pistolRow);
    give(pistolRoundsA, 10);
    give(pistolRoundsB, 10);
    person->selectedAmmo[0] = pistolRoundsB;
    person->updateSelectedAmmo(0);
    EXPECT_EQ(person->selectedAmmo[0], pistolRoundsB); // though A comes first

    carried(pistolRoundsB)->inUse = 10;
    person->updateSelectedAmmo(0);
    EXPECT_EQ(person->selectedAmmo[0], pistolRoundsA);

    // A dry stack of the choice is dropped from the equipment on the way.
    person->selectedAmmo[0] = pistolRoundsB;
    carried(pistolRoundsB)->setAmount(0);
    carried(pistolRoundsB)->inUse = 0;
    person->updateSelectedAmmo(0);
    EXPECT_EQ(carried(pistolRoundsB), nullptr);
    EXPECT_EQ(person->selectedAmmo[0], pistolRoundsA);

    arm(0, grenadeRow);
    person->updateSelectedAmmo(0);
    EXPECT_EQ(person->selectedAmmo[0], 0);
}

TEST_F(CharacterWeapons, AmmunitionChoiceWrapsAroundTheEquipment) {
    arm(0, pistolRow);
    give(pistolRoundsA, 5);
    give(breadItem, 2);
    give(pistolRoundsB, 5);
    give(rifleRounds, 5);
    person->selectedAmmo[0] = pistolRoundsA;

    person->changeSelectedAmmo(1, 0);
    EXPECT_EQ(person->selectedAmmo[0], pistolRoundsB);
    person->changeSelectedAmmo(1, 0); // past the rifle rounds and around the end
    EXPECT_EQ(person->selectedAmmo[0], pistolRoundsA);
    person->changeSelectedAmmo(-1, 0); // around the start
    EXPECT_EQ(person->selectedAmmo[0], pistolRoundsB);
    person->changeSelectedAmmo(0, 0);
    EXPECT_EQ(person->selectedAmmo[0], pistolRoundsB);
    EXPECT_FALSE(person->changeSelectedAmmo(1, 2));
    EXPECT_FALSE(person->changeSelectedAmmo(1, -1));

    // Stacks without free rounds are passed over.
    carried(pistolRoundsA)->inUse = 5;
    person->changeSelectedAmmo(1, 0);
    EXPECT_EQ(person->selectedAmmo[0], pistolRoundsB);
}

TEST_F(CharacterWeapons, AmmunitionChoiceWithOneStackOrNone) {
    arm(0, pistolRow);
    EXPECT_TRUE(person->changeSelectedAmmo(1, 0));
    EXPECT_EQ(person->selectedAmmo[0], 0);
    give(pistolRoundsA, 5);
    person->selectedAmmo[0] = pistolRoundsA;
    person->changeSelectedAmmo(1, 0);
    EXPECT_EQ(person->selectedAmmo[0], pistolRoundsA);
    person->changeSelectedAmmo(-1, 0);
    EXPECT_EQ(person->selectedAmmo[0], pistolRoundsA);
}

TEST_F(CharacterWeapons, UsabilityNeedsActionPointsAndRoundsToReload) {
    WeaponData slowPistol = *WeaponsData::Weapons[pistolRow];
    slowPistol.type = 12; // modes of 3, 5 and 6 AP; reloading takes 8
    WeaponsData::setWeapon(91, slowPistol);
    arm(0, 91);
    person->generalBattleExperience = 0;
    person->baseAgility = 1;
    person->setBattleMorale(15);
    ASSERT_EQ(person->maxAP(), 7);
    EXPECT_FALSE(person->currentWeaponIsUsable()); // nothing to load

    give(pistolRoundsA, 8);
    carried(pistolRoundsA)->inUse = 8; // all in the other slot: still a stack to reload from
    EXPECT_FALSE(person->currentWeaponIsUsable()); // but the reload costs more than 7
    person->setBattleMorale(50);
    ASSERT_EQ(person->maxAP(), 8);
    EXPECT_TRUE(person->currentWeaponIsUsable());

    person->setBattleMorale(15);
    person->loadedAmmo[0] = std::make_shared<Item>(pistolRoundsA, 1);
    EXPECT_TRUE(person->currentWeaponIsUsable()); // a round in the magazine needs no reload

    person->armDamage = true; // the cheapest mode now costs 6
    person->basePhysical = 1; // carries 8 kg
    give(breadItem, 5); // more than half the load: one point less
    ASSERT_EQ(person->maxAP(), 6);
    EXPECT_TRUE(person->currentWeaponIsUsable());
    person->setBattleMorale(5);
    EXPECT_FALSE(person->currentWeaponIsUsable());
}

// The money-firing gun loads from the caravan's money: it can fire while there is any.
TEST_F(CharacterWeapons, AMoneyFiringGunFiresTheCaravansMoney) {
    WeaponData gun = *WeaponsData::Weapons[pistolRow];
    gun.ammo = Character::moneyCaliber;
    WeaponsData::setWeapon(90, gun);
    AmmoData coin;
    coin.type = Character::moneyCaliber;
    WeaponsData::setAmmo(Character::moneyAmmoRow, coin);
    arm(0, 90);

    caravan.money = 1234.7;
    EXPECT_EQ(person->currentAmmo()->type, Character::moneyAmmoType);
    EXPECT_EQ(person->currentAmmo()->amount(), 1234);
    EXPECT_EQ(person->currentAmmoData(), WeaponsData::Ammo[Character::moneyAmmoRow]);
    EXPECT_TRUE(person->currentWeaponIsUsable());
    person->updateSelectedAmmo(0);
    EXPECT_EQ(person->selectedAmmo[0], Character::moneyAmmoType);
    EXPECT_FALSE(person->reload(0)); // no carried stack of money rounds

    caravan.money = 0.9;
    EXPECT_FALSE(person->currentWeaponIsUsable());
    person->caravan = nullptr;
    EXPECT_EQ(person->currentAmmo()->amount(), 0);
}

TEST_F(CharacterWeapons, ThrowingDistances) {
    struct Case {
        int weapon;
        double physical, experience, height, metres;
    };
    const Case cases[] = {
        {grenadeRow, 10, 0, 1.8, 27.198},
        {grenadeRow, 10, 100, 1.8, 34.875},
        {fireBombRow, 10, 0, 1.8, 14.355},
        {grenadeRow, 5, 0, 0, 12.755},
    };
    for (const Case& c : cases) {
        arm(0, c.weapon);
        person->basePhysical = c.physical;
        person->throwExperience = c.experience;
        EXPECT_NEAR(person->maxThrowDistance(c.height, std::numbers::pi / 4), c.metres, 0.0005)
            << c.weapon << " " << c.physical << " " << c.experience;
    }
}

TEST_F(CharacterWeapons, LookingDirection) {
    person->x = 100;
    person->y = 200;
    struct Case {
        double dx, dy, direction;
    };
    const Case cases[] = {{6, -5, 1}, {-6, 5, 3}, {0, 5, 2}, {5, -5, 0}, {-5, 5, 2}, {0, 0, 0}, {0, -1, 0}};
    for (const Case& c : cases) {
        person->direction = -1;
        person->lookAt(100 + c.dx, 200 + c.dy);
        EXPECT_EQ(person->direction, c.direction) << c.dx << "," << c.dy;
    }
}

TEST_F(CharacterWeapons, FriendOrFoe) {
    Character other(plainSettings());
    struct Case {
        double mine, theirs;
        bool friends;
    };
    const Case cases[] = {{1, 2, false}, {1, 3, true}, {3, 2, true}, {2, 2, true}, {1, 1, true}};
    for (const Case& c : cases) {
        person->band = c.mine;
        other.band = c.theirs;
        EXPECT_EQ(person->IFF(other), c.friends) << c.mine << "/" << c.theirs;
    }
}

TEST_F(CharacterWeapons, FirstAidKitChoice) {
    person->updateFirstAid();
    EXPECT_FALSE(person->hasFirstAid);
    EXPECT_EQ(person->selectedFirstAidAmount, 0);

    give(breadItem, 1);
    give(smallKit, 3);
    give(largeKit, 2);
    person->updateFirstAid();
    EXPECT_TRUE(person->hasFirstAid);
    EXPECT_EQ(person->selectedFirstAidType, smallKit);
    EXPECT_EQ(person->selectedFirstAidAmount, 3);

    person->firstAidStep(1);
    EXPECT_EQ(person->selectedFirstAidType, largeKit);
    EXPECT_EQ(person->selectedFirstAidAmount, 2);
    person->firstAidStep(0);
    EXPECT_EQ(person->selectedFirstAidType, largeKit);
    person->firstAidStep(1); // around the end, past the bread
    EXPECT_EQ(person->selectedFirstAidType, smallKit);
    person->firstAidStep(-1);
    EXPECT_EQ(person->selectedFirstAidType, largeKit);

    person->updateFirstAid(); // a kit still carried stays chosen
    EXPECT_EQ(person->selectedFirstAidType, largeKit);
    person->reduceItemFromEquipment(largeKit, 2);
    person->updateFirstAid();
    EXPECT_EQ(person->selectedFirstAidType, smallKit);
    person->firstAidStep(1); // the only kind comes back to itself
    EXPECT_EQ(person->selectedFirstAidType, smallKit);
    EXPECT_EQ(person->selectedFirstAidAmount, 3);
    expectInStep("kits");
}

} // namespace
} // namespace q2
