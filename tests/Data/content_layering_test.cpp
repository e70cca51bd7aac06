#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Paths.h"

namespace {

namespace fs = std::filesystem;

// The content interfaces sit below the entities: the entities include them, never the
// other way round, so a row type or a loader can be used without the game's rules.
TEST(ContentLayering, DataIncludesNothingFromTheGameSubsystems) {
    const fs::path data = fs::path(rt::resourceRoot()) / "Data";
    ASSERT_TRUE(fs::is_directory(data)) << data;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            EXPECT_EQ(line.rfind("#include \"IsoEngine/", 0), std::string::npos)
                << entry.path().filename().string() << ":" << number << ": " << line;
    }
    EXPECT_GT(files, 0);
}

} // namespace
