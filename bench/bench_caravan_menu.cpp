// The caravan menu: a tab clicked through the stage and the page shown refilled and drawn
// (overview and crew pages in turn), a still frame at the stage's size and at 1920x1080, and
// the overview's refill over a cargo of 200 stacks, a crew of 30 refilled with one selected,
// and one equipping on the equipment page with its list and person refreshes over 200 stacks,
// a stack chosen on the cargo page of 200 stacks and the cargo weight chart drawn; the
// containers window rebuilt over every liquid and container type of the catalogue (each
// liquid holding some of every type), and a frame of a drag across it, drawn; the ration
// groups page refreshed on a crew of 30 and the workshop rebuilt from 50 recipes.
// Prints the median of each.

#include "BenchTiming.h"

#include <cstdio>
#include <memory>

#include "Data/ItemTypes.h"
#include "Data/Qavrelin2MainStory.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/List.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Stage.h"
#include <iterator>
#include <map>
#include <vector>

namespace {

struct MenuScene {
    rt::Stage stage;
    std::shared_ptr<rt::Container> node = std::make_shared<rt::Container>();
    std::unique_ptr<q2::GameData> game = std::make_unique<q2::GameData>();

    explicit MenuScene(int stacks = 20) {
        stage.addChild(node);
        game->screenNode = node;
        game->Story = std::make_shared<q2::Qavrelin2MainStory>();
        auto player = std::make_shared<q2::Caravan>(0, nullptr, game.get());
        for (int i = 0; i < 6; ++i) player->addPerson(std::make_shared<q2::Character>(q2::CharacterSettings{}));
        // One stack per item type: weapons, armour and goods alike.
        for (int type = 2; int(player->Cargo.size()) < stacks && type < 2000; ++type)
            if (q2::Item::getDataFromType(type)) player->Cargo.push_back(std::make_shared<q2::Item>(type, 3));
        game->Caravans.push_back(player);
        game->finishInitialization();
        game->setMode(q2::GameData::travelMode);
        game->setMode(q2::GameData::caravanMenuMode, q2::CaravanMenu::overviewPage);
        game->caravanMenu->playSound = nullptr;
        player->staticMode = false;
    }
    ~MenuScene() { game->remove(); }

