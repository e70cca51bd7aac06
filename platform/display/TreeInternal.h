#pragma once

// Internal to rt: tree walks shared by the stage, the renderer and bitmap drawing.

#include <vector>

#include "platform/display/DisplayObject.h"

namespace rt::detail {

// Whether the painted area of `o` and its visible children covers a point (given in
// o's own space and on the stage). Ignores o's own visibility and mouse flags.
bool subtreeHit(const DisplayObject& o, Point local, Point stagePoint);
// Whether a mask lets a stage point through.
bool maskHits(const DisplayObject& mask, Point stagePoint);
// Visual bounds of `o` under the transform `toTarget` (own space -> target space);
// `targetInverse` maps stage space to target space, for masks placed elsewhere.
Rect boundsIn(const DisplayObject& o, const Matrix& toTarget, const Matrix& targetInverse);
// Objects listening for the frame event, in the order they started listening.
std::vector<DisplayObject*> frameListeners();
bool isFrameListener(const DisplayObject* o);
// o and every descendant, parents first.
void collectSubtree(DisplayObject& o, std::vector<DisplayObjectPtr>& out);
// Shared ownership of o when something holds it that way (not for a stage on the stack).
DisplayObjectPtr strongRef(const DisplayObject* o);

} // namespace rt::detail
