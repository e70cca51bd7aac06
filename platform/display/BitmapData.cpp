/*
 * Keeps a picture as premultiplied 32-bit pixels and edits it pixel by pixel, by rectangle,
 * through filters or by letting Cairo draw into it. Colours are premultiplied on the way in and
 * divided back on the way out, while copies and Cairo work on the stored form. Methods that alter
 * an existing picture step its revision, which with the serial tells caches such as Bitmap's
 * scaled copy that their work is stale. In an opaque picture they also put alpha back to 255.
 */
#include "platform/display/BitmapData.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/display/DisplayObject.h"
#include "platform/display/Filters.h"
#include "platform/display/RenderUtil.h"
#include "platform/display/Renderer.h"

namespace rt {

namespace {

// Rounds to nearest: 0x80FF0000 is stored as 0x80800000. Alpha 0 drops the colour altogether, so a
// fully clear pixel reads back as 0 whatever was set.
std::uint32_t premultiply(std::uint32_t argb) {
    std::uint32_t a = argb >> 24;
    if (a == 255) return argb;
    if (a == 0) return 0;
    auto ch = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (ch((argb >> 16) & 0xFF) << 16) | (ch((argb >> 8) & 0xFF) << 8) | ch(argb & 0xFF);
}

// Undoes premultiply only as far as the rounding lets it: at alpha 2 a channel of 200 is stored as
// 2 and comes back as 255. The cap covers stored channels larger than their alpha.
std::uint32_t unpremultiply(std::uint32_t p) {
    std::uint32_t a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    auto ch = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (ch((p >> 16) & 0xFF) << 16) | (ch((p >> 8) & 0xFF) << 8) | ch(p & 0xFF);
}

// Both colours are premultiplied, so the source is added whole and only the destination is scaled.
// 0x80800000 over opaque white keeps 127/255 of the white and gives 0xFFFF7F7F.
std::uint32_t over(std::uint32_t s, std::uint32_t d) {
    std::uint32_t sa = s >> 24;
    if (sa == 255) return s;
    if (sa == 0) return d;
    std::uint32_t k = 255 - sa;
    auto ch = [&](int shift) {
        std::uint32_t v = ((s >> shift) & 0xFF) + (((d >> shift) & 0xFF) * k + 127) / 255;
        return std::min<std::uint32_t>(v, 255) << shift;
    };
    return ch(24) | ch(16) | ch(8) | ch(0);
}

struct IntRect {
    int x0, y0, x1, y1; // half-open
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// Atomic, so pictures made on different threads still get different serials. Counting from 1
// leaves 0, the default in a ScaledCopy, matching no picture.
std::atomic<std::uint64_t> nextSerial{1};

// Halves go up on both sides of zero: 2.5 gives 3 and -0.5 gives 0, where std::round would give
// -1.
int roundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// Rounds the edges rather than the size, so rectangles sharing an edge still meet without gap or
// overlap. The width can change by it: x 0.4 with width 1.2 covers 0 to 2.
IntRect toInt(const Rect& r) {
    return {roundHalfUp(r.x), roundHalfUp(r.y), roundHalfUp(r.x + r.width), roundHalfUp(r.y + r.height)};
}

} // namespace

// Both limits matter: 8192 x 8192 is exactly maxPixels and passes, while 32767 x 2049 has allowed
// sides but too many pixels. Zero sides pass too.
bool BitmapData::sensibleSize(int width, int height) {
    return width >= 0 && height >= 0 && width <= maxSide && height <= maxSide &&
           std::int64_t(width) * height <= maxPixels;
}

BitmapData::BitmapData(int width, int height, bool transparent, std::uint32_t fillColor)
    : width_(std::max(0, width)), height_(std::max(0, height)), transparent_(transparent), serial_(nextSerial++) {
    if (!sensibleSize(width_, height_)) width_ = height_ = 0;
    if (!transparent_) fillColor |= 0xFF000000u;
    // At least one element is kept, so data() points at real storage even for an empty picture.
    pixels_.assign(std::max<std::size_t>(1, std::size_t(width_) * height_), premultiply(fillColor));
}

BitmapData::~BitmapData() = default;

std::uint32_t BitmapData::getPixel32(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return unpremultiply(pixels_[std::size_t(y) * width_ + x]);
}

std::uint32_t BitmapData::getPixel(int x, int y) const { return getPixel32(x, y) & 0xFFFFFF; }

void BitmapData::setPixel32(int x, int y, std::uint32_t argb) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    if (!transparent_) argb |= 0xFF000000u;
    pixels_[std::size_t(y) * width_ + x] = premultiply(argb);
    ++revision_;
}

void BitmapData::setPixel(int x, int y, std::uint32_t rgb) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // A fully clear pixel keeps alpha 0 here, so the new colour is lost when it is premultiplied.
    std::uint32_t a = transparent_ ? (getPixel32(x, y) & 0xFF000000u) : 0xFF000000u;
    setPixel32(x, y, a | (rgb & 0xFFFFFF));
}

