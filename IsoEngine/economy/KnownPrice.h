#pragma once

#include <limits>

namespace q2 {

// A price the player has seen for one item at one shop of one town: the newest buying and
// the newest selling price, each with the game time it was seen.
struct KnownPrice {
    int item = 0; // item type
    int town = 0; // index in Towns
    int location = 0; // index in that town's locations
    double buyTime = 0; // game seconds; 0 until a buying price was seen
    double sellTime = 0;
    double buyPrice = std::numeric_limits<double>::quiet_NaN(); // euro per unit; NaN until seen
    double sellPrice = std::numeric_limits<double>::quiet_NaN();
};

} // namespace q2
