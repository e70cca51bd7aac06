// The new-game screens driven by clicks: what the options keep over 7 -> 6 -> 7 and into the
// next game, the tutorial mark of "config", and the pictures of screens 7 and 8.

#include "Interface/Switch.h"
#include "IsoEngine/entities/Character.h"
#include "platform/text/TextUtil.h"
#include "shell/CharacterSetupScreen.h"
#include "shell_fixture.h"

namespace {

using shellfx::outPath;

// The helpers click fixed stage points, so these tests depend on the layout of screens 2, 6 and 7.
// Only titleNewGame brings up its own screen; the others need the right one to be showing already.
class NewGameOptions : public shellfx::ShellRun {
protected:
    void titleNewGame() {
        main->setScreen(2);
        h.click(175, 64 + 60 + 15);
    }
    void heroDone() { h.click(670, 460); }
    // Indexes 0 and 1 are the difficulty pair and 2 and 3 the mode pair, though the mode pair
    // stands higher on the screen. radio(3) clicks at y = 40 + 60 + 9 = 109 and picks free play.
    void radio(int index) {
        const double y[] = {200, 230, 30, 60};
        h.click(359, 40 + y[index] + 9);
    }
    void autoSaveBox() { h.click(359, 40 + 100 + 9); }
    void tutorialBox() { h.click(359, 40 + 275 + 9); }
    void back() { h.click(332, 420); }
    void begin() { h.click(542, 420); }
    bool dot(int index) { return main->radios.at(std::size_t(index)).circle->visible; }
};

TEST_F(NewGameOptions, ChoicesKeepOrResetAsThePlayerGoesBackAndOn) {
    start();
    titleNewGame();
    ASSERT_EQ(screen(), 6);
    auto hero = main->charSetupScreen->theCharacter;
    heroDone();
    ASSERT_EQ(screen(), 7);
    EXPECT_TRUE(main->showTutorial) << "the first game offers the tutorial";
    EXPECT_TRUE(dot(0) && dot(2) && !dot(1) && !dot(3));
    tutorialBox();
    EXPECT_FALSE(main->showTutorial);
    // Both pairs and the auto-save box are moved off their defaults, so a value that falls back
    // later cannot be mistaken for one that was kept.
    radio(3);
    radio(1);
    autoSaveBox();
    EXPECT_EQ(main->setToMode, 2);
    EXPECT_EQ(main->mainScreenDifficulty, 2);
    EXPECT_TRUE(main->setAutoSave);

    back();
    ASSERT_EQ(screen(), 6);
    EXPECT_EQ(main->charSetupScreen->theCharacter, hero) << "the hero is kept";
    heroDone();
    ASSERT_EQ(screen(), 7);
    EXPECT_TRUE(main->showTutorial) << "a tutorial change is lost on the way back";
    EXPECT_EQ(main->setToMode, 2);
    EXPECT_EQ(main->mainScreenDifficulty, 2);
    EXPECT_TRUE(main->setAutoSave);
    EXPECT_TRUE(dot(1) && dot(3) && !dot(0) && !dot(2));
    h.step();
    h.save(outPath("newgame-options-free.png"));

    begin();
    ASSERT_EQ(screen(), 8);
    EXPECT_TRUE(configOnDisk().get("displayedTutorial").asBool());
    h.step(2);
    EXPECT_EQ(screen(), 4);
    ASSERT_NE(game(), nullptr);
    // Free play is choice 2 in setToMode but mode 1 in the game itself, hence "setMode 1". The
    // comparison also fixes the order: the extensions' hook runs after creation and before the
    // mode is set.
    EXPECT_EQ(game()->calls, (std::vector<std::string>{"create new", "executeDLCOnInit", "setMode 1"}));
    EXPECT_EQ(main->theCharacter, nullptr);

    // Going to the title ends the running game, and the new start puts mode and auto-save back to
    // their defaults, while the difficulty is not reset.
    titleNewGame();
    EXPECT_EQ(gameCalls.back(), "remove");
    EXPECT_EQ(main->setToMode, 1);
    EXPECT_FALSE(main->setAutoSave);
    heroDone();
    ASSERT_EQ(screen(), 7);
    EXPECT_FALSE(main->showTutorial) << "later games offer it unticked";
    EXPECT_EQ(main->mainScreenDifficulty, 2) << "the difficulty stays for the run";
    EXPECT_TRUE(dot(2) && dot(1));
    h.step();
    h.save(outPath("newgame-options-story.png"));
    back();
    main->charSetupScreen->cancel();
    EXPECT_EQ(screen(), 2);
    EXPECT_EQ(main->charSetupScreen, nullptr);
    EXPECT_EQ(main->theCharacter, nullptr);
}

TEST_F(NewGameOptions, StoryStartSpeaksToTheHerosGenderAndFreePlayIsBlack) {
    start();
    for (int gender : {1, 2}) {
        titleNewGame();
        main->charSetupScreen->clickRadio(gender);
        heroDone();
        begin();
        ASSERT_EQ(screen(), 8);
        // The text is fetched for the gender just clicked, and the check after the loop proves
        // that the two texts differ; without it, a screen that ignored the gender could pass.
        EXPECT_TRUE(shows(q2::Texts::fetch(6876, gender)));
        h.renderNow();
        h.save(outPath(gender == 1 ? "newgame-story-start-man.png" : "newgame-story-start-woman.png"));
        // Rendering does not advance the countdown. It still stands at 2 here, and two steps would
        // lead on to screen 4.
        EXPECT_EQ(main->countdown, 2);
    }
    EXPECT_NE(q2::Texts::fetch(6876, 1), q2::Texts::fetch(6876, 2));
    titleNewGame();
    heroDone();
    radio(3);
    begin();
    h.renderNow();
    h.save(outPath("newgame-free-start.png"));
    // The mask drops the alpha byte, so only the colour has to be black.
    EXPECT_EQ(h.pixel(20, 20) & 0xFFFFFF, 0u);
    EXPECT_TRUE(shows(rt::toUpper(q2::Texts::fetch(770))));
}

TEST_F(NewGameOptions, TheHeroScreensHelpOpensTheInstructionsPage) {
    start();
    titleNewGame();
    h.click(810, 459);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://qavrelin2.example.org/q2officialinstructions.php?page=4"}));
}

} // namespace
