#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "Interface/EngineText.h"
#include "Interface/YesNoDialogue.h"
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
    runner.key('4');
    runner.step(10);
    EXPECT_TRUE(map->pausedText->visible);
    EXPECT_TRUE(map->buttons[4]->visible);
    ASSERT_TRUE(runner.save(outPath("travel_paused.png")));

    // The dialogues over the map: a message box over the view, and the in-game menu.
    map->openDialogue(MapMode::messageDialogue);
    map->newestBox()->setText("THE CARTS STAND LOOSE: THERE ARE NOT ENOUGH ANIMALS TO PULL THEM.");
    runner.step(2);
    ASSERT_TRUE(runner.save(outPath("travel_message.png")));
    map->closeDialogue();
    map->openDialogue(MapMode::optionsDialogue);
    runner.step(2);
    ASSERT_TRUE(runner.save(outPath("travel_options.png")));
    map->closeDialogue();

    // Running again, in a full-HD window, scrolled by fractions of a pixel over a join of
    // the ground tiles.
    runner.key('1');
    rt::Headless large(stage, 1920, 1080);
    for (int n = 0; n < 5; ++n) {
        player->x += 0.7;
        player->y += 2.3;
        large.step();
    }
    ASSERT_TRUE(large.save(outPath("travel_scrolled_1080.png")));
    // The join of two ground tiles is no darker than the ground either side of it.
    const double scale = 1080.0 / 495;
    const int seam = int(std::floor((map->groundBG->x + MapMode::tileWidth) * scale));
    ASSERT_GT(seam, 10);
    ASSERT_LT(seam, int(MapMode::viewWidth * scale) - 10);
    auto brightness = [&](int x, int y) {
        const std::uint32_t p = large.pixel(x, y);
        return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
    };
    int darker = 0;
    for (int y = 300; y < 340; ++y) {
        const int around = (brightness(seam - 3, y) + brightness(seam + 4, y)) / 2;
        darker = std::max(darker, around - std::min(brightness(seam, y), brightness(seam + 1, y)));
    }
    EXPECT_LT(darker, 60) << "a dark line at device column " << seam;
}

// A town's name that would cross the compass ring round the caravan stands over its town
// instead; one clear of the ring stays under it.
TEST_F(MapScreenshot, TownNamesKeepOffTheCompassRing) {
    struct Case {
        int town;
        double dx, dy;
        bool over;
    };
    const Case cases[] = {{1, 0, -34, true}, {2, 24, -26, true}, {3, -6, 32, false}, {4, 90, -30, false}};
    game->Towns.resize(std::max(game->Towns.size(), std::size_t(5)));
    for (const Case& c : cases) {
        TownPreset preset = Presets::tables().Towns().at(c.town);
        preset.x = player->x + c.dx;
        preset.y = player->y + c.dy;
        preset.noticeability = 1000; // in sight however short the caravan's sight
        game->Towns[std::size_t(c.town)] = std::make_shared<Town>(c.town, game.get(), preset);
        game->setSquareValue(int(std::floor((player->x + c.dx) / game->squareSize)),
                             int(std::floor((player->y + c.dy) / game->squareSize)), "town", c.town);
    }
    runner.step(3);
    ASSERT_TRUE(runner.save(outPath("travel_town_names.png")));
    for (const Case& c : cases) {
        const auto& symbol = *map->townSymbols.at(c.town);
        const auto& label = *map->townNameTexts.at(c.town);
        ASSERT_TRUE(symbol.visible) << c.town;
        const rt::Rect ink = label.inkBounds();
        const double middle = label.y + ink.y + ink.height / 2;
        EXPECT_NEAR(middle, c.over ? -MapMode::townLabelDrop : MapMode::townLabelDrop, 1) << c.town;
    }
}

// Where a new story game starts, the join of the ground tiles runs through rocks and the
// road; in windows that scale the stage by a fraction it shows no line, light or dark.
TEST_F(MapScreenshot, TheGroundTilesJoinWithoutALine) {
    player->x = -11750;
    player->y = 1150;
    for (auto [width, height] : {std::pair{1280, 800}, std::pair{1920, 1080}}) {
        rt::Headless window(stage, width, height);
        window.step(2);
        ASSERT_TRUE(window.save(outPath("travel_start_" + std::to_string(width) + ".png")));
        const double scale = std::min(width / 880.0, height / 495.0), top = (height - 495 * scale) / 2;
        const double join = (map->groundBG->x + MapMode::tileWidth) * scale;
        ASSERT_GT(join, 10);
        ASSERT_LT(join, MapMode::viewWidth * scale - 10);
        auto brightness = [&](int x, int y) {
            const std::uint32_t p = window.pixel(x, y);
            return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
        };
        // A line is a column lighter or darker than both its neighbours, row after row; the
        // ground's own grain makes such a ridge only now and then.
        const int x = int(join), first = int(top + 10 * scale), last = int(top + 485 * scale);
        int ridges = 0;
        for (int y = first; y < last; ++y) {
            const int b = brightness(x, y), left = brightness(x - 1, y), right = brightness(x + 1, y);
            ridges += b > std::max(left, right) + 3 || b < std::min(left, right) - 3;
        }
        EXPECT_LT(ridges, (last - first) / 50) << width << " wide, the join at device column " << x;
    }
}

// The settings (dialogue 7) stand over the map darkened by half around the window.
TEST_F(MapScreenshot, SettingsStandOverAHalfBlackLayer) {
    showTown(1, 1040, 960);
    runner.step(2);
    const int points[][2] = {{20, 20}, {60, 250}, {830, 470}};
    std::vector<std::uint32_t> before;
    for (auto [x, y] : points) before.push_back(runner.pixel(x, y));
    map->openDialogue(MapMode::settingsDialogue);
    runner.step(2);
    ASSERT_TRUE(runner.save(outPath("travel_settings.png")));
    for (std::size_t i = 0; i < before.size(); ++i)
        for (int shift : {16, 8, 0}) {
            const int was = int(before[i] >> shift & 0xFF),
                      now = int(runner.pixel(points[i][0], points[i][1]) >> shift & 0xFF);
            EXPECT_NEAR(now, was / 2, 2) << "point " << i << ", channel at bit " << shift;
        }
}

// The travel map, the caravan menu and the route planner are built with the game; none of
// them, nor the dialogues over the map, listens where the stage cannot deliver.
TEST_F(MapScreenshot, EveryPointerListenerCanBeReached) {
    auto unreachable = [&] {
        std::string paths;
        for (const std::string& path : rt::Headless::unreachableListeners(stage)) paths += "\n  " + path;
        return paths;
    };
    runner.step();
    EXPECT_EQ(unreachable(), "");
    for (int dialogue :
         {MapMode::optionsDialogue, MapMode::messageDialogue, MapMode::questionDialogue, MapMode::settingsDialogue}) {
        map->openDialogue(dialogue);
        runner.step();
        EXPECT_EQ(unreachable(), "") << "dialogue " << dialogue;
        map->closeDialogue();
    }
    game->setMode(GameData::routePlannerMode);
    runner.step();
    EXPECT_EQ(unreachable(), "") << "route planner";
}

} // namespace
} // namespace q2
