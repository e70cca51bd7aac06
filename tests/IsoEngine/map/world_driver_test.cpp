/*
 * Checks the driver against a real map: that it clears the screen before a frame, stops with a
 * useful reason, sends the player on tour and sums up the world. Each test builds its driver after
 * arranging the game, because the driver takes its start time from the clock at that moment.
 */
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "map_fixture.h"
#include "world_driver.h"

namespace q2::testing {
namespace {

using WorldDriverTest = MapScreen;

TEST_F(WorldDriverTest, LeavesOtherScreensAndClosesDialoguesBeforeEachFrame) {
    map->openBox(MapMode::messageDialogue, "one");
    map->openBox(MapMode::messageDialogue, "two");
    game->setMode(GameData::caravanMenuMode);
    WorldDriver driver(*game);

    ASSERT_TRUE(driver.frame()) << driver.failure;
    // The menu counts as one screen left and the two boxes as two dialogues, all cleared within a
    // single frame.
    EXPECT_EQ(game->mode, GameData::travelMode);
    EXPECT_FALSE(map->stopped);
    EXPECT_EQ(driver.screensLeft, 1);
    EXPECT_EQ(driver.dialoguesClosed, 2);
    EXPECT_EQ(game->gameSpeed, 3);
}

TEST_F(WorldDriverTest, AFrozenDayEndsTheRunWithWhereItStuck) {
    // At speed 0 the clock stands still and the budget is 4 frames, so the first of the three days
    // already fails and no summary is written.
    WorldDriver paused(*game, 0);
    ASSERT_FALSE(paused.run(3));
    EXPECT_TRUE(paused.days.empty());
    EXPECT_EQ(paused.frames, paused.frameBudget);
    EXPECT_NE(paused.failure.find("the day did not end within"), std::string::npos) << paused.failure;
    EXPECT_NE(paused.failure.find("day 1, frame " + std::to_string(paused.frameBudget)), std::string::npos)
        << paused.failure;
    EXPECT_NE(paused.failure.find("speed 0"), std::string::npos) << paused.failure;
}

TEST_F(WorldDriverTest, AGameOverStopsTheRun) {
    // An inactive player makes the frame handler end the game, so the first driver fails after its
    // one frame; the second finds the game already over and runs none.
    player->active = false;
    WorldDriver driver(*game);
    ASSERT_FALSE(driver.run(1));
    EXPECT_EQ(game->mode, GameData::gameOverMode);
    EXPECT_EQ(driver.failure.rfind("the game ended", 0), 0u) << driver.failure;
    EXPECT_EQ(driver.frames, 1);
    WorldDriver later(*game);
    ASSERT_FALSE(later.frame());
    EXPECT_EQ(later.failure.rfind("the game is over", 0), 0u) << later.failure;
    EXPECT_EQ(later.frames, 0);
}

TEST_F(WorldDriverTest, AStandingPlayerIsStockedAndSentToTheNextTown) {
    addTown(15, 1000, 700); // north
    addTown(16, 1400, 1000); // east
    WorldDriver driver(*game);
    driver.tendPlayer();
    EXPECT_TRUE(player->moving);
    EXPECT_NEAR(player->direction, 0, 1e-12);
    EXPECT_GT(player->water(), 0);
    EXPECT_GT(player->food(), 0);

    // Town 15 is ruled out twice now, as the last one visited and as the one the player stands
    // over, so the tour goes on to 16.
    player->moving = false;
    player->overTown = 15;
    driver.tendPlayer();
    EXPECT_TRUE(player->moving);
    EXPECT_NEAR(player->direction, std::numbers::pi / 2, 1e-12);

    // Moving, it keeps its course.
    player->direction = 1;
    driver.tendPlayer();
    EXPECT_EQ(player->direction, 1);
}

TEST_F(WorldDriverTest, TheSummaryTellsGamesApartByAnyCaravan) {
    auto other = std::make_shared<Caravan>(1, nullptr, game.get());
    other->x = 1200;
    game->Caravans.push_back(other);
    const std::string before = WorldDriver::summary(*game);
    EXPECT_EQ(WorldDriver::summary(*game), before);
    // The cargo belongs to a caravan other than the player, so it can show only in the totals over
    // all caravans.
    other->addCargo(67, 1); // jerky
    EXPECT_NE(WorldDriver::summary(*game), before);
}

} // namespace
} // namespace q2::testing
