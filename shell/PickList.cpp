/*
 * Keeps a scrolling column of rows, each a container with a light bar behind a line of text, in
 * three parallel vectors that share one index. A press picks the row, which recolours them all,
 * and then tells the owner through onPress. setRows() throws the old rows away and builds new
 * ones.
 */
#include "shell/PickList.h"

#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/ScrollableArea.h"
#include "platform/display/Event.h"
#include "platform/display/Graphics.h"
#include "shell/Qavrelin2.h"

namespace q2 {

namespace {
constexpr double barWidth = 10;
} // namespace

// The scroll bar's width comes off the given width: a list 300 wide has rows of 290.
PickList::PickList(double width, int visibleRows, double rowHeight) : width_(width - barWidth), rowHeight_(rowHeight) {
    const double height = rowHeight * visibleRows;
    area = std::make_shared<ScrollableArea>(width_, height, width_, height, true, false, true, 3, barWidth);
    addChild(area);
}

PickList::~PickList() = default;

std::shared_ptr<PickList> PickList::framedIn(Dialogue& panel, double top, int visibleRows, double rowHeight,
                                             std::function<void(int)> onPress) {
    // The frame leaves 4 around the list: in a panel 400 wide it runs from 20 to 380, and the list
    // from 24 to 376.
    const double width = panel.dialogueWidth;
    panel.drawRectangle(20, top - 4, width - 40, rowHeight * visibleRows + 8);
    auto list = std::make_shared<PickList>(width - 48, visibleRows, rowHeight);
    list->x = 24;
    list->y = top;
    list->onPress = std::move(onPress);
    panel.addChild(list);
    return list;
}

void PickList::setRows(const std::vector<std::string>& captions) {
    for (auto& r : rows) r->removeAllEventListeners();
    area->clearAll(true);
    rows.clear();
    backs.clear();
    texts.clear();
    double y = 0;
    for (std::size_t i = 0; i < captions.size(); ++i) {
        auto row = std::make_shared<rt::Container>();
        auto back = row->make<rt::Shape>();
        back->graphics.beginFill(0xE8DCC0);
        back->graphics.drawRect(0, 0, width_, rowHeight_);
        // Each listener keeps its own copy of the index, which holds until the next setRows()
        // replaces the rows.
        const int n = int(i);
        // The row listens, not its bar: a shape is never the target of a press.
        row->addEventListener(rt::events::MOUSE_DOWN, [this, n](rt::Event&) {
            Qavrelin2::guarded("list row", [&] {
                pick(n);
                if (onPress) onPress(n);
            });
        });
        auto text = std::make_shared<EngineText>(captions[i], 0xFFFFFF, 12, "left", 4, 2, width_ - 8);
        // Lets a press on the letters reach the row that listens.
        text->mouseEnabled = false;
        row->addChild(text);
        area->addContent(row, 0, y, width_, rowHeight_, true);
        rows.push_back(row);
        backs.push_back(back);
        texts.push_back(text);
        y += rowHeight_;
    }
    area->updateSize();
    // Picks without calling onPress. With no captions `picked` is still 0 though no row exists, so
    // check `rows` before using it as an index.
    pick(0);
}

// An index outside the list is stored as it is and leaves no row highlighted.
void PickList::pick(int row) {
    picked = row;
    for (std::size_t i = 0; i < backs.size(); ++i) {
        const bool on = int(i) == row;
        backs[i]->alpha = on ? 1 : 0.01; // still hit by the mouse when not drawn
        texts[i]->setTextColor(on ? 0x201810 : 0xFFFFFF);
    }
}

// The listeners hold a bare `this`, so they go first, while `rows` still names their rows.
void PickList::remove() {
    for (auto& r : rows) r->removeAllEventListeners();
    rows.clear();
    backs.clear();
    texts.clear();
    onPress = nullptr;
    area->remove();
    removeChildren();
}

} // namespace q2
