#pragma once

namespace q2 {

// Channels nominally 0 to 255; conversions give whole numbers, callers may store reals.
struct RGBColor {
    double r = 0;
    double g = 0;
    double b = 0;
};

} // namespace q2
