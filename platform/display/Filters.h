#pragma once

#include <array>
#include <cstdint>

#include "platform/display/Geometry.h"

namespace rt {

class BitmapData;

// Filters apply to an object's rendered result, in stage pixels, following its transform.
struct Filter {
    virtual ~Filter() = default;
    // How far the filter's result reaches beyond the source rectangle on each side, in
    // stage pixels (the renderer scales it to device pixels).
    virtual Rect grow(const Rect& r) const = 0;
    // Filters `src` into `dst` (same size; premultiplied ARGB32). `scale` is the device
    // pixels per stage pixel, so blur radii follow the stage's scale.
    virtual void apply(const BitmapData& src, BitmapData& dst, double scale) const = 0;
};

struct BlurFilter : Filter {
    double blurX = 4, blurY = 4;
    int quality = 1; // box passes
    BlurFilter() = default;
    BlurFilter(double bx, double by, int q = 1) : blurX(bx), blurY(by), quality(q) {}
    Rect grow(const Rect& r) const override;
    void apply(const BitmapData& src, BitmapData& dst, double scale) const override;
};

struct GlowFilter : Filter {
    std::uint32_t color = 0xFF0000;
    double alpha = 1, blurX = 6, blurY = 6, strength = 2;
    int quality = 1;
    bool inner = false, knockout = false;
    GlowFilter() = default;
    GlowFilter(std::uint32_t c, double a, double bx, double by, double s = 2, int q = 1, bool in = false,
               bool ko = false)
        : color(c), alpha(a), blurX(bx), blurY(by), strength(s), quality(q), inner(in), knockout(ko) {}
    Rect grow(const Rect& r) const override;
    void apply(const BitmapData& src, BitmapData& dst, double scale) const override;
};

struct DropShadowFilter : Filter {
    double distance = 4, angle = 45; // degrees
    std::uint32_t color = 0;
    double alpha = 1, blurX = 4, blurY = 4, strength = 1;
    int quality = 1;
    bool inner = false, knockout = false, hideObject = false;
    DropShadowFilter() = default;
    DropShadowFilter(double dist, double ang, std::uint32_t c, double a, double bx, double by, double s = 1, int q = 1,
                     bool in = false, bool ko = false, bool hide = false)
        : distance(dist), angle(ang), color(c), alpha(a), blurX(bx), blurY(by), strength(s), quality(q), inner(in),
          knockout(ko), hideObject(hide) {}
    Rect grow(const Rect& r) const override;
    void apply(const BitmapData& src, BitmapData& dst, double scale) const override;
};

// 4x5 matrix over un-premultiplied R, G, B, A (offsets in 0..255), rows R, G, B, A.
struct ColorMatrixFilter : Filter {
    std::array<double, 20> matrix{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    ColorMatrixFilter() = default;
    explicit ColorMatrixFilter(const std::array<double, 20>& m) : matrix(m) {}
    Rect grow(const Rect& r) const override { return r; }
    void apply(const BitmapData& src, BitmapData& dst, double scale) const override;
};

} // namespace rt
