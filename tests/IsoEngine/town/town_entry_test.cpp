/*
 * Walks one round trip through a whole game on a stage: the caravan stands at town one, enters it
 * through the map, and leaves by the last menu button. It checks that the mode and the shown
 * screen change together both ways.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/fake_host.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/town/TownMode.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"

namespace q2::testing {
namespace {

// A new world as the game starts it: the gate leads into the town and the town back out.
TEST(TownEntry, TheGateOfTownOneOpensItsMapAndLeavingReturnsToTheTravelMap) {
    ASSERT_TRUE(CatalogueLoader::reload().empty());
    auto node = std::make_shared<rt::Container>();
    FakeHost host{"town_entry"};
    rt::Stage stage;
    rt::Headless runner(stage);
    stage.addChild(node);
    GameData game(node, &host);
    game.finishInitialization(true);
    game.setMode(GameData::travelMode);
    Caravan& player = *game.Caravans[0];
    const Town& town = *game.Towns[1];
    // Puts the caravan on the town's own coordinates before it enters.
    player.x = town.x();
    player.y = town.y();
    game.mapMode->enterTown(1);

    auto screen = std::dynamic_pointer_cast<TownMode>(game.currentScreenContainer);
    ASSERT_TRUE(screen);
    EXPECT_EQ(game.mode, GameData::townMode);
    EXPECT_EQ(screen->town, 1);
    EXPECT_EQ(screen->currScreen, 1);
    EXPECT_TRUE(screen->screens[1].disp->visible);
    runner.step(2);

    runner.click(770, TownMode::buttonPositions[6] + 20);
    EXPECT_EQ(game.mode, GameData::travelMode);
    EXPECT_EQ(game.currentScreenContainer.get(), static_cast<rt::Container*>(game.mapMode.get()));
    // The test still holds the screen here, so the cleared GD shows that leaving tore it down and
    // did not merely drop a reference.
    EXPECT_EQ(screen->GD, nullptr);
    game.remove();
}

} // namespace
} // namespace q2::testing
