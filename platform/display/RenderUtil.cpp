/*
 * Works on premultiplied ARGB32 pixels and colours on their way to Cairo: it puts single colours
 * or whole buffers through a colour transform, and scans pictures for the parts that hold
 * anything. TintCache, SurveyCache and their callers all recognise a picture by its serial and
 * revision, so what they hold is rebuilt only when one of those changes. The surfaces made here
 * borrow the pixels of a BitmapData instead of copying them, so the picture has to outlive its
 * surface.
 */
#include "platform/display/RenderUtil.h"

#include <algorithm>
#include <cmath>

#include "platform/display/RenderContext.h"

namespace rt {

// Offsets count in steps of 255 while the results run from 0 to 1. A red of 128 with multiplier
// 0.5 and offset 64 gives 128, so r is about 0.502. Alpha comes in as 0..1 already, so only its
// offset is divided by 255.
void RenderContext::transformColor(unsigned rgb, double alpha, double& r, double& g, double& b, double& a) const {
    auto ch = [](double v) { return v > 0 ? std::min(v / 255.0, 1.0) : 0.0; }; // NaN gives 0
    r = ch(((rgb >> 16) & 0xFF) * color.redMultiplier + color.redOffset);
    g = ch(((rgb >> 8) & 0xFF) * color.greenMultiplier + color.greenOffset);
    b = ch((rgb & 0xFF) * color.blueMultiplier + color.blueOffset);
    const double av = alpha * color.alphaMultiplier + color.alphaOffset / 255.0;
    a = av > 0 ? std::min(av, 1.0) : 0.0;
}

void RenderContext::setSourceColor(unsigned rgb, double alpha) const {
    double r, g, b, a;
    transformColor(rgb, alpha, r, g, b, a);
    cairo_set_source_rgba(cr, r, g, b, a);
}

namespace detail {

// The const_cast is there because Cairo takes a writable pointer. As a source the surface leaves
// the pixels alone, but drawing into it changes the picture itself, which is how the renderer
// fills its layers.
cairo_surface_t* surfaceFor(const BitmapData& bd) {
    return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(bd.data())),
                                               CAIRO_FORMAT_ARGB32, bd.width(), bd.height(), bd.stride());
}

// alphaMultiplier is left out on purpose: a caller can apply that with a plain painting alpha,
// without touching the pixels. An alpha offset cannot be done that way, so it counts.
bool changesColor(const ColorTransform& ct) {
    return ct.redMultiplier != 1 || ct.greenMultiplier != 1 || ct.blueMultiplier != 1 || ct.redOffset != 0 ||
           ct.greenOffset != 0 || ct.blueOffset != 0 || ct.alphaOffset != 0;
}

bool sameTransform(const ColorTransform& a, const ColorTransform& b) {
    return a.redMultiplier == b.redMultiplier && a.greenMultiplier == b.greenMultiplier &&
           a.blueMultiplier == b.blueMultiplier && a.alphaMultiplier == b.alphaMultiplier &&
           a.redOffset == b.redOffset && a.greenOffset == b.greenOffset && a.blueOffset == b.blueOffset &&
           a.alphaOffset == b.alphaOffset;
}

// With alphaMultiplier 0.5 and the rest neutral, 0x80400000 has alpha 128 and a plain red of 64 *
// 255 / 128 = 127.5. Alpha becomes 64, red is premultiplied again to 32, and the result is
// 0x40200000.
void transformPixels(std::uint32_t* px, std::size_t count, const ColorTransform& ct) {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t p = px[i];
        double a = p >> 24;
        double r = 0, g = 0, b = 0;
        if (a > 0) { // un-premultiply: the transform speaks plain colour
            r = ((p >> 16) & 0xFF) * 255.0 / a;
            g = ((p >> 8) & 0xFF) * 255.0 / a;
            b = (p & 0xFF) * 255.0 / a;
        }
        // NaN gives 0: converting it to an integer below would be undefined.
        auto level = [](double v) { return v > 0 ? std::min(v, 255.0) : 0.0; };
        double na = level(a * ct.alphaMultiplier + ct.alphaOffset);
        double nr = level(r * ct.redMultiplier + ct.redOffset);
        double ng = level(g * ct.greenMultiplier + ct.greenOffset);
        double nb = level(b * ct.blueMultiplier + ct.blueOffset);
        // Pixels with no coverage stay empty: an offset must not paint outside the shape.
        if (a == 0) na = 0;
        // The colours are at most 255 here, so after this scaling no channel exceeds the new
        // alpha, as premultiplied pixels require.
        double k = na / 255.0;
        auto q = [](double v) { return static_cast<std::uint32_t>(v + 0.5); };
        px[i] = (q(na) << 24) | (q(nr * k) << 16) | (q(ng * k) << 8) | q(nb * k);
    }
}

