#pragma once

namespace q2 {

// Angles in radians opposite the sides a, b and c.
struct TriangleAngles {
    double A = 0;
    double B = 0;
    double C = 0;
};

} // namespace q2
