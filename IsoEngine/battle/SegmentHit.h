#pragma once

#include <array>
#include <optional>

#include "IsoEngine/battle/OutlinePoint.h"

namespace q2 {

// Where a segment crosses an outline edge.
struct SegmentHit {
    double distance = 0; // pixels from the segment's start
    std::array<OutlinePoint, 2> segment; // the edge crossed; segment[0].belongsTo is its owner
    double x = 0, y = 0; // the crossing
    std::optional<bool> outer; // an obstacle's face toward the viewer; unset for people and units
};

} // namespace q2
