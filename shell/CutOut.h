#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/display/Container.h"

namespace q2 {

class EngineText;

// A plate with its caption cut out of it: what lies beneath shows through the letters.
// Given the Erase blend, the same plate becomes a window cut into whatever it lies on,
// with the caption left standing in that ground.
struct CutOut {
    static rt::ContainerPtr plate(double width, double height, const std::string& caption, double size, unsigned colour,
                                  const std::string& align = "center", double inset = 0);
    // The caption of a plate made above.
    static std::shared_ptr<EngineText> caption(const rt::Container& plate);
    // An invisible clickable area with the hand cursor.
    static rt::ContainerPtr hitArea(double x, double y, double width, double height, std::function<void()> click);
};

} // namespace q2
