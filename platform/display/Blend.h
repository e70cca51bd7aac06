#pragma once

// Internal to rt: our own compositing loops for the blend modes Cairo has no fast path for.
// Pixels are premultiplied ARGB32.

#include <cstdint>

#include "platform/display/DisplayObject.h"

namespace rt::detail {

// Every channel times k / 255, rounded.
std::uint32_t scaleAlpha(std::uint32_t p, int k);

// Whether blendRows composites this mode (otherwise Cairo does).
bool ownBlendLoop(BlendMode m);

// Blends w x h pixels of src (scaled by k / 255) onto dst, writing to out (which may be dst).
// Strides are in pixels.
void blendRows(BlendMode mode, const std::uint32_t* src, int srcStride, const std::uint32_t* dst, int dstStride,
               std::uint32_t* out, int outStride, int w, int h, int k);

// The same through Cairo's operator for the mode: the reference the loops are held to.
void blendRowsByCairo(BlendMode mode, const std::uint32_t* src, int srcStride, std::uint32_t* dst, int dstStride, int w,
                      int h, int k);

} // namespace rt::detail
