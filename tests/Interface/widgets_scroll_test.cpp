/*
 * Exercises a scrollable area on a simulated stage: a test builds the area at a fixed position,
 * adds content, then reads the measured extents or sends wheel and pointer events through the
 * fixture. Content moves against its thumb, by the thumb's travel divided by the bar's relation,
 * so the scrolling checks convert one into the other. Drag tests step the stage after a move
 * before they read positions.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Interface/EngineText.h"
#include "Interface/ScrollableArea.h"
#include "Interface/Scrollbar.h"
#include "widgets_fixture.h"

using namespace q2;

namespace {

// The rectangle starts at the shape's own origin, so the position given to addContent plus w and h
// yields the expected extents.
rt::ShapePtr block(double w, double h) {
    auto s = std::make_shared<rt::Shape>();
    s->graphics.beginFill(0x8C4A2B);
    s->graphics.drawRect(0, 0, w, h);
    s->graphics.endFill();
    return s;
}

class AreaTest : public widgetsfx::WidgetStage {
protected:
    ScrollableAreaPtr area;
    // Placed at (100, 50) on the stage.
    void build(double w, double h, double maxW, double maxH, bool autoHide = false, int style = 1) {
        // Equal sizes and maxima pin the visible size, which is how the scrolling tests make
        // content overflow; larger maxima let the area grow. Local points become stage points by
        // adding 100 and 50.
        area = std::make_shared<ScrollableArea>(w, h, maxW, maxH, true, true, autoHide, style);
        area->x = 100;
        area->y = 50;
        stage.addChild(area);
    }
};

TEST_F(AreaTest, GrowsToItsContentUpToTheMaximum) {
    struct Case {
        double reach; // the content's bottom
        bool autoHide;
        double height; // visible height afterwards
        bool barShown;
        double thumb; // vertical thumb length
    };
    // With the content's bottom at 400 the measured bottom is 405, the height stops at the maximum
    // of 200, and the thumb is the bar's 200 scaled by 200 / 405, about 98.8. A bottom at 150
    // gives 155, which is under the maximum, so the area grows to it.
    const std::vector<Case> cases = {
        {150, true, 155, false, 0},
        {150, false, 155, true, 155}, // shown anyway, the thumb fills the bar
        {400, true, 200, true, 200 * 200 / 405.0},
        {400, false, 200, true, 200 * 200 / 405.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reach << (c.autoHide ? " auto-hide" : ""));
        build(300, 100, 300, 200, c.autoHide);
        // The block starts at 20 and is reach - 20 tall, so it ends at reach; measuring adds a
        // margin of 5 below.
        area->addContent(block(100, c.reach - 20), 0, 20);
        EXPECT_DOUBLE_EQ(area->currWidth, 300);
        EXPECT_NEAR(area->currHeight, c.height, 1e-9);
        EXPECT_NEAR(area->bottommostPoint, c.reach + 5, 1e-9);
        EXPECT_EQ(area->verticalScrollbar->visible, c.barShown);
        if (c.barShown) {
            EXPECT_NEAR(area->verticalScrollbar->scrollerSize, c.thumb, 1e-9);
            EXPECT_DOUBLE_EQ(area->verticalScrollbar->x, area->currWidth);
        }
        // The content is only 100 wide in an area of 300, so this bar is there solely when
        // auto-hide is off.
        EXPECT_EQ(area->horizontalScrollbar->visible, !c.autoHide);
        // The next case builds another area at the same place, and this one would otherwise stay
        // on the stage beneath it.
        stage.removeChild(area);
    }
}

TEST_F(AreaTest, WheelScrollsWithinRangeOverTheAreaOnly) {
    build(300, 100, 300, 100);
    area->addContent(block(100, 400), 0, 0); // bottom 405 with the margin
    struct Step {
        double x, y; // stage point
        int notches;
        double contentY;
    };
    // Each step starts from the offset the previous one left, and a notch is worth 30 pixels.
    // Twenty notches from 0 would be -600 but stop at -305; two back give -245, one more -215.
    const std::vector<Step> steps = {
        {150, 80, -1, -30},   {150, 80, 1, 0}, {150, 80, 1, 0}, // not past the start
        {150, 80, -20, -305}, // not past the end: -405 + 100
        {100, 50, 2, -245}, // the top left corner counts
        {400, 150, 1, -215}, // the bottom right corner counts
        {401, 150, 1, -215}, // just outside does nothing
        {150, 151, 1, -215},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.x << "," << s.y << " x" << s.notches);
        h.wheel(s.x, s.y, s.notches);
        EXPECT_DOUBLE_EQ(area->Content->y, s.contentY);
        auto& bar = *area->verticalScrollbar;
        EXPECT_NEAR(bar.Scroller->y, -s.contentY * bar.relation, 1e-9);
    }
}

TEST_F(AreaTest, ShortContentCannotScroll) {
    build(300, 100, 300, 100);
    // 45 plus the margin of 5 is 50, half the visible 100, so the scroll range is empty although
    // the bar is present.
    area->addContent(block(100, 45), 0, 0);
    h.wheel(150, 80, -3);
    EXPECT_DOUBLE_EQ(area->Content->y, 0);
    // Drag the thumb down: it cannot move, nor can the content.
    auto& bar = *area->verticalScrollbar;
    // The vertical bar begins at the area's right edge, stage x 100 + 300; the extra 5 lands the
    // pointer inside it, 10 below its top.
    h.press(100 + 300 + 5, 60);
    h.step();
    h.move(405, 120);
    h.step();
    h.release(405, 120);
    EXPECT_DOUBLE_EQ(bar.Scroller->y, 0);
    EXPECT_DOUBLE_EQ(area->Content->y, 0);
}

TEST_F(AreaTest, MeasuringEntries) {
    build(100, 50, 600, 400);
    auto text = std::make_shared<EngineText>("Salt, forty sacks", 0xFFFFFF, 12, "left", 0, 0, 300, 100);
    area->addContent(text, 10, 20);
    // Extents use the position given to addContent, so moving the field must not shift them even
    // after a fresh measurement.
    text->x = 500; // owners move fields around after adding them
    text->y = 300;
    area->updateSize();
    EXPECT_NEAR(area->rightmostPoint, 10 + text->textWidth(), 1e-9) << "the text, not the field's box";
    EXPECT_NEAR(area->bottommostPoint, 20 + text->textHeight() + 5, 1e-9);

    area->clearAll(true);
    // A given 0 overrides the measured 200: the right edge is 50 + 0, not 250.
    area->addContent(block(200, 30), 50, 0, 0); // a width of 0 is a width
    EXPECT_DOUBLE_EQ(area->rightmostPoint, 50);
    // This block ends at -10 + 5, so the bottom stays 35 from the first one: 0 + 30 + 5. The
    // negative left and top push the content by 40 and 10 to bring them into view.
    area->addContent(block(30, 30), -40, -10, NAN, 5);
    EXPECT_DOUBLE_EQ(area->leftmostPoint, -40);
    EXPECT_DOUBLE_EQ(area->topmostPoint, -10);
    EXPECT_DOUBLE_EQ(area->bottommostPoint, 35);
    EXPECT_DOUBLE_EQ(area->Content->y, 10) << "rests at -top";
    EXPECT_DOUBLE_EQ(area->Content->x, 40);
}

TEST_F(AreaTest, ClearAllWithoutResizeKeepsTheSize) {
    build(100, 50, 100, 300);
    auto b = block(50, 200);
    area->addContent(b, 0, 0);
    EXPECT_DOUBLE_EQ(area->currHeight, 205);
    area->clearAll();
    EXPECT_EQ(area->Content->numChildren(), 0);
    EXPECT_TRUE(area->contentList.empty());
    EXPECT_DOUBLE_EQ(area->currHeight, 205);
    EXPECT_DOUBLE_EQ(area->verticalScrollbar->scrollbarSize, 205);
    // Re-measuring an empty area falls back to the 50 it was built with, not to 0.
    area->updateSize();
    EXPECT_DOUBLE_EQ(area->currHeight, 50);

    area->addContent(b, 0, 0);
    area->removeContent(b);
    EXPECT_TRUE(area->contentList.empty());
    EXPECT_EQ(b->parent(), nullptr);
}

TEST_F(AreaTest, DraggingTheHorizontalThumbMovesTheContentAlongX) {
    build(200, 100, 200, 100);
    area->addContent(block(600, 50), 0, 0);
    auto& bar = *area->horizontalScrollbar;
    ASSERT_TRUE(bar.visible);
    EXPECT_NEAR(bar.relation, 200 / 600.0, 1e-12);
    // The bar hangs below the area: the thumb's first pixels sit at stage (100.., 150..).
    double grabX = 110, grabY = 50 + 100 + 7;
    h.move(grabX, grabY);
    h.press(grabX, grabY);
    ASSERT_TRUE(bar.nowScrolling);
    h.step();
    h.move(grabX + 50, grabY + 30); // sideways drift plays no part
    h.step();
    // The horizontal bar also keeps its thumb's travel in y. With a relation of 1/3, 50 pixels of
    // thumb move the content by 150; the far end is 600 - 200 = 400.
    EXPECT_NEAR(bar.Scroller->y, 50, 1e-9);
    EXPECT_NEAR(area->Content->x, -150, 1e-9);
    EXPECT_DOUBLE_EQ(area->Content->y, 0);
    h.move(grabX + 700, grabY);
    h.step();
    EXPECT_NEAR(area->Content->x, -400, 1e-9) << "held at the end";
    h.release(grabX + 700, grabY);
    EXPECT_FALSE(bar.nowScrolling);
    h.move(grabX, grabY);
    h.step();
    EXPECT_NEAR(area->Content->x, -400, 1e-9);
}

TEST_F(AreaTest, DragEndsWhenThePointerLeavesTheStage) {
    build(200, 100, 200, 100);
    area->addContent(block(50, 400), 0, 0);
    auto& bar = *area->verticalScrollbar;
    h.press(305, 60);
    ASSERT_TRUE(bar.nowScrolling);
    h.move(305, 90);
    h.step();
    EXPECT_NEAR(area->Content->y, -30 / bar.relation, 1e-9);
    // No release follows, so leaving the stage has to end the drag by itself.
    h.leave();
    EXPECT_FALSE(bar.nowScrolling);
}

TEST_F(AreaTest, RemoveReleasesTheStage) {
    build(200, 100, 200, 100);
    area->addContent(block(50, 400), 0, 0);
    // remove comes before the last reference is dropped; a handler or child still holding the area
    // would keep the weak pointer alive below.
    area->remove();
    stage.removeChild(area);
    std::weak_ptr<ScrollableArea> gone = area;
    area.reset();
    EXPECT_TRUE(gone.expired()) << "nothing keeps the area alive";
    h.wheel(150, 80, -1); // the stage's wheel must not reach it
    h.step();
}

} // namespace
