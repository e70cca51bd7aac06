/*
 * Exercises the sparse grid of map squares and the visibility of towns and their locations. The
 * grid tests write through setSquareValue or setGroupProbabilitiesArea and read back through the
 * getters or the chances helper, covering negative indexes, absent cells, repeated entries and
 * overlapping areas. The last test builds the same two towns in free play and in story mode and
 * compares what is shown.
 */
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {
namespace {

// Every chance of one caravan type in the grid, by cell.
std::map<std::pair<int, int>, double> chances(const GameData& game, int type) {
    // Cells without an entry for the type are left out, while an entry of 0 is kept, so the size
    // of the result tells how far an area was written.
    std::map<std::pair<int, int>, double> out;
    for (const auto& [sx, column] : game.Squares)
        for (const auto& [sy, cell] : column)
            if (auto it = cell.GroupProbabilities.find(type); it != cell.GroupProbabilities.end())
                out[{sx, sy}] = it->second;
    return out;
}

TEST(SquaresGrid, CellsAreMadeOnFirstWriteAtAnyIndex) {
    GameData game;
    EXPECT_TRUE(game.getSquareTowns(-3, -7).empty());
    EXPECT_TRUE(game.getSquareGroupProbabilities(-3, -7).empty());
    EXPECT_TRUE(game.getSquareCaravans(-3, -7).empty());
    EXPECT_TRUE(game.Squares.empty()); // reading made no cell

    game.setSquareValue(-3, -7, "town", 12);
    game.setSquareValue(-3, -7, "town", 12); // appends without checking
    game.setSquareValue(4, -7, "group", 2, 0.3);
    EXPECT_EQ(game.getSquareTowns(-3, -7), (std::vector<int>{12, 12}));
    // The same two indexes swapped must find nothing, which shows that column and row are not
    // mixed up.
    EXPECT_TRUE(game.getSquareTowns(-7, -3).empty());
    EXPECT_EQ(game.getSquareGroupProbabilities(4, -7), (std::map<int, double>{{2, 0.3}}));
    // This cell exists through its group chance alone, and its town list is still empty.
    EXPECT_TRUE(game.getSquareTowns(4, -7).empty());
}

TEST(SquaresGrid, CaravansComeAndGo) {
    ASSERT_TRUE(CatalogueLoader::reload().empty());
    GameData game;
    auto first = std::make_shared<Caravan>(), second = std::make_shared<Caravan>();
    game.setSquareValue(0, -1, "addcaravan", first);
    game.setSquareValue(0, -1, "addcaravan", second);
    game.setSquareValue(0, -1, "addcaravan", first);

    // The list holds first, second, first at this point. Removing one occurrence from the front
    // leaves second, first; removing all of them would leave only second.
    game.setSquareValue(0, -1, "removecaravan", first); // its first occurrence only
    EXPECT_EQ(game.getSquareCaravans(0, -1), (std::vector<std::shared_ptr<Caravan>>{second, first}));
    game.setSquareValue(0, -1, "removecaravan", std::make_shared<Caravan>()); // not listed
    game.setSquareValue(5, 5, "removecaravan", second); // not in that cell
    EXPECT_EQ(game.getSquareCaravans(0, -1), (std::vector<std::shared_ptr<Caravan>>{second, first}));
    EXPECT_TRUE(game.getSquareCaravans(5, 5).empty());
}

TEST(SquaresGrid, AGroupAreaFallsOffOverItsDisc) {
    GameData game;
    // The centre is cell (-1, 3), the type 7, the peak 0.5 and the radius 2. The chance falls in a
    // straight line with distance, 0.5 * (1 - d / 2): one cell away it is 0.25, and at distance 2
    // it is an entry of 0.
    game.setGroupProbabilitiesArea(-1, 3, 7, 0.5, 2);
    const double diagonal = 0.5 * (1 - std::sqrt(2.0) / 2); // about 0.146
    const std::map<std::pair<int, int>, double> once{
        {{-3, 3}, 0},    {{-2, 2}, diagonal}, {{-2, 3}, 0.25}, {{-2, 4}, diagonal}, {{-1, 1}, 0},
        {{-1, 2}, 0.25}, {{-1, 3}, 0.5},      {{-1, 4}, 0.25}, {{-1, 5}, 0},        {{0, 2}, diagonal},
        {{0, 3}, 0.25},  {{0, 4}, diagonal},  {{1, 3}, 0},
    };
    const auto laid = chances(game, 7);
    ASSERT_EQ(laid.size(), once.size()); // nothing beyond the disc
    for (const auto& [cell, p] : once) EXPECT_NEAR(laid.at(cell), p, 1e-12);

    // A second area combines with the first as independent chances, 1 - (1 - p) * (1 - q), and not
    // as a sum. The centre becomes 1 - 0.5 * 0.5 = 0.75 and its neighbour 1 - 0.75 * 0.75 =
    // 0.4375, so overlaps never push a chance past 1.
    game.setGroupProbabilitiesArea(-1, 3, 7, 0.5, 2);
    const auto twice = chances(game, 7);
    EXPECT_DOUBLE_EQ(twice.at({-1, 3}), 0.75);
    EXPECT_DOUBLE_EQ(twice.at({0, 3}), 0.4375);
    EXPECT_EQ(twice.at({1, 3}), 0);
    EXPECT_TRUE(chances(game, 8).empty());
}

TEST(SquaresGrid, OverlappingAreasDoNotDependOnTheirOrder) {
    GameData ab, ba;
    ab.setGroupProbabilitiesArea(0, 0, 1, 0.6, 3);
    ab.setGroupProbabilitiesArea(2, 1, 1, 0.9, 2);
    ba.setGroupProbabilitiesArea(2, 1, 1, 0.9, 2);
    ba.setGroupProbabilitiesArea(0, 0, 1, 0.6, 3);
    const auto a = chances(ab, 1), b = chances(ba, 1);
    ASSERT_EQ(a.size(), b.size());
    // The order of the products changes the rounding, so the cells are compared with a tolerance.
    for (const auto& [cell, p] : a) EXPECT_NEAR(b.at(cell), p, 1e-12);
}

TEST(SquaresGrid, EliminatingAGroupTypeClearsItEverywhere) {
    GameData game;
    game.setGroupProbabilitiesArea(0, 0, 1, 0.6, 2);
    game.setSquareValue(9, 9, "group", 2, 0.4);
    game.eliminateAllRandomGroups(1);
    // Cells may keep an entry for the eliminated type as long as it is 0.
    for (const auto& [cell, p] : chances(game, 1)) EXPECT_EQ(p, 0);
    EXPECT_EQ(game.getSquareGroupProbabilities(9, 9).at(2), 0.4);
}

TEST(LocationsVisibility, FreePlayHidesStoryTownsAndCharacters) {
    ASSERT_TRUE(CatalogueLoader::reload().empty());
    // Builds one story-only town and one plain town, the latter with a location of category 1 and
    // one of category 3. Both games get identical towns, so differences come from storyMode alone.
    auto build = [](GameData& game) {
        TownPreset story, plain;
        story.storyOnly = true;
        plain.noPeopleToHire = story.noPeopleToHire = true;
        TownLocationPreset shop, character;
        shop.category = 1;
        character.category = 3;
        plain.locations = {shop, character};
        game.Towns.push_back(nullptr); // town numbers start at 1
        game.Towns.push_back(std::make_shared<Town>(1, &game, story));
        game.Towns.push_back(std::make_shared<Town>(2, &game, plain));
    };

    GameData free;
    build(free);
    free.setLocationsVisibility();
    EXPECT_FALSE(free.Towns[1]->active);
    EXPECT_TRUE(free.Towns[2]->active);
    // Hidden locations stay in the list and only lose their visible flag, so their indexes do not
    // shift.
    ASSERT_EQ(free.Towns[2]->locations.size(), 2u);
    EXPECT_TRUE(free.Towns[2]->locations[0].visible);
    EXPECT_FALSE(free.Towns[2]->locations[1].visible);

    GameData story;
    build(story);
    // The mode has to be set before the call, which reads it to decide what is shown.
    story.storyMode = true;
    story.setLocationsVisibility();
    EXPECT_TRUE(story.Towns[1]->active);
    EXPECT_TRUE(story.Towns[2]->locations[1].visible);
}

} // namespace
} // namespace q2
