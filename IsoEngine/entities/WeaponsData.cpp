#include "IsoEngine/entities/WeaponsData.h"

#include <cmath>

#include "Data/Texts.h"
#include "IsoEngine/entities/Categories.h"
#include "platform/text/TextUtil.h"

namespace q2 {

CatalogueTable<WeaponType> WeaponsData::WeaponTypes;
CatalogueTable<WeaponData> WeaponsData::Weapons;
CatalogueTable<AmmoData> WeaponsData::Ammo;
CatalogueTable<CaliberData> WeaponsData::Calibers;
CatalogueTable<AttachmentData> WeaponsData::Attachments;
CatalogueTable<int> WeaponsData::AnimationTypes;

namespace {

std::string line(int label, const std::string& value) { return Texts::fetch(label) + ": " + value + "\n"; }

std::string number(double value) { return rt::numberToString(value); }

double rounded(double value) { return std::floor(value + 0.5); }

// Weapon readers treat an absent number as 0.
double orZero(double value) { return std::isnan(value) ? 0 : value; }

} // namespace

std::string WeaponsData::getWeaponDescription(int weapon) {
    const WeaponData* w = Weapons[weapon];
    if (!w) return "";
    const WeaponType* kind = WeaponTypes[w->type];
    if (!kind) return "";
    std::string text = line(198, Texts::fetch(kind->name));
    if (kind->category >= WeaponCategory::firearm && kind->category <= WeaponCategory::flamethrower) {
        const CaliberData* caliber = Calibers[w->ammo];
        text += line(298, caliber ? Texts::fetch(caliber->name) : "");
        text += line(299, number(w->ammoCapacity));
        text += line(300, number(w->accuracy));
    }
    if (kind->category == WeaponCategory::firearm)
        text += line(301, number(rounded((orZero(w->muzzleVelocityChange) + 1) * 100)) + "%");
    if (kind->category == WeaponCategory::launcher) text += line(302, number(w->arrowSpeed));
    if (kind->category == WeaponCategory::melee) {
        text += line(303, number(w->baseDamage));
        text += line(304, number(w->armorNeutralization));
        text += line(305, number(rounded(w->openWoundCoeficient * 1000)));
    }
    if (kind->category == WeaponCategory::thrown) {
        text += line(306, number(w->explosiveness));
        text += line(307, number(w->antiPersonnel));
    }
    return text;
}

std::string WeaponsData::detectWeaponSkill(const WeaponData& weapon) {
    const WeaponType* kind = WeaponTypes[weapon.type];
    if (!kind) return "";
    // Knuckles are a melee kind of their own but are fought with the bare-hands skill.
    if (kind->category == WeaponCategory::unarmed || weapon.type == 24) return "unarmed";
    switch (kind->category) {
    case WeaponCategory::melee:
        switch (weapon.type) {
        case 1: return "knives";
        case 2: return "clubs";
        case 19: return "chopping";
        case 20: return "swords";
        default: return "";
        }
    case WeaponCategory::launcher:
        switch (kind->subCategory) {
        case 1: return "crossbow";
        case 2: return "rocketLauncher";
        default: return "";
        }
    case WeaponCategory::firearm:
        switch (kind->subCategory) {
        case 1: return "pistol";
        case 2: return "rifle";
        case 3: return "machinegun";
        case 4: return "smg";
        case 5: return "shotgun";
        default: return "";
        }
    case WeaponCategory::flamethrower: return "flamethrower";
    case WeaponCategory::thrown: return "throw";
    default: return "";
    }
}

} // namespace q2
