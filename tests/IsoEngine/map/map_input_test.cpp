/*
 * Plays mouse and key events to the travel map through the fixture's runner, then checks what they
 * leave behind in the player, the game, the map and the list of sounds. Pointer tests hover before
 * they press, so that map->mouseStatus already holds the zone under the pointer. Where the time
 * between clicks matters, the test sets the clock, now, itself. A stopped map or an open dialogue
 * shuts out the shortcut keys, so tests close or restore what they opened before going on.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Interface/YesNoDialogue.h"
#include "IsoEngine/map/map_fixture.h"
#include "platform/display/Event.h"
#include "shell/OptionsMenu.h"

namespace q2 {
namespace {

using testing::MapScreen;

constexpr double caravanX = 325, caravanY = 247;

class MapInput : public MapScreen {
protected:
    // Sets the clock in milliseconds before the press, because the press is what reads it. The
    // caller must have hovered over the caravan first. The release lets the next call count as a
    // new press.
    void pressAt(double time) {
        now = time;
        runner.press(caravanX, caravanY);
        runner.release(caravanX, caravanY);
    }
    // Gives the index of the one visible speed button, -1 when none shows and 99 when several do.
    // With buttons 1 and 4 both visible, shown goes from -1 to 1 and then to 99, which no expected
    // value can match.
    int shownButton() const {
        int shown = -1;
        for (int n = 0; n < 5; ++n)
            if (map->buttons[n]->visible) shown = shown == -1 ? n : 99;
        return shown;
    }
};

TEST_F(MapInput, CaravanPressTogglesOnceWithinADoubleClickAndAlwaysEntersATown) {
    hover(caravanX, caravanY);
    ASSERT_EQ(map->mouseStatus, MapMode::caravanZone);
    pressAt(20000);
    EXPECT_TRUE(player->moving);
    pressAt(20299);
    EXPECT_TRUE(player->moving) << "the second half of a double click";
    // This is 301 ms after the ignored press and 600 ms after the first, so it lies beyond the 300
    // ms limit whichever of the two is taken as the previous press.
    pressAt(20600);
    EXPECT_FALSE(player->moving);
    EXPECT_EQ(map->lastClick, 20600);

    addTown(1, 1000, 1000);
    player->overTown = 1;
    // Comes 1 ms after the last press, so it would be dropped if the double-click rule were
    // applied before the check for a town.
    pressAt(20601);
    EXPECT_EQ(game->mode, GameData::townMode) << "over a town every press enters, however quick";
    EXPECT_TRUE(map->stopped);
}

TEST_F(MapInput, PressOnTheViewSetsCourseAndOneUnderADialogueOnlyCounts) {
    // A point 100 to the right of the caravan. The course must be a quarter turn to within 1e-9,
    // so height 248 has to count as level with the caravan; a difference of one pixel would turn
    // it by about 0.01.
    hover(425, 248);
    ASSERT_EQ(map->mouseStatus, MapMode::mapZone);
    runner.press(425, 248);
    EXPECT_TRUE(player->moving);
    EXPECT_NEAR(player->direction, M_PI / 2, 1e-9);
    EXPECT_EQ(sounds, (std::vector<std::string>{"SFXClick"}));
    runner.release(425, 247);

    // Movement is cleared first, so that a press getting through the dialogue would show as the
    // player moving again.
    player->moving = false;
    map->openDialogue(MapMode::messageDialogue);
    now = 30000;
    runner.press(425, 247);
    runner.release(425, 247);
    EXPECT_FALSE(player->moving);
    EXPECT_EQ(map->lastClick, 30000) << "still the previous press for the 300 ms rule";
}

TEST_F(MapInput, SpeedKeysFromPausedAndRunning) {
    // speed and prev are put into gameSpeed and prevSpeed before the key; the other fields are
    // what must hold after it. Pausing stores the running speed, so '4' at speed 2 leaves
    // prevAfter 2. Space resumes at the stored speed, or at 1 when that is 0. Music fades just on
    // a change between paused and running, and a key that changes nothing is silent.
    struct Case {
        double speed, prev;
        int key;
        bool sound;
        double speedAfter;
        bool fadeIn, fadeOut;
        double prevAfter;
        int button;
    };
    const Case cases[] = {
        {1, 0, '1', false, 1, false, false, 0, 1}, {1, 0, '2', true, 2, false, false, 0, 2},
        {2, 0, '3', true, 3, false, false, 0, 3},  {0, 0, '1', true, 1, true, false, 0, 1},
        {0, 0, '3', true, 3, true, false, 0, 3},   {2, 0, '4', true, 0, false, true, 2, 4},
        {3, 0, '0', true, 0, false, true, 3, 4},   {0, 2, '4', false, 0, false, false, 2, 4},
        {0, 3, ' ', true, 3, true, false, 3, 3},   {0, 0, ' ', true, 1, true, false, 0, 1},
        {2, 0, ' ', true, 0, false, true, 2, 4},
    };
    for (const Case& c : cases) {
        // The rows share one map, so speed, stored speed, both fade flags and the sounds are set
        // anew; otherwise a fade left by one row would pass for the result of the next.
        game->gameSpeed = c.speed;
        map->prevSpeed = c.prev;
        map->setMusicFadeIn(false);
        map->setMusicFadeOut(false);
        sounds.clear();
        runner.key(c.key);
        const std::string label = std::string("key ") + char(c.key) + " at speed " + std::to_string(c.speed);
        EXPECT_EQ(sounds.size(), c.sound ? 1u : 0u) << label;
        EXPECT_EQ(game->gameSpeed, c.speedAfter) << label;
        EXPECT_EQ(map->musicFadeIn(), c.fadeIn) << label;
        EXPECT_EQ(map->musicFadeOut(), c.fadeOut) << label;
        EXPECT_EQ(map->prevSpeed, c.prevAfter) << label;
        EXPECT_EQ(shownButton(), c.button) << label;
    }
}

TEST_F(MapInput, ShortcutKeysLeaveOrOpen) {
    runner.key('M');
    EXPECT_TRUE(player->moving);
    runner.key(rt::keys::ESCAPE);
    ASSERT_EQ(map->openDialoguesData.size(), 1u);
    EXPECT_EQ(map->openDialoguesData[0].num, MapMode::optionsDialogue);
    EXPECT_TRUE(map->dialoguesOpen[0] == std::static_pointer_cast<rt::Container>(map->optionsMenu));
    EXPECT_TRUE(map->optionsMenu->visible);
    map->closeDialogue();
    EXPECT_FALSE(map->optionsMenu->visible);

    runner.key('S');
    ASSERT_EQ(map->openDialoguesData.size(), 1u);
    EXPECT_EQ(map->openDialoguesData[0].num, MapMode::settingsDialogue);
    map->closeDialogue();

    runner.key('C');
    EXPECT_EQ(game->mode, GameData::caravanMenuMode);
    EXPECT_TRUE(map->stopped);
    // A stopped map ignores keys, so travel mode has to be entered again before 'N' can have an
    // effect.
    game->setMode(GameData::travelMode);
    runner.key('N');
    EXPECT_EQ(game->mode, GameData::routePlannerMode);
    EXPECT_EQ(game->cameFromMode, GameData::travelMode);
    EXPECT_TRUE(map->stopped);
}

TEST_F(MapInput, KeysDoNothingWhileHiddenStoppedUnderATutorialOrADialogue) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; the game and map
        // are handed in by the loop.
        void (*set)(GameData&, MapMode&);
    };
    const Case cases[] = {
        {"hidden", [](GameData&, MapMode& m) { m.visible = false; }},
        {"stopped", [](GameData&, MapMode& m) { m.stopped = true; }},
        {"tutorial", [](GameData& g, MapMode&) { g.tutorialOn = true; }},
        {"dialogue", [](GameData&, MapMode& m) { m.openDialogue(MapMode::messageDialogue); }},
    };
    for (const Case& c : cases) {
        c.set(*game, *map);
        // The keys cover speed, pause, movement, both other screens and two dialogues. '1' would
        // prove nothing here, since the speed is already 1.
        for (int key : {int('2'), int('4'), int(' '), int('M'), int('C'), int('N'), int('S'), rt::keys::ESCAPE})
            runner.key(key);
        EXPECT_EQ(game->gameSpeed, 1) << c.what;
        EXPECT_FALSE(player->moving) << c.what;
        EXPECT_EQ(game->mode, GameData::travelMode) << c.what;
        // In the dialogue row the message box itself is the one entry: Escape must neither close
        // it nor add another.
        EXPECT_EQ(map->openDialoguesData.size(), std::string(c.what) == "dialogue" ? 1u : 0u) << c.what;
        EXPECT_TRUE(sounds.empty()) << c.what;
        // Undoes all four conditions whichever row set them, so that each row is blocked by its
        // own condition alone.
        map->closeAllDialogues();
        map->visible = true;
        map->stopped = false;
        game->tutorialOn = false;
    }
}

TEST_F(MapInput, PanelButtonsAndSwitches) {
    hover(790, 470); // speed 3
    runner.click(790, 470);
    EXPECT_EQ(game->gameSpeed, 3);
    hover(815, 470); // pause
    runner.click(815, 470);
    EXPECT_EQ(game->gameSpeed, 0);
    sounds.clear();
    runner.click(815, 470);
    EXPECT_TRUE(sounds.empty()) << "the pause button while paused does nothing at all";
    // Pressing speed 1 while paused resumes at 1, not at the 3 that was running before the pause.
    hover(725, 470);
    runner.click(725, 470);
    EXPECT_EQ(game->gameSpeed, 1);
    EXPECT_TRUE(map->musicFadeIn());

    hover(690, 460); // options
    runner.click(690, 460);
    ASSERT_EQ(map->openDialoguesData.size(), 1u);
    EXPECT_EQ(map->openDialoguesData[0].num, MapMode::optionsDialogue);
    map->closeDialogue();

    // The lever pushes down while held and acts only on release over it.
    hover(720, 60);
    // Six steps with the button held bring the lever to frame 5. After a release elsewhere, five
    // more steps bring it back to frame 1.
    runner.press(720, 60);
    runner.step(6);
    EXPECT_EQ(map->switches[1]->currentFrame(), 5);
    runner.move(400, 200);
    runner.step();
    runner.release(400, 200);
    EXPECT_EQ(game->mode, GameData::travelMode) << "sliding off a held switch does nothing";
    runner.step(5);
    EXPECT_EQ(map->switches[1]->currentFrame(), 1);

    hover(750, 60);
    runner.click(750, 60);
    ASSERT_EQ(map->openDialoguesData.size(), 1u);
    EXPECT_EQ(map->openDialoguesData[0].num, MapMode::settingsDialogue);
    // Opening the dialogue resets the zone to 0 though the pointer has not moved, so the next
    // switch needs a new hover.
    EXPECT_EQ(map->mouseStatus, 0);
    map->closeDialogue();
    hover(690, 60);
    runner.click(690, 60);
    EXPECT_EQ(game->mode, GameData::caravanMenuMode);
    EXPECT_EQ(sounds.back(), "SFXSlideButton");
}

TEST_F(MapInput, PointerLeavingTheStageIsOutsideUntilItMovesAgain) {
    hover(400, 200);
    EXPECT_TRUE(map->radarSymbols[2]->visible);
    runner.leave();
    runner.step();
    EXPECT_FALSE(map->mouseInside);
    EXPECT_FALSE(map->radarSymbols[2]->visible);
    EXPECT_FALSE(map->showInfoText);
    hover(410, 200);
    EXPECT_TRUE(map->mouseInside);
}

} // namespace
} // namespace q2
