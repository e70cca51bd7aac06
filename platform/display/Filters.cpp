#include "platform/display/Filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/display/BitmapData.h"

namespace rt {
namespace {

constexpr int maxQuality = 15;
constexpr double maxBlur = 255; // stage pixels, the runtime's range
constexpr double maxStrength = 255;

int passesFor(int quality) { return std::clamp(quality, 0, maxQuality); }

double clampOr0(double v, double hi) { return v > 0 ? std::min(v, hi) : 0; } // NaN gives 0

// One box pass of a whole number of taps `width` (at least 2): an odd width is a plain box,
// an even one gives its two end taps half weight so it keeps its true size (4 is 1/2 1 1 1 1/2).
// Its reach, width / 2 rounded down, never exceeds the requested width / 2, which grow() promises.
int boxWidth(double deviceWidth) {
    if (!(deviceWidth >= 2)) return 0; // narrower boxes would only blur by rounding
    return int(std::floor(std::min(deviceWidth, 1e8) + 1e-9));
}

// Blurs columns: every output row is a weighted sum of rows, the running sum kept per byte
// of the row, so the inner loop runs along memory and vectorises. Sums are taken twice and
// divided by 2 * width: an odd box is twice its sum, an even box with its half-weight ends is
// the sum of two neighbouring even boxes.
template <typename Sum, bool even>
void verticalPass(const std::uint8_t* in, std::uint8_t* out, int rowBytes, int rows, int width) {
    const std::size_t stride = std::size_t(rowBytes);
    thread_local std::vector<Sum> sums;
    thread_local std::vector<std::uint8_t> zeros;
    if (sums.size() < stride) sums.resize(stride), zeros.resize(stride, 0);
    auto row = [&](int y) { return (y < 0 || y >= rows) ? zeros.data() : in + y * stride; };
    const int r = width / 2, ahead = even ? r : r + 1;
    Sum* sum = sums.data();
    std::fill(sum, sum + rowBytes, Sum(0));
    for (int y = std::max(0, -r); y < std::min(rows, ahead); ++y) { // rows outside add nothing
        const std::uint8_t* p = row(y);
        for (int i = 0; i < rowBytes; ++i) sum[i] = Sum(sum[i] + p[i]);
    }
    // 16-bit sums hold widths up to 128 (511 * 128 < 65536) and divide by a high-half multiply.
    const std::uint16_t mul = std::uint16_t(65536.0 / (2 * width) + 0.5);
    const float inverse = float(1.0 / (2 * width));
    const Sum half = Sum(width);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* __restrict enter = row(y + ahead);
        const std::uint8_t* __restrict leave = row(y - r);
        std::uint8_t* __restrict o = out + y * stride;
        Sum* __restrict s = sum;
        for (int i = 0; i < rowBytes; ++i) {
            const Sum next = Sum(s[i] + enter[i] - leave[i]);
            const Sum twice = Sum((even ? s[i] + next : 2 * s[i]) + half);
            if constexpr (sizeof(Sum) == 2) o[i] = std::uint8_t((std::uint32_t(twice) * std::uint32_t(mul)) >> 16);
            else o[i] = std::uint8_t(float(twice) * inverse);
            s[i] = next;
        }
    }
}

void boxPass(const std::uint8_t* in, std::uint8_t* out, int rowBytes, int rows, int width) {
    const bool even = width % 2 == 0;
    if (width <= 128)
        even ? verticalPass<std::uint16_t, true>(in, out, rowBytes, rows, width)
             : verticalPass<std::uint16_t, false>(in, out, rowBytes, rows, width);
    else
        even ? verticalPass<std::uint32_t, true>(in, out, rowBytes, rows, width)
             : verticalPass<std::uint32_t, false>(in, out, rowBytes, rows, width);
}

// Scratch buffers live per thread so a frame full of filtered objects allocates once.
std::uint8_t* scratchBytes(int which, std::size_t n) {
    thread_local std::vector<std::uint8_t> buffers[2];
    auto& v = buffers[which];
    if (v.size() < n) v.resize(n);
    return v.data();
}

// Transposes a w x h grid of T (w per row) into h x w, in tiles so both sides stay in cache.
template <typename T>
void transpose(const T* in, T* out, int w, int h) {
    constexpr int tile = 32;
    for (int y0 = 0; y0 < h; y0 += tile) {
        const int y1 = std::min(h, y0 + tile);
        for (int x0 = 0; x0 < w; x0 += tile) {
            const int x1 = std::min(w, x0 + tile);
            int y = y0;
#if defined(__SSE2__)
            if constexpr (sizeof(T) == 4) {
                // Whole 4 x 4 blocks in registers; the ragged edges go one by one below.
                for (; y + 4 <= y1; y += 4) {
                    int x = x0;
                    for (; x + 4 <= x1; x += 4) {
                        auto load = [&](int dy) {
                            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + std::size_t(y + dy) * w + x));
                        };
                        const __m128i r0 = load(0), r1 = load(1), r2 = load(2), r3 = load(3);
                        const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpackhi_epi32(r0, r1);
                        const __m128i t2 = _mm_unpacklo_epi32(r2, r3), t3 = _mm_unpackhi_epi32(r2, r3);
                        auto put = [&](int dx, __m128i v) {
                            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + std::size_t(x + dx) * h + y), v);
                        };
                        put(0, _mm_unpacklo_epi64(t0, t2));
                        put(1, _mm_unpackhi_epi64(t0, t2));
                        put(2, _mm_unpacklo_epi64(t1, t3));
                        put(3, _mm_unpackhi_epi64(t1, t3));
                    }
                    for (; x < x1; ++x)
                        for (int dy = 0; dy < 4; ++dy)
                            out[std::size_t(x) * h + y + dy] = in[std::size_t(y + dy) * w + x];
                }
            } else {
                // 8 x 8 blocks of bytes: interleave bytes, then pairs, then quads.
                for (; y + 8 <= y1; y += 8) {
                    int x = x0;
                    for (; x + 8 <= x1; x += 8) {
                        auto load = [&](int dy) {
                            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + std::size_t(y + dy) * w + x));
                        };
                        const __m128i a0 = _mm_unpacklo_epi8(load(0), load(1)),
                                      a1 = _mm_unpacklo_epi8(load(2), load(3));
                        const __m128i a2 = _mm_unpacklo_epi8(load(4), load(5)),
                                      a3 = _mm_unpacklo_epi8(load(6), load(7));
                        const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpackhi_epi16(a0, a1);
                        const __m128i b2 = _mm_unpacklo_epi16(a2, a3), b3 = _mm_unpackhi_epi16(a2, a3);
                        const __m128i cols[4] = {_mm_unpacklo_epi32(b0, b2), _mm_unpackhi_epi32(b0, b2),
                                                 _mm_unpacklo_epi32(b1, b3), _mm_unpackhi_epi32(b1, b3)};
                        for (int k = 0; k < 4; ++k) {
                            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + std::size_t(x + 2 * k) * h + y), cols[k]);
                            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + std::size_t(x + 2 * k + 1) * h + y),
                                             _mm_srli_si128(cols[k], 8));
                        }
                    }
                    for (; x < x1; ++x)
                        for (int dy = 0; dy < 8; ++dy)
                            out[std::size_t(x) * h + y + dy] = in[std::size_t(y + dy) * w + x];
                }
            }
