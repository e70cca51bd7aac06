#pragma once

#include <string>
#include <vector>

#include "Data/ItemTypes.h"

namespace q2 {

// Row types of the weapons catalogue; the conventions of ItemTypes.h hold (NaN for an
// absent number, false for an absent flag, 0 for no text id or no table index).

struct WeaponMode {
    int name = 0;
    double AP = catalogueUnset;
    double hitProbability = catalogueUnset; // unarmed and melee
    double damageMultiplier = catalogueUnset; // absent counts as 1 where a factor is needed
    double accuracy = catalogueUnset; // ranged and thrown
    bool aimed = false;
    bool headShot = false;
    double burst = catalogueUnset; // rounds per use, one per attack animation
    double parallelShots = catalogueUnset; // rounds fired at once
};

// A weapon kind.
struct WeaponType {
    int name = 0;
    std::vector<WeaponMode> modes;
    int category = 0; // 0 unarmed, 1 melee, 2 firearm, 3 launcher, 4 flamethrower, 5 thrown
    int subCategory = 0; // categories 2 and 3 only; 0 elsewhere
    double reloadAP = catalogueUnset;
};

struct WeaponData {
    int name = 0;
    int additionalNameText = 0;
    int description = 0;
    int pictureFrom = 0;
    int type = 0; // WeaponTypes row
    int animatedWeapon = 0; // weapon sprite and AnimationTypes index; 0 none
    double range = catalogueUnset; // battle squares; absent for thrown weapons
    double weight = catalogueUnset;
    double price = catalogueUnset;
    std::vector<std::string> sound; // one is drawn per attack; empty is silent

    // Unarmed and melee.
    double baseDamage = catalogueUnset;
    double armorNeutralization = catalogueUnset;
    double openWoundCoeficient = catalogueUnset;

    // Tools carried as weapons.
    double doctorImprove = catalogueUnset;
    double veterinaryImprove = catalogueUnset;
    double mechanicImprove = catalogueUnset;
    double huntingImprove = catalogueUnset;
    double collectingImprove = catalogueUnset;

    // Ranged.
    double accuracy = catalogueUnset;
    int ammo = 0; // Calibers row
    double ammoCapacity = catalogueUnset;
    double muzzleVelocityChange = catalogueUnset;
    double spread = catalogueUnset;
    double arrowSpeed = catalogueUnset;
    int bigGunBackpack = 0;

    // Thrown.
    double explosiveness = catalogueUnset;
    double antiPersonnel = catalogueUnset;
    bool flame = false;
    bool explodeOnImpact = false;
    double delay = catalogueUnset;

    double batteries = catalogueUnset;
};

// An ammunition variant of a caliber.
struct AmmoData {
    int type = 0; // Calibers row
    int variation = 0;
    int description = 0;
    double projectileMass = catalogueUnset; // grams
    double FF = catalogueUnset;
    double muzzleVelocity = catalogueUnset; // m/s
    double armorPiercing = catalogueUnset;
    double softTargetDamage = catalogueUnset;
    double bulletDiameter = catalogueUnset; // pellet diameter, shot rows only
    double pallets = catalogueUnset; // pellets per shell, shot rows only
    bool explosive = false;
    bool flamethrower = false;
    double explosiveness = catalogueUnset;
    double antiPersonnel = catalogueUnset;
    double price = catalogueUnset;
    double weight = catalogueUnset; // the economy's weight; carried weight comes from the masses
    double batteries = catalogueUnset;
};

struct CaliberData {
    int name = 0;
    double bulletDiameter = catalogueUnset; // mm
    double caseAndPropellantWeight = catalogueUnset; // grams
    bool shotgun = false;
    bool arrow = false;
};

struct AttachmentData {
    int name = 0;
    int additionalNameText = 0;
    int description = 0;
    int type = 0; // 1 optical sight, 2 laser sight
    std::vector<std::string> applicable; // weapon-skill names
    double affectAccuracy = catalogueUnset;
    double affectAP = catalogueUnset;
    double affectSpread = catalogueUnset;
    bool scope = false;
    bool laser = false;
    double batteries = catalogueUnset;
    double weight = catalogueUnset;
    double price = catalogueUnset;
};

} // namespace q2
