#pragma once

namespace q2 {

// An item type with a daily rate or a share: consumption and production lists, shop
// assortments, hunting catches.
struct ItemAmount {
    int item = 0;
    double amount = 0;

    bool operator==(const ItemAmount&) const = default;
};

} // namespace q2
