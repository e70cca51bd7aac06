/*
 * Draws small scenes on a Stage and checks chosen pixels of the rendered picture against colours
 * worked out by hand. A test builds shapes, bitmaps and containers, adds them in back-to-front
 * order, renders, and samples points well inside an area or just either side of an edge. Several
 * tests then change the scene and render the same Stage again, so that a result kept from the
 * earlier render would show up as a wrong colour. Where no backdrop is drawn, the expected colours
 * rely on the stage being opaque black unless backgroundColor is set.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "display_fixtures.h"
#include "platform/display/Filters.h"
#include "platform/display/Stage.h"

using namespace rt;
using testfx::nearPixel;
using testfx::rectShape;

namespace {

std::uint32_t px(const BitmapDataPtr& bd, int x, int y) { return bd->getPixel32(x, y); }

// A backdrop over the whole stage and one object on top with the given blend mode.
std::uint32_t blendOver(std::uint32_t below, std::uint32_t above, BlendMode mode, double aboveAlpha = 1) {
    Stage stage;
    stage.addChild(rectShape(0, 0, 880, 495, below));
    // Covers 10..30 on both axes, so the sample at (20, 20) is far from any antialiased edge. It
    // has to be added after the backdrop, because a blend mode works on what has already been
    // drawn.
    auto top = rectShape(10, 10, 20, 20, above, aboveAlpha);
    top->blendMode = mode;
    stage.addChild(top);
    return stage.render()->getPixel32(20, 20);
}

} // namespace

TEST(DisplayRender, SceneKeyPixels) {
    Stage stage;
    stage.backgroundColor = 0x231710;
    auto sky = std::make_shared<Shape>();
    // The quarter turn makes the gradient run down the 300-pixel height instead of across. At y
    // 260 it is 260/300 = 13/15 along, so red is 35 + 150 * 13/15 = 165, or 0xA5.
    sky->graphics.beginGradientFill(GradientType::Linear, {0x231710, 0xB9843F}, {1, 1}, {0, 255},
                                    Matrix::gradientBox(880, 300, M_PI / 2, 0, 0));
    sky->graphics.drawRect(0, 0, 880, 300);
    stage.addChild(sky);
    auto dune = std::make_shared<Shape>();
    dune->graphics.beginFill(0xD8B57A);
    dune->graphics.moveTo(0, 300);
    // The control point at y 200 pulls the curve up to y 250 at its middle. Near x 10 the dune
    // still starts at about y 298, which leaves the sky visible for the sample at y 260.
    dune->graphics.curveTo(440, 200, 880, 300);
    dune->graphics.lineTo(880, 495);
    dune->graphics.lineTo(0, 495);
    dune->graphics.endFill();
    stage.addChild(dune);
    auto sun = std::make_shared<Shape>();
    sun->graphics.lineStyle(4, 0x8C4A2B);
    sun->graphics.beginFill(0xF1E2C0);
    sun->graphics.drawCircle(0, 0, 40);
    sun->x = 700;
    sun->y = 100;
    stage.addChild(sun);
    // The fill colour covers the whole 2x2 picture and the two calls below darken one diagonal,
    // which gives a checker pattern. The crate and the scaled bitmap share this picture.
    auto tiles = std::make_shared<BitmapData>(2, 2, true, 0xFF5A3621);
    tiles->setPixel32(1, 0, 0xFF1E1610);
    tiles->setPixel32(0, 1, 0xFF1E1610);
    auto crate = std::make_shared<Container>();
    crate->graphics.beginBitmapFill(tiles, Matrix::scaling(5, 5));
    crate->graphics.drawRect(0, 0, 60, 40);
    crate->x = 100;
    crate->y = 400;
    // A local point (x, y) lands at (100 - y, 400 + x). The centre of stage pixel (99, 402) is
    // therefore local (2.5, 0.5), inside the first 5x5 cell, which has the lighter brown.
    crate->rotation = 90;
    stage.addChild(crate);
    auto pic = std::make_shared<Bitmap>(tiles);
    pic->scaleX = pic->scaleY = 10;
    pic->x = 300;
    pic->y = 380;
    stage.addChild(pic);

    auto img = stage.render();
    EXPECT_TRUE(img->savePNG(testfx::outPath("display_scene.png")));
    EXPECT_TRUE(nearPixel(px(img, 700, 100), 0xFFF1E2C0)); // sun centre
    EXPECT_TRUE(nearPixel(px(img, 700, 141), 0xFF8C4A2B)); // on the rim stroke (radius 40, 4 thick)
    // The sky's colour depends on y alone, so two pixels of one row must match exactly. A stroke
    // reaching too far would break the match.
    EXPECT_TRUE(nearPixel(px(img, 700, 150), px(img, 690, 150), 0)); // outside the rim: only sky
    EXPECT_TRUE(nearPixel(px(img, 440, 450), 0xFFD8B57A)); // dune
    EXPECT_TRUE(nearPixel(px(img, 440, 1), 0xFF231710, 3)); // the gradient starts dark at the top...
    EXPECT_TRUE(nearPixel(px(img, 10, 260), 0xFFA57639, 3)); // ...and is 13/15 of the way to ochre at y 260
    // Turned by 90 degrees, the crate spans x 60..100 and y 400..460.
    EXPECT_TRUE(nearPixel(px(img, 99, 402), 0xFF5A3621, 0));
    // x 55 lies left of the turned crate, so it must equal its plain dune neighbour. An unturned
    // crate would not reach it either; the check above, at x 99, is the one that proves the turn.
    EXPECT_TRUE(nearPixel(px(img, 55, 420), px(img, 50, 420), 0));
    // Unsmoothed bitmap scaled by 10: hard 10-pixel checker cells.
    EXPECT_EQ(px(img, 305, 385), 0xFF5A3621u);
    EXPECT_EQ(px(img, 315, 385), 0xFF1E1610u);
    // Pixels 309 and 310 sit either side of a cell edge. Any smoothing would mix the two browns
    // here.
    EXPECT_EQ(px(img, 309, 389), 0xFF5A3621u);
    EXPECT_EQ(px(img, 310, 389), 0xFF1E1610u);
}

TEST(DisplayRender, BlendModesAgainstHandComputedPixels) {
    struct Case {
        BlendMode mode;
        std::uint32_t below, above, expected;
    } cases[] = {
        {BlendMode::Normal, 0xFF204060, 0xFF806040, 0xFF806040},
        {BlendMode::Multiply, 0xFF804020, 0xFF8080FF, 0xFF402020}, // a*b/255
        {BlendMode::Screen, 0xFF804020, 0xFF808000, 0xFFC0A020}, // 255-(255-a)(255-b)/255
        {BlendMode::Add, 0xFF804020, 0xFFA04010, 0xFFFF8030}, // saturating sum
        {BlendMode::Subtract, 0xFF804020, 0xFFA02030, 0xFF002000}, // below - above, floored at 0
        {BlendMode::Difference, 0xFF804020, 0xFF20A020, 0xFF606000},
        {BlendMode::Lighten, 0xFF804020, 0xFF20A030, 0xFF80A030},
        {BlendMode::Darken, 0xFF804020, 0xFF20A030, 0xFF204020},
        {BlendMode::Invert, 0xFF804020, 0xFF123456, 0xFF7FBFDF}, // inverts what lies beneath
    };
    // Each case gets a fresh stage. The comparison is near rather than exact because the formulas
    // give fractions: Multiply of 0x80 by 0x80 is 128 * 128 / 255 = 64.25, expected as 0x40. Add
    // shows the clamp, as 0x80 + 0xA0 stops at 0xFF.
    for (auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        EXPECT_TRUE(nearPixel(blendOver(c.below, c.above, c.mode), c.expected));
    }
    // A half-transparent adder adds half of itself.
    EXPECT_TRUE(nearPixel(blendOver(0xFF404040, 0xFF808080, BlendMode::Add, 0.5), 0xFF808080));
}

// Both modes change the alpha of what the panel has drawn so far and must leave the stage beneath
// alone. If they acted on the stage directly, the blue backdrop would be cut as well and black
// would show.
TEST(DisplayRender, EraseAndAlphaWorkWithinTheirParent) {
    Stage stage;
    stage.addChild(rectShape(0, 0, 880, 495, 0x0000FF));
    auto panel = std::make_shared<Container>();
    panel->addChild(rectShape(0, 0, 100, 100, 0xFF0000));
    auto hole = rectShape(20, 20, 20, 20, 0xFFFFFF);
    hole->blendMode = BlendMode::Erase;
    panel->addChild(hole);
    // The white is not meant to appear; the 0.25 is what counts. Red keeps 255 * 0.25 = 64 (0x40)
    // and the blue behind fills in 255 * 0.75 = 191 (0xBF).
    auto fade = rectShape(60, 60, 20, 20, 0xFFFFFF, 0.25);
    fade->blendMode = BlendMode::Alpha;
    panel->addChild(fade);
    stage.addChild(panel);
    auto img = stage.render();
    EXPECT_EQ(px(img, 10, 10), 0xFFFF0000u); // the panel
    EXPECT_EQ(px(img, 30, 30), 0xFF0000FFu); // erased: the stage's blue shows through
    EXPECT_TRUE(nearPixel(px(img, 70, 70), 0xFF4000BF)); // a quarter of the red kept over blue
}

TEST(DisplayRender, AlphaMultipliesPerObjectButLayerGroups) {
    for (BlendMode mode : {BlendMode::Normal, BlendMode::Layer}) {
        Stage stage;
        stage.backgroundColor = 0xFFFFFF;
        auto group = std::make_shared<Container>();
        group->addChild(rectShape(0, 0, 40, 40, 0x000000));
        group->addChild(rectShape(20, 0, 40, 40, 0x000000));
        // In Normal mode the 0.5 goes to each square separately, so white falls to 0x80 under one
        // square and to 0x40 where both lie, at x 20..40. Layer first joins the squares at full
        // strength and then fades the result once, so the overlap stays 0x80.
        group->alpha = 0.5;
        group->blendMode = mode;
        stage.addChild(group);
        auto img = stage.render();
        EXPECT_TRUE(nearPixel(px(img, 10, 10), 0xFF808080));
        // Where the two overlap each half-dark square darkens again, unless grouped as a layer.
        EXPECT_TRUE(nearPixel(px(img, 30, 10), mode == BlendMode::Normal ? 0xFF404040 : 0xFF808080));
    }
}

TEST(DisplayRender, ColorTransformMakesSilhouettesOfShapesAndBitmaps) {
    Stage stage;
    stage.backgroundColor = 0xFFFFFF;
    auto holder = std::make_shared<Container>();
    holder->addChild(rectShape(0, 0, 20, 20, 0x3F7FA8));
    auto bd = std::make_shared<BitmapData>(20, 20, true, 0xFF5E8C4A);
    bd->setPixel32(5, 5, 0x00000000);
    auto pic = std::make_shared<Bitmap>(bd);
    pic->x = 40;
    holder->addChild(pic);
    // Set on the parent, the transform has to reach both children. It replaces their colour but
    // keeps their alpha, which is why the hole at (5, 5) of the picture still shows the white
    // stage at (45, 5).
    holder->colorTransform.setColor(0x8C4A2B);
    stage.addChild(holder);
    auto img = stage.render();
    EXPECT_EQ(px(img, 10, 10), 0xFF8C4A2Bu);
    EXPECT_EQ(px(img, 50, 10), 0xFF8C4A2Bu);
    EXPECT_EQ(px(img, 45, 5), 0xFFFFFFFFu); // a transparent pixel stays transparent
    // Changing the picture shows through the tinted copy.
    bd->fillRect({0, 0, 20, 20}, 0x00000000);
    // The first render has already tinted the picture, so reusing that tinted copy would leave
    // brown here instead of white.
    EXPECT_EQ(stage.render()->getPixel32(50, 10), 0xFFFFFFFFu);
}

TEST(DisplayRender, VectorMaskClipsDrawingAndIsNotShown) {
    Stage stage;
    auto content = std::make_shared<Container>();
    content->addChild(rectShape(0, 0, 200, 200, 0xFF0000));
    auto mask = rectShape(50, 50, 30, 30, 0x000000, 0.01); // the alpha of a vector mask does not matter
    stage.addChild(content);
    // The mask is added above the content on purpose. If it were drawn as an ordinary object, even
    // its 1% black would turn red 255 into about 252 and fail the exact check at (60, 60).
    stage.addChild(mask);
    content->setMask(mask);
    auto img = stage.render();
    EXPECT_EQ(px(img, 60, 60), 0xFFFF0000u);
    EXPECT_EQ(px(img, 40, 60), 0xFF000000u);
    EXPECT_EQ(px(img, 90, 90), 0xFF000000u);

    // A mask made of two pieces takes the offscreen path; both pieces let content through.
    auto two = std::make_shared<Shape>();
    two->graphics.beginFill(0);
    two->graphics.drawRect(0, 0, 10, 10);
    two->graphics.endFill();
    two->graphics.beginFill(0);
    two->graphics.drawCircle(150, 150, 10);
    stage.addChild(two);
    // This replaces the earlier mask. (60, 60) was visible through the old one and lies outside
    // both new pieces, so it must now be black.
    content->setMask(two);
    img = stage.render();
    EXPECT_EQ(px(img, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(px(img, 150, 150), 0xFFFF0000u);
    EXPECT_EQ(px(img, 60, 60), 0xFF000000u);
}

TEST(DisplayRender, CachedMaskWorksByAlpha) {
    Stage stage;
    auto texture = rectShape(0, 0, 100, 100, 0xD8B57A);
    auto holder = std::make_shared<Container>();
    holder->addChild(texture);
    auto maskLayer = std::make_shared<Container>();
    maskLayer->addChild(rectShape(10, 10, 20, 20, 0xFFFFFF, 1));
    maskLayer->addChild(rectShape(50, 10, 20, 20, 0xFFFFFF, 0.5));
    stage.addChild(holder);
    stage.addChild(maskLayer);
    holder->setMask(maskLayer);

    // As a vector mask both pieces let the texture through fully.
    auto img = stage.render();
    // The piece over this point has alpha 0.5, yet the texture comes through at full strength,
    // because a vector mask counts covered area and not alpha.
    EXPECT_EQ(px(img, 60, 20), 0xFFD8B57Au);
    // Cached on both sides, the half-transparent piece lets half through.
    holder->cacheAsBitmap = true;
    maskLayer->cacheAsBitmap = true;
    img = stage.render();
    EXPECT_EQ(px(img, 20, 20), 0xFFD8B57Au);
    // Half of 0xD8B57A over the black stage: 216 becomes 108 (0x6C), 181 about 91 (0x5B) and 122
    // becomes 61 (0x3D).
    EXPECT_TRUE(nearPixel(px(img, 60, 20), 0xFF6C5B3D));
    EXPECT_EQ(px(img, 40, 20), 0xFF000000u);
    // Adding to the mask shows at once.
    maskLayer->addChild(rectShape(10, 60, 10, 10, 0xFFFFFF));
    // The mask was cached by the render before, so the new piece shows here only if adding a child
    // renews that cache.
    EXPECT_EQ(stage.render()->getPixel32(15, 65), 0xFFD8B57Au);
}

TEST(DisplayRender, CacheAsBitmapIsNeverStale) {
    Stage stage;
    auto cached = std::make_shared<Container>();
    auto child = rectShape(0, 0, 10, 10, 0xFF0000);
    cached->addChild(child);
    auto bd = std::make_shared<BitmapData>(10, 10, true, 0xFF00FF00);
    auto pic = std::make_shared<Bitmap>(bd);
    pic->x = 50;
    cached->addChild(pic);
    cached->cacheAsBitmap = true;
    stage.addChild(cached);
    // This render fills the cache. Without it the changes below would have nothing stale to
    // expose, so each change is followed by its own render before the next one.
    EXPECT_EQ(stage.render()->getPixel32(5, 5), 0xFFFF0000u);

    child->x = 20; // a child moves
    auto img = stage.render();
    EXPECT_EQ(px(img, 5, 5), 0xFF000000u);
    EXPECT_EQ(px(img, 25, 5), 0xFFFF0000u);

    child->graphics.clear(); // its drawing changes
    child->graphics.beginFill(0x0000FF);
    child->graphics.drawRect(0, 0, 10, 10);
    EXPECT_EQ(stage.render()->getPixel32(25, 5), 0xFF0000FFu);

    bd->setPixel32(0, 0, 0xFFFFFFFF); // a viewed picture changes
    EXPECT_EQ(stage.render()->getPixel32(50, 0), 0xFFFFFFFFu);

    // The child sits at 20 inside the container, so its blue moves from x 25 to x 125. At alpha
    // 0.5 over black it reads 0x80.
    cached->x = 100; // the cached object itself moves by whole pixels
    cached->alpha = 0.5;
    img = stage.render();
    EXPECT_EQ(px(img, 25, 5), 0xFF000000u);
    EXPECT_TRUE(nearPixel(px(img, 125, 5), 0xFF000080));
}

TEST(DisplayRender, FiltersRunOnDevicePixelsAndMayGrowTheSurface) {
    // Paints a one-pixel red frame around whatever was drawn, into the margin it asks for.
    struct Outline : Filter {
        // Mutable because apply is const, yet has to record the scale it was given for the test to
        // read.
        mutable double seenScale = 0;
        mutable int calls = 0;
        // One pixel more on each side. Without this margin the frame would have no room, since
        // apply paints it outside the drawn shape.
        Rect grow(const Rect& r) const override { return {r.x - 1, r.y - 1, r.width + 2, r.height + 2}; }
        void apply(const BitmapData& src, BitmapData& dst, double scale) const override {
            seenScale = scale;
            ++calls;
            for (int y = 0; y < src.height(); ++y)
                for (int x = 0; x < src.width(); ++x) {
                    std::uint32_t p = src.getPixel32(x, y);
                    bool edge = false;
                    // Runs only for empty pixels and looks left, right, up and down but not
                    // diagonally, so the frame's corners stay clear. At the border it reads
                    // positions outside the picture, and these have to count as empty.
                    for (int d = -1; d <= 1 && !p; ++d)
                        edge = edge || (src.getPixel32(x + d, y) >> 24) || (src.getPixel32(x, y + d) >> 24);
                    dst.setPixel32(x, y, p ? p : edge ? 0xFFFF0000 : 0);
                }
        }
    };
    Stage stage;
    auto f = std::make_shared<Outline>();
    auto box = rectShape(0, 0, 10, 10, 0x00FF00);
    box->x = 100;
    box->y = 100;
    box->filters = {f};
    stage.addChild(box);
    // Twice the stage size, so the box covers device pixels 200..220. The frame is one device
    // pixel wide, not one stage pixel: 199 is red and 198 is already background.
    auto img = stage.render(1760, 990);
    EXPECT_EQ(f->seenScale, 2);
    EXPECT_EQ(px(img, 210, 210), 0xFF00FF00u);
    EXPECT_EQ(px(img, 199, 210), 0xFFFF0000u);
    EXPECT_EQ(px(img, 198, 210), 0xFF000000u);
}

TEST(DisplayRender, RenderToScalesAndLetterboxes) {
    Stage stage;
    stage.addChild(rectShape(0, 0, 880, 495, 0xD8B57A));
    auto line = std::make_shared<Shape>();
    line->graphics.lineStyle(0, 0x000000); // hairline: one device pixel at any scale
    line->graphics.moveTo(100, 100);
    line->graphics.lineTo(200, 100);
    stage.addChild(line);

    auto full = stage.render(1920, 1080); // 16:9 like the stage: no bars
    EXPECT_EQ(px(full, 0, 0), 0xFFD8B57Au);
    EXPECT_EQ(px(full, 1919, 1079), 0xFFD8B57Au);
    int dark = 0;
    // The line at stage y 100 lands near device row 218, inside this window. Column 330 is about
    // stage x 151, between the line's ends. The backdrop's blue is 0x7A and the line's is 0, so a
    // blue below 0x40 marks a row as line.
    for (int y = 210; y < 226; ++y) dark += (px(full, 330, y) & 0xFF) < 0x40;
    EXPECT_EQ(dark, 1);

    // The width allows a picture 1080 high, which leaves 120 rows, or 60 for each bar. Row 70 is
    // therefore just inside the picture.
    auto tall = stage.render(1920, 1200); // bars above and below
    EXPECT_EQ(px(tall, 960, 10), 0xFF000000u);
    EXPECT_EQ(px(tall, 960, 1190), 0xFF000000u);
    EXPECT_EQ(px(tall, 960, 70), 0xFFD8B57Au);
    auto wide = stage.render(1000, 300); // bars left and right
    EXPECT_EQ(px(wide, 10, 150), 0xFF000000u);
    EXPECT_EQ(px(wide, 500, 150), 0xFFD8B57Au);
    Matrix fit = Stage::fitTransform(1000, 300);
    EXPECT_NEAR(fit.a, 300.0 / 495, 1e-12);
    EXPECT_EQ(fit.ty, 0);
    // The picture is 880 * 300/495 = 533.33 wide, which leaves 233.33 on each side. The offset is
    // rounded to 233 so that the picture starts on a whole device pixel.
    EXPECT_EQ(fit.tx, std::floor((1000 - 880 * fit.a) / 2 + 0.5));
}

TEST(DisplayRender, StrokeWidthFollowsItsScaleMode) {
    // Measures a stroke's thickness by counting the rows darker than half grey in one column that
    // crosses the line. The scale enlarges the shape, while device enlarges the whole output, so
    // the two effects can be told apart.
    auto widthAt = [](LineScaleMode mode, double scale, int device) {
        Stage stage;
        stage.backgroundColor = 0xFFFFFF;
        auto s = std::make_shared<Shape>();
        s->graphics.lineStyle(2, 0x000000, 1, mode);
        s->graphics.moveTo(0, 10);
        s->graphics.lineTo(50, 10);
        s->scaleX = s->scaleY = scale;
        stage.addChild(s);
        auto img = stage.render(880 * device, 495 * device);
        int dark = 0;
        // The line lies at row 10 * scale * device, a quarter of the way down the scanned range,
        // so a thickened stroke still fits inside it.
        for (int y = 0; y < 40 * device * scale; ++y) dark += (img->getPixel32(20 * device, y) & 0xFF) < 0x80;
        return dark;
    };
    EXPECT_EQ(widthAt(LineScaleMode::Normal, 3, 1), 6);
    EXPECT_EQ(widthAt(LineScaleMode::None, 3, 1), 2); // the object's scale does not thicken it...
    EXPECT_EQ(widthAt(LineScaleMode::None, 3, 2), 4); // ...the stage's does
}

TEST(DisplayRender, RadialGradientAndRealGlowFilter) {
    Stage stage;
    auto disc = std::make_shared<Shape>();
    // The box is centred on the shape's origin and gives the gradient a radius of 50, matching the
    // circle. A point 25 out is half way, hence mid grey. The tolerances allow for pixel centres:
    // the middle pixel's centre is about 0.7 from the origin, which gives roughly 251 rather than
    // 255.
    disc->graphics.beginGradientFill(GradientType::Radial, {0xFFFFFF, 0x000000}, {1, 1}, {0, 255},
                                     Matrix::gradientBox(100, 100, 0, -50, -50));
    disc->graphics.drawCircle(0, 0, 50);
    disc->x = 100;
    disc->y = 100;
    stage.addChild(disc);
    auto glowing = rectShape(0, 0, 20, 20, 0x3F7FA8);
    glowing->x = 300;
    glowing->y = 100;
    glowing->filters = {std::make_shared<GlowFilter>(0xC0392B, 1, 8, 8, 2, 1)};
    stage.addChild(glowing);
    auto img = stage.render();
    EXPECT_TRUE(nearPixel(px(img, 100, 100), 0xFFFFFFFF, 4)); // centre: first stop
    EXPECT_TRUE(nearPixel(px(img, 125, 100), 0xFF808080, 6)); // half way out
    // Exact, because the glow must lie around the object and not tint it.
    EXPECT_EQ(px(img, 310, 110), 0xFF3F7FA8u); // the object itself
    // Two pixels left of the box. The glow is partly faded here, so the checks ask for clear red
    // and little blue instead of a fixed colour; the box's own blue, 0xA8, would fail them.
    std::uint32_t halo = px(img, 298, 110); // just outside: reddish glow
    EXPECT_GT((halo >> 16) & 0xFF, 0x40u);
    EXPECT_LT(halo & 0xFF, 0x20u);
    EXPECT_EQ(px(img, 280, 110), 0xFF000000u); // beyond the glow's reach
}
