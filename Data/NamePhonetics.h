#pragma once

#include <string>
#include <vector>

namespace q2 {

// Invented names from the sound sets in content/names/ (one file per culture). A name is
// built from pieces picked with the seeded generator, always the same number of draws, so
// a person rebuilt from a stream position gets the same name back.
class NamePhonetics {
public:
    NamePhonetics() = delete;

    // Seeded draws per name, whatever is picked (and also when no sound set is loaded).
    static constexpr int drawsPerName = 7;

    // "Given Family"; a male given name for gender 1, a female one otherwise. Loads the
    // shipped sound sets on first use; empty when none could be read.
    static std::string randomName(int gender);

    // Replaces the loaded sets with the *.json files of a directory, in file-name order.
    // Returns the problems found, each naming its file (and list); a bad file is skipped.
    static std::vector<std::string> load(const std::string& directory);
    static std::string defaultDirectory(); // resourceRoot()/content/names
    // Problems of the last load; loads the shipped sets first when nothing is loaded.
    static std::vector<std::string> check();
    static int cultureCount();
    static void unload();
};

} // namespace q2
