#pragma once

#include <string>

#include "Data/CatalogueTable.h"
#include "Data/ItemTypes.h"
#include "Data/WeaponTypes.h"

namespace q2 {

// The catalogue's tables as content fills them (CatalogueLoader); Item and WeaponsData
// show them under the names the game's rules use.
class Catalogue {
public:
    static CatalogueTable<ItemTypeEntry> Items;
    static CatalogueTable<GoodsType> Goods;
    static CatalogueTable<ArmorType> Armor;
    static CatalogueTable<WeaponType> WeaponTypes;
    static CatalogueTable<WeaponData> Weapons;
    static CatalogueTable<AmmoData> Ammo;
    static CatalogueTable<CaliberData> Calibers;
    static CatalogueTable<AttachmentData> Attachments;
    // animatedWeapon -> body animation type.
    static CatalogueTable<int> AnimationTypes;

    // Whether an item type's entry points at a row of its category's table.
    static bool hasRow(int itemType);
    // The weapon-skill name of a weapon's kind ("pistol", "throw" ...), empty when the kind
    // gives none.
    static std::string weaponSkill(const WeaponData& weapon);

    Catalogue() = delete;
};

} // namespace q2
