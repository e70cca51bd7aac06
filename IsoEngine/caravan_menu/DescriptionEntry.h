#pragma once

#include <string>

namespace q2 {

// A row of a figure box: a name with its value, a centred line (oneLine), or only a gap
// (skipLine: 5 pixels after the row).
struct DescriptionEntry {
    std::string name;
    std::string value;
    std::string oneLine;
    bool skipLine = false;
};

} // namespace q2
