#pragma once

#include <limits>
#include <vector>

#include "Data/ItemAmount.h"

namespace q2 {

// One period of a town's or a caravan's log; holders keep them newest first. Amounts are the
// period's, not daily rates.
struct HistoryPoint {
    double time = 0; // game seconds
    std::vector<ItemAmount> production;
    std::vector<ItemAmount> consumption;
    std::vector<ItemAmount> playersProduction;
    std::vector<ItemAmount> playersConsumption;
    double population = std::numeric_limits<double>::quiet_NaN(); // towns only
    double GDP = std::numeric_limits<double>::quiet_NaN(); // towns only, per day
};

} // namespace q2
