#pragma once

#include <string>

#include "Data/ItemTypes.h"

namespace q2 {

struct WeaponData;
struct AmmoData;
struct AttachmentData;

// The catalogue row of an item type, as getDataFromType answers it: at most one of the
// pointers is set, matching `category`. Reads as false when the type has no row.
struct CatalogueRow {
    int category = 0;
    const GoodsType* goods = nullptr;
    const WeaponData* weapon = nullptr;
    const AmmoData* ammo = nullptr;
    const AttachmentData* attachment = nullptr;
    const ArmorType* armor = nullptr;

    explicit operator bool() const { return goods || weapon || ammo || attachment || armor; }

    // The keys every kind of row carries.
    double price() const;
    double weight() const; // the row's own `weight` (for ammunition the economy's weight)
    int description() const;

    // A consumption category flag of the town economy by its name ("food", "hat" ...);
    // false for a name the row's kind does not carry.
    bool categoryFlag(const std::string& flag) const;
};

} // namespace q2
