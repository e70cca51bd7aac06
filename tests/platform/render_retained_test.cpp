// The stage repaints only what changed since the last frame: a frame painted that way must
// match, pixel for pixel, the same frame painted whole.

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/display/Filters.h"
#include "platform/text/TextField.h"
#include "tests/platform/display_fixtures.h"

namespace {

using testfx::rectShape;

// A panel much like the game's: a textured background clipped by a rectangle, light and
// dark layers in Screen and Multiply, texts printed through an alpha mask, a glowing
// button, a rotated icon and a text line.
struct Scene {
    // Parts that a mutation changes are members, so it can reach them by name after the first
    // frames are painted. Objects no mutation touches are locals of the constructor.
    rt::Stage stage;
    rt::ContainerPtr panel = std::make_shared<rt::Container>();
    rt::BitmapPtr texture, light, dark, icon;
    rt::ShapePtr clip = rectShape(0, 0, 600, 360, 0);
    rt::ShapePtr box = rectShape(40, 40, 120, 60, 0xC08040);
    // Overlaps box from 100 to 160 across and 70 to 100 down. Changing the order, blend mode or
    // alpha of either therefore alters pixels they share.
    rt::ShapePtr other = rectShape(100, 70, 120, 60, 0x4060C0, 0.8);
    rt::ContainerPtr button = std::make_shared<rt::Container>();
    rt::BitmapPtr foreground;
    rt::ContainerPtr letters = std::make_shared<rt::Container>();
    std::shared_ptr<rt::TextField> printed = std::make_shared<rt::TextField>();
    std::shared_ptr<rt::TextField> line = std::make_shared<rt::TextField>();
    rt::ContainerPtr rows = std::make_shared<rt::Container>(); // a list scrolled in a window
    // Shows 180 to 260 of a list that runs from 150 to 322, so scrolling brings rows in at one
    // edge and takes them out at the other.
    rt::ShapePtr window = rectShape(20, 180, 160, 80, 0);
    rt::ShapePtr outline = std::make_shared<rt::Shape>(); // a thick frame and a hairline zigzag
    rt::ContainerPtr tinted = std::make_shared<rt::Container>(); // a Multiply layer of several shapes
    rt::ShapePtr tint = rectShape(330, 220, 90, 50, 0xA0C0E0);
    std::shared_ptr<rt::BlurFilter> tintBlur = std::make_shared<rt::BlurFilter>(2, 2);
    rt::ContainerPtr stencil = std::make_shared<rt::Container>(); // a mask of two parts
    rt::ShapePtr stencilPart = rectShape(505, 85, 20, 20, 0);
    // Kept as a member as well as in the button's filter list. Editing it changes the button's
    // look without assigning anything on the button.
    std::shared_ptr<rt::GlowFilter> glow = std::make_shared<rt::GlowFilter>(0xFFD070, 0.8, 6, 6, 2, 2);
    // A turned and scaled group of nested layers in the modes with our own loops, one of them
    // cached, with shadows and blurs whose margins reach past their objects.
    rt::ContainerPtr nest = std::make_shared<rt::Container>();
    rt::ShapePtr shadowed = rectShape(0, 0, 40, 30, 0x80A040);
    std::shared_ptr<rt::DropShadowFilter> shadow =
        std::make_shared<rt::DropShadowFilter>(9, 45, 0x000000, 0.7, 5, 5, 1, 2);
    rt::ContainerPtr inner = std::make_shared<rt::Container>(); // cached, Hardlight
    rt::ShapePtr innerPart = rectShape(0, 0, 30, 20, 0xD06030);
    rt::ShapePtr overlaid = rectShape(30, 40, 50, 22, 0xE0E0E0, 0.7);
    rt::ShapePtr lightened = rectShape(-20, 60, 40, 20, 0x3080F0);
    rt::ShapePtr darkened = rectShape(50, -10, 30, 30, 0x402010, 0.6);
    rt::ShapePtr blurred = rectShape(90, 30, 16, 16, 0xF0F040);
    // Covers -30 to 120 across and -20 to 90 down in the group's own coordinates. The edge picture
    // starts at 104 and is 37.5 wide, so the mask cuts through it.
    rt::ShapePtr nestMask = rectShape(-30, -20, 150, 110, 0);
    rt::BitmapPtr turnedPicture; // smoothed, under the turned group: sampled alike from any repaint edge
    rt::ShapePtr overPicture = rectShape(0, 0, 8, 8, 0x20A0F0); // a small thing that cuts across it
    rt::BitmapPtr edgePicture; // smoothed and scaled, across the turned group's mask edge
    rt::ShapePtr overEdge = rectShape(0, 0, 6, 6, 0xF040A0);
    rt::BitmapPtr tintedPicture; // scaled, not turned, seen through a colour transform
    rt::ShapePtr overTinted = rectShape(0, 0, 7, 7, 0x40F0A0);

