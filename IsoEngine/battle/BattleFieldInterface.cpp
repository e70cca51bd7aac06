/*
 * Copies the figures of the person now acting into interfaceData and hands the filled structure to
 * onInterfaceUpdate. updateInterface is the single method here; the helpers above it turn
 * ammunition rows into display text. Data runs one way, from the person, the weapon catalogue and
 * the dropped-weapon grid into the structure, with nothing written back to the person's own fields
 * by this code. The structure outlives the call, so a figure without a source is reset to a blank
 * instead of being left from the previous person.
 */
#include <algorithm>
#include <cmath>

#include "Data/Texts.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

// Halves go towards positive infinity: 2.5 becomes 3, while -2.5 becomes -2.
double roundHalfUp(double v) { return std::floor(v + 0.5); }

// The caliber name's text id of an ammunition item type, 0 for none.
int caliberText(const AmmoData* ammo) {
    // Both a null ammo row and a caliber number without a row end in 0, so callers may pass a
    // failed lookup straight in.
    const CaliberData* caliber = ammo ? WeaponsData::Calibers[ammo->type] : nullptr;
    return caliber ? caliber->name : 0;
}

std::string variationText(const AmmoData* ammo) { return ammo ? rt::toUpper(Texts::fetch(ammo->variation)) : ""; }

} // namespace

