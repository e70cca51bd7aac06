#pragma once

#include <string>

namespace q2 {

// One line of an information panel; screens lay the lines out by key.
struct InfoPair {
    std::string name;
    std::string value; // empty when the line has no value
    std::string key;
    bool multiline = false;
};

} // namespace q2
