/*
 * Puts units of the selected stack on the selected person and takes them off again. Slots go by
 * number: 0 and 1 armor, 2 and 5 weapons, 3, 4, 6 and 7 attachments, with inventorySlot for loose
 * items. checkIfSelectedIsPossible finds the slots that suit the item and settles on one, and
 * equipItem acts on that choice. Grenades and loose items first ask for a number on the pad, whose
 * callback reads the selection afresh and finishes the job. A slot's number and the person's
 * equipment list must change together.
 */
#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Calculator.h"
#include "Interface/EngineText.h"
#include "Interface/List.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/ListCardFacts.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr int equipInfo = 1214, grenadesInfo = 1022;

// Row 0 stands for an empty slot and is never looked up; a null weapon or type row also gives
// false.
bool isThrown(int weaponRow) {
    const WeaponData* weapon = weaponRow != 0 ? WeaponsData::Weapons[weaponRow] : nullptr;
    const WeaponType* kind = weapon ? WeaponsData::WeaponTypes[weapon->type] : nullptr;
    return kind && kind->category == WeaponCategory::thrown;
}

// The category is tested before the row is looked up, because the same number in an armor or
// attachment slot would point into a different table.
bool holdsGrenades(const SlotItemData& D) {
    return D.subCategory > 0 && D.category == ItemCategory::weapon && isThrown(D.subCategory);
}

bool isGrenade(const Item& item) { return item.category() == ItemCategory::weapon && isThrown(item.subCategory()); }

// The list may be shorter than the weapon's two places; a missing entry reads as 0, the same as an
// empty one.
int attachmentAt(const Character& p, int weapon, int k) {
    const auto& list = p.attachments[std::size_t(weapon)];
    return std::size_t(k) < list.size() ? list[std::size_t(k)] : 0;
}

std::string upper(int id) { return rt::toUpper(Texts::fetch(id)); }

} // namespace

// weaponSlot is set for slots 2 and 5 alone, even when the slot is empty or nobody is selected, so
// it must be tested before use elsewhere. Attachment slots map to a weapon and a place on it: slot
// 4 is weapon 0, place 4 - 3 = 1, and slot 6 is weapon 1, place 6 - 6 = 0.
SlotItemData CaravanMenu::getSlotItemData(int slot) const {
    SlotItemData D;
    const Character* p = selectedEquipmentPerson.get();
    switch (slot) {
    case 0:
    case 1:
        D.category = ItemCategory::armor;
        if (p) D.subCategory = slot == 0 ? p->Jacket : p->Headgear;
        break;
    case 2:
    case 5:
        D.category = ItemCategory::weapon;
        D.weaponSlot = slot == 2 ? 0 : 1;
        if (p) D.subCategory = p->weapons[std::size_t(*D.weaponSlot)];
        break;
    case 3:
    case 4:
    case 6:
    case 7:
        D.category = ItemCategory::attachment;
        if (p) D.subCategory = attachmentAt(*p, slot < 5 ? 0 : 1, slot < 5 ? slot - 3 : slot - 6);
        break;
    default: break;
    }
    return D;
}

// Writes the slot's number only. The equipment list and the grenade count are left to the caller,
// which has to keep them in step.
void CaravanMenu::setSlotValue(int slot, int value) {
    Character* p = selectedEquipmentPerson.get();
    if (!p) return;
    switch (slot) {
    case 0: p->Jacket = value; break;
    case 1: p->Headgear = value; break;
    case 2: p->weapons[0] = value; break;
    case 5: p->weapons[1] = value; break;
    case 3:
    case 4:
    case 6:
    case 7: {
        auto& list = p->attachments[slot < 5 ? 0 : 1];
        const std::size_t k = std::size_t(slot < 5 ? slot - 3 : slot - 6);
        // Places not yet in the list are filled with 0 first, so the write below lands on an
        // existing entry.
        if (list.size() < std::size_t(Character::maxAttachments)) list.resize(Character::maxAttachments, 0);
        list[k] = value;
        break;
    }
    default: break;
    }
}

