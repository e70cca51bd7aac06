/*
 * Runs the blur, glow, drop shadow and colour matrix filters on small pictures and checks the
 * pixels they write against values worked out by hand. A typical test paints a block into a clear
 * source, calls apply(src, dst, scale) and reads dst back, either raw from data(), where colour is
 * premultiplied, or through getPixel32, where it is not. Filter settings are in stage units while
 * Box counts device pixels, so scale converts between them. The area grow() announces is compared
 * with what a filter really covers or with computed boxes.
 */
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/display/BitmapData.h"
#include "platform/display/Filters.h"

using rt::BitmapData;
using rt::Rect;

namespace {

// Pixel rectangle whose width is x1 - x0, so {12, 12, 28, 28} covers 16 x 16 pixels and its last
// column is 27. The defaulted equality lets EXPECT_EQ compare footprints directly.
struct Box {
    int x0, y0, x1, y1; // half-open
    bool operator==(const Box&) const = default;
};

std::string str(const Box& b) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "[%d,%d .. %d,%d)", b.x0, b.y0, b.x1, b.y1);
    return buf;
}

void paint(BitmapData& bd, const Box& b, std::uint32_t argb) {
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) bd.setPixel32(x, y, argb);
}

// Bounding box of every pixel that is not fully transparent.
Box footprint(const BitmapData& bd) {
    // Starts inside out so that the first painted pixel sets all four edges. A wholly clear
    // picture keeps {width, height, 0, 0}, which inside() accepts as lying in a box within the
    // picture.
    Box b{bd.width(), bd.height(), 0, 0};
    for (int y = 0; y < bd.height(); ++y)
        for (int x = 0; x < bd.width(); ++x)
            if (bd.getPixel32(x, y) >> 24) {
                // The + 1 on the far edges keeps the box half-open: a single pixel at (4, 4) gives
                // [4,4 .. 5,5).
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1), b.y1 = std::max(b.y1, y + 1);
            }
    return b;
}

Box outward(const Rect& r) {
    return {int(std::floor(r.x)), int(std::floor(r.y)), int(std::ceil(r.right())), int(std::ceil(r.bottom()))};
}

bool inside(const Box& inner, const Box& outer) {
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

// Alpha sits in the top byte whether or not the colour is premultiplied, so the raw words can be
// summed as they are.
double alphaSum(const BitmapData& bd) {
    double s = 0;
    for (int i = 0; i < bd.width() * bd.height(); ++i) s += bd.data()[i] >> 24;
    return s;
}

int ch(std::uint32_t p, int shift) { return int((p >> shift) & 0xFF); }

// Each channel of `actual` within `tol` of `expected` (0xAARRGGBB, not premultiplied).
::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected, int tol = 2) {
    // Goes through blue, green, red and alpha in turn. It only compares bytes, so two
    // premultiplied words can be compared just as well, as the blur symmetry test does.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(ch(actual, shift) - ch(expected, shift)) > tol) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "pixel %08X, expected %08X", actual, expected);
            return ::testing::AssertionFailure() << buf;
        }
    return ::testing::AssertionSuccess();
}

// Device pixels to stage units: [92, 108) at scale 2 becomes x 46 with width 8.
Rect stageRect(const Box& b, double scale) {
    return {b.x0 / scale, b.y0 / scale, (b.x1 - b.x0) / scale, (b.y1 - b.y0) / scale};
}

} // namespace

