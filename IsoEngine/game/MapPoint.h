#pragma once

namespace q2 {

// A point of the world map, in map units.
struct MapPoint {
    double x = 0;
    double y = 0;

    bool operator==(const MapPoint&) const = default;
};

} // namespace q2
