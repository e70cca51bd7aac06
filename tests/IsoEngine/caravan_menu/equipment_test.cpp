/*
 * Drives the caravan menu's equipment page, where picking a cargo stack chooses a target slot and
 * equipping moves it to the selected person, directly or through the number pad when a count is
 * needed. Equipped goods stay in the player's cargo; the stack's inUse must equal what all people
 * carry of that type, and most tests come back to this balance. Slots 0 and 1 take armour, 2 and 5
 * weapons, 3 and 4 the attachments of the first weapon, 6 and 7 those of the second. Tests that
 * alter catalogue rows rely on TearDown() to load them again.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Calculator.h"
#include "Interface/EngineText.h"
#include "Interface/List.h"
#include "Interface/ScrollableArea.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "caravan_menu_fixture.h"
#include "platform/media/Library.h"
#include "platform/text/TextUtil.h"

namespace q2 {
namespace {

using testing::CaravanMenuScreen;

// Shipped catalogue rows.
enum : int {
    // A person's weapons array stores the Weapons row, not the item number: rifleItem is 22, but
    // leader->weapons then holds 21.
    pistolItem = 21, // Weapons row 20, caliber 1
    rifleItem = 22, // row 21, caliber 2, 4.31 kg
    rifle35Item = 24, // row 23, caliber 1, 3.5 kg
    rifle3Item = 149, // row 42, 3 kg
    grenadeItem = 28, // row 27, thrown, 0.4 kg
    pistolRounds = 29, // 8.04 g at 360
    pistolRoundsB = 30,
    rifleRounds = 32,
    shotgunShells = 34, // six 5.67 g pellets at 386
    flamerFuel = 40,
    rocket = 41, // explosive
    jacketItem = 48,
    helmetItem = 57,
    pistolScope = 193, // suits pistols
    rifleScope = 214, // scope for rifles
    rifleScope2 = 47, // another scope for rifles
    laserItem = 216, // pistols and rifles, one battery
    battery = 219,
    fillerItem = 990, // a good of a chosen weight
};
constexpr int grenadeRow = 27;

class Equipment : public CaravanMenuScreen {
protected:
    // Several tests overwrite weapon, ammunition or item rows in shared tables. Reloading after
    // each test keeps such a change from reaching the next one; it runs after the base class has
    // taken its own state down.
    void TearDown() override {
        CaravanMenuScreen::TearDown();
        CatalogueLoader::reload();
    }
    std::shared_ptr<Item> cargo(int type, double amount = 1) {
        player->addCargo(type, amount);
        return stack(type);
    }
    std::shared_ptr<Item> stack(int type) const {
        for (const auto& s : player->Cargo)
            if (s->type == type) return s;
        return nullptr;
    }
    // A type without a stack counts as 0, so callers need no null check.
    double inUse(int type) const {
        const auto s = stack(type);
        return s ? s->inUse : 0;
    }
    // Returns the first stack of the type, so it relies on a person keeping one stack for each
    // type.
    double carried(const Character& p, int type) const {
        for (const auto& s : p.equipment)
            if (s->type == type) return s->amount();
        return 0;
    }
    // The page with the leader chosen and a stack picked.
    void show() { open(CaravanMenu::equipmentPage); }
    // As a click on its card does: the list keeps it selected over refreshes.
    void pick(int type) {
        // Cards are matched by the address of the stack, not by type. If the stack has no card,
        // the list keeps its old selection and only the menu is told of the item.
        auto& cards = menu->equipmentItemsList->finalList;
        for (std::size_t k = 0; k < cards.size(); ++k)
            if (cards[k].item.item() == stack(type).get()) menu->equipmentItemsList->selectedItem = int(k);
        menu->selectEquipmentItem(stack(type));
    }
    void equip(int type) {
        pick(type);
        // A missing button means that the item does not fit or is too heavy; the check ends this
        // helper before equipItem() is called.
        ASSERT_TRUE(menu->equipButton->visible) << type;
        menu->equipItem();
    }
    // Through the pad: the count confirmed, then the pad closed.
    void equipCount(int type, double count) {
        pick(type);
        menu->equipItem();
        ASSERT_TRUE(menu->calculator->visible) << type;
        // Confirming does not close the pad, so the close is a step of its own.
        menu->calculator->onDone(count);
        menu->calculator->close();
    }
    // Slots that can be chosen for the picked item are those whose picture reacts to clicks.
    std::vector<int> clickable() const {
        std::vector<int> slots;
        for (int k = 0; k < CaravanMenu::equipmentSlotCount; ++k)
            if (menu->equipmentSlots[std::size_t(k)].pic->buttonMode) slots.push_back(k);
        return slots;
    }
    // Fills the leader with a good so that `room` kg stay free.
    void leaveRoom(double room) {
        // The filler weighs what is free now minus the wanted rest: with 12 kg free and room 1 it
        // weighs 11 kg. Anything equipped later is not counted, so call this after the starting
        // equipment is on.
        GoodsType good;
        good.name = 1;
        good.weight = leader->availableCapacity() - room;
        good.price = 1;
        // The good's own row comes first, then the item entry that points to it as category 1; the
        // Item made below looks up both.
        Item::setGood(fillerItem, good);
        Item::setItem(fillerItem, 1, fillerItem);
        player->addCargo(fillerItem, 1, true);
        leader->addItemToEquipment(Item(fillerItem, 1));
    }
    std::string upper(int id) const { return rt::toUpper(Texts::fetch(id)); }
    // A row that is absent reads "(none)", which lets a test expect the absence as a plain value.
    std::string row(const std::string& name) const {
        const auto& list = menu->equipmentDescriptionList;
        const auto found = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.name == name; });
        return found != list.end() ? found->value : "(none)";
    }
};

TEST_F(Equipment, TheShownPageListsFightersAndEquippableCargo) {
    addPerson(PersonCategory::prisoner);
    addPerson(PersonCategory::mercenary);
    cargo(rifleItem);
    cargo(battery, 3);
    player->addCargo(1, 50); // water stays off the list
    show();
    // The leader and the mercenary can be equipped; the prisoner is left out.
    EXPECT_EQ(menu->equipmentPeopleList->finalList.size(), 2u);
    EXPECT_EQ(menu->selectedEquipmentPerson, leader);
    EXPECT_EQ(menu->equipmentItemsList->finalList.size(), 2u);
    EXPECT_TRUE(menu->equipmentSlots[2].pic->visible);
    EXPECT_TRUE(menu->equipmentItemPic->visible);
}

TEST_F(Equipment, WithoutAFighterNothingOfThePersonShowsAndTheTooltipKeepsItsState) {
    // With the leader turned into a slave nobody in the caravan may carry equipment, so no person
    // is selected.
    rebuild([](GameData& g) { g.Caravans[0]->People[0]->category = PersonCategory::slave; });
    cargo(rifleItem);
    show();
    EXPECT_EQ(menu->selectedEquipmentPerson, nullptr);
    EXPECT_FALSE(menu->equipmentSlots[2].pic->visible);
    EXPECT_FALSE(menu->equipmentButtons[0]->visible);
    EXPECT_FALSE(menu->equipButton->visible);
    // A value between hidden and fully shown would reveal any fading; with no person the hover
    // step has to leave it alone.
    menu->cursorInfo->alpha = 0.6;
    runner.step();
    EXPECT_DOUBLE_EQ(menu->cursorInfo->alpha, 0.6);
}

TEST_F(Equipment, ArmourGoesToItsOwnSlotAndReplacesTheOldPiece) {
    cargo(jacketItem, 2);
    cargo(helmetItem);
    show();
    pick(jacketItem);
    EXPECT_EQ(menu->selectedEquipmentSlot, 0);
    // A jacket has a single possible slot, so there is nothing to choose by clicking.
    EXPECT_TRUE(clickable().empty());
    menu->equipItem();
    EXPECT_EQ(leader->Jacket, 1);
    equip(jacketItem); // the second jacket: the first one goes back
    // Two jackets were equipped one after the other, yet one is in use: replacing gave the first
    // back to the cargo.
    EXPECT_EQ(inUse(jacketItem), 1);
    pick(helmetItem);
    EXPECT_EQ(menu->selectedEquipmentSlot, 1);
}

// The target slot is kept between picks as long as it suits the new item. Resetting it shows the
// automatic choice: an empty weapon slot, or slot 2 when both are full.
TEST_F(Equipment, WeaponsFillTheEmptySlotFirstAndAChosenSlotStays) {
    cargo(rifleItem, 3);
    cargo(pistolItem, 2);
    show();
    pick(rifleItem);
    EXPECT_EQ(menu->selectedEquipmentSlot, 2);
    EXPECT_EQ(clickable(), (std::vector<int>{2, 5}));
    menu->equipItem();
    EXPECT_EQ(menu->selectedEquipmentSlot, 2); // still chosen for the next weapon
    // Without the reset slot 2 would stay chosen and the pistol would replace the rifle.
    menu->selectedEquipmentSlot.reset();
    pick(pistolItem);
    EXPECT_EQ(menu->selectedEquipmentSlot, 5);
    menu->equipItem();
    menu->selectedEquipmentSlot.reset();
    pick(rifleItem);
    EXPECT_EQ(menu->selectedEquipmentSlot, 2); // both full: the first
    // A click through the stage chooses the other weapon slot.
    clickOn(*menu->equipmentSlots[5].pic);
    EXPECT_EQ(menu->selectedEquipmentSlot, 5);
    // Both slots hold weapons and the automatic choice would be 2, so staying at 5 shows that the
    // click outlasts a new pick.
    pick(pistolItem);
    EXPECT_EQ(menu->selectedEquipmentSlot, 5);
    EXPECT_TRUE(menu->equipmentSlots[5].selectedBG->visible);
    EXPECT_FALSE(menu->equipmentSlots[2].selectedBG->visible);
}

TEST_F(Equipment, AttachmentsGoOnlyWhereTheyFit) {
    cargo(pistolItem);
    cargo(rifleItem);
    cargo(pistolScope);
    cargo(rifleScope);
    cargo(rifleScope2);
    cargo(laserItem);
    show();
    // No weapon is equipped yet, so a scope has nowhere to go: the page explains this and hides
    // the button.
    pick(rifleScope);
    EXPECT_TRUE(menu->equipmentUncompatibleText->visible);
    EXPECT_FALSE(menu->equipButton->visible);

    equip(pistolItem); // slot 2
    // Clearing the choice sends the rifle to the empty slot 5; otherwise it would take the
    // pistol's place.
    menu->selectedEquipmentSlot.reset();
    equip(rifleItem); // slot 5
    pick(rifleScope);
    // Slots 6 and 7 belong to the rifle in slot 5. The pistol's places 3 and 4 are missing because
    // this scope does not suit it.
    EXPECT_EQ(menu->equipmentCandidates, (std::vector<int>{6, 7}));
    EXPECT_EQ(menu->selectedEquipmentSlot, 6);
    menu->equipItem();
    pick(rifleScope2); // a second scope replaces the first
    // With a scope already in place 6, a second one may go there and nowhere else, so a weapon
    // cannot end up with two scopes.
    EXPECT_EQ(menu->equipmentCandidates, (std::vector<int>{6}));
    menu->equipItem();
    // The first index is the weapon and the second the place on it. The stored 1 belongs to the
    // second scope; the first scope is stored as 3 in other tests.
    EXPECT_EQ(leader->attachments[1][0], 1);
    EXPECT_EQ(inUse(rifleScope), 0);
    pick(laserItem); // another kind takes the other place
    // The laser suits both weapons, so the places of both are offered, including 6, which the
    // scope holds.
    EXPECT_EQ(menu->equipmentCandidates, (std::vector<int>{3, 4, 6, 7}));
}

// The weight check depends on the target slot, because the weapon there would come off first.
TEST_F(Equipment, TheRoomCountsWhatTheChosenSlotWouldFree) {
    cargo(rifle3Item);
    cargo(rifle35Item);
    show();
    equip(rifle3Item); // slot 2
    // The 3 kg rifle is on and 1 kg stays free. The 3.5 kg rifle is too heavy for the empty slot
    // 5, but in slot 2 it would have 1 + 3 = 4 kg.
    leaveRoom(1);
    menu->selectedEquipmentSlot.reset();
    pick(rifle35Item);
    EXPECT_EQ(menu->selectedEquipmentSlot, 5);
    EXPECT_TRUE(menu->equipmentTooHeavyText->visible);
    EXPECT_FALSE(menu->equipButton->visible);
    clickOn(*menu->equipmentSlots[2].pic);
    EXPECT_EQ(menu->selectedEquipmentSlot, 2);
    EXPECT_TRUE(menu->equipButton->visible);
    menu->equipItem();
    // Row 23 is the 3.5 kg rifle; the lighter one is back in the cargo.
    EXPECT_EQ(leader->weapons[0], 23);
    EXPECT_EQ(inUse(rifle3Item), 0);
}

TEST_F(Equipment, GrenadesAreEquippedByCountThroughThePad) {
    cargo(grenadeItem, 10);
    cargo(rifleItem);
    cargo(rifleScope);
    show();
    pick(grenadeItem);
    menu->equipItem();
    ASSERT_TRUE(menu->calculator->visible);
    // No grenades are in the slot yet, so the pad starts at zero.
    EXPECT_EQ(menu->calculator->value, 0);
    menu->calculator->onDone(3);
    menu->calculator->close();
    EXPECT_EQ(leader->grenadeAmounts[0], 3);
    EXPECT_EQ(menu->equipmentSlots[2].infoText->text(), "x3");
    EXPECT_FALSE(menu->equipmentSlots[2].ammoIcon->visible);

    // Again onto the same kind: the pad starts at 3 and counts them as free.
    menu->equipItem();
    EXPECT_EQ(menu->calculator->value, 3);
    // Seven grenades are free and three sit in this slot. The pad sets the slot's new total and
    // does not add to it, so the limit is 7 + 3 = 10.
    EXPECT_EQ(menu->calculator->max, 10);
    menu->calculator->onDone(5);
    menu->calculator->close();
    EXPECT_EQ(leader->grenadeAmounts[0], 5);
    // Five, not eight: confirming 5 replaced the earlier 3.
    EXPECT_EQ(inUse(grenadeItem), 5);

    // A rifle onto the grenades returns them all.
    pick(rifleItem);
    menu->selectedEquipmentSlot = 2;
    // Writing the slot directly does not update the rest of the page; this call works out again
    // whether the item may go there, before equipItem() relies on it.
    menu->checkIfSelectedIsPossible();
    menu->equipItem();
    EXPECT_EQ(leader->weapons[0], 21);
    // The count has to go with the grenades, or the rifle's slot would keep a leftover number.
    EXPECT_EQ(leader->grenadeAmounts[0], 0);
    EXPECT_EQ(inUse(grenadeItem), 0);
    EXPECT_EQ(carried(*leader, grenadeItem), 0);
    equip(rifleScope);

    // Grenades onto the rifle: closing the pad keeps it, confirming returns it and its scope.
    pick(grenadeItem);
    menu->selectedEquipmentSlot = 2;
    menu->checkIfSelectedIsPossible();
    menu->equipItem();
    // The slot holds a rifle, so there is no grenade count to start from.
    EXPECT_EQ(menu->calculator->value, 0);
    menu->calculator->close();
    // Opening the pad takes nothing off. The exchange happens on confirming, and that is what
    // makes closing the pad a cancel.
    EXPECT_EQ(leader->weapons[0], 21);
    menu->equipItem();
    menu->calculator->onDone(2);
    EXPECT_EQ(leader->weapons[0], grenadeRow);
    EXPECT_EQ(inUse(rifleItem), 0);
    EXPECT_EQ(inUse(rifleScope), 0);
    EXPECT_EQ(inUse(grenadeItem), 2);
}

TEST_F(Equipment, TheInventoryTakesCountsAndGivesThemBack) {
    cargo(rifleRounds, 40);
    show();
    pick(rifleRounds);
    // Loose rounds have no slot of their own and go to the inventory, whose pad starts at 1 and
    // allows the whole free stack.
    EXPECT_EQ(menu->selectedEquipmentSlot, CaravanMenu::inventorySlot);
    menu->equipItem();
    ASSERT_TRUE(menu->calculator->visible);
    EXPECT_EQ(menu->calculator->value, 1);
    EXPECT_EQ(menu->calculator->max, 40);
    menu->calculator->onDone(30);
    menu->calculator->close();
    EXPECT_EQ(carried(*leader, rifleRounds), 30);
    ASSERT_EQ(menu->equipmentList->finalList.size(), 1u);
    // A click on the inventory card offers to put some back.
    clickOn(*menu->equipmentList->finalList[0].pic);
    ASSERT_TRUE(menu->calculator->visible);
    // In this direction the limit is what the person carries, 30, and the confirmed number is
    // taken away: 30 - 10 = 20.
    EXPECT_EQ(menu->calculator->max, 30);
    menu->calculator->onDone(10);
    EXPECT_EQ(carried(*leader, rifleRounds), 20);
    EXPECT_EQ(inUse(rifleRounds), 20);
}

// Rounds in a weapon still count as carried and in use, so giving back is limited to the rest;
// even clearing the inventory leaves them.
TEST_F(Equipment, LoadedRoundsAreNeverFreedByTheInventory) {
    cargo(rifleItem);
    cargo(rifleRounds, 20);
    show();
    equip(rifleItem);
    equipCount(rifleRounds, 20);
    // The ammunition type is chosen before reloading, as the weapon has to know which rounds to
    // take.
    leader->selectedAmmo[0] = rifleRounds;
    ASSERT_TRUE(leader->reload(0));
    const double loaded = leader->loadedAmmo[0]->amount();
    // With nothing loaded the checks below would prove nothing, so the test stops here in that
    // case.
    ASSERT_GT(loaded, 0);
    clickOn(*menu->equipmentList->finalList[0].pic);
    EXPECT_EQ(menu->calculator->max, 20 - loaded);
    menu->calculator->close();
    menu->clearInventory();
    EXPECT_EQ(carried(*leader, rifleRounds), loaded);
    EXPECT_EQ(inUse(rifleRounds), loaded);
}

TEST_F(Equipment, TakingOffSwappingAndClearing) {
    cargo(rifleItem);
    cargo(grenadeItem, 4);
    cargo(rifleScope);
    cargo(jacketItem);
    cargo(battery, 2);
    show();
    equip(rifleItem);
    equip(rifleScope);
    equip(jacketItem);
    equipCount(grenadeItem, 4);
    equipCount(battery, 2);

    // The rifle with its scope is in slot 2 and the grenades are in slot 5. Swapping must move the
    // weapon row, the grenade count and the attachments together, or a scope would end up on the
    // grenades.
    menu->swapWeapons();
    EXPECT_EQ(leader->weapons[0], grenadeRow);
    EXPECT_EQ(leader->grenadeAmounts[0], 4);
    EXPECT_EQ(leader->weapons[1], 21);
    EXPECT_EQ(leader->attachments[1][0], 3);

    // Cleared so that the comparison below sees the sounds of these two calls and none from the
    // setup.
    sounds.clear();
    menu->doubleClickOnEquipmentSlot(CaravanMenu::inventorySlot);
    menu->doubleClickOnEquipmentSlot(1); // empty
    // Both calls play the click but take nothing off: one names the inventory, the other an empty
    // helmet slot.
    EXPECT_EQ(sounds, (std::vector<std::string>{"SFXClick", "SFXClick"}));
    EXPECT_EQ(carried(*leader, battery), 2);
    // A double click through the stage takes the rifle and its scope off.
    clickOn(*menu->equipmentSlots[5].pic);
    clickOn(*menu->equipmentSlots[5].pic);
    EXPECT_EQ(inUse(rifleItem), 0);
    EXPECT_EQ(inUse(rifleScope), 0);

    // Clears armour and weapons but leaves loose goods; the inventory has its own call further
    // down.
    menu->clearEquipment();
    EXPECT_EQ(leader->Jacket, 0);
    EXPECT_EQ(leader->weapons[0], 0);
    EXPECT_EQ(inUse(grenadeItem), 0);
    EXPECT_EQ(carried(*leader, battery), 2); // the inventory stays
    menu->clearInventory();
    EXPECT_EQ(inUse(battery), 0);
    EXPECT_TRUE(leader->equipment.empty());
}

// Runs 300 random actions on two people and checks the balance after each one, to catch sequences
// that the hand-written tests do not try.
TEST_F(Equipment, BookkeepingHoldsOverRandomSteps) {
    for (int type : {rifleItem, pistolItem, grenadeItem, rifleScope, laserItem, jacketItem, helmetItem, rifleRounds,
                     pistolRounds, battery})
        cargo(type, 6);
    auto second = addPerson(PersonCategory::mercenary);
    show();
    // A fixed seed repeats the same steps on every run, so the step number in a failure message is
    // enough to find the case again.
    std::mt19937 random(57);
    // Gives 0 to n - 1 and needs n above zero; a plain remainder avoids library distributions,
    // whose results may differ between platforms.
    auto any = [&](int n) { return int(random() % unsigned(n)); };
    for (int step = 0; step < 300; ++step) {
        switch (any(7)) {
        case 0: menu->selectEquipmentPerson(any(2) ? leader : second); break;
        // Two of the seven numbers lead to equipping, so people tend to carry something for the
        // other actions to work on.
        case 1:
        case 2: {
            const auto& cards = menu->equipmentItemsList->finalList;
            // An empty list would ask for a number below zero cards, which means a division by
            // zero.
            if (cards.empty()) break;
            const auto& object = cards[std::size_t(any(int(cards.size())))].item;
            pick(object.item()->type);
            if (any(2)) menu->clickOnEquipmentSlot(any(8));
            if (!menu->equipButton->visible) break;
            menu->equipItem();
            if (menu->calculator->visible) {
                // Takes half of the allowed maximum but no less than the minimum: a maximum of 5
                // gives 2. The minimum can lie above the maximum, hence the second test before
                // confirming.
                const double n = std::max(menu->calculator->min, std::floor(menu->calculator->max / 2));
                // One time in three the pad is closed without confirming, so cancelling is tried
                // as well.
                if (any(3) && n <= menu->calculator->max) menu->calculator->onDone(n);
                menu->calculator->close();
            }
            break;
        }
        case 3: menu->doubleClickOnEquipmentSlot(any(9), true); break;
        case 4: menu->swapWeapons(); break;
        case 5: any(2) ? menu->clearEquipment() : menu->clearInventory(); break;
        case 6: {
            const auto& cards = menu->equipmentList->finalList;
            if (cards.empty()) break;
            menu->selectEquipmentList(std::get<std::shared_ptr<Item>>(cards[0].item.value));
            if (menu->calculator->max >= 1) menu->calculator->onDone(1);
            menu->calculator->close();
            break;
        }
        }
        // For each cargo stack the use counter must equal the sum over everyone in the caravan,
        // and it may not exceed the amount owned.
        for (const auto& s : player->Cargo) {
            double held = 0;
            for (const auto& p : player->People) held += carried(*p, s->type);
            ASSERT_EQ(s->inUse, held) << "step " << step << " type " << s->type;
            ASSERT_GE(s->amount() - s->inUse, 0) << "step " << step << " type " << s->type;
        }
    }
}

TEST_F(Equipment, CountLinesOfTheWeaponSlots) {
    cargo(pistolItem, 2);
    cargo(pistolRounds, 12);
    cargo(pistolRoundsB, 5);
    show();
    equip(pistolItem);
    // Sends the second pistol to slot 5 instead of replacing the first.
    menu->selectedEquipmentSlot.reset();
    equip(pistolItem);
    equipCount(pistolRounds, 12);
    equipCount(pistolRoundsB, 5);
    // Both kinds of rounds suit the pistol, so the line adds them: 12 + 5 = 17. The equal pistol
    // in slot 5 shows text 1023 in place of a number.
    EXPECT_EQ(menu->equipmentSlots[2].infoText->text(), "17");
    EXPECT_TRUE(menu->equipmentSlots[2].ammoIcon->visible);
    EXPECT_EQ(menu->equipmentSlots[5].infoText->text(), upper(1023));
    EXPECT_EQ(menu->defaultAmmoTexts[0]->text(), upper(1076));
    menu->pressDefaultAmmoArrow(1);
    EXPECT_EQ(menu->defaultAmmoTexts[0]->text(), upper(1077));

    // A weapon firing money counts the caravan's money.
    WeaponData cashGun = *WeaponsData::Weapons[20];
    cashGun.ammo = Character::moneyCaliber;
    WeaponsData::setWeapon(20, cashGun);
    // The fraction shows how the amount is shortened: 1234.9 appears as 1234, cut off and not
    // rounded up.
    player->money = 1234.9;
    // Neither the new row nor the money refreshes the page, so the slot texts are rebuilt by hand.
    menu->updateEquipmentPerson();
    EXPECT_EQ(menu->equipmentSlots[2].infoText->text(), "1234");
    EXPECT_EQ(menu->defaultAmmoTexts[0]->text(), upper(20));
}

TEST_F(Equipment, OneBatteryForTwoLasersMarksTheLaterOne) {
    cargo(pistolItem, 2);
    cargo(laserItem, 2);
    cargo(battery, 1);
    show();
    equip(pistolItem);
    menu->selectedEquipmentSlot.reset();
    equip(pistolItem);
    menu->selectedEquipmentSlot.reset();
    equip(laserItem); // slot 3
    // Names the place on the second weapon, because the automatic choice could fall on the first
    // weapon again.
    menu->selectedEquipmentSlot = 6;
    equip(laserItem);
    EXPECT_TRUE(menu->attachmentBatterySymbols[0]->visible); // none carried yet
    pick(battery);
    menu->equipItem();
    menu->calculator->onDone(1);
    // The symbol marks a laser without power. Index 0 belongs to slot 3 and index 2 to slot 6; a
    // single battery serves the first laser and leaves the second marked.
    EXPECT_FALSE(menu->attachmentBatterySymbols[0]->visible);
    EXPECT_TRUE(menu->attachmentBatterySymbols[2]->visible);
}

TEST_F(Equipment, TheItemPanelDescribesTheStack) {
    // The pistol round passes NAN where the shotgun shell passes its six pellets. Adding 0.5
    // before floor rounds to the nearest whole number, and the panel further down must show the
    // same 20 and 119.
    EXPECT_EQ(std::floor(CaravanMenu::damageEstimate(8.04, 360, 9.03, 1, NAN, false) + 0.5), 20);
    EXPECT_EQ(std::floor(CaravanMenu::damageEstimate(5.67, 386, 9.7, 1, 6, false) + 0.5), 119);
    cargo(pistolRounds);
    cargo(shotgunShells);
    cargo(flamerFuel);
    cargo(rocket);
    cargo(battery);
    cargo(rifleItem);
    show();
    const struct {
        int type;
        // Fuel and the rocket have no damage row at all, which row() reports as "(none)".
        std::string damage;
    } rounds[] = {{pistolRounds, "20"}, {shotgunShells, "119"}, {flamerFuel, "(none)"}, {rocket, "(none)"}};
    for (const auto& r : rounds) {
        pick(r.type);
        EXPECT_EQ(row(upper(1012)), r.damage) << r.type;
    }
    // This reads the panel left by the last pick of the loop, so the rocket has to stay last in
    // the array.
    EXPECT_EQ(row(upper(306)), "50"); // the rocket's explosiveness
    pick(battery);
    EXPECT_EQ(menu->equipmentDescriptionList.size(), 2u); // weight and gap
    EXPECT_EQ(menu->equipmentItemEssencial1->text(), "");
    pick(rifleItem);
    EXPECT_EQ(menu->equipmentItemEssencial1->text(), rt::toUpper(Texts::fetch(298, 1, 15)) + ":");
}

TEST_F(Equipment, ARowTooWideForTheBoxLosesCharactersAtTheEnd) {
    AmmoData heavy = *WeaponsData::Ammo[1];
    // A very long number leaves little room for the row's name and forces the shortening.
    heavy.projectileMass = 123456789.125;
    WeaponsData::setAmmo(1, heavy);
    cargo(pistolRounds);
    show();
    pick(pistolRounds);
    const auto& shown = menu->equipmentDescriptionArea->Content->children();
    bool shortened = false;
    // Name and value are separate texts, one after the other at the same height. Neighbours that
    // are not both text, or differ in height, are not a pair and are skipped.
    for (std::size_t k = 0; k + 1 < shown.size(); ++k) {
        auto* name = dynamic_cast<EngineText*>(shown[k].get());
        auto* value = dynamic_cast<EngineText*>(shown[k + 1].get());
        if (!name || !value || name->y != value->y) continue;
        EXPECT_LE(name->textWidth() + value->textWidth(), 125) << name->text();
        // The value keeps its digits and the name gives way, ending in a full stop where it was
        // cut.
        if (value->text().find("123") == 0) shortened = name->text().back() == '.';
    }
    // Fails as well when no row with the long number was found, so the loop cannot pass by
    // checking nothing.
    EXPECT_TRUE(shortened);
}

TEST_F(Equipment, BadContentShowsFallbacksAndEmptyListsAreSlots) {
    WeaponData plain = *WeaponsData::Weapons[21];
    // Row 60 copies a working rifle, so the missing icon is the one thing that sets it apart.
    WeaponsData::setWeapon(60, plain);
    Item::setItem(995, 2, 60);
    ASSERT_FALSE(rt::Library::shared().has("weaponIcon60.png"));
    cargo(995);
    cargo(rifleScope);
    // With no entries at all, reading an attachment place must give 0 and equipping must create
    // the entry, instead of reaching past the end of the list.
    for (auto& list : leader->attachments) list.clear();
    show();
    equip(995);
    EXPECT_NE(menu->equipmentSlots[2].innerPic, nullptr);
    EXPECT_EQ(menu->getSlotItemData(3).subCategory, 0);
    equip(rifleScope);
    EXPECT_EQ(leader->attachments[0][0], 3);
}

TEST_F(Equipment, TooltipOverSlotsAndInventory) {
    cargo(rifleItem);
    cargo(pistolItem);
    cargo(rifleRounds, 10);
    show();
    equip(rifleItem);
    equipCount(rifleRounds, 10);
    pick(pistolItem);
    menu->selectedEquipmentSlot = 5;
    // The pistol is now aimed at slot 5 while the pointer will rest on slot 2, so the tooltip
    // describes a slot other than the chosen one.
    menu->checkIfSelectedIsPossible();
    menu->updateSlots();

    const rt::Point weapon = centreOf(*menu->equipmentSlots[2].pic);
    stage.pointerMove(weapon.x, weapon.y);
    for (int k = 0; k < 6; ++k) runner.step();
    ASSERT_TRUE(menu->cursorInfo->visible);
    std::vector<std::string> texts;
    for (const auto& child : menu->cursorInfo->children())
        if (auto* t = dynamic_cast<EngineText*>(child.get())) texts.push_back(t->text());
    // Guards the index below, which would wrap around with fewer than two lines.
    ASSERT_GE(texts.size(), 2u) << texts.size();
    EXPECT_EQ(texts[texts.size() - 2], upper(1073));
    EXPECT_EQ(texts.back(), upper(1074));
    ASSERT_TRUE(runner.save(outPath("equipment_tooltip.png")));

    ASSERT_EQ(menu->equipmentList->finalList.size(), 1u);
    const rt::Point card = centreOf(*menu->equipmentList->finalList[0].pic);
    stage.pointerMove(card.x, card.y);
    runner.step();
    // Keeps the text of the last line, which is where the hint for an inventory card stands.
    std::string last;
    for (const auto& child : menu->cursorInfo->children())
        if (auto* t = dynamic_cast<EngineText*>(child.get())) last = t->text();
    EXPECT_EQ(last, upper(1091));
}

TEST_F(Equipment, ThePagePictures) {
    addPerson(PersonCategory::mercenary);
    for (int type : {rifleItem, pistolItem, grenadeItem, rifleScope, laserItem, jacketItem, helmetItem}) cargo(type, 3);
    cargo(rifleRounds, 60);
    cargo(battery, 4);
    show();
    // The rifle has to be on before its scope and laser, since attachments find no place without a
    // weapon.
    equip(jacketItem);
    equip(helmetItem);
    equip(rifleItem);
    equip(rifleScope);
    equip(laserItem);
    equipCount(rifleRounds, 40);
    pick(rifleItem);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("equipment.png")));
    rt::Headless large(stage, 1920, 1080);
    large.step();
    ASSERT_TRUE(large.save(outPath("equipment_1080.png")));

    pick(grenadeItem);
    // Aims the grenades at the second weapon slot, so the rifle stays in place; the pad is left
    // open for the picture.
    menu->selectedEquipmentSlot = 5;
    menu->checkIfSelectedIsPossible();
    menu->equipItem();
    runner.step();
    EXPECT_TRUE(menu->calculator->visible);
    ASSERT_TRUE(runner.save(outPath("equipment_grenade_pad.png")));
}

TEST_F(Equipment, TheTabOpensThePageAndTheMenuStillCloses) {
    open(CaravanMenu::overviewPage);
    clickTab(CaravanMenu::equipmentPage);
    EXPECT_EQ(menu->category, CaravanMenu::equipmentPage);
    // Arriving by the tab must select a person just as opening the page directly does.
    EXPECT_EQ(menu->selectedEquipmentPerson, leader);
    clickTab(CaravanMenu::closeTab);
    EXPECT_EQ(game->mode, GameData::travelMode);
}

} // namespace
} // namespace q2