TEST(Filters, BlurSpreadsExactlyAsFarAsGrowSays) {
    // Whole even box widths in device pixels reach exactly width / 2 per pass; other widths
    // may stop short of grow() but never pass it.
    struct Case {
        double blurX, blurY;
        int quality;
        double scale;
        bool exact;
    };
    const Case cases[] = {
        {4, 4, 1, 1, true},      {4, 2, 2, 1, true},  {2, 2, 3, 1, true},    {6, 6, 1, 1, true},
        {3, 3, 2, 2, true},      {65, 2, 1, 2, true}, {2, 6, 1, 1.5, false}, {5, 5, 3, 1, false},
        {4.5, 3, 2, 1.3, false}, {1, 1, 3, 1, false}, {4, 4, 15, 1, false},
    };
    // Leaves 92 clear pixels on each side. The widest case, 65 at scale 2, is a box of 130 device
    // pixels reaching 65, so no spread is cut off by the picture's edge.
    const Box block{92, 92, 108, 108};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "blur " << c.blurX << "x" << c.blurY << " q" << c.quality << " at " << c.scale);
        BitmapData src(200, 200, true, 0), dst(200, 200, true, 0);
        paint(src, block, 0xFFFFFFFF);
        rt::BlurFilter f(c.blurX, c.blurY, c.quality);
        f.apply(src, dst, c.scale);
        // grow() works in stage units, so the block is divided by the scale and the answer
        // multiplied back. For blur 3, quality 2, scale 2: 46..54 grows by 1.5 per pass to 43..57,
        // which is 86..114 in device pixels.
        const Rect g = f.grow(stageRect(block, c.scale));
        const Box promised = outward({g.x * c.scale, g.y * c.scale, g.width * c.scale, g.height * c.scale});
        const Box got = footprint(dst);
        if (c.exact) EXPECT_EQ(got, promised) << str(got) << " vs " << str(promised);
        else EXPECT_TRUE(inside(got, promised)) << str(got) << " vs " << str(promised);
        // Also catches an empty result, which the check against the promised box alone would let
        // through.
        EXPECT_TRUE(inside(block, got));
    }
}

TEST(Filters, BlurOfNothingOrWithoutPassesLeavesThePicture) {
    BitmapData src(20, 20, true, 0);
    paint(src, {5, 5, 9, 12}, 0x80FF8040);
    // No passes, widths under two pixels, zero widths, and NaN or negative widths: each must hand
    // the picture over bit for bit.
    const rt::BlurFilter cases[] = {{8, 8, 0}, {1.5, 1.9, 3}, {0, 0, 1}, {NAN, -3, 2}};
    for (const auto& f : cases) {
        BitmapData dst(20, 20, true, 0);
        f.apply(src, dst, 1);
        for (int i = 0; i < 400; ++i) ASSERT_EQ(dst.data()[i], src.data()[i]) << "blur " << f.blurX;
    }
}

TEST(Filters, BlurIsSymmetricKeepsItsEnergyAndItsColour) {
    struct Case {
        double blurX, blurY;
        int quality;
        double scale;
        int halfBlock;
    };
    const Case cases[] = {
        {4, 4, 3, 1, 2},   {5, 3, 2, 1, 2},  {7, 7, 1, 1, 2},
        {3, 3, 2, 1.5, 2}, {16, 2, 3, 1, 2}, {60, 0, 1, 2.5, 20}, // a box of 150 device pixels
    };
    const std::uint32_t colour = 0xFFC04020;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "blur " << c.blurX << "x" << c.blurY << " q" << c.quality);
        // An odd size gives a true centre pixel, 100, and the block extends halfBlock to either
        // side of it. Only then is the mirror of x exactly last - x. Even the widest case,
        // reaching 75 beyond a half block of 20, stays within the 100 pixels available.
        const int n = 201, last = n - 1, mid = n / 2;
        BitmapData src(n, n, true, 0), dst(n, n, true, 0);
        paint(src, {mid - c.halfBlock, mid - c.halfBlock, mid + c.halfBlock + 1, mid + c.halfBlock + 1}, colour);
        rt::BlurFilter(c.blurX, c.blurY, c.quality).apply(src, dst, c.scale);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                auto raw = [&](int px, int py) { return dst.data()[py * n + px]; }; // premultiplied
                ASSERT_EQ(raw(x, y), raw(last - x, y)) << x << "," << y;
                ASSERT_EQ(raw(x, y), raw(x, last - y)) << x << "," << y;
                // Rows and columns round in a different order, so the diagonal may differ by one.
                if (c.blurX == c.blurY) {
                    ASSERT_TRUE(near(raw(x, y), raw(y, x), 1)) << x << "," << y;
                }
                const std::uint32_t p = dst.getPixel32(x, y);
                // Colour is judged only where alpha is at least half. Dividing a rounded
                // premultiplied channel by a small alpha magnifies the error: at alpha 10, one
                // step is worth about 25.
                if ((p >> 24) >= 128) {
                    ASSERT_TRUE(near(p & 0xFFFFFF, colour & 0xFFFFFF, 4)) << x << "," << y;
                }
            }
        // Blurring moves alpha about without creating or losing it; the 2% allows for rounding at
        // each pixel.
        EXPECT_NEAR(alphaSum(dst) / alphaSum(src), 1.0, 0.02);
    }
}

