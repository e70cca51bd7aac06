/*
 * Tests the workshop page of the caravan menu: how many runs of a recipe the skills, materials,
 * tools and free room allow, and what clicks and answers do to the cargo and the daily counts. A
 * test typically puts its own recipes in GameData, stacks cargo, calls show() to compute the rows
 * and looks them up by recipe number. A click leads to the number pad, or straight to the
 * confirmation box when one run is the limit, and approval changes the cargo and counts. Recipes,
 * cargo and counts must be in place before the rows are computed.
 */
#include <any>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Calculator.h"
#include "Interface/EngineText.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/WorkshopRecipe.h"
#include "caravan_menu_fixture.h"
#include "platform/text/TextUtil.h"

namespace q2 {
namespace {

using testing::CaravanMenuScreen;

constexpr int rag = 94, hat = 109, fuel = 64, container = 65, incendiary = 61;

class Workshop : public CaravanMenuScreen {
protected:
    void SetUp() override {
        // The recipe table is static and outlives the fixture, so it is copied before a test can
        // replace it. Without the restore in TearDown, a test that sets a single recipe would
        // leave later tests in the same process without the base table.
        recipesWere = GameData::workshopRecipes;
        CaravanMenuScreen::SetUp();
    }
    void TearDown() override {
        CaravanMenuScreen::TearDown();
        GameData::workshopRecipes = recipesWere;
    }
    // The page shown, with the collective skills fixed (the rest unset).
    void show(double mechanic = NAN, double doctor = NAN) {
        open(CaravanMenu::workshopPage);
        player->staticMode = true;
        player->staticModeMechanicSkill = mechanic;
        player->staticModeDoctorSkill = doctor;
        // The skills are set after the page was opened, so the rows have to be computed again. A
        // skill that is not passed stays NAN, which stands for unset.
        menu->updateWorkshop();
    }
    // inUse is the occupied part of amount, not an addition to it: 5 with 4 in use leaves 1 unit
    // as material. The rows are not recomputed here, so stack before calling show().
    void stack(int type, double amount, double inUse = 0) {
        auto item = std::make_shared<Item>(type, amount);
        item->inUse = inUse;
        player->Cargo.push_back(item);
    }
    // Searches by recipe number because sorting changes a row's position. The result points into
    // menu->workshopItems, so fetch it again after an update; it is null when the recipe has no
    // row.
    const WorkshopItem* row(int recipe) const {
        for (const WorkshopItem& r : menu->workshopItems)
            if (r.originalInd == recipe) return &r;
        return nullptr;
    }
    // By default the recipe needs no skill or tool and may run 10 times a day, so a test spells
    // out just the limit it is about.
    static WorkshopRecipe recipe(std::vector<WorkshopRecipe::Material> materials,
                                 std::vector<WorkshopRecipe::Skill> skills = {}, double perDay = 10,
                                 std::vector<int> tools = {}) {
        WorkshopRecipe r;
        r.outcome = hat;
        r.requiredMaterials = std::move(materials);
        r.requiredSkills = std::move(skills);
        r.requiredTools = std::move(tools);
        r.perDay = perDay;
        return r;
    }
    // The recipe must have a row, as the pointer is used unchecked. The lookup comes after the
    // step, so the click lands where the recipe stands now.
    void clickRow(int recipe) {
        runner.step();
        clickOn(*row(recipe)->DO);
    }
    std::string boxText() const { return menu->ConfirmDialogue->text->text(); }

