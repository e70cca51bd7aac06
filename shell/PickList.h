#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Container.h"

namespace q2 {

class Dialogue;
class EngineText;
class ScrollableArea;

// A scrolling list of one-line rows of which one is picked: the picked row is drawn
// inverted (dark text on a light bar), the others light text on the dark ground.
class PickList : public rt::Container {
public:
    PickList(double width, int visibleRows, double rowHeight = 20);
    ~PickList() override;
    // A list across the panel below `top`, in a sunken frame engraved into it.
    static std::shared_ptr<PickList> framedIn(Dialogue& panel, double top, int visibleRows, double rowHeight,
                                              std::function<void(int)> onPress);

    // New rows; the first is picked.
    void setRows(const std::vector<std::string>& captions);
    void pick(int row);
    int picked = 0;
    // A press on a row, after it has been picked.
    std::function<void(int)> onPress;
    void remove();

    std::shared_ptr<ScrollableArea> area;
    std::vector<rt::ContainerPtr> rows;
    std::vector<rt::ShapePtr> backs;
    std::vector<std::shared_ptr<EngineText>> texts;

private:
    double width_, rowHeight_;
};

} // namespace q2