// The given count leaves the equipment list, but the slot is cleared whatever the count is. The
// contents are read first because the item number is derived from them.
void CaravanMenu::removeItemFromSlot(int slot, double count) {
    const SlotItemData D = getSlotItemData(slot);
    if (!selectedEquipmentPerson || D.subCategory == 0) return;
    if (const auto type = Item::itemNumFromCatSubCat(D.category, D.subCategory))
        selectedEquipmentPerson->reduceItemFromEquipment(*type, count, false, true);
    setSlotValue(slot, 0);
}

// Clicks serve to choose between candidates. Armor has at most one slot and loose items have just
// the inventory, so those are excluded even when they are in the list.
bool CaravanMenu::slotTakesClicks(int slot) const {
    return slot != 0 && slot != 1 && slot != inventorySlot &&
           std::find(equipmentCandidates.begin(), equipmentCandidates.end(), slot) != equipmentCandidates.end();
}

namespace {

// The order of the result matters: the caller takes the first empty slot, or the front one if none
// is empty. An empty result means that the item fits nowhere on this person.
std::vector<int> candidatesOf(const Item& item, const Character& p) {
    const CatalogueRow row = item.itemData();
    switch (item.category()) {
    case ItemCategory::weapon: return {2, 5};
    case ItemCategory::ammo:
    case ItemCategory::goods: return {CaravanMenu::inventorySlot};
    case ItemCategory::armor:
        if (row.armor && row.armor->type == 1) return {0};
        if (row.armor && row.armor->type == 2) return {1};
        return {};
    case ItemCategory::attachment: {
        std::vector<int> slots;
        if (!row.attachment) return slots;
        // An attachment depends on what the person carries: a weapon counts only if its skill is
        // among those the attachment applies to. With no suitable weapon the result stays empty.
        for (int w = 0; w < 2; ++w) {
            const WeaponData* weapon =
                p.weapons[std::size_t(w)] != 0 ? WeaponsData::Weapons[p.weapons[std::size_t(w)]] : nullptr;
            if (!weapon) continue;
            const auto& suits = row.attachment->applicable;
            if (std::find(suits.begin(), suits.end(), WeaponsData::detectWeaponSkill(*weapon)) == suits.end()) continue;
            // Weapon 0 gives 3, for slots 3 and 4; weapon 1 gives 6, for slots 6 and 7.
            const int first = 3 * (w + 1);
            // If the weapon already holds an attachment of the same type, only that place is
            // offered, so the new one replaces it instead of joining it. With such a one in the
            // second place of weapon 1, the single candidate there is 6 + 1 = 7.
            int same = -1;
            for (int k = 0; k < 2 && same < 0; ++k) {
                const int held = attachmentAt(p, w, k);
                const AttachmentData* other = held != 0 ? WeaponsData::Attachments[held] : nullptr;
                if (other && other->type == row.attachment->type) same = k;
            }
            if (same >= 0) slots.push_back(first + same);
            else slots.insert(slots.end(), {first, first + 1});
        }
        return slots;
    }
    default: return {};
    }
}

// The person's room for the selected stack in a slot: what is free plus what emptying the
// slot would free.
double roomIn(const CaravanMenu& menu, const Character& p, int slot) {
    double room = p.availableCapacity();
    const SlotItemData D = menu.getSlotItemData(slot);
    // The inventory slot and empty slots free nothing, so only the spare capacity counts.
    if (slot < 0 || slot > 7 || D.subCategory == 0) return room;
    // A grenade slot gives back the weight of its whole count, while other slots give back one
    // unit. With 1 free and four grenades of 0.5, the room is 1 + 0.5 * 4 = 3.
    if (holdsGrenades(D)) {
        const WeaponData* weapon = WeaponsData::Weapons[D.subCategory];
        const double weight = weapon && std::isfinite(weapon->weight) ? weapon->weight : 0;
        return room + weight * p.grenadeAmounts[std::size_t(*D.weaponSlot)];
    }
    if (const auto type = Item::itemNumFromCatSubCat(D.category, D.subCategory)) room += Item(*type).weightPerUnit();
    return room;
}

} // namespace

