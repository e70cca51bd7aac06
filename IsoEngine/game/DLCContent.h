#pragma once

#include <functional>

namespace q2 {

// A loaded extension module's hooks that the game object calls; an empty hook is one the
// module does not define.
struct DLCContent {
    int id = 0;
    std::function<void(int mode)> onSetMode;
};

} // namespace q2
