#pragma once

#include <limits>

#include "platform/display/Container.h"

namespace q2 {

// One recipe's row of the workshop list. Rows are sorted, so a row's position is not its
// recipe number.
struct WorkshopItem {
    int outcome = 0; // item type
    double outcomeAmount = 1;
    int originalInd = 0; // the recipe number
    bool canProduce = true;
    double maxAmount = std::numeric_limits<double>::infinity(); // runs possible now
    double runsPerDay = 0;
    rt::ContainerPtr DO; // the 610 x 100 panel
    rt::ShapePtr lightBG; // lit while the pointer is over a producible row
};

} // namespace q2
