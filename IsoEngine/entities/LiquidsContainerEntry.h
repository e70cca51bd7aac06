#pragma once

namespace q2 {

// Containers of one type in one of a caravan's container lists.
struct LiquidsContainerEntry {
    int type = 0; // item type of the container
    double amount = 0; // how many; whole in play

    bool operator==(const LiquidsContainerEntry&) const = default;
};

} // namespace q2
