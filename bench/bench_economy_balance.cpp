// How far the derived prices of a new world stray from the catalogue, and how rich its towns
// are, at creation and after a few years of the town cycle (first argument: years, default 3;
// further arguments: items whose price in every town to print at creation). Prints every
// priced item, the worst twenty with their makers, the averages and the summary figures.
#include "BenchTiming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Data/CatalogueLoader.h"
#include "Data/Texts.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Random.h"
#include "platform/core/SeededRandom.h"
#include "platform/display/Container.h"
#include "tests/IsoEngine/game/world_cycles.h"

using namespace q2;

namespace {

// One item's price in the world against its catalogue price. The ratio is global over catalogue,
// so 2 means twice as dear as listed.
struct Priced {
    int item;
    double global, catalogue, ratio;
    std::string makers;
};

// Takes a copy, so the caller's order survives the sort. An even count gives the upper of the two
// middle values: 1, 2, 3, 4 yields 3. An empty list gives NAN, which prints as such and does not
// stop the report.
double median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Looks for a goods row first, then armour; a type with neither prints as a question mark.
std::string itemName(int type) {
    const CatalogueRow row = Item::getDataFromType(type);
    if (row.goods) return Texts::fetch(row.goods->name);
    if (row.armor) return Texts::fetch(row.armor->name);
    return "?";
}

// The towns the derivation takes as makers: a surplus of the item and works that make it.
std::string makersOf(const GameData& game, int item) {
    // The first category flagged on the item decides how its surplus is read. An item with a
    // category is judged by the whole category's production less consumption, one without by its
    // own line in the products list.
    const CatalogueRow row = Item::getDataFromType(item);
    std::string category;
    for (const auto& c : GameData::itemCategories)
        if (row.categoryFlag(c)) {
            category = c;
            break;
        }
    std::string out;
    for (const auto& town : game.Towns) {
        if (!town) continue;
        const ConsProdSummary& s = town->getConsumptionProduction();
        // Stays zero when the town has no figure for the item or category, and the town is then
        // passed over.
        double surplus = 0;
        if (!category.empty()) {
            const auto it = s.categoryProducts.find(category);
            if (it != s.categoryProducts.end()) surplus = it->second.production - it->second.consumption;
        } else {
            for (const auto& e : s.productsList)
                if (e.item == item) surplus = e.production - e.consumption;
        }
        if (!(surplus > 0)) continue;
        // A surplus in the category may come from other items, so the town must also have a works
        // that lists this very item and has employees.
        bool makes = false;
        for (const auto& industry : town->industries)
            for (const auto& out : industry->row().production) makes |= out.item == item && industry->employees > 0;
        if (!makes) continue;
        char buf[64];
        // Town 7 with a price of 12.4 adds " 7(12)"; the price is rounded to whole euro.
        std::snprintf(buf, sizeof buf, " %d(%.0f)", town->type, town->prices.at(item));
        out += buf;
    }
    return out.empty() ? " none" : out;
}

// Euro a day per head that each lived-in town's works make at global prices (at catalogue
// prices with `atCatalogue`), with the town's number: what the cycle's measure reads once every
// works runs at its size.
std::vector<std::pair<double, int>> worksOutputPerHead(const GameData& game, bool atCatalogue) {
    std::vector<std::pair<double, int>> out;
    for (const auto& town : game.Towns) {
        // Empty towns are left out here, which also keeps the division by population below from
        // dividing by zero.
        if (!town || !town->active || town->preset().storyOnly || !(town->population > 0)) continue;
        double value = 0;
        for (const auto& industry : town->industries)
            for (const auto& e : industry->production())
                value +=
                    (atCatalogue ? Item::getDataFromType(e.item).price() : game.globalItemPrice(e.item)) * e.amount;
        // The value comes first in the pair so that the sort runs from poorest to richest, with
        // ties in order of town number. A town without works counts as 0 and lands at the front.
        out.push_back({value / town->population, town->type});
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Drops the town numbers for the median, minimum and maximum.
std::vector<double> figuresOf(const std::vector<std::pair<double, int>>& perTown) {
    std::vector<double> out;
    for (const auto& [value, town] : perTown) out.push_back(value);
    return out;
}

// Prints one stage of the world; the stage name also prefixes each summary figure, so the stages
// can be told apart. It changes nothing in the game's prices, and listAll adds the table of all
// compared items.
void report(const GameData& game, const char* stage, bool listAll) {
    std::vector<Priced> priced;
    for (const auto& [item, price] : game.globalPrices) {
        const double catalogue = Item::getDataFromType(item).price();
        // Items with next to no catalogue price are skipped, since dividing by it would give a
        // meaningless or infinite ratio.
        if (!(catalogue > 0.01)) continue;
        priced.push_back({item, price, catalogue, price / catalogue, makersOf(game, item)});
    }
    std::printf("== %s\n", stage);
    if (listAll) {
        std::printf("item name                      global  catalogue  ratio\n");
        for (const Priced& p : priced)
            std::printf("%4d %-24s %10.2f %10.2f %6.2f\n", p.item, itemName(p.item).c_str(), p.global, p.catalogue,
                        p.ratio);
    }
    std::vector<Priced> worst = priced;
    // The logarithm weighs too dear and too cheap alike: ratios of 4 and 0.25 both score about
    // 1.39, while 0.2 scores 1.61 and ranks above them.
    std::sort(worst.begin(), worst.end(), [](const Priced& a, const Priced& b) {
        return std::abs(std::log(a.ratio)) > std::abs(std::log(b.ratio));
    });
    if (worst.size() > 20) worst.resize(20);
    std::printf("-- worst 20 (makers: town(its price))\n");
    for (const Priced& p : worst)
        std::printf("%4d %-24s %6.2f x  makers%s\n", p.item, itemName(p.item).c_str(), p.ratio, p.makers.c_str());

    std::vector<double> ratios;
    int inBand = 0, above6 = 0;
    // Starting values that the first ratio replaces. With no priced items they are printed as they
    // stand.
    double worstHigh = 0, worstLow = 1e300;
    for (const Priced& p : priced) {
        ratios.push_back(p.ratio);
        // Both ends of the band count as inside. A ratio of 4 is in neither tally, being over 3
        // but not over 6.
        inBand += p.ratio >= 0.5 && p.ratio <= 3;
        above6 += p.ratio > 6;
        worstHigh = std::max(worstHigh, p.ratio);
        worstLow = std::min(worstLow, p.ratio);
    }
    // The game's own measure of wealth, taken only where it is a finite number. The works figures
    // below are computed afresh from what the industries produce.
    std::vector<double> measured;
    for (const auto& town : game.Towns)
        if (town && town->active && !town->preset().storyOnly && std::isfinite(town->GDPperCapita))
            measured.push_back(town->GDPperCapita);
    const auto perTown = worksOutputPerHead(game, false);
    const std::vector<double> made = figuresOf(perTown);
    // The same output valued at catalogue prices, which shows how much of a town's wealth comes
    // from the derived prices and how much from the quantities made.
    const std::vector<double> atCatalogue = figuresOf(worksOutputPerHead(game, true));
    std::printf("-- %s poorest towns (works output per head):", stage);
    // The list is already sorted upwards, so its first eight are the poorest.
    for (std::size_t i = 0; i < perTown.size() && i < 8; ++i)
        std::printf(" %d:%.0f", perTown[i].second, perTown[i].first);
    std::printf("\n");
    std::printf("%s_price_ratio_median: %.2f x\n", stage, median(ratios));
    std::printf("%s_price_ratio_worst_high: %.2f x\n", stage, worstHigh);
    std::printf("%s_price_ratio_worst_low: %.3f x\n", stage, worstLow);
    std::printf("%s_price_ratio_in_band_0.5_3: %d of %zu items\n", stage, inBand, priced.size());
    std::printf("%s_price_ratio_above_6: %d items\n", stage, above6);
    std::printf("%s_food_average_price: %.4f euro/kcal\n", stage, GameData::foodAveragePrice);
    std::printf("%s_upper_body_clothing_average_price: %.1f euro\n", stage, GameData::upperBodyClothingAveragePrice);
    std::printf("%s_lower_body_clothing_average_price: %.1f euro\n", stage, GameData::lowerBodyClothingAveragePrice);
    std::printf("%s_shoes_average_price: %.1f euro\n", stage, GameData::shoesAveragePrice);
    std::printf("%s_hat_average_price: %.1f euro\n", stage, GameData::hatAveragePrice);
    std::printf("%s_average_gdp_per_capita: %.1f euro/day\n", stage, GameData::averageGDPperCapita);
    // min_element on an empty list returns its end, which must not be dereferenced. The medians
    // need no such guard.
    if (!made.empty()) {
        std::printf("%s_works_gdp_per_capita_min: %.1f euro/day\n", stage, *std::min_element(made.begin(), made.end()));
        std::printf("%s_works_gdp_per_capita_median: %.1f euro/day\n", stage, median(made));
        std::printf("%s_works_gdp_per_capita_max: %.1f euro/day\n", stage, *std::max_element(made.begin(), made.end()));
    }
    std::printf("%s_works_gdp_per_capita_at_catalogue_median: %.1f euro/day\n", stage, median(atCatalogue));
    if (!measured.empty()) {
        std::printf("%s_gdp_per_capita_min: %.1f euro/day\n", stage,
                    *std::min_element(measured.begin(), measured.end()));
        std::printf("%s_gdp_per_capita_median: %.1f euro/day\n", stage, median(measured));
        std::printf("%s_gdp_per_capita_max: %.1f euro/day\n", stage,
                    *std::max_element(measured.begin(), measured.end()));
    }
}

} // namespace

int main(int argc, char** argv) {
    // Text that is not a number reads as 0 years, and then no cycles are run.
    const double years = argc > 1 ? std::atof(argv[1]) : 3;
    CatalogueLoader::reload();
    Texts::fetch(1);
    // Both generators get a fixed seed before the world is built, so that runs can be compared
    // with each other.
    rt::Random::reseed(25);
    rt::SeededRandom::setSeed(25);
    GameData game(std::make_shared<rt::Container>(), nullptr);
    if (game.Towns.empty()) return 1;
    report(game, "creation", true);
    // Items start at the second argument, so the years must be given to list any: "3 174" prints
    // item 174 in each town that has a price for it.
    for (int i = 2; i < argc; ++i) {
        const int item = std::atoi(argv[i]);
        std::printf("-- %d %s by town:", item, itemName(item).c_str());
        for (const auto& town : game.Towns)
            if (town && town->prices.contains(item)) std::printf(" %d:%.2f", town->type, town->prices.at(item));
        std::printf("\n");
    }

    // A single round, because each one moves the world further on. Two cycles make a day: 3 years
    // give 2191.5, cut to 2191.
    const double ms = bench::medianMs(1, [&] { testing::runTownCycles(game, int(years * 365.25 * 2)); });
    report(game, "cycled", false);
    // The monthly refresh re-derives every price from the towns' new wealth.
    game.updateEconomy();
    // Read against the "cycled" report, this shows what the refresh alone changed, as no cycles
    // run in between.
    report(game, "rederived", true);
    std::printf("economy_balance_cycles: %.0f ms for %.1f years\n", ms, years);
    return 0;
}
