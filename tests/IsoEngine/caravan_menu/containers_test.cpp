/*
 * Tests the window that assigns containers to liquids, mostly by dragging cells across the stage
 * as a player does. The state behind it is the caravan's liquidsContainers, a map from a key to
 * container entries, where a positive key is a liquid and two special keys stand for the free pool
 * and the containers set aside. Each move must keep two sums right: the lists together hold the
 * whole stack of a container type, and its inUse equals the part standing on liquids. A drop on a
 * liquid or the pool moves containers at once or after a count, while setting aside, pouring out
 * and undoing changes wait for a yes.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Calculator.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/ScrollableArea.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "caravan_menu_fixture.h"
#include "platform/text/TextUtil.h"

namespace q2 {
namespace {

using testing::CaravanMenuScreen;
using Lists = std::map<int, std::vector<LiquidsContainerEntry>>;

// Turns a goods row into its item number. The result is dereferenced unchecked, so the row has to
// exist.
int goods(int row) { return *Item::itemNumFromCatSubCat(1, row); }
constexpr int water = ItemType::water;
constexpr int pool = CaravanMenu::availableKey, aside = CaravanMenu::prohibitedKey;
constexpr int carType = 3; // a car with a 20 L tank

class Containers : public CaravanMenuScreen {
protected:
    const int flask = goods(10); // 1 L
    const int jerrycan = goods(25); // 10 L
    const int milk = goods(22);

    CaravanMenu::ManageContainers& window() { return menu->manageContainers; }

    // Water 30 L in three jerrycans, milk 1 L in the flask, two jerrycans empty.
    void stock() {
        player->addCargo(jerrycan, 5);
        player->addCargo(flask, 1);
        player->addCargo(water, 30);
        player->addCargo(milk, 1);
        // Everything is first gathered in the pool, so the result does not depend on how addCargo
        // spread the containers. The amount 1e9 means as many as there are. Each list is copied
        // because moving a container changes the list being walked.
        for (auto& [key, list] : player->liquidsContainers)
            if (key != pool)
                for (const auto entry : std::vector(list)) player->moveLiquidsContainer(entry.type, 1e9, key, pool);
        // Of 5 cans 3 go onto water, 3 * 10 = 30 L, which leaves 2 in the pool; the only flask
        // takes the 1 L of milk.
        player->moveLiquidsContainer(jerrycan, 3, pool, water);
        player->moveLiquidsContainer(flask, 1, pool, milk);
    }
    // Goes through the overview's button, so the window opens the way it does for a player, and
    // runs a frame before cells are looked up on the stage.
    void openWindow() {
        open(CaravanMenu::overviewPage);
        clickOn(*menu->manageContainersButton);
        runner.step();
    }

    double count(int key, int type) const {
        // Uses find instead of indexing, which would insert an empty list and upset the tests that
        // compare the whole map.
        const auto list = player->liquidsContainers.find(key);
        if (list == player->liquidsContainers.end()) return 0;
        for (const auto& e : list->second)
            if (e.type == type) return e.amount;
        return 0;
    }
    double inUse(int type) const { return player->findCargo(type)->inUse; }

    rt::Point inPanel(double x, double y) const { return menu->manageContainers.D->localToGlobal({x, y}); }
    rt::Point rowPoint(std::size_t row) const {
        // Rows are 80 high below a margin of 10, so row 1 is aimed at height 10 + 80 + 30 = 120 in
        // the scrolled content.
        return menu->manageContainers.liquidsArea->Content->localToGlobal({300, 10 + 80 * double(row) + 30});
    }
    const CaravanMenu::LiquidRow& row(int type) const {
        const auto& rows = menu->manageContainers.liquids;
        // The liquid must have a row, as the result is not checked. The reference points into the
        // window's own list, so ask again after anything that may rebuild the rows.
        return *std::find_if(rows.begin(), rows.end(), [type](const auto& r) { return r.type == type; });
    }
    // Works because row() returns an element of that same vector, so the distance from the first
    // one is the index.
    std::size_t rowIndex(int type) const { return std::size_t(&row(type) - &menu->manageContainers.liquids[0]); }

    // A press on a cell, a move to a point and a release there, with a frame at each place.
    static rt::Point middle(const CaravanMenu::ContainerCell& cell) { return cell.disp->localToGlobal({15, 15}); }
    void drag(const CaravanMenu::ContainerCell& cell, rt::Point to) {
        // The start is worked out before any event is sent. The frame after the first move lets
        // the window notice the cell under the pointer, and the one before the release lets it
        // notice what the drag is over.
        const rt::Point from = middle(cell);
        stage.pointerMove(from.x, from.y);
        runner.step();
        stage.pointerDown(from.x, from.y);
        stage.pointerMove(to.x, to.y);
        runner.step();
        stage.pointerUp(to.x, to.y);
    }
    void approve() {
        ASSERT_TRUE(menu->ConfirmDialogue->visible);
        clickOn(*menu->ConfirmDialogue->approveButton);
    }
    void refuse() {
        ASSERT_TRUE(menu->ConfirmDialogue->visible);
        clickOn(*menu->ConfirmDialogue->cancelButton);
    }

    // Per container type the lists hold the whole stack, and only those on liquids are in use.
    void expectInvariant() {
        // Stacks that are not liquid containers are skipped. After stock() the cans count 3 + 2 =
        // 5, the whole stack, with 3 in use.
        for (const auto& stack : player->Cargo) {
            const GoodsType* g = stack->itemData().goods;
            if (!g || !g->liquidsContainer) continue;
            double total = 0, onLiquids = 0;
            for (const auto& [key, list] : player->liquidsContainers)
                for (const auto& e : list)
                    if (e.type == stack->type) {
                        total += e.amount;
                        // Only liquids have keys above 0, so containers in the pool or set aside
                        // count towards the total but not as in use.
                        if (key > 0) onLiquids += e.amount;
                    }
            EXPECT_EQ(total, stack->amount()) << stack->type;
            EXPECT_EQ(stack->inUse, onLiquids) << stack->type;
        }
    }
};

TEST_F(Containers, OpensFromTheOverviewWithARowPerLiquidAndTheTutorial) {
    stock();
    // With tutorials on, opening the page and opening the window can each start one, so both are
    // run to their end before the test goes on.
    game->showTutorial = true;
    open(CaravanMenu::overviewPage);
    while (game->tutorialOn) game->tutorialProceed();
    clickOn(*menu->manageContainersButton);
    EXPECT_TRUE(game->displayedTutorials[CaravanMenu::manageContainersTutorial]);
    while (game->tutorialOn) game->tutorialProceed();
    ASSERT_TRUE(window().disp->visible);
    ASSERT_EQ(window().liquids.size(), 2u);
    EXPECT_EQ(row(water).amountText->text(), "30 / 30");
    EXPECT_EQ(row(milk).amountText->text(), "1 / 1");
    // Containers of one type share a cell with a count, so three cans on water make one cell.
    EXPECT_EQ(row(water).containers.size(), 1u);
    ASSERT_EQ(window().availableContainers.size(), 1u);
    EXPECT_EQ(window().availableContainers[0].num->text(), "x2");
    EXPECT_TRUE(window().prohibitedContainers.empty());
    EXPECT_EQ(window().availableText->text(), rt::toUpper(Texts::fetch(1217)) + ":");
}

TEST_F(Containers, DragsMoveOneAtOnceOrAskTheCountAndKeepInUseByWhereTheyGo) {
    stock();
    player->moveLiquidsContainer(jerrycan, 2, water, pool); // water keeps one can, the pool has four
    openWindow();

    // The single flask goes from milk to water without the pad; in use stays.
    drag(row(milk).containers[0], rowPoint(rowIndex(water)));
    EXPECT_FALSE(menu->calculator->visible);
    EXPECT_EQ(count(water, flask), 1);
    // The flask stood on a liquid before and still does, so its in-use figure does not change.
    EXPECT_EQ(inUse(flask), 1);
    EXPECT_TRUE(window().changes);

    // Four pooled cans ask a count from 1 to 4; three go onto water and leave "x1".
    ASSERT_EQ(window().availableContainers[0].num->text(), "x4");
    drag(window().availableContainers[0], rowPoint(rowIndex(water)));
    ASSERT_TRUE(menu->calculator->visible);
    EXPECT_EQ(menu->calculator->min, 1);
    EXPECT_EQ(menu->calculator->max, 4);
    EXPECT_EQ(menu->calculator->info->text(), rt::toUpper(Texts::fetch(1220)));
    menu->calculator->onDone(3);
    menu->calculator->close();
    // One can was there and three join it, giving 4 on water, 1 in the pool and 4 in use.
    EXPECT_EQ(count(water, jerrycan), 4);
    EXPECT_EQ(window().availableContainers[0].num->text(), "x1");
    EXPECT_EQ(inUse(jerrycan), 4);

    // Back to the pool, in use shrinks.
    const auto& cans = row(water).containers;
    // The water row now holds a flask as well, so the cell of cans is found by its count instead
    // of by position.
    const auto can = std::find_if(cans.begin(), cans.end(), [](const auto& c) { return c.num->text() == "x4"; });
    ASSERT_NE(can, cans.end());
    drag(*can, inPanel(300, 300));
    menu->calculator->onDone(2);
    menu->calculator->close();
    // Two of the four go back to the pool, so 4 - 2 = 2 stay in use.
    EXPECT_EQ(inUse(jerrycan), 2);
    expectInvariant();
}

TEST_F(Containers, ASetAsideDropTakesTheWholeTypeAndAPressReturnsItWithoutADrag) {
    stock();
    openWindow();
    // Only the pool's cell with 2 cans is dragged, but setting aside applies to the type, so the 3
    // on water go too.
    drag(window().availableContainers[0], inPanel(300, 380));
    EXPECT_EQ(menu->ConfirmDialogue->text->text(), rt::toUpper(Texts::fetch(1221)));
    EXPECT_EQ(count(aside, jerrycan), 0); // nothing before the answer
    approve();
    EXPECT_EQ(count(aside, jerrycan), 5);
    EXPECT_EQ(count(water, jerrycan), 0);
    EXPECT_EQ(count(pool, jerrycan), 0);
    EXPECT_EQ(inUse(jerrycan), 0);
    EXPECT_FALSE(window().dragging);

    // Pressing the set-aside cell asks and returns them all; no drag starts.
    runner.step();
    ASSERT_EQ(window().prohibitedContainers.size(), 1u);
    const rt::Point cell = middle(window().prohibitedContainers[0]);
    stage.pointerMove(cell.x, cell.y);
    runner.step();
    stage.pointerDown(cell.x, cell.y);
    // The question comes with the press itself, before any movement or release.
    EXPECT_FALSE(window().dragging);
    EXPECT_EQ(menu->ConfirmDialogue->text->text(), rt::toUpper(Texts::fetch(1222)));
    stage.pointerUp(cell.x, cell.y);
    approve();
    // All five return to the pool; the three that used to hold water are not put back on it.
    EXPECT_EQ(count(pool, jerrycan), 5);
    EXPECT_EQ(count(aside, jerrycan), 0);
    expectInvariant();
}

TEST_F(Containers, DropsOnTheOwnRowOrNowhereMoveNothingAndATutorialKeepsTheDrag) {
    stock();
    openWindow();
    // A full copy, so one comparison per case shows that no container moved anywhere.
    const Lists before = player->liquidsContainers;
    const struct {
        const char* what;
        bool fromPool;
        rt::Point to;
    } cases[] = {
        {"own liquid row", false, rowPoint(rowIndex(water))},
        {"pool over pool", true, inPanel(300, 300)},
        {"outside every row", false, inPanel(300, 450)},
    };
    for (const auto& c : cases) {
        // The cell is looked up again for each case, because a drop may have rebuilt the cells.
        const auto& cell = c.fromPool ? window().availableContainers[0] : row(water).containers[0];
        drag(cell, c.to);
        EXPECT_FALSE(window().draggingOver.has_value()) << c.what;
        EXPECT_FALSE(window().availableLight->visible || row(water).light->visible) << c.what;
        EXPECT_FALSE(window().dragging) << c.what;
        EXPECT_FALSE(menu->calculator->visible || menu->ConfirmDialogue->visible) << c.what;
        EXPECT_EQ(player->liquidsContainers, before) << c.what;
    }

    // A release while a tutorial is up leaves the drag on.
    const rt::Point from = middle(row(water).containers[0]), to = inPanel(300, 300);
    stage.pointerMove(from.x, from.y);
    runner.step();
    stage.pointerDown(from.x, from.y);
    stage.pointerMove(to.x, to.y);
    runner.step();
    EXPECT_EQ(window().draggingOver, pool);
    EXPECT_TRUE(window().availableLight->visible);
    // Set by hand in the middle of a drag: the release is then ignored, so the drag is still on
    // afterwards.
    game->tutorialOn = true;
    stage.pointerUp(to.x, to.y);
    EXPECT_TRUE(window().dragging);
    game->tutorialOn = false;
}

TEST_F(Containers, OkClosesWhenAllFitsAndElseNamesTheExcessAndPoursOnlyOnApproval) {
    stock();
    openWindow();
    // Three cans and the flask hold everything, so OK closes the window without a question.
    clickOn(*window().OKButton);
    EXPECT_FALSE(window().disp->visible);

    openWindow();
    drag(row(water).containers[0], inPanel(300, 300));
    menu->calculator->onDone(3);
    menu->calculator->close();
    runner.step();
    // With all three cans back in the pool the 30 L have no room at all.
    EXPECT_EQ(row(water).amountText->text(), "30 / 0");
    clickOn(*window().OKButton);
    const std::string asked = menu->ConfirmDialogue->text->text();
    // A search from the end that may start only at position 0 tests whether the text begins with
    // this.
    EXPECT_EQ(asked.rfind(rt::toUpper(Texts::fetch(1224)) + " ", 0), 0u) << asked;
    EXPECT_NE(asked.find(rt::toUpper(Item(water).name())), std::string::npos) << asked;
    EXPECT_NE(asked.find("30" + rt::toUpper(Texts::fetch(11))), std::string::npos) << asked;
    const std::string question = rt::toUpper(Texts::fetch(1226));
    // Either kind of line break before the closing question is accepted.
    EXPECT_TRUE(asked.find(".\r" + question) != std::string::npos || asked.find(".\n" + question) != std::string::npos)
        << asked;
    refuse();
    EXPECT_TRUE(window().disp->visible);
    // Refusing to pour keeps the window open and leaves the moves made so far in place; it does
    // not undo them.
    EXPECT_EQ(count(pool, jerrycan), 5);
    EXPECT_EQ(player->findCargo(water)->amount(), 30);

    // Two cans back: 20 L fit, exactly 10 L go.
    drag(window().availableContainers[0], rowPoint(rowIndex(water)));
    menu->calculator->onDone(2);
    menu->calculator->close();
    clickOn(*window().OKButton);
    approve();
    EXPECT_FALSE(window().disp->visible);
    EXPECT_DOUBLE_EQ(player->findCargo(water)->amount(), 20);
}

TEST_F(Containers, CancelClosesOrRestoresTheOpeningStateWhole) {
    stock();
    openWindow();
    // Nothing was changed yet, so cancelling needs no question.
    clickOn(*window().cancelButton);
    EXPECT_FALSE(window().disp->visible);
    EXPECT_FALSE(menu->ConfirmDialogue->visible);

    openWindow();
    const Lists before = player->liquidsContainers;
    std::vector<double> inUseBefore;
    // Recorded in cargo order and compared by position later, so restoring must also leave the
    // order of the stacks alone.
    for (const auto& stack : player->Cargo) inUseBefore.push_back(stack->inUse);
    drag(row(milk).containers[0], inPanel(300, 300));
    // Aimed at the set-aside area, which asks first and then takes the cans off water. Together
    // with the flask that gives two kinds of change to undo.
    drag(row(water).containers[0], inPanel(300, 380));
    approve();
    ASSERT_NE(player->liquidsContainers, before);
    clickOn(*window().cancelButton);
    EXPECT_EQ(menu->ConfirmDialogue->text->text(), rt::toUpper(Texts::fetch(1223)));
    // Refusing leaves the window open with the changes intact; only approval brings back the lists
    // and in-use figures of the opening.
    refuse();
    EXPECT_TRUE(window().disp->visible);
    clickOn(*window().cancelButton);
    approve();
    EXPECT_FALSE(window().disp->visible);
    EXPECT_EQ(player->liquidsContainers, before);
    std::vector<double> inUseAfter;
    for (const auto& stack : player->Cargo) inUseAfter.push_back(stack->inUse);
    EXPECT_EQ(inUseAfter, inUseBefore);
}

TEST_F(Containers, FuelCountsTheTanksAndAnEmptiedLiquidShowsAllOrange) {
    player->addTransport(std::make_shared<TransportUnit>(carType));
    player->addCargo(ItemType::fuel, 15);
    player->addCargo(flask, 1);
    player->addCargo(milk, 1);
    // Takes the flask off milk, in case adding the milk put it there, so that the liquid has no
    // container at all.
    player->moveLiquidsContainer(flask, 1, milk, pool);
    openWindow();
    // The car's tank alone gives the 20 L of room, without any container on fuel.
    EXPECT_EQ(row(ItemType::fuel).amountText->text(), "15 / 20");
    EXPECT_EQ(row(milk).amountText->text(), "1 / 0");
    // The frame is drawn at once, because the next check reads a pixel of the picture.
    runner.renderNow();
    const rt::Point bar = row(milk).bar->localToGlobal({50, 4});
    EXPECT_EQ(runner.pixel(int(bar.x), int(bar.y)) & 0xFFFFFF, 0xD68B1Au);
    clickOn(*window().OKButton);
    EXPECT_NE(menu->ConfirmDialogue->text->text().find(rt::toUpper(Item(milk).name())), std::string::npos);
    // The 15 L of fuel fit in the tank, so only milk may be named among what would be lost.
    EXPECT_EQ(menu->ConfirmDialogue->text->text().find(rt::toUpper(Item(ItemType::fuel).name())), std::string::npos);
}

TEST_F(Containers, TheCellTooltipSaysTheVolumeAndWhatAPressDoesByRow) {
    stock();
    // One of the two pooled cans is set aside, so each area has exactly one cell to point at.
    player->moveLiquidsContainer(jerrycan, 1, pool, aside);
    openWindow();
    for (const auto& [key, hint] : {std::pair{pool, 1227}, std::pair{aside, 1228}}) {
        const auto& cells = key == pool ? window().availableContainers : window().prohibitedContainers;
        ASSERT_EQ(cells.size(), 1u);
        const rt::Point p = middle(cells[0]);
        stage.pointerMove(p.x, p.y);
        // The pointer rests for several frames before the tooltip is checked.
        runner.step(6);
        EXPECT_EQ(window().overType, key);
        EXPECT_EQ(window().overContainer, 0);
        ASSERT_TRUE(menu->cursorInfo->visible) << key;
        std::vector<std::string> lines;
        // Each child of the tooltip is taken as a text without a check, so this loop has to change
        // if the tooltip gains other kinds of children.
        for (int k = 0; k < menu->cursorInfo->numChildren(); ++k)
            lines.push_back(static_cast<EngineText&>(*menu->cursorInfo->getChildAt(k)).text());
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], rt::toUpper(Item(jerrycan).name()));
        EXPECT_EQ(lines[1], rt::toUpper(Texts::fetch(1219)) + ": 10" + Texts::fetch(11));
        EXPECT_EQ(lines[2], rt::toUpper(Texts::fetch(hint)));
    }
    stage.pointerMove(5, 5);
    // After a frame with the pointer away from the cells, none of them may count as hovered.
    runner.step();
    EXPECT_FALSE(window().overContainer.has_value());
}

TEST_F(Containers, RandomMovesAndBadSavedListsKeepTheInvariant) {
    stock();
    player->addCargo(goods(49), 2);
    // Damaged lists read back from a save, whose keys are text: a key no liquid carries, an
    // entry of none.
    player->liquidsContainers[999].push_back({flask, 0});
    player->liquidsContainers[pool].push_back({goods(48), 0});
    // The lists go through a real write and read, not just memory, since the keys become text on
    // the way. They are cleared in between so that what is found afterwards came from the record.
    rt::Value record = rt::writeSaved(*player, Caravan::variablesToSave);
    ASSERT_TRUE(record.get("liquidsContainers").get("999").isArray());
    player->liquidsContainers.clear();
    ASSERT_TRUE(rt::readSaved(*player, record, Caravan::variablesToSave).ok());
    ASSERT_EQ(player->liquidsContainers[999].size(), 1u);
    openWindow();
    // The unknown key 999 must not turn into a row: only water and milk are shown.
    EXPECT_EQ(window().liquids.size(), 2u);
    // A fixed seed makes the same 60 moves on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int move = 0; move < 60; ++move) {
        // Gathered anew for each move, because the previous one may have rebuilt the cells and
        // left old pointers dangling.
        std::vector<const CaravanMenu::ContainerCell*> cells;
        for (const auto& r : window().liquids)
            for (const auto& c : r.containers) cells.push_back(&c);
        for (const auto* list : {&window().availableContainers, &window().prohibitedContainers})
            for (const auto& c : *list) cells.push_back(&c);
        if (cells.empty()) break;
        // The two liquid rows, the pool and the set-aside area. Some picks drop a cell back where
        // it came from, which must do no harm either.
        const rt::Point targets[] = {rowPoint(0), rowPoint(1), inPanel(300, 300), inPanel(300, 380)};
        drag(*cells[random() % cells.size()], targets[random() % 4]);
        if (menu->calculator->visible) {
            // The remainder plus 1 gives a count from 1 to the pad's maximum, never 0.
            menu->calculator->onDone(double(1 + random() % std::size_t(menu->calculator->max)));
            menu->calculator->close();
        }
        if (menu->ConfirmDialogue->visible) approve();
        runner.step();
    }
    // Makes sure that at least one move took effect, as the sums would also hold if nothing had
    // happened.
    EXPECT_TRUE(window().changes);
    expectInvariant();
}

TEST_F(Containers, Pictures) {
    stock();
    player->addCargo(goods(49), 2);
    player->addCargo(goods(48), 1);
    player->moveLiquidsContainer(goods(48), 1, pool, aside);
    openWindow();
    ASSERT_TRUE(runner.save(outPath("containers.png")));

    const rt::Point from = middle(row(water).containers[0]), to = rowPoint(rowIndex(milk));
    stage.pointerMove(from.x, from.y);
    runner.step();
    // The button stays down while the picture is taken, so it shows the drag with the milk row
    // lit.
    stage.pointerDown(from.x, from.y);
    stage.pointerMove(to.x, to.y);
    runner.step();
    EXPECT_TRUE(row(milk).light->visible);
    ASSERT_TRUE(runner.save(outPath("containers_drag.png")));
    stage.pointerUp(to.x, to.y);
    // All three cans go onto milk, which leaves the 30 L of water without room, so OK brings up
    // the question shown in the next picture.
    menu->calculator->onDone(3);
    menu->calculator->close();
    runner.step();
    clickOn(*window().OKButton);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("containers_spill.png")));
    refuse();

    rt::Headless large(stage, 1920, 1080);
    large.step();
    ASSERT_TRUE(large.save(outPath("containers_1080.png")));
}

} // namespace
} // namespace q2
