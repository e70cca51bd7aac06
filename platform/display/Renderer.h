#pragma once

// Internal to rt: draws a display subtree with Cairo.

#include <cairo.h>

#include "platform/display/DisplayObject.h"

namespace rt::detail {

struct DrawRequest {
    Matrix base; // the root's own space -> device pixels
    Matrix worldToDevice; // stage space -> device pixels (masks placed elsewhere in the tree)
    double deviceScale = 1; // device pixels per stage pixel
    ColorTransform color; // stands in for the root's own colour transform and alpha
    BlendMode blend = BlendMode::Normal; // how the root is composited onto the target
    bool smoothing = false;
};

// Draws `root` and its children onto the target of `cr` (an image surface), within its
// clip. The root's own transform, colour, blend mode, mask and filters are replaced by
// the request's; its visibility is ignored.
void renderTree(cairo_t* cr, const DisplayObject& root, const DrawRequest& req);

} // namespace rt::detail
