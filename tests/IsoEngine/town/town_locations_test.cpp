/*
 * Drives the town map through synthetic pointer moves and clicks, then checks which window, panel,
 * mode or cargo change follows. Tests either build a town from location presets or enter one the
 * game already holds, and then open its screen. A location is known by its index, which is shared
 * by the preset list (position, symbol), the town's own list (visibility) and the screen's signs,
 * so these lists must stay in step. Presets and visibility are set before the screen is entered;
 * later changes are made by clicks and read back from the screen, the game or the player.
 */
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Dialogues.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/town/HealingFacility.h"
#include "IsoEngine/town/PoliceStation.h"
#include "IsoEngine/town/School.h"
#include "IsoEngine/town/TradeWindow.h"
#include "platform/text/TextUtil.h"
#include "town_fixture.h"

namespace q2::testing {
namespace {

using TownLocations = TownScreen;

// Calls tradeOpening directly, without a screen, so every argument of the opening can be compared
// at once. Seven locations are paired by index with seven expected results.
TEST_F(TownLocations, EachTradeLocationOpensTheBarterWindowWithItsOwnArguments) {
    TownLocationPreset filtered = place(1, 6, 200, 100, 16);
    filtered.hasFilters = true;
    filtered.filters = {"weapons", "ammo"};
    Town& town = makeTown(15, {place(1, 5, 100, 100, 17), filtered, place(1, 6, 300, 100, 16), place(1, 1, 400, 100, 1),
                               place(1, 3, 500, 100, 3), place(1, 4, 100, 250, 4), place(2, 1, 200, 250, 4)});
    // This number should come back only in the opening for the player's storage; the town's
    // openings leave that field empty.
    town.playersStorageSpace = 250;
    const std::string storageName = rt::toUpper(Texts::fetch(1262)), deal = rt::toUpper(Texts::fetch(4170));
    using P = TradeOpening::Partner;
    using Filters = std::vector<std::string>;
    // In the town rows the numbers are symbol, location index and shop kind. The location made by
    // place(1, 3, 500, 100, 3) stands at index 4, hence 3, 4, 3. Both 1, 6 places share kind 1 and
    // differ by index and filters.
    const std::vector<std::optional<TradeOpening>> expected = {
        TradeOpening{
            P::playersStorage, 17, {}, {}, true, Filters{"animals", "slaves"}, storageName, 250, false, deal, false},
        TradeOpening{P::town, 16, 1, 1, true, Filters{"weapons", "ammo"}, "", {}, false, deal, false},
        TradeOpening{P::town, 16, 2, 1, true, Filters{}, "", {}, false, deal, false},
        TradeOpening{P::town, 1, 3, 1, false, {}, "", {}, false, {}, true},
        TradeOpening{P::town, 3, 4, 3, false, {}, "", {}, false, {}, true},
        TradeOpening{P::town, 4, 5, 4, false, {}, "", {}, false, {}, false},
        std::nullopt, // a healer trades nothing
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("location " + std::to_string(i));
        EXPECT_EQ(TownMode::tradeOpening(town, int(i)), expected[i]);
    }
    // Index 7 is one past the last of the seven locations and must give no opening rather than
    // read beyond the list.
    EXPECT_EQ(TownMode::tradeOpening(town, 7), std::nullopt);
}

TEST_F(TownLocations, TheHealerTheSchoolAndThePoliceOpenTheirPanelsAndLeaveBackToTheMap) {
    TownLocationPreset police = place(5, 1, 300, 100, 21), teacher = place(4, 1, 200, 100, 9);
    police.faction = 13;
    police.reward = 8000;
    teacher.price = 50;
    Town& town = makeTown(15, {place(2, 1, 100, 100, 4), teacher, police});
    auto screen = enter(15);
    const std::string caption = rt::toUpper(Texts::fetch(1262)) + ", " + rt::toUpper(town.name());
    // The panels stand in the same order as the locations above, so one index picks both the sign
    // to click and the panel it should open.
    const std::shared_ptr<FacilityPanel> panels[] = {screen->healingFacility, screen->school, screen->policeStation};
    for (std::size_t i = 0; i < std::size(panels); ++i) {
        SCOPED_TRACE("location " + std::to_string(i));
        click(signAt(town.preset().locations[i]));
        // Checks all three panels on each pass, so a panel left open by an earlier pass would fail
        // here too.
        for (std::size_t k = 0; k < std::size(panels); ++k) EXPECT_EQ(panels[k]->visible, k == i);
        hover(signAt(town.preset().locations[i]));
        EXPECT_FALSE(screen->cursorInfo->visible) << "the map rests under a panel";
        if (i == 1) {
            EXPECT_EQ(screen->school->title->text(), caption);
        } else if (i == 2) {
            EXPECT_EQ(screen->policeStation->title->text(), caption);
        }
        // The exit point is taken in the button's own coordinates, half its width across and 10
        // down, then converted to stage coordinates because clicks are given in those.
        const rt::Point exit = panels[i]->exitButton->localToGlobal({panels[i]->exitButton->width() / 2, 10});
        click(exit);
        EXPECT_FALSE(panels[i]->visible);
        EXPECT_EQ(shown(), screen);
    }
}

// Tutorial flag 25 must stay false after the 1, 5, 1, 6 and 1, 4 places and turn true after the 1,
// 2 place. That place comes last so that the earlier checks see a flag nothing has set yet.
TEST_F(TownLocations, TheTradingTutorialFollowsOnlyTheMarketAndTheFirstShops) {
    game->showTutorial = true;
    Town& town =
        makeTown(15, {place(1, 5, 100, 100), place(1, 6, 200, 100), place(1, 4, 300, 100), place(1, 2, 400, 100)});
    auto screen = enter(15);
    for (std::size_t i = 0; i < town.locations.size(); ++i) {
        SCOPED_TRACE("location " + std::to_string(i));
        click(signAt(town.preset().locations[i]));
        EXPECT_TRUE(screen->tradeWindow->visible);
        ASSERT_TRUE(screen->lastTradeOpening);
        EXPECT_EQ(screen->lastTradeOpening->symbol, town.preset().locations[i].symbol);
        EXPECT_EQ(game->displayedTutorials[25], i == 3);
        // Closes the window so that the visibility check of the next pass speaks for the next
        // click.
        screen->tradeWindow->exit();
    }
}

TEST_F(TownLocations, WhereSignsOverlapTheFirstIsPointedAtAndClicked) {
    // The first two signs are 5 apart on each axis and overlap; the third is 150 to the right,
    // clear of both.
    Town& town = makeTown(15, {place(1, 4, 300, 200), place(1, 3, 305, 195), place(1, 2, 450, 200)});
    auto screen = enter(15);
    const rt::Point at = signAt(town.preset().locations[0]);
    EXPECT_EQ(screen->hoveredLocation(at.x, at.y), 0);
    // At a tenth a frame, seven frames reach 0.7, so nine frames also show that the highlight
    // stops there.
    hover(at, 9);
    EXPECT_DOUBLE_EQ(screen->locationSigns[0].highlight->alpha, 0.7);
    EXPECT_DOUBLE_EQ(screen->locationSigns[1].highlight->alpha, 0);
    click(at);
    ASSERT_TRUE(screen->lastTradeOpening);
    EXPECT_EQ(screen->lastTradeOpening->shop, 0);
    screen->tradeWindow->exit();

    // The highlight fades a tenth a frame once the pointer has moved on.
    hover({at.x + 150, at.y}, 3);
    // Three frames take the first highlight from 0.7 to 0.4 and raise the third from 0 to 0.3.
    // Adding tenths in binary is not exact, hence the tolerance.
    EXPECT_NEAR(screen->locationSigns[0].highlight->alpha, 0.4, 1e-9);
    EXPECT_NEAR(screen->locationSigns[2].highlight->alpha, 0.3, 1e-9);
}

TEST_F(TownLocations, AHiddenLocationHasNoSignNoNameAndTakesNoClick) {
    // The first two places share one point, so hiding the first must let the pointer through to
    // the second.
    Town& town = makeTown(15, {place(1, 4, 300, 200), place(1, 3, 300, 200), place(1, 2, 450, 200)});
    town.locations[0].visible = town.locations[2].visible = false;
    auto screen = enter(15);
    EXPECT_FALSE(screen->locationSigns[0].sign->visible);
    const rt::Point at = signAt(town.preset().locations[0]);
    EXPECT_EQ(screen->hoveredLocation(at.x, at.y), 1);
    click(signAt(town.preset().locations[2]));
    EXPECT_FALSE(screen->tradeWindow->visible);
    EXPECT_FALSE(screen->lastTradeOpening);
    click(at);
    ASSERT_TRUE(screen->lastTradeOpening);
    // The shop number is the index in the full list; hidden locations still count, so the second
    // place remains 1.
    EXPECT_EQ(screen->lastTradeOpening->shop, 1);
}

TEST_F(TownLocations, ThePointerTestFollowsThePinNotItsBox) {
    makeTown(15, {place(1, 1, 300, 200)});
    auto screen = enter(15);
    // A sign stands above its location with the tip of the pin on the point itself, so the tip is
    // the picture's corner plus the preset's 300 and 200.
    const double tipX = TownMode::pictureX + 300, tipY = TownMode::pictureY + 200;
    EXPECT_EQ(screen->hoveredLocation(tipX, tipY - 2), 0);
    EXPECT_EQ(screen->hoveredLocation(tipX, tipY - 57 + 3), 0); // the top of the outline's circle
    EXPECT_EQ(screen->hoveredLocation(tipX - 20, tipY - 2), std::nullopt); // beside the tip, inside the box
    EXPECT_EQ(screen->hoveredLocation(tipX - 21, tipY - 55), std::nullopt); // the box's corner
}

TEST_F(TownLocations, AConversationPlaceIsNamedForItsCharacterUnlessItsOwnNameIsForced) {
    ASSERT_FALSE(Dialogues::characterNames().empty());
    // Takes whichever character comes first in the table, so the test depends on no particular id.
    // The name is held as a text number in string form, hence the stoi below.
    const auto& [character, nameId] = *Dialogues::characterNames().begin();
    TownLocationPreset talk = place(3, 1, 200, 200), forced = place(3, 1, 400, 200), nobody = place(3, 1, 550, 200);
    talk.character = forced.character = character;
    forced.forceName = true;
    Town& town = makeTown(15, {talk, forced, nobody});
    auto screen = enter(15);
    const std::string characterName = rt::toUpper(Texts::fetch(std::stoi(nameId)));
    hover(signAt(town.preset().locations[0]));
    auto line = std::dynamic_pointer_cast<EngineText>(screen->cursorInfo->getChildAt(0));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), characterName);
    // Both places have the same character, so only forceName can account for the different name
    // here. Both sides are upper-cased to leave letter case out of the comparison.
    EXPECT_EQ(rt::toUpper(screen->locationName(1)), rt::toUpper(Texts::fetch(1262)));

