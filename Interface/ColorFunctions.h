#pragma once

#include "Interface/HSVColor.h"
#include "Interface/RGBColor.h"

namespace q2 {

class ColorFunctions {
public:
    ColorFunctions() = delete;

    // h in degrees (0 or more), s and v in percent. Channels are floored, never clamped.
    static RGBColor hsv2rgb(double h, double s, double v);
    static HSVColor rgb2hsv(double r, double g, double b);
    // The packed colour 0xRRGGBB, read as a 32-bit integer.
    static RGBColor num2rgb(double packed);
    // Channels rounded (halves up) and capped at 255.
    static int rgb2num(double r, double g, double b);
    // Perceived brightness, 0 to 255 for channels in 0 to 255.
    static double visualBrightness(double r, double g, double b);

    static HSVColor rgb2hsv(const RGBColor& c) { return rgb2hsv(c.r, c.g, c.b); }
    static int rgb2num(const RGBColor& c) { return rgb2num(c.r, c.g, c.b); }
};

} // namespace q2
