// The shipped world's economy at creation: the prices the towns derive from what their works
// cost stay near the catalogue, and the towns are as rich as the wealth factor is made for. A
// content change that sends a heavy input on a long haul, or leaves a chain without a maker,
// fails here.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Random.h"
#include "platform/core/SeededRandom.h"
#include "platform/display/Container.h"
#include "world_cycles.h"

namespace q2 {
namespace {

struct Band {
    double low, high;
};

// Herds make meat, milk, hides, wool and tallow at once, a refinery fuel and a little grease,
// and the derivation charges each output a share of the cost by its catalogue price, whatever
// amount of it comes out: within one works every output's price stands to its catalogue price
// in inverse proportion to its amount, so no catalogue price can narrow the spread. A goat herd
// gives 97 times as much milk as tallow, a cattle herd twelve times as much milk as hides, a
// refinery twelve times as much fuel as grease: with the milk and the fuel in their band, these
// by-products cannot be.
const std::map<int, Band> byProducts{{78, {0.5, 15}}, {79, {0.5, 20}}, {87, {0.5, 15}}, {186, {0.5, 30}}};
constexpr Band usual{0.3, 3.5};

// In a new world and three years in, these cannot come within a factor of three of the
// catalogue either: the turbans' fixed price of 40 is below what a hatter's wages and yarn alone
// come to at the towns' price rule (three times cost), and the grubs' fixed price of 30 above
// three times what a farm's forage, water and wages cost. The trousers' fixed price of 80 is
// below what a tailor's three pieces of cloth, power and wages cost for one, and a face wrap
// is a ninth of twelve pieces of cloth, which at cloth's catalogue price alone come to 2.8 times
// the wrap's price before tax and wages. Goat cheese stands a little above the band, with the
// goat milk it is made of. Mutton comes out of the sheep herds with their wool, so three years
// in its price follows how those herds grew: 2.3 times the catalogue on the shipped world, 3.2
// on one that differs only by the random draws of one more place in a town.
const std::map<int, Band> notInBand{{45, {0.25, 3}}, {58, {0.5, 25}}, {59, {0.5, 25}}, {60, {0.5, 25}},
                                    {85, {0.5, 4}},  {96, {0.5, 5}},  {109, {0.5, 4}}, {110, {0.5, 4}},
                                    {111, {0.5, 4}}, {115, {0.5, 4}}};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class EconomyBalance : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(CatalogueLoader::reload().empty());
        rt::Random::reseed(25);
        rt::SeededRandom::setSeed(25);
        game = new GameData(std::make_shared<rt::Container>(), nullptr);
    }
    static void TearDownTestSuite() { delete game; }

    // What a town's works make in a day at global prices, per inhabitant.
    static double worksOutputPerHead(const Town& town) {
        double value = 0;
        for (const auto& industry : town.industries)
            for (const auto& e : industry->production()) value += game->globalItemPrice(e.item) * e.amount;
        return value / town.population;
    }

    static std::vector<const Town*> livedInTowns() {
        std::vector<const Town*> out;
        for (const auto& town : game->Towns)
            if (town && town->active && !town->preset().storyOnly && town->population > 0) out.push_back(town.get());
        return out;
    }

    static GameData* game;
};

GameData* EconomyBalance::game = nullptr;

TEST_F(EconomyBalance, EveryDerivedPriceStaysNearItsCataloguePrice) {
    std::vector<double> ratios;
    for (const auto& [item, price] : game->globalPrices) {
        const double catalogue = Item::getDataFromType(item).price();
        if (!(catalogue > 0.01)) continue; // story goods
        const double ratio = price / catalogue;
        const auto special = byProducts.find(item);
        const auto open = notInBand.find(item);
        const Band band = special != byProducts.end() ? special->second
                          : open != notInBand.end()   ? open->second
                                                      : usual;
        EXPECT_GE(ratio, band.low) << "item " << item << ": " << price << " against " << catalogue;
        EXPECT_LE(ratio, band.high) << "item " << item << ": " << price << " against " << catalogue;
        ratios.push_back(ratio);
    }
    ASSERT_FALSE(ratios.empty());
    const double middle = median(ratios);
    EXPECT_GE(middle, 0.7);
    EXPECT_LE(middle, 1.5);
}

// What a player meets a few years in: the towns' works have grown and shrunk and the monthly
// refresh has re-derived every price from them.
TEST_F(EconomyBalance, AfterThreeYearsEveryPriceIsStillWithinAFactorOfTwoOrThreeOfTheCatalogue) {
    // The world and the years the balance bench runs, so its listing shows what fails here.
    rt::Random::reseed(25);
    rt::SeededRandom::setSeed(25);
    GameData later(std::make_shared<rt::Container>(), nullptr);
    testing::runTownCycles(later, int(3 * 365.25 * 2));
    later.updateEconomy();
    constexpr Band met{0.5, 3};
    int priced = 0;
    for (const auto& [item, price] : later.globalPrices) {
        const double catalogue = Item::getDataFromType(item).price();
        if (!(catalogue > 0.01)) continue; // story goods
        const auto special = byProducts.find(item);
        const auto open = notInBand.find(item);
        const Band band = special != byProducts.end() ? special->second : open != notInBand.end() ? open->second : met;
        EXPECT_GE(price / catalogue, band.low) << "item " << item << ": " << price << " against " << catalogue;
        EXPECT_LE(price / catalogue, band.high) << "item " << item << ": " << price << " against " << catalogue;
        ++priced;
    }
    EXPECT_GT(priced, 0);
}

TEST_F(EconomyBalance, TheCategoryAveragesArePricesAPlayerWouldPay) {
    // A day's food (about 1600 kcal) for a few days' wages at most, clothing for tens to hundreds.
    EXPECT_GT(GameData::foodAveragePrice, 0.01);
    EXPECT_LT(GameData::foodAveragePrice, 0.2);
    for (const double average : {GameData::upperBodyClothingAveragePrice, GameData::lowerBodyClothingAveragePrice,
                                 GameData::shoesAveragePrice, GameData::hatAveragePrice}) {
        EXPECT_GT(average, 10);
        EXPECT_LT(average, 1000);
    }
}

// The wealth factor reads 150 to 750 euro a day per head; the vault and the trader's post are
// poor by design, and no town is so rich that it leaves the range.
TEST_F(EconomyBalance, TownsMakeWhatTheWealthFactorIsMadeFor) {
    std::vector<double> perHead;
    for (const Town* town : livedInTowns()) {
        const double v = worksOutputPerHead(*town);
        EXPECT_GT(v, 20) << "town " << town->type;
        EXPECT_LT(v, 750) << "town " << town->type;
        perHead.push_back(v);
    }
    ASSERT_FALSE(perHead.empty());
    const double middle = median(perHead);
    EXPECT_GE(middle, 150);
    EXPECT_LE(middle, 750);
}

// A week of cycles measures the towns' own product: what the works really made from their stock.
TEST_F(EconomyBalance, AWeekOfCyclesMeasuresAProductInTheSameRange) {
    GameData week(std::make_shared<rt::Container>(), nullptr);
    testing::runTownCycles(week, 14);
    std::vector<double> perHead;
    for (const auto& town : week.Towns)
        if (town && town->active && !town->preset().storyOnly && town->population > 0) {
            EXPECT_LT(town->GDPperCapita, 750) << "town " << town->type;
            perHead.push_back(town->GDPperCapita);
        }
    ASSERT_FALSE(perHead.empty());
    const double middle = median(perHead);
    EXPECT_GE(middle, 120);
    EXPECT_LE(middle, 750);
}

} // namespace
} // namespace q2
