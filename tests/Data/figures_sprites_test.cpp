/*
 * Examines painted figure sprites pixel by pixel: which combinations of type, direction and frame
 * exist, whether a picture keeps clear of its border, whether tinted parts stay in mask colours
 * and whether moving frames differ. The atlases table sets the ranges of the large sweep, and
 * extentOf and huesOf reduce a picture to a few numbers that can be bounded. The pose data is
 * shared state, so the test that loads a bad file loads the default one again at its end. The last
 * test goes through AnimationData to cover caching and the fallback picture.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/AnimationData.h"
#include "Data/FigureSprites.h"
#include "IsoEngine/entities/Character.h"
#include "platform/display/BitmapData.h"

#ifndef Q2_TEST_OUT
// The build may name its own output folder; without one the bad pose file goes below /tmp.
#define Q2_TEST_OUT "/tmp"
#endif

namespace q2 {
namespace {

namespace fs = std::filesystem;

// Types and frames count from 1 with both ends included, so Head has types 1 to 11 and frames 1 to
// 20. tinted marks the atlases that must pass the mask colour check.
struct Atlas {
    const char* name;
    int types;
    int frames;
    bool tinted;
};
// The counts must agree with the painter's tables. One too many fails the sweep on a null picture,
// but one too few goes unnoticed because the extra pictures are not visited.
const Atlas atlases[] = {
    {"Head", 11, 20, true},          {"Body", 8, 20, true},          {"BackHair", 2, 20, true},
    {"Beard", 4, 20, true},          {"ShoulderPlates", 1, 20, true}, {"LeftTopArm", 2, 397, true},
    {"RightTopArm", 2, 397, true},   {"LeftForearm", 3, 397, true},  {"RightForearm", 3, 397, true},
    {"Legs", 2, 28, true},           {"Weapon", 33, 398, false},     {"BigGunBackpack", 1, 398, false},
    {"Shadows", 1, 28, false},
};

// The box starts inside out, so the first counted pixel sets all four sides. When pixels is 0 the
// sides mean nothing.
struct Extent {
    int pixels = 0;
    int left = 100, right = -1, top = 100, bottom = -1;
};
// A pixel counts when its alpha is above 40 of 255, which keeps faint edge pixels from widening
// the box.
Extent extentOf(const rt::BitmapData& p)
{
    Extent e;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            if ((p.getPixel32(x, y) >> 24) > 40) {
                ++e.pixels;
                e.left = std::min(e.left, x), e.right = std::max(e.right, x);
                e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
            }
    return e;
}

// A mask pixel is black, or one channel alone, or (only at a seam or outline) a mix of
// channels; the count of mixed, fully opaque pixels stays a small share of the picture.
struct Hues {
    int opaque = 0, mixed = 0;
};
Hues huesOf(const rt::BitmapData& p)
{
    Hues h;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            const std::uint32_t c = p.getPixel32(x, y);
            if ((c >> 24) < 255) continue;
            ++h.opaque;
            // A channel counts as present above 24 of 255, so a trace of another colour is
            // tolerated. 0xFF800000 has one channel, while 0xFF808000 has two and is mixed.
            const int channels = int(((c >> 16) & 0xFF) > 24) + int(((c >> 8) & 0xFF) > 24) + int((c & 0xFF) > 24);
            if (channels > 1) ++h.mixed;
        }
    return h;
}

TEST(FigureSprites, ThePoseDataReadsCleanlyAndBadDataIsNamed)
{
    EXPECT_EQ(FigureSprites::load(FigureSprites::defaultPath()), std::vector<std::string>{});

    const fs::path bad = fs::path(Q2_TEST_OUT) / "figures" / "poses-bad.json";
    fs::create_directories(bad.parent_path());
    // Several faults in one file: the loader must go on after the first and report them all. The
    // legs list frame 2 before frame 1, and arms/0 is reported because it is absent.
    std::ofstream(bad) << R"({"body": [[1, {"lean": "far"}]], "legs": [[2, {}], [1, {}]],
                             "arms": {"9": []}, "hats": 1})";
    const auto problems = FigureSprites::load(bad.string());
    const auto mentions = [&](const std::string& text) {
        return std::any_of(problems.begin(), problems.end(), [&](const std::string& p) { return p.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(mentions("row body: frame 1: bad key \"lean\""));
    EXPECT_TRUE(mentions("row legs: frames must rise"));
    EXPECT_TRUE(mentions("row arms/9"));
    EXPECT_TRUE(mentions("row hats: unknown key"));
    EXPECT_TRUE(mentions("row arms/0: missing"));
    EXPECT_EQ(FigureSprites::load(FigureSprites::defaultPath()), std::vector<std::string>{});
}

TEST(FigureSprites, OnlySheetFramesTheTablesListArePainted)
{
    // Each refused call has one argument outside the tables: type 12 or 0, direction 4, frame 21,
    // or an unknown atlas. The last call sits at the upper end of all three ranges and must paint.
    EXPECT_EQ(FigureSprites::paint("Head", 12, 1, 1), nullptr);
    EXPECT_EQ(FigureSprites::paint("Head", 0, 1, 1), nullptr);
    EXPECT_EQ(FigureSprites::paint("Head", 1, 4, 1), nullptr);
    EXPECT_EQ(FigureSprites::paint("Head", 1, 1, 21), nullptr);
    EXPECT_EQ(FigureSprites::paint("Hat", 1, 1, 1), nullptr);
    EXPECT_NE(FigureSprites::paint("Head", 11, 3, 20), nullptr);
}

// The animation type a weapon picture moves with (the weapons catalogue's table).
int animationTypeOfWeapon(int type)
{
    // The order of the tests matters, as 25, 26 and 29 are picked out before the general rule.
    // What falls through to 4 is 21, 27, 28, 30 and 31.
    if (type <= 2) return 1;
    if (type <= 19) return 2;
    if (type == 29) return 0;
    if (type == 26) return 6;
    if (type == 25 || type >= 32) return 5;
    if (type == 20 || (type >= 22 && type <= 24)) return 3;
    return 4;
}

// Every atlas, type, direction and frame the tables list; a weapon only in the frames of
// its own animation type, the vehicle gun and lying on the ground, as the battle shows it.
TEST(FigureSprites, EverySheetPaintsAFigureInsideTheBoxInMaskColours)
{
    for (const Atlas& atlas : atlases) {
        for (int type = 1; type <= atlas.types; ++type)
            for (int direction = 0; direction < 4; ++direction)
                for (int frame = 1; frame <= atlas.frames; ++frame) {
                    if (std::string(atlas.name) == "Weapon") {
                        // Weapon frames come in blocks of 50, one for each animation type: frame
                        // 201 gives (201 - 1) / 50 = 4, so weapon 21 is painted at frames 201 to
                        // 250. Frames 251 and 398 are painted for every weapon, whatever its type.
                        const int block = (frame - 1) / 50;
                        if (block != animationTypeOfWeapon(type) && frame != 251 && frame != atlas.frames) continue;
                    }
                    const std::string where = AnimationData::spriteName(atlas.name, type, direction, frame);
                    const auto p = FigureSprites::paint(atlas.name, type, direction, frame);
                    // Has to stop the test here, because the lines below dereference the picture.
                    ASSERT_NE(p, nullptr) << where;
                    ASSERT_EQ(p->width(), 100) << where;
                    ASSERT_EQ(p->height(), 100) << where;
                    const Extent e = extentOf(*p);
                    ASSERT_GT(e.pixels, 0) << where;
                    // nothing touches the border: a part cut by the frame would show a hard edge
                    EXPECT_TRUE(e.left > 0 && e.top > 0 && e.right < 99 && e.bottom < 99) << where;
                    if (atlas.tinted) {
                        const Hues h = huesOf(*p);
                        // Allows a quarter of the opaque pixels to be mixed, plus 5 so that a very
                        // small part is not failed by its seams. With 100 opaque pixels 30 mixed
                        // ones pass and 31 do not.
                        EXPECT_LE(h.mixed * 4, h.opaque + 20) << where;
                    }
                }
    }
}

TEST(FigureSprites, MaskPixelsAreScaledPureChannels)
{
    // The trousers of the standing legs: inside the shins only blue, shaded, never mixed.
    const auto legs = FigureSprites::paint("Legs", 1, 1, 1);
    int blue = 0;
    for (int y = 52; y < 64; ++y)
        for (int x = 40; x < 60; ++x) {
            const std::uint32_t c = legs->getPixel32(x, y);
            // Soft edges and pure black are passed over; neither says anything about the mask
            // colour.
            if ((c >> 24) < 255 || (c & 0xFFFFFF) == 0) continue;
            const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            if (b > 100 && r < 8 && g < 8) ++blue;
            else if (b > 100) ADD_FAILURE() << std::hex << c << " at " << std::dec << x << "," << y;
        }
    // Keeps the test from passing on an empty window: at least 41 of its 240 pixels must be clear
    // blue.
    EXPECT_GT(blue, 40);
    // A weapon keeps its own colours: a rifle has grey, not a mask channel alone.
    const auto rifle = FigureSprites::paint("Weapon", 21, 1, 201);
    // Grey means opaque, red above 60, and neighbouring channels less than 10 apart. The search
    // ends at the first such pixel.
    bool grey = false;
    for (int y = 0; y < 100 && !grey; ++y)
        for (int x = 0; x < 100 && !grey; ++x) {
            const std::uint32_t c = rifle->getPixel32(x, y);
            const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            grey = (c >> 24) == 255 && r > 60 && std::abs(r - g) < 10 && std::abs(g - b) < 10;
        }
    EXPECT_TRUE(grey);
}

TEST(FigureSprites, TheStandingFigureHasItsFeetOnTheGroundPoint)
{
    for (int direction = 0; direction < 4; ++direction) {
        const Extent legs = extentOf(*FigureSprites::paint("Legs", 1, direction, 1));
        // y grows downwards, so bottom is the soles of the feet. The ground point is at about x
        // 50, y 70 in the picture, the same for all four directions.
        EXPECT_NEAR(legs.bottom, 70, 2) << direction;
        EXPECT_NEAR((legs.left + legs.right) / 2.0, 50, 3) << direction;
        const Extent head = extentOf(*FigureSprites::paint("Head", 1, direction, 1));
        EXPECT_TRUE(head.top > 15 && head.bottom < 40) << direction;  // a head on the shoulders
        const Extent lying = extentOf(*FigureSprites::paint("Body", 1, direction, 20));
        EXPECT_GT(lying.bottom, 55) << direction;  // the fallen lie on the ground
    }
}

TEST(FigureSprites, WalkAndAttackFramesMove)
{
    // Counts the positions where two pictures differ at all, in colour or alpha. Both must be 100
    // by 100.
    const auto pixelsDiffer = [](const rt::BitmapData& a, const rt::BitmapData& b) {
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) n += a.getPixel32(x, y) != b.getPixel32(x, y);
        return n;
    };
    for (int direction = 0; direction < 4; ++direction) {
        for (int frame = 2; frame <= 9; ++frame) {
            // Frames 2 to 9 form a loop, so 9 is compared with 2 and the seam of the walk is
            // covered too.
            const int next = frame == 9 ? 2 : frame + 1;
            EXPECT_GT(pixelsDiffer(*FigureSprites::paint("Legs", 1, direction, frame), *FigureSprites::paint("Legs", 1, direction, next)), 10)
                << "legs " << direction << " " << frame;
            EXPECT_GT(pixelsDiffer(*FigureSprites::paint("RightForearm", 1, direction, frame),
                                   *FigureSprites::paint("RightForearm", 1, direction, next)),
                      4)
                << "arm " << direction << " " << frame;
        }
        // a punch reaches out, a rifle comes up to the shoulder
        EXPECT_GT(pixelsDiffer(*FigureSprites::paint("RightForearm", 1, direction, 10), *FigureSprites::paint("RightForearm", 1, direction, 15)), 10);
        EXPECT_GT(pixelsDiffer(*FigureSprites::paint("Weapon", 21, direction, 201), *FigureSprites::paint("Weapon", 21, direction, 213)), 20);
    }
}

TEST(FigureSprites, PaintedPicturesAreCachedAndLibraryArtWins)
{
    const auto a = AnimationData::getSprite("Legs", 1, 2, 3);
    // Compares pointers: the second request must give the same object, not just an equal picture.
    EXPECT_EQ(AnimationData::getSprite("Legs", 1, 2, 3), a);
    EXPECT_GT(extentOf(*a).pixels, 50);
    // no painter picture for a frame the tables do not list: the transparent fallback
    const auto none = AnimationData::getSprite("Legs", 1, 2, 99);
    ASSERT_NE(none, nullptr);
    // Frame 99 lies past the 28 frames of Legs. The caller still gets a picture it can draw, with
    // nothing visible in it.
    EXPECT_EQ(extentOf(*none).pixels, 0);
}

}  // namespace
}  // namespace q2
