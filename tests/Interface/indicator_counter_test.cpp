#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "Interface/Counter.h"
#include "platform/display/Stage.h"

using q2::Counter;

namespace {

std::string targets(const Counter& c) {
    std::string out;
    for (int i = int(c.Digits.size()) - 1; i >= 0; --i) out += char('0' + c.Digits[std::size_t(i)].Val);
    return out;
}

// The digit a wheel's window shows while it stands still (the strip's bottom 0 shows 0).
int standing(const Counter::Wheel& w) { return int(-w.BM->y) / Counter::digitPitch % 10; }

// Frames until the wheel stands still, through the stage's frame tick (the counter is not
// on the stage: it rolls anyway). The first move's direction goes to `direction`.
int rollFrames(rt::Stage& stage, const Counter::Wheel& w, int* direction = nullptr) {
    int frames = 0;
    for (;;) {
        const double before = w.currPos;
        stage.dispatchFrame();
        if (w.currPos == before) return frames;
        if (frames == 0 && direction) {
            double moved = w.currPos - before;
            if (moved > 5) moved -= 10;
            if (moved < -5) moved += 10;
            *direction = moved > 0 ? 1 : -1;
        }
        if (++frames > 100) return frames;
    }
}

TEST(IndicatorCounter, TargetsAreClampedWholeDigits) {
    struct Case {
        double value;
        const char* targets;
    };
    const Case cases[] = {
        {1234, "999"}, {999, "999"}, {-3, "000"}, {12.7, "012"}, {0.99, "000"}, {507, "507"},
    };
    for (const Case& c : cases) {
        auto counter = std::make_shared<Counter>(3);
        counter->setCounter(c.value);
        EXPECT_EQ(targets(*counter), c.targets) << c.value;
        counter->remove();
    }
    auto counter = std::make_shared<Counter>(3);
    counter->setCounter(42);
    counter->setCounter(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(targets(*counter), "042"); // an unset number leaves the wheels' targets
    counter->remove();
}

TEST(IndicatorCounter, WheelsRollTheShortWayOneSeventhPerFrame) {
    struct Case {
        int from, to, frames, direction;
    };
    const Case cases[] = {
        {0, 9, 7, -1}, // the 9 comes in from above
        {9, 0, 7, +1}, // through the strip's bottom 0
        {2, 7, 35, +1}, // five apart: the way the difference points
        {7, 2, 35, -1}, {0, 5, 35, +1}, {5, 0, 35, -1}, {1, 8, 21, -1}, {8, 1, 21, +1}, {3, 4, 7, +1}, {6, 6, 0, 0},
    };
    rt::Stage stage;
    for (const Case& c : cases) {
        auto counter = std::make_shared<Counter>(1);
        const Counter::Wheel& w = counter->Digits[0];
        counter->setCounter(c.from);
        rollFrames(stage, w);
        counter->setCounter(c.to);
        int direction = 0;
        EXPECT_EQ(rollFrames(stage, w, &direction), c.frames) << c.from << " to " << c.to;
        EXPECT_EQ(direction, c.direction) << c.from << " to " << c.to;
        EXPECT_EQ(standing(w), c.to) << c.from << " to " << c.to;
        counter->remove();
    }
}

TEST(IndicatorCounter, RetargetingMidRollTurnsFromWhereTheWheelIs) {
    rt::Stage stage;
    auto counter = std::make_shared<Counter>(1);
    const Counter::Wheel& w = counter->Digits[0];
    counter->setCounter(5);
    for (int f = 0; f < 14; ++f) stage.dispatchFrame();
    EXPECT_EQ(w.BM->y, -28); // two digits on, at 2

    counter->setCounter(9); // from 2 the short way to 9 is back through 0
    int direction = 0;
    EXPECT_EQ(rollFrames(stage, w, &direction), 21);
    EXPECT_EQ(direction, -1);
    EXPECT_EQ(standing(w), 9);

    counter->setCounter(4); // five apart: backward, ten sevenths down to 7 4/7
    for (int f = 0; f < 10; ++f) stage.dispatchFrame();
    counter->setCounter(8); // then three sevenths forward
    EXPECT_EQ(rollFrames(stage, w, &direction), 3);
    EXPECT_EQ(direction, +1);
    EXPECT_EQ(standing(w), 8);
    counter->remove();
}

TEST(IndicatorCounter, TwelveWheelsInGroupsOfThree) {
    auto counter = std::make_shared<Counter>(12);
    const double xs[12] = {116, 106, 96, 84, 74, 64, 52, 42, 32, 20, 10, 0};
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_DOUBLE_EQ(counter->Digits[i].Display->x, xs[i]) << "wheel " << i;
        EXPECT_DOUBLE_EQ(counter->Digits[i].Mask->x, xs[i]) << "wheel " << i;
        EXPECT_EQ(counter->Digits[i].Display->getMask(), counter->Digits[i].Mask);
    }
    counter->setCounter(123456789012.9);
    EXPECT_EQ(targets(*counter), "123456789012");
    counter->remove();
}

TEST(IndicatorCounter, StripHoldsNoisyDigitsAndOverlayShades) {
    auto counter = std::make_shared<Counter>(1);
    const rt::BitmapDataPtr strip = Counter::counterBMP;
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->width(), 10);
    EXPECT_EQ(strip->height(), 154);
    EXPECT_FALSE(strip->transparent());
    // each 14 px band carries a bright digit over the dark noise
    for (int k = 0; k <= 10; ++k) {
        int bright = 0;
        for (int y = 14 * k; y < 14 * k + 11; ++y)
            for (int x = 0; x < 10; ++x) bright += (strip->getPixel(x, y) >> 16) > 180;
        EXPECT_GT(bright, 4) << "band " << k;
    }
    // the noise itself (top rows, above the first digit's glyph): red 70..90, warm
    for (int x = 0; x < 10; ++x) {
        const std::uint32_t p = strip->getPixel(x, 0);
        const int r = int(p >> 16), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
        EXPECT_GE(r, 70);
        EXPECT_LE(r, 90);
        EXPECT_NEAR(g, 0.8961 * r, 1.5);
        EXPECT_NEAR(b, 0.72727 * r, 1.5);
    }