// This body runs before the members are destroyed, so the surface goes while the pixels of copy_
// still exist.
TintCache::~TintCache() {
    if (surface_) cairo_surface_destroy(surface_);
}

// The surface returned stays valid until a call with another picture, revision or transform, or
// until the cache dies.
cairo_surface_t* TintCache::get(const BitmapData& bd, const ColorTransform& ct) {
    if (surface_ && source_ == bd.serial() && revision_ == bd.revision() && sameTransform(ct, ct_)) return surface_;
    // The old surface points into the pixels of copy_, so it has to go before copy_ is replaced.
    if (surface_) cairo_surface_destroy(surface_);
    copy_ = bd.clone();
    transformPixels(copy_->data(), std::size_t(copy_->width()) * copy_->height(), ct);
    surface_ = surfaceFor(*copy_);
    source_ = bd.serial();
    revision_ = bd.revision();
    ct_ = ct;
    return surface_;
}

PixelSurvey survey(const BitmapData& bd) {
    PixelSurvey s;
    int w = bd.width(), h = bd.height();
    // The near corner starts at the far edge so that the first painted pixel always lowers it.
    s.x0 = w;
    s.y0 = h;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = bd.data() + std::size_t(y) * w;
        int first = -1, last = -1;
        std::uint32_t notWhite = 0, notBlack = 0;
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = row[x];
            if (p == 0) continue;
            if (first < 0) first = x;
            last = x;
            std::uint32_t a = p >> 24;
            // White at alpha a has a in all three channels when premultiplied, so the XOR leaves
            // 0: 0x80808080 is white at alpha 0x80. A single differing bit in the row is enough to
            // spoil it.
            notWhite |= (p ^ (a << 16 | a << 8 | a)) & 0xFFFFFF;
            notBlack |= p & 0xFFFFFF;
        }
        if (first < 0) continue;
        s.any = true;
        s.white = s.white && !notWhite;
        s.black = s.black && !notBlack;
        s.x0 = std::min(s.x0, first);
        s.x1 = std::max(s.x1, last + 1);
        s.y0 = std::min(s.y0, y);
        s.y1 = y + 1;
    }
    // An empty picture gets a box of zeros. Its white and black are both still true, so `any` must
    // be looked at first.
    if (!s.any) s.x0 = s.y0 = 0;
    return s;
}

