#include <memory>

#include <gtest/gtest.h>

#include "display_fixtures.h"
#include "platform/text/TextField.h"

using namespace rt;

// A panel shows its text in the foreground texture: the texture is masked by a cached
// container of text fields, so only the glyphs let the texture through.
TEST(DisplayTextMask, GlyphsOfACachedMaskShowTheTexture) {
    Stage stage;
    auto texture = testfx::rectShape(0, 0, 300, 100, 0xF1E2C0);
    texture->cacheAsBitmap = true;
    auto maskLayer = std::make_shared<Container>();
    maskLayer->cacheAsBitmap = true;
    auto label = std::make_shared<TextField>();
    TextFormat f;
    f.size = 60;
    f.bold = true;
    f.color = 0x000000; // the text's own colour never shows
    label->setDefaultTextFormat(f);
    label->setText("I");
    maskLayer->addChild(label);
    stage.addChild(texture);
    stage.addChild(maskLayer);
    texture->setMask(maskLayer);

    auto img = stage.render();
    img->savePNG(testfx::outPath("display_text_mask.png"));
    int lit = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x) lit += img->getPixel32(x, y) == 0xFFF1E2C0u;
    EXPECT_GT(lit, 200); // the stem of the I
    EXPECT_LT(lit, 300 * 100 / 10); // and not the whole texture
    EXPECT_EQ(img->getPixel32(250, 90), 0xFF000000u);

    label->setText(""); // the mask changes: nothing shows any more
    img = stage.render();
    int left = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x) left += img->getPixel32(x, y) != 0xFF000000u;
    EXPECT_EQ(left, 0);
}