    // Nobody to talk to: nothing happens; someone: the conversation, the town held behind it.
    click(signAt(town.preset().locations[2]));
    EXPECT_EQ(game->mode, GameData::townMode);
    click(signAt(town.preset().locations[0]));
    EXPECT_EQ(game->mode, GameData::conversationMode);
    EXPECT_EQ(game->suspendedTownMode, screen);
}

TEST_F(TownLocations, ATransmitterSiteTakesATransmitterOrSaysThereIsNone) {
    // Three ordinary places in front put the site at index 3, which the checks below use.
    std::vector<TownLocationPreset> places = {place(1, 1, 100, 100), place(1, 2, 200, 100), place(1, 3, 300, 100),
                                              place(6, 1, 400, 200, 30)};
    Town& town = makeTown(66, places);
    auto screen = enter(66);
    const rt::Point site = signAt(places[3]);
    click(site);
    EXPECT_TRUE(screen->messageDialogue->visible);
    EXPECT_EQ(screen->messageDialogue->text->text(), Texts::fetch(5782, player->People[0]->gender));
    EXPECT_TRUE(town.locations[3].visible);
    EXPECT_EQ(game->Story->transmittersInstalled, 0);
    // Hidden by hand, so that the next check shows the second click raised no message of its own.
    screen->messageDialogue->visible = false;

    // Two units are loaded so that one must remain: an empty hold could not show that exactly one
    // was taken.
    player->addCargo(194, 2);
    click(site);
    EXPECT_FALSE(screen->messageDialogue->visible);
    EXPECT_FALSE(town.locations[3].visible);
    EXPECT_FALSE(screen->locationSigns[3].sign->visible);
    EXPECT_EQ(game->Story->transmittersInstalled, 1);
    ASSERT_TRUE(player->findCargo(194));
    EXPECT_EQ(player->findCargo(194)->amount(), 1);
}