PaintedBoxes paintedBoxes(const BitmapData& bd) {
    // Blocks of this many pixels a side: small enough to follow a frame's inner edge, large
    // enough that a whole picture is a handful of boxes.
    constexpr int block = 16;
    const int w = bd.width(), h = bd.height();
    std::vector<PixelBox> out;
    std::vector<std::size_t> open; // boxes that reach the band above, by their place in `out`
    // Rounded up, so a width of 40 gives 3 blocks, the last one 8 pixels wide.
    std::vector<char> used((w + block - 1) / block);
    for (int y0 = 0; y0 < h; y0 += block) {
        const int y1 = std::min(h, y0 + block);
        std::fill(used.begin(), used.end(), 0);
        for (int y = y0; y < y1; ++y) {
            const std::uint32_t* row = bd.data() + std::size_t(y) * bd.stride() / 4;
            for (std::size_t b = 0; b < used.size(); ++b) {
                if (used[b]) continue;
                const int x1 = std::min(w, int(b + 1) * block);
                for (int x = int(b) * block; x < x1; ++x)
                    if (row[x]) {
                        used[b] = 1;
                        break;
                    }
            }
        }
        // Runs are found from left to right, which keeps `open` sorted by x0, so k only has to
        // move forward within a band.
        std::vector<std::size_t> next;
        std::size_t k = 0;
        for (std::size_t b = 0; b < used.size();) {
            if (!used[b]) {
                ++b;
                continue;
            }
            std::size_t e = b;
            while (e < used.size() && used[e]) ++e;
            const int x0 = int(b) * block, x1 = std::min(w, int(e) * block);
            // A run under one of the same width in the band above lengthens that box.
            while (k < open.size() && out[open[k]].x0 < x0) ++k;
            // Both edges must match. Otherwise the box above ends there and a new one starts in
            // this band.
            if (k < open.size() && out[open[k]].x0 == x0 && out[open[k]].x1 == x1) {
                out[open[k]].y1 = y1;
                next.push_back(open[k]);
            } else {
                out.push_back({x0, y0, x1, y1});
                next.push_back(out.size() - 1);
            }
            b = e;
        }
        open = std::move(next);
    }
    // Where most blocks hold something, one box round them all costs less than a call for
    // each: the transparent pixels between them leave the target as it is.
    if (out.size() > 1) {
        PixelBox all = out[0];
        double held = 0;
        for (const PixelBox& b : out) {
            all = {std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1), std::max(all.y1, b.y1)};
            held += double(b.x1 - b.x0) * (b.y1 - b.y0);
        }
        // A box of 64x16 over one of 48x16 holds 1792 of the 2048 pixels around them, more than
        // three quarters, so they become one box of 64x32.
        if (held >= 0.75 * double(all.x1 - all.x0) * (all.y1 - all.y0)) out = {all};
    }
    PaintedBoxes painted{std::move(out)};
    // Only a single box over the whole picture can be opaque: a picture with no empty pixel fills
    // every block, and its bands merge into one.
    if (painted.boxes.size() == 1 && painted.boxes[0].x1 - painted.boxes[0].x0 == w &&
        painted.boxes[0].y1 - painted.boxes[0].y0 == h) {
        painted.opaque = true;
        for (int y = 0; y < h && painted.opaque; ++y) {
            const std::uint32_t* row = bd.data() + std::size_t(y) * bd.stride() / 4;
            for (int x = 0; x < w; ++x)
                if (row[x] < 0xFF000000u) {
                    painted.opaque = false;
                    break;
                }
        }
    }
    return painted;
}

void paintBoxes(cairo_t* cr, const BitmapData& bd, const PaintedBoxes& painted, int x, int y) {
    if (painted.boxes.empty()) return;
    // Seen as having no alpha, an opaque picture is copied rather than blended: the same pixels.
    cairo_surface_t* s = painted.opaque ? cairo_image_surface_create_for_data(
                                              reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(bd.data())),
                                              CAIRO_FORMAT_RGB24, bd.width(), bd.height(), bd.stride())
                                        : surfaceFor(bd);
    cairo_set_source_surface(cr, s, x, y);
    cairo_new_path(cr);
    for (const PixelBox& b : painted.boxes) cairo_rectangle(cr, x + b.x0, y + b.y0, b.x1 - b.x0, b.y1 - b.y0);
    cairo_fill(cr);
    // The context still holds the surface as its source, so the pixels of `bd` must last until
    // another source is set or the context is gone.
    cairo_surface_destroy(s);
}

// Has its own serial, revision and flag apart from get(), since a caller may want only one of the
// two scans. The reference is overwritten when the picture changes.
const PaintedBoxes& SurveyCache::boxes(const BitmapData& bd) {
    if (!boxesDone_ || boxesSource_ != bd.serial() || boxesRevision_ != bd.revision()) {
        boxes_ = paintedBoxes(bd);
        boxesSource_ = bd.serial();
        boxesRevision_ = bd.revision();
        boxesDone_ = true;
    }
    return boxes_;
}

const PixelSurvey& SurveyCache::get(const BitmapData& bd) {
    if (!done_ || source_ != bd.serial() || revision_ != bd.revision()) {
        survey_ = survey(bd);
        source_ = bd.serial();
        revision_ = bd.revision();
        done_ = true;
    }
    return survey_;
}

} // namespace detail
} // namespace rt
