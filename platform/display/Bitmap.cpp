#include "platform/display/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/display/RenderContext.h"
#include "platform/display/RenderUtil.h"

namespace rt {

namespace detail {

// A smoothed picture at the size it shows on screen, kept while the picture, the scale and
// the fraction of a pixel it sits at stay the same, so a still bitmap is scaled once.
struct ScaledCopy {
    std::uint64_t source = 0, revision = 0;
    double xx = 0, yy = 0, fx = 0, fy = 0;
    int ox = 0, oy = 0; // where the copy's corner lies from the whole-pixel origin
    bool tinted = false; // made from the picture through this colour transform
    ColorTransform tint;
    std::shared_ptr<BitmapData> pixels;
    PaintedBoxes boxes; // its painted boxes
};

} // namespace detail

namespace {

std::uint64_t copiesMade = 0;

bool isWholePixel(double v) { return v == std::floor(v) && std::abs(v) < 1e8; }

// Paints the pixels with their corner at (x, y) of the current space, at the given alpha.
void paintWhole(cairo_t* cr, const BitmapData& pixels, double x, double y, double alpha) {
    cairo_surface_t* s = detail::surfaceFor(pixels);
    cairo_set_source_surface(cr, s, x, y);
    cairo_new_path(cr);
    cairo_rectangle(cr, x, y, pixels.width(), pixels.height());
    if (alpha >= 1) {
        cairo_fill(cr);
    } else {
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_surface_destroy(s);
}

// Draws `src` (the picture `bd`, through `tint` when there is one) through the
// scale-and-offset matrix `m` from a kept smoothed copy; false when the copy would be too big
// to keep.
bool drawScaled(cairo_t* cr, const cairo_matrix_t& m, const BitmapData& bd, cairo_surface_t* src,
                const ColorTransform* tint, double alpha, std::unique_ptr<detail::ScaledCopy>& cache) {
    double ix = std::floor(m.x0), iy = std::floor(m.y0);
    double fx = m.x0 - ix, fy = m.y0 - iy;
    auto& c = cache;
    const bool same = c && c->source == bd.serial() && c->revision == bd.revision() && c->xx == m.xx && c->yy == m.yy &&
                      c->tinted == bool(tint) && (!tint || detail::sameTransform(*tint, c->tint));
    const bool moved = same && (c->fx != fx || c->fy != fy);
    // A picture that only moved keeps its copy, put down at the nearest whole device pixel:
    // smoothing a big picture afresh for every step of a scroll costs far more than a frame.
    // A tinted one is smoothed again where it now lies, as it was before it was kept.
    if (moved && !tint) {
        ix = std::floor(m.x0 - c->fx + 0.5);
        iy = std::floor(m.y0 - c->fy + 0.5);
    } else if (!same || moved) {
        double ex = fx + bd.width() * m.xx, ey = fy + bd.height() * m.yy;
        double lx = std::floor(std::min(fx, ex)), ly = std::floor(std::min(fy, ey));
        double hx = std::ceil(std::max(fx, ex)), hy = std::ceil(std::max(fy, ey));
        if (!(hx - lx <= 8192 && hy - ly <= 8192 && lx > -1e6 && ly > -1e6)) return false;
        auto copy = std::make_unique<detail::ScaledCopy>();
        ++copiesMade;
        copy->source = bd.serial();
        copy->revision = bd.revision();
        copy->xx = m.xx;
        copy->yy = m.yy;
        copy->tinted = tint != nullptr;
        if (tint) copy->tint = *tint;
        copy->fx = fx;
        copy->fy = fy;
        copy->ox = int(lx);
        copy->oy = int(ly);
        copy->pixels = std::make_shared<BitmapData>(int(hx - lx), int(hy - ly), true, 0);
        if (copy->pixels->width() == 0) return false;
        cairo_surface_t* s = detail::surfaceFor(*copy->pixels);
        cairo_t* lcr = cairo_create(s);
        cairo_matrix_t lm{m.xx, 0, 0, m.yy, fx - lx, fy - ly};
        cairo_set_matrix(lcr, &lm);
        cairo_set_antialias(lcr, cairo_get_antialias(cr));
        cairo_pattern_t* p = cairo_pattern_create_for_surface(src);
        cairo_pattern_set_filter(p, CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
        cairo_set_source(lcr, p);
        cairo_rectangle(lcr, 0, 0, bd.width(), bd.height());
        cairo_fill(lcr);
        cairo_pattern_destroy(p);
        cairo_destroy(lcr);
        cairo_surface_flush(s);
        cairo_surface_destroy(s);
        copy->boxes = detail::paintedBoxes(*copy->pixels);
        c = std::move(copy);
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    if (alpha >= 1) detail::paintBoxes(cr, *c->pixels, c->boxes, int(ix) + c->ox, int(iy) + c->oy);
    else paintWhole(cr, *c->pixels, ix + c->ox, iy + c->oy, alpha);
    cairo_restore(cr);
    return true;
}

// Premultiplied ARGB: a + (b - a) * w / 256 per channel, two channels per multiply.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t rb = ((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w) >> 8 & 0x00FF00FFu;
    const std::uint32_t ag = ((a >> 8 & 0x00FF00FFu) * (256 - w) + (b >> 8 & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

// Source over destination with pixman's rounding, so a pixel blended here and one blended by
// pixman come out the same.
inline std::uint32_t over(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t ia = 255 - (s >> 24);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        std::uint32_t t = (d >> shift & 0xFF) * ia + 0x80;
        t = ((t >> 8) + t) >> 8;
        out |= std::min<std::uint32_t>(t + (s >> shift & 0xFF), 255) << shift;
    }
    return out;
}

// Turned pictures are sampled here, not by pixman: its transformed fetch steps along each
// clipped span from where the span starts, so a pixel came out a level apart depending on
// where a repainted rectangle began. Here every device pixel's sample follows from its own
// position alone. Outside the picture reads as transparent, as Cairo's EXTEND_NONE.
class TurnedSampler {
public:
    TurnedSampler(const cairo_matrix_t& inverse, cairo_surface_t* src, bool smooth)
        : data_(reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(src))),
          width_(cairo_image_surface_get_width(src)), height_(cairo_image_surface_get_height(src)),
          stride_(cairo_image_surface_get_stride(src) / 4), smooth_(smooth) {
        // 16.16 fixed point counted from the device origin: whole-number steps add up
        // exactly, so a sample does not depend on where its row was begun.
        const auto fixed = [](double v) { return std::int64_t(std::llround(v * 65536)); };
        ux_ = fixed(inverse.xx), uy_ = fixed(inverse.xy), vx_ = fixed(inverse.yx), vy_ = fixed(inverse.yy);
        u0_ = fixed(inverse.x0 + (inverse.xx + inverse.xy) / 2);
        v0_ = fixed(inverse.y0 + (inverse.yx + inverse.yy) / 2);
    }

    bool valid() const { return data_ && width_ > 0 && height_ > 0; }

    // Calls put(i, pixel) for the pixels (x + i, y), i from 0 to n - 1, that show the picture.
    template <class Put>
    void row(std::int64_t x, std::int64_t y, int n, Put&& put) const {
        const std::int64_t lo = -65536, hiU = std::int64_t(width_ + 1) * 65536, hiV = std::int64_t(height_ + 1) * 65536;
        std::int64_t u = u0_ + ux_ * x + uy_ * y, v = v0_ + vx_ * x + vy_ * y;
        for (int i = 0; i < n; ++i, u += ux_, v += vx_) {
            if (!(u > lo && v > lo && u < hiU && v < hiV)) continue;
            const std::uint32_t p = smooth_ ? bilinear(u, v) : at(int(u >> 16), int(v >> 16));
            if (p) put(i, p);
        }
    }

private:
    std::uint32_t at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_ ? data_[std::size_t(y) * stride_ + x] : 0;
    }

    std::uint32_t bilinear(std::int64_t u, std::int64_t v) const {
        const std::int64_t su = u - 32768, sv = v - 32768; // from the texel centres
        const int tx = int(su >> 16), ty = int(sv >> 16);
        const auto wx = std::uint32_t(su >> 8 & 0xFF), wy = std::uint32_t(sv >> 8 & 0xFF);
        if (tx >= 0 && ty >= 0 && tx + 1 < width_ && ty + 1 < height_) {
            const std::uint32_t* t = data_ + std::size_t(ty) * stride_ + tx;
            return mix(mix(t[0], t[1], wx), mix(t[stride_], t[stride_ + 1], wx), wy);
        }
        return mix(mix(at(tx, ty), at(tx + 1, ty), wx), mix(at(tx, ty + 1), at(tx + 1, ty + 1), wx), wy);
    }

    const std::uint32_t* data_;
    int width_, height_, stride_;
    bool smooth_;
    std::int64_t ux_, uy_, vx_, vy_, u0_, v0_;
};

using detail::PixelBox;

// Blends straight into the target where the clip is whole-pixel rectangles (the repainted
// areas, a layer's bounds); false when it is anything else.
bool blendTurnedInto(cairo_t* cr, const TurnedSampler& sampler, const PixelBox& box) {
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
        return false;
    cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr);
    bool whole = clips->status == CAIRO_STATUS_SUCCESS;
    const auto isWhole = [](double v) { return v == std::floor(v) && std::abs(v) < 1e8; };
    for (int i = 0; whole && i < clips->num_rectangles; ++i) {
        const cairo_rectangle_t& c = clips->rectangles[i];
        whole = isWhole(c.x) && isWhole(c.y) && isWhole(c.width) && isWhole(c.height);
    }
    if (whole) {
        cairo_surface_flush(target);
        double ox, oy;
        cairo_surface_get_device_offset(target, &ox, &oy);
        const PixelBox surface{-int(ox), -int(oy), cairo_image_surface_get_width(target) - int(ox),
                               cairo_image_surface_get_height(target) - int(oy)};
        auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(target));
        const int rowPixels = cairo_image_surface_get_stride(target) / 4;
        for (int i = 0; pixels && i < clips->num_rectangles; ++i) {
            const cairo_rectangle_t& c = clips->rectangles[i];
            const PixelBox r =
                box.intersect(surface).intersect({int(c.x), int(c.y), int(c.x + c.width), int(c.y + c.height)});
            if (r.empty()) continue;
            for (int y = r.y0; y < r.y1; ++y) {
                std::uint32_t* d = pixels + std::size_t(y + int(oy)) * rowPixels + (r.x0 + int(ox));
                sampler.row(r.x0, y, r.x1 - r.x0, [d](int i, std::uint32_t p) { d[i] = over(p, d[i]); });
            }
        }
        cairo_surface_mark_dirty(target);
    }
    cairo_rectangle_list_destroy(clips);
    return whole;
}

void drawTurned(cairo_t* cr, const cairo_matrix_t& m, cairo_surface_t* src, double alpha, bool smooth) {
    cairo_matrix_t inv = m;
    if (cairo_matrix_invert(&inv) != CAIRO_STATUS_SUCCESS) return;
    // Shrunk to nothing, or so far off that the fixed-point steps would overflow.
    for (double v : {inv.xx, inv.xy, inv.yx, inv.yy})
        if (!(std::abs(v) < 1e5)) return;
    if (!(std::abs(inv.x0) < 1e12 && std::abs(inv.y0) < 1e12)) return;
    cairo_surface_flush(src);
    const TurnedSampler sampler(inv, src, smooth);
    if (!sampler.valid()) return;

    double lx = 1e300, ly = 1e300, hx = -1e300, hy = -1e300;
    for (double cy : {0.0, double(cairo_image_surface_get_height(src))})
        for (double cx : {0.0, double(cairo_image_surface_get_width(src))}) {
            double x = cx, y = cy;
            cairo_matrix_transform_point(&m, &x, &y);
            lx = std::min(lx, x), ly = std::min(ly, y), hx = std::max(hx, x), hy = std::max(hy, y);
        }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    double c0x, c0y, c1x, c1y;
    cairo_clip_extents(cr, &c0x, &c0y, &c1x, &c1y);
    // A smoothed edge reaches half a pixel past the picture.
    const double x0 = std::floor(std::max(lx - 1, c0x)), y0 = std::floor(std::max(ly - 1, c0y));
    const double x1 = std::ceil(std::min(hx + 1, c1x)), y1 = std::ceil(std::min(hy + 1, c1y));
    if (!(x1 > x0 && y1 > y0 && x1 - x0 <= 16384 && y1 - y0 <= 16384 && std::abs(x0) < 1e8 && std::abs(y0) < 1e8)) {
        cairo_restore(cr);
        return;
    }
    const PixelBox box{int(x0), int(y0), int(x1), int(y1)};
    if (alpha >= 1 && blendTurnedInto(cr, sampler, box)) {
        cairo_restore(cr);
        return;
    }
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    BitmapData out(w, h, true, 0);
    std::uint32_t* px = const_cast<std::uint32_t*>(out.data());
    for (int j = 0; j < h; ++j) {
        std::uint32_t* row = px + std::size_t(j) * std::size_t(w);
        sampler.row(box.x0, box.y0 + j, w, [row](int i, std::uint32_t p) { row[i] = p; });
    }
    out.changed();
    paintWhole(cr, out, x0, y0, alpha);
    cairo_restore(cr);
}

} // namespace

Bitmap::Bitmap(BitmapDataPtr data, bool smooth) : bitmapData(std::move(data)), smoothing(smooth) {}

Bitmap::~Bitmap() = default;

std::uint64_t Bitmap::smoothedCopies() { return copiesMade; }

const detail::PixelSurvey* Bitmap::survey() const {
    if (!bitmapData) return nullptr;
    if (!survey_) survey_ = std::make_unique<detail::SurveyCache>();
    return &survey_->get(*bitmapData);
}

Rect Bitmap::contentBounds() const {
    if (!bitmapData) return {};
    return bitmapData->rect();
}

bool Bitmap::hitContent(Point p) const {
    return bitmapData && p.x >= 0 && p.y >= 0 && p.x < bitmapData->width() && p.y < bitmapData->height();
}

std::uint64_t Bitmap::contentVersion() const {
    if (!bitmapData) return 0;
    return (bitmapData->serial() * 0x9E3779B97F4A7C15ull + bitmapData->revision()) * 1000003u ^ (smoothing ? 7 : 0);
}

void Bitmap::renderContent(RenderContext& ctx) const {
    if (!bitmapData || bitmapData->width() == 0 || bitmapData->height() == 0) return;
    cairo_t* cr = ctx.cr;
    cairo_surface_t* own = nullptr;
    cairo_surface_t* src;
    double alpha = 1;
    if (detail::changesColor(ctx.color)) {
        if (!tint_) tint_ = std::make_unique<detail::TintCache>();
        src = tint_->get(*bitmapData, ctx.color);
    } else {
        own = src = detail::surfaceFor(*bitmapData);
        alpha = ctx.color.alphaMultiplier > 0 ? std::min(ctx.color.alphaMultiplier, 1.0) : 0.0; // NaN gives 0
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    bool scaled = !(m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0);
    // Off means nearest-neighbour, but the stage's own scaling into a big window samples
    // smoothly, so pictures don't break into uneven blocks there.
    bool smooth = smoothing || ctx.smoothing || ctx.deviceScale != 1;
    cairo_pattern_t* p = cairo_pattern_create_for_surface(src);
    cairo_pattern_set_filter(p, !scaled ? CAIRO_FILTER_NEAREST : smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    bool axisAligned = (m.xy == 0 && m.yx == 0) || (m.xx == 0 && m.yy == 0);
    // Through a colour transform too: Cairo's own smoothed fill came out a level apart at the
    // edges of a repainted rectangle.
    if (scaled && smooth && m.xy == 0 && m.yx == 0 &&
        drawScaled(cr, m, *bitmapData, src, detail::changesColor(ctx.color) ? &ctx.color : nullptr, alpha, scaled_)) {
        cairo_pattern_destroy(p);
        if (own) cairo_surface_destroy(own);
        return;
    }
    if (scaled_) scaled_.reset(); // not drawn that way any more
    // Unscaled on whole pixels: only the parts of the picture that hold something.
    if (!scaled && alpha >= 1 && !detail::changesColor(ctx.color) && isWholePixel(m.x0) && isWholePixel(m.y0)) {
        if (!survey_) survey_ = std::make_unique<detail::SurveyCache>();
        cairo_save(cr);
        cairo_identity_matrix(cr);
        detail::paintBoxes(cr, *bitmapData, survey_->boxes(*bitmapData), int(m.x0), int(m.y0));
        cairo_restore(cr);
        cairo_pattern_destroy(p);
        if (own) cairo_surface_destroy(own);
        return;
    }
    cairo_save(cr);
    if (axisAligned) {
        // Edge pixels stretch to the rectangle's border, so tiles laid side by side at any
        // scale meet without seams.
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, p);
        cairo_new_path(cr);
        cairo_rectangle(cr, 0, 0, bitmapData->width(), bitmapData->height());
        if (alpha >= 1) {
            cairo_fill(cr);
        } else {
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, alpha);
        }
    } else {
        drawTurned(cr, m, src, alpha, smooth);
    }
    cairo_restore(cr);
    cairo_pattern_destroy(p);
    if (own) cairo_surface_destroy(own);
}

} // namespace rt
