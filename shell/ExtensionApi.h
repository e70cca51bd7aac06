#pragma once

#include "platform/serial/Result.h"
#include "shell/ExtensionHost.h"

namespace q2 {

// The `game` table a module's script gets: the operations of the extension interface under
// their names and argument order, rows checked by their owners' parsers (a bad row is a
// script error naming table, key and reason), factories that return handles, and the
// read-only fields `build`, `loadedDLC` (the loaded extension ids) and `inGame`.
//
// It is narrower than the main object a module could once reach: no running game object,
// no stores, files or network. A few calls beyond the interface let scripts use what the
// factories make: playerCaravan(), addCargo(caravan, type, amount) and place(object, x, y),
// which puts a made object on the game's current screen.
class ExtensionApi {
public:
    static rt::Status install(ExtensionHost& host, ExtensionHost::Module& module);

    ExtensionApi() = delete;
};

} // namespace q2
