#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace q2 {

// What the load queue asks of the module loader; the loader's owner wires it in.
struct DLCModuleLoader {
    // Checks one module file against its SHA-256 and loads it: "" once the module has run
    // `initialize` and joined `loadedDLC`, else why it was refused (naming the package, the
    // file and the row). A refused file leaves nothing of itself loaded.
    std::function<std::string(const std::vector<std::uint8_t>& bytes, const std::string& sha256Hex)> load;
    // Unloads every loaded module carrying the id.
    std::function<void(const std::string& id)> removeDLC;
};

} // namespace q2
