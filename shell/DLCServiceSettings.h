#pragma once

#include <string>
#include <vector>

namespace q2 {

// Where the extension service lives and how long its requests may take. The address comes
// from content/shell/service.json (empty as shipped: no service, so no token, no list and no
// overlay); --extension-service and --extension-ca override it, and tests set it directly.
struct DLCServiceSettings {
    std::string address; // an https address; the protocol's pages are resolved against it
    std::string caFile; // certificates to trust instead of the system's
    int shopGame = 0; // the game's number at the extension shop
    long listTimeoutMs = 30000;
    long moduleTimeoutMs = 120000;

    // The settings in force: read from the content file on first use.
    static DLCServiceSettings& current();
    // Reads a settings file; the problems found, each naming the file.
    static std::vector<std::string> read(const std::string& path, DLCServiceSettings& out);
    static std::string defaultPath(); // resourceRoot()/content/shell/service.json
    // Forgets what was set, so the next use reads the file again (tests).
    static void reset();
};

} // namespace q2
