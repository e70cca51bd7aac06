/*
 * Checks what the travel screen shows and how it opens and closes its dialogues, using the
 * headless stage that MapScreen sets up. A test writes straight to the player's caravan, the game
 * or the map, then either calls a map method at once or lets runner.step pass frames, and reads
 * the display objects back. Tooltips can be asked for without a frame, while the bulbs, clock,
 * scroll and date cards follow in a frame. The first frame after showing refreshes the instruments
 * even at speed 0, so tests that need a still screen pause the game and spend that frame first.
 * The dialogue tests follow the stack of open boxes, the records kept beside it and the music
 * fades that depend on both.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/map/Flipper.h"
#include "IsoEngine/map/FlipperText.h"
#include "IsoEngine/map/map_fixture.h"
#include "platform/display/BitmapData.h"
#include "shell/OptionsMenu.h"
#include "shell/SettingsWindow.h"

namespace q2 {
namespace {

using testing::MapScreen;

constexpr int jerky = 67;

class MapHud : public MapScreen {};

// Splits at each line break and starts with one empty entry, so the result has one entry more than
// there are breaks and index 0 exists even for an empty text. A break at the end leaves an empty
// last entry, which the size checks would notice.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == '\n') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

TEST_F(MapHud, TooltipsFormatTheirFigures) {
    // A quarter turn in radians, which the map zone prints with one decimal as 90.0 and the
    // caravan zone as plain 90.
    player->direction = M_PI / 2;
    map->mouseLookDir = M_PI / 2;
    player->money = 1234.5;
    player->addCargo(jerky, 3);
    EXPECT_EQ(lines(map->tooltip(MapMode::mapZone))[0], Texts::fetch(1) + ": 90.0\u00BA");
    const auto standing = lines(map->tooltip(MapMode::caravanZone));
    // An assertion that stops the test, since the checks after it index into the lines and would
    // read past the end of a shorter tooltip.
    ASSERT_EQ(standing.size(), 4u);
    EXPECT_EQ(standing[1], Texts::fetch(5));
    EXPECT_EQ(standing[2], Texts::fetch(7) + ": 90\u00BA");
    EXPECT_EQ(standing[3], Texts::fetch(9));
    EXPECT_EQ(map->tooltip(16), Texts::fetch(20) + ": 1,234.50 \u20AC");
    const std::string food = map->tooltip(11);
    EXPECT_EQ(food.find('.'), std::string::npos) << food;
    EXPECT_NE(map->tooltip(10).find(": 0.0 "), std::string::npos) << map->tooltip(10);

    // Moving swaps texts 5, 7 and 9 for 4, 6 and 8 and puts one more line before the last, so the
    // closing hint goes from index 3 to index 4.
    player->moving = true;
    const auto moving = lines(map->tooltip(MapMode::caravanZone));
    ASSERT_EQ(moving.size(), 5u);
    EXPECT_EQ(moving[1], Texts::fetch(4));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the figure after the prefix is left open.
    EXPECT_EQ(moving[2].rfind(Texts::fetch(6) + ": ", 0), 0u);
    EXPECT_EQ(moving[4], Texts::fetch(8));
}

// Each speed button names its own pace, none the new-game screen's difficulty word.
TEST_F(MapHud, SpeedButtonsNameTheirPace) {
    EXPECT_EQ(map->tooltip(MapMode::speedZone1), "Game speed: Normal");
    EXPECT_EQ(map->tooltip(MapMode::speedZone1 + 1), "Game speed: Faster");
    EXPECT_EQ(map->tooltip(MapMode::speedZone1 + 2), "Game speed: Fastest");
}

TEST_F(MapHud, OverATownTheCaravanTooltipOffersTheTown) {
    Town& town = addTown(1, 1000, 1000);
    // Set by hand because no frame runs before the tooltip is read.
    player->overTown = 1;
    const auto standing = lines(map->tooltip(MapMode::caravanZone));
    // The four lines of a standing caravan grow to six: index 3 now holds text 1672 in place of 9,
    // and two lines follow, the first with the town's name filled in for @town@.
    ASSERT_EQ(standing.size(), 6u);
    EXPECT_EQ(standing[3], Texts::fetch(1672));
    EXPECT_EQ(standing[4], Texts::replace(Texts::fetch(1381), "@town@", town.name()));
    EXPECT_EQ(standing[5], Texts::fetch(1673));
    player->moving = true;
    EXPECT_EQ(lines(map->tooltip(MapMode::caravanZone))[4], Texts::fetch(1671));
}

TEST_F(MapHud, DateLineReadsTheLastRefresh) {
    // Starts from a complete date and overwrites only the parts the line prints. The game's own
    // time is left alone, so the expected text can come only from the map's stored date.
    map->date = GameData::staticMakeDate(0);
    map->date.Day2d = "07";
    map->date.Month = 3;
    map->date.Year2d = "09";
    map->date.Hour2d = "05";
    map->date.Minute2d = "04";
    EXPECT_EQ(map->tooltip(24), "07-" + Texts::fetch(39, 0, 3) + "-09  05:04");
}

TEST_F(MapHud, TooltipFadesInOnTheSeventhFrameAndOutOnTheNinth) {
    runner.move(690, 460); // the options button
    int frames = 0;
    // The limit of 20 ends the loop if the tooltip never appears, so a failure shows up as a wrong
    // count and not as a hang.
    while (map->infoText->alpha < 1 && frames < 20) {
        runner.step();
        ++frames;
    }
    EXPECT_EQ(frames, 7);
    runner.step(3);
    // Three frames later alpha is past full opacity, so the fade out below is counted from 1.3 and
    // not from 1.
    EXPECT_DOUBLE_EQ(map->infoText->alpha, 1.3);
    const std::string shown = map->infoText->text();
    EXPECT_EQ(shown, Texts::fetch(28));

    runner.move(870, 10); // over nothing
    frames = 0;
    while (map->infoText->visible && frames < 20) {
        runner.step();
        ++frames;
        // The frame that hides the text ends the loop too, so the text is compared only while it
        // can still be seen.
        if (map->infoText->visible) {
            EXPECT_EQ(map->infoText->text(), shown) << "the text stays while it fades";
        }
    }
    EXPECT_EQ(frames, 9);
}

TEST_F(MapHud, PausedInstrumentsStandStillAndCatchUp) {
    game->gameSpeed = 0;
    runner.step(); // the first frame after showing refreshes even while paused
    EXPECT_TRUE(map->bulbs[1]->visible) << "no water";
    EXPECT_TRUE(map->pausedText->visible);
    const double hand = map->clockParts[0]->rotation;

    // Cargo and time both change during the pause. Three frames must show neither, and a single
    // frame at speed 1 must show both. Without the step spent above, the first-frame refresh would
    // fall in here and light the bulb.
    player->addCargo(jerky, player->maxCargo() * 2);
    game->Time += 3600 + 60;
    runner.step(3);
    EXPECT_FALSE(map->bulbs[12]->visible);
    EXPECT_EQ(map->clockParts[0]->rotation, hand);

    game->gameSpeed = 1;
    runner.step();
    EXPECT_TRUE(map->bulbs[12]->visible);
    EXPECT_NE(map->clockParts[0]->rotation, hand);
    EXPECT_FALSE(map->pausedText->visible);
}

TEST_F(MapHud, ScrollKeepsTheSignOfThePositionAndStandsStillOnNonsense) {
    struct Case {
        double x, y, groundX, groundY;
    };
    // The ground repeats every 1402 by 1108. A position above zero gives minus its remainder, so
    // 1500 gives -98; at zero or below one whole tile is taken off as well, so -100 gives 100 -
    // 1402 = -1302 and 0 gives -1402. Exact multiples such as 2804 give 0.
    const Case cases[] = {
        {1500, 100, -98, -100},
        {-100, -1200, 100 - 1402, 92 - 1108},
        {0, 1108, -1402, 0},
        {2804, 2216.5, 0, -0.5},
    };
    for (const Case& c : cases) {
        player->x = c.x;
        player->y = c.y;
        runner.step();
        EXPECT_DOUBLE_EQ(map->groundBG->x, c.groundX) << c.x;
        EXPECT_DOUBLE_EQ(map->groundBG->y, c.groundY) << c.y;
        // The symbol layer does not wrap: it moves by the full position, which puts the caravan's
        // own point at (325, 248) on the screen.
        EXPECT_DOUBLE_EQ(map->mapSymbols->x, 325 - c.x);
        EXPECT_DOUBLE_EQ(map->mapSymbols->y, 248 - c.y);
    }
    player->x = NAN;
    player->y = INFINITY;
    runner.step();
    // Both values are what the last case left behind, 0 for the ground and 325 - 2804 = -2479 for
    // the symbols, so a change to that case changes these too.
    EXPECT_DOUBLE_EQ(map->groundBG->x, 0);
    EXPECT_DOUBLE_EQ(map->mapSymbols->x, 325 - 2804);
}

TEST_F(MapHud, FlipCardsTurnOnlyForANewValue) {
    game->gameSpeed = 0; // no refresh turns the card back to the date
    runner.step();
    Flipper& day = *map->flippers[0];
    const std::string shown = day.currVal;
    map->setFlipper(day, shown);
    EXPECT_FALSE(day.isPlaying());
    // Has to differ from the day shown at the start, since an equal value does not turn the card.
    map->setFlipper(day, "31");
    EXPECT_TRUE(day.isPlaying());
    EXPECT_EQ(day.NewUpper->TF->text(), "31");
    EXPECT_EQ(day.OldUpper->TF->text(), shown);
    // During the turn the old halves keep the old sign. Once it has run its frames the card is
    // back on frame 1 and both old halves carry the new sign, ready for the next turn.
    runner.step(Flipper::flipFrames);
    EXPECT_FALSE(day.isPlaying());
    EXPECT_EQ(day.currentFrame(), 1);
    EXPECT_EQ(day.OldUpper->TF->text(), "31");
    EXPECT_EQ(day.OldLower->TF->text(), "31");

    // The third argument sets the sign at once, with no turn to play.
    map->setFlipper(day, "01", true);
    EXPECT_FALSE(day.isPlaying());
    EXPECT_EQ(day.OldLower->TF->text(), "01");
}

// A month wider than its card, such as three Chinese characters, is set smaller to fit; the
// next one that fits takes the card's own size again.
TEST_F(MapHud, ASignWiderThanItsCardIsSetSmaller) {
    runner.step();
    Flipper& month = *map->flippers[1];
    // Set without a turn, so both halves can be measured right away; a frame in between could
    // refresh the card back to the date.
    map->setFlipper(month, "11\u6708", true);
    const EngineText& wide = *month.OldUpper->TF;
    EXPECT_LT(wide.size(), FlipperText::textSize);
    EXPECT_LE(wide.textWidth(), month.cardWidth - 2);
    // Both halves need the same size, or the sign would not meet at the hinge.
    EXPECT_EQ(month.OldLower->TF->size(), wide.size());
    map->setFlipper(month, "JUL", true);
    EXPECT_EQ(month.OldUpper->TF->size(), FlipperText::textSize);
    EXPECT_EQ(month.OldLower->TF->size(), FlipperText::textSize);
}

// The date's cards fill their windows in the panel (y 386 to 416), and their signs stand in
// the middle, the hinge through them.
TEST_F(MapHud, TheFlipCardsCentreTheirSigns) {
    constexpr double windowMiddle = 401;
    runner.step();
    rt::Headless large(stage, 1920, 1080);
    large.renderNow();
    const double scale = 1080.0 / rt::stageHeight;
    // The four cards side by side, enlarged four times, to look at.
    const int left = int(670 * scale), top = int(376 * scale), width = int(175 * scale), height = int(50 * scale);
    // Each pixel is repeated in a 4 by 4 block by the whole-number division below. The picture is
    // for the eye only; the checks read the large rendering itself.
    rt::BitmapData crop(width * 4, height * 4, false, 0xFF000000);
    for (int y = 0; y < height * 4; ++y)
        for (int x = 0; x < width * 4; ++x) crop.setPixel32(x, y, large.pixel(left + x / 4, top + y / 4));
    EXPECT_TRUE(crop.savePNG(outPath("flip_cards_1080.png")));
    for (int n = 0; n < 4; ++n) {
        const Flipper& card = *map->flippers[n];
        // Starting values that cross over: if no pixel counts as ink, the bottom stays at -1 above
        // the top and the assertion below stops the test.
        int inkTop = 100000, inkBottom = -1;
        for (int y = int(card.y * scale); y < int((card.y + Flipper::cardHeight) * scale); ++y)
            for (int x = int((card.x + 3) * scale); x < int((card.x + card.cardWidth - 3) * scale); ++x) {
                const std::uint32_t p = large.pixel(x, y);
                // A pixel counts as ink when its three channels average at least 0x60, a sum of
                // 288. A grey of 0x50 sums to 240 and is skipped. The three units left out at each
                // side keep the card's edges from counting.
                if (int(p >> 16 & 0xFF) + int(p >> 8 & 0xFF) + int(p & 0xFF) < 3 * 0x60) continue;
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
        ASSERT_GE(inkBottom, inkTop) << "card " << n << " shows no sign";
        // The bottom row is included in the ink, so 1 is added to reach its lower edge: rows 10 to
        // 19 have their middle at 15. The tolerance is one and a half stage units, scaled to the
        // large picture.
        EXPECT_NEAR((inkTop + inkBottom + 1) / 2.0, windowMiddle * scale, 1.5 * scale)
            << "card " << n << " " << card.currVal;
        EXPECT_DOUBLE_EQ(card.y + Flipper::cardHeight / 2, windowMiddle) << "the hinge, card " << n;
    }
}

TEST_F(MapHud, AGameLoadedPausedShowsOnlyThePausePicture) {
    // The speed is set before the screens are built, so the buttons must take their first state
    // from the game and not from a click. Picture 4 belongs to the pause and picture 3 to triple
    // speed.
    rebuild([](GameData& g) { g.gameSpeed = 0; });
    for (int n = 0; n < 5; ++n) EXPECT_EQ(map->buttons[n]->visible, n == 4) << n;
    rebuild([](GameData& g) { g.gameSpeed = g.tripleSpeed; });
    for (int n = 0; n < 5; ++n) EXPECT_EQ(map->buttons[n]->visible, n == 3) << n;
}

TEST_F(MapHud, RemoveLeavesNoCaravanOnTheSymbolLayer) {
    auto early = std::make_shared<Caravan>(1, nullptr, game.get());
    game->Caravans.push_back(early);
    // Created with no symbol layer, as the map does not exist yet. The player's caravan is pushed
    // first, so this one is found at index 1.
    rebuild([](GameData& g) { g.Caravans.push_back(std::make_shared<Caravan>(1, nullptr, &g)); });
    auto later = std::make_shared<Caravan>(1, map->mapSymbols, game.get());
    game->Caravans.push_back(later);
    ASSERT_EQ(game->Caravans[1]->mapSymbolParent, map->mapSymbols) << "a caravan made before the map is adopted";
    ASSERT_EQ(map->mapSymbols->numChildren(), 2);

    map->remove();
    for (const auto& caravan : game->Caravans) EXPECT_FALSE(caravan->mapSymbolParent);
    EXPECT_EQ(map->mapSymbols->numChildren(), 0);
    EXPECT_EQ(map->numChildren(), 0);
    EXPECT_EQ(map->GD, nullptr);
    runner.step(); // a dropped map does nothing on its frames
}

TEST_F(MapHud, KeptDialoguesReopenOnTheFirstFrameInOrder) {
    game->keepDialogues = std::vector<OpenDialogueRecord>{{MapMode::messageDialogue, {}}, {19, "Kesh"}};
    runner.step();
    // The kept records come back in their old order, so the last one is on top again. The game's
    // copy must be emptied, or the same boxes could be opened a second time.
    EXPECT_EQ(map->openDialoguesData, (std::vector<OpenDialogueRecord>{{4, {}}, {19, "Kesh"}}));
    EXPECT_FALSE(game->keepDialogues);
    EXPECT_FALSE(map->justInitiated);
}

// --- the dialogue stack --------------------------------------------------------------------

TEST_F(MapHud, DialoguesStackAndOnlyTheNewestCloses) {
    map->openDialogue(MapMode::messageDialogue);
    auto box = map->newestBox();
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->cancelButton) << "a message box has one button";
    EXPECT_EQ(box->D->x, 75);
    // The newest box has to be the last child, as later children are drawn over earlier ones.
    EXPECT_EQ(map->getChildAt(map->numChildren() - 1), box);
    map->openDialogue(MapMode::questionDialogue);
    auto question = map->newestBox();
    ASSERT_TRUE(question && question->cancelButton);
    EXPECT_EQ(question->D->x, 190);
    EXPECT_TRUE(map->musicFadeOut());

    map->closeDialogue();
    EXPECT_EQ(map->dialoguesOpen.size(), 1u);
    EXPECT_FALSE(question->parent());
    EXPECT_FALSE(map->musicFadeIn()) << "still a dialogue open";
    runner.step(3);
    // These boxes were opened before any frame had run, so the flag stays set however many frames
    // pass, and clears on the first frame after the stack is empty.
    EXPECT_TRUE(map->justInitiated) << "the world stays frozen under the last box";

    // OK closes the message box; with the game running the music comes back.
    box->setText("A message");
    runner.step();
    const rt::Point ok = box->approveButton->localToGlobal({10, 10});
    // The click goes through the stage, so it also tests that the button can be reached at the
    // place where it is drawn.
    runner.click(ok.x, ok.y);
    EXPECT_TRUE(map->dialoguesOpen.empty());
    EXPECT_TRUE(map->openDialoguesData.empty());
    EXPECT_TRUE(map->musicFadeIn());
    runner.step();
    EXPECT_FALSE(map->justInitiated);
}

TEST_F(MapHud, AQuestionWhoseOpenerSetNoHandlersStillCloses) {
    map->openDialogue(MapMode::questionDialogue);
    auto question = map->newestBox();
    question->setText("Pay?");
    runner.step();
    const rt::Point no = question->cancelButton->localToGlobal({10, 10});
    // Only the text was set on this box, so the closing must come from what openDialogue itself
    // attached.
    runner.click(no.x, no.y);
    EXPECT_TRUE(map->dialoguesOpen.empty());
}

TEST_F(MapHud, ClosingTheLastWhilePausedKeepsTheMusicDown) {
    game->gameSpeed = 0;
    map->openDialogue(MapMode::messageDialogue);
    map->closeDialogue();
    // An empty stack is not enough for the music to return; the game must be running as well.
    EXPECT_FALSE(map->musicFadeIn());
}

TEST_F(MapHud, OptionsMenuIsOneObjectOnlyHiddenAndSettingsAreBuiltEachTime) {
    const auto menu = map->optionsMenu;
    // The second round shows that the menu can be opened again after it was hidden, still as the
    // same child of the map.
    for (int round = 0; round < 2; ++round) {
        map->openDialogue(MapMode::optionsDialogue);
        EXPECT_TRUE(menu->visible);
        EXPECT_EQ(menu->parent(), map.get());
        map->closeDialogue();
        EXPECT_FALSE(menu->visible);
        EXPECT_EQ(menu->parent(), map.get()) << "never released";
        EXPECT_EQ(map->optionsMenu, menu);
    }

    map->openDialogue(MapMode::settingsDialogue);
    auto settings = std::dynamic_pointer_cast<SettingsWindow>(map->dialoguesOpen.back());
    ASSERT_TRUE(settings && settings->onClose);
    EXPECT_EQ(settings->parent(), map.get());
    // The pointer held here keeps the window alive while its own callback takes it off the stack.
    // It also keeps the old address in use, so the comparison with the next window cannot match by
    // chance.
    settings->onClose();
    EXPECT_TRUE(map->dialoguesOpen.empty());
    EXPECT_FALSE(settings->parent());
    map->openDialogue(MapMode::settingsDialogue);
    EXPECT_NE(map->dialoguesOpen.back(), settings) << "a new window each time";
}

TEST_F(MapHud, OddDialogueNumbersOpenNothingAndAnEmptyStackClosesNothing) {
    // Each refused number adds one to the counter and leaves no record, so nothing would be
    // reopened later and the music is not faded.
    for (int num : {0, -3, 50, 1000}) map->openDialogue(num);
    EXPECT_TRUE(map->dialoguesOpen.empty());
    EXPECT_TRUE(map->openDialoguesData.empty());
    EXPECT_EQ(map->refusedDialogues, 4);
    EXPECT_FALSE(map->musicFadeOut());
    map->closeDialogue();
    map->closeAllDialogues();
    EXPECT_TRUE(map->dialoguesOpen.empty());

    // A number this screen does not build yet still gives a box that can be closed.
    map->openDialogue(19, "Kesh");
    auto box = map->newestBox();
    ASSERT_TRUE(box);
    box->onApprove();
    EXPECT_TRUE(map->dialoguesOpen.empty());
}

TEST_F(MapHud, ALostCaravanEndsTheGame) {
    player->active = false;
    // One frame is enough for the screen to notice the inactive caravan and change the game's
    // mode.
    runner.step();
    EXPECT_EQ(game->mode, GameData::gameOverMode);
}

// A game dropped without being removed leaves its map in the screen node; the frames that
// still reach it must not read the game that is gone.
TEST_F(MapHud, AMapOutlivingItsGameStaysIdle) {
    const std::shared_ptr<MapMode> kept = map;
    // The fixture's pointer goes first, then the game without its remove call; the pointer held
    // here keeps the map alive past it. The map's link to the game must be null by then, since the
    // frames below still reach the map through the screen node.
    map.reset();
    game.reset();
    EXPECT_EQ(kept->GD, nullptr);
    runner.step(3);
    build(); // a game for the fixture's own teardown
}

} // namespace
} // namespace q2