    const rt::BitmapData& overlay = *counter->Digits[0].Overlay->bitmapData;
    struct Pixel {
        int x, y;
        std::uint32_t argb;
    };
    const Pixel pixels[] = {
        {0, 0, 0x96000000}, {0, 2, 0x00000000}, {0, 4, 0x3CFFFFFF}, {0, 8, 0x32000000},  {4, 1, 0x64000000},
        {4, 4, 0x14FFFFFF}, {8, 6, 0x1E000000}, {9, 5, 0x32000000}, {9, 10, 0x96000000},
    };
    for (const Pixel& p : pixels) EXPECT_EQ(overlay.getPixel32(p.x, p.y), p.argb) << p.x << "," << p.y;
    counter->remove();
}

// Each digit of the strip lies in the middle of the 11-pixel window that shows it, so no
// part of it falls into the wheel's dark edges more than another.
TEST(IndicatorCounter, DigitsSitInTheMiddleOfTheirWindow) {
    auto counter = std::make_shared<Counter>(1);
    const rt::BitmapData& strip = *Counter::counterBMP;
    for (int k = 0; k <= 10; ++k) {
        int top = -1, bottom = -1;
        for (int y = Counter::digitPitch * k; y < Counter::digitPitch * k + Counter::wheelHeight; ++y)
            for (int x = 0; x < Counter::wheelWidth; ++x)
                if ((strip.getPixel(x, y) >> 16) > 180) {
                    if (top < 0) top = y;
                    bottom = y;
                }
        ASSERT_GE(top, 0) << "band " << k;
        EXPECT_NEAR((top + bottom + 1) / 2.0 - Counter::digitPitch * k, Counter::wheelHeight / 2.0, 0.75)
            << "band " << k;
    }
    counter->remove();
}

TEST(IndicatorCounter, StripIsSharedAndGoesWithTheLastCounter) {
    auto a = std::make_shared<Counter>(2);
    auto b = std::make_shared<Counter>(3);
    const rt::BitmapDataPtr strip = Counter::counterBMP;
    EXPECT_EQ(a->Digits[0].BM->bitmapData, strip);
    EXPECT_EQ(b->Digits[2].BM->bitmapData, strip);

    a->remove();
    EXPECT_EQ(a->numChildren(), 0);
    EXPECT_FALSE(a->hasEventListener(rt::events::ENTER_FRAME));
    EXPECT_EQ(Counter::counterBMP, strip); // b still shows it
    b->setCounter(7);
    rt::Stage stage;
    for (int f = 0; f < 60; ++f) stage.dispatchFrame();
    EXPECT_EQ(standing(b->Digits[0]), 7);
    EXPECT_EQ(b->Digits[0].BM->bitmapData, strip);

    b->remove();
    EXPECT_EQ(Counter::counterBMP, nullptr);
    auto c = std::make_shared<Counter>(1);
    EXPECT_NE(Counter::counterBMP, nullptr);
    EXPECT_NE(Counter::counterBMP, strip);
    c->remove();
}

} // namespace
