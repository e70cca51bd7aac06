/*
 * Draws a drag bar and keeps its thumb and one coordinate of a target object in step, in both
 * directions. update() goes from target to bar: it redraws the track and derives the scale, thumb
 * length and thumb position, so it has to run again after a range changes or the target is moved
 * elsewhere. A drag goes the other way: a press on the thumb records the start, EF() turns the
 * pointer's travel into a new target coordinate on each frame, and a release heard by the stage
 * ends it. Both directions share relation and scrollerSize, which update() computes.
 */
#include "Interface/Scrollbar.h"

#include <algorithm>
#include <cmath>

#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/media/Library.h"

namespace q2 {

// The stage listeners cannot be made here: they need a weak pointer to the bar, and
// weak_from_this() gives an empty one until a shared_ptr owns the object. They wait for
// ADDED_TO_STAGE.
Scrollbar::Scrollbar(std::shared_ptr<rt::DisplayObject> target, std::string variable, double minScroll,
                     double maxScroll, double windowSize, double scrollbarSize, double scrollbarWidth, int style,
                     unsigned fillColor, unsigned borderColor, double borderThickness, unsigned backgroundFillColor,
                     double backgroundAlpha)
    : objectPointer(target), variableName(std::move(variable)), minScroll(minScroll), maxScroll(maxScroll),
      windowSize(windowSize), scrollbarSize(std::isnan(scrollbarSize) ? windowSize : scrollbarSize),
      scrollbarWidth(scrollbarWidth), style(style), fillColor(fillColor), borderColor(borderColor),
      borderThickness(borderThickness), backgroundFillColor(backgroundFillColor), backgroundAlpha(backgroundAlpha) {
    Scroller = std::make_shared<rt::Container>();
    if (style == 3) {
        // The thumb is cut out of the panel texture, with a raised edge over it.
        texture_ = std::make_shared<rt::Shape>();
        auto picture = rt::Library::shared().pictureOrFallback("InterfaceBackground.png");
        texture_->graphics.beginBitmapFill(picture, {}, true);
        texture_->graphics.drawRect(0, 0, 880, 880);
        texture_->graphics.endFill();
        scrollerMask = std::make_shared<rt::Shape>();
        texture_->setMask(scrollerMask);
        scrollerHighlights = std::make_shared<rt::Shape>();
        // Screen lightens and Multiply darkens what lies below, so the edge lines tint the texture
        // instead of covering it.
        scrollerHighlights->blendMode = rt::BlendMode::Screen;
        scrollerShadows = std::make_shared<rt::Shape>();
        scrollerShadows->blendMode = rt::BlendMode::Multiply;
        Scroller->addChild(texture_);
        Scroller->addChild(scrollerMask);
        Scroller->addChild(scrollerHighlights);
        Scroller->addChild(scrollerShadows);
    }
    Scroller->buttonMode = true;
    pressListener_ = Scroller->addEventListener(rt::events::MOUSE_DOWN, [this](rt::Event&) { clickScroller(); });
    addedListener_ = addEventListener(rt::events::ADDED_TO_STAGE, [this](rt::Event&) { defineStageEvents(); });
    removedListener_ = addEventListener(rt::events::REMOVED_FROM_STAGE, [this](rt::Event&) { killStageEvents(); });
    frameListener_ = addEventListener(rt::events::ENTER_FRAME, [this](rt::Event&) { EF(); });
    addChild(Scroller);
    update();
}

Scrollbar::~Scrollbar() {
    // Scroller is shared and may outlive the bar; its press listener would then call into a
    // destroyed object.
    if (Scroller) Scroller->removeEventListener(pressListener_);
}

// The lock ends on return, so the pointer is good only while someone else owns the target: use it
// at once, never store it.
double* Scrollbar::target() const {
    auto t = objectPointer.lock();
    if (!t) return nullptr;
    if (variableName == "y") return &t->y;
    if (variableName == "x") return &t->x;
    return nullptr;
}

void Scrollbar::update() {
    const double length = scrollbarSize, thick = scrollbarWidth;
    auto& track = graphics;
    track.clear();
    if (style == 1) {
        track.lineStyle(borderThickness, borderColor);
        track.beginFill(backgroundFillColor, backgroundAlpha);
        track.drawRect(0, 0, thick, length);
        track.endFill();
    } else if (style == 2) {
        track.lineStyle(borderThickness, borderColor);
        track.moveTo(thick / 2, 0);
        track.lineTo(thick / 2, length);
    } else if (style == 3) {
        track.lineStyle(1, 0x000000, 0.4);
        track.moveTo(0, length);
        track.lineTo(0, 0);
        track.lineTo(thick, 0);
        track.lineStyle(1, 0xFFFFFF, 0.2);
        track.moveTo(thick, 0);
        track.lineTo(thick, length);
        track.lineTo(0, length);
    }

    // With a length and window of 100 and a range of 0 to 400 this is 0.25, and the thumb is 25
    // long. A range shorter than the bar is capped at 1, and so is an empty one, where the
    // division gives infinity.
    relation = std::min(length / (maxScroll - minScroll), 1.0);
    scrollerSize = windowSize * relation;

    auto& thumb = Scroller->graphics;
    thumb.clear();
    if (style == 1 || style == 2) {
        thumb.lineStyle(borderThickness, borderColor);
        thumb.beginFill(fillColor);
        thumb.drawRect(0, 0, thick, scrollerSize);
        thumb.endFill();
    } else if (style == 3) {
        scrollerMask->graphics.clear();
        scrollerMask->graphics.beginFill(0x000000);
        scrollerMask->graphics.drawRect(0, 0, thick, scrollerSize);
        scrollerMask->graphics.endFill();
        auto& hi = scrollerHighlights->graphics;
        hi.clear();
        hi.lineStyle(1, 0xFFFFFF, 0.4);
        hi.moveTo(0, scrollerSize);
        hi.lineTo(0, 0);
        hi.lineTo(thick, 0);
        auto& lo = scrollerShadows->graphics;
        lo.clear();
        lo.lineStyle(1, 0x000000, 0.5);
        lo.moveTo(thick, 0);
        lo.lineTo(thick, scrollerSize);
        lo.lineTo(0, scrollerSize);
    }

    // Content moves against the thumb, hence the minus signs: in that example a target at -200
    // puts the thumb at 50.
    if (double* p = target()) Scroller->y = (-minScroll - *p) * relation;
    if (Scroller->y + scrollerSize > length) Scroller->y = length - scrollerSize;
}

void Scrollbar::clickScroller() {
    nowScrolling = true;
    // The drag is relative, so the thumb does not jump to the pointer: thumb at 50, pressed at 60,
    // pointer now at 70, new position 60.
    dragStart = mouseY();
    scrollerInitPos = Scroller->y;
}

void Scrollbar::releaseScroller() { nowScrolling = false; }

void Scrollbar::EF() {
    if (!nowScrolling || !Scroller) return;
    double pos = scrollerInitPos + mouseY() - dragStart;
    pos = std::min(pos, scrollbarSize - scrollerSize);
    // Applied after the upper limit so that 0 wins when the thumb is longer than the bar.
    pos = std::max(pos, 0.0);
    Scroller->y = pos;
    // The inverse of update(): a thumb at 75 with relation 0.25 sets the target to -300. The test
    // on relation also rules out a division by zero.
    if (double* p = target(); p && relation > 0) {
        *p = -minScroll - pos / relation;
        if (auto t = objectPointer.lock()) t->invalidate();
    }
}

void Scrollbar::defineStageEvents() {
    rt::Stage* s = stage();
    if (!s || s == stageListenedTo_) return;
    killStageEvents();
    // The stage outlives the bar's time on it; the listeners hold the bar weakly.
    std::weak_ptr<rt::DisplayObject> self = weak_from_this();
    auto release = [self](rt::Event&) {
        if (auto bar = self.lock()) static_cast<Scrollbar*>(bar.get())->releaseScroller();
    };
    stageListenedTo_ = s;
    // Heard on the stage because the button may be let go far from the thumb.
    stageUpListener_ = s->addEventListener(rt::events::MOUSE_UP, release);
    stageOutListener_ = s->addEventListener(rt::events::ROLL_OUT, release);
}

void Scrollbar::killStageEvents() {
    // Only while still on that stage: off it, it may be gone (the listeners then do nothing).
    if (stageListenedTo_ && stage() == stageListenedTo_) {
        stageListenedTo_->removeEventListener(stageUpListener_);
        stageListenedTo_->removeEventListener(stageOutListener_);
    }
    stageListenedTo_ = nullptr;
    stageUpListener_ = stageOutListener_ = 0;
}

void Scrollbar::remove() {
    // Call this while the bar is still on the stage, since the stage listeners are taken off only
    // then.
    killStageEvents();
    removeEventListener(frameListener_);
    removeEventListener(addedListener_);
    removeEventListener(removedListener_);
    if (Scroller) {
        Scroller->buttonMode = false;
        Scroller->removeEventListener(pressListener_);
    }
    removeChildren();
    nowScrolling = false;
}

} // namespace q2
