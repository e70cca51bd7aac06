#pragma once

#include <cstdint>
#include <string>

namespace rt {

// How a script holds a host object: the object's number and the name of its kind, never an
// address. The host looks the object up again when the handle comes back.
struct ScriptHandle {
    std::string type;
    std::int64_t id = 0;

    friend bool operator==(const ScriptHandle&, const ScriptHandle&) = default;
};

} // namespace rt
