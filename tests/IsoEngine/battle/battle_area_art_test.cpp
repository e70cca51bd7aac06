/*
 * Walks through the frames of four area-effect atlases, checks each one and lays them out on a
 * stage that is saved as a PNG. A table gives each atlas its frame count, frame size and place on
 * the sheet.
 */
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Data/AnimationData.h"
#include "IsoEngine/entities/figures/FigureSprites.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Container.h"
#include "platform/display/Stage.h"

namespace q2 {
namespace {

// The grenade, explosion, flame and body-burn frames on one sheet, on the sand of the field,
// for a look; every frame is there at its box's size and has something in it.
TEST(BattleAreaArt, ContactSheetOfEveryFrame) {
    struct Sheet {
        const char* atlas;
        int frames, width, height;
        double scale;
        // Each top clears the rows above it: the explosions take two rows of 250 * 0.22 + 4 = 59
        // px from 44, ending at 162, and the flames start at 170.
        int perRow, top;
    } sheets[] = {
        {"Grenade", 16, 10, 10, 3, 16, 8},
        {"Explosion", 24, 300, 250, 0.22, 12, 44},
        {"FlamethrowerFlame", 46, 100, 100, 0.4, 23, 170},
        {"BodyBurn", 40, 100, 100, 0.4, 20, 260},
    };
    rt::Stage stage;
    auto ground = std::make_shared<rt::Container>();
    ground->graphics.beginFill(0xC9A870);
    ground->graphics.drawRect(0, 0, rt::stageWidth, rt::stageHeight);
    ground->graphics.endFill();
    stage.addChild(ground);
    for (const Sheet& s : sheets) {
        SCOPED_TRACE(s.atlas);
        EXPECT_TRUE(AnimationData::spriteBoundaries(s.atlas, 0, 0, s.frames));
        // Frames count from 1, so the one after the last must have no box; this pins the atlas's
        // exact length.
        EXPECT_FALSE(AnimationData::spriteBoundaries(s.atlas, 0, 0, s.frames + 1));
        for (int f = 1; f <= s.frames; ++f) {
            const auto frame = FigureSprites::getSprite(s.atlas, 0, 0, f);
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->width(), s.width) << f;
            EXPECT_EQ(frame->height(), s.height) << f;
            // The top byte of a pixel is its alpha. One pixel above 40 of 255 is enough, and both
            // loops stop there.
            bool ink = false;
            for (int x = 0; x < frame->width() && !ink; ++x)
                for (int y = 0; y < frame->height() && !ink; ++y) ink = (frame->getPixel32(x, y) >> 24) > 40;
            EXPECT_TRUE(ink) << f;
            auto b = std::make_shared<rt::Bitmap>(frame);
            b->scaleX = b->scaleY = s.scale;
            b->x = 6 + (f - 1) % s.perRow * (s.width * s.scale + 4);
            // The integer division has to come before the scaling to give a whole row: explosion
            // frame 13 is 12 / 12 = row 1, at y = 44 + 59 = 103.
            b->y = s.top + (f - 1) / s.perRow * (s.height * s.scale + 4);
            stage.addChild(b);
        }
    }
    const auto dir = std::filesystem::path(Q2_TEST_OUT) / "battle";
    std::filesystem::create_directories(dir);
    stage.render()->savePNG((dir / "area_art.png").string());
}

} // namespace
} // namespace q2
