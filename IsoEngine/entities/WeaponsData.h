#pragma once

#include <string>
#include <vector>

#include "Data/CatalogueTable.h"
#include "Data/WeaponTypes.h"

namespace q2 {

// The static weapons catalogue; never instantiated. The tables (Data/Catalogue.h) load on
// first use.
class WeaponsData {
public:
    static CatalogueTable<WeaponType>& WeaponTypes;
    static CatalogueTable<WeaponData>& Weapons;
    static CatalogueTable<AmmoData>& Ammo;
    static CatalogueTable<CaliberData>& Calibers;
    static CatalogueTable<AttachmentData>& Attachments;
    // animatedWeapon -> body animation type.
    static CatalogueTable<int>& AnimationTypes;

    // Lines "label: value\n" describing a Weapons row (which must exist).
    static std::string getWeaponDescription(int weapon);
    // The weapon-skill name ("pistol", "throw" ...), empty when the kind has none.
    static std::string detectWeaponSkill(const WeaponData& weapon);

    // Extension interface.
    static void setWeapon(int id, WeaponData row) { Weapons.set(id, std::move(row)); }
    static void removeWeapon(int id) { Weapons.remove(id); }
    static void setCaliber(int id, CaliberData row) { Calibers.set(id, std::move(row)); }
    static void removeCaliber(int id) { Calibers.remove(id); }
    static void setAmmo(int id, AmmoData row) { Ammo.set(id, std::move(row)); }
    static void removeAmmo(int id) { Ammo.remove(id); }
    static void setAttachment(int id, AttachmentData row) { Attachments.set(id, std::move(row)); }
    static void removeAttachment(int id) { Attachments.remove(id); }
    static void setWeaponAnimationType(int id, int type) { AnimationTypes.set(id, type); }

    WeaponsData() = delete;
};

} // namespace q2