#endif
            for (; y < y1; ++y)
                for (int x = x0; x < x1; ++x) out[std::size_t(x) * h + y] = in[std::size_t(y) * w + x];
        }
    }
}

// `passes` vertical box passes, ping-ponging between `a` and `b`; returns where the result is.
std::uint8_t* verticalPasses(std::uint8_t* a, std::uint8_t* b, int rowBytes, int rows, int width, int passes) {
    for (int i = 0; i < passes; ++i) {
        boxPass(a, b, rowBytes, rows, width);
        std::swap(a, b);
    }
    return a;
}

// Blurs a w x h picture of T elements (uint32 = four premultiplied channels, uint8 = one)
// in place. Horizontal passes run as vertical ones on the transposed picture.
template <typename T>
void blurInPlace(T* pixels, int w, int h, double widthX, double widthY, int quality) {
    const int passes = passesFor(quality);
    const int bx = boxWidth(widthX), by = boxWidth(widthY);
    if (passes == 0 || w <= 0 || h <= 0 || (bx == 0 && by == 0)) return;
    const std::size_t bytes = std::size_t(w) * h * sizeof(T);
    auto* data = reinterpret_cast<std::uint8_t*>(pixels);
    std::uint8_t* spare = scratchBytes(0, bytes);
    std::uint8_t* now = by > 0 ? verticalPasses(data, spare, w * int(sizeof(T)), h, by, passes) : data;
    if (bx > 0) {
        std::uint8_t* t = scratchBytes(1, bytes);
        transpose(reinterpret_cast<const T*>(now), reinterpret_cast<T*>(t), w, h);
        std::uint8_t* result = verticalPasses(t, spare, h * int(sizeof(T)), w, bx, passes);
        transpose(reinterpret_cast<const T*>(result), pixels, h, w);
    } else if (now != data) {
        std::memcpy(data, now, bytes);
    }
}