void BattleField::updateInterface() {
    // Only an acting person has figures to show; a call between turns changes nothing.
    if (nowActing < 0 || std::size_t(nowActing) >= ActList.size() || !ActList[std::size_t(nowActing)]) return;
    Character& person = *ActList[std::size_t(nowActing)];
    InterfaceData& d = interfaceData;
    // A slot value other than 1 counts as slot 0, which keeps the index valid for the per-slot
    // arrays read below.
    const int slot = person.currSlot == 1 ? 1 : 0;

    d.playersTurn = person.controlled;
    d.name = person.name;
    d.AP = person.AP;
    d.maxAP = person.maxAP();
    d.HP = roundHalfUp(person.HP());
    d.maxHP = person.maxHP();
    // Rounded before clamping, so the shown morale is a whole number from 0 to 100.
    d.morale = std::clamp(roundHalfUp(person.battleMorale()), 0.0, 100.0);
    d.healingMode = healingMode;
    d.hasFirstAid = person.hasFirstAid;
    // The selected type is a floating value that may be NaN, and converting a non-finite number to
    // int is undefined, hence the check before the cast.
    d.firstAidType =
        person.hasFirstAid && std::isfinite(person.selectedFirstAidType) ? int(person.selectedFirstAidType) : 0;
    d.firstAidName = person.hasFirstAid ? Item(d.firstAidType).name() : "";
    d.firstAidAmount = person.hasFirstAid ? person.selectedFirstAidAmount : 0;

    // A weapon number whose row is gone (a removed extension) shows as bare hands.
    const WeaponData* weapon = person.currentWeaponData();
    if (!weapon) weapon = WeaponsData::Weapons[0];
    const WeaponType* kind = weapon ? WeaponsData::WeaponTypes[weapon->type] : nullptr;
    const WeaponMode* mode = person.currentWeaponMode();
    d.weaponCategory = kind ? kind->category : 0;
    d.weaponType = weapon ? weapon->type : 0;
    d.weaponInd = person.weapons[std::size_t(slot)];
    d.weaponName = weapon ? Texts::fetch(weapon->name) : "";
    // Bare hands and a weapon number without a row take the mode name from the current mode. Other
    // weapons ask their catalogue item, category 2, by mode index; without such an item the name
    // stays blank.
    if (d.weaponInd == 0 || !WeaponsData::Weapons.has(d.weaponInd))
        d.weaponModeName = mode ? Texts::fetch(mode->name) : "";
    else if (const auto item = Item::itemNumFromCatSubCat(2, d.weaponInd))
        d.weaponModeName = Item(*item).getWeaponModeName(person.currModes[std::size_t(slot)]);
    else d.weaponModeName = "";
    d.weaponModeAP = person.weaponModeAP();
    d.grenadesAmount = person.grenadeAmounts[std::size_t(slot)];

    const std::shared_ptr<Item> loaded = person.currentAmmo();
    // Category 5 is thrown by hand, so its count comes from the slot's grenades and not from a
    // loaded item.
    d.loadedAmmoAmount = d.weaponCategory == 5 ? d.grenadesAmount : loaded->amount();
    d.hasLoadedAmmo = d.loadedAmmoAmount > 0;
    d.loadedAmmoType = loaded->type;
    const bool roundsIn = loaded->amount() > 0;
    d.loadedAmmoName = roundsIn ? variationText(person.currentAmmoData()) : "";
    d.loadedAmmoCaliber = roundsIn ? caliberText(person.currentAmmoData()) : 0;

    d.selectedAmmoType = person.selectedAmmo[std::size_t(slot)];
    // The sum starts afresh on each update. It adds up the carried stacks of the selected type
    // less the part in use: stacks of 30 with 10 in use and 20 with none give 40.
    d.selectedAmmoAmount = 0;
    for (const auto& stack : person.equipment)
        if (stack && stack->type == d.selectedAmmoType && stack->category() == 3)
            d.selectedAmmoAmount += stack->amount() - stack->inUse;
    const AmmoData* selected = Item::getDataFromType(d.selectedAmmoType).ammo;
    d.selectedAmmoName = d.selectedAmmoAmount > 0 ? variationText(selected) : "";
    d.selectedAmmoCaliber = d.selectedAmmoAmount > 0 ? caliberText(selected) : 0;

    // An unplaced person has non-finite coordinates, which must not be cast to int; -1, -1 stands
    // in as a square off the grid.
    const bool placed = std::isfinite(person.squareX) && std::isfinite(person.squareY);
    const int sx = placed ? int(person.squareX) : -1, sy = placed ? int(person.squareY) : -1;
    const std::vector<DroppedWeaponEntry>* dropped =
        ASMap->inside(sx, sy) ? DroppedWeapons[std::size_t(sx)][std::size_t(sy)].get() : nullptr;
    d.anyWeaponsToPickUp = dropped && !dropped->empty();
    d.pickUpWeaponType = 0;
    d.pickUpWeaponName = "";
    if (d.anyWeaponsToPickUp) {
        // pickUpPos counts back from the newest end of the list: with 3 weapons, position 0 gives
        // index 2 and position 2 gives index 0. Position 3 gives -1, and the type stays 0 with an
        // empty name.
        const double at = double(dropped->size()) - person.pickUpPos - 1;
        if (at >= 0 && at < double(dropped->size())) {
            d.pickUpWeaponType = (*dropped)[std::size_t(at)].type;
            if (const WeaponData* row = WeaponsData::Weapons[d.pickUpWeaponType])
                d.pickUpWeaponName = Texts::fetch(row->name);
        }
    }

    d.bleeding = person.bleeding;
    d.burning = person.burning;
    d.overloaded = person.equipmentWeight() > person.capacity();
    d.eyeDamage = person.eyeDamage;
    d.armDamage = person.armDamage;
    d.legDamage = person.legDamage;
    d.reloadAP = person.currentWeaponReloadAP();
    d.healAP = person.healAP();
    d.pickUpAP = person.pickUpAP();
    d.yourPeople = yourPeople;
    d.allies = allies;
    d.enemies = enemies;
    d.weaponDescription = WeaponsData::Weapons.has(d.weaponInd) ? WeaponsData::getWeaponDescription(d.weaponInd) : "";
    d.aimedShot = mode && mode->aimed;
    d.headShot = mode && mode->headShot;
    d.burst = mode ? mode->burst : NaN;
    d.parallelShots = mode ? mode->parallelShots : NaN;

    // Cleared first because the loop below can only switch these on. An attachment counts when its
    // number is positive, its battery status is true and its catalogue row exists.
    d.hasScope = d.hasLaser = false;
    const auto powered = person.attachmentsBatteryStatus();
    const auto& fitted = person.attachments[std::size_t(slot)];
    for (std::size_t p = 0; p < fitted.size(); ++p) {
        if (fitted[p] <= 0 || p >= powered[std::size_t(slot)].size() || !powered[std::size_t(slot)][p]) continue;
        const AttachmentData* row = WeaponsData::Attachments[fitted[p]];
        if (!row) continue;
        if (row->type == 1) d.hasScope = true;
        if (row->type == 2) d.hasLaser = true;
    }
    d.portrait = person.getPortrait();
    d.characterPointer = &person;
    // Comes last, so the receiver sees a complete set of figures for one person.
    onInterfaceUpdate(d);
}

} // namespace q2
