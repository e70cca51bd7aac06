// Fifty game years of the town cycle over every town of a new world on the shipped presets, and
// how far each town has moved from its start: its product per head (against its first measured
// week), its population and its summed stock (against the new world), and each good's median
// market price over the towns that deal in it (against the first week). The world is a free-play
// one, its story-only towns off. A first argument sets the years; a second, when given and not 0,
// prints every town's and every good's ratio; a third sets the seed (25).
#include "BenchTiming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string_view>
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

namespace {

struct TownStart {
    double perHead = NAN, population = 0, stock = 0;
};

double summedStock(const Town& town) {
    double sum = 0;
    for (const auto& stack : town.stock)
        if (stack) sum += stack->_amount;
    return sum;
}

// The market price of one unit in every active town that makes or uses the good, by good.
std::map<int, std::map<int, double>> marketPrices(const GameData& game) {
    std::map<int, std::map<int, double>> out;
    for (const auto& town : game.Towns) {
        if (!town || !town->active) continue;
        for (const auto& [item, base] : town->prices) {
            if (!(Item::getDataFromType(item).price() > 0.01)) continue; // story goods
            if (!(game.getActualItemProduction(*town, item) > 0.0001) &&
                !(game.getTheoricalItemProductionOrConsumption(*town, item, false) >= 0.0001))
                continue;
            out[item][town->type] = game.calculatePrice(*town, item, 1, true);
        }
    }
    return out;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The ratio furthest from 1 either way.
double furthest(double a, double b) { return std::abs(std::log(a)) >= std::abs(std::log(b)) ? a : b; }

} // namespace

int main(int argc, char** argv) {
    const double years = argc > 1 ? std::atof(argv[1]) : 50;
    const bool listAll = argc > 2 && std::string_view(argv[2]) != "0";
    // Another seed shows how much of a figure is the draw rather than the content.
    const int seed = argc > 3 ? std::atoi(argv[3]) : 25;
    CatalogueLoader::reload();
    rt::Random::reseed(seed);
    rt::SeededRandom::setSeed(seed);
    GameData game(std::make_shared<rt::Container>(), nullptr);
    // A free-play world as a new game starts it: the story-only towns are off the map and never
    // cycle, so they are not measured.
    game.setLocationsVisibility();

    std::map<int, TownStart> start;
    for (const auto& town : game.Towns)
        if (town && town->active) start[town->type] = {NAN, town->population, summedStock(*town)};
    constexpr int firstWeek = 14;
    const double weekMs = bench::medianMs(1, [&] { testing::runTownCycles(game, firstWeek); });
    for (const auto& town : game.Towns)
        if (town && start.contains(town->type)) start[town->type].perHead = town->GDPperCapita;
    const auto startPrices = marketPrices(game);

    const int cycles = int(years * 365.25 * 2) - firstWeek;
    const double ms = bench::medianMs(1, [&] { testing::runTownCycles(game, cycles); });

    // What fifty years must leave: every figure a number, none below zero.
    const auto outOfRange = [](double v) { return !std::isfinite(v) || v < 0; };
    int bad = 0;
    std::vector<double> perHead;
    double money = 0;
    double gdpMin = INFINITY, gdpMax = 0, popMin = INFINITY, popMax = 0, stockMin = INFINITY, stockMax = 0;
    if (listAll) std::printf("town   per head  ratio  population ratio  stock ratio\n");
    for (const auto& town : game.Towns) {
        if (!town || !town->active) continue;
        bad += outOfRange(town->money) + outOfRange(town->population) + outOfRange(town->unemployed) +
               outOfRange(town->GDPperCapita);
        for (const auto& [item, price] : town->prices) bad += outOfRange(price);
        for (const auto& stack : town->stock)
            bad += outOfRange(stack->_amount) + outOfRange(game.calculatePrice(*town, stack->type, 1, true));
        perHead.push_back(town->GDPperCapita);
        money += town->money;

        const auto s = start.find(town->type);
        if (s == start.end()) continue;
        const double gdp = town->GDPperCapita / s->second.perHead;
        const double pop = town->population / s->second.population;
        const double stock = summedStock(*town) / s->second.stock;
        if (std::isfinite(gdp)) gdpMin = std::min(gdpMin, gdp), gdpMax = std::max(gdpMax, gdp);
        if (std::isfinite(pop)) popMin = std::min(popMin, pop), popMax = std::max(popMax, pop);
        if (std::isfinite(stock)) stockMin = std::min(stockMin, stock), stockMax = std::max(stockMax, stock);
        if (listAll) {
            std::printf("%4d %10.1f %6.2f %10.0f %6.2f %8.0f %6.2f  largest:", town->type, town->GDPperCapita, gdp,
                        town->population, pop, summedStock(*town), stock);
            std::vector<std::pair<double, int>> stacks;
            for (const auto& stack : town->stock)
                if (stack) stacks.push_back({stack->_amount, stack->type});
            std::sort(stacks.rbegin(), stacks.rend());
            for (std::size_t i = 0; i < stacks.size() && i < 4; ++i)
                std::printf(" %d:%.0f", stacks[i].second, stacks[i].first);
            std::printf("\n");
        }
    }
    if (perHead.empty()) return 1;

    double priceWorst = 1;
    int priceWorstItem = 0;
    for (const auto& [item, byTown] : marketPrices(game)) {
        const auto before = startPrices.find(item);
        if (before == startPrices.end()) continue;
        std::vector<double> ratios;
        for (const auto& [townType, price] : byTown)
            if (const auto was = before->second.find(townType); was != before->second.end() && was->second > 0)
                ratios.push_back(price / was->second);
        if (ratios.empty()) continue;
        const double m = median(ratios);
        if (listAll) std::printf("good %4d median price ratio %.2f over %zu towns\n", item, m, ratios.size());
        if (furthest(m, priceWorst) == m && m != priceWorst) priceWorst = m, priceWorstItem = item;
    }

    std::sort(perHead.begin(), perHead.end());
    // One cycle of every town, the figure a frame pays when they all fall due together.
    std::printf("town_cycle_all: %.2f ms\n", (ms + weekMs) / (cycles + firstWeek));
    std::printf("town_cycle_%g_years: %.1f s\n", years, (ms + weekMs) / 1000);
    std::printf("town_cycle_towns: %zu towns\n", perHead.size());
    std::printf("town_cycle_gdp_per_capita_min: %.1f euro\n", perHead.front());
    std::printf("town_cycle_gdp_per_capita_median: %.1f euro\n", perHead[perHead.size() / 2]);
    std::printf("town_cycle_gdp_per_capita_max: %.1f euro\n", perHead.back());
    std::printf("town_cycle_gdp_ratio_min: %.2f x\n", gdpMin);
    std::printf("town_cycle_gdp_ratio_max: %.2f x\n", gdpMax);
    std::printf("town_cycle_population_ratio_min: %.2f x\n", popMin);
    std::printf("town_cycle_population_ratio_max: %.2f x\n", popMax);
    std::printf("town_cycle_stock_ratio_min: %.2f x\n", stockMin);
    std::printf("town_cycle_stock_ratio_max: %.2f x\n", stockMax);
    std::printf("town_cycle_price_ratio_worst: %.2f x (good %d)\n", priceWorst, priceWorstItem);
    std::printf("town_cycle_money_total: %.0f euro\n", money);
    std::printf("town_cycle_out_of_range: %d figures\n", bad);
    return bad == 0 ? 0 : 1;
}
