#pragma once

namespace q2 {

// Hue in degrees [0, 360), saturation and value in percent.
struct HSVColor {
    double h = 0;
    double s = 0;
    double v = 0;
};

} // namespace q2
