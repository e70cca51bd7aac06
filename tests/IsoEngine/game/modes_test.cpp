/*
 * Drives the game through its screen switches and checks what each one leaves behind: which
 * screens stay in the node, which mode is recorded as the previous one, and the side effects on
 * autosave, speed, music, tutorials, extensions and batteries. Most tests call setMode with a mode
 * number, usually after opening the map (1) first, and then inspect the game's current screen and
 * its persistent map, menu and navigation screens. Table tests call reset() for each row, because
 * modes, flags and held towns would otherwise carry over. The last tests also put the node on a
 * headless stage to check pixels and clicks.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "Data/Texts.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "IsoEngine/battle/BattleMode.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "IsoEngine/game/GameOverScreen.h"
#include "IsoEngine/game/StoryIntroScreen.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/map/NavigationScreen.h"
#include "IsoEngine/story/DialogueScreen.h"
#include "IsoEngine/town/TownMode.h"
#include "modes_fixture.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"
#include "platform/media/Library.h"
#include "platform/media/SoundSynth.h"

namespace q2 {
namespace {

using testing::ModesGame;
using Screen = std::shared_ptr<rt::Container>;

// Creates the output folder on demand, so a test can save its picture whatever ran before it.
std::string outPath(const std::string& name) {
    std::filesystem::create_directories(Q2_TEST_OUT);
    return std::string(Q2_TEST_OUT) + "/" + name;
}

class Modes : public ModesGame {
protected:
    // Enters a mode with the arguments each mode needs.
    void enter(int m) {
        // Battle, town, game over and conversation get explicit arguments here; a battle also adds
        // a fresh caravan of type 3 as the opponent on every call. The remaining modes are entered
        // by number alone.
        switch (m) {
        case GameData::battleMode: game->setMode(m, CaravanList{player}, CaravanList{addCaravan(3)}); break;
        case GameData::townMode: game->setMode(m, 15, 1); break;
        case GameData::gameOverMode: game->setMode(m, 2724); break;
        case GameData::conversationMode: game->setMode(m, 35); break;
        default: game->setMode(m);
        }
    }
    // False for a null screen, so it also covers a switch that leaves no current screen.
    bool inNode(const Screen& screen) const { return screen && screen->parent() == node.get(); }
};

// What becomes of the screen being left. Hidden and held screens both stay in the node, invisible;
// a held one is also kept in suspendedTownMode so it can be resumed. A removed screen is no longer
// a child of the node.
enum class Old { hidden, removed, held };

TEST_F(Modes, EachSwitchBuildsRemovesHoldsOrHidesItsScreens) {
    struct Case {
        int from, to;
        Old old;
    };
    // The map (1), caravan menu (3) and navigation (5) persist and are only hidden. A town (4) is
    // held when the menu, navigation or a conversation (7) opens over it, and removed when it
    // gives way to the map, a battle (2) or game over (6). The other screens are removed when
    // left.
    const Case cases[] = {
        {1, 3, Old::hidden},  {1, 5, Old::hidden},  {1, 4, Old::hidden},  {1, 7, Old::hidden},  {1, 2, Old::hidden},
        {3, 1, Old::hidden},  {5, 1, Old::hidden},  {3, 5, Old::hidden},  {4, 3, Old::held},    {4, 5, Old::held},
        {4, 7, Old::held},    {4, 1, Old::removed}, {4, 2, Old::removed}, {4, 6, Old::removed}, {7, 1, Old::removed},
        {2, 1, Old::removed}, {9, 1, Old::removed}, {6, 0, Old::removed}, {8, 1, Old::removed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        reset();
        // The map comes first in every row, so a row starting at 1 is already in place and must
        // not enter it twice.
        game->setMode(1);
        if (c.from != 1) enter(c.from);
        const Screen old = game->currentScreenContainer;
        ASSERT_TRUE(inNode(old));
        enter(c.to);

        EXPECT_EQ(game->mode, c.to);
        EXPECT_EQ(game->cameFromMode, c.from);
        // Each persistent screen runs only while it is the current one. On 4 -> 3, for example,
        // the menu runs while the map and navigation are stopped.
        EXPECT_EQ(game->mapMode->stopped, c.to != 1);
        EXPECT_EQ(game->caravanMenu->stopped, c.to != 3);
        EXPECT_EQ(game->navigationMode->stopped, c.to != 5);
        switch (c.old) {
        case Old::hidden: EXPECT_TRUE(inNode(old) && !old->visible); break;
        case Old::removed: EXPECT_FALSE(inNode(old)); break;
        case Old::held: EXPECT_TRUE(inNode(old) && !old->visible && game->suspendedTownMode == old); break;
        }
        const Screen now = game->currentScreenContainer;
        if (c.to == 0) {
            EXPECT_EQ(now, nullptr);
        } else {
            // Must hold before the index comparison below, which needs both screens to be children
            // of the node.
            ASSERT_TRUE(inNode(now));
            EXPECT_TRUE(now->visible);
            // Every screen lies below the wait box, which stays on top.
            EXPECT_LT(node->getChildIndex(now.get()), node->getChildIndex(game->waitBox.get()));
        }
    }
}

// cameFromMode is what the menu goes back to. Passing the bare mode number 4 has to bring back the
// held screen object itself, with town 15 and page 3 intact, rather than build a new one. The
// count of 1 shows that resuming does not add the screen to the node again.
TEST_F(Modes, TheCaravanMenuOpenedFromATownReturnsToTheSameTownOnTheSamePage) {
    game->setMode(1);
    game->setMode(4, 15, 3);
    const Screen town = game->currentScreenContainer;
    game->setMode(3);
    game->setMode(*game->cameFromMode);
    EXPECT_EQ(game->currentScreenContainer, town);
    auto shown = std::dynamic_pointer_cast<TownMode>(town);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->town, 15);
    EXPECT_EQ(shown->currScreen, 3);
    EXPECT_TRUE(shown->visible);
    EXPECT_FALSE(shown->stopped);
    EXPECT_EQ(game->suspendedTownMode, nullptr);
    EXPECT_EQ(std::count(node->children().begin(), node->children().end(), town), 1);

    // From the map the menu goes back to the map.
    game->setMode(1);
    game->setMode(3);
    game->setMode(*game->cameFromMode);
    EXPECT_EQ(game->currentScreenContainer, game->mapMode);
}

// Going from the menu to the map gives up the held town: the pointer is cleared and the screen
// leaves the node. Without that, entering town 20 could bring back town 15 on its old page.
TEST_F(Modes, ATownLeftThroughTheMenuForTheMapIsNotResumedForAnotherTown) {
    game->setMode(1);
    game->setMode(4, 15, 2);
    const Screen first = game->currentScreenContainer;
    game->setMode(3);
    game->setMode(1);
    EXPECT_EQ(game->suspendedTownMode, nullptr);
    EXPECT_FALSE(inNode(first));
    game->setMode(4, 20, 1);
    auto town = std::dynamic_pointer_cast<TownMode>(game->currentScreenContainer);
    ASSERT_TRUE(town);
    EXPECT_EQ(town->town, 20);
    EXPECT_EQ(town->currScreen, 1);
}

// With no arguments the town number comes from the player's caravan and the page from
// lastTownCategory, so both are set before the switch.
TEST_F(Modes, ATownWithoutArgumentsIsTheOneThePlayerIsOverOnTheLastPage) {
    player->overTown = 21;
    game->lastTownCategory = 4;
    game->setMode(1);
    game->setMode(4);
    auto town = std::dynamic_pointer_cast<TownMode>(game->currentScreenContainer);
    ASSERT_TRUE(town);
    EXPECT_EQ(town->town, 21);
    EXPECT_EQ(town->currScreen, 4);
}

// A save needs three things: the autosave setting, a return from a town (4) or a conversation (7),
// and no story pop-up opening on that return. The switch only raises saveNow and shows the wait
// box; the flag and the box must agree in every row.
TEST_F(Modes, AutosaveOnlyOnReturningToTheMapFromATownOrAConversation) {
    struct Case {
        int from;
        bool autoSave;
        bool storyPopUp; // the story opens its town-59 meeting on this return
        bool saves;
    };
    const Case cases[] = {
        {4, true, false, true},  {7, true, false, true},   {3, true, false, false}, {5, true, false, false},
        {2, true, false, false}, {4, false, false, false}, {4, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.autoSave ? " autosave" : "") + (c.storyPopUp ? " pop-up" : ""));
        reset();
        game->autoSave = c.autoSave;
        if (c.storyPopUp) {
            game->storyMode = true;
            player->overTown = 59;
            game->Story->drekarLeft = true;
            game->Story->talkedWithHovald = true;
            game->Story->dialogueDefaults[8] = 516;
        }
        // The story state is set before the first switch, so it is in place for the return that
        // opens the meeting.
        game->setMode(1);
        enter(c.from);
        game->setMode(1);
        EXPECT_EQ(game->mapMode->saveNow, c.saves);
        EXPECT_EQ(game->waitBox->visible, c.saves);
        if (c.saves) {
            EXPECT_EQ(game->waitBoxText->text(), Texts::fetch(6800) + ". " + Texts::fetch(770) + ".");
        }
    }
}

// The first switch to the map is enough to trigger the pause. Speed 2 without skipPause becomes 0,
// with 2 kept in prevSpeed and button state 4. With skipPause, speed 3 carries on, while a kept
// speed of 0 would leave the game standing and so becomes 1. skipPause is used up by a single
// switch.
TEST_F(Modes, PauseOnLeavingATownKeepsTheSpeedAndSkipPauseResumesIt) {
    struct Case {
        double speed;
        bool skipPause;
        double after, prevSpeed;
        int buttons;
    };
    const Case cases[] = {
        {2, false, 0, 2, 4}, {3, true, 3, 3, 3}, {0, true, 1, 0, 1}, // nothing kept: resumes at speed 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        reset();
        game->pauseOnExitTown = true;
        game->gameSpeed = c.speed;
        game->skipPause = c.skipPause;
        game->setMode(1);
        EXPECT_EQ(game->gameSpeed, c.after);
        EXPECT_EQ(game->mapMode->prevSpeed, c.prevSpeed);
        EXPECT_EQ(game->mapMode->speedButtonsState, c.buttons);
        EXPECT_FALSE(game->skipPause);
        // Paused on arrival, the music does not fade in.
        EXPECT_FALSE(game->mapMode->musicFadeIn());
    }
}

// The volume control starts at 0 and the map asks for a fade in; leaving the map turns that into a
// fade out. Coming back with a dialogue still open must not raise the music again.
TEST_F(Modes, TheMusicStartsSilentOnTheMapAndFadesOutWhenTheMapIsLeft) {
    game->setMode(1);
    EXPECT_TRUE(game->musicPlaying);
    EXPECT_EQ(game->travelModeMusicControl, 0);
    EXPECT_TRUE(game->mapMode->musicFadeIn());
    game->setMode(3);
    EXPECT_TRUE(game->mapMode->musicFadeOut());
    EXPECT_FALSE(game->mapMode->musicFadeIn());

    // An open pop-up keeps it down.
    game->mapMode->openDialogue(4);
    game->setMode(1);
    EXPECT_FALSE(game->mapMode->musicFadeIn());
}

// When the sound loops, its last sample is followed by its first. That step may be no larger than
// the biggest one between neighbouring samples inside the piece, or the seam could be heard as a
// click.
TEST_F(Modes, TheTravelMusicLoopsWithoutAJumpAtTheSeam) {
    auto music = rt::Library::shared().sound(GameData::travelMusicName);
    ASSERT_TRUE(music);
    EXPECT_TRUE(music->loop);
    EXPECT_GE(music->samples.size(), std::size_t(10 * rt::SoundData::sampleRate));
    int largestStep = 0;
    for (std::size_t i = 1; i < music->samples.size(); ++i)
        largestStep = std::max(largestStep, std::abs(music->samples[i] - music->samples[i - 1]));
    EXPECT_LE(std::abs(music->samples.front() - music->samples.back()), largestStep);
}

// Which tutorial is offered depends on the screen the player comes from as well as the one
// entered: the map offers 0 on first opening, 1 after a town or conversation and 9 after the menu,
// while navigation offers 24. The second number in each row guards against offering another
// route's tutorial.
TEST_F(Modes, SwitchesOfferTheirTutorialsWhileTutorialsAreOn) {
    struct Case {
        std::vector<int> path; // each overlay is dismissed before the next switch
        int offered, notOffered;
    };
    const Case cases[] = {
        {{1}, 0, 1}, {{1, 4, 1}, 1, 9}, {{1, 7, 1}, 1, 9}, {{1, 3, 1}, 9, 1}, {{1, 5}, 24, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered);
        reset();
        game->showTutorial = true;
        for (int m : c.path) {
            enter(m);
            if (game->tutorialOn) game->tutorialProceed();
        }
        EXPECT_TRUE(game->displayedTutorials[c.offered]);
        EXPECT_FALSE(game->displayedTutorials[c.notOffered]);
    }
    // A new game starts with tutorials off, so no switch may mark one as displayed.
    reset();
    game->setMode(1);
    game->setMode(3);
    for (const auto& [num, shown] : game->displayedTutorials) EXPECT_FALSE(shown) << num; // tutorials off
}

// The highlight and the mouse state are opposites: the open page's tab is lit and takes no clicks,
// and each other tab is unlit and clickable.
TEST_F(Modes, OpeningTheMenuOnAPageMovesTheHighlightToThatPageAlone) {
    game->setMode(1);
    game->setMode(3, 5);
    EXPECT_EQ(game->caravanMenu->category, 5);
    for (int tab = 0; tab < CaravanMenu::tabCount; ++tab) {
        EXPECT_EQ(game->caravanMenu->categoryButtonShining[std::size_t(tab)]->visible, tab == 5) << tab;
        EXPECT_EQ(game->caravanMenu->categoryButtonBodies[std::size_t(tab)]->mouseEnabled, tab != 5) << tab;
    }
}

// The warning is a one-time flag: the switch to the map turns it into a single open dialogue,
// number 49 without arguments, and clears it, so a later return does not open it again.
TEST_F(Modes, CaravansAreStaticOnlyOnTheMapAndTheExtensionWarningOpensThere) {
    game->displayDLCIncompatibilityWarning = true;
    game->setMode(1);
    EXPECT_TRUE(player->staticMode);
    EXPECT_EQ(game->mapMode->openDialoguesData, (std::vector<OpenDialogueRecord>{{49, {}}}));
    EXPECT_FALSE(game->displayDLCIncompatibilityWarning);
    game->setMode(5);
    EXPECT_FALSE(player->staticMode);
}

// Module 2 has no callback and has to be skipped without breaking the order of the others.
// loadedDLC is static and outlives the game, which is why the fixture clears it after each test.
TEST_F(Modes, ExtensionsHearEverySwitchInLoadOrder) {
    std::vector<std::string> heard;
    auto module = [&heard](int id, const char* name) {
        DLCContent c;
        c.id = id;
        if (name) c.onSetMode = [&heard, name](int m) { heard.push_back(name + std::to_string(m)); };
        return c;
    };
    GameData::loadedDLC = {module(1, "a"), module(2, nullptr), module(3, "c")};
    game->setMode(1);
    game->setMode(5);
    EXPECT_EQ(heard, (std::vector<std::string>{"a1", "c1", "a5", "c5"}));
}

// Character 35 is assigned to faction 12 beforehand; opening the conversation is enough to reveal
// that faction.
TEST_F(Modes, AConversationRevealsTheFactionOfItsCharacter) {
    game->Story->characterFactions[35] = 12;
    game->setMode(1);
    game->setMode(7, 35);
    EXPECT_TRUE(game->revealedFactions[12]);
    auto talk = std::dynamic_pointer_cast<DialogueScreen>(game->currentScreenContainer);
    ASSERT_TRUE(talk);
    EXPECT_EQ(talk->character, 35);
}

// The test below writes its own attachments into the shared weapon tables, so the catalogue is
// reloaded after the game is gone; otherwise later tests would see them.
class ModesBatteries : public Modes {
protected:
    void TearDown() override {
        Modes::TearDown();
        ASSERT_TRUE(CatalogueLoader::reload().empty());
    }
};

// Entering the battle fills batteriesToRemove, and the switch back to the map empties it. By then
// no charged battery is left in the cargo or the person's equipment, and two of item 218 lie in
// the cargo.
TEST_F(ModesBatteries, ABattleUsesTheChargesAttachmentsNeedAsFarAsTheBatteriesLast) {
    AttachmentData sight;
    sight.batteries = 2;
    AttachmentData laser;
    laser.batteries = 1;
    WeaponsData::setAttachment(901, sight);
    WeaponsData::setAttachment(902, laser);

    Character& person = *player->People[0];
    person.attachments[0] = {901, 0};
    person.attachments[1] = {902};
    player->addCargo(Character::chargedBattery, 2, true);
    person.addItemToEquipment(Item(Character::chargedBattery, 2), true);
    // Both opponents are made peaceful because attacking such a caravan costs reputation, one
    // point each, giving the -2 checked below.
    auto peaceful = addCaravan(3);
    peaceful->aggressive = false;
    auto other = addCaravan(3);
    other->aggressive = false;

    game->setMode(1);
    game->setMode(2, CaravanList{player}, CaravanList{peaceful, other});
    ASSERT_EQ(game->batteriesToRemove.size(), 2u);
    EXPECT_EQ(game->batteriesToRemove[0].amount, 2);
    EXPECT_EQ(game->Story->specificReputations[5], -2); // one point per peaceful opponent

    game->setMode(1);
    EXPECT_TRUE(game->batteriesToRemove.empty());
    // A used-up entry may be gone from the cargo or stay with amount 0; either is accepted.
    const Item* charged = player->findCargo(Character::chargedBattery);
    EXPECT_TRUE(!charged || charged->amount() == 0);
    const Item* empty = player->findCargo(218);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->amount(), 2);
    EXPECT_TRUE(std::none_of(person.equipment.begin(), person.equipment.end(),
                             [](const auto& s) { return s->type == Character::chargedBattery; }));
}

// The person stands in as its own victim and enemy, which is enough to see the references dropped.
// maxScore goes back to NaN, which never equals itself, so it is tested with isnan rather than an
// equality.
TEST_F(Modes, LeavingABattleClearsTheFightersWorkingFields) {
    game->setMode(1);
    enter(2);
    Character& person = *player->People[0];
    person.maxScore = 5;
    person.theVictim = &person;
    person.enemies.push_back(&person);
    person.squaresToProcess.resize(3);
    game->setMode(1);
    EXPECT_TRUE(std::isnan(person.maxScore));
    EXPECT_EQ(person.theVictim, nullptr);
    EXPECT_TRUE(person.enemies.empty());
    EXPECT_TRUE(person.squaresToProcess.empty());
}

// Opening a conversation over a town puts both a held and a current screen in play beside the
// persistent ones. Weak pointers show whether anything still owns them after remove(); an
// ownership cycle between a screen and the game would keep one alive.
TEST_F(Modes, TearDownLeavesNoScreenAlive) {
    game->setMode(1);
    game->setMode(4, 15, 1);
    game->setMode(7, 35);
    std::vector<std::weak_ptr<rt::Container>> screens{
        game->mapMode, game->caravanMenu, game->navigationMode, game->suspendedTownMode, game->currentScreenContainer,
        game->waitBox};
    std::weak_ptr<Caravan> caravan = player;
    // The fixture's own pointer has to go first, or the caravan would outlive the game on that
    // account alone.
    player.reset();
    game->remove();
    EXPECT_EQ(node->numChildren(), 0);
    EXPECT_FALSE(game->musicPlaying);
    EXPECT_EQ(GameData::currentGame, nullptr);
    for (const auto& screen : screens) EXPECT_TRUE(screen.expired());
    EXPECT_TRUE(caravan.expired());
}

// Here the menu is the current screen and a persistent one at once, so remove() reaches the same
// object by two routes and must take it out of the node only once. The fixture calls remove()
// again afterwards, so a second call has to work too.
TEST_F(Modes, TearDownFromAPersistentScreenRemovesEachScreenOnce) {
    game->setMode(1);
    game->setMode(3);
    std::weak_ptr<rt::Container> menu = game->caravanMenu;
    game->remove();
    EXPECT_TRUE(menu.expired());
    EXPECT_EQ(node->numChildren(), 0);
}

// The argument may be a text id, which is looked up, or a string, which is shown as it stands.
// Going through the map in between makes the next game-over screen a new one.
TEST_F(Modes, GameOverShowsATextIdsTextOrAGivenTextAndItsButtonLeavesTheGame) {
    game->setMode(1);
    game->setMode(6, 2724);
    auto over = std::dynamic_pointer_cast<GameOverScreen>(game->currentScreenContainer);
    ASSERT_TRUE(over);
    EXPECT_EQ(over->description->text(), Texts::fetch(2724));
    EXPECT_EQ(over->title->text(), "GAME OVER");
    game->setMode(1);
    game->setMode(6, std::string("Lost in the sand."));
    over = std::dynamic_pointer_cast<GameOverScreen>(game->currentScreenContainer);
    ASSERT_TRUE(over);
    EXPECT_EQ(over->description->text(), "Lost in the sand.");

    rt::Stage stage;
    rt::Headless runner(stage);
    stage.addChild(node);
    game->setMode(1);
    game->setMode(6, 2723);
    // The step draws the new screen, so it has to come before the picture is saved or any pixel is
    // read. The mask drops the top byte and compares colour alone.
    runner.step();
    ASSERT_TRUE(runner.save(outPath("game_over.png")));
    EXPECT_EQ(runner.pixel(20, 20) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(runner.pixel(345, 440) & 0xFFFFFF, 0xFFFFFFu); // the button's plate
    runner.click(440, 440);
    EXPECT_EQ(game->mode, 0);
    // The button asks the host for its screen 2 exactly once, and the game itself ends in mode 0
    // with no current screen.
    EXPECT_EQ(host.screens, std::vector<int>{2});
    EXPECT_EQ(game->currentScreenContainer, nullptr);
}

// The intro is entered without opening the map first, so its button must bring up the map from a
// game that has not shown it yet. The text is fetched with the gender of the first person in the
// player's caravan.
TEST_F(Modes, TheStoryIntroCutsItsWordsIntoTheForegroundAndGoesOnToTheMap) {
    rt::Stage stage;
    rt::Headless runner(stage);
    stage.addChild(node);
    game->setMode(9);
    auto intro = std::dynamic_pointer_cast<StoryIntroScreen>(game->currentScreenContainer);
    ASSERT_TRUE(intro);
    EXPECT_EQ(intro->intro->text(), Texts::fetch(1608, player->People[0]->gender));
    runner.step();
    ASSERT_TRUE(runner.save(outPath("story_intro.png")));
    // Averages the three colour channels to a value from 0 to 255. The checks use wide limits,
    // above 150 and below 60, so they tell light from dark without fixing exact colours.
    auto brightness = [&](int x, int y) {
        const std::uint32_t p = runner.pixel(x, y);
        return int((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3;
    };
    EXPECT_GT(brightness(20, 20), 150); // the backdrop, where nothing is cut
    EXPECT_LT(brightness(343, 427), 60); // the button's dark plate
    runner.click(440, 440);
    EXPECT_EQ(game->mode, 1);
    EXPECT_EQ(game->currentScreenContainer, game->mapMode);
}

} // namespace
} // namespace q2
