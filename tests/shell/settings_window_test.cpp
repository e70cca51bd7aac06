// The settings window: each switch bound to its own field, the advanced-trading question
// once per game, switches read from the fields, and music that falls silent at once.

#include "Data/CatalogueLoader.h"
#include "Interface/Button.h"
#include "Interface/Switch.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "platform/media/Sound.h"
#include "platform/text/TextUtil.h"
#include "shell/SettingsWindow.h"
#include "shell_fixture.h"

namespace {

using q2::SettingsWindow;

// Drives the settings window with clicks on a headless stage, over a game that holds a single
// caravan. SetUp() prepares the catalogue, the title screen and the game, and each test then calls
// openWindow() itself, so it can set fields first. The window finds its settings through
// switchPairs, while ownersFields() reads the same settings straight from the game, the caravan
// and the static flags; comparing the two shows a switch wired to the wrong field. TearDown()
// drops the window before the game it points to and puts the shared flags back.
class Settings : public shellfx::ShellRun {
protected:
    std::unique_ptr<q2::GameData> game;
    std::shared_ptr<SettingsWindow> window;
    // Borrowed from game->Caravans, which owns the caravan; it dangles once that entry or the game
    // goes.
    q2::Caravan* caravan = nullptr;

    void SetUp() override {
        ASSERT_TRUE(q2::CatalogueLoader::reload().empty());
        start();
        main->setScreen(2);
        game = std::make_unique<q2::GameData>();
        game->Caravans.push_back(std::make_shared<q2::Caravan>(0, nullptr, game.get()));
        caravan = game->Caravans[0].get();
    }
    void TearDown() override {
        if (window) window->remove();
        window.reset();
        // These two flags are static, so a test that left them off would hand that state to the
        // next one.
        q2::GameData::soundFXOn = true;
        q2::GameData::musicOn = true;
        rt::Sound::stopMusic();
    }
    void openWindow() {
        window = std::make_shared<SettingsWindow>(game.get());
        main->currentScreen->addChild(window);
    }
    // Turns a point inside the object into a stage point and clicks there, so the press has to
    // find its target as a player's would.
    void clickOn(rt::DisplayObject& o, double dx = 7, double dy = 7) {
        rt::Point p = o.localToGlobal({dx, dy});
        h.click(p.x, p.y);
    }
    // A name missing from the table fails the test but still returns 0, so the caller goes on with
    // a valid index.
    std::size_t indexOf(std::string_view field) {
        for (std::size_t k = 0; k < SettingsWindow::switchPairs.size(); ++k)
            if (SettingsWindow::switchPairs[k].field == field) return k;
        ADD_FAILURE() << field;
        return 0;
    }
    // The fields as their owners hold them, read without the window's table.
    std::vector<bool> ownersFields() {
        using G = q2::GameData;
        // The order has to match switchPairs, because entry k is compared with switch k: hunt is
        // entry 3 in both. A new switch needs its field at the same place here.
        return {game->pauseOnExitTown,
                game->interactWithFriendlyCaravans,
                caravan->collectForage,
                caravan->hunt,
                caravan->milk,
                caravan->shear,
                G::soundFXOn,
                caravan->autoFillLubricant,
                caravan->autoFillWater,
                game->distributeBatteries,
                game->transportAsPassengers,
                game->advancedTrading,
                game->autoSave,
                G::musicOn};
    }
};

TEST_F(Settings, EachSwitchFlipsOnlyItsOwnFieldOnItsOwner) {
    // With the question already asked, the advanced-trading switch flips at once like the others
    // instead of opening a dialogue.
    game->warnedAboutAdvancedTrading = true;
    openWindow();
    ASSERT_EQ(window->switches.size(), 14u);
    for (std::size_t k = 0; k < 14; ++k) {
        SCOPED_TRACE(std::string(SettingsWindow::switchPairs[k].field));
        // Read again on each pass, since the flips of earlier passes stay in force.
        std::vector<bool> before = ownersFields();
        EXPECT_EQ(window->switches[k]->position, before[k]) << "set from its field";
        clickOn(*window->switches[k]);
        std::vector<bool> expected = before;
        expected[k] = !before[k];
        // Comparing the whole list also catches a switch that changes a second field besides its
        // own.
        EXPECT_EQ(ownersFields(), expected);
        EXPECT_EQ(window->switches[k]->position, expected[k]);
    }
}

TEST_F(Settings, CaptionsAreCutAndTheWindowCloses) {
    openWindow();
    EXPECT_TRUE(shows(rt::toUpper(q2::Texts::fetch(36))));
    for (const auto& pair : SettingsWindow::switchPairs)
        EXPECT_TRUE(shows(rt::toUpper(q2::Texts::fetch(pair.caption, 0, 35)))) << pair.caption;
    h.renderNow();
    h.save(shellfx::outPath("settings-window.png"));
    bool hiddenFirst = false;
    // Looks at the window from inside the callback: the flag turns true only if onClose runs, and
    // runs after the window is hidden.
    window->onClose = [&] { hiddenFirst = !window->visible; };
    clickOn(*window->closeButton, 30, 10);
    EXPECT_TRUE(hiddenFirst);
}

TEST_F(Settings, AdvancedTradingAsksOncePerGame) {
    const std::size_t k = indexOf("advancedTrading");
    openWindow();
    clickOn(*window->switches[k]);
    ASSERT_TRUE(window->warning);
    EXPECT_TRUE(game->warnedAboutAdvancedTrading) << "set as soon as it asks";
    EXPECT_FALSE(game->advancedTrading);
    h.renderNow();
    h.save(shellfx::outPath("settings-advanced-trading.png"));
    clickOn(*window->warning->cancelButton, 20, 10);
    EXPECT_FALSE(window->warning);
    EXPECT_FALSE(game->advancedTrading);
    EXPECT_FALSE(window->switches[k]->position) << "no puts the switch back";
    clickOn(*window->switches[k]);
    EXPECT_FALSE(window->warning) << "never a second question";
    EXPECT_TRUE(game->advancedTrading);

    // Puts the game back to the state before any question. The switch still shows on from the last
    // click, so update() has to bring it in line before the next press.
    game->advancedTrading = false;
    game->warnedAboutAdvancedTrading = false;
    window->update();
    clickOn(*window->switches[k]);
    ASSERT_TRUE(window->warning);
    clickOn(*window->warning->approveButton, 20, 10);
    EXPECT_TRUE(game->advancedTrading);
    EXPECT_TRUE(window->switches[k]->position);
    // Off and on again: the second press turns trading on without a new question, because the yes
    // was given for this game.
    clickOn(*window->switches[k]);
    clickOn(*window->switches[k]);
    EXPECT_FALSE(window->warning);
    EXPECT_TRUE(game->advancedTrading);
}

TEST_F(Settings, TheWarningIsSavedWithTheGame) {
    q2::GameData world(nullptr, main.get());
    world.warnedAboutAdvancedTrading = true;
    rt::Bytes bytes = world.generateSave();
    // A second, separate game does the loading, so the flag has to travel through the saved bytes.
    q2::GameData loaded(nullptr, main.get(), 1);
    ASSERT_TRUE(loaded.load(bytes)) << loaded.loadError;
    EXPECT_TRUE(loaded.warnedAboutAdvancedTrading);
}

TEST_F(Settings, APressInvertsTheFieldAndUpdateResyncsWithoutCallbacks) {
    const std::size_t hunt = indexOf("hunt");
    openWindow();
    ASSERT_TRUE(window->switches[hunt]->position);
    // The field is now false while the switch still shows true. Inverting the field gives true;
    // inverting the switch would give false.
    caravan->hunt = false; // changed behind the window
    clickOn(*window->switches[hunt]);
    EXPECT_TRUE(caravan->hunt) << "inverted from the field, not from the switch";
    EXPECT_TRUE(window->switches[hunt]->position);

    caravan->hunt = false;
    // The trap for update(): trading is on but the question was never asked, so a switch handler
    // run by the resync would open the warning and set the flag.
    game->advancedTrading = true;
    q2::GameData::musicOn = false;
    window->update();
    EXPECT_EQ(window->switches[hunt]->position, false);
    EXPECT_TRUE(window->switches[indexOf("advancedTrading")]->position);
    EXPECT_FALSE(window->warning) << "update runs no switch handler";
    EXPECT_FALSE(game->warnedAboutAdvancedTrading);
    EXPECT_FALSE(window->switches[indexOf("musicControl")]->position);
}

TEST_F(Settings, MusicOffSilencesTheTravelMusicAtOnce) {
    // Music has to be playing with its control at 1, or the zeros checked after the click would
    // prove nothing.
    rt::Sound::playMusic(q2::GameData::travelMusicName, 1);
    game->travelModeMusic = true;
    game->travelModeMusicControl = 1;
    openWindow();
    clickOn(*window->switches[indexOf("musicControl")]);
    EXPECT_FALSE(q2::GameData::musicOn);
    EXPECT_EQ(game->travelModeMusicControl, 0);
    EXPECT_EQ(rt::Sound::musicVolume(), 0) << "before the window is closed";
    EXPECT_TRUE(window->visible);
    // Switching back on restores the flag alone; the volume stays at 0.
    clickOn(*window->switches[indexOf("musicControl")]);
    EXPECT_TRUE(q2::GameData::musicOn);
    EXPECT_EQ(rt::Sound::musicVolume(), 0) << "the map fades it in later";
}

} // namespace
