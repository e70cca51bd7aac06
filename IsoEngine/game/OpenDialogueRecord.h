#pragma once

#include <string>

namespace q2 {

// One modal dialogue open over the travel map: the number it was opened with, and the text
// it names where it takes one (a town, a person).
struct OpenDialogueRecord {
    int num = 0;
    std::string altVar;
    friend bool operator==(const OpenDialogueRecord&, const OpenDialogueRecord&) = default;
};

} // namespace q2
