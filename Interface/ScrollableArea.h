#pragma once

#include <limits>
#include <memory>
#include <vector>

#include "platform/display/Container.h"

namespace rt {
class Stage;
struct MouseEvent;
} // namespace rt

namespace q2 {

class Scrollbar;

// One object added to an area. w and h NaN: measured from the object itself.
struct AreaContentEntry {
    rt::DisplayObjectPtr item;
    double x = 0, y = 0;
    double w = std::numeric_limits<double>::quiet_NaN();
    double h = std::numeric_limits<double>::quiet_NaN();
};

// The clipped scrolling container of lists, logs and long texts. Its visible size grows
// from the minimum to the maximum as the content needs; the vertical bar stands just right
// of the visible rectangle and the horizontal bar just below it.
class ScrollableArea : public rt::Container {
public:
    static constexpr double bottomMargin = 5;
    static constexpr double wheelStep = 10; // pixels per unit of wheel delta

    // Maximum sizes NaN: the minimum ones.
    ScrollableArea(double minWidth, double minHeight, double maxWidth = std::numeric_limits<double>::quiet_NaN(),
                   double maxHeight = std::numeric_limits<double>::quiet_NaN(), bool verticalScroll = true,
                   bool horizontalScroll = true, bool autoHide = false, int barStyle = 1, double barWidth = 15,
                   unsigned barFill = 0xFFFFFF, unsigned barBorder = 0);
    ~ScrollableArea() override;

    rt::ContainerPtr Content;
    rt::ShapePtr Mask;
    double minWidth, maxWidth, minHeight, maxHeight;
    double currWidth, currHeight;
    bool verticalScrollEnabled, horizontalScrollEnabled, autoHideScrollbars;
    std::vector<AreaContentEntry> contentList;
    std::shared_ptr<Scrollbar> verticalScrollbar, horizontalScrollbar;
    double leftmostPoint = 0, topmostPoint = 0, rightmostPoint = 0, bottommostPoint = 0;

    // x, y NaN: the object's own position; w, h NaN: measured.
    void addContent(rt::DisplayObjectPtr item, double x = std::numeric_limits<double>::quiet_NaN(),
                    double y = std::numeric_limits<double>::quiet_NaN(),
                    double w = std::numeric_limits<double>::quiet_NaN(),
                    double h = std::numeric_limits<double>::quiet_NaN(), bool defer = false);
    void removeContent(const rt::DisplayObjectPtr& item);
    void clearAll(bool resize = false);
    void updateSize();
    void scrollWithWheel(const rt::MouseEvent& event);
    void defineStageEvents();
    void killStageEvents();
    void remove();

private:
    void holdContentInRange();
    rt::ListenerId addedListener_ = 0, removedListener_ = 0;
    rt::Stage* stageListenedTo_ = nullptr;
    rt::ListenerId wheelListener_ = 0;
};

using ScrollableAreaPtr = std::shared_ptr<ScrollableArea>;

} // namespace q2