// Must run again whenever the selected item or person changes, since the candidates, the chosen
// slot, the hand cursors and the notes are all derived from those two.
void CaravanMenu::checkIfSelectedIsPossible() {
    equipmentCandidates.clear();
    auto showNotes = [this](bool equip, bool incompatible, bool heavy) {
        if (equipButton) equipButton->visible = equip;
        if (equipmentUncompatibleText) equipmentUncompatibleText->visible = incompatible;
        if (equipmentTooHeavyText) equipmentTooHeavyText->visible = heavy;
    };
    // slotTakesClicks reads equipmentCandidates, so this has to run after the list is filled. With
    // the list cleared it turns every hand cursor off.
    auto handCursors = [this] {
        for (int slot = 0; slot < equipmentSlotCount; ++slot)
            if (const auto& pic = equipmentSlots[std::size_t(slot)].pic) pic->buttonMode = slotTakesClicks(slot);
    };
    if (!selectedEquipmentItem || !selectedEquipmentPerson) {
        selectedEquipmentSlot.reset();
        handCursors();
        showNotes(false, false, false);
        return;
    }
    equipmentCandidates = candidatesOf(*selectedEquipmentItem, *selectedEquipmentPerson);
    const auto& C = equipmentCandidates;
    // An earlier choice survives as long as it still suits the item, so a slot the player picked
    // is not overridden.
    if (selectedEquipmentSlot && std::find(C.begin(), C.end(), *selectedEquipmentSlot) == C.end())
        selectedEquipmentSlot.reset();
    handCursors();
    // With slot 2 filled and slot 5 empty a weapon goes to 5; with both filled the fallback below
    // picks 2, whose contents would be replaced.
    if (!selectedEquipmentSlot)
        for (const int slot : C)
            if (slot != inventorySlot && getSlotItemData(slot).subCategory == 0) {
                selectedEquipmentSlot = slot;
                break;
            }
    if (!selectedEquipmentSlot && !C.empty()) selectedEquipmentSlot = C.front();

    const bool incompatible = C.empty();
    // A non-empty candidate list guarantees a chosen slot by now, so testing incompatible first
    // keeps the dereference valid. One unit is weighed, so a stack passes if at least one piece of
    // it fits.
    const bool heavy = !incompatible && selectedEquipmentItem->weightPerUnit() >
                                            roomIn(*this, *selectedEquipmentPerson, *selectedEquipmentSlot);
    showNotes(!incompatible && !heavy, incompatible, heavy);
}

// A grenade slot gives up its whole count, any other slot one unit. The count is read for the
// removal before it is set to 0.
void CaravanMenu::emptySlot(int slot) {
    Character* p = selectedEquipmentPerson.get();
    const SlotItemData D = getSlotItemData(slot);
    if (!p || D.subCategory == 0) return;
    if (!holdsGrenades(D)) {
        removeItemFromSlot(slot, 1);
        return;
    }
    removeItemFromSlot(slot, p->grenadeAmounts[std::size_t(*D.weaponSlot)]);
    p->grenadeAmounts[std::size_t(*D.weaponSlot)] = 0;
}

// Returns at once; the chosen number arrives later through onDone, which each opening replaces.
// Without a calculator nothing opens and the callback is dropped.
void CaravanMenu::openEquipmentPad(double max, double start, int info, std::function<void(double)> onDone) {
    if (!calculator) return;
    calculator->min = 1;
    calculator->max = max;
    calculator->visible = true;
    calculator->setValue(start);
    calculator->info->setText(upper(info));
    calculator->onDone = std::move(onDone);
}

