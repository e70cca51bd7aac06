// The travel screen's frame: the frame handler's HUD steps (refresh of every instrument,
// zone, tooltip, levers) and a render, with 30 caravan symbols in view, a flip card turning
// and the tooltip fading in and out. Prints the median frame time at the stage's own size
// and at 1920x1080.

#include "BenchTiming.h"

#include <cstdio>
#include <memory>
#include <string>

#include "Data/Qavrelin2MainStory.h"
#include "Interface/EngineText.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/Flipper.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/display/Stage.h"

namespace {

constexpr int jerky = 67;

struct TravelScene {
    rt::Stage stage;
    std::shared_ptr<rt::Container> node = std::make_shared<rt::Container>();
    std::unique_ptr<q2::GameData> game = std::make_unique<q2::GameData>();
    int frame = 0;

    TravelScene() {
        stage.addChild(node);
        game->screenNode = node;
        game->Story = std::make_shared<q2::Qavrelin2MainStory>();
        auto player = std::make_shared<q2::Caravan>(0, nullptr, game.get());
        player->addPerson(std::make_shared<q2::Character>(q2::CharacterSettings{}));
        player->addCargo(jerky, 30);
        player->x = player->y = 1000;
        player->moving = true;
        game->Caravans.push_back(player);
        game->finishInitialization();
        game->setMode(q2::GameData::travelMode);
        q2::MapMode& map = *game->mapMode;
        map.playSound = nullptr;
        for (int i = 0; i < 30; ++i) {
            auto caravan = std::make_shared<q2::Caravan>(1 + i % 3, map.mapSymbols, game.get());
            caravan->x = 720 + (i % 6) * 100;
            caravan->y = 800 + (i / 6) * 90;
            caravan->mapSymbol->x = caravan->x;
            caravan->mapSymbol->y = caravan->y;
            caravan->mapSymbolText1->setText(caravan->name);
            caravan->mapSymbolText2->setText("(" + std::to_string(3 + i) + " people)");
            caravan->mapSymbol->visible = true;
            game->Caravans.push_back(caravan);
        }
    }
    ~TravelScene() { game->remove(); }

    // One frame as the game draws it while travelling: time moves on, the player's caravan
    // goes two map units east (so the whole view scrolls), the other caravans move and now
    // and then turn, the day card turns every 8 frames and the pointer goes on and off the
    // options button. The world's own tick stays out (its meetings, wages and new groups
    // would soon stop the scroll with a box): the frame runs paused, with the steps of a
    // map just shown, so the view still follows the caravan, and the symbols stay in sight.
    void step() {
        ++frame;
        game->Time += 240;
        game->gameSpeed = 0;
        game->mapMode->justInitiated = true;
        game->Caravans[0]->x += 2;
        q2::MapMode& map = *game->mapMode;
        for (std::size_t i = 1; i < game->Caravans.size(); ++i) {
            q2::Caravan& caravan = *game->Caravans[i];
            caravan.x += i % 2 ? 1 : -1;
            caravan.mapSymbol->x = caravan.x;
            if (frame % 30 == int(i)) caravan.mapSymbolRotatingPart->rotation += 40;
        }
        if (frame % 8 == 0) map.setFlipper(*map.flippers[0], frame % 16 ? "12" : "13");
        if (frame % 12 == 0) stage.pointerMove(frame % 24 ? 690 : 300, frame % 24 ? 460 : 100);
        stage.dispatchFrame();
        for (std::size_t i = 1; i < game->Caravans.size(); ++i) game->Caravans[i]->mapSymbol->visible = true;
    }
};

double frameMs(int width, int height) {
    TravelScene scene;
    rt::BitmapData target(width, height, true, 0xFF000000u);
    for (int i = 0; i < 10; ++i) {
        scene.step();
        scene.stage.renderTo(target);
    }
    return bench::medianMs(91, [&] {
        scene.step();
        scene.stage.renderTo(target);
    });
}

} // namespace

int main() {
    std::printf("travel_screen_frame: %.2f ms\n", frameMs(880, 495));
    std::printf("travel_screen_frame_1080: %.2f ms\n", frameMs(1920, 1080));
    return 0;
}
