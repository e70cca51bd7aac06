/*
 * Creates the extension host and ties it by callbacks to the running game, the error display, the
 * window mode and the module loader. GD is looked up at each call, so the host gets null between
 * sessions.
 */
#include "shell/Qavrelin2.h"

#include <charconv>

namespace q2 {

void Qavrelin2::startExtensions() {
    extensions = std::make_unique<ExtensionHost>(build);
    extensions->runningGame = [this] { return GD ? GD->game() : nullptr; };
    extensions->onError = [this](const std::string& message) { displayDLCError(message); };
    extensions->setFullScreen = [this] { setFullScreen(); };
    extensions->setWindowMode = [this] { setWindowMode(); };
    // The service's load queue hands each fetched module file to the host.
    dlcModules.load = [this](const std::vector<std::uint8_t>& bytes, const std::string& sha256Hex) {
        return extensions->loadFromBytes(bytes, sha256Hex);
    };
    dlcModules.removeDLC = [this](const std::string& id) {
        int number = 0;
        const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), number);
        // The whole id must be a number that fits an int: "12" removes 12, while "12a" is ignored.
        if (ec == std::errc() && end == id.data() + id.size()) extensions->removeDLC(number);
    };
}

} // namespace q2
