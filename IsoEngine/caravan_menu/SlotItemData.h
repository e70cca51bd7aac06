#pragma once

#include <optional>

namespace q2 {

// What an equipment slot holds: the item category and catalogue row (0: empty), and for the
// two weapon slots which weapon of the person it is.
struct SlotItemData {
    int category = 0;
    int subCategory = 0;
    std::optional<int> weaponSlot;
};

} // namespace q2
