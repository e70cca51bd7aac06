/*
 * Checks the statistics page of a town, from the text of single figures up to the table, the
 * charts and the buttons that switch between them. The formatting tests call static functions and
 * need no game. The others enter town 15 on page 2 and compare the screen with the town's own
 * data. Changes made to the town before entering show at once, while later ones are followed by
 * setScreen.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Interface/EngineText.h"
#include "Interface/ScrollableArea.h"
#include "IsoEngine/economy/ConsProdGraph.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/game/world_cycles.h"
#include "platform/text/TextUtil.h"
#include "town_fixture.h"

namespace q2::testing {
namespace {

using TownStats = TownScreen;

TEST(TownStatsFigures, AFigureShowsOneDecimalAtMostAndADashForNone) {
    struct Case {
        double value;
        const char* shown;
    };
    // The dash is for zero itself: 0.04 rounds to one decimal as 0 but still shows a digit.
    // 1234.56 shows both the rounding and the thousands separator.
    for (const Case c :
         {Case{0, "-"}, Case{0.04, "0"}, Case{12.50, "12.5"}, Case{3.0, "3"}, Case{1234.56, "1,234.6"}, Case{-2, "-2"}})
        EXPECT_EQ(TownMode::statsFigure(c.value), c.shown) << c.value;
}

TEST(TownStatsFigures, ABalanceCarriesItsSignUnlessItShowsAsNothing) {
    struct Case {
        double production, consumption;
        const char* shown;
    };
    // The sign follows the rounded difference: 2.04 - 2 is 0.04 and shows as 0 without a plus, and
    // the reverse must not become -0.
    for (const Case c : {Case{5, 2, "+3"}, Case{2, 2, "0"}, Case{2, 5, "-3"}, Case{2.04, 2, "0"}, Case{2, 2.04, "0"},
                         Case{0, 0.5, "-0.5"}})
        EXPECT_EQ(TownMode::statsBalance(c.production, c.consumption), c.shown)
            << c.production << " - " << c.consumption;
}

TEST_F(TownStats, TheTableHasARowForEachCategoryThenEachProduct) {
    auto screen = enter(15, 2);
    const Town& town = *game->Towns[15];
    const ConsProdSummary& summary = town.getConsumptionProduction();
    ASSERT_FALSE(summary.productsList.empty());
    const auto& rows = screen->statsTable->contentList;
    ASSERT_EQ(rows.size(), summary.categoryProducts.size() + summary.productsList.size());
    EXPECT_DOUBLE_EQ(rows[0].y, 10);
    EXPECT_DOUBLE_EQ(rows[1].y, 30);
    const auto cell = [&](std::size_t row, int column) {
        // Each row is a container whose children are its columns. The casts are not checked, so a
        // column of another type would crash the test rather than fail it.
        auto holder = std::dynamic_pointer_cast<rt::Container>(rows[row].item);
        return std::dynamic_pointer_cast<EngineText>(holder->getChildAt(column))->text();
    };
    EXPECT_EQ(cell(0, 0), "FOOD"); // the first category by name
    // A product the town only uses shows a dash for what it makes.
    for (std::size_t i = 0; i < summary.productsList.size(); ++i) {
        const ProductBalance& p = summary.productsList[i];
        // Product rows follow all the category rows: with five categories, product 0 would be row
        // 5.
        const std::size_t row = summary.categoryProducts.size() + i;
        EXPECT_EQ(cell(row, 1), TownMode::statsFigure(p.production));
        EXPECT_EQ(cell(row, 3), TownMode::statsBalance(p.production, p.consumption));
        // size() counts bytes, not characters, so 19 characters of up to two bytes allow 38.
        EXPECT_LE(cell(row, 0).size(), 19u * 2); // cut to 19 characters (a few of two bytes)
    }
    EXPECT_EQ(screen->populationText->text(), "POPULATION: " + rt::numberToString(town.population));
    EXPECT_EQ(screen->wealthText->text(), "WEALTH PER HEAD: 0.00"); // before the first town cycle
}

TEST_F(TownStats, ThePlayersChartButtonShowsOnlyWhileThePlayerOwnsWorksThere) {
    Town& town = *game->Towns[15];
    town.playersIndustries.push_back(std::make_shared<Industry>(3, 2, &town));
    auto screen = enter(15, 2);
    EXPECT_TRUE(screen->statsButtons[2]->visible);
    click({120, 106}); // button 2
    EXPECT_EQ(screen->statsScreen, 2);
    EXPECT_TRUE(screen->statsViews[2]->visible);
    EXPECT_TRUE(screen->statsButtonFrames[2]->visible);
    EXPECT_FALSE(screen->statsViews[0]->visible);

    town.playersIndustries.clear(); // the last one sold
    // The refresh must hide the button and also leave the view it opened, falling back to view 0.
    screen->setScreen();
    EXPECT_FALSE(screen->statsButtons[2]->visible);
    EXPECT_EQ(screen->statsScreen, 0);
    EXPECT_TRUE(screen->statsViews[0]->visible);

    click({540, 80}); // button 1
    EXPECT_EQ(screen->statsScreen, 1);
    EXPECT_TRUE(screen->statsViews[1]->visible);
    EXPECT_FALSE(screen->statsButtonFrames[0]->visible);
}

TEST_F(TownStats, ChartsWithoutTwoPointsOfHistorySayTheyHaveNoData) {
    // Cleared before entering, so the charts are built from an empty history.
    game->Towns[15]->historicalData.clear();
    auto screen = enter(15, 2);
    screen->clickOnStatsButton(1);
    EXPECT_TRUE(screen->recentDataGraph->noDataText->visible);
    EXPECT_TRUE(screen->playersGraph->noDataText->visible);
}

TEST_F(TownStats, PicturesOfTheTableAndTheChart) {
    // Thirty cycles give the chart enough history to draw a line.
    runTownCycles(*game, 30);
    auto screen = enter(15, 2);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("town_stats.png")));
    click({540, 80});
    runner.step();
    EXPECT_FALSE(screen->recentDataGraph->noDataText->visible);
    ASSERT_TRUE(runner.save(outPath("town_stats_chart.png")));
}

} // namespace
} // namespace q2::testing
