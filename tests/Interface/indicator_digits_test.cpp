#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Interface/Indicator.h"
#include "indicator_read.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Stage.h"

using q2::Indicator;

namespace {

using testfx::shown;

TEST(IndicatorDigits, ShowsValuesFromTheRight) {
    struct Case {
        int digits;
        double value;
        int decimals;
        bool trim;
        const char* shows;
    };
    const Case cases[] = {
        {3, 5, 0, false, "  5"}, // only the units digit lights
        {3, 0, 0, false, "  0"},
        {3, 0.5, 2, false, "0.50"}, // leading zero up to the point
        {3, 0.5, 2, true, " 0.5"},
        {3, 3, 2, true, "  3"}, // every decimal trimmed: no point
        {3, 10, 1, true, " 10"}, // only zeros after the point go
        {3, 12.25, 1, false, "12.3"}, // 122.5 rounds up
        {3, -5, 0, false, "  5"}, // the sign's digit stays dark
        {4, -0.05, 2, false, " 0.05"}, // zeros go after the sign, which stays dark
        {3, 12345, 0, false, "345"}, // too long: its rightmost digits show
        {3, 1234.5, 1, false, "34.5"},
        {5, 12345.5, 2, true, "12345"}, // 123455 still too long: all decimals go
        {5, 1234.56, 2, true, "1234.5"}, // the last decimal is cut, not rounded
        {5, 1.23456, 4, true, "1.2346"}, // fits as it is
        {14, 99999999999999, 1, true, "99999999999999"},
    };
    for (const Case& c : cases) {
        Indicator ind(c.digits, false, 0xFFFFFF);
        ind.setValue(c.value, c.decimals, c.trim);
        EXPECT_EQ(shown(ind), c.shows) << c.value << " with " << c.decimals << (c.trim ? " trimmed" : "");
    }
}

TEST(IndicatorDigits, NewValueClearsTheOldOne) {
    Indicator ind(4, false, 0xFFFFFF);
    ind.setValue(88.88, 2);
    ind.setValue(7);
    EXPECT_EQ(shown(ind), "   7");
}

TEST(IndicatorDigits, SegmentTableMakesDistinctDigits) {
    for (int a = 0; a <= 9; ++a)
        for (int b = a + 1; b <= 9; ++b) EXPECT_NE(Indicator::DigitSegments[a], Indicator::DigitSegments[b]);
    EXPECT_EQ(Indicator::DigitSegments[8].size(), 7u);
}

TEST(IndicatorDigits, BitmapModeUsesLibraryPicturesUnscaled) {
    Indicator plain(9);
    Indicator based(9, true, std::nullopt, 0x000000);
    ASSERT_EQ(based.Digits.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(plain.Digits[i].BG, nullptr);
        ASSERT_NE(based.Digits[i].BG, nullptr);
        EXPECT_DOUBLE_EQ(based.Digits[i].Display->x, 15.0 * (8 - double(i)));
        EXPECT_DOUBLE_EQ(based.Digits[i].Display->scaleX, 1);
        // the drawn pictures, not the 10 x 10 fallback of a missing one
        auto segment = std::dynamic_pointer_cast<rt::Bitmap>(based.Digits[i].Segments[4]);
        ASSERT_NE(segment, nullptr);
        EXPECT_EQ(segment->bitmapData->width(), 15);
        EXPECT_EQ(segment->bitmapData->height(), 22);
    }
    based.setValue(42.5, 1);
    EXPECT_EQ(shown(based), "      42.5");
}

TEST(IndicatorDigits, DrawnDigitsPaintTheirSegments) {
    // one digit of 50 by 100 px: the geometry at half scale
    rt::Stage stage;
    auto ind = std::make_shared<Indicator>(2, false, 0xFF0000, 0x0000FF, 50, 100, 80);
    ind->x = 100;
    ind->y = 100;
    stage.addChild(ind);
    ind->setValue(1.1, 1); // right digit 1, left digit 1 with its point

    auto img = stage.render();
    auto at = [&](int digitLeft, int x, int y) { return img->getPixel32(100 + digitLeft + x, 100 + y) & 0xFFFFFF; };
    EXPECT_EQ(at(80, 45, 25), 0xFF0000u); // upper right segment: lit
    EXPECT_EQ(at(80, 45, 75), 0xFF0000u); // lower right
    EXPECT_EQ(at(80, 25, 5), 0x0000FFu); // top: unlit, in the background colour
    EXPECT_EQ(at(80, 72, 100), 0x0000FFu); // no point on the units digit: unlit
    EXPECT_EQ(at(0, 72, 100), 0xFF0000u); // the left digit's point, past its lower right corner
    EXPECT_EQ(at(0, 25, 25), 0x000000u); // the hollow of the digit
}

} // namespace
