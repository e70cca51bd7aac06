#pragma once

#include <cstddef>
#include <vector>

namespace q2 {

// The known prices of one item type, as the log's browser steps through them.
struct KnownPricesGroup {
    int item = 0; // item type
    std::vector<std::size_t> entries; // indices into knownPrices of GameData
};

} // namespace q2
