#pragma once

#include <optional>
#include <vector>

#include "Interface/PointRecord.h"

namespace q2 {

// How a caller asks for a particular battle. Every key may be missing, and a missing one is
// absent rather than 0: the battle works it out (the reach from the weapons carried, a side
// from the reach).
struct BattleSettings {
    std::optional<double> maxRange; // squares
    std::optional<double> fieldWidth; // squares along x
    std::optional<double> fieldHeight; // squares along y
    // By group number: a fixed square for that group, or none for a place on a side.
    std::vector<std::optional<PointRecord>> groupLocations;
};

} // namespace q2