TEST(Filters, FilteringIntoItsOwnSourceOrAnOpaquePicture) {
    BitmapData a(30, 30, true, 0), b(30, 30, true, 0);
    paint(a, {10, 10, 20, 20}, 0xFF3060C0);
    rt::BlurFilter f(6, 6, 2);
    // The separate target has to be filled first, because the next call overwrites a, the source
    // of both.
    f.apply(a, b, 1);
    f.apply(a, a, 1);
    for (int i = 0; i < 900; ++i) ASSERT_EQ(a.data()[i], b.data()[i]);

    // The target starts white, so black in the corner proves that the old content is replaced and
    // not blended with.
    BitmapData square(40, 40, true, 0), opaque(40, 40, false, 0xFFFFFFFF);
    paint(square, {10, 10, 30, 30}, 0xFF3060C0);
    f.apply(square, opaque, 1);
    EXPECT_EQ(opaque.getPixel32(0, 0), 0xFF000000u); // what was clear shows as black
    // Two passes of a 6-wide box reach 6 pixels, and this pixel is 10 from the nearest edge, so
    // its colour is unchanged.
    EXPECT_EQ(opaque.getPixel32(20, 20), 0xFF3060C0u);
    EXPECT_EQ(opaque.getPixel32(10, 20) >> 24, 0xFFu);
}

namespace {

// A 40 x 40 picture holding an opaque blue square [12, 28).
struct Square {
    BitmapData src{40, 40, true, 0}, dst{40, 40, true, 0};
    static constexpr std::uint32_t blue = 0xFF0000FF;
    Square() { paint(src, {12, 12, 28, 28}, blue); }
    std::uint32_t at(int x, int y) const { return dst.getPixel32(x, y); }
    // True if the filter left everything beyond the square fully clear, as inner effects must.
    bool clearOutside() const {
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if ((x < 12 || x >= 28 || y < 12 || y >= 28) && dst.getPixel32(x, y) != 0) return false;
        return true;
    }
};

} // namespace

TEST(Filters, OuterGlowColoursAroundTheObjectAndLeavesItAlone) {
    // A 4-wide box gives weights 1/2 1 1 1 1/2: beside the edge the blurred alpha is 1.5/4,
    // two pixels out 0.5/4, three out nothing.
    struct Case {
        double strength, alpha;
        int besideAlpha, twoOutAlpha;
    };
    // For strength 2, 1.5/4 of 255 is about 96, doubled to 191, and 0.5/4 gives 64. Strength
    // saturates before alpha is applied: 1000 at alpha 0.4 ends at 102, not 255.
    const Case cases[] = {
        {2, 1, 191, 64}, {1, 1, 96, 32}, {2, 0.5, 96, 32}, {1000, 1, 255, 255}, {1000, 0.4, 102, 102}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "strength " << c.strength << " alpha " << c.alpha);
        Square s;
        rt::GlowFilter(0xFF0000, c.alpha, 4, 4, c.strength, 1).apply(s.src, s.dst, 1);
        for (int y = 12; y < 28; ++y)
            for (int x = 12; x < 28; ++x) ASSERT_EQ(s.at(x, y), Square::blue);
        EXPECT_TRUE(near(s.at(11, 20), 0xFF0000u | std::uint32_t(c.besideAlpha) << 24));
        EXPECT_TRUE(near(s.at(20, 28), 0xFF0000u | std::uint32_t(c.besideAlpha) << 24));
        EXPECT_TRUE(near(s.at(10, 20), 0xFF0000u | std::uint32_t(c.twoOutAlpha) << 24));
        EXPECT_EQ(s.at(9, 20), 0u);
        EXPECT_EQ(footprint(s.dst), (Box{10, 10, 30, 30}));
    }
    // Half the blur per pass, three passes: 6 pixels sideways and 9 up and down, so 12 - 6 = 6 and
    // 28 + 9 = 37.
    EXPECT_EQ(outward(rt::GlowFilter(0xFF0000, 1, 4, 6, 2, 3).grow({12, 12, 16, 16})), (Box{6, 3, 34, 37}));
}