TEST_F(TownLocations, TheBombSiteRunsItsEventOnlyWithTheBomb) {
    // Eight copies of one place put the bomb site at index 8.
    std::vector<TownLocationPreset> places(8, place(1, 1, 50, 100));
    places.push_back(place(6, 6, 400, 200, 31));
    Town& town = makeTown(5, places);
    auto screen = enter(5);
    // Counts the recorded major events numbered 108. The comparison adds 0 or 1 per call, so a
    // repeated event would show as 2.
    const auto bombEvents = [&] {
        int n = 0;
        for (const StoryCall& call : game->storyInterface.recordedCalls())
            n += call.kind == StoryCall::Kind::MajorEvent && call.number == 108;
        return n;
    };
    click(signAt(places[8]));
    EXPECT_TRUE(screen->messageDialogue->visible);
    EXPECT_EQ(screen->messageDialogue->text->text(), Texts::fetch(6732, player->People[0]->gender));
    EXPECT_EQ(bombEvents(), 0);
    screen->messageDialogue->visible = false;

    player->addCargo(208, 1);
    click(signAt(places[8]));
    EXPECT_FALSE(town.locations[8].visible);
    EXPECT_EQ(bombEvents(), 1);
}

TEST_F(TownLocations, APlaceWithoutAPointOnThePictureGetsNoSign) {
    // A NaN coordinate stands for a place with no point on the picture.
    TownLocationPreset nowhere = place(1, 1, NAN, 100);
    makeTown(15, {nowhere, place(1, 2, 200, 100)});
    auto screen = enter(15);
    EXPECT_FALSE(screen->locationSigns[0].outline);
    EXPECT_TRUE(screen->locationSigns[1].outline);
    // Refreshing once more checks that the redraw copes with a sign that has no outline.
    screen->setScreen();
}

