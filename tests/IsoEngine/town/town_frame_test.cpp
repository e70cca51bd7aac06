/*
 * Checks the frame around the town pages: the menu, title, status line and tooltip, and what
 * becomes of the screen when the game switches away. A test enters a town, then clicks, hovers or
 * switches modes, and reads the TownMode it holds. Going to the travel map tears a screen down,
 * while a detour to the caravan menu, the planner or a conversation suspends it, so several tests
 * pass through travel mode to get a new one.
 */
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "IsoEngine/game/StatusLine.h"

#include "Interface/Calculator.h"
#include "Interface/EngineText.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/town/TradeWindow.h"
#include "platform/text/TextUtil.h"
#include "shell/CutOut.h"
#include "town_fixture.h"

namespace q2::testing {
namespace {

using TownFrame = TownScreen;

// Buttons 0 to 3 show pages 1 to 4 and keep mode 4. The other three leave: 4 and 5 suspend the
// screen behind modes 3 and 5, and 6 goes to the travel map, which tears it down.
TEST_F(TownFrame, EachMenuButtonShowsItsPageOrSwitchesAwayAndStops) {
    struct Case {
        int k;
        int page; // 0: the button leaves the town screen
        int mode;
    };
    for (const Case c :
         {Case{0, 1, 4}, Case{1, 2, 4}, Case{2, 3, 4}, Case{3, 4, 4}, Case{4, 0, 3}, Case{5, 0, 5}, Case{6, 0, 1}}) {
        SCOPED_TRACE("button " + std::to_string(c.k));
        reset();
        game->setMode(GameData::travelMode);
        auto town = enter(15, 2);
        click(menuButton(c.k));
        EXPECT_EQ(game->mode, c.mode);
        if (c.page) {
            EXPECT_EQ(town->currScreen, c.page);
            EXPECT_EQ(game->lastTownCategory, c.page);
            EXPECT_EQ(town->categoryMarker->y, TownMode::buttonPositions[std::size_t(c.page - 1)]);
            EXPECT_FALSE(town->stopped);
            for (int p = 1; p <= 4; ++p) EXPECT_EQ(town->screens[std::size_t(p)].disp->visible, p == c.page);
        } else {
            EXPECT_TRUE(town->stopped);
            EXPECT_EQ(game->suspendedTownMode == town, c.mode != GameData::travelMode);
            EXPECT_EQ(town->GD == nullptr, c.mode == GameData::travelMode); // torn down on leaving
        }
    }
}

TEST_F(TownFrame, TheLeaveButtonOutlivesItsOwnHandler) {
    // Held weakly, so the test itself does not keep the screen alive. The click runs a handler
    // that makes the game drop the screen, which has to last until that handler returns and be
    // gone afterwards.
    std::weak_ptr<TownMode> town = enter(15);
    click(menuButton(6));
    EXPECT_EQ(game->mode, GameData::travelMode);
    EXPECT_TRUE(town.expired());
}

TEST_F(TownFrame, ALongNameIsCutOnTheMenuButtonButNotInTheTitle) {
    struct Case {
        std::string name, button;
    };
    // Eighteen letters still fit. Nineteen are cut to the first 17 and a full stop, which makes 18
    // again.
    for (const Case& c :
         {Case{"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ"}, Case{"abcdefghijklmnopqr", "ABCDEFGHIJKLMNOPQR"},
          Case{"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQ."}}) {
        SCOPED_TRACE(c.name);
        game->setMode(GameData::travelMode);
        game->Towns[15]->altName = c.name;
        auto town = enter(15);
        EXPECT_EQ(CutOut::caption(*town->menuPlates[0])->text(), c.button);
        EXPECT_EQ(town->title->text(), rt::toUpper(c.name));
    }
}

TEST_F(TownFrame, TheNextTownOpensOnThePageLastShown) {
    enter(15, 3);
    game->setMode(GameData::travelMode);
    // Goes past enter(), whose page defaults to 1, so that no page is given and the last one shown
    // is used.
    game->setMode(GameData::townMode, 20);
    EXPECT_EQ(shown()->town, 20);
    EXPECT_EQ(shown()->currScreen, 3);
}

TEST_F(TownFrame, AScreenHeldBehindAnotherComesBackAsItWasWithANewStatusLine) {
    for (int away : {GameData::caravanMenuMode, GameData::routePlannerMode, GameData::conversationMode}) {
        SCOPED_TRACE("mode " + std::to_string(away));
        game->setMode(GameData::travelMode);
        auto town = enter(15, 2);
        // Page 2 and stats screen 1 are the state that has to survive. The money changes twice,
        // and the figure set while the screen is hidden must appear on return.
        town->clickOnStatsButton(1);
        player->money = 5;
        if (away == GameData::conversationMode) game->setMode(away, 3);
        else game->setMode(away);
        EXPECT_FALSE(town->visible);
        player->money = -12.5; // also: money below zero
        game->setMode(*game->cameFromMode);
        EXPECT_EQ(shown(), town);
        EXPECT_TRUE(town->visible);
        EXPECT_FALSE(town->stopped);
        EXPECT_EQ(town->currScreen, 2);
        EXPECT_EQ(town->statsScreen, 1);
        EXPECT_EQ(town->moneyText->text(), "CASH: -12.50");
    }
}

TEST_F(TownFrame, TheStatusLineShowsCargoMoneyAndDateWithTheMoneyBetween) {
    player->money = 1234567.891;
    const StatusLine line = StatusLine::of(*game);
    EXPECT_EQ(line.money, "CASH: 1,234,567.89");
    // rfind from position 0 tests for a prefix, which leaves the capacity itself open.
    EXPECT_EQ(line.capacity.rfind("CARGO: 0/", 0), 0u) << line.capacity;
    EXPECT_EQ(line.capacity.substr(line.capacity.size() - 3), " KG");
    const GameDate d = game->makeDate();
    EXPECT_EQ(line.date, d.Day2d + "-" + d.ShortMonthName + "-" + d.Year2d + " " + d.Hour2d + ":" + d.Minute2d);

    auto town = enter(15);
    const double leftEnd = town->cargoText->x + town->cargoText->width();
    // The money is centred in the gap between the cargo's right end and the date's left end, and
    // the date ends at x 870.
    const double middle = town->moneyText->x + town->moneyText->width() / 2;
    EXPECT_NEAR(middle, (leftEnd + town->dateText->x) / 2, 0.5);
    EXPECT_NEAR(town->dateText->x + town->dateText->width(), 870, 0.5);
}

TEST_F(TownFrame, ClosingAPanelRefreshesTheStatusLineAndThePage) {
    Town& shop = makeTown(15, {place(1, 5, 300, 200, 17)});
    auto town = enter(15);
    click(signAt(shop.preset().locations[0]));
    ASSERT_TRUE(town->tradeWindow->visible);
    player->money = 42;
    shop.locations[0].visible = false; // what a deal could not do, but the refresh shows
    town->tradeWindow->exit();
    EXPECT_FALSE(town->tradeWindow->visible);
    EXPECT_EQ(town->moneyText->text(), "CASH: 42.00");
    EXPECT_FALSE(town->locationSigns[0].sign->visible);
}

TEST_F(TownFrame, WhileAPanelOrABoxShowsTheMapNeitherHighlightsNorNames) {
    Town& shop = makeTown(15, {place(1, 1, 200, 200), place(1, 2, 400, 200)});
    auto town = enter(15);
    const rt::Point first = signAt(shop.preset().locations[0]), second = signAt(shop.preset().locations[1]);
    // Three frames bring the highlight to 0.3, a tenth each. While something covers the map, that
    // value has to stand still and the second sign has to stay dark.
    hover(first, 3);
    ASSERT_TRUE(town->cursorInfo->visible);
    for (const rt::DisplayObjectPtr& panel : std::initializer_list<rt::DisplayObjectPtr>{
             town->tradeWindow, town->calculator, town->confirmDialogue, town->messageDialogue}) {
        panel->visible = true;
        hover(second, 3);
        EXPECT_FALSE(town->cursorInfo->visible);
        EXPECT_NEAR(town->locationSigns[0].highlight->alpha, 0.3, 1e-9);
        EXPECT_DOUBLE_EQ(town->locationSigns[1].highlight->alpha, 0);
        panel->visible = false;
        hover(first); // back where the highlight stood, which goes on rising
        town->locationSigns[0].highlight->alpha = 0.3;
    }
}

TEST_F(TownFrame, TheTooltipStandsBelowRightOfThePointerAndKeepsToTheStage) {
    Town& shop = makeTown(15, {place(1, 1, 300, 200)});
    auto town = enter(15);
    hover(signAt(shop.preset().locations[0]));
    ASSERT_TRUE(town->cursorInfo->visible);
    EXPECT_NEAR(town->cursorInfo->x, TownMode::pictureX + 300 + 20, 0.5);
    const double w = town->cursorInfo->width(), h = town->cursorInfo->height();
    struct Case {
        double px, py, x, y;
    };
    // The box stands 20 right of the pointer and 10 below it. Near the right edge it flips to end
    // 10 left of the pointer, and near the bottom its lower edge lies 5 below it, so a pointer at
    // y 480 puts that edge at 485.
    for (const Case c : {Case{100, 100, 120, 110}, Case{870, 100, 870 - w - 10, 110}, Case{100, 480, 120, 485 - h},
                         Case{870, 480, 870 - w - 10, 485 - h}}) {
        SCOPED_TRACE(std::to_string(c.px) + ", " + std::to_string(c.py));
        town->placeTooltip(c.px, c.py);
        EXPECT_NEAR(town->cursorInfo->x, c.x, 0.5);
        EXPECT_NEAR(town->cursorInfo->y, c.y, 0.5);
    }
}

TEST_F(TownFrame, ASwitchToATownTheWorldLacksBuildsNothing) {
    game->Towns[30].reset();
    // 30 is the slot emptied above, and the other two are numbers without a town. The switch is
    // refused as a whole, leaving mode and screen as they were.
    for (int missing : {30, 500, -1}) {
        game->setMode(GameData::townMode, missing);
        EXPECT_EQ(game->mode, GameData::travelMode);
        EXPECT_EQ(game->currentScreenContainer.get(), static_cast<rt::Container*>(game->mapMode.get()));
    }
}

} // namespace
} // namespace q2::testing
