// The barter window with a met caravan, 20 entries in each table row and 60 cards in each
// list: a still frame with a tooltip over a table card at 1920x1080, and one refresh of the
// whole window (lines, both rows, both lists, lamps, balance and status line).
// The healer's panel: a frame at 1920x1080 while its pointer is dragged along the bar, and
// the heal-all levelling of 30 wounded people with money for 1500 points (and the whole
// approval, which also rebuilds the strip's cards).

#include "BenchTiming.h"

#include <cstdio>
#include <memory>

#include "Interface/YesNoDialogue.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/town/HealingFacility.h"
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

struct HealingScene {
    static constexpr int wounded = 30;
    rt::Stage stage;
    q2::GameData game;
    std::shared_ptr<q2::Caravan> you = std::make_shared<q2::Caravan>(0, nullptr, &game);
    std::shared_ptr<q2::Town> town = std::make_shared<q2::Town>(9999, &game);
    std::shared_ptr<q2::HealingFacility> panel;

    HealingScene() {
        q2::CharacterSettings s;
        s.physical = 5; // 100 hit points
        for (int i = 0; i <= wounded; ++i) you->addPerson(std::make_shared<q2::Character>(s));
        game.Caravans = {you};
        town->locations.emplace_back();
        panel = std::make_shared<q2::HealingFacility>(&game);
        stage.addChild(panel);
        reset();
        panel->setFacility(town.get(), &town->locations[0], nullptr, q2::HealingFacility::people);
    }
    // The leader whole, the others from 10 to 39 points, money for 1500 points.
    void reset() {
        you->People[0]->setHP(100);
        for (int i = 1; i <= wounded; ++i) you->People[std::size_t(i)]->setHP(9 + i);
        you->money = 1500 * q2::GameData::healPersonPrice;
    }
};

void benchHealing() {
    HealingScene scene;
    rt::BitmapData target(1920, 1080, true, 0);
    scene.panel->selectHealTarget(scene.panel->strip->finalList[1].item); // 10 of 100
    const double x = scene.panel->pointer->x + 9, y = scene.panel->pointer->y + 8;
    scene.stage.pointerMove(x, y);
    scene.stage.pointerDown(x, y);
    int step = 0;
    auto dragFrame = [&] {
        scene.stage.pointerMove(x - 40 + (step++ % 40), y);
        scene.stage.dispatchFrame();
        scene.stage.renderTo(target);
    };
    for (int i = 0; i < 10; ++i) dragFrame();
    std::printf("facility_frame_1080: %.3f ms\n", bench::medianMs(31, dragFrame));
    scene.stage.pointerUp(x, y);

    const q2::List::Objects all = scene.panel->targets();
    std::printf("heal_all_levelling: %.3f ms\n", bench::medianMs(21, [&] {
                    scene.reset();
                    scene.panel->level(all);
                }));
    std::printf("heal_all_approval: %.3f ms\n", bench::medianMs(5, [&] {
                    scene.reset();
                    scene.panel->update();
                    scene.panel->healAll();
                    if (auto approve = scene.panel->ConfirmDialogue->onApprove) approve();
                }));
    scene.panel->remove();
}

} // namespace

int main() {
    benchHealing();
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
