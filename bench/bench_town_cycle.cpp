// Fifty game years of the town cycle over every town of a new world on the shipped presets.
#include "BenchTiming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "Data/CatalogueLoader.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Random.h"
#include "platform/core/SeededRandom.h"
#include "platform/display/Container.h"
#include "tests/IsoEngine/game/world_cycles.h"

using namespace q2;

int main() {
    CatalogueLoader::reload();
    rt::Random::reseed(25);
    rt::SeededRandom::setSeed(25);
    GameData game(std::make_shared<rt::Container>(), nullptr);
    constexpr int years = 50;
    const double ms = bench::medianMs(1, [&] { testing::runTownCycles(game, int(years * 365.25 * 2)); });

    // What fifty years must leave: every figure a number, none below zero.
    const auto outOfRange = [](double v) { return !std::isfinite(v) || v < 0; };
    int bad = 0;
    std::vector<double> perHead;
    double money = 0;
    for (const auto& town : game.Towns) {
        if (!town || !town->active) continue;
        bad += outOfRange(town->money) + outOfRange(town->population) + outOfRange(town->unemployed) +
               outOfRange(town->GDPperCapita);
        for (const auto& [item, price] : town->prices) bad += outOfRange(price);
        for (const auto& stack : town->stock)
            bad += outOfRange(stack->_amount) + outOfRange(game.calculatePrice(*town, stack->type, 1, true));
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
    std::printf("town_cycle_out_of_range: %d figures\n", bad);
    return bad == 0 ? 0 : 1;
}
