/*
 * Follows items as a person takes, spends, hands back and unequips them. A carried unit is counted
 * twice, in the person's equipment and as in use in the caravan's cargo, and loaded rounds are
 * also counted as in use in the carried stack. Tests therefore set up both sides with give, act on
 * the person, and call expectInStep to compare the counts. Weapon slots, attachments and armour
 * hold catalogue rows, while equipment and cargo hold item types, so one item has two different
 * numbers.
 */
#include <vector>

#include <gtest/gtest.h>

#include "IsoEngine/entities/WeaponsData.h"

#include "character_equipment_fixture.h"

namespace q2 {
namespace {

using namespace q2::testing;

class CharacterEquipment : public EquipmentTest {
protected:
    // A stack that runs out is removed from the cargo, so a missing one reads as 0 here and in
    // cargoInUse.
    double cargoAmount(int type) const {
        const Item* s = caravan.findCargo(type);
        return s ? s->amount() : 0;
    }
    double cargoInUse(int type) const {
        const Item* s = caravan.findCargo(type);
        return s ? s->inUse : 0;
    }
};

TEST_F(CharacterEquipment, AddingKeepsOneStackPerType) {
    Item given(breadItem, 2);
    person->addItemToEquipment(given);
    // The flag marks the added units as in use: 2 free and 3 in use make one stack of 5 with 3 in
    // use.
    person->addItemToEquipment(Item(breadItem, 3), true);
    ASSERT_EQ(person->equipment.size(), 1u);
    EXPECT_EQ(carriedAmount(breadItem), 5);
    EXPECT_EQ(carriedInUse(breadItem), 3);
    // The equipment holds an Item of its own, not the caller's local object.
    EXPECT_NE(person->equipment[0].get(), &given);
    person->addItemToEquipment(Item(smallKit, 1), true);
    EXPECT_EQ(carriedInUse(smallKit), 1);
    EXPECT_TRUE(caravan.Cargo.empty()); // the cargo is the caller's business
}

TEST_F(CharacterEquipment, ReducingSpendsOrFreesTheCargoUnits) {
    // The cargo now holds 3 kits, 1 of them in use; spending that one leaves 2, all free.
    give(smallKit, 1, 2);
    person->reduceItemFromEquipment(smallKit, 1); // spent: gone from the caravan too
    EXPECT_EQ(carried(smallKit), nullptr);
    EXPECT_EQ(cargoAmount(smallKit), 2);
    EXPECT_EQ(cargoInUse(smallKit), 0);
    expectInStep("spent");

    give(largeKit, 2, 1);
    // With the last flag set the cargo keeps its 3 kits and only the count in use drops, from 2 to
    // 1.
    person->reduceItemFromEquipment(largeKit, 1, false, true); // handed back
    EXPECT_EQ(carriedAmount(largeKit), 1);
    EXPECT_EQ(cargoAmount(largeKit), 3);
    EXPECT_EQ(cargoInUse(largeKit), 1);
    expectInStep("handed back");

    // The caravan side runs even when the person has no such stack.
    caravan.addCargo(breadItem, 4, true);
    // Handing back takes the 4 in use down to 3 and leaves the amount at 4; the spending after it
    // lowers both, to 3 and 2. expectInStep would fail here, because the person carries no bread
    // to match the units in use.
    person->reduceItemFromEquipment(breadItem, 1, false, true);
    EXPECT_EQ(cargoInUse(breadItem), 3);
    person->reduceItemFromEquipment(breadItem, 1);
    EXPECT_EQ(cargoAmount(breadItem), 3);
    EXPECT_EQ(cargoInUse(breadItem), 2);

    person->caravan = nullptr; // a person of no caravan only loses the units
    person->reduceItemFromEquipment(largeKit, 1);
    EXPECT_EQ(carried(largeKit), nullptr);
}

TEST_F(CharacterEquipment, AShotLeavesMagazineEquipmentAndCargo) {
    person->weapons[0] = pistolRow;
    give(pistolRoundsA, 8);
    ASSERT_TRUE(person->reload(0));
    for (int shot = 0; shot < 8; ++shot) {
        // The magazine is lowered first, then the stack with the flag for rounds in use. After the
        // first shot the magazine, the carried stack and the cargo all stand at 7, with every
        // round in use.
        person->loadedAmmo[0]->setAmount(person->loadedAmmo[0]->amount() - 1);
        person->reduceItemFromEquipment(pistolRoundsA, 1, true);
        expectInStep("shot " + std::to_string(shot));
    }
    EXPECT_EQ(carried(pistolRoundsA), nullptr);
    EXPECT_EQ(caravan.findCargo(pistolRoundsA), nullptr);
    // The magazine is empty after eight shots, so there is nothing to free.
    EXPECT_FALSE(person->unloadWeapon(0));
}

TEST_F(CharacterEquipment, UnequippingThrownWeaponsEmptiesSlotsInOrder) {
    person->weapons = {grenadeRow, grenadeRow};
    person->grenadeAmounts = {3, 2};
    give(grenadeItem, 5);
    // The first slot gives its 3 and is cleared; the fourth grenade comes from the second slot,
    // which keeps its weapon and 1 grenade.
    person->unequip(grenadeItem, 4);
    EXPECT_EQ(person->weapons[0], 0);
    EXPECT_EQ(person->grenadeAmounts[0], 0);
    EXPECT_EQ(person->weapons[1], grenadeRow);
    EXPECT_EQ(person->grenadeAmounts[1], 1);
    EXPECT_EQ(carriedAmount(grenadeItem), 1);
    EXPECT_EQ(cargoAmount(grenadeItem), 5); // back in the caravan, free
    expectInStep("grenades");
}

TEST_F(CharacterEquipment, UnequippingOneOfTwoRiflesEmptiesTheFirstSlotOnly) {
    person->weapons = {rifleRow, rifleRow};
    person->attachments[0] = {3}; // the rifle scope goes with the weapon that left
    give(rifleItem, 2);
    give(rifleScopeItem, 1);
    person->unequip(rifleItem, 1);
    EXPECT_EQ(person->weapons[0], 0);
    EXPECT_EQ(person->weapons[1], rifleRow);
    // A removed attachment leaves a 0 in its position; the list doesn't get shorter.
    EXPECT_EQ(person->attachments[0], std::vector<int>{0});
    EXPECT_EQ(carried(rifleScopeItem), nullptr);
    EXPECT_EQ(cargoInUse(rifleScopeItem), 0);
    expectInStep("rifle");
}

TEST_F(CharacterEquipment, UnequippingAttachmentsArmourAndRounds) {
    person->weapons = {pistolRow, rifleRow};
    person->attachments[0] = {5};
    person->attachments[1] = {5, 3};
    give(laserItem, 2);
    give(rifleScopeItem, 1);
    // Both weapons have a laser and one is taken, so the first slot loses it and the second keeps
    // its own.
    person->unequip(laserItem, 1);
    EXPECT_EQ(person->attachments[0], std::vector<int>{0});
    EXPECT_EQ(person->attachments[1], (std::vector<int>{5, 3}));
    expectInStep("laser");

    person->Jacket = 1;
    person->Headgear = 10;
    give(bodyArmourItem, 1);
    give(helmetItem, 1);
    // The item type leads to the armour row and its body part, so only the jacket is cleared and
    // the helmet stays on.
    person->unequip(bodyArmourItem, 1);
    EXPECT_EQ(person->Jacket, 0);
    EXPECT_EQ(person->Headgear, 10);
    person->unequip(helmetItem, 1);
    EXPECT_EQ(person->Headgear, 0);
    expectInStep("armour");

    give(pistolRoundsA, 10);
    give(pistolRoundsB, 10);
    person->selectedAmmo[0] = pistolRoundsA;
    person->unequip(pistolRoundsA, 10);
    // The chosen rounds are gone, so the choice moves to the other carried stack of the same
    // caliber.
    EXPECT_EQ(person->selectedAmmo[0], pistolRoundsB);
    expectInStep("rounds");

    const auto before = person->equipment.size();
    // Types of 0 and below name no item and must change nothing.
    person->unequip(0, 1);
    person->unequip(-3, 1);
    EXPECT_EQ(person->equipment.size(), before);
}

TEST_F(CharacterEquipment, AttachmentsThatDoNotFitGoBackToTheCaravan) {
    person->weapons = {rifleRow, pistolRow};
    person->attachments[0] = {2, 3}; // the pistol scope does not fit a rifle
    person->attachments[1] = {5}; // the laser fits a pistol
    give(pistolScopeItem, 1);
    give(rifleScopeItem, 1);
    give(laserItem, 1);
    person->checkAttachmentsCompatibility();
    // The misfit becomes 0 in place, so the rifle scope keeps position 1. The pistol scope returns
    // to the cargo as a free unit.
    EXPECT_EQ(person->attachments[0], (std::vector<int>{0, 3}));
    EXPECT_EQ(person->attachments[1], std::vector<int>{5});
    EXPECT_EQ(carried(pistolScopeItem), nullptr);
    EXPECT_EQ(cargoAmount(pistolScopeItem), 1);
    expectInStep("checked");

    person->weapons[1] = 0; // an empty slot keeps nothing
    person->checkAttachmentsCompatibility();
    EXPECT_EQ(person->attachments[1], std::vector<int>{0});
    EXPECT_EQ(carried(laserItem), nullptr);
    expectInStep("empty slot");
}

TEST_F(CharacterEquipment, BatteriesGoToAttachmentsInSlotAndPositionOrder) {
    person->attachments[0] = {6, 5}; // 4 batteries, then 1
    person->attachments[1] = {5};
    struct Case {
        double batteries;
        std::vector<bool> slot0, slot1;
    };
    // Four batteries all go to the scope and leave none for either laser; six cover 4 + 1 + 1. The
    // second position of slot 1 has no attachment and reads true even with no batteries, since
    // nothing there needs power.
    const Case cases[] = {
        {3, {false, true}, {true, true}}, // the scope is skipped, both lasers fed, one left
        {4, {true, false}, {false, true}},
        {6, {true, true}, {true, true}},
        {0, {false, false}, {false, true}},
    };
    for (const Case& c : cases) {
        // Starts each case from nothing, or the batteries of earlier cases would add up in one
        // stack.
        person->equipment.clear();
        if (c.batteries > 0) person->addItemToEquipment(Item(Character::chargedBattery, c.batteries));
        const AttachmentsBatteryStatus status = person->attachmentsBatteryStatus();
        EXPECT_EQ(status[0], c.slot0) << c.batteries;
        EXPECT_EQ(status[1], c.slot1) << c.batteries;
    }
}

TEST_F(CharacterEquipment, AttachmentEffectsFollowTheFireMode) {
    person->weapons[0] = rifleRow;
    person->attachments[0] = {3, 5}; // a scope of 2 and a laser of 1
    give(Character::chargedBattery, 1);
    struct Case {
        int mode;
        double accuracy;
    };
    // The two bonuses are never summed to 3: mode 0 takes the laser's 1, modes 1 and 2 the scope's
    // 2.
    const Case powered[] = {{0, 1}, {1, 2}, {2, 2}};
    for (const Case& c : powered) {
        person->currModes[0] = c.mode;
        EXPECT_EQ(person->attachmentsEffects(0).accuracy, c.accuracy) << c.mode;
    }
    // Without its battery the laser gives nothing, and the scope doesn't count in mode 0, so the
    // accuracy falls to 0.
    person->reduceItemFromEquipment(Character::chargedBattery, 1);
    person->currModes[0] = 0;
    const AttachmentEffects dark = person->attachmentsEffects();
    EXPECT_EQ(dark.accuracy, 0);
    EXPECT_EQ(dark.ap, 0);
    EXPECT_EQ(dark.spread, 0);
}

} // namespace
} // namespace q2