    void clickTab(int tab) {
        const double x = q2::CaravanMenu::tabX + 100, y = q2::CaravanMenu::tabTops[std::size_t(tab)] + 18;
        stage.pointerMove(x, y);
        stage.pointerDown(x, y);
        stage.pointerUp(x, y);
    }
};

double pageSwitchMs() {
    MenuScene scene;
    rt::BitmapData target(880, 495, true, 0xFF000000u);
    int k = 0;
    return bench::medianMs(10, [&] {
        scene.clickTab(++k % 2 ? q2::CaravanMenu::crewPage : q2::CaravanMenu::overviewPage);
        scene.stage.dispatchFrame();
        scene.stage.renderTo(target);
    });
}

double stillFrameMs(int width, int height) {
    MenuScene scene;
    rt::BitmapData target(width, height, true, 0xFF000000u);
    for (int i = 0; i < 5; ++i) {
        scene.stage.dispatchFrame();
        scene.stage.renderTo(target);
    }
    return bench::medianMs(91, [&] {
        scene.stage.dispatchFrame();
        scene.stage.renderTo(target);
    });
}

double refill200Ms() {
    MenuScene scene(200);
    return bench::medianMs(21, [&] { scene.game->caravanMenu->setCat(); });
}

// A crew of 30: the list refilled and a person selected, portrait and all, then drawn.
double crewSelectMs() {
    MenuScene scene;
    q2::Caravan& player = *scene.game->Caravans[0];
    while (player.People.size() < 30) player.addPerson(std::make_shared<q2::Character>(q2::CharacterSettings{}));
    scene.clickTab(q2::CaravanMenu::crewPage);
    rt::BitmapData target(880, 495, true, 0xFF000000u);
    std::size_t k = 0;
    return bench::medianMs(21, [&] {
        scene.game->caravanMenu->updateCrewList();
        scene.game->caravanMenu->selectCrewMember(player.People[++k % player.People.size()]);
        scene.stage.dispatchFrame();
        scene.stage.renderTo(target);
    });
}

// A jacket put on again and again: the old one goes back, the list and the person redrawn.
double equipMs() {
    MenuScene scene(200);
    q2::CaravanMenu& menu = *scene.game->caravanMenu;
    menu.unsetCat();
    menu.category = q2::CaravanMenu::equipmentPage;
    menu.setCat();
    // Chosen as a click on its card chooses it, so the list keeps it over its refreshes.
    auto& cards = menu.equipmentItemsList->finalList;
    for (std::size_t k = 0; k < cards.size(); ++k)
        if (cards[k].item.item()->type == 48) {
            menu.equipmentItemsList->selectedItem = int(k);
            menu.selectEquipmentItem(std::get<std::shared_ptr<q2::Item>>(cards[k].item.value));
        }
    if (!menu.equipButton->visible) std::fprintf(stderr, "bench: the jacket cannot be equipped\n");
    return bench::medianMs(21, [&] { menu.equipItem(); });
}

// The cargo page of 200 stacks: another stack chosen and its details redrawn, then drawn.
double cargoSelectMs() {
    MenuScene scene(200);
    q2::CaravanMenu& menu = *scene.game->caravanMenu;
    scene.clickTab(q2::CaravanMenu::cargoPage);
    rt::BitmapData target(880, 495, true, 0xFF000000u);
    const auto& cargo = scene.game->Caravans[0]->Cargo;
    std::size_t k = 0;
    return bench::medianMs(21, [&] {
        menu.cargoSelectItem(cargo[++k % cargo.size()]);
        scene.stage.dispatchFrame();
        scene.stage.renderTo(target);
    });
}

// The chart of a 200-stack cargo with one stack picked out, drawn and shown.
double weightChartMs() {
    MenuScene scene(200);
    q2::CaravanMenu& menu = *scene.game->caravanMenu;
    const auto& cargo = scene.game->Caravans[0]->Cargo;
    menu.showWeightChart();
    rt::BitmapData target(880, 495, true, 0xFF000000u);
    std::size_t k = 0;
    return bench::medianMs(21, [&] {
        menu.redrawWeightChart(cargo[++k % cargo.size()].get());
        scene.stage.dispatchFrame();
        scene.stage.renderTo(target);
    });
}

// Every liquid of the catalogue, each with two of every container type, eight left in the pool;
// the window opened over them.
q2::CaravanMenu& openContainers(MenuScene& scene) {
    q2::Caravan& player = *scene.game->Caravans[0];
    std::vector<int> liquids, containers;
    for (int type = 1; type < 2000; ++type) {
        const q2::GoodsType* goods = q2::Item::getDataFromType(type).goods;
        if (goods && goods->liquid) liquids.push_back(type);
        if (goods && goods->liquidsContainer) containers.push_back(type);
    }
    for (const int type : containers) player.addCargo(type, 2 * double(liquids.size()) + 8);
    for (const int type : liquids) {
        player.addCargo(type, 1);
        for (const auto& [key, list] : std::map(player.liquidsContainers))
            if (key > 0)
                for (const auto& entry : list) player.moveLiquidsContainer(entry.type, 1e9, key, 0);
    }
    for (const int liquid : liquids)
        for (const int type : containers) player.moveLiquidsContainer(type, 2, 0, liquid);
    q2::CaravanMenu& menu = *scene.game->caravanMenu;
    menu.openManageContainers();
    if (menu.manageContainers.liquids.size() != liquids.size()) std::fprintf(stderr, "bench: rows missing\n");
    return menu;
}

double containersRebuildMs() {
    MenuScene scene;
    q2::CaravanMenu& menu = openContainers(scene);
    return bench::medianMs(21, [&] { menu.updateManageContainers(); });
}

// A container held over the rows, the pointer moving a row a frame.
double dragFrameMs() {
    MenuScene scene;
    q2::CaravanMenu& menu = openContainers(scene);
    auto& m = menu.manageContainers;
    const rt::Point cell = m.availableContainers.front().disp->localToGlobal({15, 15});
    scene.stage.pointerMove(cell.x, cell.y);
    scene.stage.dispatchFrame();
    scene.stage.pointerDown(cell.x, cell.y);
    if (!m.dragging) std::fprintf(stderr, "bench: no drag\n");
    rt::BitmapData target(880, 495, true, 0xFF000000u);
    int k = 0;
    return bench::medianMs(61, [&] {
        const rt::Point p = m.D->localToGlobal({300, 40 + 80 * double(++k % 3)});
        scene.stage.pointerMove(p.x, p.y);
        scene.stage.dispatchFrame();
        scene.stage.renderTo(target);
    });
}

// The ration groups page refreshed on a crew of 30, in follow mode and with own settings.
double groupsRefreshMs() {
    MenuScene scene(200);
    q2::Caravan& player = *scene.game->Caravans[0];
    while (player.People.size() < 30) player.addPerson(std::make_shared<q2::Character>(q2::CharacterSettings{}));
    q2::CaravanMenu& menu = *scene.game->caravanMenu;
    int k = 0;
    return bench::medianMs(21, [&] { menu.groupSelectEvent(++k % 2 ? 0 : 2); });
}

// The workshop's rows built anew from 50 recipes.
double workshopRebuildMs() {
    const q2::WorkshopRecipes base = q2::GameData::workshopRecipes;
    q2::WorkshopRecipes many;
    for (int number = 0; number < 50; ++number)
        many[number] = std::next(base.begin(), long(std::size_t(number) % base.size()))->second;
    q2::GameData::workshopRecipes = many;
    double ms = 0;
    {
        MenuScene scene(200);
        scene.game->producedToday.assign(50, 0);
        ms = bench::medianMs(11, [&] { scene.game->caravanMenu->updateWorkshop(); });
    }
    q2::GameData::workshopRecipes = base;
    return ms;
}

// The passengers page redrawn for a carrier with 40 riders: every seat's cell rebuilt.
double passengersRefreshMs() {
    MenuScene scene;
    auto& player = *scene.game->Caravans[0];
    auto hauler = std::make_shared<q2::TransportUnit>(13);
    player.addTransport(hauler);
    for (int k = 0; k < 40; ++k) {
        auto person = std::make_shared<q2::Character>(q2::CharacterSettings{});
        player.addPerson(person);
        person->passengerIn = hauler.get();
        hauler->Passengers.emplace_back(person.get());
    }
    q2::CaravanMenu& menu = *scene.game->caravanMenu;
    scene.clickTab(q2::CaravanMenu::passengersPage);
    menu.passengersSelectTransport(hauler);
    if (menu.passengersTransportPassengers.size() != 40) std::fprintf(stderr, "bench: seats missing\n");
    return bench::medianMs(11, [&] { menu.updatePassengers(); });
}

} // namespace

