#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "display_fixtures.h"
#include "platform/display/Stage.h"
#include "platform/text/TextField.h"

using namespace rt;
using testfx::rectBox;
using testfx::rectShape;

TEST(DisplayTree, ComposeMapsPointsAsTheRuntimeDoes) {
    struct Case {
        double x, y, sx, sy, rot;
        Point in, out;
    } cases[] = {
        {10, 20, 1, 1, 0, {1, 2}, {11, 22}},
        {0, 0, 2, 3, 0, {1, 1}, {2, 3}},
        {0, 0, 1, 1, 90, {10, 0}, {0, 10}}, // clockwise on a y-down screen
        {5, 0, 1, 1, 180, {1, 2}, {4, -2}},
        {0, 0, -1, 1, -90, {3, 7}, {7, 3}}, // a horizontal bar from a vertical one: (x, y) -> (y, x)
        {0, 0, 2, 1, 45, {1, 0}, {std::sqrt(2.0), std::sqrt(2.0)}},
    };
    for (auto& c : cases) {
        Point p = Matrix::compose(c.x, c.y, c.sx, c.sy, c.rot).apply(c.in);
        EXPECT_NEAR(p.x, c.out.x, 1e-9) << c.rot;
        EXPECT_NEAR(p.y, c.out.y, 1e-9) << c.rot;
    }
    EXPECT_EQ(Matrix::compose(0, 0, 1, 1, 90).a, 0); // quarter turns are exact
}

TEST(DisplayTree, LocalAndGlobalThroughNestedTransforms) {
    Stage stage;
    auto outer = stage.make<Container>();
    outer->x = 100;
    outer->rotation = 90;
    auto inner = outer->make<Container>();
    inner->scaleX = 2;
    inner->scaleY = -1;
    inner->y = 10;
    Point g = inner->localToGlobal({5, 3});
    // inner: (10, 7); outer turned: (-7, 10); then moved: (93, 10).
    EXPECT_NEAR(g.x, 93, 1e-9);
    EXPECT_NEAR(g.y, 10, 1e-9);
    Point back = inner->globalToLocal(g);
    EXPECT_NEAR(back.x, 5, 1e-9);
    EXPECT_NEAR(back.y, 3, 1e-9);
    stage.pointerMove(93, 10);
    EXPECT_NEAR(inner->mouseX(), 5, 1e-9);
    EXPECT_NEAR(inner->mouseY(), 3, 1e-9);
}

TEST(DisplayTree, BoundsCountHalfTheStrokeAndFollowTransforms) {
    Container parent;
    auto s = std::make_shared<Shape>();
    s->graphics.lineStyle(4, 0);
    s->graphics.beginFill(0xFF0000);
    s->graphics.drawRect(10, 10, 20, 20);
    parent.addChild(s);
    Rect own = s->getBounds(s.get());
    EXPECT_DOUBLE_EQ(own.x, 8);
    EXPECT_DOUBLE_EQ(own.y, 8);
    EXPECT_DOUBLE_EQ(own.width, 24);
    EXPECT_DOUBLE_EQ(own.height, 24);
    s->x = 100;
    s->scaleX = -2; // mirrored
    Rect inParent = s->getBounds(&parent);
    EXPECT_DOUBLE_EQ(inParent.x, 100 - 32 * 2);
    EXPECT_DOUBLE_EQ(inParent.width, 48);
    EXPECT_DOUBLE_EQ(s->width(), 48);
    s->setWidth(24);
    EXPECT_DOUBLE_EQ(s->scaleX, -1); // the width setter keeps the mirror

    // A quadratic curve counts only as far as it reaches, not to its control point.
    auto arc = std::make_shared<Shape>();
    arc->graphics.lineStyle(2, 0);
    arc->graphics.moveTo(0, 0);
    arc->graphics.curveTo(50, 100, 100, 0);
    Rect b = arc->getBounds(nullptr);
    EXPECT_DOUBLE_EQ(b.y, -1);
    EXPECT_DOUBLE_EQ(b.bottom(), 51);

    // A mask clips the bounds; invisible children still count.
    auto box = rectBox(0, 0, 200, 100);
    auto hidden = rectShape(300, 0, 10, 10, 0);
    hidden->visible = false;
    box->addChild(hidden);
    EXPECT_DOUBLE_EQ(box->width(), 310);
    auto mask = rectShape(0, 0, 50, 50, 0);
    parent.addChild(box);
    parent.addChild(mask);
    box->setMask(mask);
    EXPECT_DOUBLE_EQ(box->width(), 50);
    EXPECT_DOUBLE_EQ(box->height(), 50);
}

