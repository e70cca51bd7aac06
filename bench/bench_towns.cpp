// The town screen: a frame of the town map with its signs pointed at in turn, drawn at 1920x1080, and a
// refresh of each of its pages (the town map, the statistics, the people for hire) with the
// draw that follows, in the most populous town of the shipped presets after a month of its
// cycles, so the statistics have history and the hiring page its people.

#include "BenchTiming.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/town/TownMode.h"
#include "platform/display/Stage.h"

namespace {

struct TownScene {
    rt::Stage stage;
    std::shared_ptr<rt::Container> node = std::make_shared<rt::Container>();
    std::unique_ptr<q2::GameData> game = std::make_unique<q2::GameData>();
    std::shared_ptr<q2::TownMode> screen;
    int largest = 0;

    TownScene() {
        stage.addChild(node);
        game->screenNode = node;
        game->Story = std::make_shared<q2::Qavrelin2MainStory>();
        auto player = std::make_shared<q2::Caravan>(0, nullptr, game.get());
        player->addPerson(std::make_shared<q2::Character>(q2::CharacterSettings{}));
        player->money = 5000;
        game->Caravans.push_back(player);
        game->finishInitialization();
        double most = -1;
        for (const auto& [number, preset] : q2::Presets::tables().Towns()) {
            if (game->Towns.size() <= std::size_t(number)) game->Towns.resize(std::size_t(number) + 1);
            game->Towns[std::size_t(number)] = std::make_shared<q2::Town>(number, game.get(), preset);
            if (preset.population > most) most = preset.population, largest = number;
        }
        // A month of the towns' cycles, two a day.
        game->gameSpeed = double(q2::GameData::townCycleLength) / q2::GameData::mapModeTimeMultiplier;
        for (int cycle = 0; cycle < 60; ++cycle) {
            game->Time += q2::GameData::townCycleLength * 60;
            game->runTownStage(cycle == 0);
        }
        game->setMode(q2::GameData::travelMode);
        game->setMode(q2::GameData::townMode, largest, 1);
        screen = std::dynamic_pointer_cast<q2::TownMode>(game->currentScreenContainer);
    }
    ~TownScene() { game->remove(); }

    // The pointer on a sign, moving to the next one every twelve frames: highlights fade in
    // and out and the tooltip changes its line.
    void step(int frame) {
        const auto& places = game->Towns[std::size_t(largest)]->preset().locations;
        if (!places.empty() && frame % 12 == 0) {
            const auto& p = places[std::size_t(frame / 12) % places.size()];
            stage.pointerMove(q2::TownMode::pictureX + p.x, q2::TownMode::pictureY + p.y - 35);
        }
        stage.dispatchFrame();
    }
};

double frameMs(int width, int height) {
    TownScene scene;
    rt::BitmapData target(width, height, true, 0xFF000000u);
    int frame = 0;
    for (; frame < 10; ++frame) {
        scene.step(frame);
        scene.stage.renderTo(target);
    }
    return bench::medianMs(91, [&] {
        scene.step(frame++);
        scene.stage.renderTo(target);
    });
}

// The slowest page's median: a refresh of that page and the draw after it.
double refreshMs() {
    TownScene scene;
    rt::BitmapData target(880, 495, true, 0xFF000000u);
    double slowest = 0;
    for (int page = 1; page <= 3; ++page) {
        scene.screen->setScreen(page);
        scene.stage.renderTo(target);
        const double ms = bench::medianMs(31, [&] {
            scene.screen->setScreen(page);
            scene.stage.renderTo(target);
        });
        slowest = std::max(slowest, ms);
    }
    return slowest;
}

} // namespace

int main() {
    std::printf("town_frame_1080: %.2f ms\n", frameMs(1920, 1080));
    std::printf("town_page_refresh: %.2f ms\n", refreshMs());
    return 0;
}