    // Grain over a base colour.
    static std::shared_ptr<rt::BitmapData> noise(int w, int h, unsigned seed, unsigned base = 0x604830) {
        auto bd = std::make_shared<rt::BitmapData>(w, h, false, 0xFF000000u);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The product wraps in unsigned arithmetic and its top byte is the grain, 0 to
                // 255. The same seed gives the same picture in every run.
                unsigned v = (x * 7 + y * 13 + seed) * 2654435761u >> 24;
                // The grain adds at most 63, 51 and 42 to red, green and blue. A base must leave
                // that much room or a channel spills into the next: the brightest red used here,
                // 0xC0, ends at exactly 255.
                bd->setPixel32(x, y,
                               0xFF000000u | ((base >> 16 & 0xFF) + v / 4) << 16 | ((base >> 8 & 0xFF) + v / 5) << 8 |
                                   ((base & 0xFF) + v / 6));
            }
        return bd;
    }

    static std::shared_ptr<rt::TextField> text(const std::string& s, double size, unsigned colour) {
        auto f = std::make_shared<rt::TextField>();
        rt::TextFormat fmt;
        fmt.size = size;
        fmt.color = colour;
        f->setDefaultTextFormat(fmt);
        f->setAutoSize(rt::TextFieldAutoSize::Left);
        f->setText(s);
        return f;
    }

    // How the whole panel is placed, so every change also happens under a transform.
    enum class Pose { flat, scaled, tilted };