TEST(Filters, GlowInsideAndKnockedOut) {
    const auto red = [](int a) { return 0xFF0000u | std::uint32_t(a) << 24; };
    {
        // Inside: the edge pixel's blurred alpha is 2.5/4, so the inverted 96 at strength 2 is 192.
        Square s;
        rt::GlowFilter(0xFF0000, 1, 4, 4, 2, 1, true).apply(s.src, s.dst, 1);
        EXPECT_TRUE(s.clearOutside());
        // Red at alpha 192 over opaque blue: 192 is C0, and 255 - 192 = 63 of the blue is left,
        // 3F.
        EXPECT_TRUE(near(s.at(12, 20), 0xFFC0003F));
        EXPECT_EQ(s.at(20, 20), Square::blue);
        EXPECT_EQ(s.at(14, 20), Square::blue); // beyond the glow's reach inside
    }
    {
        Square s;
        rt::GlowFilter(0xFF0000, 1, 4, 4, 2, 1, true, true).apply(s.src, s.dst, 1);
        EXPECT_TRUE(s.clearOutside());
        // With the object knocked out the same glow stands alone, so its strength shows up as
        // alpha instead of as a mix with blue.
        EXPECT_TRUE(near(s.at(12, 20), red(192)));
        EXPECT_EQ(s.at(20, 20), 0u);
    }
    {
        Square s;
        rt::GlowFilter(0xFF0000, 1, 4, 4, 2, 1, false, true).apply(s.src, s.dst, 1);
        EXPECT_EQ(s.at(20, 20), 0u);
        EXPECT_EQ(s.at(12, 12), 0u);
        EXPECT_TRUE(near(s.at(11, 20), red(191)));
    }
    // An inner glow stays within the object, so the area does not grow.
    EXPECT_EQ(outward(rt::GlowFilter(0xFF0000, 1, 8, 8, 2, 3, true).grow({12, 12, 16, 16})), (Box{12, 12, 28, 28}));
}

