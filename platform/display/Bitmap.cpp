#include "platform/display/Bitmap.h"

#include <algorithm>
#include <cmath>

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
    std::shared_ptr<BitmapData> pixels;
};

} // namespace detail

namespace {

std::uint64_t copiesMade = 0;

// Draws `src` through the scale-and-offset matrix `m` from a kept smoothed copy; false when
// the copy would be too big to keep.
bool drawScaled(cairo_t* cr, const cairo_matrix_t& m, const BitmapData& bd, cairo_surface_t* src, double alpha,
                std::unique_ptr<detail::ScaledCopy>& cache) {
    double ix = std::floor(m.x0), iy = std::floor(m.y0);
    double fx = m.x0 - ix, fy = m.y0 - iy;
    auto& c = cache;
    // A picture that only moved keeps its copy, put down at the nearest whole device pixel:
    // smoothing a big picture afresh for every step of a scroll costs far more than a frame.
    if (c && c->source == bd.serial() && c->revision == bd.revision() && c->xx == m.xx && c->yy == m.yy &&
        (c->fx != fx || c->fy != fy)) {
        ix = std::floor(m.x0 - c->fx + 0.5);
        iy = std::floor(m.y0 - c->fy + 0.5);
    } else if (!c || c->source != bd.serial() || c->revision != bd.revision() || c->xx != m.xx || c->yy != m.yy) {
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
        c = std::move(copy);
    }
    cairo_surface_t* s = detail::surfaceFor(*c->pixels);
    double x = ix + c->ox, y = iy + c->oy;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, s, x, y);
    cairo_new_path(cr);
    cairo_rectangle(cr, x, y, c->pixels->width(), c->pixels->height());
    if (alpha >= 1) {
        cairo_fill(cr);
    } else {
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
    cairo_surface_destroy(s);
    return true;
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
    if (scaled && smooth && m.xy == 0 && m.yx == 0 && !detail::changesColor(ctx.color) &&
        drawScaled(cr, m, *bitmapData, src, alpha, scaled_)) {
        cairo_pattern_destroy(p);
        if (own) cairo_surface_destroy(own);
        return;
    }
    if (scaled_) scaled_.reset(); // not drawn that way any more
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
        // Turned pictures: a plain paint takes pixman's fast transformed path, where a
        // filled rectangle is many times slower.
        cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE);
        cairo_set_source(cr, p);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
    cairo_pattern_destroy(p);
    if (own) cairo_surface_destroy(own);
}

} // namespace rt
