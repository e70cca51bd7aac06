/*
 * Drives lists by clicks, switch presses and updates, then checks which cards end up in finalList,
 * which one is selected and what the callbacks report. Lists that are clicked have to be on the
 * stage, while others are built alone and only looked at. Many expected indexes follow the list's
 * own order of kinds and categories, not the order in which objects were given. The fixture's
 * clock, now, decides whether two clicks make a double click, so tests move it on between clicks
 * that should count singly.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Interface/EngineText.h"
#include "Interface/ScrollableArea.h"
#include "Interface/Switch.h"
#include "list_cards_fixture.h"

using namespace q2;
using namespace listfx;

namespace {

using ListWidget = ListStage;

// Building the list already reports a selection, here an empty object. selectedItem is 0 even so,
// which means that 0 does not prove there is a card at that index.
TEST_F(ListWidget, AnEmptyListReportsNothingOnce) {
    auto list = place(std::make_shared<List>(List::Objects{}, 400, true, std::nullopt, std::vector<std::string>{},
                                             recordSelection()));
    EXPECT_TRUE(list->finalList.empty());
    EXPECT_EQ(list->selectedItem, 0);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_FALSE(selected[0]);
}

TEST_F(ListWidget, SelectionStaysOnTheObjectElseOnItsPlace) {
    // All four stacks are alike in type and amount, so only the identity of the object can tell
    // the list which one stays selected.
    std::vector<std::shared_ptr<Item>> rifles = {stack(rifleType), stack(rifleType), stack(rifleType),
                                                 stack(rifleType)};
    auto list = place(std::make_shared<List>(List::objects(rifles), 400, true, std::nullopt, std::vector<std::string>{},
                                             recordSelection()));
    ASSERT_EQ(list->finalList.size(), 4u);
    // Each step starts from the selection left by the one before: index 2 becomes 1 when rifles[0]
    // goes, stays 1 when rifles[2] goes, and drops to 0 when one card is left.
    clickCard(*list, 2);
    EXPECT_EQ(selected.back().item(), rifles[2].get());

    // The first leaves: the selection follows its object up.
    list->update(List::objects(std::vector{rifles[1], rifles[2], rifles[3]}));
    EXPECT_EQ(list->selectedItem, 1);
    EXPECT_EQ(selected.back().item(), rifles[2].get());
    // The selected one leaves: the next object takes its place.
    list->update(List::objects(std::vector{rifles[1], rifles[3]}));
    EXPECT_EQ(list->selectedItem, 1);
    EXPECT_EQ(selected.back().item(), rifles[3].get());
    // Shorter still: the last card.
    list->update(List::objects(std::vector{rifles[0]}));
    EXPECT_EQ(list->selectedItem, 0);
    EXPECT_EQ(selected.back().item(), rifles[0].get());
    // Only the selected card shows its frame.
    EXPECT_TRUE(list->finalList[0].selectFrame->visible);
}

TEST_F(ListWidget, ADoubleClickSelectsOnceThenReportsTheSelection) {
    auto rifle = stack(rifleType), water = stack(waterType, 5);
    auto list = place(std::make_shared<List>(List::objects(std::vector{rifle, water}), 400));
    ASSERT_EQ(list->finalList[1].item.item(), rifle.get()); // liquids come before weapons
    std::vector<std::string> log;
    auto name = [&](const ListObject& o) { return o.item() == water.get() ? "water" : "rifle"; };
    // The callbacks are set after the list was built, so the selection made while building it is
    // not in the log.
    list->onSelect = [&](const ListObject& o) { log.push_back(std::string("select ") + name(o)); };
    list->onDoubleClick = [&](const ListObject& o) { log.push_back(std::string("double ") + name(o)); };

    const rt::Point p = cardCentre(*list, 1);
    // The clock stands still between these clicks. The log shows that the first click selects at
    // once, without waiting to see whether a second follows, and that the second adds no further
    // select.
    h.click(p.x, p.y);
    h.click(p.x, p.y); // at the same moment: a double click
    EXPECT_EQ(log, (std::vector<std::string>{"select rifle", "double rifle"}));
    EXPECT_EQ(list->selectedItem, 1);
    EXPECT_FALSE(list->finalList[0].selectFrame->visible);
    EXPECT_TRUE(list->finalList[1].selectFrame->visible);

    // A third click is a click of its own again.
    h.click(p.x, p.y);
    // The clock has still not moved, yet this click starts afresh because the double click used up
    // the two before it. It also shows that clicking the card already selected reports it again.
    EXPECT_EQ(log.back(), "select rifle");
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(ListWidget, AnUnselectableListReportsOnlyClicks) {
    auto list = place(std::make_shared<List>(List::objects(std::vector{stack(rifleType), stack(waterType)}), 400, false,
                                             std::nullopt, std::vector<std::string>{}, recordSelection(), NAN, true,
                                             true, true));
    // Lists that allow selection report once while being built; this one has to stay silent until
    // a card is clicked.
    EXPECT_TRUE(selected.empty());
    for (auto& e : list->finalList) EXPECT_FALSE(e.selectFrame->visible);
    clickCard(*list, 1);
    ASSERT_EQ(selected.size(), 1u);
    // The click reports the object of the card but leaves its frame hidden.
    EXPECT_EQ(selected[0], list->finalList[1].item);
    EXPECT_FALSE(list->finalList[1].selectFrame->visible);
}

TEST_F(ListWidget, CardsAreSpacedByTheBreadth) {
    struct Case {
        double breadth, side, step;
    };
    // The side of a card is the breadth less 30, and the step is the side plus a gap of 10:
    // breadth 100 gives 70 and 80, breadth 75 gives 45 and 55. A card is 250 units wide before
    // scaling, so a side of 70 means a scale of 0.28.
    for (const Case c : {Case{100, 70, 80}, Case{75, 45, 55}}) {
        auto list = std::make_shared<List>(List::objects(std::vector{stack(rifleType), stack(rifleType)}), 400, true,
                                           std::nullopt, std::vector<std::string>{}, nullptr, c.breadth);
        for (int i = 0; i < 2; ++i) {
            const rt::DisplayObject& card = *list->finalList[i].pic;
            EXPECT_DOUBLE_EQ(card.x, 10);
            EXPECT_DOUBLE_EQ(card.y, 10 + i * c.step);
            EXPECT_DOUBLE_EQ(card.scaleX * 250, c.side);
        }
    }
}

TEST_F(ListWidget, TheSameObjectTwiceShowsOnce) {
    auto rifle = stack(rifleType);
    auto person = ListStage::person(2);
    // Repeats are found by object, not by type or amount, so four entries give two cards. The
    // person comes before the item although the rifle was given first.
    List list(List::Objects{rifle, person, rifle, person}, 400);
    ASSERT_EQ(list.finalList.size(), 2u);
    EXPECT_EQ(list.finalList[0].item.person(), person.get());
    EXPECT_EQ(list.finalList[1].item.item(), rifle.get());
}

TEST_F(ListWidget, ItemCardsCarryTheirAmount) {
    // The third argument is the amount in use. All 3 bandages are taken, which leaves none to
    // show, and the water has 12.5 - 2 = 10.5 free.
    auto busy = stack(bandageType, 3, 3);
    auto rounds = stack(roundsType, 250000);
    auto water = stack(waterType, 12.5, 2);
    const List::Objects objects = {busy, rounds, water};
    List freeOnly(objects, 400);
    ASSERT_EQ(freeOnly.finalList.size(), 2u); // nothing of the bandages is free
    EXPECT_EQ(freeOnly.finalList[0].amount->text(), "10.5");
    // Large counts are shortened to thousands: 250000 becomes 250 K.
    EXPECT_EQ(freeOnly.finalList[1].amount->text(), "x250 K");

    // The last argument makes the list count whole stacks, so what is in use no longer lowers an
    // amount or drops a card.
    List everything(objects, 400, true, std::nullopt, {}, nullptr, NAN, false, false, false, true);
    ASSERT_EQ(everything.finalList.size(), 3u);
    // Liquids, then ammunition, then first aid; the busy stack counts whole.
    EXPECT_EQ(everything.finalList[0].amount->text(), "12.5");
    EXPECT_EQ(everything.finalList[1].amount->text(), "x250 K");
    EXPECT_EQ(everything.finalList[2].amount->text(), "3");
}

TEST_F(ListWidget, FilterSwitchesSitInRowsAboveTheCards) {
    const std::vector<std::string> names = {"volunteers", "mercenaries", "prisoners", "slaves",
                                            "other",      "food",        "tools"};
    auto list = std::make_shared<List>(List::Objects{person(1)}, 400, true, names);
    ASSERT_EQ(list->filterButtonsArr.size(), 7u);
    EXPECT_EQ(list->filterValues, names);
    for (int i = 0; i < 7; ++i) {
        const Switch& s = *list->filterButtonsArr[i];
        // Seven switches fill a row of four and a row of three, and each row shares a width of 100
        // evenly: 25 each, then 33.3 each. Switch 5 is second in its row and so sits at x 33.3, y
        // 20.
        const double w = i < 4 ? 25 : 100.0 / 3;
        EXPECT_DOUBLE_EQ(s.x, w * (i < 4 ? i : i - 4)) << i;
        EXPECT_DOUBLE_EQ(s.y, i < 4 ? 0 : 20) << i;
    }
    // Two rows of 20 and one unit more put the cards at 41.
    EXPECT_DOUBLE_EQ(list->scrollableArea->y, 41);

    // Turned sideways in a horizontal strip.
    auto strip = std::make_shared<List>(List::Objects{}, 600, false, names);
    // The two axes change places here: the row gives x and the place within the row gives y, so
    // switch 5 moves from (33.3, 20) to (20, 33.3).
    EXPECT_DOUBLE_EQ(strip->filterButtonsArr[5]->x, 20);
    EXPECT_DOUBLE_EQ(strip->filterButtonsArr[5]->y, 100.0 / 3);
    EXPECT_DOUBLE_EQ(strip->scrollableArea->x, 41);
}

TEST_F(ListWidget, ADoubleClickedSwitchShowsItsCategoryAlone) {
    auto food = stack(jerkyType, 2);
    auto rifle = stack(rifleType);
    auto rounds = stack(roundsType, 30);
    auto water = stack(waterType, 4);
    // The last list names categories that start switched off, so the rounds are hidden and three
    // of the four stacks show.
    auto list = place(std::make_shared<List>(List::objects(std::vector{food, rifle, rounds, water}), 400, true,
                                             std::vector<std::string>{"food", "weapons", "ammo"},
                                             std::vector<std::string>{"ammo"}));
    EXPECT_EQ(list->finalList.size(), 3u);
    EXPECT_FALSE(list->filterButtonsArr[2]->position);

    auto pressSwitch = [&](int i) {
        const Switch& s = *list->filterButtonsArr[i];
        // Presses the middle of the switch's width, 10 down, which is halfway through its row of
        // 20.
        rt::Point p = s.localToGlobal({s.width() / 2, 10});
        h.click(p.x, p.y);
    };
    pressSwitch(1);
    now += 50;
    // Weapons was on, and a single press would turn it off. The pair has to end with it on and the
    // other switches off, whatever the first press did.
    pressSwitch(1); // inside the switch's double-click time
    EXPECT_FALSE(list->Filters["food"]);
    EXPECT_TRUE(list->Filters["weapons"]);
    EXPECT_FALSE(list->Filters["ammo"]);
    EXPECT_TRUE(list->Filters["liquids"]); // has no switch: keeps its value
    EXPECT_FALSE(list->filterButtonsArr[0]->position);
    EXPECT_TRUE(list->filterButtonsArr[1]->position);
    ASSERT_EQ(list->finalList.size(), 2u);
    // Water still shows because no switch governs liquids, and it comes before the rifle.
    EXPECT_EQ(list->finalList[0].item.item(), water.get());
    EXPECT_EQ(list->finalList[1].item.item(), rifle.get());

    // Moves past the double-click time, so the next press only toggles its own switch.
    now += 1000;
    pressSwitch(2); // a single press adds a category back
    EXPECT_TRUE(list->Filters["ammo"]);
    EXPECT_TRUE(list->filterButtonsArr[2]->position);
    EXPECT_EQ(list->finalList.size(), 3u);
}

TEST_F(ListWidget, MasterSwitchesHideAWholeKind) {
    auto list = std::make_shared<List>(List::Objects{person(1), person(9), stack(rifleType), unit(1)}, 400, true,
                                       std::vector<std::string>{"people"});
    EXPECT_EQ(list->finalList.size(), 4u);
    // Calls the switch directly, so the list needs no place on the stage. One press hides both
    // persons, although their categories differ, and leaves the rifle and the unit.
    list->filterButtonsArr[0]->pressed();
    EXPECT_EQ(list->finalList.size(), 2u);
    for (auto& e : list->finalList) EXPECT_EQ(e.item.person(), nullptr);
}

TEST_F(ListWidget, AlwaysAllowedStacksFollowTheFilteredOnes) {
    // Weapons are switched off, but the list of types in the last argument lets the rifle through.
    // Its card comes after the food, although it was given first.
    auto rifle = stack(rifleType);
    auto food = stack(jerkyType, 2);
    List list(List::objects(std::vector{rifle, food}), 400, true, std::nullopt, {"weapons"}, nullptr, NAN, false, false,
              false, false, 0x585450, 0xFFFFFF, 5, 0.2, std::vector<int>{rifleType});
    ASSERT_EQ(list.finalList.size(), 2u);
    EXPECT_EQ(list.finalList[1].item.item(), rifle.get());
}

TEST_F(ListWidget, TransportCardsMarkSexAndHitches) {
    auto animal = unit(1);
    auto cart = unit(2);
    // The hitch icon is expected on both partners, so the link is set on both sides. The unhitched
    // car gets none, and the cart has no gender symbol.
    animal->cart = cart.get();
    cart->attachedTo = animal.get();
    auto car = unit(3);
    List list(List::objects(std::vector{car, cart, animal}), 400);
    ASSERT_EQ(list.finalList.size(), 3u);
    const ListEntry& a = list.finalList[0];
    EXPECT_EQ(a.item.transport(), animal.get());
    EXPECT_NE(a.genderSymbol, nullptr);
    EXPECT_NE(a.icon, nullptr);
    EXPECT_EQ(list.finalList[1].genderSymbol, nullptr);
    EXPECT_NE(list.finalList[1].icon, nullptr);
    EXPECT_EQ(list.finalList[2].icon, nullptr);
}

TEST_F(ListWidget, StudyClocksNeedTheListTimeAndABookedStudy) {
    auto student = person(1);
    auto idle = person(1);
    // This study runs from 1000 to 5000, so time 2000 is a quarter of the way through and 6000 is
    // past its end.
    student->studyTime = 4000;
    student->startedStudying = 1000;
    List list(List::objects(std::vector{student, idle}), 400);
    // A booked study alone shows nothing while the list has no time set.
    EXPECT_EQ(list.finalList[0].studySign, nullptr);
    list.time = 2000;
    // An update without objects keeps the ones the list has and applies the new time. The entries
    // are looked up again afterwards instead of being held across the call.
    list.update();
    EXPECT_NE(list.finalList[0].studyInnerCircle, nullptr);
    EXPECT_EQ(list.finalList[1].studySign, nullptr);
    list.time = 6000;
    list.update();
    ASSERT_NE(list.finalList[0].studySign, nullptr);
    EXPECT_EQ(list.finalList[0].studyInnerCircle, nullptr); // over: the plain disc
}

TEST_F(ListWidget, RemoveLetsGoOfEverything) {
    auto rifle = stack(rifleType);
    auto list =
        place(std::make_shared<List>(List::objects(std::vector{rifle}), 400, true, std::vector<std::string>{"weapons"},
                                     std::vector<std::string>{}, recordSelection()));
    list->remove();
    // The recorded selections are dropped before counting, so nothing kept in the fixture can add
    // to the rifle's use count. The one owner left is the local variable.
    selected.clear();
    EXPECT_EQ(rifle.use_count(), 1);
    EXPECT_EQ(list->numChildren(), 0);
    // The callback captures the fixture, so a removed list must not keep it.
    EXPECT_FALSE(list->onSelect);
}

} // namespace