    // Builds and links the parts, then adds them in painting order, and poses the panel last. The
    // positions in the body are the panel's own, so they hold for all three poses.
    explicit Scene(Pose pose) {
        stage.addChild(panel);
        panel->x = 30;
        panel->y = 20;
        // At (-17, -11) this 640 by 400 picture reaches past the 600 by 360 clip on all sides, so
        // the visible edges are the clip's.
        texture = std::make_shared<rt::Bitmap>(noise(640, 400, 1), true);
        texture->x = -17;
        texture->y = -11;
        texture->setMask(clip);
        light = std::make_shared<rt::Bitmap>(std::make_shared<rt::BitmapData>(600, 360, true, 0));
        dark = std::make_shared<rt::Bitmap>(std::make_shared<rt::BitmapData>(600, 360, true, 0));
        // One row is painted in each layer, the top one in light and the bottom one in dark. The
        // layers span the whole panel while nearly all of it stays transparent.
        for (int i = 0; i < 600; ++i) {
            light->bitmapData->setPixel32(i, 0, 0x44FFFFFF);
            dark->bitmapData->setPixel32(i, 359, 0x88000000);
        }
        light->blendMode = rt::BlendMode::Screen;
        dark->blendMode = rt::BlendMode::Multiply;
        foreground = std::make_shared<rt::Bitmap>(noise(620, 380, 7, 0xC0B040), true);
        foreground->x = -9;
        foreground->y = -5;
        // Foreground and letters are both cached as bitmaps, for masking by the letters' alpha. A
        // later change to the text therefore shows in the foreground.
        foreground->cacheAsBitmap = true;
        letters->cacheAsBitmap = true;
        printed = text("THE WELLS", 22, 0xFFFFFF);
        printed->x = 200;
        printed->y = 12;
        letters->addChild(printed);
        auto more = text("SUPPLIES", 13, 0xFFFFFF);
        more->x = 300;
        more->y = 200;
        letters->addChild(more);
        foreground->setMask(letters);
        button->graphics.beginFill(0x705030);
        button->graphics.drawRoundRect(0, 0, 110, 30, 8);
        button->x = 420;
        button->y = 280;
        button->filters = {glow};
        icon = std::make_shared<rt::Bitmap>(noise(24, 24, 3, 0x3050A0));
        icon->x = 500;
        icon->y = 80;
        icon->rotation = 20;
        line = text("WATER: 40", 14, 0xF1E2C0);
        line->x = 250;
        line->y = 120;
        // Rows are 18 high and 22 apart, leaving gaps of 4. The colour steps up without a carry
        // between channels: the eighth row is 0xBC9048.
        for (int i = 0; i < 8; ++i) rows->addChild(rectShape(24, 150 + 22 * i, 150, 18, 0x302010 + 0x141008 * i));
        rows->setMask(window);
        outline->graphics.lineStyle(6, 0x201008);
        outline->graphics.drawRoundRect(230, 260, 80, 50, 10);
        outline->graphics.lineStyle(0, 0xF0F0F0);
        outline->graphics.moveTo(240, 330);
        // Goes from 240 to 312 in steps of 12, between 300 and 330. The slanted hairlines pass
        // through many pixels at partial coverage, where a wrong repaint edge would show.
        for (int i = 1; i <= 6; ++i) outline->graphics.lineTo(240 + 12 * i, i % 2 ? 300 : 330);
        tinted->addChild(tint);
        tint->filters = {tintBlur};
        tinted->addChild(rectShape(360, 250, 60, 40, 0xE0A040));
        tinted->blendMode = rt::BlendMode::Multiply;
        // The two parts overlap by one unit, from 505 to 506, and together mask the turned icon.
        // Moving the second part changes what shows of an icon that was not itself touched.
        stencil->addChild(rectShape(488, 74, 18, 40, 0));
        stencil->addChild(stencilPart);
        icon->setMask(stencil);
        tintedPicture = std::make_shared<rt::Bitmap>(noise(30, 20, 5, 0x806040), true);
        tintedPicture->x = 170;
        tintedPicture->y = 300;
        tintedPicture->scaleX = 1.7;
        tintedPicture->scaleY = 1.35;
        // Colour changes on top of scaling, so this picture can't be copied straight from its
        // pixels.
        tintedPicture->colorTransform.redMultiplier = 0.6;
        tintedPicture->colorTransform.blueOffset = 30;
        // Lies inside the picture, which spans 170 to 221 by 300 to 327. It is still inside after
        // its mutation moves it by 11, so the repaint always cuts through the scaled pixels.
        overTinted->x = 175;
        overTinted->y = 305;
        // This order is the painting order, later ones on top. Masks are children too, so they
        // follow the panel's transform. Box is at index 4 and other at 5, which is where the
        // addition mutation puts its new shape.
        for (rt::DisplayObjectPtr o : std::vector<rt::DisplayObjectPtr>{
                 texture, clip, light, dark, box, other, outline, rows, window, tinted, button, icon, stencil, line,
                 foreground, letters, tintedPicture, overTinted})
            panel->addChild(o);

        nest->x = 440;
        nest->y = 150;
        // Turned and scaled unevenly, so a child with a rotation of its own ends up sheared, and
        // its bounds on the stage differ from its own.
        nest->rotation = 14;
        nest->scaleX = 1.3;
        nest->scaleY = 0.8;
        shadowed->filters = {shadow};
        inner->x = 10;
        inner->y = 35;
        inner->addChild(innerPart);
        // A turned, stretched part inside the cached group, so the cached image holds slanted
        // edges even before any mutation.
        auto turnedPart = rectShape(0, 0, 18, 18, 0x30D0A0);
        turnedPart->x = 40;
        turnedPart->rotation = 30;
        turnedPart->scaleY = 1.5;
        inner->addChild(turnedPart);
        inner->blendMode = rt::BlendMode::Hardlight;
        inner->cacheAsBitmap = true;
        overlaid->blendMode = rt::BlendMode::Overlay;
        lightened->blendMode = rt::BlendMode::Lighten;
        darkened->blendMode = rt::BlendMode::Darken;
        // Blend mode and filter on one object: the blur's margin has to be blended with the
        // backdrop as well.
        blurred->blendMode = rt::BlendMode::Difference;
        blurred->filters = {std::make_shared<rt::BlurFilter>(7, 7, 2)};
        turnedPicture = std::make_shared<rt::Bitmap>(noise(28, 18, 11, 0x508060), true);
        turnedPicture->x = 78;
        turnedPicture->y = 66;
        turnedPicture->rotation = -7;
        overPicture->x = 86;
        overPicture->y = 70;
        edgePicture = std::make_shared<rt::Bitmap>(noise(30, 24, 13, 0x705040), true);
        edgePicture->x = 104;
        edgePicture->y = 74;
        edgePicture->scaleX = edgePicture->scaleY = 1.25;
        overEdge->x = 112;
        overEdge->y = 82;
        // Each small shape follows the picture it crosses and so lies above it. Moving one
        // uncovers part of the picture, which must then be sampled as before.
        for (rt::DisplayObjectPtr o :
             std::vector<rt::DisplayObjectPtr>{shadowed, inner, overlaid, lightened, darkened, blurred, turnedPicture,
                                               overPicture, edgePicture, overEdge, nestMask})
            nest->addChild(o);
        nest->setMask(nestMask);
        panel->addChild(nest);
        // The flat pose has no branch and keeps the position set at the top.
        if (pose == Pose::scaled) {
            panel->scaleX = 0.85;
            panel->scaleY = 1.1;
            panel->x = 60;
        } else if (pose == Pose::tilted) {
            // Two degrees are enough to move straight edges off the pixel grid, so nearly all of
            // them are antialiased.
            panel->rotation = 2;
            panel->x = 45;
        }
    }
};