// Attachments are checked first, since a changed weapon may no longer suit them; the list and the
// person's view are then refreshed from the settled state.
void CaravanMenu::finishEquipping() {
    if (selectedEquipmentPerson) selectedEquipmentPerson->checkAttachmentsCompatibility();
    if (equipmentItemsList) equipmentItemsList->update();
    updateEquipmentPerson();
}

void CaravanMenu::equipItem() {
    Character* p = selectedEquipmentPerson.get();
    Item* item = selectedEquipmentItem.get();
    if (!p || !item || !selectedEquipmentSlot) return;
    const int slot = *selectedEquipmentSlot;
    const SlotItemData D = getSlotItemData(slot);
    const bool grenades = holdsGrenades(D), grenade = isGrenade(*item);
    // Room is measured before the slot is emptied and already includes what emptying would free.
    // Measured afterwards, that weight would be part of the spare capacity instead.
    const double room = roomIn(*this, *p, slot);
    const double unitWeight = item->weightPerUnit();
    const double free = item->amount() - item->inUse;
    // Whole units that fit into a weight: 2.6 at 0.5 each gives 5. A weightless item is limited
    // only by the pad's own maximum.
    auto perWeight = [unitWeight](double kg) {
        return unitWeight > 0 ? std::floor(kg / unitWeight) : Calculator::maxValue;
    };

    // A grenade slot is left as it is here, because the count is still unknown; equipGrenades
    // empties it once the pad is confirmed.
    if (slot <= 7 && !grenade) emptySlot(slot);
    if (slot <= 7 && grenade) {
        // Grenades of the same kind already in the slot can be chosen again: with 6 free, 3 held
        // and room for 8, the maximum is min(9, 8) = 8 and the pad starts at 3. Another kind adds
        // only the room its weight frees.
        const bool sameKind = grenades && D.subCategory == item->subCategory();
        const double held = sameKind ? p->grenadeAmounts[std::size_t(*D.weaponSlot)] : 0;
        const double max = std::min(free + held, perWeight(room));
        openEquipmentPad(max, sameKind ? std::min(held, max) : 0, grenadesInfo,
                         [this](double count) { equipGrenades(count); });
    } else if (slot <= 7 && !grenade) {
        setSlotValue(slot, item->subCategory());
        p->addItemToEquipment(Item(item->type, 1));
        item->inUse += 1;
    } else if (slot == inventorySlot) {
        // Adding a half before rounding down keeps a tiny fraction from costing a unit: 2.9999
        // free gives 3, not 2. Nothing is taken off here, so only the spare capacity limits the
        // weight.
        openEquipmentPad(std::min(std::floor(free + 0.5), perWeight(p->availableCapacity())), 1, equipInfo,
                         [this](double count) { addItemsToEquipment(count); });
    }
    finishEquipping();
}

// The number is the slot's new total, not an addition: with 3 held and 5 confirmed, the 3 are
// removed and 5 put on. The slot must be emptied before the new count is written, as emptying
// resets it to 0.
void CaravanMenu::equipGrenades(double count) {
    Character* p = selectedEquipmentPerson.get();
    Item* item = selectedEquipmentItem.get();
    if (!p || !item || !selectedEquipmentSlot) return;
    const int slot = *selectedEquipmentSlot;
    const SlotItemData D = getSlotItemData(slot);
    if (!D.weaponSlot) return;
    emptySlot(slot);
    setSlotValue(slot, item->subCategory());
    p->addItemToEquipment(Item(item->type, count));
    item->inUse += count;
    p->grenadeAmounts[std::size_t(*D.weaponSlot)] = int(count);
    finishEquipping();
}

// Loose items touch no slot, so the attachment check of finishEquipping is not needed here.
void CaravanMenu::addItemsToEquipment(double count) {
    Character* p = selectedEquipmentPerson.get();
    Item* item = selectedEquipmentItem.get();
    if (!p || !item) return;
    p->addItemToEquipment(Item(item->type, count));
    item->inUse += count;
    updateEquipmentPerson();
    if (equipmentItemsList) equipmentItemsList->update();
}

} // namespace q2
