/*
 * Drives the tutorial overlays as a player would: displayTutorial puts one up, clicks at stage
 * positions press OK or the tick box, and the tests read back the flags, the pixels and the
 * effects on music and battle. The fixture's helpers share one stage, one headless screen and one
 * game, so an overlay has to be up before OK or the box can be clicked. Pixels are read after
 * renderNow or step has drawn the stage.
 */
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "Interface/KitSettings.h"
#include "Interface/Switch.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/TutorialOverlay.h"
#include "IsoEngine/game/TutorialWindow.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"

namespace q2 {
namespace {

std::string outPath(const std::string& name) {
    // The folder is made on demand, so that saving a picture does not fail for want of it; one
    // that exists already is no error.
    const auto dir = std::filesystem::path(Q2_TEST_OUT);
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// Searches depth first, the root itself included, and returns the first match in child order. An
// object that is neither a match nor a container ends its branch, and null means nothing was
// found.
template <class T>
T* firstOf(rt::DisplayObject& root) {
    if (auto* hit = dynamic_cast<T*>(&root)) return hit;
    if (auto* holder = dynamic_cast<rt::Container*>(&root))
        for (const auto& child : holder->children())
            if (T* found = firstOf<T>(*child)) return found;
    return nullptr;
}

// An empty game on a stage: a screen node above a white backdrop, nothing else.
class Tutorials : public ::testing::Test {
protected:
    // Members are built in the order they are declared: the screen needs the stage and the game
    // needs the node, so neither pair may be swapped.
    rt::Stage stage;
    rt::Headless screen{stage};
    std::shared_ptr<rt::Container> node = std::make_shared<rt::Container>();
    std::shared_ptr<rt::Shape> backdrop = std::make_shared<rt::Shape>();
    GameData game{node, nullptr, 1};

    Tutorials() {
        // A static that outlives the fixture, which is why the destructor switches it on again for
        // the tests that follow.
        KitSettings::soundFXOn = false;
        backdrop->graphics.beginFill(0xFFFFFF);
        backdrop->graphics.drawRect(0, 0, rt::stageWidth, rt::stageHeight);
        backdrop->graphics.endFill();
        // Added before the node, so the backdrop lies underneath whatever the game shows.
        stage.addChild(backdrop);
        stage.addChild(node);
    }
    ~Tutorials() override { KitSettings::soundFXOn = true; }

    // The flag alone is not enough: the sprite must also exist and hang on a parent, or nothing
    // would be seen.
    bool overlayUp() const { return game.tutorialOn && game.tutorialSprite && game.tutorialSprite->parent(); }
    TutorialWindow* window() { return game.tutorialSprite ? firstOf<TutorialWindow>(*game.tutorialSprite) : nullptr; }
    // Clicks the OK button of the window, or the reminder's, where it is on the stage.
    void pressOk() {
        // The reminder's button goes first when there is one. The points are inside the button in
        // its own coordinates, so the click still lands if the window moves.
        auto at = game.saveButtonReminder.mKayButton ? game.saveButtonReminder.mKayButton->localToGlobal({100, 15})
                                                     : game.okButton->localToGlobal({70, 10});
        screen.click(at.x, at.y);
    }
    // Needs a window on the game's overlay, as window() gives null without one.
    void untick() {
        auto at = window()->tickBox->localToGlobal({7, 7});
        screen.click(at.x, at.y);
    }
};

TEST_F(Tutorials, EachOverlayShowsOnceAndOnlyWhileTutorialsAreOnBarTheSaveReminder) {
    for (int num : {0, 9, 24, 26}) {
        game.displayTutorial(num);
        EXPECT_FALSE(overlayUp()) << num;
        EXPECT_FALSE(game.displayedTutorials[num]) << num; // still to come if tutorials are switched on
    }
    // Asked while showTutorial is still off: the save reminder is the one number that comes up
    // regardless.
    game.displayTutorial(34);
    ASSERT_TRUE(overlayUp());
    pressOk();
    EXPECT_FALSE(overlayUp());

    game.showTutorial = true;
    // 34 was used up above, so its first request here already shows nothing; 9 has to be shown and
    // dismissed before its repeat can be refused.
    for (int num : {9, 34}) {
        game.displayTutorial(num);
        if (num == 9) {
            ASSERT_TRUE(overlayUp());
            pressOk();
        }
        game.displayTutorial(num);
        EXPECT_FALSE(overlayUp()) << num << " came back";
    }
    // One below and one above the valid numbers 0 to 34: both must be ignored rather than used as
    // an index.
    for (int num : {-1, 35}) game.displayTutorial(num);
    EXPECT_FALSE(overlayUp());
}

TEST_F(Tutorials, OkWalksTheChainToItsEnd) {
    game.showTutorial = true;
    game.displayTutorial(1);
    std::vector<int> seen;
    while (overlayUp()) {
        // Flags stay set once an overlay has been shown, so only numbers above the last one seen
        // are new. After the first OK, 1 and 2 are both set and just 2 is added.
        for (int n = 0; n <= 34; ++n)
            if (game.displayedTutorials[n] && (seen.empty() || n > seen.back())) seen.push_back(n);
        pressOk();
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(Tutorials, UntickingEndsTheChainAndKeepsTutorialsOff) {
    game.showTutorial = true;
    game.displayTutorial(1);
    untick();
    EXPECT_FALSE(game.showTutorial);
    // With the box unticked, OK must close overlay 1 without going on to 2, which keeps its flag
    // unset.
    pressOk();
    EXPECT_FALSE(overlayUp());
    EXPECT_FALSE(game.displayedTutorials[2]);
    game.displayTutorial(7);
    EXPECT_FALSE(overlayUp());
}

TEST_F(Tutorials, ASecondOverlayAskedWhileOneIsUpWaitsItsTurn) {
    game.showTutorial = true;
    game.displayTutorial(7);
    auto first = game.tutorialSprite;
    game.displayTutorial(8);
    EXPECT_EQ(game.tutorialSprite, first);
    // The refused request must not use 8 up, or asking again after OK would show nothing.
    EXPECT_FALSE(game.displayedTutorials[8]);
    pressOk();
    game.displayTutorial(8);
    EXPECT_TRUE(overlayUp());
}

TEST_F(Tutorials, BattleOverlaysHoldTheBattleExactlyWhileTheyAreUp) {
    std::vector<bool> pauses;
    game.pauseBattle = [&](bool on) { pauses.push_back(on); };
    game.showTutorial = true;
    game.displayTutorial(26);
    int shown = 0;
    while (overlayUp()) {
        ++shown;
        // The count is raised before this check, so the first pass reports 25 + 1 = 26, the
        // overlay then on screen.
        EXPECT_TRUE(pauses.back()) << "battle runs under overlay " << 25 + shown;
        pressOk();
    }
    EXPECT_EQ(shown, 8); // 26 to 33
    EXPECT_FALSE(pauses.back());

    // Ended early: unticked in the first one of a fresh game.
    GameData other{node, nullptr, 1};
    // The second game has its own flags, so 26 can be shown again, but the list still holds the
    // first game's calls.
    pauses.clear();
    other.pauseBattle = [&](bool on) { pauses.push_back(on); };
    other.showTutorial = true;
    other.displayTutorial(26);
    // The fixture's helpers look only at its own game, so this box is found by hand and the OK
    // step is called directly below.
    auto at = firstOf<TutorialWindow>(*other.tutorialSprite)->tickBox->localToGlobal({7, 7});
    screen.click(at.x, at.y);
    other.tutorialProceed();
    // Exactly one hold and one release: a repeated call of either kind would fail here.
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    EXPECT_FALSE(other.tutorialOn);
}

TEST_F(Tutorials, TheTravelMusicFadesOutUnderAnOverlayAndBackInAfterOk) {
    game.mapMode = std::make_shared<MapMode>(&game);
    game.showTutorial = true;
    game.mode = 3; // the caravan menu: the music is left alone
    game.displayTutorial(9);
    EXPECT_FALSE(game.mapMode->musicFadeOut());
    pressOk();
    // Nothing was faded out, so OK has nothing to bring back.
    EXPECT_FALSE(game.mapMode->musicFadeIn());

    game.displayTutorial(0, true); // asked before the map is shown
    EXPECT_TRUE(game.mapMode->musicFadeOut());
    // The mode changes while the overlay is up, and OK must still bring the faded music back.
    game.mode = 1;
    pressOk();
    EXPECT_TRUE(game.mapMode->musicFadeIn());
}

TEST_F(Tutorials, AWindowIsPlacedByItsAnchorWhateverItsText) {
    const std::string shortText = "Short.";
    const std::string longText(600, 'w');
    const struct {
        const char* anchor;
        double y;
        double fraction; // of the window's height above y
    } cases[] = {{"bottom", 174, 1}, {"middle", 247.5, 0.5}, {"top", 45, 0}};
    for (const auto& c : cases)
        for (const std::string* text : {&shortText, &longText}) {
            // The anchor says which part of the window sits at y. A middle window 200 high at
            // 247.5 would start at 147.5.
            auto w = game.generateTutorialWindow(*text, 400, c.anchor, 25, c.y);
            EXPECT_DOUBLE_EQ(w->x, 25);
            EXPECT_DOUBLE_EQ(w->y + c.fraction * w->windowHeight, c.y) << c.anchor << " " << text->size();
            // The button belongs to the game and is placed anew for each window, 40 above its
            // lower edge.
            EXPECT_DOUBLE_EQ(game.okButton->y, w->windowHeight - 40);
        }
}

// The dither: black where exactly one of x mod 4 < 2 and y mod 4 < 2 holds; the holes show
// the screen below, not a hole through it.
TEST_F(Tutorials, TheDitherDimsByHalfAndItsHolesShowTheScreenBelow) {
    // The last two numbers are the far corner, not a size: the hole covers x 100 to 119 and y 100
    // to 115.
    node->addChild(game.generateTutorialGrid({{100, 100, 120, 116}}));
    screen.renderNow();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // At 0,0 both halves hold, so the pixel stays white; at 2,0 only the second does, so
            // it is black.
            const bool black = (x % 4 < 2) != (y % 4 < 2);
            EXPECT_EQ(screen.pixel(x, y), black ? 0xFF000000u : 0xFFFFFFFFu) << x << "," << y;
        }
    for (int y = 100; y < 116; ++y)
        for (int x = 100; x < 120; ++x) ASSERT_EQ(screen.pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
    // 122 and not 120, because 120,100 falls on a light square of the dither and would be white
    // with or without a hole.
    EXPECT_EQ(screen.pixel(122, 100), 0xFF000000u); // just outside
    // Redraws the grid already on the node, so the result need not be added again.
    game.generateTutorialGrid(); // no holes: all dimmed again
    screen.renderNow();
    EXPECT_EQ(screen.pixel(102, 100), 0xFF000000u);
}

// In a full-HD window the dither keeps its 2-pixel squares in window pixels, so it dims
// evenly instead of breaking into blotches of 4 and 5 pixels; the holes still scale.
TEST_F(Tutorials, AtFullHdTheDitherStaysTwoWindowPixelsFine) {
    rt::Headless large(stage, 1920, 1080);
    game.showTutorial = true;
    game.displayTutorial(0);
    large.renderNow();
    EXPECT_TRUE(large.save(outPath("tutorial_overlay_0_1080.png")));
    // Twelve pixels each way make three full periods of the pattern, both starting on a multiple
    // of 4.
    for (int y = 1000; y < 1012; ++y)
        for (int x = 40; x < 52; ++x) {
            const bool black = (x % 4 < 2) != (y % 4 < 2);
            ASSERT_EQ(large.pixel(x, y), black ? 0xFF000000u : 0xFFFFFFFFu) << x << "," << y;
        }
    // Holes are laid out in stage units, so a point inside one is scaled up to find its window
    // pixel.
    const double scale = 1080.0 / rt::stageHeight;
    EXPECT_EQ(large.pixel(int(325 * scale), int(244 * scale)), 0xFFFFFFFFu) << "the hole over the caravan";
    EXPECT_EQ(large.pixel(int(325 * scale) + 1, int(244 * scale)), 0xFFFFFFFFu);
}

TEST_F(Tutorials, TheOverlayTakesEveryClickMeantForTheScreenBelow) {
    int clicks = 0;
    auto below = std::make_shared<rt::Container>();
    // The area is painted over the full stage, so that a click getting past the overlay would have
    // something to hit.
    below->graphics.beginFill(0x808080);
    below->graphics.drawRect(0, 0, rt::stageWidth, rt::stageHeight);
    below->graphics.endFill();
    below->addEventListener(rt::events::CLICK, [&](rt::Event&) { ++clicks; });
    node->addChild(below);
    game.showTutorial = true;
    game.displayTutorial(0);
    screen.click(325, 244); // in the hole over the caravan
    screen.click(800, 20);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(overlayUp());
}

TEST_F(Tutorials, TheArrowRunsFromItsTailToItsTip) {
    // Rotation 0 points up and grows clockwise, with y running downwards: a tip straight below its
    // tail gives 180, one to the right gives 90.
    const struct {
        double x1, y1, x2, y2, rotation;
    } cases[] = {
        {325, 174, 325, 214, 180}, {600, 60, 670, 60, 90}, {160, 247.5, 120, 247.5, 270}, {110, 150, 110, 90, 0}};
    for (const auto& c : cases) {
        auto arrow = GameData::generateTutorialArrow(c.x1, c.y1, c.x2, c.y2);
        EXPECT_DOUBLE_EQ(arrow->x, c.x1);
        EXPECT_DOUBLE_EQ(arrow->y, c.y1);
        EXPECT_NEAR(arrow->rotation, c.rotation, 1e-9);
        const double length = std::hypot(c.x2 - c.x1, c.y2 - c.y1);
        // Unrotated, the tip lies straight above the tail, at minus the length. In the second case
        // that is 70, which a turn of 90 carries from 600,60 to 670,60.
        auto tip = arrow->localToGlobal({0, -length});
        EXPECT_NEAR(tip.x, c.x2, 1e-9);
        EXPECT_NEAR(tip.y, c.y2, 1e-9);
        // Measured in the arrow's own coordinates, so its rotation does not swap width and height.
        EXPECT_NEAR(arrow->getBounds(arrow.get()).width, 60, 1e-9); // the head is 60 wide
    }
}

TEST_F(Tutorials, TheSaveReminderPulsesInCyclesOfTwentyOneFramesUntilOk) {
    game.displayTutorial(34);
    auto& r = game.saveButtonReminder;
    ASSERT_TRUE(r.disp);
    const struct {
        int frames; // stepped so far
        // The offset climbs by one a frame to 10, falls back to 0 at frame 20, rests there for
        // frame 21 and starts over at 1.
        double p;
    } cases[] = {{1, 1}, {9, 9}, {10, 10}, {11, 9}, {20, 0}, {21, 0}, {22, 1}};
    int stepped = 0;
    for (const auto& c : cases) {
        // The table counts frames from the start, so only the difference is stepped: from 11 to 20
        // that is 9.
        screen.step(c.frames - stepped);
        stepped = c.frames;
        EXPECT_DOUBLE_EQ(r.arrow->x, 410 + c.p) << c.frames;
        EXPECT_DOUBLE_EQ(r.arrow->y, 130 + c.p) << c.frames;
        EXPECT_DOUBLE_EQ(r.arrow->scaleY, 1 + c.p / 150) << c.frames;
        EXPECT_DOUBLE_EQ(r.bg->scaleY, 1 + c.p / 400) << c.frames;
        EXPECT_DOUBLE_EQ(r.bg->y, 60 - 60 * r.bg->scaleY) << c.frames;
    }
    // Keeps the arrow alive past OK, when the reminder lets go of its parts.
    auto arrow = r.arrow;
    pressOk();
    EXPECT_FALSE(overlayUp());
    EXPECT_FALSE(game.saveButtonReminder.disp);
    const double x = arrow->x;
    screen.step(5);
    EXPECT_DOUBLE_EQ(arrow->x, x); // the pulse stopped with the reminder
}

TEST_F(Tutorials, TearingDownTakesTheOverlayAndTheSharedPartsAway) {
    game.displayTutorial(34);
    // Weak pointers do not keep the parts alive, so they expire only if the game and the stage
    // have both let go.
    std::weak_ptr<rt::Container> grid = game.tutorialGrid;
    std::weak_ptr<rt::Container> reminder = game.saveButtonReminder.disp;
    game.removeTutorialParts();
    EXPECT_EQ(node->numChildren(), 0);
    EXPECT_FALSE(game.tutorialOn);
    EXPECT_FALSE(game.onTutorialProceed);
    EXPECT_TRUE(grid.expired());
    EXPECT_TRUE(reminder.expired());
    screen.step(2); // no pulse left running
}

TEST(TutorialTexts, EveryOverlayTextIsWritten) {
    std::vector<int> ids{7029, 7030};
    // The run has 38 ids, less the two skipped; the two listed above lie outside it.
    for (int id = 6837; id <= 6874; ++id)
        if (id != 6854 && id != 6855) ids.push_back(id);
    for (int id : ids) EXPECT_TRUE(Texts::has(id)) << id;
}

TEST(TutorialSoundSwitches, TheControlsAreTheStatics) {
    GameData game;
    for (bool on : {false, true}) {
        game.soundFXControl(on);
        EXPECT_EQ(GameData::soundFXOn, on);
        // Set behind the method's back to the opposite value, so the getter is seen to read the
        // static and the setter to change it. The last round leaves both switches on.
        GameData::musicOn = !on;
        EXPECT_EQ(game.musicControl(), !on);
        game.musicControl(on);
        EXPECT_EQ(GameData::musicOn, on);
    }
}

TEST_F(Tutorials, ScreenshotsOfAnOverlayAndOfTheSaveReminder) {
    // A stand-in screen with columns where the equipment page has its lists.
    backdrop->graphics.clear();
    backdrop->graphics.beginFill(0x8C4A2B);
    backdrop->graphics.drawRect(0, 0, rt::stageWidth, rt::stageHeight);
    backdrop->graphics.beginFill(0xD8B57A);
    backdrop->graphics.drawRect(15, 10, 90, 475);
    backdrop->graphics.drawRect(555, 10, 90, 475);
    backdrop->graphics.drawRect(680, 430, 30, 60);
    backdrop->graphics.endFill();
    game.showTutorial = true;
    game.displayTutorial(10);
    screen.renderNow();
    EXPECT_TRUE(screen.save(outPath("tutorial_overlay_10.png")));
    EXPECT_EQ(screen.pixel(50, 240), 0xFFD8B57Au); // in a hole
    // Overlay 10 has to go first, since a request made while one is up is refused.
    pressOk();

    game.displayTutorial(34);
    // Ten frames bring the pulse to its widest point.
    screen.step(10);
    EXPECT_TRUE(screen.save(outPath("tutorial_save_reminder.png")));
    EXPECT_EQ(screen.pixel(690, 480), 0xFFD8B57Au); // the options button shows through
}

} // namespace
} // namespace q2
