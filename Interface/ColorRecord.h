#pragma once

#include "Interface/RGBColor.h"

namespace q2 {

// A tint of skin, hair, clothing or armour: the channels plus a brightness factor. The
// colour shown is r, g and b times bc; the conversions never touch bc.
struct ColorRecord : RGBColor {
    double bc = 1;

    ColorRecord() = default;
    ColorRecord(double red, double green, double blue, double brightness = 1)
        : RGBColor{red, green, blue}, bc(brightness) {}
    ColorRecord(const RGBColor& rgb, double brightness = 1) : RGBColor(rgb), bc(brightness) {}
};

} // namespace q2
