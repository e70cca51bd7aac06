// The town cycle alone over every town of a new world on the shipped presets: whatever the
// towns make, eat and sell off, their figures stay numbers a player could be shown.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Random.h"
#include "platform/core/SeededRandom.h"
#include "platform/display/Container.h"
#include "world_cycles.h"

namespace q2 {
namespace {

bool inRange(double v) { return std::isfinite(v) && v >= 0; }

// Half a game year here; the benchmark runs fifty.
TEST(TownStageWorld, EveryTownsFiguresStayInRangeForHalfAYear) {
    ASSERT_TRUE(CatalogueLoader::reload().empty());
    rt::Random::reseed(25);
    rt::SeededRandom::setSeed(25);
    GameData game(std::make_shared<rt::Container>(), nullptr);
    std::vector<double> startPopulation(game.Towns.size(), 0);
    for (std::size_t i = 0; i < game.Towns.size(); ++i)
        if (game.Towns[i]) startPopulation[i] = game.Towns[i]->population;
    testing::runTownCycles(game, 365);

    std::vector<double> perHead;
    double largestStack = 0;
    for (const auto& town : game.Towns) {
        if (!town || !town->active) continue;
        SCOPED_TRACE("town " + std::to_string(town->type));
        EXPECT_TRUE(inRange(town->money)) << town->money;
        EXPECT_TRUE(inRange(town->population)) << town->population;
        EXPECT_TRUE(inRange(town->unemployed)) << town->unemployed;
        // Half a year moves a town by a handful of people, never by a share of itself.
        const double start = startPopulation[std::size_t(town->type)];
        EXPECT_GE(town->population, start * 0.9) << "from " << start;
        EXPECT_LE(town->population, start * 1.1 + 5) << "from " << start;
        EXPECT_LE(town->unemployed, town->population);
        for (const auto& [item, price] : town->prices) EXPECT_TRUE(inRange(price)) << "base price of " << item;
        for (const auto& stack : town->stock) {
            EXPECT_TRUE(inRange(stack->_amount)) << "stock of " << stack->type;
            EXPECT_TRUE(inRange(game.calculatePrice(*town, stack->type, 1, true))) << "price of " << stack->type;
            largestStack = std::max(largestStack, stack->_amount);
        }
        for (const auto& carried : town->incompleteProduction) EXPECT_TRUE(inRange(carried.amount));
        EXPECT_EQ(town->historicalData.size(), 60u);
        // Euro a day per head: the range the towns' wealth is measured against.
        EXPECT_TRUE(inRange(town->GDPperCapita) && town->GDPperCapita < 750) << town->GDPperCapita;
        perHead.push_back(town->GDPperCapita);
    }
    ASSERT_FALSE(perHead.empty());
    std::sort(perHead.begin(), perHead.end());
    EXPECT_GE(perHead[perHead.size() / 2], 120);
    EXPECT_LE(perHead[perHead.size() / 2], 750);
    double money = 0;
    for (const auto& town : game.Towns)
        if (town && town->active) money += town->money;
    std::printf("towns %zu, GDP per head min %.1f median %.1f max %.1f euro a day, money %.0f, largest stack %.0f\n",
                perHead.size(), perHead.front(), perHead[perHead.size() / 2], perHead.back(), money, largestStack);
}

} // namespace
} // namespace q2
