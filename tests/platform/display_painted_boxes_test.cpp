// A picture that is mostly empty is composited only where it holds something; what shows
// must be what compositing it whole gives.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/display/Bitmap.h"
#include "platform/display/Stage.h"

namespace rt {
namespace {

// Grain, so a pixel composited twice or not at all shows.
std::shared_ptr<BitmapData> grain(int w, int h) {
    auto bd = std::make_shared<BitmapData>(w, h, false, 0xFF000000u);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned v = (x * 7 + y * 13) * 2654435761u >> 24;
            bd->setPixel32(x, y, 0xFF000000u | (0x50 + v / 3) << 16 | (0x40 + v / 4) << 8 | (0x30 + v / 5));
        }
    return bd;
}

struct Picture {
    std::string name;
    std::shared_ptr<BitmapData> data;
};

std::vector<Picture> pictures() {
    // A frame round an empty middle, half see-through on its inner edge.
    auto frame = std::make_shared<BitmapData>(200, 120, true, 0);
    frame->fillRect({0, 0, 200, 120}, 0xFFB08040u);
    frame->fillRect({6, 6, 188, 108}, 0x80402010u);
    frame->fillRect({8, 8, 184, 104}, 0);
    // Lone pixels on the edges of the blocks and in the last, narrower ones.
    auto dots = std::make_shared<BitmapData>(37, 29, true, 0);
    for (auto [x, y] : {std::pair{0, 0}, {15, 15}, {16, 16}, {36, 28}, {20, 3}, {32, 17}})
        dots->setPixel32(x, y, 0xC0E0F0A0u);
    return {{"frame", frame}, {"dots", dots}, {"empty", std::make_shared<BitmapData>(40, 40, true, 0)}};
}

// On whole pixels it is composited box by box; a hair off them (far below what Cairo's
// fixed point sees) it goes the old way, whole: the same pixels.
TEST(PaintedBoxes, APictureShowsAsIfCompositedWhole) {
    for (const Picture& p : pictures()) {
        auto render = [&](double nudge) {
            Stage stage;
            stage.addChild(std::make_shared<Bitmap>(grain(300, 200)));
            auto bitmap = std::make_shared<Bitmap>(p.data);
            bitmap->x = 31 + nudge;
            bitmap->y = 17;
            stage.addChild(bitmap);
            return stage.render(stageWidth, stageHeight);
        };
        auto boxed = render(0), whole = render(1e-9);
        int differing = 0;
        for (int y = 0; y < stageHeight; ++y)
            for (int x = 0; x < stageWidth; ++x) differing += boxed->getPixel32(x, y) != whole->getPixel32(x, y);
        EXPECT_EQ(differing, 0) << p.name;
    }
}

} // namespace
} // namespace rt
