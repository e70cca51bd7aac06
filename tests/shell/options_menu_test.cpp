// The in-game menu over a stand-in for the travel map: its lines, the exit question, the
// save dialogue in both modes, and back.

#include "Data/CatalogueLoader.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/game/GameData.h"
#include "platform/text/TextUtil.h"
#include "shell/LoadSaveDialogue.h"
#include "shell/OptionsMenu.h"
#include "shell_fixture.h"

namespace {

class InGameMenu : public shellfx::ShellRun {
protected:
    // The menu is built with a raw pointer to this world, so the world must outlive it.
    std::unique_ptr<q2::GameData> world;
    std::shared_ptr<q2::OptionsMenu> menu;
    int closedByOwner = 0;

    void SetUp() override {
        ASSERT_TRUE(q2::CatalogueLoader::reload().empty());
        start();
        main->setScreen(2);
        world = std::make_unique<q2::GameData>(nullptr, main.get());
    }
    // The menu goes before the world it points to. It is also taken off the screen first, since
    // the display list would otherwise still hold it after the reset.
    void TearDown() override {
        if (menu) menu->remove();
        menu.reset();
        world.reset();
    }
    // The stand-in map: it shows the menu and takes it off its stack on back.
    void openMenu() {
        // The menu is attached to whichever screen is current, so a test that needs another screen
        // has to switch before calling this. The owner's callback only hides the menu and counts
        // the call, which lets tests tell a close through the owner from any other.
        menu = std::make_shared<q2::OptionsMenu>(world.get());
        menu->closeDialogue = [this] {
            ++closedByOwner;
            menu->visible = false;
        };
        main->currentScreen->addChild(menu);
    }
    // The offset is in the object's own coordinates and is converted to stage coordinates, so
    // these tests do not depend on where the menu places its lines.
    void clickOn(rt::DisplayObject& o, double dx = 7, double dy = 7) {
        rt::Point p = o.localToGlobal({dx, dy});
        h.click(p.x, p.y);
    }
};

TEST_F(InGameMenu, FullScreenIsALineOnlyWhereAllowed) {
    main->fullScreenAllowed = true;
    openMenu();
    EXPECT_EQ(menu->buttons.size(), 5u);
    EXPECT_TRUE(shows(rt::toUpper(q2::Texts::fetch(7031))));
    h.renderNow();
    h.save(shellfx::outPath("options-menu.png"));
    // The first menu is taken off so that its full-screen line cannot be found by the search made
    // for the second.
    menu->remove();
    main->fullScreenAllowed = false;
    openMenu();
    EXPECT_EQ(menu->buttons.size(), 4u);
    EXPECT_FALSE(shows(rt::toUpper(q2::Texts::fetch(7031))));
    // With the full-screen line gone the lines after it move up, so index 3 is now back, where
    // index 4 was before.
    clickOn(*menu->buttons[3]);
    EXPECT_EQ(closedByOwner, 1) << "the fourth line is back then";
}

TEST_F(InGameMenu, SaveAndLoadOpenTheDialogueInTheirMode) {
    openMenu();
    // The slot is written before the dialogue opens, so the load list has exactly one row to show.
    q2::saveslots::write(main->savedData(), 1, "kept", 1, {1});
    clickOn(*menu->buttons[0]);
    ASSERT_TRUE(menu->saveDialogue->visible);
    EXPECT_TRUE(menu->saveDialogue->save);
    EXPECT_FALSE(menu->saveDialogue->slots[0].slot) << "the new-save row first";
    menu->saveDialogue->visible = false;
    clickOn(*menu->buttons[1]);
    EXPECT_FALSE(menu->saveDialogue->save);
    ASSERT_EQ(menu->saveDialogue->slots.size(), 1u);
    EXPECT_EQ(menu->saveDialogue->slots[0].name, "kept");
    EXPECT_TRUE(menu->visible) << "the menu stays under its dialogue";
}

TEST_F(InGameMenu, ExitAsksEveryTimeAndYesLeavesTheGame) {
    // SetUp leaves the shell on screen 2, which is also where yes leads. Starting from 10 makes
    // leaving visible and lets the no branch show that nothing changed.
    main->setScreen(10);
    openMenu();
    clickOn(*menu->buttons[2]);
    ASSERT_TRUE(menu->confirmExitDialogue->visible);
    EXPECT_EQ(menu->confirmExitDialogue->text->text(), rt::toUpper(q2::Texts::fetch(5637)));
    h.renderNow();
    h.save(shellfx::outPath("options-exit-question.png"));
    clickOn(*menu->confirmExitDialogue->cancelButton, 20, 10);
    EXPECT_FALSE(menu->confirmExitDialogue->visible);
    EXPECT_EQ(screen(), 10);
    // Asking again after a no shows that the dialogue can be reused and still carries its answer.
    clickOn(*menu->buttons[2]);
    clickOn(*menu->confirmExitDialogue->approveButton, 20, 10);
    EXPECT_EQ(screen(), 2) << "yes still leaves after a no";
}

TEST_F(InGameMenu, BackGoesThroughTheOwner) {
    openMenu();
    clickOn(*menu->buttons.back());
    EXPECT_EQ(closedByOwner, 1);
    EXPECT_FALSE(menu->visible);
}

} // namespace