// Not a whole stage size, so the stage is scaled by a fraction and letterboxed.
constexpr int width = 1000, height = 600;

// The frame painted whole, from nothing: no offscreen layer kept from earlier frames.
rt::BitmapDataPtr paintedWhole(rt::Stage& stage, int w = width, int h = height) {
    // A std::function, because a plain lambda can't call itself by name. It walks the children,
    // and the scene's masks are reached too since they are in the tree.
    std::function<void(rt::DisplayObject&)> drop = [&](rt::DisplayObject& o) {
        o.renderCache.reset();
        if (auto* c = dynamic_cast<rt::Container*>(&o))
            for (auto& ch : c->children()) drop(*ch);
    };
    drop(stage);
    return stage.render(w, h);
}

// Counts pixels that differ in any bit, with no tolerance. The loops run over the size of a, so b
// must be at least as large.
int differing(const rt::BitmapData& a, const rt::BitmapData& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            n += a.getPixel32(x, y) != b.getPixel32(x, y);
        }
    return n;
}

// One change made between two frames. The name becomes part of a test name, so it holds letters,
// digits and underscores.
struct Mutation {
    const char* name;
    std::function<void(Scene&)> apply;
};

const std::vector<Mutation> mutations = {
    {"move", [](Scene& s) { s.box->x += 37.5; }},
    {"stroke_moved",
     [](Scene& s) {
         // Fractional offsets, so both the thick frame and the hairline land between pixels at new
         // places.
         s.outline->x = 10.3;
         s.outline->y = -4.6;
     }},
    {"recolour",
     [](Scene& s) {
         // Redraws the same rectangle in another colour. The bounds don't change, so a check that
         // compared bounds alone would miss it.
         s.box->graphics.clear();
         s.box->graphics.beginFill(0x30A050);
         s.box->graphics.drawRect(40, 40, 120, 60);
     }},
    {"text", [](Scene& s) { s.line->setText("WATER: 41"); }},
    {"masked_text", [](Scene& s) { s.printed->setText("THE SEVEN WELLS"); }},
    {"visibility", [](Scene& s) { s.other->visible = false; }},
    {"filter_added", [](Scene& s) { s.box->filters = {std::make_shared<rt::BlurFilter>(4, 4)}; }},
    {"filter_edited", [](Scene& s) { s.glow->blurX = 14; }},
    {"filter_removed", [](Scene& s) { s.button->filters.clear(); }},
    {"mask_moved", [](Scene& s) { s.clip->x = 60; }},
    {"alpha_mask_moved", [](Scene& s) { s.letters->y = 30; }},
    {"mask_removed", [](Scene& s) { s.foreground->setMask(nullptr); }},
    {"blend_mode", [](Scene& s) { s.other->blendMode = rt::BlendMode::Difference; }},
    {"blend_group_content",
     [](Scene& s) {
         // Changes a blurred shape inside a Multiply group, keeping its rectangle. The change has
         // to be noticed through both the filter and the group around it.
         s.tint->graphics.clear();
         s.tint->graphics.beginFill(0x40E080);
         s.tint->graphics.drawRect(330, 220, 90, 50);
     }},
    {"nested_filter_edited", [](Scene& s) { s.tintBlur->blurX = 9; }},
    {"mask_part_moved", [](Scene& s) { s.stencilPart->x = 8; }},
    {"blend_layer_painted",
     [](Scene& s) {
         // Writes into the pixels behind a bitmap. No property of the displayed object changes, so
         // the stage has to notice the picture's own change.
         s.light->bitmapData->fillRect({100, 100, 50, 20}, 0x80FFFFFF);
     }},
    {"scroll", [](Scene& s) { s.rows->y -= 15; }},
    {"removal", [](Scene& s) { s.panel->removeChild(s.icon); }},
    {"addition", [](Scene& s) { s.panel->addChildAt(rectShape(300, 250, 40, 40, 0xFF00FF), 5); }},
    {"reorder", [](Scene& s) { s.panel->swapChildren(s.box, s.other); }},
    {"alpha", [](Scene& s) { s.other->alpha = 0.3; }},
    {"colour_transform", [](Scene& s) { s.icon->colorTransform.redMultiplier = 0.2; }},
    {"parent_colour", [](Scene& s) { s.panel->colorTransform.blueOffset = 40; }},
    {"cache_on", [](Scene& s) { s.button->cacheAsBitmap = true; }},
    {"cache_off", [](Scene& s) { s.foreground->cacheAsBitmap = false; }},
    {"rotate", [](Scene& s) { s.icon->rotation = 65; }},
    {"scale_panel", [](Scene& s) { s.panel->scaleX = 0.9; }},
    {"background", [](Scene& s) { s.stage.backgroundColor = 0x203040; }},
    {"shadow_moved", [](Scene& s) { s.shadowed->y += 6; }},
    {"shadow_edited", [](Scene& s) { s.shadow->distance = 16; }},
    {"cached_child_turned", [](Scene& s) { s.innerPart->rotation = 25; }},
    {"cached_blend_moved", [](Scene& s) { s.inner->x = 25; }},
    {"overlay_hidden", [](Scene& s) { s.overlaid->visible = false; }},
    {"lighten_recoloured", [](Scene& s) { s.lightened->colorTransform.greenOffset = 90; }},
    {"darken_to_difference", [](Scene& s) { s.darkened->blendMode = rt::BlendMode::Difference; }},
    {"blurred_moved", [](Scene& s) { s.blurred->x = -30; }},
    {"nest_turned", [](Scene& s) { s.nest->rotation = 40; }},
    {"nest_mask_scaled", [](Scene& s) { s.nestMask->scaleX = 0.6; }},
    {"across_turned_picture", [](Scene& s) { s.overPicture->x += 6; }},
    {"across_mask_edge", [](Scene& s) { s.overEdge->x += 9; }},
    {"across_tinted_picture", [](Scene& s) { s.overTinted->x += 11; }},
};