    WorkshopRecipes recipesWere;
};

TEST_F(Workshop, TabNineShowsTheBaseRecipes) {
    open(CaravanMenu::crewPage);
    clickTab(CaravanMenu::workshopPage);
    EXPECT_EQ(menu->category, CaravanMenu::workshopPage);
    EXPECT_EQ(menu->workshopItems.size(), GameData::workshopRecipes.size());
    // Recipe 3 has no skill: its quota is its perDay; nothing to make it from, so it waits.
    ASSERT_TRUE(row(3));
    EXPECT_EQ(row(3)->runsPerDay, 50);
    EXPECT_FALSE(row(3)->canProduce);
}

// A met skill scales perDay by skill over minimum. With two skills the lower ratio counts: 60/30 =
// 2 and 150/100 = 1.5 give 10 * 1.5 = 15 runs.
TEST_F(Workshop, TheDailyQuotaFollowsTheSkills) {
    struct Case {
        std::vector<WorkshopRecipe::Skill> skills;
        double mechanic, doctor, perDay, runs;
        bool met;
    };
    const std::vector<Case> cases{
        {{}, NAN, NAN, 50, 50, true},
        {{{"mechanic", 30}}, 30, NAN, 15, 15, true}, // at the minimum
        {{{"mechanic", 30}}, 45, NAN, 15, 23, true}, // 22.5 rounds up
        {{{"mechanic", 30}}, 29, NAN, 15, 15, false}, // unmet: plain rate, row unavailable
        {{{"mechanic", 30}, {"doctor", 100}}, 60, 150, 10, 15, true}, // the smaller ratio
        {{{"mechanic", 0}}, 45, NAN, 7, 7, true}, // no minimum to divide by
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runs);
        GameData::workshopRecipes = {{0, recipe({}, c.skills, c.perDay)}};
        show(c.mechanic, c.doctor);
        ASSERT_TRUE(row(0));
        EXPECT_EQ(row(0)->runsPerDay, c.runs);
        EXPECT_EQ(row(0)->canProduce, c.met);
        // These recipes need no materials, so for a met skill the quota is the whole limit and
        // maxAmount equals it. For an unmet skill maxAmount is left open.
        if (c.met) {
            EXPECT_EQ(row(0)->maxAmount, c.runs);
        }
    }
}

// The limit is the free amount divided by the need per run, rounded down: (5 - 4) / 0.5 = 2. A
// stack that is present but too small gives 0, while a missing one leaves the default quota of 10
// standing and just makes the row unavailable.
TEST_F(Workshop, MaterialsLimitTheRuns) {
    struct Case {
        double stored, inUse, perRun;
        bool present;
        double maxAmount;
        bool canProduce;
    };
    const std::vector<Case> cases{
        {5, 4, 0.5, true, 2, true}, // only the free unit counts
        {0.3, 0, 0.1, true, 2, true}, // no tolerance: 2.999... runs are 2
        {0.76, 0, 0.8, true, 0, false}, // reads 0.8, holds no run of 0.8
        {0, 0, 1, false, 10, false}, // missing: the quota stays the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        GameData::workshopRecipes = {{0, recipe({{rag, c.perRun}})}};
        // Drops the stack of the previous case, which would otherwise add to this one.
        player->Cargo.clear();
        if (c.present) stack(rag, c.stored, c.inUse);
        show();
        ASSERT_TRUE(row(0));
        EXPECT_EQ(row(0)->maxAmount, c.maxAmount);
        EXPECT_EQ(row(0)->canProduce, c.canProduce);
    }
}

TEST_F(Workshop, ToolsCountWhenCarriedAndDevicesWhenRunning) {
    const auto device = Item::itemNumFromCatSubCat(1, 27); // electric, no inputs
    ASSERT_TRUE(device);
    GameData::workshopRecipes = {{0, recipe({}, {}, 10, {rag})}, {1, recipe({}, {}, 10, {*device})}};
    stack(rag, 1, 1); // wholly in use still counts
    struct Case {
        double running;
        bool overload, met;
    };
    for (const Case& c : {Case{0, false, false}, Case{1, false, true}, Case{1, true, false}}) {
        SCOPED_TRACE(c.running);
        // Keeps the rag stack at index 0 and drops the device of the previous case, so one device
        // with the wanted running amount is carried.
        player->Cargo.resize(1);
        stack(*device, 1, c.running);
        show();
        player->staticModeElectricOverload = c.overload;
        // The overload flag is set after show(), so the rows need another update to take it in. A
        // running device does not count as a tool while the network is overloaded.
        menu->updateWorkshop();
        EXPECT_TRUE(row(0)->canProduce);
        EXPECT_EQ(row(1)->canProduce, c.met);
        EXPECT_EQ(menu->workshopItems.front().originalInd, 0);
    }
}

TEST_F(Workshop, ALimitOfOneGoesStraightToTheBoxAndApprovingProduces) {
    GameData::workshopRecipes = {{3, GameData::workshopRecipes.at(3)}};
    stack(hat, 1);
    show();
    ASSERT_TRUE(row(3) && row(3)->canProduce);
    clickRow(3);
    EXPECT_FALSE(menu->calculator->visible);
    ASSERT_TRUE(menu->ConfirmDialogue->visible);
    // altVar carries the row's position in workshopItems and the number of runs. any_cast throws
    // unless the stored type is exactly pair<int, double>, so a change of either type breaks this
    // line.
    const auto stored = std::any_cast<std::pair<int, double>>(menu->ConfirmDialogue->altVar);
    EXPECT_EQ(stored, std::make_pair(0, 1.0));
    runner.step();
    clickOn(*menu->ConfirmDialogue->approveButton);
    ASSERT_TRUE(player->findCargo(rag));
    // One run of recipe 3 turns one hat into two rags. The hat stack is gone afterwards rather
    // than left at 0.
    EXPECT_EQ(player->findCargo(rag)->amount(), 2);
    EXPECT_FALSE(player->findCargo(hat));
    EXPECT_EQ(game->producedToday[3], 1);
    EXPECT_FALSE(row(3)->canProduce); // nothing left to make it from
}

TEST_F(Workshop, ThePadPicksTheRunsAndCancelChangesNothing) {
    GameData::workshopRecipes = {{3, GameData::workshopRecipes.at(3)}};
    stack(hat, 5);
    show();
    clickRow(3);
    ASSERT_TRUE(menu->calculator->visible);
    EXPECT_EQ(menu->calculator->min, 1);
    EXPECT_EQ(menu->calculator->max, 5);
    menu->calculator->visible = false;
    // The pad's callback is called directly with 3 runs, so the pad is hidden by hand first. The
    // box then shows the outcome, 3 runs of 2 rags = 6, and not the number of runs.
    menu->calculator->onDone(3);
    ASSERT_TRUE(menu->ConfirmDialogue->visible);
    EXPECT_NE(boxText().find(" X 6"), std::string::npos);
    runner.step();
    clickOn(*menu->ConfirmDialogue->cancelButton);
    EXPECT_EQ(player->findCargo(hat)->amount(), 5);
    EXPECT_FALSE(player->findCargo(rag));
    EXPECT_EQ(game->producedToday[3], 0);
}

TEST_F(Workshop, TheConfirmationListsTheMaterialsOfAllRuns) {
    show(45);
    ASSERT_TRUE(row(0));
    // produceItem takes a position in workshopItems, not a recipe number, so the position is
    // worked out from the row's address.
    const auto ind = int(row(0) - menu->workshopItems.data());
    menu->produceItem(ind, 2);
    const std::string text = boxText();
    auto name = [](int type) { return rt::toUpper(Item(type, 1).name()); };
    EXPECT_NE(text.find(rt::toUpper(Texts::replace(Texts::fetch(1564), "@item@", Item(incendiary, 1).name() + " X 2"))),
              std::string::npos);
    // Amounts are those of both runs together: 0.8 fuel per run is listed as 1.6, and 0.1 rag as
    // 0.2.
    EXPECT_NE(
        text.find(name(container) + " X 2, " + name(fuel) + " X 1.6, " + name(79) + " X 0.2, " + name(rag) + " X 0.2"),
        std::string::npos);
    EXPECT_NE(text.find(rt::toUpper(Texts::fetch(1565))), std::string::npos);
}

TEST_F(Workshop, AUsedUpQuotaIsVeiledAndDeaf) {
    GameData::workshopRecipes = {{3, GameData::workshopRecipes.at(3)}, {4, recipe({})}};
    stack(hat, 5);
    game->producedToday[3] = 50;
    show();
    ASSERT_FALSE(row(3)->canProduce);
    // runsPerDay stays the full quota of 50 even with 50 runs made; what is used up shows in
    // canProduce. The row also sinks below recipe 4, although its number is lower.
    EXPECT_EQ(row(3)->runsPerDay, 50);
    EXPECT_EQ(menu->workshopItems.back().originalInd, 3);
    clickRow(3);
    EXPECT_FALSE(menu->ConfirmDialogue->visible);
    EXPECT_FALSE(menu->calculator->visible);
}

TEST_F(Workshop, AfterReSortingAClickFindsItsRowByPanel) {
    // Recipe 1 comes first until its one run is made; then recipe 2 moves up to its place.
    GameData::workshopRecipes = {{1, recipe({{hat, 1}}, {}, 1)}, {2, recipe({{rag, 1}}, {}, 10)}};
    stack(hat, 3);
    stack(rag, 3);
    show();
    ASSERT_EQ(menu->workshopItems.front().originalInd, 1);
    menu->produceItem(0, 1);
    menu->ConfirmDialogue->onApprove();
    // onApprove was called without a click on the button, so the box is hidden by hand before the
    // next row is clicked.
    menu->ConfirmDialogue->visible = false;
    ASSERT_EQ(menu->workshopItems.front().originalInd, 2);
    clickRow(2);
    ASSERT_TRUE(menu->calculator->visible);
    EXPECT_EQ(menu->calculator->max, 3);
}

TEST_F(Workshop, RecipesBeyondTheDailyCountsAndGaps) {
    // Numbers past the saved counts read 0 and grow the counts when run; a gap is skipped.
    GameData::workshopRecipes = {{0, recipe({})}, {40, recipe({}, {}, 1)}};
    game->producedToday.assign(1, 0);
    show();
    EXPECT_EQ(menu->workshopItems.size(), 2u);
    ASSERT_TRUE(row(40) && row(40)->canProduce);
    menu->produceItem(int(row(40) - menu->workshopItems.data()), 1);
    menu->ConfirmDialogue->onApprove();
    // Counts are indexed by recipe number, so running recipe 40 needs 41 entries. The list held
    // one entry before.
    ASSERT_EQ(game->producedToday.size(), 41u);
    EXPECT_EQ(game->producedToday[40], 1);
    EXPECT_FALSE(row(40)->canProduce);
}

TEST_F(Workshop, ALiquidOutcomeIsCappedByTheFreeRoom) {
    GameData::workshopRecipes = {{0, recipe({{rag, 1}}, {}, 50)}};
    GameData::workshopRecipes[0].outcome = 1; // water
    GameData::workshopRecipes[0].outcomeAmount = 4;
    stack(rag, 20);
    show();
    const double room = player->maxLiquidAmount(1);
    ASSERT_TRUE(row(0));
    // Three limits meet here: a quota of 50, 20 rags at one per run, and the room at 4 units per
    // run. A room of 10 would allow floor(2.5) = 2 runs, and a room under 4 makes the row
    // unavailable.
    EXPECT_EQ(row(0)->maxAmount, std::min(20.0, std::floor(room / 4)));
    EXPECT_EQ(row(0)->canProduce, room >= 4);
}

TEST_F(Workshop, ThePointerLightsOnlyAProducibleRow) {
    GameData::workshopRecipes = {{0, recipe({})}, {1, recipe({{rag, 1}})}};
    show();
    ASSERT_EQ(menu->workshopItems.size(), 2u);
    // Recipe 0 needs nothing and comes first; recipe 1 lacks its rag and comes second. Both
    // references point into workshopItems and rely on the rows not being rebuilt during the test.
    const WorkshopItem& lit = menu->workshopItems[0];
    const WorkshopItem& veiled = menu->workshopItems[1];
    stage.pointerMove(300, CaravanMenu::workshopY + 10 + 50);
    runner.step();
    EXPECT_TRUE(lit.lightBG->visible);
    stage.pointerMove(300, CaravanMenu::workshopY + 10 + CaravanMenu::workshopRowPitch + 50);
    runner.step();
    EXPECT_FALSE(lit.lightBG->visible);
    EXPECT_FALSE(veiled.lightBG->visible);
    // The gap between rows lights nothing.
    stage.pointerMove(300, CaravanMenu::workshopY + 10 + 105);
    runner.step();
    EXPECT_FALSE(lit.lightBG->visible);
    // While a box is up the rows keep as they were.
    stage.pointerMove(300, CaravanMenu::workshopY + 10 + 50);
    runner.step();
    menu->produceItem(0, 1);
    stage.pointerMove(300, CaravanMenu::workshopY + 10 + CaravanMenu::workshopRowPitch + 50);
    runner.step();
    // The same move to the second row put the light out earlier; with the box up the first row
    // stays lit.
    EXPECT_TRUE(lit.lightBG->visible);
}

TEST_F(Workshop, ThePagesPicture) {
    stack(hat, 2);
    stack(rag, 12);
    game->producedToday[4] = 5;
    show(45, 120);
    runner.step();
    stage.pointerMove(300, 60);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("workshop.png")));
    // Draws the same stage again at a larger size. The test checks that both pictures can be
    // saved, not what they show.
    rt::Headless large(stage, 1920, 1080);
    large.step();
    ASSERT_TRUE(large.save(outPath("workshop_1080.png")));
}

} // namespace
} // namespace q2
