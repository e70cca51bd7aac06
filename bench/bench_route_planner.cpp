// The route planner's busiest ordinary frame: the chart panned by a held key (grid, bands and
// marks redrawn) while an open course follows the pointer (course line and text redone),
// with every town of the presets discovered. Median frame time at the stage's own size and
// at 1920x1080.

#include "BenchTiming.h"

#include <cstdio>
#include <memory>

#include "Data/CatalogueLoader.h"
#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "Interface/KitSettings.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/NavigationScreen.h"
#include "platform/display/Stage.h"

namespace {

double panningFrameMs(rt::Stage& stage, int width, int height) {
    rt::BitmapData target(width, height, true, 0xFF000000u);
    for (int i = 0; i < 5; ++i) stage.renderTo(target);
    stage.keyDown(39); // pan right for the whole run
    int frame = 0;
    const double ms = bench::medianMs(60, [&] {
        ++frame;
        stage.pointerMove(200 + frame % 200, 150 + frame % 120);
        stage.dispatchFrame();
        stage.renderTo(target);
    });
    stage.keyUp(39);
    return ms;
}

} // namespace

int main() {
    q2::KitSettings::soundFXOn = false;
    q2::CatalogueLoader::reload();
    rt::Stage stage;
    auto node = stage.make<rt::Container>();
    q2::GameData game;
    game.screenNode = node;
    game.Story = std::make_shared<q2::Qavrelin2MainStory>();
    for (const auto& [n, preset] : q2::Presets::tables().Towns()) {
        if (n >= int(game.Towns.size())) game.Towns.resize(std::size_t(n) + 1);
        game.Towns[std::size_t(n)] = std::make_shared<q2::Town>(n, &game, preset);
        game.Towns[std::size_t(n)]->discovered = true;
    }
    auto player = std::make_shared<q2::Caravan>(0, nullptr, &game);
    player->addPerson(std::make_shared<q2::Character>(q2::CharacterSettings{}));
    game.Caravans.push_back(player);
    game.finishInitialization();
    game.setMode(q2::GameData::travelMode);
    game.setMode(q2::GameData::routePlannerMode);
    q2::NavigationScreen& planner = *game.navigationMode;
    planner.resetZoom();
    game.lastSextantPos = {player->x + 300, player->y - 200};
    game.lastSextantOffset = 900;
    game.lastSextantMeasurement = game.Time - 3600;
    game.routeStart = q2::MapPoint{player->x, player->y};
    planner.updateMarks();

    std::printf("route_planner_frame: %.2f ms\n", panningFrameMs(stage, rt::stageWidth, rt::stageHeight));
    std::printf("route_planner_frame_1080: %.2f ms\n", panningFrameMs(stage, 1920, 1080));
    game.remove();
    return 0;
}
