/*
 * Follows one package through its whole life: its bytes are loaded into a host, its rows, picture
 * and dialogue are looked up, a game starts with it, a town screen shows its button, and then it
 * is removed. The save bytes are what links the two halves, since they are made while the package
 * is loaded and read back after it is gone. Catalogue, texts, dialogues and pictures are reached
 * through static calls, so the checks after removal look at the same shared state that loading
 * changed.
 */
#include "extension_fixture.h"

#include "Data/Catalogue.h"
#include "Data/Dialogues.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/fake_host.h"
#include "IsoEngine/town/TownMode.h"
#include "platform/core/Random.h"
#include "platform/core/SeededRandom.h"
#include "platform/media/Library.h"

namespace {

using q2::Catalogue;
using q2::GameData;

// Counts direct children only, so a button nested in another container is missed; the cast gives
// null for other types, which adds 0.
int buttonsOn(const rt::Container& screen) {
    int n = 0;
    for (int i = 0; i < screen.numChildren(); ++i)
        n += dynamic_cast<q2::Button*>(screen.getChildAt(i).get()) != nullptr;
    return n;
}

// The pointer is borrowed from the container and holds only while the child stays on the screen;
// null means there is no button.
q2::Button* firstButtonOn(const rt::Container& screen) {
    for (int i = 0; i < screen.numChildren(); ++i)
        if (auto* button = dynamic_cast<q2::Button*>(screen.getChildAt(i).get())) return button;
    return nullptr;
}

// The shipped test package from the service's bytes into a game and out again; a save made
// with it loads in a run without it, losing only what it brought.
TEST(ExtensionEndToEnd, APackagesGoodsTravelAndAreStrippedWhenItIsGone) {
    ASSERT_TRUE(q2::CatalogueLoader::reload().empty());
    q2::testing::FakeHost gameHost("extension_end_to_end");
    // Both generators get a fixed seed, so the games built below start the same way on each run.
    rt::Random::reseed(5);
    rt::SeededRandom::setSeed(5);
    // Declared outside the block because the host and the first game end with it, while the bytes
    // must outlast both.
    std::vector<std::uint8_t> save;
    {
        q2::ExtensionHost host(205);
        const std::string shipped = host.tables().dump();
        ASSERT_EQ(extfx::load(host, extfx::readFixture("trade_goods.json")), "");
        ASSERT_TRUE(Catalogue::Items.has(300) && Catalogue::Items.has(301));
        EXPECT_EQ(q2::Texts::fetch(Catalogue::Goods[200]->name), "Rock salt");
        const rt::BitmapDataPtr icon = rt::Library::shared().picture("itemIcon200.png");
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->getPixel32(20, 20), 0xFFD8B57Au);
        // A character of its own, who says one thing and takes one answer.
        EXPECT_EQ(q2::Texts::fetch(std::stoi(q2::Dialogues::characterName(38))), "Hesmer the salt cutter");
        // The entry is checked for null before its answers are read, and its one answer, 3400,
        // leads on to the response row.
        const q2::DialogueEntry* entry = q2::Dialogues::entry(2100);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->responses, std::vector<int>{3400});
        EXPECT_EQ(q2::Texts::fetch(q2::Dialogues::response(3400)->text), "I will think about it.");

        GameData game(nullptr, &gameHost);
        // The host asks for the game through this callback, which captures the local by reference,
        // so it must be cleared before the game is destroyed.
        host.runningGame = [&] { return &game; };
        game.executeDLCOnInit();
        ASSERT_NE(game.Caravans[0]->findCargo(300), nullptr);
        EXPECT_EQ(game.Caravans[0]->findCargo(300)->amount(), 3);
        EXPECT_TRUE(game.initiatedDLC.at(5));

        // The town screen asks for its button each time it lays out its locations.
        auto town = std::make_shared<q2::TownMode>(&game, 12, 1);
        game.currentScreenContainer = town;
        town->setScreen();
        ASSERT_EQ(buttonsOn(*town), 1);
        auto& script = *host.DLCLoaders()[0]->script;
        // The 12 is the town number handed to the TownMode constructor, read back from the
        // script's global.
        EXPECT_EQ(script.run("return lastTown", "t").values[0].value().asInt(), 12);
        auto* button = firstButtonOn(*game.currentScreenContainer);
        ASSERT_NE(button, nullptr);
        // The handler is called directly, with the button as its own argument, so no mouse event
        // is needed.
        button->clickFunction(*button);
        EXPECT_TRUE(script.run("return renamed", "t").values[0].value().asBool());

        save = game.generateSave();
        host.runningGame = nullptr;
        // An empty string means success, as it does when loading.
        ASSERT_EQ(host.removeDLC(5), "");
        EXPECT_EQ(buttonsOn(*game.currentScreenContainer), 0);
        EXPECT_EQ(host.tables().dump(), shipped);
        EXPECT_EQ(rt::Library::shared().addedPicture("itemIcon200.png"), nullptr);
        EXPECT_EQ(q2::Dialogues::entry(2100), nullptr);
        EXPECT_EQ(q2::Dialogues::characterName(38), "");
    }
    // A later run without the package.
    q2::ExtensionHost host(205);
    GameData loaded(nullptr, &gameHost, 1);
    ASSERT_TRUE(loaded.load(save)) << loaded.loadError;
    EXPECT_EQ(loaded.Caravans[0]->findCargo(300), nullptr);
    EXPECT_TRUE(loaded.removedDLC.at(5));
    EXPECT_TRUE(loaded.displayDLCIncompatibilityWarning);

    // A second round trip: the save written after the loss no longer raises the warning.
    GameData again(nullptr, &gameHost, 1);
    ASSERT_TRUE(again.load(loaded.generateSave())) << again.loadError;
    EXPECT_FALSE(again.displayDLCIncompatibilityWarning);
}

} // namespace
