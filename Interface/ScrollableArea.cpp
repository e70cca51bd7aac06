/*
 * Shows a group of display objects through a masked window that grows with its content from a
 * minimum to a maximum size and scrolls beyond that. The list of entries is the source for
 * measuring: updateSize turns it into outer limits, and from these sets the window size, both
 * scrollbars, the content position and the mask. Wheel events come from a listener on the stage,
 * held while the area is on it, and move the content within the same vertical limits. Changes to
 * the content show in the window and the bars only after updateSize has run.
 */
#include "Interface/ScrollableArea.h"

#include <algorithm>
#include <cmath>

#include "Interface/Scrollbar.h"
#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/text/TextField.h"

namespace q2 {

// A NaN maximum takes the value of the minimum, so the window keeps a fixed size in that
// direction.
ScrollableArea::ScrollableArea(double minWidth, double minHeight, double maxWidth, double maxHeight,
                               bool verticalScroll, bool horizontalScroll, bool autoHide, int barStyle, double barWidth,
                               unsigned barFill, unsigned barBorder)
    : minWidth(minWidth), maxWidth(std::isnan(maxWidth) ? minWidth : maxWidth), minHeight(minHeight),
      maxHeight(std::isnan(maxHeight) ? minHeight : maxHeight), currWidth(minWidth), currHeight(minHeight),
      verticalScrollEnabled(verticalScroll), horizontalScrollEnabled(horizontalScroll), autoHideScrollbars(autoHide) {
    Content = std::make_shared<rt::Container>();
    Mask = std::make_shared<rt::Shape>();
    Content->setMask(Mask);
    verticalScrollbar =
        std::make_shared<Scrollbar>(Content, "y", 0, 0, minHeight, minHeight, barWidth, barStyle, barFill, barBorder);
    horizontalScrollbar =
        std::make_shared<Scrollbar>(Content, "x", 0, 0, minWidth, minWidth, barWidth, barStyle, barFill);
    // Turned and mirrored: the bar's own (x, y) is the area's (y, x), so it runs along x
    // and its thickness hangs below.
    horizontalScrollbar->rotation = -90;
    horizontalScrollbar->scaleX = -1;
    addChild(Content);
    addChild(Mask);
    addChild(verticalScrollbar);
    addChild(horizontalScrollbar);
    addedListener_ = addEventListener(rt::events::ADDED_TO_STAGE, [this](rt::Event&) { defineStageEvents(); });
    removedListener_ = addEventListener(rt::events::REMOVED_FROM_STAGE, [this](rt::Event&) { killStageEvents(); });
    updateSize();
}

ScrollableArea::~ScrollableArea() = default;

// NaN for x or y keeps the item's present position, and NaN for w or h means that the size is
// measured. With defer set, several items can be added without measuring each time; the caller
// then has to run updateSize.
void ScrollableArea::addContent(rt::DisplayObjectPtr item, double x, double y, double w, double h, bool defer) {
    if (!item) return;
    if (std::isnan(x)) x = item->x;
    if (std::isnan(y)) y = item->y;
    contentList.push_back({item, x, y, w, h});
    item->x = x;
    item->y = y;
    Content->addChild(item);
    if (!defer) updateSize();
}

// Leaves the window size, limits and bars as they are until the next updateSize.
void ScrollableArea::removeContent(const rt::DisplayObjectPtr& item) {
    if (!item) return;
    Content->removeChild(item);
    // Erases every entry of the item, so one that was added twice is not measured again.
    std::erase_if(contentList, [&](const AreaContentEntry& e) { return e.item == item; });
}

void ScrollableArea::clearAll(bool resize) {
    for (auto& e : contentList) Content->removeChild(e.item);
    contentList.clear();
    if (resize) updateSize();
}

void ScrollableArea::updateSize() {
    currWidth = minWidth;
    currHeight = minHeight;
    // The limits start at 0, so the origin stays inside the scroll range even when all items lie
    // to the right of it or below.
    leftmostPoint = topmostPoint = rightmostPoint = bottommostPoint = 0;
    for (auto& e : contentList) {
        double l, t, r, b;
        if (auto* tf = dynamic_cast<rt::TextField*>(e.item.get())) {
            // The text itself, from where it was added: owners move fields around after.
            l = e.x;
            t = e.y;
            r = e.x + tf->textWidth();
            b = e.y + tf->textHeight();
        } else {
            // Bounds are taken in Content's own coordinates, so the current scroll offset does not
            // change them.
            rt::Rect box = e.item->getBounds(Content.get());
            l = box.x;
            t = box.y;
            r = box.right();
            b = box.bottom();
        }
        // A given size replaces the measured one, even if it is smaller: an item whose left edge
        // is 10 with w 50 ends at 60.
        if (!std::isnan(e.w)) r = l + e.w;
        if (!std::isnan(e.h)) b = t + e.h;
        leftmostPoint = std::min(leftmostPoint, l);
        topmostPoint = std::min(topmostPoint, t);
        rightmostPoint = std::max(rightmostPoint, r);
        bottommostPoint = std::max(bottommostPoint, b);
    }
    // Added once, after the loop, so the margin counts both for the window height and for the
    // scroll range.
    bottommostPoint += bottomMargin;

    // With a minimum of 100 and a maximum of 300, content reaching 80 gives a width of 100, 250
    // gives 250, and 400 gives 300.
    if (rightmostPoint > currWidth) currWidth = rightmostPoint < maxWidth ? rightmostPoint : maxWidth;
    if (bottommostPoint > currHeight) currHeight = bottommostPoint < maxHeight ? bottommostPoint : maxHeight;

    auto& vbar = *verticalScrollbar;
    // The comparison is with the maximum, because up to there the window grows instead of
    // scrolling. Content above the origin needs the bar at any height, since growth only extends
    // downwards.
    vbar.visible = verticalScrollEnabled && (!autoHideScrollbars || bottommostPoint > maxHeight || topmostPoint < 0);
    if (vbar.visible) {
        vbar.x = currWidth;
        vbar.scrollbarSize = vbar.windowSize = currHeight;
        vbar.minScroll = topmostPoint;
        vbar.maxScroll = bottommostPoint;
        vbar.update();
    }
    auto& hbar = *horizontalScrollbar;
    hbar.visible = horizontalScrollEnabled && (!autoHideScrollbars || rightmostPoint > maxWidth || leftmostPoint < 0);
    if (hbar.visible) {
        hbar.y = currHeight;
        hbar.scrollbarSize = hbar.windowSize = currWidth;
        hbar.minScroll = leftmostPoint;
        hbar.maxScroll = rightmostPoint;
        hbar.update();
    }

    // Needs the new window size and limits, so it comes after both. Shrunken content would
    // otherwise stay scrolled past its end.
    holdContentInRange();
    Content->x = std::max(Content->x, -rightmostPoint + currWidth);
    Content->x = std::min(Content->x, -leftmostPoint);

    // Without the clear, the old rectangles would remain and a window that shrank would still show
    // its former area.
    Mask->graphics.clear();
    Mask->graphics.beginFill(0x000000);
    Mask->graphics.drawRect(0, 0, currWidth, currHeight);
    Mask->graphics.endFill();
}

// Lower limit first: a content shorter than the window rests at its top.
void ScrollableArea::holdContentInRange() {
    // With content from 0 to 500 in a window of 200, y stays between -300 and 0. Content only 150
    // high is first pushed to 50, then pulled back to 0 by the next line.
    if (Content->y < -bottommostPoint + currHeight) Content->y = -bottommostPoint + currHeight;
    if (Content->y > -topmostPoint) Content->y = -topmostPoint;
}

void ScrollableArea::scrollWithWheel(const rt::MouseEvent& event) {
    // The listener is on the stage, so the pointer may be anywhere. Its position is converted to
    // the area's coordinates and ignored outside the window.
    rt::Point p = globalToLocal({event.stageX, event.stageY});
    if (!(p.x >= 0 && p.x <= currWidth && p.y >= 0 && p.y <= currHeight)) return;
    Content->y += event.delta * wheelStep;
    holdContentInRange();
    // The bar does not see this movement, so its scroller is placed by hand: with a top limit of
    // 0, a content y of -120 and a relation of 0.4, it goes to 48.
    if (verticalScrollbar && verticalScrollbar->Scroller)
        verticalScrollbar->Scroller->y = std::max((-Content->y - topmostPoint) * verticalScrollbar->relation, 0.0);
}

void ScrollableArea::defineStageEvents() {
    rt::Stage* s = stage();
    // Being added again on the same stage changes nothing, so a wheel turn is not handled twice.
    if (!s || s == stageListenedTo_) return;
    killStageEvents();
    // The stage may outlive the area, so the listener holds a weak pointer: it neither keeps the
    // area alive nor uses it once destroyed. This needs an area owned by a shared_ptr; otherwise
    // lock gives null and the wheel does nothing.
    std::weak_ptr<rt::DisplayObject> self = weak_from_this();
    stageListenedTo_ = s;
    wheelListener_ = s->addEventListener(rt::events::MOUSE_WHEEL, [self](rt::Event& e) {
        auto area = self.lock();
        auto* wheel = dynamic_cast<rt::MouseEvent*>(&e);
        if (area && wheel) static_cast<ScrollableArea*>(area.get())->scrollWithWheel(*wheel);
    });
}

void ScrollableArea::killStageEvents() {
    // The stored stage is used only if it is still the area's current one. A second call finds
    // null and does nothing.
    if (stageListenedTo_ && stage() == stageListenedTo_) stageListenedTo_->removeEventListener(wheelListener_);
    stageListenedTo_ = nullptr;
    wheelListener_ = 0;
}

// Ends the area's use: with its own two listeners gone, adding it to a stage again no longer
// starts wheel scrolling. Measuring is skipped because the bars are taken down as well.
void ScrollableArea::remove() {
    clearAll(false);
    killStageEvents();
    removeEventListener(addedListener_);
    removeEventListener(removedListener_);
    removeChildren();
    if (verticalScrollbar) verticalScrollbar->remove();
    if (horizontalScrollbar) horizontalScrollbar->remove();
}

} // namespace q2
