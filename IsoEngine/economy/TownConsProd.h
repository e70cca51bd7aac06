#pragma once

#include <vector>

#include "Data/ItemAmount.h"

namespace q2 {

// A town's own balance of one economy cycle: what its works made (with the fractions carried
// in) and what the works, the thirst and the households asked for. Amounts of that cycle.
struct TownConsProd {
    std::vector<ItemAmount> production;
    std::vector<ItemAmount> consumption;
};

} // namespace q2