// src copied to dst's size (cut or padded with transparency), so src and dst may be one picture.
std::vector<std::uint32_t> copyFitted(const BitmapData& src, int w, int h) {
    std::vector<std::uint32_t> out(std::size_t(std::max(0, w)) * std::max(0, h), 0);
    const int cw = std::min(w, src.width()), ch = std::min(h, src.height());
    if (cw <= 0) return out;
    for (int y = 0; y < ch; ++y)
        std::memcpy(&out[std::size_t(y) * w], src.data() + std::size_t(y) * src.width(), std::size_t(cw) * 4);
    return out;
}

void store(const std::vector<std::uint32_t>& pixels, BitmapData& dst) {
    std::uint32_t* d = dst.data();
    if (dst.transparent()) {
        std::copy(pixels.begin(), pixels.end(), d);
    } else {
        // An opaque picture has no alpha to keep: what is left shows over black.
        for (std::size_t i = 0; i < pixels.size(); ++i) d[i] = pixels[i] | 0xFF000000u;
    }
    dst.changed();
}

inline std::uint32_t channel(std::uint32_t p, int shift) { return (p >> shift) & 0xFF; }

inline std::uint32_t pack(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

double stageReach(double blur, int quality) { return passesFor(quality) * clampOr0(blur, maxBlur) / 2; }

Rect expanded(const Rect& r, double dx, double dy) { return {r.x - dx, r.y - dy, r.width + 2 * dx, r.height + 2 * dy}; }

Rect unionOf(const Rect& a, const Rect& b) {
    double l = std::min(a.x, b.x), t = std::min(a.y, b.y);
    return {l, t, std::max(a.right(), b.right()) - l, std::max(a.bottom(), b.bottom()) - t};
}

// Each channel of a premultiplied pixel times k / 255, two channels per multiply.
inline std::uint32_t scaled(std::uint32_t p, std::uint32_t k) {
    auto half = [k](std::uint32_t lanes) {
        std::uint32_t x = lanes * k + 0x00800080u;
        return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    };
    return half(p & 0x00FF00FFu) | (half((p >> 8) & 0x00FF00FFu) << 8);
}

// How a glow or shadow meets its object.
enum class Meet {
    behind, // the object over its shading
    outside, // knockout: the shading where the object is not
    alone, // the shading and nothing else
    atop, // inner: the shading over the object, kept to its shape
    inside, // inner knockout: the shading in the object's shape, the object gone
};

// What a glow or shadow needs besides its blur.
struct Shading {
    std::uint32_t color = 0;
    double alpha = 1, strength = 1;
    bool inner = false, knockout = false, hideObject = false;
    double dx = 0, dy = 0; // stage pixels the shading moves by

    Meet meet() const {
        if (inner) return knockout || hideObject ? Meet::inside : Meet::atop;
        if (knockout) return Meet::outside;
        return hideObject ? Meet::alone : Meet::behind;
    }
};

// The alpha plane moved by (dx, dy) device pixels with bilinear weights, one axis at a time;
// what comes in from outside is transparent.
void shiftInPlace(std::vector<std::uint8_t>& a, int w, int h, double dx, double dy) {
    // Whole 1/256ths, so cos(90) lands on a clean 0 rather than a hair's breadth off. Beyond
    // the picture's own size every shift leaves it empty alike.
    const double limit = double(w) + h + 2;
    const long fx = std::lround(std::clamp(dx, -limit, limit) * 256),
               fy = std::lround(std::clamp(dy, -limit, limit) * 256);
    const int ix = int(std::floor(fx / 256.0)), iy = int(std::floor(fy / 256.0));
    const std::uint32_t wx = std::uint32_t(fx - ix * 256L), wy = std::uint32_t(fy - iy * 256L);
    std::vector<std::uint8_t> out(a.size(), 0);
    // Along rows: out[x] shows in[x - dx], between in[x - ix] and in[x - ix - 1].
    std::vector<std::uint8_t> row(w);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = &a[std::size_t(y) * w];
        auto at = [&](int sx) -> std::uint32_t { return (sx < 0 || sx >= w) ? 0 : in[sx]; };
        auto mixEdge = [&](int x) {
            row[x] = std::uint8_t((at(x - ix) * (256 - wx) + at(x - ix - 1) * wx + 128) >> 8);
        };
        // Both neighbours lie inside the row for x in [lo, hi).
        const int lo = std::clamp(ix + 1, 0, w), hi = std::clamp(w + ix, lo, w);
        for (int x = 0; x < lo; ++x) mixEdge(x);
        for (int x = lo; x < hi; ++x) row[x] = std::uint8_t((in[x - ix] * (256 - wx) + in[x - ix - 1] * wx + 128) >> 8);
        for (int x = hi; x < w; ++x) mixEdge(x);
        std::copy(row.begin(), row.end(), out.begin() + std::ptrdiff_t(y) * w);
    }
    // Along columns, the same between whole rows.
    std::vector<std::uint8_t> zeros(w, 0);
    auto line = [&](int sy) { return (sy < 0 || sy >= h) ? zeros.data() : &out[std::size_t(sy) * w]; };
    for (int y = 0; y < h; ++y) {
        const std::uint8_t *here = line(y - iy), *above = line(y - iy - 1);
        std::uint8_t* o = &a[std::size_t(y) * w];
        for (int x = 0; x < w; ++x) o[x] = std::uint8_t((here[x] * (256 - wy) + above[x] * wy + 128) >> 8);
    }
}

