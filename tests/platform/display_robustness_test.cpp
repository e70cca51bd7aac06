#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "display_fixtures.h"
#include "platform/display/Filters.h"
#include "platform/display/Stage.h"
#include "platform/text/TextField.h"

using namespace rt;
using testfx::rectShape;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Index of the first pixel where two pictures differ, -1 when they are the same.
long firstDifference(const BitmapData& a, const BitmapData& b) {
    if (a.width() != b.width() || a.height() != b.height()) return 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.getPixel32(x, y) != b.getPixel32(x, y)) return long(y) * a.width() + x;
    return -1;
}

} // namespace

TEST(DisplayRobustness, OversizedPicturesComeOutEmpty) {
    struct Case {
        int w, h;
        bool kept;
    } cases[] = {
        {100000, 100000, false}, {INT_MAX, INT_MAX, false}, {40000, 1, false}, {1, 40000, false},
        {9000, 9000, false},     {8192, 8, true},           {0, 10, true},     {-5, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        BitmapData bd(c.w, c.h, true, 0xFF102030);
        if (c.kept) {
            EXPECT_EQ(bd.width(), std::max(0, c.w));
            EXPECT_EQ(bd.height(), c.h);
        } else {
            EXPECT_EQ(bd.width(), 0);
            EXPECT_EQ(bd.height(), 0);
            // Everything still works on the empty picture.
            bd.fillRect({0, 0, 100, 100}, 0xFFFFFFFF);
            bd.setPixel32(3, 3, 0xFFFFFFFF);
            EXPECT_EQ(bd.getPixel32(3, 3), 0u);
            EXPECT_EQ(bd.clone()->width(), 0);
            Stage stage;
            stage.addChild(rectShape(0, 0, 50, 50, 0xFF0000));
            stage.renderTo(bd);
            bd.draw(stage);
        }
    }
}

// One bad value on an object must neither crash nor blank what is drawn after it.
TEST(DisplayRobustness, NonFiniteValuesSpoilOnlyTheirOwnObject) {
    struct Case {
        const char* what;
        std::function<void(Shape&)> spoil;
    } cases[] = {
        {"x NaN", [](Shape& s) { s.x = NaN; }},
        {"scaleX infinite", [](Shape& s) { s.scaleX = Inf; }},
        {"rotation NaN", [](Shape& s) { s.rotation = NaN; }},
        {"scale overflowing", [](Shape& s) { s.scaleX = s.scaleY = 1e300; }},
        {"alpha NaN", [](Shape& s) { s.alpha = NaN; }},
        {"colour NaN", [](Shape& s) { s.colorTransform.redMultiplier = NaN; }},
        {"filtered and x NaN",
         [](Shape& s) {
             s.filters = {std::make_shared<BlurFilter>(4, 4, 1)};
             s.x = NaN;
         }},
        {"gradient matrix NaN",
         [](Shape& s) {
             s.graphics.clear();
             s.graphics.beginGradientFill(GradientType::Linear, {0xFF0000, 0x0000FF}, {1, NaN}, {NaN, 255},
                                          Matrix{NaN, 0, 0, 1, 0, 0});
             s.graphics.drawRect(0, 0, 50, 50);
         }},
        {"bitmap fill matrix infinite",
         [](Shape& s) {
             s.graphics.clear();
             s.graphics.beginBitmapFill(std::make_shared<BitmapData>(4, 4, true, 0xFFFF0000),
                                        Matrix{Inf, 0, 0, 1, 0, 0});
             s.graphics.drawRect(0, 0, 50, 50);
         }},
        {"fill alpha NaN",
         [](Shape& s) {
             s.graphics.clear();
             s.graphics.beginFill(0xFF0000, NaN);
             s.graphics.drawRect(0, 0, 50, 50);
         }},
        {"circle NaN",
         [](Shape& s) {
             s.graphics.clear();
             s.graphics.beginFill(0xFF0000);
             s.graphics.drawCircle(NaN, 10, Inf);
         }},
        {"stroke infinitely wide",
         [](Shape& s) {
             s.graphics.clear();
             s.graphics.lineStyle(Inf, 0xFF0000);
             s.graphics.drawCircle(10, 10, 10);
         }},
        // Took seconds per frame: Cairo builds a pen with a vertex per sliver of its radius.
        {"stroke a million miles wide",
         [](Shape& s) {
             s.graphics.clear();
             s.graphics.lineStyle(1e12, 0xFF0000);
             s.graphics.drawCircle(10, 10, 10);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage;
        auto bad = rectShape(0, 0, 50, 50, 0xFF0000);
        c.spoil(*bad);
        stage.addChild(bad);
        stage.addChild(rectShape(100, 100, 50, 50, 0x00FF00));
        auto cached = rectShape(200, 100, 50, 50, 0x0000FF);
        cached->cacheAsBitmap = true;
        stage.addChild(cached);
        auto img = stage.render();
        EXPECT_EQ(img->getPixel32(120, 120), 0xFF00FF00u);
        EXPECT_EQ(img->getPixel32(220, 120), 0xFF0000FFu);
        stage.hitTarget(5, 5);
        bad->getBounds(&stage);
    }
}

TEST(DisplayRobustness, NothingMasksItselfOrItsAncestor) {
    auto box = testfx::rectBox(0, 0, 10, 10);
    box->setMask(box);
    EXPECT_EQ(box->getMask(), nullptr);
    EXPECT_FALSE(box->isMask);

    auto parent = testfx::rectBox(0, 0, 40, 40);
    auto child = testfx::rectBox(0, 0, 10, 10);
    parent->addChild(child);
    child->setMask(parent);
    EXPECT_EQ(child->getMask(), nullptr);
    EXPECT_NEAR(parent->getBounds(parent.get()).width, 40, 1e-9); // used to recurse until the stack ran out

    auto own = rectShape(0, 0, 5, 5, 0); // a child as the mask is fine
    parent->addChild(own);
    parent->setMask(own);
    EXPECT_EQ(parent->getMask(), own);
    EXPECT_NEAR(parent->getBounds(parent.get()).width, 5, 1e-9);
}

// Two stages side by side (as tests make them): the focus of the older one must not dangle
// when its object dies.
TEST(DisplayRobustness, FocusIsForgottenOnEveryStage) {
    Stage first;
    auto field = std::make_shared<Container>();
    first.setFocus(field.get());
    Stage second;
    ASSERT_EQ(Stage::current(), &second);
    field.reset();
    EXPECT_EQ(first.focus(), nullptr);
    first.keyDown(keys::ENTER); // would reach the freed object
}

// Filtered objects keep their result between frames; each change must still show, exactly
// as a first render of the same scene draws it.
TEST(DisplayRobustness, KeptFilterResultsFollowEveryChange) {
    struct Scene {
        Stage stage;
        ContainerPtr panel = std::make_shared<Container>();
        ShapePtr mark = rectShape(0, 0, 12, 8, 0xF1E2C0);
        std::shared_ptr<GlowFilter> glow = std::make_shared<GlowFilter>(0xFF2020, 1, 6, 6, 2, 2);
        std::shared_ptr<DropShadowFilter> shadow = std::make_shared<DropShadowFilter>(4, 45, 0, 0.7, 4, 4, 1, 1);
        Scene() {
            panel->graphics.beginFill(0x5A4632);
            panel->graphics.drawRect(0, 0, 60, 40);
            panel->x = panel->y = 30;
            mark->x = mark->y = 10;
            mark->filters = {glow};
            panel->addChild(mark);
            panel->filters = {shadow};
            stage.addChild(panel);
        }
    };
    std::function<void(Scene&)> steps[] = {
        [](Scene&) {}, // nothing changed
        [](Scene& s) { s.mark->x = 30; }, // a child inside moves
        [](Scene& s) { s.glow->color = 0x20FF20; }, // a setting edited in place
        [](Scene& s) { s.shadow->distance = 9; },
        [](Scene& s) { s.panel->x = 57; }, // the filtered object moves whole pixels
        [](Scene& s) { s.panel->x = 57.5; }, // and by half a pixel
        [](Scene& s) { s.panel->scaleX = 1.5; },
        [](Scene& s) {
            s.mark->graphics.beginFill(0x0000FF);
            s.mark->graphics.drawRect(0, 0, 4, 4);
        },
        [](Scene& s) { s.panel->filters.clear(); },
    };
    Scene live;
    live.stage.render();
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        Scene fresh;
        for (std::size_t k = 0; k <= i; ++k) steps[k](fresh);
        steps[i](live);
        for (int size : {1, 2}) {
            auto kept = live.stage.render(880 * size, 495 * size);
            auto first = fresh.stage.render(880 * size, 495 * size);
            EXPECT_EQ(firstDifference(*kept, *first), -1) << "at " << size << "x";
        }
    }
}

TEST(DisplayRobustness, HugeFontSizesStayMeasurable) {
    for (double size : {1e7, 1e12, Inf}) {
        SCOPED_TRACE(size);
        Stage stage;
        auto field = std::make_shared<TextField>();
        TextFormat format;
        format.size = size;
        field->setDefaultTextFormat(format);
        field->setAutoSize(TextFieldAutoSize::Left);
        field->setText("Wg");
        stage.addChild(field);
        stage.render();
        EXPECT_GT(field->textHeight(), 0); // came out negative once Pango's sizes overflowed
        EXPECT_GT(field->textWidth(), 0);
        EXPECT_TRUE(std::isfinite(field->textHeight()));
    }
}

// Kept renderings (cacheAsBitmap, filters) must notice pictures changing under them.
TEST(DisplayRobustness, KeptRenderingsSeePictureChanges) {
    Stage stage;
    auto fillPicture = std::make_shared<BitmapData>(8, 8, true, 0xFFFF0000);
    auto filled = std::make_shared<Shape>();
    filled->graphics.beginBitmapFill(fillPicture);
    filled->graphics.drawRect(0, 0, 40, 40);
    filled->cacheAsBitmap = true;
    stage.addChild(filled);

    auto holder = std::make_shared<Container>();
    holder->x = 100;
    holder->cacheAsBitmap = true;
    auto shown = std::make_shared<Bitmap>(std::make_shared<BitmapData>(20, 20, true, 0xFFFF0000));
    holder->addChild(shown);
    stage.addChild(holder);
    ASSERT_EQ(stage.render()->getPixel32(20, 20), 0xFFFF0000u);
    ASSERT_EQ(stage.render()->getPixel32(110, 10), 0xFFFF0000u);

    fillPicture->fillRect(fillPicture->rect(), 0xFF00FF00); // a fill's pixels change
    EXPECT_EQ(stage.render()->getPixel32(20, 20), 0xFF00FF00u);

    // A new picture of the same size often lands where the old one was freed; it must not
    // pass for the old one.
    const void* oldAddress = shown->bitmapData.get();
    bool sameAddress = false;
    for (int tries = 0; tries < 4 && !sameAddress; ++tries) {
        shown->bitmapData.reset();
        shown->bitmapData = std::make_shared<BitmapData>(20, 20, true, 0xFF0000FF);
        sameAddress = shown->bitmapData.get() == oldAddress;
    }
    EXPECT_EQ(stage.render()->getPixel32(110, 10), 0xFF0000FFu) << (sameAddress ? "same address" : "new address");
}
