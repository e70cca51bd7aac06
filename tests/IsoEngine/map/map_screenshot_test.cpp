#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Interface/EngineText.h"
#include "IsoEngine/map/map_fixture.h"

namespace q2 {
namespace {

using testing::MapScreen;

constexpr int jerky = 67;

class MapScreenshot : public MapScreen {
protected:
    // What the world tick shows: the towns and caravans the player sees, placed on the map.
    void showTown(int number, double x, double y) {
        Town& town = addTown(number, x, y);
        auto& symbol = map->townSymbols.at(number);
        map->townNameTexts.at(number)->setText(town.name());
        symbol->x = x - player->x + MapMode::centreX;
        symbol->y = y - player->y + MapMode::centreY;
        symbol->visible = true;
    }
    void showCaravan(int type, double x, double y, double heading, const std::string& count) {
        auto caravan = std::make_shared<Caravan>(type, map->mapSymbols, game.get());
        caravan->x = x;
        caravan->y = y;
        game->Caravans.push_back(caravan);
        caravan->mapSymbol->x = x;
        caravan->mapSymbol->y = y;
        caravan->mapSymbolRotatingPart->rotation = heading;
        caravan->mapSymbolText1->setText(caravan->name);
        caravan->mapSymbolText2->setText(count);
        caravan->mapSymbol->visible = true;
    }
};

TEST_F(MapScreenshot, TravelScreenRunningThenPaused) {
    showTown(1, 1160, 930);
    showTown(2, 830, 1130);
    showCaravan(1, 1090, 1060, 200, "(4 people)");
    showCaravan(2, 890, 940, 45, "(2-5 people)");
    showCaravan(3, 1230, 1140, 300, "(many)");
    player->direction = 0.8;
    player->moving = true;
    player->money = 1520.75;
    player->addCargo(jerky, player->maxCargo() + 40); // food on board, but too much of it
    Character& leader = *player->People[0];
    leader.setHP(leader.maxHP() * 0.05);

    hover(470, 150);
    runner.step(10);
    EXPECT_TRUE(map->bulbs[1]->visible && map->bulbs[8]->visible && map->bulbs[12]->visible);
    EXPECT_FALSE(map->bulbs[2]->visible);
    EXPECT_TRUE(map->infoText->visible);
    EXPECT_FALSE(map->pausedText->visible);
    ASSERT_TRUE(runner.save(outPath("travel_running.png")));
    rt::Headless large(stage, 1760, 990); // the panel's small print, to look at
    ASSERT_TRUE(large.save(outPath("travel_running_2x.png")));

    runner.key('4');
    runner.step(10);
    EXPECT_TRUE(map->pausedText->visible);
    EXPECT_TRUE(map->buttons[4]->visible);
    ASSERT_TRUE(runner.save(outPath("travel_paused.png")));
}

} // namespace
} // namespace q2
