#pragma once

// Internal to rt: the renderer's state while it walks the tree. Never included by game code.

#include <cairo.h>

#include "platform/display/DisplayObject.h"

namespace rt {

struct RenderContext {
    cairo_t* cr = nullptr; // transformed to the current object's own space
    double deviceScale = 1; // device pixels per stage pixel (hairlines, filters, text)
    // Colour transform concatenated down the tree, alpha of every ancestor included in
    // alphaMultiplier. Content renderers apply it to what they paint (alpha multiplies per
    // object, as the runtime does, not per group).
    ColorTransform color;
    bool smoothing = false; // smooth every bitmap (BitmapData::draw's smoothing)

    // The colour 0xRRGGBB with an alpha, through `color`, set as Cairo's source.
    void setSourceColor(unsigned rgb, double alpha) const;
    // Components 0..1 of a colour through `color` (not premultiplied).
    void transformColor(unsigned rgb, double alpha, double& r, double& g, double& b, double& a) const;
};

} // namespace rt
