/*
 * Checks that the pictures and sounds used by shooting can be loaded and are not blank. The first
 * test reads the rocket and shadow strips and the smoke frames, tests their sizes and contents,
 * then lays them out on a stage and saves it as a PNG for viewing. The second walks the weapon
 * tables and asks the library for each sound named there. Both go through the shared library, so
 * they depend on the game's real assets.
 */
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Data/AnimationData.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "IsoEngine/entities/figures/FigureSprites.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Container.h"
#include "platform/display/Stage.h"
#include "platform/media/Library.h"

namespace q2 {
namespace {

// Looks for one pixel in the rectangle whose alpha, the top byte of the 32-bit colour, exceeds 40
// of 255, so a barely visible haze counts as empty.
bool anyInk(const rt::BitmapData& b, int x0, int y0, int w, int h) {
    for (int x = x0; x < x0 + w; ++x)
        for (int y = y0; y < y0 + h; ++y)
            if ((b.getPixel32(x, y) >> 24) > 40) return true;
    return false;
}

// The rocket's 16 tiles with their shadows and the 12 smoke frames, side by side four times
// as large, for a look; every tile and frame has something in it.
TEST(BattleFireArt, RocketTilesAndShotSmokeFrames) {
    auto& library = rt::Library::shared();
    const auto rocket = library.picture("Rocket.png"), shadow = library.picture("RocketShadow.png");
    ASSERT_TRUE(rocket && shadow);
    EXPECT_EQ(rocket->width(), 15);
    // Sixteen tiles of 15 px stacked in one column; tile n starts at row 15 * n, so the last
    // covers rows 225 to 239.
    EXPECT_EQ(rocket->height(), 240);
    EXPECT_EQ(shadow->height(), 240);
    for (int n = 0; n < 16; ++n) {
        EXPECT_TRUE(anyInk(*rocket, 0, 15 * n, 15, 15)) << "rocket tile " << n;
        EXPECT_TRUE(anyInk(*shadow, 0, 15 * n, 15, 15)) << "shadow tile " << n;
    }
    EXPECT_TRUE(AnimationData::spriteBoundaries("ShotSmoke", 0, 0, 12));
    // Asking for one frame past the twelfth must fail, which pins the count from above.
    EXPECT_FALSE(AnimationData::spriteBoundaries("ShotSmoke", 0, 0, 13));

    rt::Stage stage;
    auto ground = std::make_shared<rt::Container>();
    ground->graphics.beginFill(0xD8B57A);
    ground->graphics.drawRect(0, 0, rt::stageWidth, rt::stageHeight);
    ground->graphics.endFill();
    stage.addChild(ground);
    for (int n = 0; n < 16; ++n) {
        for (int k = 0; k < 2; ++k) {
            auto tile = std::make_shared<rt::BitmapData>(15, 15, true, 0);
            tile->copyPixels(k ? *shadow : *rocket, {0, 15.0 * n, 15, 15}, {0, 0});
            auto b = std::make_shared<rt::Bitmap>(tile);
            b->scaleX = b->scaleY = 3;
            b->x = 10 + 52 * (n % 8);
            // Eight tiles to a row, with shadows 110 px below their rockets. The shadow of tile 9
            // lands at x = 10 + 52 = 62 and y = 10 + 50 + 110 = 170.
            b->y = 10 + 50 * (n / 8) + (k ? 110 : 0);
            stage.addChild(b);
        }
    }
    for (int f = 1; f <= 12; ++f) {
        const auto frame = FigureSprites::getSprite("ShotSmoke", 0, 0, f);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width(), 40) << f;
        EXPECT_EQ(frame->height(), 60) << f;
        EXPECT_TRUE(anyInk(*frame, 0, 0, 40, 60)) << "smoke frame " << f;
        auto b = std::make_shared<rt::Bitmap>(frame);
        b->scaleX = b->scaleY = 1.6;
        // Frames count from 1, hence f - 1. At 1.6 times, a 40 px frame is 64 px wide, so steps of
        // 70 leave a 6 px gap.
        b->x = 10 + 70 * (f - 1);
        b->y = 250;
        stage.addChild(b);
    }
    const auto dir = std::filesystem::path(Q2_TEST_OUT) / "battle";
    std::filesystem::create_directories(dir);
    stage.render()->savePNG((dir / "fire_art.png").string());
}

// Every report the firearms and launchers name, and the impacts, are there to play.
TEST(BattleFireArt, EveryFireSoundIsThere) {
    auto& library = rt::Library::shared();
    for (const char* name :
         {"SFXRicochet", "SFXCrossbowHit", "SFXCrossbowMiss", "SFXBulletHitsAnimal", "SFXBulletHitsTransport"})
        EXPECT_TRUE(library.hasSound(name)) << name;
    for (int w = 0; w <= 99; ++w) {
        const WeaponData* row = WeaponsData::Weapons[w];
        // The table has gaps, and unused numbers hold null.
        if (!row) continue;
        const WeaponType* type = WeaponsData::WeaponTypes[row->type];
        if (!type || (type->category != 2 && type->category != 3)) continue;
        for (const std::string& s : row->sound) EXPECT_TRUE(library.hasSound(s)) << "weapon " << w << ": " << s;
    }
}

} // namespace
} // namespace q2
