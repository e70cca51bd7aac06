#include "platform/display/Bitmap.h"

#include <algorithm>

#include "platform/display/RenderContext.h"
#include "platform/display/RenderUtil.h"

namespace rt {

Bitmap::Bitmap(BitmapDataPtr data, bool smooth) : bitmapData(std::move(data)), smoothing(smooth) {}

Bitmap::~Bitmap() = default;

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
