/*
 * Checks how the caravan menu opens, switches pages, closes and stacks its pop-ups. The tests
 * drive the fixture's game and menu through open() and clickTab(), and expectOnPage() then
 * compares the category, the tab highlights and the layer parents with the page expected. Leaving
 * with setMode and opening again shows what outlasts a visit, above all the page kept in
 * lastCaravanMenuCategory. The label test overwrites rows of Texts, which are shared beyond one
 * test, so its class puts them back on tear-down.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Presets.h"
#include "Data/Texts.h"
#include "Interface/Calculator.h"
#include "Interface/Dialogue.h"
#include "Interface/Switch.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/map/MapMode.h"
#include "caravan_menu_fixture.h"
#include "shell/SettingsWindow.h"

namespace q2 {
namespace {

using testing::CaravanMenuScreen;
using Frame = CaravanMenuScreen;

// The tab lit and unclickable is the page's, and only its layers are in the frame.
void expectOnPage(const CaravanMenu& menu, int page) {
    EXPECT_EQ(menu.category, page);
    for (int tab = 0; tab < CaravanMenu::tabCount; ++tab) {
        EXPECT_EQ(menu.categoryButtonShining[std::size_t(tab)]->visible, tab == page) << tab;
        EXPECT_EQ(menu.categoryButtonBodies[std::size_t(tab)]->mouseEnabled, tab != page) << tab;
    }
    for (int p = 0; p < CaravanMenu::pageCount; ++p) {
        // A page not shown must be detached from the frame, not merely hidden, so the parent
        // pointers are compared rather than the visible flags.
        EXPECT_EQ(menu.categoriesNormal[std::size_t(p)]->parent() == menu.D.get(), p == page) << p;
        EXPECT_EQ(menu.categoriesMask[std::size_t(p)]->parent() == menu.D->FGMask.get(), p == page) << p;
    }
}

TEST_F(Frame, ANewMenuOpensOnTheCrewPageAndAPageGivenMovesTheHighlightForLaterOpenings) {
    EXPECT_FALSE(menu->visible);
    open();
    EXPECT_TRUE(menu->visible);
    EXPECT_FALSE(menu->stopped);
    expectOnPage(*menu, CaravanMenu::crewPage);

    // Back to the map first, so that the next open() is a fresh opening and not a page change
    // inside an open menu.
    game->setMode(GameData::travelMode);
    open(3);
    expectOnPage(*menu, 3);
    EXPECT_EQ(game->lastCaravanMenuCategory, 3);
    game->setMode(GameData::travelMode);
    // With no page given, the menu falls back on the 3 remembered from the opening before.
    open();
    expectOnPage(*menu, 3);
    // A page that does not exist changes nothing.
    game->setMode(GameData::travelMode);
    // closeTab is an index among the tabs but has no page behind it, so the remembered 3 must
    // stand.
    open(CaravanMenu::closeTab);
    expectOnPage(*menu, 3);
}

TEST_F(Frame, TabsSwitchPagesWithAClickAndTheCloseTabGoesBackKeepingThePage) {
    open();
    clickTab(CaravanMenu::cargoPage);
    expectOnPage(*menu, CaravanMenu::cargoPage);
    // One click, one sound. The count staying at 1 after the second click shows that the disabled
    // tab swallowed it.
    EXPECT_EQ(sounds, std::vector<std::string>{"SFXMetallicClick"});
    clickTab(CaravanMenu::cargoPage); // the tab shown takes no clicks
    EXPECT_EQ(sounds.size(), 1u);

    clickTab(CaravanMenu::closeTab);
    EXPECT_EQ(game->mode, GameData::travelMode);
    EXPECT_TRUE(menu->stopped);
    EXPECT_FALSE(menu->visible);
    EXPECT_TRUE(game->mapMode->visible);
    // Closing must not reset the category: the opening from the town below relies on it to land on
    // the cargo page again.
    EXPECT_EQ(menu->category, CaravanMenu::cargoPage);

    // From a town the close tab goes back to that town.
    game->Towns.resize(16);
    game->Towns[15] = std::make_shared<Town>(15, game.get(), Presets::tables().Towns().at(15));
    game->setMode(GameData::townMode, 15, 1);
    // Held so that the check after closing can tell the same town screen from a newly built one.
    const auto town = game->currentScreenContainer;
    open();
    expectOnPage(*menu, CaravanMenu::cargoPage);
    clickTab(CaravanMenu::closeTab);
    EXPECT_EQ(game->mode, GameData::townMode);
    EXPECT_EQ(game->currentScreenContainer, town);
    EXPECT_TRUE(town->visible);
}

TEST_F(Frame, TheMapsKeyOpensTheMenuOnItsLastPageAndTheCloseTabReturnsToTheMap) {
    game->lastCaravanMenuCategory = 5;
    // Five is set before the rebuild and six in its callback. The menu must open on page 6, so the
    // value given in the callback is the one that counts.
    rebuild([](GameData& g) { g.lastCaravanMenuCategory = 6; });
    game->mapMode->stopped = false;
    runner.key('C');
    player->staticMode = false;
    runner.step();
    // An assertion that ends the test, since the tab click below makes sense only with the menu
    // open.
    ASSERT_EQ(game->mode, GameData::caravanMenuMode);
    expectOnPage(*menu, 6);
    clickTab(CaravanMenu::closeTab);
    EXPECT_EQ(game->mode, GameData::travelMode);
    EXPECT_EQ(game->currentScreenContainer, game->mapMode);
}

// A fresh game is built for each case and the tutorials are followed through three stages: after
// building, after opening and after a tab click. With no page given and tab 0 clicked, opening
// records 9 and the click adds 7, which gives {7, 9}.
TEST_F(Frame, BuildingShowsNoTutorialOpeningOnlyTheMenusAndAPageItsOwnOnce) {
    struct Case {
        std::optional<int> openOn;
        int tab; // clicked after opening; -1 none
        // Numbers expected in displayedTutorials, listed in the order in which that container is
        // walked.
        std::vector<int> shown;
    };
    const Case cases[] = {
        {std::nullopt, -1, {9}},   {0, -1, {9}}, // opening on the overview asks for no page tutorial
        {std::nullopt, 0, {7, 9}}, {std::nullopt, 8, {9, 15, 17}}, // the cargo page's leads on to the next
        {std::nullopt, 5, {9}}, // the transport page asks for its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        rebuild([](GameData& g) { g.showTutorial = true; });
        game->displayedTutorials.clear();
        // Proceeding before the check brings out a tutorial that building might have left waiting;
        // none may turn up.
        if (game->tutorialOn) game->tutorialProceed();
        EXPECT_TRUE(game->displayedTutorials.empty());
        open(c.openOn);
        // The opening's tutorial is dealt with before the tab is clicked, so that it does not
        // stand in the way of the page's own.
        if (game->tutorialOn) game->tutorialProceed();
        if (c.tab >= 0) clickTab(c.tab);
        // Gives a tutorial that leads on to another the chance to do so: tab 8 is expected to end
        // with both 15 and 17 after a single click.
        if (game->tutorialOn) game->tutorialProceed();
        std::vector<int> shown;
        for (const auto& [n, on] : game->displayedTutorials)
            if (on) shown.push_back(n);
        EXPECT_EQ(shown, c.shown);
    }
}

// Lets a test change interface texts and restores them afterwards, so that tests run later see the
// usual labels.
class TabLabels : public Frame {
protected:
    void TearDown() override {
        for (const auto& [id, row] : saved) Texts::setRow(id, row);
        Frame::TearDown();
    }
    void write(int id, const std::string& text) {
        // The row is saved on the first write alone. Saving again on a second write of the same id
        // would store the changed text as the original, and the loop below does write 897 and 1176
        // repeatedly.
        if (!saved.count(id)) saved[id] = Texts::row(id);
        // Starting from the saved row keeps its other languages as they were; just the English
        // text is replaced.
        Texts::Row row = saved[id];
        row[Texts::english].text = text;
        Texts::setRow(id, row);
    }
    // Rows as they stood before the first write, by text id; TearDown writes them back.
    std::map<int, Texts::Row> saved;
};

TEST_F(TabLabels, LabelsAreCutToNineteenAndTheTransportTabStaysWithinTwentyOne) {
    struct Case {
        std::string first, second, label;
    };
    // The first text is cut to 19, then the slash and the second text fill up to 21. "Beasts of
    // burden an" takes 19 and the slash 1, leaving room for "V". "Pack animals" takes 12 and the
    // slash 1, leaving 8 for "Wagons a".
    const Case cases[] = {
        {"Animals", "Vehicles", "Animals/Vehicles"},
        {"Beasts of burden and more", "Vehicles", "Beasts of burden an/V"},
        {"Pack animals", "Wagons and motor cars", "Pack animals/Wagons a"},
    };
    for (const Case& c : cases) {
        write(897, c.first);
        write(1176, c.second);
        EXPECT_EQ(CaravanMenu::tabLabel(CaravanMenu::transportPage), c.label);
        EXPECT_LE(c.label.size(), 21u);
    }
    // The nineteenth character is the blank after "and", so 18 remain.
    write(894, "A crew of many and various hands");
    EXPECT_EQ(CaravanMenu::tabLabel(CaravanMenu::crewPage), "A crew of many and"); // cut to 19, the blank dropped
}

TEST_F(Frame, PopUpsStackInRankOrderAndLaterOnesFindTheirPlace) {
    // From back to front: the menu's own display D lies at the bottom, and the pop-ups follow by
    // rising rank.
    const std::vector<rt::DisplayObjectPtr> order{menu->D,
                                                  menu->manageContainers.disp,
                                                  menu->withdrawFromUse.disp,
                                                  menu->settingsWindow,
                                                  menu->calculator,
                                                  menu->weightChartDialogue.disp,
                                                  menu->freeDialogue.disp,
                                                  menu->cursorInfo,
                                                  menu->ConfirmDialogue,
                                                  menu->messageDialogue,
                                                  menu->readDialogue.disp,
                                                  menu->transportChangeNameWindow.display};
    EXPECT_EQ(menu->children(), order);
    // Starts at 1 because D is the page display and not a pop-up; the rest must be hidden until
    // called for.
    for (std::size_t k = 1; k < order.size(); ++k) EXPECT_FALSE(order[k]->visible) << k;
    // The info drawn at the cursor must let the mouse through to what lies under it.
    EXPECT_FALSE(menu->cursorInfo->mouseEnabled || menu->cursorInfo->mouseChildren);

    auto containers = std::make_shared<rt::Container>();
    auto rename = std::make_shared<rt::Container>(); // a second of the top rank goes over the first
    // The higher rank is added first on purpose: the place must come from the rank and not from
    // the order of the calls.
    menu->addPopUp(CaravanMenu::transportChangeNameWindowRank, rename);
    menu->addPopUp(CaravanMenu::manageContainersRank, containers);
    std::vector<rt::DisplayObjectPtr> later = order;
    // Index 2 is just behind the existing container of the same rank at index 1 and before
    // withdrawFromUse, so equal ranks keep their order of arrival.
    later.insert(later.begin() + 2, containers);
    later.push_back(rename);
    EXPECT_EQ(menu->children(), later);
}

TEST_F(Frame, OpeningRefreshesTheSettingsSwitchesAndRemoveLeavesNothingBehind) {
    // Index of the setting in switchPairs; the window's switches run in the same order, so it
    // serves for both.
    std::size_t k = 0;
    while (SettingsWindow::switchPairs[k].field != "interactWithFriendlyCaravans") ++k;
    open();
    // Changed directly in the game, past the switch, which therefore still shows the old value
    // until the menu is opened again.
    game->interactWithFriendlyCaravans = !game->interactWithFriendlyCaravans;
    EXPECT_NE(menu->settingsWindow->switches[k]->position, game->interactWithFriendlyCaravans);
    game->setMode(GameData::travelMode);
    open();
    EXPECT_EQ(menu->settingsWindow->switches[k]->position, game->interactWithFriendlyCaravans);

    // A weak pointer watches the menu without keeping it alive. Once the fixture's own pointer is
    // dropped and the game removed, a remaining owner, such as a cycle of shared pointers, would
    // keep it from expiring.
    std::weak_ptr<CaravanMenu> gone = menu;
    menu.reset();
    game->remove();
    EXPECT_TRUE(gone.expired());
    game = std::make_unique<GameData>(); // for TearDown
}

} // namespace
} // namespace q2
