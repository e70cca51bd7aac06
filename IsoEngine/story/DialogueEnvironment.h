#pragma once

#include <cstdint>

#include "platform/script/ScriptHandle.h"

namespace q2 {

class DialogueScreen;

// What a condition or an action sees: the conversation screen's members, and through `GD`
// and `Story` only the game's and the story record's members the conversations are written
// against, answered through host objects of the dialogue script state. A name outside that
// vocabulary is an error at the chunk's line; so is anything a chunk asks of a screen that is
// gone (after `leave`).
class DialogueEnvironment {
public:
    DialogueEnvironment() = delete;

    // A screen is reachable from chunks between these two calls; the handle is its environment.
    static rt::ScriptHandle enter(DialogueScreen* screen);
    static void leave(DialogueScreen* screen);
};

} // namespace q2
