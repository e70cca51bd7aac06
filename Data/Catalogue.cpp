/*
 * Holds the catalogue's shared tables and answers two questions that span several of them. An item
 * type leads to a category and a row number, which hasRow follows into that category's table. A
 * weapon leads to its kind, from which weaponSkill derives the name of a skill. CatalogueLoader
 * fills the tables and uses both methods to check them.
 */
#include "Data/Catalogue.h"

#include "Data/Categories.h"

namespace q2 {

CatalogueTable<ItemTypeEntry> Catalogue::Items;
CatalogueTable<GoodsType> Catalogue::Goods;
CatalogueTable<ArmorType> Catalogue::Armor;
CatalogueTable<WeaponType> Catalogue::WeaponTypes;
CatalogueTable<WeaponData> Catalogue::Weapons;
CatalogueTable<AmmoData> Catalogue::Ammo;
CatalogueTable<CaliberData> Catalogue::Calibers;
CatalogueTable<AttachmentData> Catalogue::Attachments;
CatalogueTable<int> Catalogue::AnimationTypes;

bool Catalogue::hasRow(int itemType) {
    const ItemTypeEntry* entry = Items[itemType];
    if (!entry) return false;
    switch (entry->category) {
    case ItemCategory::goods: return Goods.has(entry->subCategory);
    case ItemCategory::weapon: return Weapons.has(entry->subCategory);
    case ItemCategory::ammo: return Ammo.has(entry->subCategory);
    case ItemCategory::attachment: return Attachments.has(entry->subCategory);
    case ItemCategory::armor: return Armor.has(entry->subCategory);
    // An entry outside the five categories above has no table to look in.
    default: return false;
    }
}

// The names must agree with weaponSkillNames in the loader. CatalogueLoader::check reports a
// weapon for which this returns an empty text, so a new kind needs a case here.
std::string Catalogue::weaponSkill(const WeaponData& weapon) {
    const WeaponType* kind = WeaponTypes[weapon.type];
    if (!kind) return "";
    // Knuckles are a melee kind of their own but are fought with the bare-hands skill.
    if (kind->category == WeaponCategory::unarmed || weapon.type == 24) return "unarmed";
    switch (kind->category) {
    case WeaponCategory::melee:
        // Melee kinds are told apart by their row number, because subCategory is reserved for
        // firearms and launchers.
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