double logRefreshMs();

int main() {
    std::printf("caravan_menu_page_switch: %.2f ms\n", pageSwitchMs());
    std::printf("caravan_menu_still_frame: %.3f ms\n", stillFrameMs(880, 495));
    std::printf("caravan_menu_still_frame_1080: %.3f ms\n", stillFrameMs(1920, 1080));
    std::printf("caravan_menu_list_refill_200: %.2f ms\n", refill200Ms());
    std::printf("caravan_menu_crew_select: %.2f ms\n", crewSelectMs());
    std::printf("caravan_menu_equip: %.2f ms\n", equipMs());
    std::printf("caravan_menu_cargo_select: %.2f ms\n", cargoSelectMs());
    std::printf("caravan_menu_weight_chart: %.2f ms\n", weightChartMs());
    std::printf("caravan_menu_containers_rebuild: %.2f ms\n", containersRebuildMs());
    std::printf("caravan_menu_drag_frame: %.3f ms\n", dragFrameMs());
    std::printf("caravan_menu_groups_refresh: %.2f ms\n", groupsRefreshMs());
    std::printf("caravan_menu_passengers_refresh: %.2f ms\n", passengersRefreshMs());
    std::printf("caravan_menu_workshop_rebuild: %.2f ms\n", workshopRebuildMs());
    std::printf("caravan_menu_log_refresh: %.2f ms\n", logRefreshMs());
    return 0;
}

// The log's economy sheet refreshed over 500 known prices of 40 items in ten towns, with a
// caravan history of 240 points, then drawn.
double logRefreshMs() {
    MenuScene scene;
    q2::GameData& game = *scene.game;
    game.Towns.resize(11);
    for (int n = 1; n <= 10; ++n) game.Towns[std::size_t(n)] = std::make_shared<q2::Town>(n, &game);
    std::vector<int> items;
    for (int type = 2; items.size() < 40 && type < 2000; ++type)
        if (q2::Item::getDataFromType(type)) items.push_back(type);
    for (int k = 0; k < 500; ++k) {
        const int town = 1 + k % 10;
        const int places = int(game.Towns[std::size_t(town)]->locations.size());
        game.knownPrices.push_back(q2::KnownPrice{items[std::size_t(k) % items.size()], town,
                                                  places ? k / 40 % places : 0, game.Time - k * 600.0,
                                                  game.Time - k * 300.0, 10.0 + k, 8.0 + k});
    }
    q2::Caravan& player = *game.Caravans[0];
    for (int k = 0; k < 240; ++k) {
        q2::HistoryPoint p;
        p.time = game.Time - k * 21600.0;
        p.production = {{items[std::size_t(k) % 5], 20.0 + k % 7}};
        p.consumption = {{1, 30.0 + k % 3}, {items[std::size_t(k) % 5], 12.0}};
        player.historicalData.push_back(p);
    }
    scene.clickTab(q2::CaravanMenu::logPage);
    q2::CaravanMenu& menu = *game.caravanMenu;
    if (menu.knownPricesItems.size() != items.size()) std::fprintf(stderr, "bench: item groups missing\n");
    rt::BitmapData target(880, 495, true, 0xFF000000u);
    int k = 0;
    return bench::medianMs(21, [&] {
        menu.knownPricesInd = ++k;
        menu.updateLog();
        scene.stage.dispatchFrame();
        scene.stage.renderTo(target);
    });
}
