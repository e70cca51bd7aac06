#pragma once

#include <memory>

#include "platform/display/DisplayObject.h"

namespace q2 {

// A drop of blood in the air over the battle field: map units, height in pixels, speeds per frame.
struct BloodDrop {
    double x = 0, y = 0, z = 40;
    double xSpeed = 0, ySpeed = 0, zSpeed = 0;
    std::shared_ptr<rt::DisplayObject> container; // its one-pixel picture
};

} // namespace q2
