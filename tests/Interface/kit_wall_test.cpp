#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// The kit stands below every game subsystem: its files include only the kit itself, the
// runtime and the content interfaces, never an entity or game header.
TEST(KitWall, TheKitIncludesNoGameOrEntityHeader) {
    namespace fs = std::filesystem;
    const fs::path kit = fs::path(Q2_ROOT_DIR) / "Interface";
    ASSERT_TRUE(fs::is_directory(kit));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(kit)) {
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            const std::string prefix = "#include \"";
            if (line.rfind(prefix, 0) != 0) continue;
            const std::string header = line.substr(prefix.size());
            const bool allowed = header.rfind("Interface/", 0) == 0 || header.rfind("platform/", 0) == 0 ||
                                 header.rfind("Data/", 0) == 0;
            EXPECT_TRUE(allowed) << entry.path().filename().string() << ":" << n << ": " << line;
        }
    }
    EXPECT_GT(files, 0);
}

} // namespace
