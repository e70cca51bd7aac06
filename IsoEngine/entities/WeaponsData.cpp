/*
 * Gives static access to the weapons catalogue and turns a weapon row into text for display. The
 * tables are references to those in Catalogue, so a row changed through either name is seen
 * through both. A description goes from the weapon to its type, whose category decides which lines
 * follow.
 */
#include "IsoEngine/entities/WeaponsData.h"

#include <cmath>

#include "Data/Catalogue.h"
#include "Data/Texts.h"
#include "Data/Categories.h"
#include "platform/text/TextUtil.h"

namespace q2 {

CatalogueTable<WeaponType>& WeaponsData::WeaponTypes = Catalogue::WeaponTypes;
CatalogueTable<WeaponData>& WeaponsData::Weapons = Catalogue::Weapons;
CatalogueTable<AmmoData>& WeaponsData::Ammo = Catalogue::Ammo;
CatalogueTable<CaliberData>& WeaponsData::Calibers = Catalogue::Calibers;
CatalogueTable<AttachmentData>& WeaponsData::Attachments = Catalogue::Attachments;
CatalogueTable<int>& WeaponsData::AnimationTypes = Catalogue::AnimationTypes;

namespace {

// The line break is part of each line, so pieces can simply be appended; the finished text ends
// with one too.
std::string line(int label, const std::string& value) { return Texts::fetch(label) + ": " + value + "\n"; }

std::string number(double value) { return rt::numberToString(value); }

double rounded(double value) { return std::floor(value + 0.5); }

// Weapon readers treat an absent number as 0.
double orZero(double value) { return std::isnan(value) ? 0 : value; }

} // namespace

std::string WeaponsData::getWeaponDescription(int weapon) {
    const WeaponData* w = Weapons[weapon];
    // An id without a row looks up as null; a missing weapon or a missing type both give an empty
    // text.
    if (!w) return "";
    const WeaponType* kind = WeaponTypes[w->type];
    if (!kind) return "";
    std::string text = line(198, Texts::fetch(kind->name));
    // A range test, so it depends on the numeric order of WeaponCategory: a category placed
    // between these two gets the ammunition lines as well.
    if (kind->category >= WeaponCategory::firearm && kind->category <= WeaponCategory::flamethrower) {
        const CaliberData* caliber = Calibers[w->ammo];
        // An unknown caliber keeps its line, with nothing after the label.
        text += line(298, caliber ? Texts::fetch(caliber->name) : "");
        text += line(299, number(w->ammoCapacity));
        text += line(300, number(w->accuracy));
    }
    // The velocity change is a fraction around zero: 0.15 shows as 115%, and an absent one as
    // 100%.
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

std::string WeaponsData::detectWeaponSkill(const WeaponData& weapon) { return Catalogue::weaponSkill(weapon); }

} // namespace q2
