#pragma once

#include <limits>
#include <memory>
#include <string>

#include "platform/display/Container.h"

namespace rt {
class Stage;
}

namespace q2 {

// A drag bar bound to the "x" or "y" of a target object; vertical in its own space (a
// horizontal bar is this one turned and mirrored by its owner). Style 1 boxed, 2 line,
// 3 textured.
class Scrollbar : public rt::Container {
public:
    // scrollbarSize NaN: the window size.
    Scrollbar(std::shared_ptr<rt::DisplayObject> objectPointer, std::string variableName, double minScroll,
              double maxScroll, double windowSize, double scrollbarSize = std::numeric_limits<double>::quiet_NaN(),
              double scrollbarWidth = 15, int style = 1, unsigned fillColor = 0xFFFFFF, unsigned borderColor = 0,
              double borderThickness = 1, unsigned backgroundFillColor = 0, double backgroundAlpha = 0.2);
    ~Scrollbar() override;

    std::weak_ptr<rt::DisplayObject> objectPointer;
    std::string variableName;
    double minScroll, maxScroll;
    double windowSize;
    double scrollbarSize; // the bar's length
    double scrollbarWidth; // its thickness
    int style;
    unsigned fillColor, borderColor;
    double borderThickness;
    unsigned backgroundFillColor;
    double backgroundAlpha;
    double relation = 1; // bar pixels per content pixel
    double scrollerSize = 0;
    rt::ContainerPtr Scroller;
    rt::ShapePtr scrollerMask, scrollerHighlights, scrollerShadows; // style 3
    bool nowScrolling = false;
    double dragStart = 0, scrollerInitPos = 0;

    void update();
    void clickScroller();
    void releaseScroller();
    void EF();
    void defineStageEvents();
    void killStageEvents();
    void remove();

private:
    // The target's property; nullptr when the target is gone or the name is not x or y.
    double* target() const;
    rt::ShapePtr texture_;
    rt::ListenerId frameListener_ = 0, addedListener_ = 0, removedListener_ = 0, pressListener_ = 0;
    rt::Stage* stageListenedTo_ = nullptr;
    rt::ListenerId stageUpListener_ = 0, stageOutListener_ = 0;
};

using ScrollbarPtr = std::shared_ptr<Scrollbar>;

} // namespace q2