template <Meet meet>
void composite(std::vector<std::uint32_t>& pixels, const std::vector<std::uint8_t>& shade,
               const std::uint32_t (&look)[256]) {
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t p = pixels[i], sa = p >> 24;
        if constexpr (meet == Meet::behind) {
            if (sa != 255) pixels[i] = p + scaled(look[shade[i]], 255 - sa);
        } else if constexpr (meet == Meet::outside) {
            pixels[i] = scaled(look[shade[i]], 255 - sa);
        } else if constexpr (meet == Meet::alone) {
            pixels[i] = look[shade[i]];
        } else if constexpr (meet == Meet::inside) {
            pixels[i] = scaled(look[255 - shade[i]], sa);
        } else {
            const std::uint32_t glow = look[255 - shade[i]], g = glow >> 24;
            if (g == 0 || sa == 0) continue;
            // Keep the object's own alpha; rounding must not push a channel past it.
            const std::uint32_t mix = scaled(glow, sa) + scaled(p, 255 - g);
            auto ch = [&](int shift) { return std::min(sa, channel(mix, shift)); };
            pixels[i] = pack(sa, ch(16), ch(8), ch(0));
        }
    }
}

void applyShading(const BitmapData& src, BitmapData& dst, double scale, double blurX, double blurY, int quality,
                  const Shading& s) {
    const int w = dst.width(), h = dst.height();
    std::vector<std::uint32_t> pixels = copyFitted(src, w, h);
    if (pixels.empty()) return;
    std::vector<std::uint8_t> shade(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) shade[i] = std::uint8_t(pixels[i] >> 24);
    const double sc = clampOr0(scale, 1e6);
    blurInPlace(shade.data(), w, h, clampOr0(blurX, maxBlur) * sc, clampOr0(blurY, maxBlur) * sc, quality);
    if (s.dx != 0 || s.dy != 0) shiftInPlace(shade, w, h, s.dx * sc, s.dy * sc);

    // The premultiplied shading pixel for each blurred alpha (inside: inverted alpha).
    std::uint32_t look[256];
    const double strength = clampOr0(s.strength, maxStrength), alpha = clampOr0(s.alpha, 1);
    const std::uint32_t rgb = s.color & 0xFFFFFFu;
    for (int v = 0; v < 256; ++v) {
        const auto g = std::uint32_t(std::floor(std::min(255.0, v * strength) * alpha + 0.5));
        look[v] = (g << 24) | scaled(rgb, g);
    }
    switch (s.meet()) {
    case Meet::behind: composite<Meet::behind>(pixels, shade, look); break;
    case Meet::outside: composite<Meet::outside>(pixels, shade, look); break;
    case Meet::alone: composite<Meet::alone>(pixels, shade, look); break;
    case Meet::atop: composite<Meet::atop>(pixels, shade, look); break;
    case Meet::inside: composite<Meet::inside>(pixels, shade, look); break;
    }
    store(pixels, dst);
}

