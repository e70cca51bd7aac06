#pragma once

#include <string>
#include <vector>

namespace q2 {

// One language of the game: its text language number, its name (shown as it is, never
// translated) and whether its texts are finished enough to offer.
struct LanguageRow {
    int ind = 0;
    std::string name;
    bool enabled = false;
};

// The language table in the game's order, which the language choice and the credits list.
// TODO: read the game object's `languages` once it carries them.
const std::vector<LanguageRow>& languageTable();

} // namespace q2
