#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display_fixtures.h"
#include "platform/display/Stage.h"

using namespace rt;

namespace {

// How dark each device pixel of one column (or row) is, 0 (white) to 255 (black), for a
// black stroke on a white stage.
std::vector<int> darkness(const BitmapData& img, bool column, int at) {
    std::vector<int> out;
    const int n = column ? img.height() : img.width();
    for (int i = 0; i < n; ++i) {
        const std::uint32_t p = column ? img.getPixel32(at, i) : img.getPixel32(i, at);
        out.push_back(255 - int(p & 0xFF));
    }
    return out;
}

// The pixels the stroke touches: first index and count, and whether all of them are fully dark.
struct Ink {
    int first = -1, count = 0;
    bool solid = true;
};

Ink inkOf(const std::vector<int>& d) {
    Ink ink;
    for (int i = 0; i < int(d.size()); ++i) {
        if (d[i] < 8) continue;
        if (ink.first < 0) ink.first = i;
        ++ink.count;
        ink.solid = ink.solid && d[i] > 247;
    }
    return ink;
}

struct Line {
    double thickness;
    double at; // the line's y (or x), in the shape's space
    double scale = 1; // of the shape
    int device = 1; // device pixels per stage pixel
    bool vertical = false;
};

Ink drawn(const Line& c) {
    Stage stage;
    stage.backgroundColor = 0xFFFFFF;
    auto s = std::make_shared<Shape>();
    s->graphics.lineStyle(c.thickness, 0x000000);
    if (c.vertical) {
        s->graphics.moveTo(c.at, 5);
        s->graphics.lineTo(c.at, 60);
    } else {
        s->graphics.moveTo(5, c.at);
        s->graphics.lineTo(60, c.at);
    }
    s->scaleX = s->scaleY = c.scale;
    stage.addChild(s);
    auto img = stage.render(880 * c.device, 495 * c.device);
    const int across = int(30 * c.scale * c.device);
    return inkOf(darkness(*img, !c.vertical, across));
}

} // namespace

// One rule puts every stroke of a whole device width on whole pixels: a line drawn on
// whole, half or any other coordinates is one crisp band, never a two-pixel smear.
TEST(DisplayStroke, WholeWidthStrokesCoverWholePixels) {
    struct Case {
        Line line;
        int first, count;
    };
    const Case cases[] = {
        {{1, 10}, 10, 1}, // a whole coordinate takes the pixel after it
        {{1, 10.5}, 10, 1}, // a pixel centre stays where it is
        {{1, 10.25}, 10, 1},
        {{1, 10.75}, 10, 1},
        {{1, 10.5, 1, 1, true}, 10, 1},
        {{2, 10}, 9, 2}, // an even width sits on pixel edges
        {{2, 10.5}, 10, 2},
        {{3, 10.5}, 9, 3},
        {{1, 10.25, 2}, 20, 2}, // a scaled shape: two device pixels, on the grid
        {{1, 10.5, 1, 2}, 20, 2}, // a scaled stage
        {{0, 10.5, 1, 2}, 21, 1}, // a hairline at any scale
    };
    for (const Case& c : cases) {
        const Ink ink = drawn(c.line);
        const std::string what = "thickness " + std::to_string(c.line.thickness) + " at " + std::to_string(c.line.at) +
                                 " scale " + std::to_string(c.line.scale) + " device " + std::to_string(c.line.device);
        EXPECT_EQ(ink.first, c.first) << what;
        EXPECT_EQ(ink.count, c.count) << what;
        EXPECT_TRUE(ink.solid) << what;
    }
}

// A stroke scaled far below a pixel keeps one device pixel, as a hairline does.
TEST(DisplayStroke, ThinStrokesKeepOneDevicePixel) {
    const Line cases[] = {
        {0.1, 40, 0.28}, // a health-bar outline on a small card
        {1, 40, 0.28}, // a study ring's line on a small card
        {1, 40, 0.05},   {0.5, 20}, {0.1, 20, 1, 2},
    };
    for (const Line& c : cases) {
        const Ink ink = drawn(c);
        EXPECT_EQ(ink.count, 1) << c.thickness << " at scale " << c.scale;
        EXPECT_TRUE(ink.solid) << c.thickness << " at scale " << c.scale;
    }
}

// Snapping moves a curve's handles with its end points: a circle off the grid stays a
// closed, round ring.
TEST(DisplayStroke, SnappedCirclesStayRound) {
    Stage stage;
    stage.backgroundColor = 0xFFFFFF;
    auto s = std::make_shared<Shape>();
    s->graphics.lineStyle(1, 0x000000);
    s->graphics.drawCircle(50.3, 50.3, 20);
    stage.addChild(s);
    auto img = stage.render();
    int inked = 0;
    for (int y = 20; y < 81; ++y)
        for (int x = 20; x < 81; ++x) {
            if (255 - int(img->getPixel32(x, y) & 0xFF) < 32) continue;
            ++inked;
            const double r = std::hypot(x + 0.5 - 50.5, y + 0.5 - 50.5);
            EXPECT_NEAR(r, 20, 1.5) << x << "," << y;
        }
    EXPECT_GT(inked, 100); // about 2 pi r
    for (auto [x, y] : {std::pair{70, 50}, {30, 50}, {50, 70}, {50, 30}}) {
        EXPECT_GT(255 - int(img->getPixel32(x, y) & 0xFF), 160) << x << "," << y;
    }
}

// A stroke drawn while a fill is open lies over that fill; one drawn before the fill
// starts, or before a later fill, lies under it.
TEST(DisplayStroke, StrokesStackInTheOrderTheFillsAllow) {
    enum class Order { strokeInsideFill, strokeBeforeFill, strokeAfterFill, strokeInFirstOfTwoFills };
    struct Case {
        Order order;
        bool strokeOnTop; // at a point the stroke and the (last) fill share
    };
    const Case cases[] = {
        {Order::strokeInsideFill, true},
        {Order::strokeBeforeFill, false},
        {Order::strokeAfterFill, true},
        {Order::strokeInFirstOfTwoFills, false},
    };
    for (const Case& c : cases) {
        Stage stage;
        auto s = std::make_shared<Shape>();
        auto& g = s->graphics;
        auto stroke = [&] {
            g.lineStyle(10, 0xFF0000);
            g.moveTo(0, 50);
            g.lineTo(100, 50);
            g.lineStyle();
        };
        auto fill = [&](std::uint32_t rgb) {
            g.beginFill(rgb);
            g.drawRect(20, 20, 60, 60);
        };
        switch (c.order) {
        case Order::strokeInsideFill:
            fill(0x0000FF);
            stroke();
            g.endFill();
            break;
        case Order::strokeBeforeFill:
            stroke();
            fill(0x0000FF);
            g.endFill();
            break;
        case Order::strokeAfterFill:
            fill(0x0000FF);
            g.endFill();
            stroke();
            break;
        case Order::strokeInFirstOfTwoFills:
            fill(0x00FF00);
            stroke();
            fill(0x0000FF);
            g.endFill();
            break;
        }
        stage.addChild(s);
        auto img = stage.render();
        const std::uint32_t shared = img->getPixel32(50, 50);
        EXPECT_EQ(shared, c.strokeOnTop ? 0xFFFF0000u : 0xFF0000FFu) << int(c.order) << " " << testfx::hex(shared);
        EXPECT_EQ(img->getPixel32(10, 50), 0xFFFF0000u) << int(c.order); // the stroke alone
    }
}