TEST(Filters, DropShadowFallsAlongItsAngle) {
    // Unblurred black shadows of a white square [12, 28); the square stays on top.
    struct Case {
        double angle, distance;
        // The dark point is covered by the shadow alone, the clear one by neither shadow nor
        // square. At 45 degrees the shadow is [16, 32) both ways, so (30, 30) is dark while (30,
        // 14) lies above it.
        int darkX, darkY, clearX, clearY;
    };
    const Case cases[] = {
        {45, 4 * std::sqrt(2.0), 30, 30, 30, 14}, // down and right by 4
        {90, 4, 20, 30, 30, 20}, // straight down
        {180, 4, 9, 20, 29, 20}, // to the left
        {-90, 4, 20, 9, 20, 29}, // up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "angle " << c.angle);
        BitmapData src(40, 40, true, 0), dst(40, 40, true, 0);
        paint(src, {12, 12, 28, 28}, 0xFFFFFFFF);
        rt::DropShadowFilter(c.distance, c.angle, 0x000000, 1, 0, 0).apply(src, dst, 1);
        EXPECT_EQ(dst.getPixel32(c.darkX, c.darkY), 0xFF000000u);
        EXPECT_EQ(dst.getPixel32(c.clearX, c.clearY), 0u);
        EXPECT_EQ(dst.getPixel32(20, 20), 0xFFFFFFFFu);
    }
    // Half a pixel's shift covers the last pixel by half.
    BitmapData src(40, 40, true, 0), dst(40, 40, true, 0);
    paint(src, {12, 12, 28, 28}, 0xFFFFFFFF);
    // The shadow runs from 14.5 to 30.5, so pixel 30 gets half alpha and pixel 31 none.
    rt::DropShadowFilter(2.5, 0, 0x000000, 1, 0, 0).apply(src, dst, 1);
    EXPECT_TRUE(near(dst.getPixel32(30, 20), 0x80000000));
    EXPECT_EQ(dst.getPixel32(31, 20), 0u);
    // At scale 2 the same shadow lies twice as far in device pixels.
    BitmapData big(80, 80, true, 0), bigOut(80, 80, true, 0);
    paint(big, {24, 24, 56, 56}, 0xFFFFFFFF);
    rt::DropShadowFilter(4, 90, 0x000000, 1, 0, 0).apply(big, bigOut, 2);
    // 4 stage units are 8 device pixels here; the shadow's bottom edge moves from 56 to 64, making
    // row 63 its last.
    EXPECT_EQ(bigOut.getPixel32(40, 63), 0xFF000000u);
    EXPECT_EQ(bigOut.getPixel32(40, 64), 0u);

    rt::DropShadowFilter ds(4 * std::sqrt(2.0), 45, 0, 1, 4, 4, 1, 2);
    // The shadow moves by 4 and its two blur passes add 4 all round: 12 + 4 - 4 = 12 on the near
    // side, 28 + 4 + 4 = 36 on the far side.
    EXPECT_EQ(outward(ds.grow({12, 12, 16, 16})), (Box{12, 12, 36, 36}));
    ds.inner = true;
    EXPECT_EQ(outward(ds.grow({12, 12, 16, 16})), (Box{12, 12, 28, 28}));
}

TEST(Filters, DropShadowInsideHiddenAndKnockedOut) {
    const double d = 4 * std::sqrt(2.0); // (4, 4)
    auto run = [&](bool inner, bool knockout, bool hide) {
        auto s = std::make_unique<Square>();
        rt::DropShadowFilter(d, 45, 0x000000, 1, 0, 0, 1, 1, inner, knockout, hide).apply(s->src, s->dst, 1);
        return s;
    };
    {
        // Inside, the shadow of the clear surround falls on the top and left edges.
        auto s = run(true, false, false);
        EXPECT_TRUE(s->clearOutside());
        // The surround moved by (4, 4) covers columns and rows 12 to 15 of the square, so 13 is
        // dark and 26 on the far side stays blue.
        EXPECT_EQ(s->at(13, 20), 0xFF000000u);
        EXPECT_EQ(s->at(20, 13), 0xFF000000u);
        EXPECT_EQ(s->at(26, 20), Square::blue);
        EXPECT_EQ(s->at(20, 20), Square::blue);
    }
    {
        auto s = run(true, true, false);
        EXPECT_TRUE(s->clearOutside());
        EXPECT_EQ(s->at(13, 20), 0xFF000000u);
        EXPECT_EQ(s->at(20, 20), 0u);
    }
    {
        auto s = run(false, false, true); // the shadow alone, also where the object was
        // The shadow covers [16, 32), so (20, 20) is dark although the square was there, and (13,
        // 13), which only the square covered, is clear.
        EXPECT_EQ(s->at(20, 20), 0xFF000000u);
        EXPECT_EQ(s->at(13, 13), 0u);
        EXPECT_EQ(s->at(30, 30), 0xFF000000u);
    }
    {
        auto s = run(false, true, false); // only what shows beside the object
        EXPECT_EQ(s->at(20, 20), 0u);
        EXPECT_EQ(s->at(13, 13), 0u);
        EXPECT_EQ(s->at(30, 30), 0xFF000000u);
    }
}

