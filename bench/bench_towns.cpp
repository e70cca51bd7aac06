// The barter window with a met caravan, 20 entries in each table row and 60 cards in each
// list: a still frame with a tooltip over a table card at 1920x1080, and one refresh of the
// whole window (lines, both rows, both lists, lamps, balance and status line).

#include "BenchTiming.h"

#include <cstdio>
#include <memory>

#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/town/TradeWindow.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Stage.h"

namespace {

// Goods item types of the shipped catalogue (types 78 to 157), none of them liquids.
constexpr int firstGoods = 78, kinds = 80;

struct BarterScene {
    rt::Stage stage;
    q2::GameData game;
    std::shared_ptr<q2::Caravan> you = std::make_shared<q2::Caravan>(0, nullptr, &game);
    std::shared_ptr<q2::Caravan> met = std::make_shared<q2::Caravan>(1, nullptr, &game);
    std::shared_ptr<q2::TradeWindow> window;

    BarterScene() {
        you->addPerson(std::make_shared<q2::Character>(q2::CharacterSettings{}));
        met->People.clear();
        met->Cargo.clear();
        met->addPerson(std::make_shared<q2::Character>(q2::CharacterSettings{}));
        for (int i = 0; i < kinds; ++i) {
            you->Cargo.push_back(std::make_shared<q2::Item>(firstGoods + i, 50));
            met->Cargo.push_back(std::make_shared<q2::Item>(firstGoods + i, 50));
        }
        game.Caravans = {you, met};
        window = std::make_shared<q2::TradeWindow>(&game, q2::TradePartner(met));
        stage.addChild(window);
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < 20; ++i) window->doMove(side, window->partners[std::size_t(side)].array[0], 1, true);
        window->update();
    }
};

} // namespace

int main() {
    BarterScene scene;
    std::printf("barter_refresh: %.3f ms\n", bench::medianMs(21, [&] { scene.window->update(); }));

    rt::BitmapData target(1920, 1080, true, 0);
    scene.stage.pointerMove(131 + 10 + 20, 83 + 10 + 20);
    for (int i = 0; i < 10; ++i) {
        scene.stage.dispatchFrame();
        scene.stage.renderTo(target);
    }
    const double frame = bench::medianMs(31, [&] {
        scene.stage.dispatchFrame();
        scene.stage.renderTo(target);
    });
    std::printf("barter_frame_1080: %.3f ms\n", frame);
    scene.window->remove();
    return 0;
}
