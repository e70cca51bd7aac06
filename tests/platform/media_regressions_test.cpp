/*
 * Loads a folder of stored inputs through inputs(), which pairs each file's name with its raw
 * bytes, and feeds the bytes to loadManifest, to drawSvg or to the lookups by name. The file name
 * tells which input failed; for manifests it is also passed as the source, and each problem has to
 * begin with it.
 */
#include "media_fixture.h"
#include "platform/media/Library.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The inputs that once broke the library, kept under tests/fuzz/regressions/, replayed
// through the same entry points the fuzzer uses: each is refused, with a reason.

namespace {

namespace fs = std::filesystem;

std::vector<std::pair<std::string, std::string>> inputs(const char* folder) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : fs::directory_iterator(fs::path(Q2_ROOT_DIR) / "tests" / "fuzz" / "regressions" / folder)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        out.emplace_back(e.path().filename().string(), bytes.str());
    }
    // A directory is listed in no fixed order; sorting makes the cases run in the same order
    // everywhere.
    std::sort(out.begin(), out.end());
    return out;
}

class MediaRegressions : public mediafx::LibraryCopy {
protected:
    MediaRegressions() : LibraryCopy("media-regressions") {}
};

TEST_F(MediaRegressions, ManifestsAreRefusedByTheirFileAndKey) {
    auto cases = inputs("manifest");
    // Without this an empty folder would pass, since the loop would have nothing to check.
    ASSERT_FALSE(cases.empty());
    for (const auto& [file, bytes] : cases) {
        // Opens the library anew for each manifest, and counts from before, so problems already
        // there are not taken for the manifest's own.
        auto lib = open();
        std::size_t before = lib->problems().size();
        lib->loadManifest(bytes, file);
        ASSERT_GT(lib->problems().size(), before) << file;
        // A problem per bad entry at most, never one per frame it would have made.
        EXPECT_LE(lib->problems().size() - before, 101u) << file;
        for (std::size_t i = before; i < lib->problems().size(); ++i)
            EXPECT_EQ(lib->problems()[i].rfind(file + ": ", 0), 0u) << lib->problems()[i];
        EXPECT_TRUE(lib->picture("Square20.png")) << file;
    }
}

TEST(MediaSvgRegressions, SvgIsRefusedBeforeItIsDrawn) {
    auto cases = inputs("svg");
    ASSERT_FALSE(cases.empty());
    for (const auto& [file, bytes] : cases) {
        // Declared inside the loop, so a reason left by an earlier input cannot pass for this
        // one's.
        std::string error;
        EXPECT_EQ(rt::Library::drawSvg(bytes, {}, error), nullptr) << file;
        EXPECT_NE(error, "") << file;
    }
}

TEST_F(MediaRegressions, NamesThatLookLikePathsFindNothing) {
    auto cases = inputs("library_names");
    ASSERT_FALSE(cases.empty());
    auto lib = open();
    for (const auto& [file, name] : cases) {
        EXPECT_FALSE(lib->has(name)) << file;
        EXPECT_EQ(lib->picture(name), nullptr) << file;
        EXPECT_TRUE(lib->clip(name).empty()) << file;
        EXPECT_EQ(lib->sound(name), nullptr) << file;
    }
}

} // namespace
