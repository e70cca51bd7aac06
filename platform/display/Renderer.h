#pragma once

// Internal to rt: draws a display subtree with Cairo.

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "platform/display/DisplayObject.h"

namespace rt::detail {

struct DrawRequest {
    Matrix base; // the root's own space -> device pixels
    Matrix worldToDevice; // stage space -> device pixels (masks placed elsewhere in the tree)
    double deviceScale = 1; // device pixels per stage pixel
    ColorTransform color; // stands in for the root's own colour transform and alpha
    BlendMode blend = BlendMode::Normal; // how the root is composited onto the target
    bool smoothing = false;
    // Skip subtrees that cannot reach the clip: worth its tests when only parts of the target
    // are repainted.
    bool cull = false;
};

// Draws `root` and its children onto the target of `cr` (an image surface), within its
// clip. The root's own transform, colour, blend mode, mask and filters are replaced by
// the request's; its visibility is ignored.
void renderTree(cairo_t* cr, const DisplayObject& root, const DrawRequest& req);

// A rectangle of device pixels, ends exclusive.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// One part of a frame as renderTree would paint it: an object's own content, or a filtered
// subtree as a whole. Its signature covers everything that decides its pixels (content,
// place on screen, colour, blend modes, masks, cached layers, the part painted just before
// it), so two frames differ only inside the bounds of pieces that came, went or changed.
struct Piece {
    std::uint64_t id = 0, signature = 0;
    PixelRect bounds; // conservative: every pixel the piece may touch
    // Drawn through Cairo's rasteriser under a turn: an edge of it cut by a repaint's clip
    // comes out a level or more apart near the cut, so a repaint takes it in whole.
    bool turned = false;
};
void collectPieces(const DisplayObject& root, const DrawRequest& req, std::vector<Piece>& out);

} // namespace rt::detail
