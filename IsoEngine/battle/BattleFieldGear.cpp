/*
 * Carries out the gear commands of the acting character: reloading, changing weapon slot,
 * ammunition, firing mode or first aid kit, and healing. The selection commands change a setting
 * on the character and refresh the interface without charging AP here. Reloading and healing do
 * charge AP, and pass the turn on when none are left.
 */
#include <algorithm>
#include <cmath>

#include "Data/ItemTypes.h"
#include "Data/WeaponTypes.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"

namespace q2 {

namespace {

bool firesLoadedAmmo(const WeaponType* kind) { return kind && kind->category >= 2 && kind->category <= 4; }

} // namespace

bool BattleField::reload() {
    Character* a = actor();
    if (!a || !firesLoadedAmmo(a->currentWeaponType())) return false;
    double cost = a->currentWeaponReloadAP();
    // A reload cost that is NaN counts as free.
    if (!(cost == cost)) cost = 0;
    // the AP come first: without them the magazine is not touched
    if (!(a->AP >= cost) || !a->reload()) return false;
    a->reduceAP(cost);
    if (a->AP <= 0) nextTurn();
    else updateInterface();
    return true;
}

void BattleField::switchWeapon() {
    Character* a = actor();
    if (!a) return;
    a->currSlot = a->currSlot == 0 ? 1 : 0;
    updateInterface();
}

void BattleField::switchHealingMode() {
    Character* a = actor();
    // Switching on needs control and an actor with first aid; in other cases the mode ends up off.
    healingMode = !healingMode && inControl() && a && a->hasFirstAid;
    updateInterface();
}

void BattleField::heal(Character& target) {
    Character* a = actor();
    if (!a || !a->hasFirstAid) return;
    const CatalogueRow kit = Item::getDataFromType(int(a->selectedFirstAidType));
    const double kitHeal = kit.goods ? kit.goods->heal : 0;
    // Adding 0.5 before the floor rounds to the nearest whole: skill 100 with a kit of 31 gives
    // 15.5, so 16.
    const double amount = std::floor(a->firstAidSkill() / 200 * (kitHeal == kitHeal ? kitHeal : 0) + 0.5);
    // Reported before the bleeding is lowered, and capped by it: an amount of 16 against bleeding
    // of 7.2 shows 8.
    generateMessage(target, "heal", std::min(amount, std::ceil(target.bleeding)));
    a->firstAidExperience += a->learningCapacity();
    a->lookAt(target.x, target.y);
    target.bleeding -= amount;
    // Also catches the negative result of a kit stronger than the wound.
    if (target.bleeding < 0.5) target.bleeding = 0;
    a->reduceItemFromEquipment(int(a->selectedFirstAidType), 1);
    a->updateFirstAid();
    healingMode = false;
    a->reduceAP(a->healAP());
    if (a->AP <= 0) {
        a->AP = 0;
        nextTurn();
    } else {
        updateInterface();
    }
}

void BattleField::nextAmmoType() {
    if (Character* a = actor()) a->changeSelectedAmmo(1);
    updateInterface();
}

void BattleField::prevAmmoType() {
    if (Character* a = actor()) a->changeSelectedAmmo(-1);
    updateInterface();
}

void BattleField::nextWeaponMode() {
    Character* a = actor();
    if (!a) return;
    const WeaponType* kind = a->currentWeaponType();
    const int count = kind ? int(kind->modes.size()) : 0;
    // A reference into the current slot's entry, so each of the two slots keeps its own mode.
    int& mode = a->currModes[std::size_t(a->currSlot == 1 ? 1 : 0)];
    // With three modes, 2 wraps to 0; with no weapon type the count is 0 and the mode becomes 0.
    mode = mode + 1 >= count ? 0 : mode + 1;
    updateInterface();
}

void BattleField::prevWeaponMode() {
    Character* a = actor();
    if (!a) return;
    const WeaponType* kind = a->currentWeaponType();
    const int count = kind ? int(kind->modes.size()) : 0;
    int& mode = a->currModes[std::size_t(a->currSlot == 1 ? 1 : 0)];
    // Stepping back from 0 wraps to the last mode; the max keeps a count of 0 from giving -1.
    mode = mode - 1 < 0 ? std::max(count - 1, 0) : mode - 1;
    updateInterface();
}

void BattleField::nextFirstAid() {
    if (Character* a = actor()) a->firstAidStep(1);
    updateInterface();
}

void BattleField::prevFirstAid() {
    if (Character* a = actor()) a->firstAidStep(-1);
    updateInterface();
}

} // namespace q2