void BitmapData::fillRect(const Rect& r, std::uint32_t argb) {
    IntRect ir = toInt(r);
    ir.x0 = std::max(ir.x0, 0);
    ir.y0 = std::max(ir.y0, 0);
    ir.x1 = std::min(ir.x1, width_);
    ir.y1 = std::min(ir.y1, height_);
    // Nothing touched means no new revision, so caches of this picture stay valid.
    if (ir.empty()) return;
    if (!transparent_) argb |= 0xFF000000u;
    std::uint32_t p = premultiply(argb);
    for (int y = ir.y0; y < ir.y1; ++y)
        std::fill(pixels_.begin() + std::size_t(y) * width_ + ir.x0, pixels_.begin() + std::size_t(y) * width_ + ir.x1,
                  p);
    ++revision_;
}

void BitmapData::copyPixels(const BitmapData& src, const Rect& srcRect, Point destPoint, bool mergeAlpha) {
    IntRect s = toInt(srcRect);
    int dx = roundHalfUp(destPoint.x), dy = roundHalfUp(destPoint.y);
    // Clip against the source, then the destination.
    if (s.x0 < 0) {
        // Cutting columns off the source's left moves the target by as many: a source from -3
        // copied to 0 puts source column 0 at 3.
        dx -= s.x0;
        s.x0 = 0;
    }
    if (s.y0 < 0) {
        dy -= s.y0;
        s.y0 = 0;
    }
    s.x1 = std::min(s.x1, src.width_);
    s.y1 = std::min(s.y1, src.height_);
    if (dx < 0) {
        s.x0 -= dx;
        dx = 0;
    }
    if (dy < 0) {
        s.y0 -= dy;
        dy = 0;
    }
    // Must follow the left and top cuts, since it counts from the final start: with width 10, dx 7
    // and s.x0 2, the source ends at 5 at the latest. A target past the edge makes the rectangle
    // empty.
    s.x1 = std::min(s.x1, s.x0 + (width_ - dx));
    s.y1 = std::min(s.y1, s.y0 + (height_ - dy));
    if (s.empty()) return;
    int w = s.x1 - s.x0, h = s.y1 - s.y0;
    // Copy the rows first so a picture copied onto itself reads its old pixels.
    std::vector<std::uint32_t> rows(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(&rows[std::size_t(y) * w], &src.pixels_[std::size_t(s.y0 + y) * src.width_ + s.x0], w * 4);
    for (int y = 0; y < h; ++y) {
        std::uint32_t* d = &pixels_[std::size_t(dy + y) * width_ + dx];
        const std::uint32_t* r = &rows[std::size_t(y) * w];
        for (int x = 0; x < w; ++x) {
            std::uint32_t v = mergeAlpha ? over(r[x], d[x]) : r[x];
            // An opaque picture takes the full colour behind a partly clear pixel: 0x80800000
            // becomes 0xFFFF0000, and a clear one becomes black.
            if (!transparent_ && (v >> 24) != 255) v = premultiply(unpremultiply(v) | 0xFF000000u);
            d[x] = v;
        }
    }
    ++revision_;
}

void BitmapData::applyFilter(const BitmapData& src, const Rect& srcRect, Point destPoint, const Filter& filter) {
    IntRect s = toInt(srcRect);
    s.x0 = std::max(s.x0, 0);
    s.y0 = std::max(s.y0, 0);
    s.x1 = std::min(s.x1, src.width_);
    s.y1 = std::min(s.y1, src.height_);
    if (s.empty()) return;
    // The filter gets a cropped copy, so it sees nothing outside the rectangle and src may be this
    // very picture.
    BitmapData in(s.x1 - s.x0, s.y1 - s.y0, true, 0);
    in.copyPixels(src, {double(s.x0), double(s.y0), double(in.width_), double(in.height_)}, {0, 0});
    BitmapData out(in.width_, in.height_, true, 0);
    filter.apply(in, out, 1);
    // copyPixels does the clipping, the opaque rule and the revision step.
    copyPixels(out, out.rect(), destPoint, false);
}

void BitmapData::draw(const DisplayObject& source, const Matrix& matrix, const ColorTransform* ct, BlendMode* blend,
                      const Rect* clip, bool smoothing) {
    cairo_surface_t* surface = detail::surfaceFor(*this);
    cairo_t* cr = cairo_create(surface);
    if (clip) {
        // Whole-pixel edges keep the clip from leaving half-covered pixels along its border.
        IntRect c = toInt(*clip);
        cairo_rectangle(cr, c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0);
        cairo_clip(cr);
    }
    detail::DrawRequest req;
    req.base = matrix;
    Matrix sourceWorld = source.concatenatedMatrix();
    // Takes out the source's own place in the world, so it lands where `matrix` alone puts it. One
    // scaled to nothing has no inverse, and the default matrix stands in.
    req.worldToDevice = matrix.concat(sourceWorld.invertible() ? sourceWorld.inverted() : Matrix{});
    req.deviceScale = 1;
    if (ct) req.color = *ct;
    if (blend) req.blend = *blend;
    req.smoothing = smoothing;
    detail::renderTree(cr, source, req);
    cairo_destroy(cr);
    // Cairo has to finish its writes before the loop below reads pixels_ directly.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    if (!transparent_)
        for (auto& p : pixels_)
            if ((p >> 24) != 255) p = premultiply(unpremultiply(p) | 0xFF000000u);
    ++revision_;
}

std::shared_ptr<BitmapData> BitmapData::clone() const {
    // The copy has its own serial and starts at revision 0, so caches treat it as another picture.
    auto c = std::make_shared<BitmapData>(width_, height_, transparent_, 0);
    c->pixels_ = pixels_;
    return c;
}

bool BitmapData::savePNG(const std::string& path) const {
    cairo_surface_t* s = detail::surfaceFor(*this);
    cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    return st == CAIRO_STATUS_SUCCESS;
}

std::shared_ptr<BitmapData> BitmapData::loadPNG(const std::string& path) {
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    // Cairo reports failure through an error surface, not null, and that surface is released like
    // any other.
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(png);
        return nullptr;
    }
    int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
    auto bd = std::make_shared<BitmapData>(w, h, true, 0);
    // Painting converts whatever format the file had into premultiplied ARGB32.
    cairo_surface_t* dst = detail::surfaceFor(*bd);
    cairo_t* cr = cairo_create(dst);
    // SOURCE replaces colour and alpha instead of blending them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(dst);
    cairo_surface_destroy(dst);
    cairo_surface_destroy(png);
    return bd;
}

// The caller's pixels must already be premultiplied; they are copied unchecked. strideBytes may
// exceed the row: at width 3 and stride 16, the last 4 bytes of each row are skipped.
std::shared_ptr<BitmapData> BitmapData::fromPremultiplied(int w, int h, const std::uint32_t* pixels, int strideBytes) {
    auto bd = std::make_shared<BitmapData>(w, h, true, 0);
    // Uses the picture's own height, which is 0 when the size was refused, so nothing is copied
    // then.
    for (int y = 0; y < bd->height_; ++y)
        std::memcpy(&bd->pixels_[std::size_t(y) * bd->width_],
                    reinterpret_cast<const unsigned char*>(pixels) + std::size_t(y) * strideBytes, bd->width_ * 4);
    return bd;
}

} // namespace rt
