#pragma once

#include <map>
#include <string>
#include <vector>

#include "IsoEngine/economy/CategoryBalance.h"
#include "IsoEngine/economy/ProductBalance.h"

namespace q2 {

// A town's daily production and consumption, by item and by category name.
struct ConsProdSummary {
    std::vector<ProductBalance> productsList;
    std::map<std::string, CategoryBalance> categoryProducts;
};

} // namespace q2
