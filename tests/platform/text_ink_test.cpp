#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/display/BitmapData.h"
#include "platform/text/TextField.h"

namespace {

using rt::TextField;
using rt::TextFormat;
using rt::TextFormatAlign;

// Where a field's drawing is more than faint, drawn at the origin of a clear picture.
rt::Rect paintedBox(const TextField& field) {
    rt::BitmapData bmp(200, 80, true, 0x00000000);
    bmp.draw(field);
    int l = 1 << 30, r = -1, t = 1 << 30, b = -1;
    for (int y = 0; y < bmp.height(); ++y)
        for (int x = 0; x < bmp.width(); ++x)
            if ((bmp.getPixel32(x, y) >> 24) > 24) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
    if (r < 0) return {};
    return {double(l), double(t), double(r - l + 1), double(b - t + 1)};
}

} // namespace

// The ink box is where the glyphs really are, in the field's space: what widgets centre by
// when the line's room above and below would put a short label off centre.
TEST(TextInk, TheInkBoxIsWhereTheGlyphsArePainted) {
    struct Case {
        std::string text;
        double size;
        TextFormatAlign align;
        bool multiline;
    };
    const Case cases[] = {
        {"0", 10, TextFormatAlign::Center, false}, // a counter digit
        {"X", 12, TextFormatAlign::Center, false}, // a small button's label
        {"+", 14, TextFormatAlign::Center, false},      {"gap", 12, TextFormatAlign::Left, false}, // a descender
        {"OK\nWAIT", 13, TextFormatAlign::Right, true},
    };
    for (const Case& c : cases) {
        TextField field;
        TextFormat format;
        format.size = c.size;
        format.align = c.align;
        field.setDefaultTextFormat(format);
        field.setMultiline(c.multiline);
        field.setWidth(120);
        field.setHeight(70);
        field.setText(c.text);
        const rt::Rect ink = field.inkBounds();
        const rt::Rect painted = paintedBox(field);
        EXPECT_NEAR(ink.x, painted.x, 1) << c.text;
        EXPECT_NEAR(ink.y, painted.y, 1) << c.text;
        EXPECT_NEAR(ink.right(), painted.right(), 1) << c.text;
        EXPECT_NEAR(ink.bottom(), painted.bottom(), 1) << c.text;
    }
    TextField empty;
    EXPECT_TRUE(empty.inkBounds().isEmpty());
    empty.setText(" ");
    EXPECT_TRUE(empty.inkBounds().isEmpty());
}
