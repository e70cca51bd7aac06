/*
 * Checks picture storage by reading pixels back after writes, fills, copies, filters, drawing and
 * a trip through a PNG file. Colours go in and come out as 0xAARRGGBB with unscaled channels,
 * while the store holds them multiplied by alpha, so translucent pixels are compared with a
 * tolerance and opaque ones can be compared exactly. Each test builds its own pictures and depends
 * on no other. Rectangles are x, y, width and height, and whatever falls outside a picture is
 * expected to be cut off without an error.
 */
#include <memory>

#include <gtest/gtest.h>

#include "display_fixtures.h"
#include "platform/display/Filters.h"
#include "platform/display/Stage.h"

using namespace rt;
using testfx::nearPixel;

TEST(DisplayBitmapData, PixelApiRoundTrips) {
    BitmapData bd(4, 4, true, 0);
    struct Case {
        std::uint32_t in;
        int tol;
    } cases[] = {
        {0xFF123456, 0}, // opaque: exact
        {0x80FF8040, 1}, // translucent: within rounding
        {0x11FFFFFF, 8}, // nearly clear: coarse, premultiplied storage loses bits
        {0x00000000, 0},
    };
    for (auto& c : cases) {
        bd.setPixel32(1, 1, c.in);
        EXPECT_TRUE(nearPixel(bd.getPixel32(1, 1), c.in, c.tol));
    }
    bd.setPixel32(1, 1, 0x00FF0000);
    EXPECT_EQ(bd.getPixel32(1, 1), 0u); // no colour without alpha
    // Writes replace, never blend.
    bd.setPixel32(2, 2, 0xFFFF0000);
    bd.setPixel32(2, 2, 0x4400FF00);
    // Blending a quarter-strength green over opaque red would have kept alpha FF and much of the
    // red.
    EXPECT_TRUE(nearPixel(bd.getPixel32(2, 2), 0x4400FF00, 2));
    // Outside the picture: ignored and empty.
    bd.setPixel32(-1, 0, 0xFFFFFFFF);
    // Column 4 is the first one past a width of 4, the tightest case for the bounds check.
    bd.setPixel32(4, 0, 0xFFFFFFFF);
    EXPECT_EQ(bd.getPixel32(4, 0), 0u);
    EXPECT_EQ(bd.getPixel32(0, -1), 0u);
    // The raw layout is premultiplied.
    bd.setPixel32(0, 0, 0x80FF0000);
    // Red 255 scaled by alpha 128/255 is stored as 128, hence 80 in both the alpha and the red
    // byte.
    EXPECT_EQ(bd.data()[0], 0x80800000u);
    // An opaque picture keeps every pixel opaque.
    BitmapData opaque(2, 2, false, 0x00112233);
    EXPECT_EQ(opaque.getPixel32(0, 0), 0xFF112233u);
    opaque.setPixel32(1, 1, 0x10FFFFFF);
    // Only the alpha is overridden: the white stays at full strength and is not scaled down by the
    // 0x10 passed in.
    EXPECT_EQ(opaque.getPixel32(1, 1), 0xFFFFFFFFu);
    opaque.setPixel(0, 1, 0xABCDEF);
    EXPECT_EQ(opaque.getPixel32(0, 1), 0xFFABCDEFu);
}

TEST(DisplayBitmapData, FillRectClipsAndReplaces) {
    BitmapData bd(10, 10, true, 0xFFFFFFFF);
    // Covers x -5 to 2 and y 8 to 17, which clips to columns 0 to 2 of rows 8 and 9. The checks
    // sit just inside and just outside that corner.
    bd.fillRect({-5, 8, 8, 10}, 0x80000000);
    EXPECT_TRUE(nearPixel(bd.getPixel32(0, 9), 0x80000000, 1));
    EXPECT_TRUE(nearPixel(bd.getPixel32(2, 8), 0x80000000, 1));
    EXPECT_EQ(bd.getPixel32(3, 9), 0xFFFFFFFFu);
    EXPECT_EQ(bd.getPixel32(2, 7), 0xFFFFFFFFu);
}