TEST_F(TownLocations, SymbolsOutsideTheTableAreEmpty) {
    // The result is used without a null check: a symbol outside the table must give an empty
    // container, not a null pointer.
    for (int symbol : {0, 35, -3}) EXPECT_EQ(TownMode::getLocationSymbol(symbol)->numChildren(), 0);
    EXPECT_EQ(TownMode::getLocationSymbol(23)->numChildren(), 3); // a book between two emblems
    EXPECT_GT(TownMode::getLocationSymbol(1)->width(), 0);
}

// The town map with a sign pointed at and its name beside the pointer; then its storage.
TEST_F(TownLocations, PictureOfTheTownMap) {
    auto screen = enter(1);
    const auto& places = game->Towns[1]->preset().locations;
    std::size_t storage = 0;
    while (storage < places.size() && !(places[storage].category == 1 && places[storage].subCategory == 5)) ++storage;
    // The search ends at the list's size when nothing matches, so this stops the test before that
    // index is used.
    ASSERT_LT(storage, places.size());
    player->money = 1520.5;
    screen->updateBottomLine();
    const rt::Point at = signAt(places[storage]);
    hover(at, 8);
    ASSERT_TRUE(screen->cursorInfo->visible);
    ASSERT_TRUE(runner.save(outPath("town_map.png")));

    // The same screen is borrowed by a second, larger stage for one picture.
    rt::Stage big;
    big.addChild(node);
    rt::Headless large(big, 1920, 1080);
    large.move(at.x, at.y);
    large.step(8);
    ASSERT_TRUE(large.save(outPath("town_map_1080.png")));
    // The screen goes back to the fixture's stage before the local one is destroyed; the click
    // below is delivered through the fixture's stage.
    stage.addChild(node);

    click(at);
    runner.step();
    EXPECT_TRUE(screen->tradeWindow->visible);
    ASSERT_TRUE(runner.save(outPath("town_storage.png")));
}

} // namespace
} // namespace q2::testing
