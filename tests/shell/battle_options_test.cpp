/*
 * Opens the battle settings window twice in one run, first with full screen allowed and then
 * without, and compares the two. The fixture loads the catalogue, starts the shell and switches
 * its screen before it builds the world, which is given a pointer to the shell's main object. Each
 * window in turn gets a pointer to that world.
 */
#include <memory>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "IsoEngine/battle/BattleOptionsWindow.h"
#include "IsoEngine/game/GameData.h"
#include "shell_fixture.h"

namespace {

// The battle's settings window as the program hosts it: full screen is the program's to
// allow, so the window is tried here with and without it.
class BattleOptions : public shellfx::ShellRun {
protected:
    std::unique_ptr<q2::GameData> world;
    void SetUp() override {
        ASSERT_TRUE(q2::CatalogueLoader::reload().empty());
        start();
        main->setScreen(2);
        world = std::make_unique<q2::GameData>(nullptr, main.get());
    }
    // The world was given a bare pointer to main, so it is dropped here, before the fixture's own
    // members go.
    void TearDown() override { world.reset(); }
    std::shared_ptr<q2::BattleOptionsWindow> open() {
        auto w = std::make_shared<q2::BattleOptionsWindow>(world.get(), nullptr);
        main->currentScreen->addChild(w);
        return w;
    }
};

TEST_F(BattleOptions, FullScreenAddsAButtonAndThirtyPixels) {
    main->fullScreenAllowed = true;
    auto with = open();
    ASSERT_NE(with->fullScreenButton, nullptr);
    h.renderNow();
    h.save(shellfx::outPath("battle-options-full-screen.png"));
    const bool before = h.stage().fullScreen;
    // A point inside the button is turned into stage coordinates, so the click has to find the
    // button as a user's would.
    const rt::Point p = with->fullScreenButton->localToGlobal({20, 10});
    h.click(p.x, p.y);
    // Compared with the state before the click, so the test holds whichever state the stage starts
    // in.
    EXPECT_NE(h.stage().fullScreen, before);
    EXPECT_TRUE(with->visible) << "the window stays open";
    // Taken off the screen so that the second picture shows one window. The pointer keeps it alive
    // for the height comparison below.
    with->removeFromParent();

    main->fullScreenAllowed = false;
    auto without = open();
    EXPECT_EQ(without->fullScreenButton, nullptr);
    EXPECT_DOUBLE_EQ(with->D->dialogueHeight - without->D->dialogueHeight, 30);
    h.renderNow();
    h.save(shellfx::outPath("battle-options.png"));
}

} // namespace