TEST(DisplayTree, RoundRectAndEllipseGeometry) {
    Shape s;
    s.graphics.beginFill(0);
    s.graphics.drawRoundRect(0, 0, 100, 50, 20); // corners of radius 10
    EXPECT_TRUE(s.hitContent({50, 25}));
    EXPECT_TRUE(s.hitContent({5, 25}));
    EXPECT_FALSE(s.hitContent({1, 1})); // cut away by the corner
    EXPECT_TRUE(s.hitContent({4, 4}));
    Shape e;
    e.graphics.beginFill(0);
    e.graphics.drawEllipse(0, 0, 100, 40);
    Rect b = e.getBounds(nullptr);
    EXPECT_NEAR(b.width, 100, 1e-9);
    EXPECT_NEAR(b.height, 40, 1e-9);
    EXPECT_TRUE(e.hitContent({50, 20}));
    EXPECT_FALSE(e.hitContent({5, 5}));
    // Even-odd: a hole where two drawings of one fill overlap.
    Shape ring;
    ring.graphics.beginFill(0);
    ring.graphics.drawCircle(0, 0, 20);
    ring.graphics.drawCircle(0, 0, 10);
    EXPECT_FALSE(ring.hitContent({0, 0}));
    EXPECT_TRUE(ring.hitContent({15, 0}));
}

namespace {

// A small screen exercising each rule of pointer targeting.
struct HitScene {
    Stage stage;
    ContainerPtr plain, turned, mirrored, masked, sealed, sealedChild, passive, passiveParent, hidden, disabledLeaf;
    ShapePtr turnedShape, passiveShape;