// One test: a pose, a window size and a mutation.
struct Change {
    Scene::Pose pose;
    int width, height;
    Mutation mutation;
    std::string name() const {
        // Indexed by the value of Pose, so the entries must keep the enum's order and a new pose
        // needs one here.
        static const char* poses[] = {"flat_", "turned_", "tilted_"};
        // ::width is the constant, past the member of the same name. The usual width is left out:
        // a tilted move at 1280 is "tilted_1280_move". Without the width, the three tilted sizes
        // would share one name, and GoogleTest requires unique names.
        return poses[int(pose)] + (width == ::width ? "" : std::to_string(width) + "_") + mutation.name;
    }
};

// Makes GoogleTest print the short name for a failing parameter.
void PrintTo(const Change& c, std::ostream* os) { *os << c.name(); }

// The tilted panel at window sizes where repaint edges cut its edges at other places.
std::vector<Change> changes() {
    struct Placing {
        Scene::Pose pose;
        int width, height;
    };
    std::vector<Change> out;
    for (auto [pose, w, h] : {Placing{Scene::Pose::flat, width, height}, Placing{Scene::Pose::scaled, width, height},
                              Placing{Scene::Pose::tilted, width, height}, Placing{Scene::Pose::tilted, 1280, 720},
                              Placing{Scene::Pose::tilted, 1920, 1080}})
        for (auto& m : mutations) out.push_back({pose, w, h, m});
    return out;
}

