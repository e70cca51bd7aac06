#pragma once

namespace q2 {

// One item's daily production and consumption in a town.
struct ProductBalance {
    int item = 0;
    double production = 0;
    double consumption = 0;
};

} // namespace q2
