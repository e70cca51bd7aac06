#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Interface/List.h"
#include "widgets_fixture.h"

using namespace q2;

namespace {

using ListFrame = widgetsfx::WidgetStage;

int channel(std::uint32_t pixel) { return int(pixel & 0xFF); }

// The frame is one crisp pixel just outside the list's box on every side: lighter on the
// right and bottom, darker on the left and top, at the strength it is drawn with.
TEST_F(ListFrame, IsOneCrispPixelOutsideTheBox) {
    struct Case {
        bool vertical;
        double x, y;
    };
    for (const Case c : {Case{true, 40, 30}, Case{false, 40, 300}}) {
        stage.backgroundColor = 0x808080;
        auto framed = std::make_shared<List>(List::Objects{}, 400, c.vertical, std::nullopt, std::vector<std::string>{},
                                             nullptr, 100, true, false);
        auto bare = std::make_shared<List>(List::Objects{}, 400, c.vertical, std::nullopt, std::vector<std::string>{},
                                           nullptr, 100, true, true);
        for (auto& list : {framed, bare}) {
            list->x = c.x;
            list->y = c.y;
        }
        stage.addChild(bare);
        const auto without = stage.render();
        stage.removeChild(bare);
        stage.addChild(framed);
        const auto with = stage.render();
        stage.removeChild(framed);

        // The box: 100 wide (area and scroll bar) and 400 long.
        const int left = int(c.x), top = int(c.y);
        const int right = left + (c.vertical ? 100 : 400), bottom = top + (c.vertical ? 400 : 100);
        const int midX = (left + right) / 2, midY = (top + bottom) / 2;
        std::vector<int> changedX, changedY;
        for (int x = 0; x < rt::stageWidth; ++x)
            if (with->getPixel32(x, midY) != without->getPixel32(x, midY)) changedX.push_back(x);
        for (int y = 0; y < rt::stageHeight; ++y)
            if (with->getPixel32(midX, y) != without->getPixel32(midX, y)) changedY.push_back(y);
        EXPECT_EQ(changedX, (std::vector<int>{left - 1, right})) << c.vertical;
        EXPECT_EQ(changedY, (std::vector<int>{top - 1, bottom})) << c.vertical;

        // Black at 0.6 on the top left, white at 0.3 on the bottom right, over what lies there.
        auto shade = [&](int x, int y) {
            return std::pair{channel(with->getPixel32(x, y)), channel(without->getPixel32(x, y))};
        };
        for (auto [x, y] : {std::pair{left - 1, midY}, {midX, top - 1}}) {
            auto [framedValue, under] = shade(x, y);
            EXPECT_NEAR(framedValue, under * 0.4, 2) << x << "," << y;
        }
        // The scroll bar's edge lies over the frame along the bar; the other lit side shows it.
        const auto lit = c.vertical ? std::pair{midX, bottom} : std::pair{right, midY};
        auto [framedValue, under] = shade(lit.first, lit.second);
        EXPECT_NEAR(framedValue, under + (255 - under) * 0.3, 2) << c.vertical;
    }
}

} // namespace
