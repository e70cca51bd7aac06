#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "Data/ItemTypes.h"

namespace q2 {

struct WeaponData;
struct AmmoData;
struct AttachmentData;

// The town economy's consumption categories, in the order the economy walks them; bit i of a
// row's `categories` is the flag of name i.
inline constexpr std::array<std::string_view, 5> consumptionCategoryNames{"food", "upperBodyClothing",
                                                                          "lowerBodyClothing", "shoes", "hat"};

// The catalogue row of an item type, as getDataFromType answers it: at most one of the
// pointers is set, matching `category`. Reads as false when the type has no row.
struct CatalogueRow {
    int category = 0;
    const GoodsType* goods = nullptr;
    const WeaponData* weapon = nullptr;
    const AmmoData* ammo = nullptr;
    const AttachmentData* attachment = nullptr;
    const ArmorType* armor = nullptr;
    unsigned categories = 0; // by consumptionCategoryNames, worked out once with the row

    explicit operator bool() const { return goods || weapon || ammo || attachment || armor; }

    // The keys every kind of row carries.
    double price() const;
    double weight() const; // the row's own `weight` (for ammunition the economy's weight)
    int description() const;

    // A consumption category flag of the town economy by its name ("food", "hat" ...);
    // false for a name the row's kind does not carry.
    bool categoryFlag(std::string_view flag) const;
    bool categoryFlag(std::size_t index) const { return (categories >> index & 1u) != 0; }
    bool sharesCategoryWith(const CatalogueRow& other) const { return (categories & other.categories) != 0; }
};

} // namespace q2
