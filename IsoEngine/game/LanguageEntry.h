#pragma once

#include <string>

namespace q2 {

// A language the game lists: its text language number, its name as shown (never translated),
// and whether it can be chosen.
struct LanguageEntry {
    int ind = 0;
    std::string name;
    bool enabled = false;
};

} // namespace q2