TEST(Filters, ColourMatrixWorksOnUnpremultipliedColour) {
    using M = std::array<double, 20>;
    // Four rows of five, for red, green, blue and alpha: a factor for each input channel, then an
    // offset on the 0 to 255 scale.
    const M grey{0.25, 0.5, 0.25, 0, 0, 0.25, 0.5, 0.25, 0, 0, 0.25, 0.5, 0.25, 0, 0, 0, 0, 0, 1, 0};
    const M redPlus40{1, 0, 0, 0, 40, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    const M halfAlpha{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.5, 0};
    // Applied to (200, 100, 50): red 400 is held at 255, green -100 at 0, and blue is 255 - 200 =
    // 55, or 37 in hex.
    const M overflow{2, 0, 0, 0, 0, 0, 1, 0, 0, -200, -1, 0, 0, 0, 255, 0, 0, 0, 1, 0};
    const M opaque{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 255};
    const M fromNothing{0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255};
    struct Case {
        const char* name;
        M matrix;
        std::uint32_t in, out;
    };
    const Case cases[] = {
        {"grey", grey, 0xFFC86428, 0xFF6E6E6E}, // 200 / 4 + 100 / 2 + 40 / 4 = 110
        {"offset", redPlus40, 0xFF6496C8, 0xFF8C96C8},
        {"alpha row", halfAlpha, 0xFFC86432, 0x80C86432},
        {"clamped", overflow, 0xFFC86432, 0xFFFF0037},
        {"translucent", opaque, 0x80C86432, 0xFFC86432},
        {"clear gains colour", fromNothing, 0x00000000, 0xFFFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapData src(3, 2, true, 0), dst(3, 2, true, 0);
        for (int i = 0; i < 6; ++i) src.setPixel32(i % 3, i / 3, c.in);
        rt::ColorMatrixFilter(c.matrix).apply(src, dst, 1);
        for (int i = 0; i < 6; ++i) EXPECT_TRUE(near(dst.getPixel32(i % 3, i / 3), c.out, 1)) << i;
    }
}

TEST(Filters, OutOfRangeSettingsStayBounded) {
    BitmapData src(12, 12, true, 0);
    paint(src, {4, 4, 8, 8}, 0xFF20A040);
    auto same = [&](const BitmapData& out) {
        for (int i = 0; i < 144; ++i)
            if (out.data()[i] != src.data()[i]) return false;
        return true;
    };
    for (double scale : {1.0, 0.0, std::nan(""), 1e9}) {
        SCOPED_TRACE(scale);
        BitmapData out(12, 12, true, 0);
        // Some results here are not examined; those calls only have to return, whatever the scale.
        // Each apply replaces what the one before left in out, so same() judges just the latest
        // filter.
        rt::BlurFilter(1e9, 1e9, 99).apply(src, out, scale);
        rt::GlowFilter(0xFF, 1, INFINITY, 3, 1e9, -4).apply(src, out, scale);
        rt::ColorMatrixFilter(std::array<double, 20>{NAN, INFINITY, -INFINITY}).apply(src, out, scale);
        rt::GlowFilter(0xFF, NAN, 4, 4, 2, 2).apply(src, out, scale);
        EXPECT_TRUE(same(out)); // a glow without opacity adds nothing
        rt::DropShadowFilter(1e12, 45, 0, 1, 4, 4).apply(src, out, scale);
        EXPECT_TRUE(same(out)); // too far away to fall, or (no scale) right under the object
        rt::DropShadowFilter(NAN, NAN, 0, 1, 0, 0, 1, 1, false, false, true).apply(src, out, scale);
    }
    BitmapData empty(0, 0, true, 0), small(5, 5, true, 0);
    rt::BlurFilter(4, 4, 3).apply(empty, empty, 1);
    rt::DropShadowFilter().apply(src, small, 1); // a smaller target gets the top-left corner
    // The block starts at (4, 4), so just one of its pixels fits into the 5 x 5 target.
    EXPECT_EQ(footprint(small), (Box{4, 4, 5, 5}));
    // NaN and negative blurs count as no blur, so the width stays 3.
    EXPECT_EQ(rt::BlurFilter(NAN, -1, 3).grow({1, 2, 3, 4}).width, 3);
}
