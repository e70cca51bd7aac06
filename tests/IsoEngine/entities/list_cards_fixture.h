#pragma once

#include <memory>
#include <vector>

#include "Interface/List.h"
#include "Interface/widgets_fixture.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/ListCardFacts.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "platform/core/SeededRandom.h"

namespace listfx {

// Item types of the shipped catalogue the list tests use.
constexpr int rifleType = 2; // a weapon
constexpr int waterType = 1; // liquid goods
constexpr int jerkyType = 67; // food goods
constexpr int roundsType = 29; // ammunition
constexpr int bandageType = 42; // first aid

// A list on a headless stage that records what it reports.
class ListStage : public widgetsfx::WidgetStage {
protected:
    std::vector<q2::ListObject> selected;

    ListStage() { rt::SeededRandom::setSeed(11); }

    q2::List::Callback recordSelection() {
        return [this](const q2::ListObject& o) { selected.push_back(o); };
    }

    static std::shared_ptr<q2::Item> stack(int type, double amount = 1, double inUse = 0) {
        auto s = std::make_shared<q2::Item>(type, amount);
        s->inUse = inUse;
        return s;
    }
    static std::shared_ptr<q2::Character> person(int category) {
        auto p = std::make_shared<q2::Character>();
        p->category = category;
        return p;
    }
    static std::shared_ptr<q2::TransportUnit> unit(int type) { return std::make_shared<q2::TransportUnit>(type); }

    std::shared_ptr<q2::List> place(std::shared_ptr<q2::List> list, double x = 0, double y = 0) {
        list->x = x;
        list->y = y;
        stage.addChild(list);
        return list;
    }
    // The stage point at the middle of a card.
    static rt::Point cardCentre(const q2::List& list, int index) {
        const rt::DisplayObject& card = *list.finalList.at(index).pic;
        rt::Rect b = card.getBounds(nullptr);
        return card.localToGlobal({b.x + b.width / 2, b.y + b.height / 2});
    }
    void clickCard(const q2::List& list, int index) {
        rt::Point p = cardCentre(list, index);
        h.click(p.x, p.y);
        now += 1000; // the next click is a click of its own
    }
};

} // namespace listfx
