// Trade prices on the real world: one barter call on a town of the shipped presets, and the
// slowest single item of the monthly price refresh.
#include "BenchTiming.h"

#include <cstdio>
#include <memory>

#include "Data/CatalogueLoader.h"
#include "Data/ContentRevision.h"
#include "Data/Presets.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"

using namespace q2;

int main() {
    CatalogueLoader::reload();
    GameData game;
    for (const auto& [type, preset] : Presets::tables().Towns()) {
        if (type >= static_cast<int>(game.Towns.size())) game.Towns.resize(type + 1);
        game.Towns[type] = std::make_shared<Town>(type, &game);
    }
    for (const auto& town : game.Towns) {
        if (!town) continue;
        for (const auto& industry : town->industries) {
            for (const auto& e : industry->row().production) game.globalPrices[e.item] = 0;
            for (const auto& e : industry->row().consumption) game.globalPrices[e.item] = 0;
        }
    }
    game.globalPrices[174] = 0;
    const double creation = bench::medianMs(3, [&] { game.updateEconomy(); });

    const Town* busiest = nullptr;
    for (const auto& town : game.Towns)
        if (town && (!busiest || town->stock.size() > busiest->stock.size())) busiest = town.get();
    if (!busiest || busiest->stock.empty()) {
        std::printf("price_call: no town with a stock\n");
        return 1;
    }
    double sink = 0;
    const double perRound = bench::medianMs(21, [&] {
        for (const auto& stack : busiest->stock) {
            sink += game.calculatePrice(*busiest, stack->type, 3, true);
            sink += game.itemAmountFromPrice(*busiest, stack->type, 100, false);
        }
    });
    const double calls = 2.0 * static_cast<double>(busiest->stock.size());

    // Warm: every town's summary is kept from the item before. Cold: every one is built again, as
    // when the town cycles have run since.
    double slowest = 0, slowestCold = 0;
    int slowestItem = 0, slowestColdItem = 0;
    for (const auto& entry : std::map<int, double>(game.globalPrices)) {
        const int item = entry.first;
        const double ms = bench::medianMs(5, [&] { game.calculatePriceForItem(item); });
        const double cold = bench::medianMs(5, [&] {
            ContentRevision::bump();
            game.calculatePriceForItem(item);
        });
        if (ms > slowest) {
            slowest = ms;
            slowestItem = item;
        }
        if (cold > slowestCold) {
            slowestCold = cold;
            slowestColdItem = item;
        }
    }
    if (!(sink > 0)) return 1; // keeps the priced calls from being optimised away
    std::printf("price_world: %zu towns, %zu priced items, %.3f ms to derive all\n", game.Towns.size(),
                game.globalPrices.size(), creation);
    std::printf("price_call: %.3f us (town %d, %zu stacks)\n", perRound * 1000 / calls, busiest->type,
                busiest->stock.size());
    std::printf("price_refresh_item: %.4f ms (item %d)\n", slowest, slowestItem);
    std::printf("price_refresh_item_cold: %.4f ms (item %d)\n", slowestCold, slowestColdItem);
    return 0;
}