class RetainedRender : public ::testing::TestWithParam<Change> {};

TEST_P(RetainedRender, IncrementalFrameMatchesWholeRepaint) {
    const Mutation& mutation = GetParam().mutation;
    const std::string name = GetParam().name();
    Scene scene(GetParam().pose);
    rt::BitmapData frame(GetParam().width, GetParam().height, true, 0xFF000000u);
    // Drawn twice before the change: the first call paints everything, the second must find
    // nothing to do. From then on frame holds the old picture for the stage to update.
    scene.stage.renderTo(frame);
    scene.stage.renderTo(frame);
    EXPECT_TRUE(scene.stage.lastRepaint().width == 0) << "a still frame paints nothing";
    mutation.apply(scene);
    // Paints over the old picture. Anything the stage fails to repaint stays there as stale
    // pixels, which the comparison finds.
    scene.stage.renderTo(frame);
    // Taken from the same stage after the mutation, so both pictures show the same state and
    // differ only in how they were painted.
    auto whole = paintedWhole(scene.stage, frame.width(), frame.height());
    int bad = differing(frame, *whole);
    if (bad) {
        // Both pictures are written when they differ, so the stale area can be seen.
        frame.savePNG(testfx::outPath("render_retained_" + name + "_incremental.png"));
        whole->savePNG(testfx::outPath("render_retained_" + name + "_whole.png"));
    }
    EXPECT_EQ(bad, 0) << name;
    // And the frame after it, with nothing changed again, stays the same.
    scene.stage.renderTo(frame);
    // In between, paintedWhole() threw away the offscreen layers and drew into another picture.
    // Neither may upset the next update of this frame.
    EXPECT_EQ(differing(frame, *whole), 0) << name;
}

INSTANTIATE_TEST_SUITE_P(Mutations, RetainedRender, ::testing::ValuesIn(changes()),
                         [](const auto& info) { return info.param.name(); });

