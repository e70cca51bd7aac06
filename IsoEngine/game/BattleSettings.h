#pragma once

#include <optional>
#include <vector>

#include "Interface/PointRecord.h"

namespace q2 {

// How a scripted battle lays out its field: its size in squares and, per group, a fixed
// square or none.
struct BattleSettings {
    double fieldWidth = 0;
    double fieldHeight = 0;
    std::vector<std::optional<PointRecord>> groupLocations;
};

} // namespace q2
