#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/AnimationData.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/figures/FigureSprites.h"
#include "platform/display/BitmapData.h"
#include "platform/media/Library.h"

#ifndef Q2_TEST_OUT
#define Q2_TEST_OUT "/tmp"
#endif

namespace q2 {
namespace {

namespace fs = std::filesystem;

struct Atlas {
    const char* name;
    int types;
    int frames;
    bool tinted;
};
const Atlas atlases[] = {
    {"Head", 11, 20, true},        {"Body", 8, 20, true},           {"BackHair", 2, 20, true},
    {"Beard", 4, 20, true},        {"ShoulderPlates", 1, 20, true}, {"LeftTopArm", 2, 397, true},
    {"RightTopArm", 2, 397, true}, {"LeftForearm", 3, 397, true},   {"RightForearm", 3, 397, true},
    {"Legs", 2, 28, true},         {"Weapon", 33, 398, false},      {"BigGunBackpack", 1, 398, false},
    {"Shadows", 1, 28, false},
};

// Read through the raw rows: this runs over tens of thousands of pictures.
std::uint32_t raw(const rt::BitmapData& p, int x, int y) { return p.data()[y * p.width() + x]; }

struct Extent {
    int pixels = 0;
    int left = 100, right = -1, top = 100, bottom = -1;
};
Extent extentOf(const rt::BitmapData& p) {
    Extent e;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            if ((raw(p, x, y) >> 24) > 40) {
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
Hues huesOf(const rt::BitmapData& p) {
    Hues h;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            const std::uint32_t c = raw(p, x, y);
            if ((c >> 24) < 255) continue;
            ++h.opaque;
            const int channels = int(((c >> 16) & 0xFF) > 24) + int(((c >> 8) & 0xFF) > 24) + int((c & 0xFF) > 24);
            if (channels > 1) ++h.mixed;
        }
    return h;
}

TEST(FigureSprites, ThePoseDataReadsCleanlyAndBadDataIsNamed) {
    EXPECT_EQ(FigureSprites::load(FigureSprites::defaultPath()), std::vector<std::string>{});

    const fs::path bad = fs::path(Q2_TEST_OUT) / "figures" / "poses-bad.json";
    fs::create_directories(bad.parent_path());
    std::ofstream(bad) << R"({"body": [[1, {"lean": "far"}]], "legs": [[2, {}], [1, {}]],
                             "arms": {"9": []}, "hats": 1})";
    const auto problems = FigureSprites::load(bad.string());
    const auto mentions = [&](const std::string& text) {
        return std::any_of(problems.begin(), problems.end(),
                           [&](const std::string& p) { return p.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(mentions("row body: frame 1: bad key \"lean\""));
    EXPECT_TRUE(mentions("row legs: frames must rise"));
    EXPECT_TRUE(mentions("row arms/9"));
    EXPECT_TRUE(mentions("row hats: unknown key"));
    EXPECT_TRUE(mentions("row arms/0: missing"));
    EXPECT_EQ(FigureSprites::load(FigureSprites::defaultPath()), std::vector<std::string>{});
}

TEST(FigureSprites, OnlySheetFramesTheTablesListArePainted) {
    EXPECT_EQ(FigureSprites::paint("Head", 12, 1, 1), nullptr);
    EXPECT_EQ(FigureSprites::paint("Head", 0, 1, 1), nullptr);
    EXPECT_EQ(FigureSprites::paint("Head", 1, 4, 1), nullptr);
    EXPECT_EQ(FigureSprites::paint("Head", 1, 1, 21), nullptr);
    EXPECT_EQ(FigureSprites::paint("Hat", 1, 1, 1), nullptr);
    EXPECT_NE(FigureSprites::paint("Head", 11, 3, 20), nullptr);
}

// The animation type a weapon picture moves with (the weapons catalogue's table).
int animationTypeOfWeapon(int type) {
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
TEST(FigureSprites, EverySheetPaintsAFigureInsideTheBoxInMaskColours) {
    for (const Atlas& atlas : atlases) {
        for (int type = 1; type <= atlas.types; ++type)
            for (int direction = 0; direction < 4; ++direction)
                for (int frame = 1; frame <= atlas.frames; ++frame) {
                    if (std::string(atlas.name) == "Weapon") {
                        const int block = (frame - 1) / 50;
                        if (block != animationTypeOfWeapon(type) && frame != 251 && frame != atlas.frames) continue;
                    }
                    const std::string where = AnimationData::spriteName(atlas.name, type, direction, frame);
                    const auto p = FigureSprites::paint(atlas.name, type, direction, frame);
                    ASSERT_NE(p, nullptr) << where;
                    ASSERT_EQ(p->width(), 100) << where;
                    ASSERT_EQ(p->height(), 100) << where;
                    const Extent e = extentOf(*p);
                    ASSERT_GT(e.pixels, 0) << where;
                    // nothing touches the border: a part cut by the frame would show a hard edge
                    EXPECT_TRUE(e.left > 0 && e.top > 0 && e.right < 99 && e.bottom < 99) << where;
                    if (atlas.tinted) {
                        const Hues h = huesOf(*p);
                        EXPECT_LE(h.mixed * 4, h.opaque + 20) << where;
                    }
                }
    }
}

TEST(FigureSprites, MaskPixelsAreScaledPureChannels) {
    // The trousers of the standing legs: inside the shins only blue, shaded, never mixed.
    const auto legs = FigureSprites::paint("Legs", 1, 1, 1);
    int blue = 0;
    for (int y = 52; y < 64; ++y)
        for (int x = 40; x < 60; ++x) {
            const std::uint32_t c = legs->getPixel32(x, y);
            if ((c >> 24) < 255 || (c & 0xFFFFFF) == 0) continue;
            const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            if (b > 100 && r < 8 && g < 8) ++blue;
            else if (b > 100) ADD_FAILURE() << std::hex << c << " at " << std::dec << x << "," << y;
        }
    EXPECT_GT(blue, 40);
    // A weapon keeps its own colours: a rifle has grey, not a mask channel alone (its thin
    // barrel is mostly outline, so the grey is dark).
    const auto rifle = FigureSprites::paint("Weapon", 21, 1, 201);
    bool grey = false;
    for (int y = 0; y < 100 && !grey; ++y)
        for (int x = 0; x < 100 && !grey; ++x) {
            const std::uint32_t c = rifle->getPixel32(x, y);
            const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            grey = (c >> 24) == 255 && r > 12 && std::abs(r - g) < 10 && std::abs(g - b) < 10;
        }
    EXPECT_TRUE(grey);
}

TEST(FigureSprites, TheStandingFigureHasItsFeetOnTheGroundPoint) {
    for (int direction = 0; direction < 4; ++direction) {
        const Extent legs = extentOf(*FigureSprites::paint("Legs", 1, direction, 1));
        EXPECT_NEAR(legs.bottom, 70, 2) << direction;
        EXPECT_NEAR((legs.left + legs.right) / 2.0, 50, 3) << direction;
        const Extent head = extentOf(*FigureSprites::paint("Head", 1, direction, 1));
        EXPECT_TRUE(head.top > 15 && head.bottom < 40) << direction; // a head on the shoulders
        const Extent lying = extentOf(*FigureSprites::paint("Body", 1, direction, 20));
        EXPECT_GT(lying.bottom, 55) << direction; // the fallen lie on the ground
    }
}

// Each sprite type of an atlas is a look of its own; the gallery shows the masks as painted,
// every type standing, facing us and facing away.
TEST(FigureSprites, EveryTypeOfAnAtlasLooksDifferent) {
    rt::BitmapData gallery(11 * 100, 9 * 100, true, 0xFF808080);
    int row = 0;
    for (const Atlas& atlas : atlases) {
        if (atlas.types < 2 || std::string(atlas.name) == "Weapon") continue;
        std::vector<std::shared_ptr<rt::BitmapData>> looks;
        for (int type = 1; type <= atlas.types; ++type) {
            looks.push_back(FigureSprites::paint(atlas.name, type, 1, 1));
            gallery.copyPixels(*looks.back(), {28, 10, 44, 65}, {(type - 1) * 100.0, row * 100.0}, true);
            const auto away = FigureSprites::paint(atlas.name, type, 0, 1);
            gallery.copyPixels(*away, {28, 10, 44, 65}, {(type - 1) * 100.0 + 50, row * 100.0}, true);
        }
        for (std::size_t a = 0; a < looks.size(); ++a)
            for (std::size_t b = a + 1; b < looks.size(); ++b) {
                int differ = 0;
                for (int y = 0; y < 100; ++y)
                    for (int x = 0; x < 100; ++x) differ += raw(*looks[a], x, y) != raw(*looks[b], x, y);
                EXPECT_GT(differ, 8) << atlas.name << " types " << a + 1 << " and " << b + 1;
            }
        ++row;
    }
    fs::create_directories(fs::path(Q2_TEST_OUT) / "figures");
    gallery.savePNG((fs::path(Q2_TEST_OUT) / "figures" / "masks.png").string());
}

// The last frame of a weapon sheet is the weapon lying flat by the ground point.
TEST(FigureSprites, TheLastWeaponFrameLiesOnTheGround) {
    rt::BitmapData sheet(11 * 100, 6 * 100, true, 0xFFD8B57A); // eleven a row, lying over held
    for (int type = 1; type <= 33; ++type) {
        const auto lying = FigureSprites::paint("Weapon", type, 1, 398);
        const Extent e = extentOf(*lying);
        EXPECT_NEAR((e.top + e.bottom) / 2.0, 69, 4) << type;
        EXPECT_LT(e.bottom - e.top, 18) << type;
        const double x = (type - 1) % 11 * 100.0, y = (type - 1) / 11 * 200.0;
        sheet.copyPixels(*lying, lying->rect(), {x, y}, true);
        const auto held = FigureSprites::paint("Weapon", type, 1, 50 * animationTypeOfWeapon(type) + 1);
        EXPECT_LT(extentOf(*held).top, e.top) << type; // in the hands it is carried higher
        sheet.copyPixels(*held, held->rect(), {x, y + 100}, true);
    }
    fs::create_directories(fs::path(Q2_TEST_OUT) / "figures");
    sheet.savePNG((fs::path(Q2_TEST_OUT) / "figures" / "weapons.png").string());
}

TEST(FigureSprites, WalkAndAttackFramesMove) {
    const auto pixelsDiffer = [](const rt::BitmapData& a, const rt::BitmapData& b) {
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) n += a.getPixel32(x, y) != b.getPixel32(x, y);
        return n;
    };
    for (int direction = 0; direction < 4; ++direction) {
        for (int frame = 2; frame <= 9; ++frame) {
            const int next = frame == 9 ? 2 : frame + 1;
            EXPECT_GT(pixelsDiffer(*FigureSprites::paint("Legs", 1, direction, frame),
                                   *FigureSprites::paint("Legs", 1, direction, next)),
                      10)
                << "legs " << direction << " " << frame;
            EXPECT_GT(pixelsDiffer(*FigureSprites::paint("RightForearm", 1, direction, frame),
                                   *FigureSprites::paint("RightForearm", 1, direction, next)),
                      4)
                << "arm " << direction << " " << frame;
        }
        // a punch reaches out, a rifle comes up to the shoulder
        EXPECT_GT(pixelsDiffer(*FigureSprites::paint("RightForearm", 1, direction, 10),
                               *FigureSprites::paint("RightForearm", 1, direction, 15)),
                  10);
        EXPECT_GT(pixelsDiffer(*FigureSprites::paint("Weapon", 21, direction, 201),
                               *FigureSprites::paint("Weapon", 21, direction, 213)),
                  20);
    }
}

TEST(FigureSprites, PaintedPicturesAreCachedAndLibraryArtWins) {
    const auto a = FigureSprites::getSprite("Legs", 1, 2, 3);
    EXPECT_EQ(FigureSprites::getSprite("Legs", 1, 2, 3), a);
    EXPECT_GT(extentOf(*a).pixels, 50);
    // no painter picture for a frame the tables do not list: the transparent fallback
    const auto none = FigureSprites::getSprite("Legs", 1, 2, 99);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(extentOf(*none).pixels, 0);

    // a drawn picture of that name in the library replaces the painted one
    const fs::path assets = fs::path(Q2_TEST_OUT) / "figures" / "library";
    fs::create_directories(assets / "art");
    rt::BitmapData drawn(100, 100, true, 0xFFFF0000);
    ASSERT_TRUE(drawn.savePNG((assets / "art" / "SpriteLegs1_2_3.png").string()));
    rt::Library::setShared(std::make_shared<rt::Library>(assets.string(), ""));
    EXPECT_EQ(FigureSprites::getSprite("Legs", 1, 2, 3)->getPixel32(1, 1), 0xFFFF0000u);
    EXPECT_EQ(FigureSprites::getSprite("Legs", 1, 2, 4)->getPixel32(1, 1), 0u); // still painted
    rt::Library::setShared(nullptr);
}

} // namespace
} // namespace q2
