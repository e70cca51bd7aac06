// The town's screens. The barter window with a met caravan, 20 entries in each table row and
// 60 cards in each list: a still frame with a tooltip over a table card at 1920x1080, and one
// refresh of the whole window (lines, both rows, both lists, lamps, balance and status line).
// At a shipped town's market with 30 goods entries a side: one repricing of the table, and
// one click that puts a unit on it (its cuts, the repricing and the refresh).
// The town screen: a frame of the town map with its signs pointed at in turn, drawn at
// 1920x1080, and a refresh of each of its pages (the town map, the statistics, the people for
// hire) with the draw that follows, in the most populous town of the shipped presets after a
// month of its cycles, so the statistics have history and the hiring page its people.
// The healer's panel: a frame at 1920x1080 while its pointer is dragged along the bar, and
// the heal-all levelling of 30 wounded people with money for 1500 points (and the whole
// approval, which also rebuilds the strip's cards).

#include "BenchTiming.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/town/HealingFacility.h"
#include "IsoEngine/town/TownMode.h"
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
            for (int i = 0; i < 20; ++i)
                window->doMove(side, window->partners[std::size_t(side)].array[std::size_t(i)], 1, true);
        window->update();
    }
};

// Goods of the shipped catalogue that a market keeps as plain stock: no liquids, containers
// or devices.
std::vector<int> plainGoodsTypes() {
    std::vector<int> types;
    for (int type = 1; type < 1000 && types.size() < std::size_t(kinds); ++type) {
        const q2::GoodsType* g = q2::Item::getDataFromType(type).goods;
        if (g && !g->liquid && !g->liquidsContainer && !g->device) types.push_back(type);
    }
    return types;
}

struct MarketScene {
    rt::Stage stage;
    q2::GameData game;
    std::shared_ptr<q2::Caravan> you = std::make_shared<q2::Caravan>(0, nullptr, &game);
    std::shared_ptr<q2::Town> town;
    std::shared_ptr<q2::TradeWindow> window;

    MarketScene() {
        town = std::make_shared<q2::Town>(1, &game, q2::Presets::tables().Towns().at(1), false);
        if (town->locations.empty()) town->locations.emplace_back();
        you->addPerson(std::make_shared<q2::Character>(q2::CharacterSettings{}));
        you->money = 1e9;
        for (int type : plainGoodsTypes()) {
            you->Cargo.push_back(std::make_shared<q2::Item>(type, 50));
            town->stock.push_back(std::make_shared<q2::Item>(type, 50));
        }
        // A last stack small enough that a click moves one unit.
        you->Cargo.back()->_amount = 2;
        game.Caravans = {you};
        game.Towns = {town};
        window = std::make_shared<q2::TradeWindow>(&game, q2::TradePartner(town), nullptr, &town->locations[0], 1);
        stage.addChild(window);
        // The town may already hold a stack of a type: moves go on until 30 entries lie a side.
        for (int side = 0; side < 2; ++side) {
            auto& s = window->partners[std::size_t(side)];
            for (std::size_t i = 0; s.items.size() < 30 && i < s.array.size(); ++i)
                window->doMove(side, s.array[i], 1, true);
        }
        window->recalculateItemPrices();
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

// The industries page of the town with the most industries: its own tab, then the player's
// with six works of theirs, each redrawn; the slower tab's median.
double industriesDrawMs() {
    TownScene scene;
    int most = 0;
    std::size_t count = 0;
    for (std::size_t t = 0; t < scene.game->Towns.size(); ++t)
        if (const auto& town = scene.game->Towns[t]; town && town->industries.size() > count)
            count = town->industries.size(), most = int(t);
    q2::Town& town = *scene.game->Towns[std::size_t(most)];
    for (int i = 0; i < 6; ++i)
        town.playersIndustries.push_back(
            std::make_shared<q2::Industry>(town.industries[std::size_t(i) % count]->type, 5, &town));
    scene.game->setMode(q2::GameData::travelMode);
    scene.game->setMode(q2::GameData::townMode, most, 4);
    auto screen = std::dynamic_pointer_cast<q2::TownMode>(scene.game->currentScreenContainer);
    rt::BitmapData target(880, 495, true, 0xFF000000u);
    double slowest = 0;
    for (int tab = 0; tab <= 1; ++tab) {
        screen->clickLabel(tab);
        scene.stage.renderTo(target);
        slowest = std::max(slowest, bench::medianMs(21, [&] {
                               screen->clickLabel(tab);
                               scene.stage.renderTo(target);
                           }));
    }
    return slowest;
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

    MarketScene market;
    std::printf("barter_price_deal: %.3f ms\n", bench::medianMs(21, [&] { market.window->recalculateItemPrices(); }));
    // Each click puts one unit of the small stack on the table; the table card is taken back
    // between runs, outside the timing.
    std::vector<double> moves;
    for (int i = 0; i < 15; ++i) {
        const q2::ListObject small = market.window->partners[0].array.back();
        moves.push_back(bench::medianMs(1, [&] { market.window->takeItem(0, small); }));
        auto& items = market.window->partners[0].items;
        market.window->returnItem(0, int(items.size()) - 1, 1);
    }
    std::printf("barter_move: %.3f ms\n", bench::median(moves));
    market.window->remove();

    std::printf("town_frame_1080: %.2f ms\n", frameMs(1920, 1080));
    std::printf("town_page_refresh: %.2f ms\n", refreshMs());
    std::printf("industries_draw: %.2f ms\n", industriesDrawMs());
    return 0;
}
