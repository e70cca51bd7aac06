/*
 * Checks the colour conversions against worked values: HSV to RGB and back, packing three channels
 * into one number, and perceived brightness. Hue runs in degrees, saturation and value in percent,
 * channels from 0 to 255. The tables fix the edge cases, such as ties between channels, greys and
 * values out of range, and the round-trip test then runs the functions against each other over a
 * grid of colours.
 */
#include <gtest/gtest.h>

#include "Interface/ColorFunctions.h"

using q2::ColorFunctions;

namespace {

TEST(HelpersColor, HsvToRgb) {
    struct Case {
        double h, s, v, r, g, b;
    };
    // For 90, 50, 80 the largest channel is 0.8 * 255 = 204 and the smallest half of that, 102.
    // Hue 90 lies midway between yellow and green, so red is midway too, at 153.
    const Case cases[] = {
        {0, 100, 100, 255, 0, 0},     {360, 100, 100, 255, 0, 0}, // 360 is 0
        {120, 100, 50, 0, 127, 0}, // 127.5 floored
        {200, 0, 100, 255, 255, 255}, {30, 50, 0, 0, 0, 0},       {60, 100, 100, 255, 255, 0},
        {180, 100, 100, 0, 255, 255}, {240, 100, 100, 0, 0, 255}, {300, 100, 100, 255, 0, 255},
        {90, 50, 80, 153, 204, 102},  {0, 0, 200, 510, 510, 510}, // nothing is clamped
        {-60, 100, 100, 255, 0, 255}, // a negative hue still names a colour
    };
    for (const Case& c : cases) {
        const q2::RGBColor rgb = ColorFunctions::hsv2rgb(c.h, c.s, c.v);
        EXPECT_EQ(rgb.r, c.r) << c.h << "," << c.s << "," << c.v;
        EXPECT_EQ(rgb.g, c.g) << c.h << "," << c.s << "," << c.v;
        EXPECT_EQ(rgb.b, c.b) << c.h << "," << c.s << "," << c.v;
    }
}

TEST(HelpersColor, RgbToHsv) {
    struct Case {
        double r, g, b, h, s, v;
    };
    // For 255, 0, 255 red's formula gives 60 * (0 - 255) / 255 = -60, raised to 300. Greys have no
    // hue and report 0, and black must not divide by its largest channel, which is 0.
    const Case cases[] = {
        {255, 0, 255, 300, 100, 100}, // red and blue tie: red's formula, raised by 360
        {0, 0, 255, 240, 100, 100},   {128, 128, 128, 0, 0, 12800.0 / 255},
        {0, 0, 0, 0, 0, 0},           {255, 255, 0, 60, 100, 100}, // red and green tie: red wins
        {0, 255, 255, 180, 100, 100}, // green and blue tie: green wins
        {255, 0, 0, 0, 100, 100},
    };
    for (const Case& c : cases) {
        const q2::HSVColor hsv = ColorFunctions::rgb2hsv(c.r, c.g, c.b);
        EXPECT_DOUBLE_EQ(hsv.h, c.h) << c.r << "," << c.g << "," << c.b;
        EXPECT_DOUBLE_EQ(hsv.s, c.s) << c.r << "," << c.g << "," << c.b;
        EXPECT_DOUBLE_EQ(hsv.v, c.v) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(HelpersColor, RoundTripsKeepWholeChannels) {
    // The steps 15, 17 and 51 all divide 255, so each channel reaches both 0 and 255.
    for (int r = 0; r <= 255; r += 15)
        for (int g = 0; g <= 255; g += 17)
            for (int b = 0; b <= 255; b += 51) {
                const q2::HSVColor hsv = ColorFunctions::rgb2hsv(r, g, b);
                const q2::RGBColor back = ColorFunctions::hsv2rgb(hsv.h, hsv.s, hsv.v);
                // Flooring may lose one step where the product lands just below a whole number.
                EXPECT_NEAR(back.r, r, 1) << r << "," << g << "," << b;
                EXPECT_NEAR(back.g, g, 1) << r << "," << g << "," << b;
                EXPECT_NEAR(back.b, b, 1) << r << "," << g << "," << b;
                // Packing whole channels loses nothing, so these are compared exactly.
                const q2::RGBColor unpacked = ColorFunctions::num2rgb(ColorFunctions::rgb2num(r, g, b));
                EXPECT_EQ(unpacked.r, r);
                EXPECT_EQ(unpacked.g, g);
                EXPECT_EQ(unpacked.b, b);
            }
}

TEST(HelpersColor, PackedColours) {
    // The bytes from high to low are red, green and blue: 0x60 is 96, 0x58 is 88 and 0x50 is 80.
    const q2::RGBColor c = ColorFunctions::num2rgb(0x605850);
    EXPECT_EQ(c.r, 96);
    EXPECT_EQ(c.g, 88);
    EXPECT_EQ(c.b, 80);
    EXPECT_EQ(ColorFunctions::rgb2num(255.4, 300, 0), 0xFFFF00); // rounded, capped at 255
    // Halves go up: 0.5 becomes 1 and 254.5 becomes 255, while 1.49 becomes 1.
    EXPECT_EQ(ColorFunctions::rgb2num(0.5, 1.49, 254.5), 0x0101FF);
    // Read as a 32-bit integer: higher bits fall away, -1 is all ones.
    EXPECT_EQ(ColorFunctions::num2rgb(4294967296.0 + 0x605850).r, 96);
    const q2::RGBColor allOnes = ColorFunctions::num2rgb(-1);
    EXPECT_EQ(allOnes.r + allOnes.g + allOnes.b, 765);
}

TEST(HelpersColor, VisualBrightness) {
    // Green alone gives 212 and blue alone 66.5, together already more than the 255 of white, so
    // the brightness of a mix is not the sum of its channels.
    EXPECT_NEAR(ColorFunctions::visualBrightness(0, 255, 0), 212.0, 0.05);
    EXPECT_NEAR(ColorFunctions::visualBrightness(0, 0, 255), 66.5, 0.05);
    EXPECT_NEAR(ColorFunctions::visualBrightness(255, 255, 255), 255, 1e-9);
    EXPECT_EQ(ColorFunctions::visualBrightness(0, 0, 0), 0);
}

} // namespace
