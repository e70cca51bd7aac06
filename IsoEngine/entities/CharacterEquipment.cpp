/*
 * Keeps a character's carried stacks, two weapon slots, magazines, attachments and first-aid
 * choice in step with one another and with the caravan's cargo. A stack's amount counts every unit
 * carried and inUse the part already committed, so loaded rounds stay in the amount and only the
 * difference can be loaded. Reloading settles the ammunition choice, empties the old magazine and
 * then commits new rounds. Unequipping shrinks the stack first and then clears the slots or
 * choices that depended on it.
 */
#include "IsoEngine/entities/Character.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "IsoEngine/entities/Caravan.h"
#include "Data/Categories.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/WeaponsData.h"

namespace q2 {

namespace {


// Halves go up: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
double rounded(double x) { return std::floor(x + 0.5); }

double orZero(double v) { return std::isnan(v) ? 0 : v; }

} // namespace

// --- weapons and ammunition -------------------------------------------------------------------

namespace {

bool takesAmmunition(const WeaponType* kind) {
    return kind && (kind->category == WeaponCategory::firearm || kind->category == WeaponCategory::launcher ||
                    kind->category == WeaponCategory::flamethrower);
}

const AmmoData* ammoRowOfType(int itemType) { return Item::getDataFromType(itemType).ammo; }

// Rounds of a stack that no magazine holds.
double freeRounds(const Item& stack) { return stack.amount() - stack.inUse; }

// The caliber is compared with the ammo row's type, not with the stack's item type, which lets
// different item types fit one weapon.
bool isAmmoOfCaliber(const Item& stack, int caliber) {
    const AmmoData* row = stack.category() == ItemCategory::ammo ? ammoRowOfType(stack.type) : nullptr;
    return row && row->type == caliber;
}

bool isFirstAidKit(const Item& stack) {
    const GoodsType* goods = stack.itemData().goods;
    return goods && goods->firstAidKit;
}

// A list position moved by step, wrapping past either end of n entries.
int wrapped(int position, int step, int n) { return ((position + step) % n + n) % n; }

} // namespace

const WeaponData* Character::weaponRow(int slot) const {
    return validSlot(slot) ? WeaponsData::Weapons[weapons[std::size_t(slot)]] : nullptr;
}

const WeaponType* Character::weaponKind(int slot) const {
    const WeaponData* weapon = weaponRow(slot);
    return weapon ? WeaponsData::WeaponTypes[weapon->type] : nullptr;
}

// The pointer is borrowed from equipment. Do not hold it across a call that may erase stacks, such
// as reduceItemFromEquipment or updateSelectedAmmo.
Item* Character::equipmentStack(int type) const {
    for (const auto& stack : equipment)
        if (stack && stack->type == type) return stack.get();
    return nullptr;
}

const WeaponData* Character::currentWeaponData() const { return weaponRow(currSlot); }

const WeaponType* Character::currentWeaponType() const { return weaponKind(currSlot); }

// Not const because it repairs state: a stored mode index outside this weapon's list, say 3 where
// there are only two modes, is reset to 0.
const WeaponMode* Character::currentWeaponMode() {
    const WeaponType* kind = currentWeaponType();
    if (!kind || !validSlot(currSlot)) return nullptr;
    int& mode = currModes[std::size_t(currSlot)];
    if (mode < 0 || mode >= int(kind->modes.size())) mode = 0;
    return kind->modes.empty() ? nullptr : &kind->modes[std::size_t(mode)];
}

// Gives NaN for a bad slot, a missing weapon or a mode out of range, and leaves the stored mode
// alone. Arm damage doubles the cost, so 4 AP becomes 8.
double Character::weaponModeAP(std::optional<int> mode, std::optional<int> slot) const {
    const int s = slot.value_or(currSlot);
    if (!validSlot(s)) return NaN;
    const int m = mode.value_or(currModes[std::size_t(s)]);
    const WeaponType* kind = weaponKind(s);
    if (!kind || m < 0 || m >= int(kind->modes.size())) return NaN;
    const double ap = kind->modes[std::size_t(m)].AP;
    return armDamage ? ap * 2 : ap;
}

double Character::currentWeaponReloadAP() const {
    const WeaponType* kind = currentWeaponType();
    if (!kind || !(kind->reloadAP > 0)) return 0;
    return armDamage ? kind->reloadAP * 2 : kind->reloadAP;
}

// Compares costs with maxAP, not with the points left at the moment. A weapon that needs
// ammunition must also be loaded, or have a reload cost within maxAP and a carried stack of its
// caliber. Firing and reloading are each held against maxAP, not added together.
bool Character::currentWeaponIsUsable() const {
    const WeaponType* kind = currentWeaponType();
    const WeaponData* weapon = currentWeaponData();
    if (!kind || !weapon) return false;
    // Starting from infinity makes a weapon without modes fail the test below. A NaN cost is
    // passed over, since std::min keeps its first argument when the comparison is false.
    double cheapest = std::numeric_limits<double>::infinity();
    for (std::size_t m = 0; m < kind->modes.size(); ++m) cheapest = std::min(cheapest, weaponModeAP(int(m)));
    const double most = maxAP();
    if (most < cheapest) return false;
    if (!takesAmmunition(kind)) return true;

    // A money-firing gun is loaded with the caravan's money: it stays usable while there is
    // money to fire, carried rounds of its caliber or not.
    const bool moneyGun = weapon->ammo == moneyCaliber;
    const auto& magazine = loadedAmmo[std::size_t(currSlot)];
    const bool empty = moneyGun ? !(currentAmmo()->amount() > 0) : !magazine || !(magazine->amount() > 0);
    if (!empty) return true;
    if (currentWeaponReloadAP() > most) return false;
    return std::any_of(equipment.begin(), equipment.end(),
                       [&](const auto& stack) { return stack && isAmmoOfCaliber(*stack, weapon->ammo); });
}

double Character::weaponAmmoCapacity(std::optional<int> slot) const {
    const WeaponData* weapon = weaponRow(slot.value_or(currSlot));
    return weapon ? weapon->ammoCapacity : NaN;
}

int Character::slotAnimationType(int slot) const {
    const WeaponData* weapon = weaponRow(slot);
    if (!weapon) return 0;
    if (weapon->animatedWeapon == 0 && weapon->type == thrownWeaponKind) return 7;
    const int* type = WeaponsData::AnimationTypes[weapon->animatedWeapon];
    return type ? *type : 0;
}

// Never returns null: with nothing loaded it gives an item of type 0 and amount 0. A loaded
// magazine is the slot's own item, so changes reach the weapon. For money a new item is built on
// each call, 99.7 becoming 99, and changing it does not touch the caravan's money.
std::shared_ptr<Item> Character::currentAmmo() const {
    const WeaponData* weapon = currentWeaponData();
    if (weapon && weapon->ammo == moneyCaliber)
        return std::make_shared<Item>(moneyAmmoType, caravan ? std::floor(caravan->money) : 0);
    if (validSlot(currSlot) && loadedAmmo[std::size_t(currSlot)]) return loadedAmmo[std::size_t(currSlot)];
    return std::make_shared<Item>(0, 0);
}

const AmmoData* Character::currentAmmoData() const {
    const WeaponData* weapon = currentWeaponData();
    if (weapon && weapon->ammo == moneyCaliber) return WeaponsData::Ammo[moneyAmmoRow];
    const int type = currentAmmo()->type;
    return type != 0 ? ammoRowOfType(type) : nullptr;
}

// Keeps the choice while it fits the weapon and has free rounds, otherwise takes the first fitting
// stack in list order, or 0. A stack of 30 with all 30 in use has none free, so the choice moves
// on. Erasing may invalidate pointers and indexes into equipment.
void Character::updateSelectedAmmo(std::optional<int> slot) {
    const int s = slot.value_or(currSlot);
    if (!validSlot(s)) return;
    int& selected = selectedAmmo[std::size_t(s)];
    const WeaponData* weapon = weaponRow(s);
    if (weapons[std::size_t(s)] == 0 || !weapon || !takesAmmunition(weaponKind(s))) {
        selected = 0;
        return;
    }
    if (weapon->ammo == moneyCaliber) {
        selected = moneyAmmoType;
        return;
    }
    const int caliber = weapon->ammo;
    bool stands = false;
    const AmmoData* chosen = selected != 0 ? ammoRowOfType(selected) : nullptr;
    // The index advances only past stacks of other types: after an erase the next stack has moved
    // into the same place, and stepping on would skip it.
    if (chosen && chosen->type == caliber) {
        // Stacks of the choice that ran dry are dropped on the way.
        for (std::size_t i = 0; i < equipment.size();) {
            const Item& stack = *equipment[i];
            if (stack.type != selected) {
                ++i;
            } else if (stack.amount() <= 0) {
                equipment.erase(equipment.begin() + std::ptrdiff_t(i));
            } else {
                stands = freeRounds(stack) > 0;
                break;
            }
        }
    }
    if (stands) return;
    selected = 0;
    for (const auto& stack : equipment)
        if (isAmmoOfCaliber(*stack, caliber) && freeRounds(*stack) > 0) {
            selected = stack->type;
            break;
        }
}

// The result only tells whether the slot is valid; true also comes back when the choice did not
// change. The walk starts at the chosen stack, or at position 0 if that type is not carried.
bool Character::changeSelectedAmmo(int step, std::optional<int> slot) {
    const int s = slot.value_or(currSlot);
    if (!validSlot(s)) return false;
    const int n = int(equipment.size());
    if (n == 0 || step == 0) return true;
    const WeaponData* weapon = weaponRow(s);
    if (!weapon) return true;
    int& selected = selectedAmmo[std::size_t(s)];
    int position = 0;
    for (int i = 0; i < n; ++i)
        if (equipment[std::size_t(i)]->type == selected) {
            position = i;
            break;
        }
    const int reach = std::abs(step);
    // Limits the walk to one trip round the list. With 5 stacks and a step of 2 from position 0,
    // it looks at 2 and 4 and stops.
    for (int k = 1; k * reach <= n; ++k) {
        position = wrapped(position, step, n);
        const Item& stack = *equipment[std::size_t(position)];
        if (isAmmoOfCaliber(stack, weapon->ammo) && freeRounds(stack) > 0) {
            selected = stack.type;
            break;
        }
    }
    return true;
}

// Replaces the whole magazine rather than topping it up. Even when it returns false, the
// ammunition choice may have been updated on the way. No action points are charged here.
bool Character::reload(std::optional<int> slot) {
    const int s = slot.value_or(currSlot);
    if (!validSlot(s) || !takesAmmunition(weaponKind(s))) return false;
    const std::size_t i = std::size_t(s);
    // A choice left from another weapon would load rounds that do not fit: choose again.
    const AmmoData* chosen = selectedAmmo[i] != 0 ? ammoRowOfType(selectedAmmo[i]) : nullptr;
    const WeaponData* weapon = weaponRow(s);
    if (!chosen || (weapon && chosen->type != weapon->ammo)) updateSelectedAmmo(s);

    const double capacity = weaponAmmoCapacity(s);
    const auto& magazine = loadedAmmo[i];
    const bool needed = !magazine || magazine->amount() < capacity || magazine->type != selectedAmmo[i];
    if (!needed) return false;

    Item* stack = selectedAmmo[i] != 0 ? equipmentStack(selectedAmmo[i]) : nullptr;
    if (!stack || stack->category() != ItemCategory::ammo) return false;
    // Unloading comes first so that the old rounds are free again. With a stack of 35, 10 of them
    // in the magazine, and a capacity of 30, inUse drops from 10 to 0 and then rises to 30.
    // Otherwise only 25 would be free and the old 10 would stay committed.
    unloadWeapon(s);
    // A weapon row without a capacity holds nothing rather than an unset count.
    const double rounds = std::max(std::min(capacity > 0 ? capacity : 0.0, freeRounds(*stack)), 0.0);
    loadedAmmo[i] = std::make_shared<Item>(stack->type, rounds);
    stack->inUse += rounds;
    updateSelectedAmmo(s);
    return true;
}

// Gives rounds back by lowering inUse alone, because the stack's amount has included them all
// along. The magazine item stays in its slot with amount 0.
bool Character::unloadWeapon(int slot) {
    if (!validSlot(slot)) return false;
    const auto& magazine = loadedAmmo[std::size_t(slot)];
    if (!magazine || !(magazine->amount() > 0)) return false;
    const double rounds = magazine->amount();
    for (const auto& stack : equipment)
        if (stack->type == magazine->type) stack->inUse = std::max(stack->inUse - rounds, 0.0);
    magazine->setAmount(0);
    return true;
}

// A selected type that is still carried is kept; otherwise the first kit in list order replaces
// it. With neither, the amount becomes 0 but the selected type stays, so it is found again if such
// an item returns.
void Character::updateFirstAid() {
    hasFirstAid = std::any_of(equipment.begin(), equipment.end(),
                              [&](const auto& stack) { return stack->type == selectedFirstAidType; });
    if (!hasFirstAid)
        for (const auto& stack : equipment)
            if (isFirstAidKit(*stack)) {
                selectedFirstAidType = stack->type;
                hasFirstAid = true;
                break;
            }
    selectedFirstAidAmount = 0;
    if (!hasFirstAid) return;
    for (const auto& stack : equipment)
        if (stack->type == selectedFirstAidType) selectedFirstAidAmount += stack->amount();
}

// Relies on hasFirstAid and the selected type being current, so updateFirstAid has to run after
// equipment changes.
void Character::firstAidStep(int step) {
    if (!hasFirstAid || step == 0) return;
    const int n = int(equipment.size());
    int position = -1;
    for (int i = 0; i < n; ++i)
        if (equipment[std::size_t(i)]->type == selectedFirstAidType) {
            position = i;
            break;
        }
    if (position < 0) return;
    for (int count = 0; count < n; count += std::abs(step)) {
        position = wrapped(position, step, n);
        const Item& stack = *equipment[std::size_t(position)];
        if (isFirstAidKit(stack)) {
            selectedFirstAidType = stack.type;
            selectedFirstAidAmount = stack.amount();
            return;
        }
    }
}

// The axis with the larger distance decides. Equal distances go to the y axis, and the character's
// own position gives 0. An offset of 3 in x and -5 in y also gives 0.
void Character::lookAt(double toX, double toY) {
    const double dx = toX - x;
    const double dy = toY - y;
    if (std::fabs(dx) > std::fabs(dy)) direction = dx > 0 ? 1 : 3;
    else direction = dy > 0 ? 2 : 0;
}

bool Character::IFF(const Character& other) const { return band == other.band || band == 3 || other.band == 3; }

// Turns throwing energy into a launch speed and follows the flight down to height 0. With physical
// 5, no throwing experience, weight 0.5, height 0 and an angle of 45 degrees (passed in radians),
// E is 50000, v is 10 and the distance about 10.2. Without a weapon the result is NaN.
double Character::maxThrowDistance(double launchHeight, double angle) const {
    const WeaponData* weapon = currentWeaponData();
    const double m = weapon ? weapon->weight : NaN;
    const double E = physical() * 10000 + std::sqrt(throwExperience) * 3000;
    const double v = std::sqrt(E / (m * 1000));
    const double vy = std::sin(angle) * v;
    // The later root of launchHeight + vy * t - 4.9 * t * t = 0, which is the moment of landing;
    // 19.6 is twice 9.8.
    const double t = (vy + std::sqrt(vy * vy + 19.6 * launchHeight)) / 9.8;
    return std::cos(angle) * v * t;
}

// --- equipment --------------------------------------------------------------------------------

void Character::addItemToEquipment(const Item& item, bool markInUse) {
    // Merging keeps one stack per type, which equipmentStack depends on, since it returns only the
    // first match.
    if (Item* stack = equipmentStack(item.type)) {
        stack->_amount += item._amount;
        if (markInUse) stack->inUse += item._amount;
        return;
    }
    auto stack = std::make_shared<Item>(item.type, item._amount);
    if (markInUse) stack->inUse = item._amount;
    equipment.push_back(std::move(stack));
}

// With backToCaravan only the cargo's inUse count falls, so the goods stay in the cargo; otherwise
// reduceCargo is called for the same amount. This caravan part runs even when no stack of the type
// was carried.
void Character::reduceItemFromEquipment(int type, double amount, bool fromInUse, bool backToCaravan) {
    const auto it = std::find_if(equipment.begin(), equipment.end(), [&](const auto& s) { return s->type == type; });
    if (it != equipment.end()) {
        Item& stack = **it;
        if (fromInUse) stack.inUse -= amount;
        stack._amount -= amount;
        // Less than half a unit counts as gone: 3 less 2.6 leaves 0.4, and the stack is erased.
        if (stack._amount < 0.5) equipment.erase(it);
    }
    if (!caravan) return;
    if (!backToCaravan) {
        caravan->reduceCargo(type, amount, true);
    } else if (Item* cargo = caravan->findCargo(type)) {
        // Never below zero: a cargo count that went negative would free units nobody holds.
        cargo->inUse = std::max(cargo->inUse - amount, 0.0);
    }
}

void Character::unequip(int type, double amount) {
    if (type <= 0 || std::isnan(amount)) return;
    reduceItemFromEquipment(type, amount, false, true);
    const ItemTypeEntry* entry = Item::Items[type];
    if (!entry) return;
    const int row = entry->subCategory;
    switch (entry->category) {
    case ItemCategory::weapon: {
        // Counts the units that slots still have to give up. Removing 5 thrown weapons with 3 in
        // the first slot and 4 in the second empties the first and leaves 2 in the second. Any
        // other weapon accounts for one unit per slot.
        double left = amount;
        for (std::size_t s = 0; s < 2; ++s) {
            if (weapons[s] == row) {
                const WeaponType* kind = weaponKind(int(s));
                if (kind && kind->category == WeaponCategory::thrown) {
                    const double n = std::min(left, double(grenadeAmounts[s]));
                    grenadeAmounts[s] = int(rounded(grenadeAmounts[s] - n));
                    if (grenadeAmounts[s] <= 0) weapons[s] = 0;
                    left -= n;
                } else {
                    weapons[s] = 0;
                    left -= 1;
                }
            }
            if (left <= 0) break;
        }
        // A slot emptied above no longer supports its attachments, and this call takes them off.
        checkAttachmentsCompatibility();
        break;
    }
    case ItemCategory::ammo:
        updateSelectedAmmo(0);
        updateSelectedAmmo(1);
        break;
    case ItemCategory::attachment: {
        // One position is cleared per unit, so a second attachment of the same kind stays on if
        // only one unit goes.
        double left = amount;
        for (auto& slot : attachments)
            for (int& position : slot)
                if (left > 0 && position == row) {
                    position = 0;
                    left -= 1;
                }
        break;
    }
    case ItemCategory::armor:
        if (const ArmorType* armour = Item::Armor[row]) {
            if (armour->type == 1) Jacket = 0;
            else if (armour->type == 2) Headgear = 0;
        }
        break;
    default: break;
    }
}

// An attachment stays only if its applicable list names the skill of the weapon in its slot. An
// empty slot has an empty skill, which fits nothing, so all its attachments go.
void Character::checkAttachmentsCompatibility() {
    for (std::size_t s = 0; s < 2; ++s) {
        const WeaponData* weapon = weapons[s] != 0 ? weaponRow(int(s)) : nullptr;
        const std::string skill = weapon ? WeaponsData::detectWeaponSkill(*weapon) : std::string();
        for (int& position : attachments[s]) {
            if (position == 0) continue;
            const AttachmentData* row = WeaponsData::Attachments[position];
            const bool fits = !skill.empty() && row &&
                              std::find(row->applicable.begin(), row->applicable.end(), skill) != row->applicable.end();
            if (fits) continue;
            // The position is cleared here and the stack reduced directly, because unequip would
            // search for a matching attachment to clear and could strip the one on the other
            // weapon.
            const int removed = position;
            position = 0;
            if (const auto type = Item::itemNumFromCatSubCat(ItemCategory::attachment, removed))
                reduceItemFromEquipment(*type, 1, false, true);
        }
    }
}

// Shares the charged batteries among both weapons in slot and position order without using any up.
// With 3 batteries and needs of 2, 2 and 1, the first and third are powered and the second is not.
// Empty positions stay true.
AttachmentsBatteryStatus Character::attachmentsBatteryStatus() const {
    const Item* batteries = equipmentStack(chargedBattery);
    double left = batteries ? batteries->amount() : 0;
    AttachmentsBatteryStatus status;
    for (std::size_t s = 0; s < 2; ++s) {
        const auto& slot = attachments[s];
        status[s].assign(std::max<std::size_t>(slot.size(), maxAttachments), true);
        for (std::size_t p = 0; p < slot.size(); ++p) {
            const AttachmentData* row = slot[p] != 0 ? WeaponsData::Attachments[slot[p]] : nullptr;
            if (!row) continue;
            // One that cannot be fed uses none, leaving them for a later, smaller one.
            if (row->batteries > left) status[s][p] = false;
            else if (row->batteries > 0) left -= row->batteries;
        }
    }
    return status;
}

// Scopes count only in aimed or head-shot modes, lasers only outside them. A stored mode that is
// out of range counts as not aiming.
AttachmentEffects Character::attachmentsEffects(std::optional<int> slot) const {
    AttachmentEffects effects;
    const int s = slot.value_or(currSlot);
    if (!validSlot(s)) return effects;
    // Worked out for both slots although one is asked about, because batteries taken by the first
    // slot may be missing for the second.
    const AttachmentsBatteryStatus powered = attachmentsBatteryStatus();
    const WeaponType* kind = weaponKind(s);
    const int m = currModes[std::size_t(s)];
    const WeaponMode* mode = kind && m >= 0 && m < int(kind->modes.size()) ? &kind->modes[std::size_t(m)] : nullptr;
    const bool aiming = mode && (mode->aimed || mode->headShot);
    const auto& list = attachments[std::size_t(s)];
    for (std::size_t p = 0; p < list.size(); ++p) {
        const AttachmentData* row = list[p] != 0 ? WeaponsData::Attachments[list[p]] : nullptr;
        if (!row || !powered[std::size_t(s)][p]) continue;
        if (row->scope && !aiming) continue;
        if (row->laser && aiming) continue;
        effects.accuracy += orZero(row->affectAccuracy);
        effects.ap += orZero(row->affectAP);
        effects.spread += orZero(row->affectSpread);
    }
    return effects;
}

} // namespace q2
