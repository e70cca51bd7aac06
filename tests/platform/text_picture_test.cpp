/*
 * Renders whole stages containing text and checks the resulting pixels. One test uses text as a
 * mask over a plain picture, with and without bitmap caching; the other lays out a gallery of
 * alignments, wrapping, markup, input, scaling, filters and clipping. The gallery is rendered at
 * normal and double size, both pictures are saved as PNG files, and a few regions are measured for
 * glow, clipping and edge sharpness. Later children are drawn over earlier ones, so backgrounds
 * are added before the text they sit under.
 */
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "display_fixtures.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Filters.h"
#include "platform/display/Stage.h"
#include "platform/text/TextField.h"

namespace {

using rt::TextField;
using rt::TextFieldAutoSize;
using rt::TextFormat;
using rt::TextFormatAlign;

// Creates a field, places it and adds it to the parent, which keeps it alive after the caller
// drops the result. It comes back auto-sized, so a caller wanting a fixed box turns that off
// before setting width and height.
std::shared_ptr<TextField> field(rt::Container& parent, double x, double y, const std::string& text, unsigned color,
                                 double size = 12, TextFormatAlign align = TextFormatAlign::Left, bool bold = false) {
    auto f = std::make_shared<TextField>();
    TextFormat fmt;
    fmt.size = size;
    fmt.color = color;
    fmt.align = align;
    fmt.bold = bold;
    f->setDefaultTextFormat(fmt);
    f->setText(text);
    f->x = x;
    f->y = y;
    f->setAutoSize(TextFieldAutoSize::Left);
    parent.addChild(f);
    return f;
}

// Opaque pixels within 8 of the colour on every channel.
int countPixels(const rt::BitmapData& bmp, int x0, int y0, int x1, int y1, std::uint32_t rgb) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // The range is half-open: x1 and y1 themselves are not read.
            std::uint32_t p = bmp.getPixel32(x, y);
            bool near = (p >> 24) == 0xFF;
            // Shifts of 0, 8 and 16 compare blue, green and red; the loop stops at the first
            // channel that is too far off.
            for (int shift = 0; shift < 24 && near; shift += 8)
                near = std::abs(int((p >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) <= 8;
            n += near;
        }
    return n;
}

// Text as a mask shows the masked picture through the glyphs only, as panels print their
// captions in the foreground texture.
TEST(TextPicture, TextMasksByItsGlyphs) {
    rt::Stage stage;
    auto texture = std::make_shared<rt::Bitmap>(std::make_shared<rt::BitmapData>(300, 60, false, 0xFF5E8C4A));
    // The mask is a container, so the glyphs have to count through a child and not only when the
    // field itself is the mask.
    auto mask = std::make_shared<rt::Container>();
    field(*mask, 10, 5, "CARAVAN", 0xFFFFFF, 40, TextFormatAlign::Left, true);
    stage.addChild(texture);
    stage.addChild(mask);
    // Cached and uncached drawing must give the same result, so every check runs for both.
    for (bool cached : {false, true}) {
        texture->cacheAsBitmap = cached;
        mask->cacheAsBitmap = cached;
        texture->setMask(mask);
        auto out = stage.render();
        int green = countPixels(*out, 0, 0, 300, 60, 0x5E8C4A);
        EXPECT_GT(green, 1500) << cached; // the glyphs show the texture
        // A third of the picture is 6000 of its 18000 pixels; a mask working as a solid box around
        // the letters would let far more through.
        EXPECT_LT(green, 300 * 60 / 3) << cached; // and nothing else does
        EXPECT_EQ(countPixels(*out, 0, 0, 300, 60, 0xFFFFFF), 0) << cached; // the mask is not shown
    }
}

TEST(TextPicture, GalleryAtOneAndTwoTimesScale) {
    rt::Stage stage;
    stage.addChild(testfx::rectShape(0, 0, rt::stageWidth, rt::stageHeight, 0x231710));
    auto ground = testfx::rectShape(20, 20, 420, 455, 0xD8B57A);
    stage.addChild(ground);

    // Three fixed 100-px boxes, one per alignment, outlined so the gutter shows.
    const TextFormatAlign aligns[] = {TextFormatAlign::Left, TextFormatAlign::Center, TextFormatAlign::Right};
    for (int i = 0; i < 3; ++i) {
        stage.addChild(testfx::rectShape(40 + 130 * i, 40, 100, 20, 0xF1E2C0));
        auto f = field(stage, 40 + 130 * i, 40, "abc", 0x1E1610, 12, aligns[i]);
        // Auto size has to be off, or the box would shrink to the text and alignment would have no
        // spare width to work in.
        f->setAutoSize(TextFieldAutoSize::None);
        f->setWidth(100);
        f->setHeight(20);
    }
    auto wrapped = field(stage, 40, 80, "", 0x1E1610, 13);
    // Auto size is still on here, so the field keeps this width and its height follows the wrapped
    // lines.
    wrapped->setWidth(380);
    wrapped->setMultiline(true);
    wrapped->setWordWrap(true);
    wrapped->setText("The caravan left the well at dawn with forty skins of water, six camels and a cart "
                     "whose left wheel squeaked at every turn. By noon the salt flats shimmered.");
    field(stage, 40, 160, "BOLD CAPTION 14", 0x8C4A2B, 14, TextFormatAlign::Left, true);
    auto html = field(stage, 40, 190, "", 0x1E1610, 12);
    html->setHtmlText("Plain, <b>bold</b>, <i>italic</i>, <u>underlined</u>, "
                      "<font color=\"#C0392B\" size=\"16\">red 16</font> and <a href=\"event:x\">a link</a>"
                      "<p align=\"right\">right paragraph</p>");
    auto input = field(stage, 40, 240, "Rename me", 0x403830, 14, TextFormatAlign::Center);
    input->setAutoSize(TextFieldAutoSize::None);
    input->setWidth(300);
    input->setHeight(22);
    input->setType(rt::TextFieldType::Input);
    // Inserting at the input field's own index pushes the field up by one, so the rectangle ends
    // up directly behind it.
    stage.addChildAt(testfx::rectShape(40, 240, 300, 22, 0xB0A8A0), stage.getChildIndex(input.get()));
    stage.setFocus(input.get());
    // Selects "Rename" in the focused field, so the saved pictures include a selection.
    input->setSelection(0, 6);
    auto faded = field(stage, 40, 280, "Half alpha, scaled 1.5", 0x1E1610, 12);
    faded->alpha = 0.5;
    faded->scaleX = faded->scaleY = 1.5;
    field(stage, 40, 320,
          "\xD0\x9A\xD0\xB0\xD1\x80\xD0\xB0\xD0\xB2\xD0\xB0\xD0\xBD \xCE\xBA\xCE\xB1\xCF\x81\xCE\xB1"
          "\xCE\xB2\xCE\xAC\xCE\xBD\xCE\xB9 \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F",
          0x1E1610, 14);

    // Filters follow the text: a glow, a drop shadow and a blur, then text clipped by a mask.
    auto glow = field(stage, 40, 360, "GLOWING WORDS", 0xF1E2C0, 16, TextFormatAlign::Left, true);
    glow->filters = {std::make_shared<rt::GlowFilter>(0xC0392B, 1, 6, 6, 3, 2)};
    auto shadow = field(stage, 240, 360, "Shadowed", 0xF1E2C0, 16);
    shadow->filters = {std::make_shared<rt::DropShadowFilter>(3, 45, 0x1E1610, 0.8, 3, 3, 1, 2)};
    auto blurred = field(stage, 40, 395, "Blurred heat haze", 0x5A3621, 14);
    blurred->filters = {std::make_shared<rt::BlurFilter>(2, 2, 2)};
    auto clipped = field(stage, 40, 425, "Only half of this line shows", 0x1E1610, 14);
    auto clip = testfx::rectShape(40, 425, 140, 30, 0xFFFFFF);
    stage.addChild(clip);
    // The clip covers x from 40 to 180; the scan further down starts at 190, clear of its edge.
    clipped->setMask(clip);

    auto one = stage.render();
    // Renders the same stage again at twice the size, which the sharpness check below compares
    // with the first picture.
    auto two = stage.render(rt::stageWidth * 2, rt::stageHeight * 2);
    // The glow paints red around the light letters; the mask keeps the line's right half clear.
    int redish = 0;
    for (int y = 354; y < 392; ++y)
        for (int x = 34; x < 220; ++x) {
            std::uint32_t p = one->getPixel32(x, y);
            // The margin of 40 excludes the sand ground, whose red exceeds its green by only 35
            // (0xD8 - 0xB5), and the light letters, where the gap is 15.
            if (((p >> 16) & 0xFF) > ((p >> 8) & 0xFF) + 40) ++redish;
        }
    EXPECT_GT(redish, 50);
    int inkRight = 0;
    for (int y = 425; y < 450; ++y)
        for (int x = 190; x < 300; ++x)
            if ((one->getPixel32(x, y) & 0xFFFFFF) != 0xD8B57A) ++inkRight;
    // Every pixel right of the clip must be exactly the ground colour, so even a faint trace of
    // text fails.
    EXPECT_EQ(inkRight, 0);
    ASSERT_TRUE(one->savePNG(testfx::outPath("text_gallery.png")));
    ASSERT_TRUE(two->savePNG(testfx::outPath("text_gallery_2x.png")));

    // The scaled picture draws the same text at twice the size, not a blown-up copy: its
    // glyph edges are as sharp (few half-covered pixels per covered one).
    auto edgeShare = [](const rt::BitmapData& b, int x0, int y0, int x1, int y1) {
        int dark = 0, mid = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // Blue runs from 0x2B in full ink to 0x7A on bare sand. Below 0x50 counts as
                // covered, from 0x50 up to 0x70 as an edge, and anything higher as ground.
                int g = b.getPixel(x, y) & 0xFF; // blue of ink 0x8C4A2B on sand 0xD8B57A
                if (g < 0x50) ++dark;
                else if (g < 0x70) ++mid;
            }
        // A region without dark pixels gives a huge share instead of dividing by zero.
        return dark ? double(mid) / dark : 1e9;
    };
    // The second region is the first with every coordinate doubled, so both cover the bold
    // caption.
    double sharp1 = edgeShare(*one, 40, 160, 200, 182), sharp2 = edgeShare(*two, 80, 320, 400, 364);
    // At twice the size the covered area grows about fourfold but the outline only twofold, so
    // redrawn text should have about half the edge share. An enlarged copy would keep its soft
    // edges in proportion; 0.7 lies between the two.
    EXPECT_LT(sharp2, 0.7 * sharp1) << sharp1 << " " << sharp2;
}

} // namespace