    HitScene() {
        plain = rectBox(0, 0, 50, 50);
        plain->name = "plain";
        stage.addChild(plain);

        turned = std::make_shared<Container>(); // a shape inside: the container is the target
        turned->name = "turned";
        turned->x = 200;
        turned->rotation = 90;
        turnedShape = rectShape(0, 0, 100, 20, 0); // covers x 180..200, y 0..100 on the stage
        turned->addChild(turnedShape);
        stage.addChild(turned);

        mirrored = rectBox(0, 0, 40, 40);
        mirrored->name = "mirrored";
        mirrored->x = 300;
        mirrored->scaleX = -1; // covers x 260..300
        stage.addChild(mirrored);

        masked = rectBox(0, 0, 100, 100);
        masked->name = "masked";
        masked->x = 400;
        auto mask = rectShape(400, 0, 30, 30, 0);
        stage.addChild(masked);
        stage.addChild(mask);
        masked->setMask(mask);

        sealed = rectBox(0, 0, 50, 50);
        sealed->name = "sealed";
        sealed->x = 600;
        sealed->mouseChildren = false;
        sealedChild = rectBox(0, 0, 100, 100);
        sealedChild->name = "sealedChild";
        sealed->addChild(sealedChild);
        stage.addChild(sealed);

        passiveParent = std::make_shared<Container>();
        passiveParent->name = "passiveParent";
        passiveParent->y = 200;
        passive = std::make_shared<Container>();
        passive->name = "passive";
        passive->mouseEnabled = false;
        passiveShape = rectShape(0, 0, 50, 50, 0);
        passive->addChild(passiveShape);
        auto active = rectBox(100, 0, 50, 50);
        active->name = "activeInPassive";
        passive->addChild(active);
        passiveParent->addChild(passive);
        stage.addChild(passiveParent);

        hidden = rectBox(0, 0, 50, 50);
        hidden->name = "hidden";
        hidden->y = 300;
        hidden->visible = false;
        stage.addChild(hidden);

        // A mouse-disabled container with mouseChildren off lets the pointer through.
        auto under = rectBox(0, 0, 50, 50);
        under->name = "under";
        under->x = 300;
        under->y = 300;
        stage.addChild(under);
        disabledLeaf = rectBox(0, 0, 50, 50);
        disabledLeaf->name = "label";
        disabledLeaf->x = 300;
        disabledLeaf->y = 300;
        disabledLeaf->mouseEnabled = false;
        disabledLeaf->mouseChildren = false;
        stage.addChild(disabledLeaf);

        // Objects that are not containers, at y 400: text fields take the pointer only while
        // mouse-enabled and visible; shapes never do, whatever their flag says.
        auto field = [](const char* name, double x, bool enabled) {
            auto t = std::make_shared<TextField>();
            t->name = name;
            t->x = x;
            t->y = 400;
            t->setWidth(50);
            t->setHeight(50);
            t->mouseEnabled = enabled;
            return t;
        };
        auto box = [&](const char* name, double x) {
            auto b = rectBox(0, 0, 50, 50);
            b->name = name;
            b->x = x;
            b->y = 400;
            stage.addChild(b);
            return b;
        };
        box("underQuietText", 0);
        stage.addChild(field("quietText", 0, false));
        stage.addChild(field("text", 100, true));
        auto holder = std::make_shared<Container>();
        holder->name = "holder";
        holder->addChild(field("quietTextInHolder", 200, false));
        stage.addChild(holder);
        box("underHiddenText", 300);
        auto hiddenText = field("hiddenText", 300, true);
        hiddenText->visible = false;
        stage.addChild(hiddenText);
        auto shapeHolder = std::make_shared<Container>();
        shapeHolder->name = "shapeHolder";
        auto quietShape = rectShape(400, 400, 50, 50, 0);
        quietShape->mouseEnabled = false;
        shapeHolder->addChild(quietShape);
        stage.addChild(shapeHolder);
    }

    std::string at(double x, double y) {
        DisplayObject* t = stage.hitTarget(x, y);
        return t ? t->name : "stage";
    }
};

} // namespace

TEST(DisplayTree, PointerTargetTable) {
    HitScene s;
    struct Case {
        double x, y;
        const char* target;
    } cases[] = {
        {25, 25, "plain"},
        {60, 25, "stage"},
        {190, 50, "turned"}, // shape under a rotated container
        {210, 50, "stage"},
        {280, 20, "mirrored"},
        {310, 20, "stage"},
        {410, 10, "masked"}, // inside the mask
        {450, 50, "stage"}, // painted, but masked away
        {620, 80, "sealed"}, // only its child paints here, mouseChildren off
        {25, 225, "passiveParent"}, // a shape in a mouse-disabled container goes to the next one up
        {125, 225, "activeInPassive"},
        {25, 325, "stage"}, // invisible
        {325, 325, "under"}, // through a label that takes no pointer events
        {25, 425, "underQuietText"},
        {125, 425, "text"},
        {225, 425, "stage"}, // the quiet field does not make its container a target either
        {325, 425, "underHiddenText"},
        {425, 425, "shapeHolder"},
    };
    for (auto& c : cases) EXPECT_EQ(s.at(c.x, c.y), c.target) << c.x << "," << c.y;
}

TEST(DisplayTree, HitTestPointUsesPaintOrBounds) {
    Stage stage;
    auto ring = stage.make<Shape>();
    ring->graphics.beginFill(0);
    ring->graphics.drawCircle(50, 50, 50);
    ring->x = 10;
    EXPECT_TRUE(ring->hitTestPoint(60, 50));
    EXPECT_FALSE(ring->hitTestPoint(13, 3)); // in the corner of the bounds, off the disc
    EXPECT_TRUE(ring->hitTestPoint(13, 3, false));
}
