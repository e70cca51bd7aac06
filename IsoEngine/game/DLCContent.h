#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/serial/Value.h"

namespace q2 {

class Caravan;

// A loaded extension module's hooks that the game object calls; an empty hook is one the
// module does not define.
struct DLCContent {
    int id = 0;
    std::function<void(int mode)> onSetMode;
    std::function<void()> onGameInit;
    // True denies the player's caravan the town; a failing hook answers false.
    std::function<bool(int town)> onOverTown;
    std::function<void(Caravan& caravan)> onMissionCaravanEntersTown;
    // Calls the module's function of that name, with no argument when there is none; false
    // when the module has no such function.
    std::function<bool(const std::string& name, const std::optional<rt::Value>& argument)> callFunction;
};

} // namespace q2