Point shadowOffset(double distance, double angle) {
    if (!std::isfinite(distance) || !std::isfinite(angle)) return {0, 0};
    const double rad = angle * std::numbers::pi / 180;
    return {distance * std::cos(rad), distance * std::sin(rad)};
}

} // namespace

Rect BlurFilter::grow(const Rect& r) const {
    return expanded(r, stageReach(blurX, quality), stageReach(blurY, quality));
}

void BlurFilter::apply(const BitmapData& src, BitmapData& dst, double scale) const {
    std::vector<std::uint32_t> pixels = copyFitted(src, dst.width(), dst.height());
    const double sc = clampOr0(scale, 1e6);
    blurInPlace(pixels.data(), dst.width(), dst.height(), clampOr0(blurX, maxBlur) * sc, clampOr0(blurY, maxBlur) * sc,
                quality);
    store(pixels, dst);
}

Rect GlowFilter::grow(const Rect& r) const {
    if (inner) return r;
    return expanded(r, stageReach(blurX, quality), stageReach(blurY, quality));
}

void GlowFilter::apply(const BitmapData& src, BitmapData& dst, double scale) const {
    Shading s;
    s.color = color, s.alpha = alpha, s.strength = strength, s.inner = inner, s.knockout = knockout;
    applyShading(src, dst, scale, blurX, blurY, quality, s);
}

Rect DropShadowFilter::grow(const Rect& r) const {
    if (inner) return r;
    const Point o = shadowOffset(distance, angle);
    const Rect shadow =
        expanded({r.x + o.x, r.y + o.y, r.width, r.height}, stageReach(blurX, quality), stageReach(blurY, quality));
    return unionOf(r, shadow);
}

void DropShadowFilter::apply(const BitmapData& src, BitmapData& dst, double scale) const {
    Shading s;
    s.color = color, s.alpha = alpha, s.strength = strength, s.inner = inner, s.knockout = knockout;
    s.hideObject = hideObject;
    const Point o = shadowOffset(distance, angle);
    s.dx = o.x, s.dy = o.y;
    applyShading(src, dst, scale, blurX, blurY, quality, s);
}

void ColorMatrixFilter::apply(const BitmapData& src, BitmapData& dst, double) const {
    std::vector<std::uint32_t> pixels = copyFitted(src, dst.width(), dst.height());
    double unpremultiply[256] = {0};
    for (int a = 1; a < 256; ++a) unpremultiply[a] = 255.0 / a;
    const auto& m = matrix;
    auto transform = [&](std::uint32_t p) {
        const std::uint32_t a = p >> 24;
        const double k = unpremultiply[a];
        const double c[4] = {std::min(255.0, channel(p, 16) * k), std::min(255.0, channel(p, 8) * k),
                             std::min(255.0, channel(p, 0) * k), double(a)};
        double out[4];
        for (int row = 0; row < 4; ++row) {
            const double* mr = &m[row * 5];
            out[row] = clampOr0(mr[0] * c[0] + mr[1] * c[1] + mr[2] * c[2] + mr[3] * c[3] + mr[4], 255);
        }
        const auto na = std::uint32_t(out[3] + 0.5);
        auto premultiplied = [&](double v) { return std::uint32_t(v * na / 255 + 0.5); };
        return pack(na, premultiplied(out[0]), premultiplied(out[1]), premultiplied(out[2]));
    };
    // Pictures run in long stretches of one colour; each stretch is worked out once.
    std::uint32_t lastIn = pixels.empty() ? 0 : ~pixels[0], lastOut = 0;
    for (std::uint32_t& p : pixels) {
        if (p != lastIn) lastIn = p, lastOut = transform(p);
        p = lastOut;
    }
    store(pixels, dst);
}

} // namespace rt
