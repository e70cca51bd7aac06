#pragma once

namespace q2 {

// A consumption category's daily production and consumption: kcal for food, pieces for
// the clothing categories.
struct CategoryBalance {
    double production = 0;
    double consumption = 0;
};

} // namespace q2
