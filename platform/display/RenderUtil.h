#pragma once

// Internal to rt: small Cairo helpers shared by the renderer, Graphics and bitmaps.

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display/BitmapData.h"
#include "platform/display/DisplayObject.h"

namespace rt::detail {

inline cairo_matrix_t toCairo(const Matrix& m) { return {m.a, m.b, m.c, m.d, m.tx, m.ty}; }
inline Matrix fromCairo(const cairo_matrix_t& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }

// A Cairo surface over the picture's own pixels (no copy); destroy it after use.
cairo_surface_t* surfaceFor(const BitmapData& bd);

// Whether the transform changes colours beyond scaling alpha.
bool changesColor(const ColorTransform& ct);
// Applies a colour transform to premultiplied ARGB32 pixels in place.
void transformPixels(std::uint32_t* px, std::size_t count, const ColorTransform& ct);

// A picture seen through a colour transform, kept until the picture or the transform changes.
class TintCache {
public:
    ~TintCache();
    // A surface (owned by the cache) of `bd` with `ct` applied to its pixels.
    cairo_surface_t* get(const BitmapData& bd, const ColorTransform& ct);

private:
    std::uint64_t source_ = 0; // the picture's serial
    std::uint64_t revision_ = 0;
    ColorTransform ct_;
    std::shared_ptr<BitmapData> copy_;
    cairo_surface_t* surface_ = nullptr;
};

// Cairo's operator for a blend mode (Over for those it has none of).
cairo_operator_t cairoOperator(BlendMode m);

bool sameTransform(const ColorTransform& a, const ColorTransform& b);

// What a layer holds, so compositing can skip empty borders and modes whose result is known.
struct PixelSurvey {
    bool any = false; // some pixel is not fully transparent
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // bounds of those pixels
    bool white = true; // every pixel is white at its alpha (Screen then paints as Normal)
    bool black = true; // every pixel is black at its alpha (so does Multiply)
};
PixelSurvey survey(const BitmapData& bd);

// Whole-pixel boxes of a picture, ends exclusive, that hold every pixel but the fully
// transparent ones (0): composited Over, only they can change the target, so a picture that
// is mostly empty (a frame round the screen) need not be read where it is empty.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    PixelBox intersect(const PixelBox& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
};
struct PaintedBoxes {
    std::vector<PixelBox> boxes;
    bool opaque = false; // every pixel of the picture is opaque: Over is a plain copy
};
PaintedBoxes paintedBoxes(const BitmapData& bd);

// Paints the picture Over with its corner at the whole device pixel (x, y), where the
// current matrix is the identity: only its painted boxes, which gives the pixels of
// painting it whole.
void paintBoxes(cairo_t* cr, const BitmapData& bd, const PaintedBoxes& boxes, int x, int y);

// A survey kept until the picture changes.
class SurveyCache {
public:
    const PixelSurvey& get(const BitmapData& bd);
    const PaintedBoxes& boxes(const BitmapData& bd);

private:
    std::uint64_t source_ = 0, revision_ = 0;
    bool done_ = false;
    PixelSurvey survey_;
    std::uint64_t boxesSource_ = 0, boxesRevision_ = 0;
    bool boxesDone_ = false;
    PaintedBoxes boxes_;
};

} // namespace rt::detail