TEST(DisplayBitmapData, CopyPixelsWithAndWithoutMerge) {
    BitmapData src(4, 4, true, 0);
    src.setPixel32(0, 0, 0x80FF0000);
    src.setPixel32(1, 0, 0xFF00FF00);
    BitmapData dst(4, 4, true, 0xFF0000FF);
    dst.copyPixels(src, {0, 0, 2, 1}, {2, 3});
    EXPECT_TRUE(nearPixel(dst.getPixel32(2, 3), 0x80FF0000, 1)); // replaced, alpha and all
    EXPECT_EQ(dst.getPixel32(3, 3), 0xFF00FF00u);
    EXPECT_EQ(dst.getPixel32(1, 3), 0xFF0000FFu);

    BitmapData merged(4, 4, true, 0xFF0000FF);
    merged.copyPixels(src, {0, 0, 2, 1}, {0, 0}, true);
    // Alpha 128/255 gives red 128 (80) and leaves 127/255 of the blue, 127 (7F), on an opaque
    // result.
    EXPECT_TRUE(nearPixel(merged.getPixel32(0, 0), 0xFF80007F, 1)); // half red over blue
    // Off the edges: only the overlapping part is copied.
    merged.copyPixels(src, {0, 0, 4, 4}, {3, -1});
    EXPECT_EQ(merged.getPixel32(3, 0), 0u); // src (0, 1) is empty and replaces
    EXPECT_EQ(merged.getPixel32(2, 0), 0xFF0000FFu);
    // Onto itself with overlap reads the old pixels.
    BitmapData row(3, 1, true, 0);
    row.setPixel32(0, 0, 0xFF000001);
    row.setPixel32(1, 0, 0xFF000002);
    // Copying left to right in place would write 1 over pixel 1 before it was read, and pixel 2
    // would end up as 1 too.
    row.copyPixels(row, {0, 0, 2, 1}, {1, 0});
    EXPECT_EQ(row.getPixel32(1, 0), 0xFF000001u);
    EXPECT_EQ(row.getPixel32(2, 0), 0xFF000002u);
}

TEST(DisplayBitmapData, ApplyFilterGoesThroughTheFilter) {
    struct SwapRedBlue : Filter {
        Rect grow(const Rect& r) const override { return r; }
        void apply(const BitmapData& src, BitmapData& dst, double) const override {
            for (int y = 0; y < src.height(); ++y)
                for (int x = 0; x < src.width(); ++x) {
                    std::uint32_t p = src.getPixel32(x, y);
                    // Alpha and green stay under the mask while red and blue change places, so
                    // FFFF0000 becomes FF0000FF.
                    dst.setPixel32(x, y, (p & 0xFF00FF00) | ((p >> 16) & 0xFF) | ((p & 0xFF) << 16));
                }
        }
    };
    BitmapData src(3, 3, true, 0xFFFF0000);
    BitmapData dst(5, 5, true, 0);
    // The 2 by 2 part of the source lands on (3, 3) to (4, 4), and pixels beside it must stay as
    // they were.
    dst.applyFilter(src, {1, 1, 2, 2}, {3, 3}, SwapRedBlue());
    EXPECT_EQ(dst.getPixel32(3, 3), 0xFF0000FFu);
    EXPECT_EQ(dst.getPixel32(4, 4), 0xFF0000FFu);
    EXPECT_EQ(dst.getPixel32(2, 3), 0u);
}

TEST(DisplayBitmapData, DrawRendersASubtreeInItsOwnSpace) {
    auto holder = std::make_shared<Container>();
    holder->x = 500; // the source's own placement is not used
    holder->alpha = 0.1;
    auto square = testfx::rectShape(0, 0, 4, 4, 0x00FF00);
    square->x = 2;
    holder->addChild(square);
    BitmapData bd(10, 10, true, 0);
    ColorTransform red;
    red.setColor(0xFF0000);
    // The square's own x of 2 plus the matrix's 1 puts it at columns 3 to 6. Were the holder's x
    // of 500 applied, nothing would show.
    bd.draw(*holder, Matrix::translation(1, 0), &red);
    EXPECT_EQ(bd.getPixel32(3, 1), 0xFFFF0000u);
    EXPECT_EQ(bd.getPixel32(2, 1), 0u);
    Rect clip{0, 0, 5, 10};
    bd.draw(*holder, Matrix::translation(1, 0), nullptr, nullptr, &clip);
    EXPECT_EQ(bd.getPixel32(4, 1), 0xFF00FF00u);
    EXPECT_EQ(bd.getPixel32(6, 1), 0xFFFF0000u); // outside the clip the earlier drawing stays
    auto copy = bd.clone();
    bd.fillRect(bd.rect(), 0);
    EXPECT_EQ(copy->getPixel32(4, 1), 0xFF00FF00u);
}

TEST(DisplayBitmapData, PngRoundTrip) {
    BitmapData bd(3, 2, true, 0);
    bd.setPixel32(0, 0, 0xFF8C4A2B);
    bd.setPixel32(1, 0, 0x80D8B57A);
    bd.setPixel32(2, 1, 0xFFFFFFFF);
    std::string path = testfx::outPath("display_roundtrip.png");
    ASSERT_TRUE(bd.savePNG(path));
    auto back = BitmapData::loadPNG(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 3);
    EXPECT_EQ(back->height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_TRUE(nearPixel(back->getPixel32(x, y), bd.getPixel32(x, y), 1));
    // Failed reads and writes are reported through the return value, null here and false below.
    EXPECT_EQ(BitmapData::loadPNG(testfx::outPath("no-such-file.png")), nullptr);
    EXPECT_FALSE(bd.savePNG("/no/such/dir/x.png"));
}
