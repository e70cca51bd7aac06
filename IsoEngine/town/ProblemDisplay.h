#pragma once

#include <memory>

#include "platform/display/Container.h"

namespace q2 {

class EngineText;

// The barter window's problem line: a small panel over the upper table row, shown while
// counter (frames) is above 0.
struct ProblemDisplay {
    rt::ContainerPtr panel;
    std::shared_ptr<EngineText> txt;
    int counter = 0;
};

} // namespace q2
