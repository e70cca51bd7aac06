/*
 * Draws one of three small arrows as a filled polygon when constructed, and can later drop its
 * drawing and listeners.
 */
#include "Interface/RepeatedGraphics.h"

#include <vector>

#include "platform/display/Geometry.h"

namespace q2 {

namespace {

std::vector<rt::Point> arrowCorners(int type) {
    switch (type) {
    case 1: return {{3, -4}, {-4, 0}, {3, 4}};
    case 2: return {{-3, -4}, {4, 0}, {-3, 4}};
    case 3: return {{0, -7}, {5, 1}, {2, 1}, {2, 7}, {-2, 7}, {-2, 1}, {-5, 1}};
    default: return {};
    }
}

} // namespace

RepeatedGraphics::RepeatedGraphics(int type, unsigned colour, double alpha) {
    auto corners = arrowCorners(type);
    // An unknown type has no corners, so corners[0] must not be read.
    if (!corners.empty()) {
        graphics.beginFill(colour, 1);
        graphics.moveTo(corners[0].x, corners[0].y);
        for (std::size_t i = 1; i < corners.size(); ++i) graphics.lineTo(corners[i].x, corners[i].y);
        graphics.lineTo(corners[0].x, corners[0].y);
        graphics.endFill();
    }
    // The fill is opaque; transparency applies to the whole object.
    this->alpha = alpha;
}

// Does not itself detach the object from its parent.
void RepeatedGraphics::remove() {
    removeAllEventListeners();
    graphics.clear();
}

} // namespace q2
