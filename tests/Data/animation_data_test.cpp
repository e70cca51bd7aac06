/*
 * Checks how AnimationData limits, looks up and refuses content, using small files written for
 * each test. The fixture copies the shipped frames into a folder of the test's own, and its load
 * writes the boundaries beside them and loads the pair. AnimationData is shared by the whole
 * program, so the fixture loads the shipped content again after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Data/AnimationData.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;

std::string joined(const std::vector<std::string>& problems) {
    std::string out;
    for (const std::string& p : problems) out += p + "\n";
    return out;
}

// The shipped frames beside a boundaries file of the test's own.
class Boundaries : public ::testing::Test {
protected:
    // One folder per test: ctest runs the tests of a binary side by side.
    fs::path dir = fs::path(::testing::TempDir()) /
                   ("animation_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(AnimationData::defaultDirectory() + "/frames.json", dir / "frames.json");
    }
    void TearDown() override {
        fs::remove_all(dir);
        // Puts the shipped data back for whichever test runs next in this process, and fails if
        // that content itself has problems.
        ASSERT_TRUE(AnimationData::Initiate().empty());
    }
    std::vector<std::string> load(const std::string& boundaries) {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the loader reads it. A named stream would still be open there.
        std::ofstream(dir / "boundaries.json") << boundaries;
        return AnimationData::load(dir.string());
    }
};

// 63 bytes that once asked for about 160 GB: every frame was pre-filled with the box.
TEST_F(Boundaries, CountsAreBoundedBeforeAnythingIsBuilt) {
    struct Case {
        int types, frames;
        const char* problem; // empty: the atlas loads
    };
    // The first row breaks both limits, yet a single problem is expected, the one for frames. The
    // fourth sits exactly on both limits and must load, and so must the empty atlas of the fifth.
    const Case cases[] = {
        {9999, 99999, "bad value for \"frames\": 99999 (expected a whole number from 0 to 9999)"},
        {1000, 1, "bad value for \"types\": 1000 (expected a whole number from 0 to 999)"},
        {1, 10000, "bad value for \"frames\": 10000 (expected a whole number from 0 to 9999)"},
        {999, 9999, ""},
        {0, 0, ""},
    };
    for (const Case& c : cases) {
        const auto problems = load(R"({"atlases":{"A":{"types":)" + std::to_string(c.types) + R"(,"frames":)" +
                                   std::to_string(c.frames) + R"(,"box":[0,0,1,1]}}})");
        // Tests the first character: an empty problem text marks a case that must load.
        if (*c.problem) {
            ASSERT_EQ(problems.size(), 1u) << joined(problems);
            EXPECT_EQ(problems[0], std::string("boundaries.json row A: ") + c.problem);
        } else {
            EXPECT_TRUE(problems.empty()) << joined(problems);
        }
    }
}

TEST_F(Boundaries, TheBoxFramesEveryFrameOnTheSheetAndNoOther) {
    // The lists under bounds start at frame 1. For type 2, direction 3, frame 1 is null and keeps
    // the box, so its x is 1, while frame 2 has its own boundaries with x = 5.
    ASSERT_TRUE(load(R"({"atlases": {"A": {"types": 999, "frames": 9999, "box": [1, 2, 3, 4],
        "bounds": {"2": {"3": [null, [5, 6, 7, 8]]}}}}})")
                    .empty());
    struct Case {
        int type, direction, frame;
        double x; // -1: no boundaries
    };
    // Types run from 1 to 999, directions from 0 to 3 and frames from 1 to 9999. The cases take
    // both ends of each range and step just past them, where no boundaries may be found.
    const Case cases[] = {
        {1, 0, 1, 1},     {999, 3, 9999, 1}, {2, 3, 1, 1},   {2, 3, 2, 5},  {0, 0, 1, -1},
        {1000, 0, 1, -1}, {1, 4, 1, -1},     {1, -1, 1, -1}, {1, 0, 0, -1}, {1, 0, 10000, -1},
    };
    for (const Case& c : cases) {
        const SpriteBoundary* b = AnimationData::spriteBoundaries("A", c.type, c.direction, c.frame);
        if (c.x < 0) {
            EXPECT_EQ(b, nullptr) << c.type << "/" << c.direction << "/" << c.frame;
        } else {
            ASSERT_NE(b, nullptr) << c.type << "/" << c.direction << "/" << c.frame;
            EXPECT_EQ(b->x, c.x) << c.type << "/" << c.direction << "/" << c.frame;
        }
    }
    EXPECT_EQ(AnimationData::spriteBoundaries("B", 1, 0, 1), nullptr);

    // Set boundaries replace the box, also off the sheet.
    AnimationData::setSpriteBoundaries("A", 1, 0, 1, {9, 9, 9, 9});
    // Atlas B is not in the file and the numbers are far past the limits for loaded sheets, but an
    // entry set by hand is still kept. Only that one exists: the frame before it has none.
    AnimationData::setSpriteBoundaries("B", 2000000, 3, 2000000, {7, 7, 7, 7});
    EXPECT_EQ(AnimationData::spriteBoundaries("A", 1, 0, 1)->x, 9);
    EXPECT_EQ(AnimationData::spriteBoundaries("A", 1, 0, 2)->x, 1);
    ASSERT_NE(AnimationData::spriteBoundaries("B", 2000000, 3, 2000000), nullptr);
    EXPECT_EQ(AnimationData::spriteBoundaries("B", 2000000, 3, 1999999), nullptr);
}

TEST_F(Boundaries, AFrameListLongerThanAPhaseCanBeIsRefused) {
    std::string frames = "[";
    // Builds a list of 1000 ones, a single frame over the limit of 999.
    for (int i = 0; i < 1000; ++i) frames += (i ? ",1" : "1");
    frames += "]";
    const std::string phase = R"({"body": )" + frames + R"(, "arms": )" + frames + R"(, "legs": )" + frames +
                              R"(, "weapon": )" + frames + R"(, "shadow": )" + frames + "}";
    // Replaces the copy of the shipped frames that SetUp made. The phase stands under type 0,
    // phase 0, which the problem names as row 0/0.
    std::ofstream(dir / "frames.json") << R"({"types": {"0": {"0": )" + phase + R"(}}, "vehicleGun": {}})";
    const auto problems = load(R"({"atlases": {}})");
    bool found = false;
    // All five groups are too long and other problems may be listed as well, so the one for body
    // is searched for, not expected alone.
    for (const auto& p : problems) found = found || p == "frames.json row 0/0: group \"body\" has more than 999 frames";
    EXPECT_TRUE(found) << joined(problems);
}

TEST_F(Boundaries, EachHitFrameLiesInsideItsAttack) {
    ASSERT_TRUE(load(R"({"atlases": {}})").empty());
    for (int t = 0; t <= 7; ++t) {
        // Phase 2 is the attack. For one of 10 frames, the hit frame must be from 1 to 9.
        const auto* attack = AnimationData::phaseFrames(t, 2);
        ASSERT_TRUE(attack);
        EXPECT_GE(AnimationData::HitFrames(t), 1) << t;
        EXPECT_LT(AnimationData::HitFrames(t), int(attack->size())) << t;
    }
    // Type 3 attacks in 10 frames: frame 11 is never reached.
    std::ifstream in(dir / "frames.json");
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string shipped = R"("3": 3,)";
    const auto at = text.find(shipped);
    // The edit relies on this exact text being in the shipped file. If its wording or spacing
    // changes, the test stops here, before replace would throw on a position that was not found.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, shipped.size(), R"("3": 11,)");
    std::ofstream(dir / "frames.json") << text;
    const auto problems = load(R"({"atlases": {}})");
    bool found = false;
    for (const auto& p : problems) found = found || p == "frames.json row HitFrames/3: 11 is not a frame of the attack";
    EXPECT_TRUE(found) << joined(problems);
    // The refused value leaves 0 behind, neither the 11 from the file nor the 3 loaded earlier.
    EXPECT_EQ(AnimationData::HitFrames(3), 0);
}

} // namespace
} // namespace q2
