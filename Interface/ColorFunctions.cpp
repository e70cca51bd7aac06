#include "Interface/ColorFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace q2 {

namespace {

// A number read as a 32-bit integer, wrapping as the runtime's bit operations do.
std::int32_t toInt32(double n) {
    if (!std::isfinite(n)) return 0;
    double m = std::fmod(std::trunc(n), 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return std::int32_t(std::uint32_t(m));
}

} // namespace

RGBColor ColorFunctions::hsv2rgb(double h, double s, double v) {
    if (v <= 0) return {0, 0, 0};
    // Callers never pass a negative or odd hue; wrap it so it still names a colour.
    if (!std::isfinite(h)) h = 0;
    // fmod gives a hue already in range back unchanged; most hues are, and it is not cheap.
    if (h < 0 || h >= 360) h = std::fmod(h, 360);
    if (h < 0) h += 360;
    s /= 100;
    v /= 100;
    h /= 60;
    const int sector = std::min(int(std::floor(h)), 5);
    const double f = h - sector;
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));

    double r = 0, g = 0, b = 0;
    switch (sector) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    return {std::floor(r * 255), std::floor(g * 255), std::floor(b * 255)};
}

HSVColor ColorFunctions::rgb2hsv(double r, double g, double b) {
    if (r == 0 && g == 0 && b == 0) return {0, 0, 0};
    r /= 255;
    g /= 255;
    b /= 255;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double range = max - min;

    double h = 0; // a grey has no hue
    if (range != 0) {
        if (r == max) h = 60 * (g - b) / range;
        else if (g == max) h = 60 * (b - r) / range + 120;
        else h = 60 * (r - g) / range + 240;
    }
    if (h < 0) h += 360;
    return {h, range / max * 100, max * 100};
}

RGBColor ColorFunctions::num2rgb(double packed) {
    const std::int32_t n = toInt32(packed);
    return {double((n >> 16) & 255), double((n >> 8) & 255), double(n & 255)};
}

int ColorFunctions::rgb2num(double r, double g, double b) {
    auto channel = [](double c) { return std::min(std::floor(c + 0.5), 255.0); };
    return toInt32(channel(r) * 65536 + channel(g) * 256 + channel(b));
}

double ColorFunctions::visualBrightness(double r, double g, double b) {
    return std::sqrt(0.241 * r * r + 0.691 * g * g + 0.068 * b * b);
}

} // namespace q2