// Several changes in one frame, far apart, and several frames in a row.
TEST(RetainedRenderSequence, ManyFramesStayExact) {
    Scene scene(Scene::Pose::flat);
    rt::BitmapData frame(width, height, true, 0xFF000000u);
    scene.stage.renderTo(frame);
    for (int i = 0; i < 8; ++i) {
        scene.box->x = 40 + i * 13;
        scene.line->setText("WATER: " + std::to_string(40 + i));
        // Runs at 0, 3 and 6, where the text alternates: "THE OLD WELLS", "THE WELLS", "THE OLD
        // WELLS". The masked text thus changes less often than the other parts.
        if (i % 3 == 0) scene.printed->setText(i % 2 ? "THE WELLS" : "THE OLD WELLS");
        scene.icon->rotation = i * 10;
        scene.stage.renderTo(frame);
        auto whole = paintedWhole(scene.stage);
        // Stops at the first bad frame. Stale pixels would stay in the picture and make the later
        // frames fail as well.
        ASSERT_EQ(differing(frame, *whole), 0) << "frame " << i;
    }
    frame.savePNG(testfx::outPath("render_retained_sequence.png"));
}

// A small change repaints about its own area; a picture written by someone else meanwhile
// is painted whole again.
TEST(RetainedRenderArea, SmallChangePaintsLittleAndForeignWritesPaintAll) {
    Scene scene(Scene::Pose::flat);
    rt::BitmapData frame(width, height, true, 0xFF000000u);
    scene.stage.renderTo(frame);
    // One digit changes, so little more than the text line should need painting.
    scene.line->setText("WATER: 41");
    scene.stage.renderTo(frame);
    rt::Rect r = scene.stage.lastRepaint();
    EXPECT_GT(r.width * r.height, 0);
    // The limit is 1000 * 600 / 20 = 30000 pixels, a twentieth of the frame. The check before it
    // makes sure something was painted at all.
    EXPECT_LT(r.width * r.height, width * height / 20.0);
    // Two changes far apart go up as two rectangles, not as the one that spans them both.
    scene.box->x += 4;
    // The button sits to the lower right of the box with a wide still area between them.
    scene.button->y -= 3;
    scene.stage.renderTo(frame);
    const auto& areas = scene.stage.lastRepaintAreas();
    ASSERT_GE(areas.size(), 2u);
    double painted = 0;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        painted += areas[i].width * areas[i].height;
        // No two rectangles may overlap. The shared part would be painted twice and counted twice
        // in the sum.
        for (std::size_t j = i + 1; j < areas.size(); ++j) EXPECT_TRUE(areas[i].intersected(areas[j]).isEmpty());
    }
    r = scene.stage.lastRepaint();
    // lastRepaint() spans all the rectangles, so this shows that at least half of that span was
    // left alone.
    EXPECT_LT(painted, r.width * r.height / 2);
    EXPECT_EQ(differing(frame, *paintedWhole(scene.stage)), 0);
    // Writes to the frame behind the stage's back. The kept picture can no longer be relied on, so
    // the next repaint must cover the full size though nothing in the scene changed.
    frame.fillRect({0, 0, 50, 50}, 0xFFFF0000u);
    scene.stage.renderTo(frame);
    r = scene.stage.lastRepaint();
    EXPECT_EQ(r.width, width);
    EXPECT_EQ(r.height, height);
    EXPECT_EQ(differing(frame, *paintedWhole(scene.stage)), 0);
}

} // namespace

