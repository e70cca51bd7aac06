// Fifty game years of the town cycle over every town of a new world on the shipped presets.
#include "BenchTiming.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "Data/CatalogueLoader.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/core/Random.h"
#include "platform/core/SeededRandom.h"
#include "platform/display/Container.h"

using namespace q2;

int main() {
    CatalogueLoader::reload();
    rt::Random::reseed(25);
    rt::SeededRandom::setSeed(25);
    GameData game(std::make_shared<rt::Container>(), nullptr);
    // A frame of 180 speed steps is one whole cycle of every town.
    game.gameSpeed = GameData::townCycleLength / GameData::mapModeTimeMultiplier;
    constexpr int years = 50;
    const int frames = int(years * 365.25 * 2);
    const double ms = bench::medianMs(1, [&] {
        for (int frame = 0; frame < frames; ++frame) {
            game.Time += GameData::townCycleLength * 60;
            game.runTownStage(game.mapMode->forceTownUpdate);
            game.mapMode->forceTownUpdate = false;
        }
    });

    std::vector<double> perHead;
    double money = 0;
    for (const auto& town : game.Towns) {
        if (!town || !town->active) continue;
        perHead.push_back(town->GDPperCapita);
        money += town->money;
    }
    if (perHead.empty()) return 1;
    std::sort(perHead.begin(), perHead.end());
    std::printf("town_cycle_all: %.0f ms\n", ms);
    std::printf("town_cycle_towns: %zu towns\n", perHead.size());
    std::printf("town_cycle_gdp_per_capita_min: %.1f euro\n", perHead.front());
    std::printf("town_cycle_gdp_per_capita_median: %.1f euro\n", perHead[perHead.size() / 2]);
    std::printf("town_cycle_gdp_per_capita_max: %.1f euro\n", perHead.back());
    std::printf("town_cycle_money_total: %.0f euro\n", money);
    return 0;
}
