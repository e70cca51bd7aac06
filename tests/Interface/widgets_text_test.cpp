/*
 * Checks small display pieces in isolation: text fields, bitmaps looked up by name and arrows
 * chosen by a type number. The tests largely read properties of a bare object, but alignment is
 * judged from a rendered stage by locating the dark columns, since a centred and a left-aligned
 * field of the same given width report the same width.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/RepeatedGraphics.h"
#include "platform/display/Stage.h"

using namespace q2;

namespace {

// The columns where black text on white leaves ink, in one rendered row band.
std::pair<int, int> inkColumns(const rt::BitmapData& bd, int top, int bottom) {
    // Returns {-1, -1} when the band holds no ink. Testing the lowest colour byte alone is enough
    // for black on white; one dark pixel settles a column, and last keeps advancing with x.
    int first = -1, last = -1;
    for (int x = 0; x < bd.width(); ++x)
        for (int y = top; y < bottom; ++y)
            if ((bd.getPixel32(x, y) & 0xFF) < 0x80) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

TEST(EngineTextTest, SizesToItsTextOrCentresInAGivenWidth) {
    // Without a width the field fits its text plus 4 pixels in each dimension, and x stays the
    // left edge even with "center".
    EngineText free("abc", 0, 12, "center", 30, 40);
    EXPECT_DOUBLE_EQ(free.x, 30);
    EXPECT_NEAR(free.width(), free.textWidth() + 4, 1e-9);
    EXPECT_NEAR(free.height(), free.textHeight() + 4, 1e-9);
    EXPECT_FALSE(free.selectable());

    rt::Stage stage;
    stage.backgroundColor = 0xFFFFFF;
    // The fields sit 30 rows apart so that the two bands scanned below do not share ink.
    auto centred = std::make_shared<EngineText>("abc", 0x000000, 12, "center", 0, 0, 100);
    auto left = std::make_shared<EngineText>("abc", 0x000000, 12, "left", 0, 30, 100);
    stage.addChild(centred);
    stage.addChild(left);
    EXPECT_DOUBLE_EQ(centred->width(), 100);
    auto picture = stage.render();
    auto [c0, c1] = inkColumns(*picture, 0, 25);
    EXPECT_NEAR((c0 + c1) / 2.0, 50, 1.5);
    auto [l0, l1] = inkColumns(*picture, 30, 55);
    EXPECT_LE(l0, 4);
    EXPECT_NEAR(l1 - l0, c1 - c0, 1);
}

TEST(EngineTextTest, Styles) {
    struct Case {
        const char* style;
        bool bold, italic;
    };
    // Style names match by exact case, so the last two fall back to regular.
    const std::vector<Case> cases = {
        {"regular", false, false},  {"bold", true, false},  {"italic", false, true},
        {"boldItalic", true, true}, {"Bold", false, false}, {"bolditalic", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        EngineText t("x", 0xFFFFFF, 12, "left", 0, 0, std::nan(""), std::nan(""), false, false, "", c.style);
        EXPECT_EQ(t.getTextFormat().bold, c.bold);
        EXPECT_EQ(t.getTextFormat().italic, c.italic);
    }
}

TEST(EngineTextTest, SizeChangesTheTextAlreadyShownAndLaterText) {
    EngineText t("Water skins", 0xFFFFFF, 20, "left");
    double tall = t.textHeight();
    t.setTextColor(0x3F7FA8);
    t.setSize(10);
    EXPECT_DOUBLE_EQ(t.size(), 10);
    // Halving the size should roughly halve the height; the factor 0.7 leaves room for font
    // metrics that do not scale evenly.
    EXPECT_LT(t.textHeight(), tall * 0.7);
    EXPECT_EQ(t.textColor(), 0x3F7FA8u) << "a size change keeps a colour set since";
    t.setText("Dried dates");
    EXPECT_DOUBLE_EQ(t.getTextFormat().size, 10) << "text set later takes the new size too";
}

TEST(ImportedBitmapTest, UnknownNameIsATransparentTenByTen) {
    // An unknown name still yields a bitmap, so its size can be read without a null check.
    ImportedBitmap missing("NoSuchPicture.png");
    ASSERT_NE(missing.bitmapData, nullptr);
    ASSERT_EQ(missing.bitmapData->width(), 10);
    ASSERT_EQ(missing.bitmapData->height(), 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(missing.bitmapData->getPixel32(x, y), 0u);

    ImportedBitmap known("InterfaceButton2Up.png");
    EXPECT_GT(known.bitmapData->width(), 10);
}

TEST(RepeatedGraphicsTest, ArrowExtents) {
    struct Case {
        int type;
        rt::Rect bounds;
    };
    // Types 1 and 2 mirror each other: x runs from -4 to 3 and from -3 to 4. Type 3 is centred on
    // the origin, and type 4 draws nothing, hence empty bounds.
    const std::vector<Case> cases = {
        {1, {-4, -4, 7, 8}},
        {2, {-3, -4, 7, 8}},
        {3, {-5, -7, 10, 14}},
        {4, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        RepeatedGraphics arrow(c.type, 0x443311, 0.5);
        rt::Rect b = arrow.getBounds(&arrow);
        EXPECT_DOUBLE_EQ(b.x, c.bounds.x);
        EXPECT_DOUBLE_EQ(b.y, c.bounds.y);
        EXPECT_DOUBLE_EQ(b.width, c.bounds.width);
        EXPECT_DOUBLE_EQ(b.height, c.bounds.height);
        EXPECT_EQ(arrow.graphics.empty(), c.type == 4);
        EXPECT_DOUBLE_EQ(arrow.alpha, 0.5);
    }
}

} // namespace
