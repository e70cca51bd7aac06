#pragma once

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Bitmap.h"
#include "platform/display/Container.h"

namespace q2 {

class Character;

// The record the battle's HUD reads: made once with the field, which fills the minimap and
// the view frame at construction, the log as messages come, and the acting person's
// figures with every updateInterface. Numbers are NaN until the first update.
class InterfaceData {
public:
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    struct CombatMessage {
        int kind = 2; // 1 good news for the player's side, 2 neutral, 3 bad news
        std::string text;
    };

    InterfaceData() : miniMap(std::make_shared<rt::Container>()), miniMapFrame(std::make_shared<rt::Bitmap>()) {}

    bool playersTurn = false;
    std::string name;
    double AP = NaN, maxAP = NaN;
    double HP = NaN, maxHP = NaN; // HP rounded
    double morale = NaN; // rounded, 0 to 100
    bool healingMode = false;
    bool hasFirstAid = false;
    int firstAidType = 0;
    std::string firstAidName;
    double firstAidAmount = NaN;
    int weaponCategory = 0; // 0 bare hands, 1 melee, 2 to 4 using ammunition, 5 thrown
    int weaponType = 0;
    int weaponInd = 0;
    std::string weaponName;
    std::string weaponModeName;
    double weaponModeAP = NaN;
    int grenadesAmount = 0;
    bool hasLoadedAmmo = false;
    int loadedAmmoType = 0;
    std::string loadedAmmoName; // upper-cased
    int loadedAmmoCaliber = 0; // text id of the caliber's name, 0 for none
    double loadedAmmoAmount = NaN;
    int selectedAmmoType = 0;
    std::string selectedAmmoName; // upper-cased
    int selectedAmmoCaliber = 0; // text id, 0 for none
    double selectedAmmoAmount = NaN;
    bool anyWeaponsToPickUp = false;
    int pickUpWeaponType = 0;
    std::string pickUpWeaponName;
    double bleeding = NaN, burning = NaN;
    bool overloaded = false;
    bool eyeDamage = false, armDamage = false, legDamage = false;
    double reloadAP = NaN, healAP = NaN, pickUpAP = NaN;
    std::shared_ptr<rt::Container> miniMap;
    std::shared_ptr<rt::Bitmap> miniMapFrame;
    int yourPeople = 0, allies = 0, enemies = 0;
    std::string weaponDescription;
    bool aimedShot = false, headShot = false;
    double burst = NaN, parallelShots = NaN;
    bool hasScope = false, hasLaser = false;
    std::shared_ptr<rt::DisplayObject> portrait;
    Character* characterPointer = nullptr;
    std::vector<CombatMessage> Messages;
};

} // namespace q2