// A view scrolling every frame beside a small instrument that changes: the instrument is
// its own rectangle, so the still panel between them is not painted again, and the frame
// still matches one painted whole.
TEST(RetainedRenderArea, AWideChangeDoesNotTakeInASmallOneBesideIt) {
    rt::Stage stage;
    auto view = std::make_shared<rt::Container>();
    // 900 wide under a mask of 600. After moving left by 6 it still reaches past the mask, so the
    // view never shows an empty edge.
    auto ground = std::make_shared<rt::Bitmap>(Scene::noise(900, 500, 3));
    view->addChild(ground);
    auto viewMask = rectShape(0, 0, 600, rt::stageHeight, 0);
    stage.addChild(viewMask);
    stage.addChild(view);
    view->setMask(viewMask);
    auto panel = std::make_shared<rt::Bitmap>(Scene::noise(280, rt::stageHeight, 9, 0x403020));
    panel->x = 600;
    stage.addChild(panel);
    // Drawn around its own origin, with the foot at (0, 0), so a rotation swings it about the
    // point (720, 300).
    auto needle = rectShape(-2, -16, 4, 16, 0xE0D0A0);
    needle->x = 720;
    needle->y = 300;
    stage.addChild(needle);
    rt::BitmapData frame(width, height, true, 0xFF000000u);
    stage.renderTo(frame);
    for (int i = 1; i <= 3; ++i) {
        // Small steps, but all of the view's visible area changes, up to the mask's edge at 600.
        ground->x = -2.0 * i;
        needle->rotation = 10.0 * i;
        stage.renderTo(frame);
        const auto& areas = stage.lastRepaintAreas();
        ASSERT_GE(areas.size(), 2u) << "frame " << i;
        // Stage units become pixels by 1000 / 880: 600 falls at about 682 and 690 at about 784. An
        // area that starts before the first and ends after the second would cover the still panel
        // between view and needle.
        for (auto& a : areas)
            EXPECT_FALSE(a.x < 600 * width / 880.0 && a.right() > 690 * width / 880.0) << "frame " << i;
    }
    // Checked once, after three updates of the same frame, so an error left by any of them that
    // was not painted over still shows.
    EXPECT_EQ(differing(frame, *paintedWhole(stage)), 0);
}

// A lamp blinking beside a flip card's two rounded halves on a stage scaled to a 1080 screen:
// the lamp's repaint rectangle ends a pixel or two into the cards' curved corners, and the
// pixels there come out as a whole repaint paints them.
TEST(RetainedRenderArea, ARepaintEdgeThroughCurvedCornersLeavesThemExact) {
    constexpr int w = 1920, h = 1080;
    rt::Stage stage;
    stage.backgroundColor = 0xC0A080;
    // The halves are 11 high and meet at y 397: one covers 386 to 397, the other 397 to 408. The
    // width of 26.2 puts the right edge between pixels.
    for (double top : {-11.0, 0.0}) {
        auto half = std::make_shared<rt::Shape>();
        half->graphics.beginFill(top < 0 ? 0x322A21 : 0x2A231B);
        half->graphics.drawRoundRect(0, top, 26.2, 11, 4, 4);
        half->graphics.endFill();
        half->x = 809;
        half->y = 397;
        stage.addChild(half);
    }
    // Right edges whose repaint ends one and three pixels into the card, by the corners.
    for (double right : {808.0, 808.9})
        for (double y : {383.0, 393.0, 403.0}) {
            auto lamp = rectShape(right - 8, y, 8, 7, 0x205020);
            stage.addChild(lamp);
            // A new frame for each lamp, so the first call paints it whole and the second is the
            // update under test.
            rt::BitmapData frame(w, h, true, 0xFF000000u);
            stage.renderTo(frame);
            // Changes the colour alone, so the area to repaint is the lamp's own and ends where
            // the lamp does.
            lamp->colorTransform.greenOffset = 120;
            stage.renderTo(frame);
            // Called directly, without paintedWhole(), as these shapes have no filters, masks or
            // bitmap caching.
            auto whole = stage.render(w, h);
            int bad = differing(frame, *whole);
            if (bad) {
                frame.savePNG(testfx::outPath("render_retained_card_corners_incremental.png"));
                whole->savePNG(testfx::outPath("render_retained_card_corners_whole.png"));
            }
            EXPECT_EQ(bad, 0) << "lamp ending at " << right << ", " << y;
            // Leaves the two cards alone on the stage, so the next lamp is the only thing beside
            // them.
            stage.removeChild(lamp);
        }
}
