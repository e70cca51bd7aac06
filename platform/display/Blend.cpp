/*
 * Composites blocks of premultiplied ARGB32 pixels for the blend modes. blendRows picks a pixel
 * functor by mode and passes it to rows, which scales each source pixel by k and combines it with
 * the destination pixel. The later modes share SeparablePixel and differ only in the small term it
 * is given. blendRowsByCairo does the job through a Cairo operator instead, in place on dst. No
 * state is kept between calls.
 */
#include "platform/display/Blend.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>

#include "platform/display/RenderUtil.h"

namespace rt::detail {

// Every channel times k / 255, rounded: two channels per multiply.
std::uint32_t scaleAlpha(std::uint32_t p, int k) {
    if (k >= 255) return p;
    // Red and blue sit in separate 16-bit lanes. The largest value, 255 * 255 + 128 = 65153, plus
    // the later correction of at most 254, still fits a lane, so nothing carries into the
    // neighbour. For a channel of 200 and k = 128: 25600 + 128 = 25728, plus 100, shifted by 8,
    // gives 100.
    std::uint32_t rb = (p & 0x00FF00FFu) * std::uint32_t(k) + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    std::uint32_t ag = ((p >> 8) & 0x00FF00FFu) * std::uint32_t(k) + 0x00800080u;
    // Alpha and green were shifted down beforehand, so their results already lie in the right
    // bytes and are masked without a final shift.
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

namespace {

// Rounded x / 255 for x up to 255 * 255.
inline std::uint32_t div255(std::uint32_t x) {
    // Adding the value's own high byte turns a division by 256 into one by 255: 32640 becomes
    // 32768, then 32896, and the shift yields 128.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline int channel(std::uint32_t p, int shift) { return int((p >> shift) & 0xFF); }

inline std::uint32_t pack(int a, int r, int g, int b) {
    return std::uint32_t(a) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

// One premultiplied pixel s composited onto d, a function per mode so each loop is tight.
struct AddPixel {
    std::uint32_t operator()(std::uint32_t s, std::uint32_t d) const {
        int a = std::min(255, channel(s, 24) + channel(d, 24));
        // Capping at the new alpha keeps the result premultiplied even if an input colour exceeded
        // its alpha.
        auto c = [&](int sh) { return std::min(a, std::min(255, channel(s, sh) + channel(d, sh))); };
        return pack(a, c(16), c(8), c(0));
    }
};
struct SubtractPixel {
    std::uint32_t operator()(std::uint32_t s, std::uint32_t d) const {
        // The source is premultiplied, so a faint pixel takes away little and a fully transparent
        // one nothing. Destination alpha is kept, and colours can only fall, so they stay within
        // it.
        auto c = [&](int sh) { return std::max(0, channel(d, sh) - channel(s, sh)); };
        return pack(channel(d, 24), c(16), c(8), c(0));
    }
};
struct InvertPixel {
    std::uint32_t operator()(std::uint32_t s, std::uint32_t d) const {
        int sa = channel(s, 24), da = channel(d, 24);
        auto c = [&](int sh) {
            int v = channel(d, sh);
            // Mixes the colour with its inverse inside the destination alpha, da - v, weighted by
            // source alpha; source colours play no part. With da = 255, v = 200 and sa = 255 the
            // result is 55.
            return (v * (255 - sa) + (da - v) * sa + 127) / 255;
        };
        return pack(da, c(16), c(8), c(0));
    }
};
struct AlphaPixel {
    std::uint32_t operator()(std::uint32_t s, std::uint32_t d) const {
        int sa = channel(s, 24);
        // Alpha is scaled along with the colours, which keeps the pixel premultiplied; a source
        // alpha of 0 clears it.
        auto c = [&](int sh) { return (channel(d, sh) * sa + 127) / 255; };
        return pack(c(24), c(16), c(8), c(0));
    }
};
struct ErasePixel {
    std::uint32_t operator()(std::uint32_t s, std::uint32_t d) const {
        // The complement of AlphaPixel: source alpha 255 clears the destination and 0 leaves it as
        // it was.
        int k = 255 - channel(s, 24);
        auto c = [&](int sh) { return (channel(d, sh) * k + 127) / 255; };
        return pack(c(24), c(16), c(8), c(0));
    }
};
// s + d - s * d, alpha included.
struct ScreenPixel {
    std::uint32_t operator()(std::uint32_t s, std::uint32_t d) const {
        auto c = [&](int sh) {
            std::uint32_t a = channel(s, sh);
            // For s = d = 128 this is 128 + 128 * 127 / 255 = 192. The second term is at most 255
            // - a, so the sum cannot overflow a byte.
            return int(a + div255(std::uint32_t(channel(d, sh)) * (255 - a)));
        };
        return pack(c(24), c(16), c(8), c(0));
    }
};
// s * (1 - da) + d * (1 - sa) + s * d; alpha as for Normal.
struct MultiplyPixel {
    std::uint32_t operator()(std::uint32_t s, std::uint32_t d) const {
        std::uint32_t sa = channel(s, 24), da = channel(d, 24);
        auto c = [&](int sh) {
            std::uint32_t a = channel(s, sh), b = channel(d, sh);
            // As long as colours do not exceed their alphas, this sum stays within 255 * 255, the
            // range div255 needs.
            return int(div255(a * (255 - da) + b * (255 - sa) + a * b));
        };
        return pack(int(sa + div255(da * (255 - sa))), c(16), c(8), c(0));
    }
};

// Blends rows of src (scaled by k / 255) onto rows of dst, writing to out (which may be dst).
template <class Pixel>
void rows(Pixel pixel, const std::uint32_t* src, int srcStride, const std::uint32_t* dst, int dstStride,
          std::uint32_t* out, int outStride, int w, int h, int k) {
    for (int y = 0; y < h; ++y) {
        // Widening y before the multiplication keeps the offset of a late row from overflowing
        // int.
        const std::uint32_t* s = src + std::size_t(y) * srcStride;
        const std::uint32_t* d = dst + std::size_t(y) * dstStride;
        std::uint32_t* o = out + std::size_t(y) * outStride;
        // Testing k once per row keeps the scaling out of the inner loop when the source is used
        // at full strength.
        if (k >= 255)
            for (int x = 0; x < w; ++x) o[x] = pixel(s[x], d[x]);
        else
            for (int x = 0; x < w; ++x) o[x] = pixel(scaleAlpha(s[x], k), d[x]);
    }
}

// The separable modes as Cairo's image backend works them out, in units of 255 * 255:
// s * (1 - da) + d * (1 - sa) + B(s, d), alpha sa + da - sa * da.
template <class B>
struct SeparablePixel {
    std::uint32_t operator()(std::uint32_t s, std::uint32_t d) const {
        int sa = channel(s, 24);
        // A transparent source leaves the destination bit for bit, with no rounding.
        if (sa == 0) return d;
        int da = channel(d, 24);
        auto c = [&](int sh) {
            int sc = channel(s, sh), dc = channel(d, sh);
            int v = sc * (255 - da) + dc * (255 - sa) + B{}(sc, sa, dc, da);
            // The clamp comes before the cast to unsigned, where a negative sum would turn into a
            // huge number.
            return int(div255(std::uint32_t(std::clamp(v, 0, 255 * 255))));
        };
        return pack(int(div255(std::uint32_t(255 * (sa + da) - sa * da))), c(16), c(8), c(0));
    }
};
struct Overlay {
    int operator()(int s, int sa, int d, int da) const {
        // The destination decides: below half its alpha the colours multiply, above it they
        // screen. With both opaque, s = 128 and d = 64 give 2 * 128 * 64 = 16384, which is 64
        // after div255.
        return 2 * d < da ? 2 * s * d : sa * da - 2 * (da - d) * (sa - s);
    }
};
struct Hardlight {
    int operator()(int s, int sa, int d, int da) const {
        // Overlay with the roles swapped: here the source picks the branch.
        return 2 * s < sa ? 2 * s * d : sa * da - 2 * (da - d) * (sa - s);
    }
};
struct Lighten {
    // Multiplying each colour by the other's alpha compares the unpremultiplied colours without
    // dividing by an alpha that may be 0.
    int operator()(int s, int sa, int d, int da) const { return std::max(s * da, d * sa); }
};
struct Darken {
    int operator()(int s, int sa, int d, int da) const { return std::min(s * da, d * sa); }
};
struct Difference {
    int operator()(int s, int sa, int d, int da) const { return std::abs(s * da - d * sa); }
};

} // namespace

// Must list the same modes as the switch in blendRows, which writes nothing to out for a mode it
// has no case for.
bool ownBlendLoop(BlendMode m) {
    switch (m) {
    case BlendMode::Add:
    case BlendMode::Subtract:
    case BlendMode::Invert:
    case BlendMode::Alpha:
    case BlendMode::Erase:
    case BlendMode::Screen:
    case BlendMode::Multiply:
    case BlendMode::Overlay:
    case BlendMode::Hardlight:
    case BlendMode::Lighten:
    case BlendMode::Darken:
    case BlendMode::Difference: return true;
    default: return false;
    }
}

void blendRows(BlendMode mode, const std::uint32_t* src, int srcStride, const std::uint32_t* dst, int dstStride,
               std::uint32_t* out, int outStride, int w, int h, int k) {
    // The generic lambda instantiates rows once per functor type, so the mode is chosen once per
    // call and not per pixel.
    auto run = [&](auto pixel) { rows(pixel, src, srcStride, dst, dstStride, out, outStride, w, h, k); };
    switch (mode) {
    case BlendMode::Add: return run(AddPixel{});
    case BlendMode::Subtract: return run(SubtractPixel{});
    case BlendMode::Invert: return run(InvertPixel{});
    case BlendMode::Alpha: return run(AlphaPixel{});
    case BlendMode::Erase: return run(ErasePixel{});
    case BlendMode::Screen: return run(ScreenPixel{});
    case BlendMode::Multiply: return run(MultiplyPixel{});
    case BlendMode::Overlay: return run(SeparablePixel<Overlay>{});
    case BlendMode::Hardlight: return run(SeparablePixel<Hardlight>{});
    case BlendMode::Lighten: return run(SeparablePixel<Lighten>{});
    case BlendMode::Darken: return run(SeparablePixel<Darken>{});
    case BlendMode::Difference: return run(SeparablePixel<Difference>{});
    default: return;
    }
}

cairo_operator_t cairoOperator(BlendMode m) {
    switch (m) {
    case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Lighten: return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::Darken: return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Difference: return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::Hardlight: return CAIRO_OPERATOR_HARD_LIGHT;
    // Add, Subtract, Invert, Alpha and Erase also land here, so blendRowsByCairo paints them as
    // plain OVER.
    default: return CAIRO_OPERATOR_OVER;
    }
}

void blendRowsByCairo(BlendMode mode, const std::uint32_t* src, int srcStride, std::uint32_t* dst, int dstStride, int w,
                      int h, int k) {
    auto fmt = CAIRO_FORMAT_ARGB32;
    // Both surfaces wrap the caller's memory without copying it. Cairo wants strides in bytes,
    // hence the factor 4, and a non-const pointer, though src is only read.
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(src)), fmt, w, h, srcStride * 4);
    cairo_surface_t* d =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(dst), fmt, w, h, dstStride * 4);
    cairo_t* cr = cairo_create(d);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_set_operator(cr, cairoOperator(mode));
    cairo_paint_with_alpha(cr, k / 255.0);
    cairo_destroy(cr);
    // Flushing makes sure the drawing has reached dst before the caller reads it.
    cairo_surface_flush(d);
    cairo_surface_destroy(d);
    cairo_surface_destroy(s);
}

} // namespace rt::detail
