/*
 * Checks how a battlefield gets its obstacles and what they do to its path grid. A field takes
 * either a given list of placements or, with none, a random set, and each kind's fill squares are
 * offsets from the obstacle's position. The tests compare those squares with the cells of ASMap,
 * where 1 is blocked and 0 is free. The search for a free spot, the table of kinds and the
 * loader's messages for bad rows are covered as well.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "Data/BattleScenery.h"
#include "IsoEngine/battle/BattleField.h"
#include "platform/core/Random.h"

namespace q2 {
namespace {

using Layout = std::shared_ptr<std::vector<ObstaclePlacement>>;

class BattleObstacles : public ::testing::Test {
protected:
    void SetUp() override { rt::Random::reseed(204); }
    // Draws that a test injected but did not use up would otherwise be taken by the next test.
    void TearDown() override { rt::Random::clearInjectedDraws(); }
    // A null layout asks for random obstacles, while an empty list asks for none, so the two must
    // not be swapped.
    static std::shared_ptr<BattleField> field(int w, int h, Layout layout = nullptr) {
        return std::make_shared<BattleField>(640, 445, w, h, layout);
    }
};

TEST_F(BattleObstacles, AGivenListEvenAnEmptyOneGetsNoRandomObstacles) {
    EXPECT_TRUE(field(50, 50, std::make_shared<std::vector<ObstaclePlacement>>())->obstacles.empty());
    auto f = field(50, 50, std::make_shared<std::vector<ObstaclePlacement>>(1, ObstaclePlacement{21, 10, 10}));
    ASSERT_EQ(f->obstacles.size(), 1u);
    for (const auto& fill : Obstacle::row(21)->fillSquares)
        EXPECT_EQ(f->ASMap->cell(int(10 + fill.x), int(10 + fill.y)), 1);
}

TEST_F(BattleObstacles, RandomObstaclesNeverTouchNorTheBorderAndOnlyHighOnesBlock) {
    for (int seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        rt::Random::reseed(std::uint64_t(seed));
        auto f = field(100, 100);
        EXPECT_GE(f->obstacles.size(), 1u);
        EXPECT_LE(f->obstacles.size(), 200u);
        // Maps each covered square to the index of its obstacle, so that neighbouring squares can
        // be checked for a different owner.
        std::map<std::pair<int, int>, std::size_t> owner;
        for (std::size_t i = 0; i < f->obstacles.size(); ++i) {
            const auto& o = f->obstacles[i];
            const ObstacleType* t = Obstacle::row(o.type);
            ASSERT_TRUE(t);
            EXPECT_GE(o.type, 2);
            EXPECT_LE(o.type, 31);
            for (const auto& fill : t->fillSquares) {
                const int x = int(o.x + fill.x), y = int(o.y + fill.y);
                // On a field of 100 the squares run from 0 to 99, so 1 to 98 keeps the outermost
                // ring free.
                EXPECT_TRUE(x >= 1 && y >= 1 && x <= 98 && y <= 98) << x << ", " << y;
                // Obstacles of elevation 1 are placed but can be walked over, so their cells stay
                // 0.
                EXPECT_EQ(f->ASMap->cell(x, y), t->elevation > 1 ? 1 : 0);
                owner[{x, y}] = i;
            }
        }
        for (const auto& [sq, i] : owner)
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    // All eight neighbours count, diagonals too. Squares of two obstacles at x =
                    // 10 and x = 11 in one row would fail, while 10 and 12 leave the needed gap.
                    const auto other = owner.find({sq.first + dx, sq.second + dy});
                    if (other != owner.end()) {
                        EXPECT_EQ(other->second, i) << "obstacles touch";
                    }
                }
    }
}

TEST_F(BattleObstacles, AnObstacleWithNoRoomIsLeftOut) {
    rt::Random::injectDraws({0.99}); // one obstacle on a 2 x 2 field, where none fits
    // With the border kept free, the usable squares would run from 1 to 0, an empty range, so the
    // obstacle is dropped and the grid stays untouched.
    auto f = field(2, 2);
    EXPECT_TRUE(f->obstacles.empty());
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y) EXPECT_EQ(f->ASMap->cell(x, y), 0);
}

TEST_F(BattleObstacles, FreeSpotsAreFoundRingByRing) {
    auto f = field(20, 20, std::make_shared<std::vector<ObstaclePlacement>>());
    // A free start is its own answer, before any ring is searched.
    EXPECT_EQ(f->findFreeSpot(5, 5)->x, 5);
    f->ASMap->setCell(5, 5, 1);
    const auto first = f->findFreeSpot(5, 5);
    ASSERT_TRUE(first);
    // Ring 1 has eight free squares here, and the corner with the lowest x and y is the first
    // taken.
    EXPECT_EQ(first->x, 4);
    EXPECT_EQ(first->y, 4);
    // Ring 3 reaches at most 4.24 squares, so a distance of 5 is first met on ring 4.
    f->ASMap->setCell(10, 10, 1);
    const auto far = f->findFreeSpot(10, 10, 5);
    ASSERT_TRUE(far);
    // The larger of the two offsets is the ring's number, while the minimum distance is measured
    // in a straight line, so (4, 3) from the centre would already reach 5.
    EXPECT_EQ(std::max(std::abs(far->x - 10), std::abs(far->y - 10)), 4);
    EXPECT_GE(std::hypot(far->x - 10, far->y - 10), 5);
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y) f->ASMap->setCell(x, y, 1);
    // On a full grid the search has to end with an empty result.
    EXPECT_FALSE(f->findFreeSpot(5, 5));
}

TEST_F(BattleObstacles, BadPlacementsAreSkippedInsteadOfWrittenPastTheGrid) {
    auto layout = std::make_shared<std::vector<ObstaclePlacement>>();
    // Only the square at (49, 49) is on the grid, and it is still marked although the rest of the
    // boulder is left out.
    layout->push_back({21, 49, 49}); // a 2 x 2 boulder whose far squares lie outside
    layout->push_back({98, 5, 5}); // no such kind
    auto f = field(50, 50, layout);
    EXPECT_EQ(f->ASMap->cell(49, 49), 1);
    // The grid must keep its size: a write to index 50 would lie past the end of both the columns
    // and the cells.
    EXPECT_EQ(f->ASMap->Map.size(), 50u);
    EXPECT_EQ(f->ASMap->Map[49].size(), 50u);
    EXPECT_EQ(f->ASMap->cell(5, 5), 0);
}

TEST_F(BattleObstacles, TheKindsAreDesertSceneryAndTheFixedLayoutsLieInTheirFields) {
    for (int t = 2; t <= 37; ++t) {
        const ObstacleType* row = Obstacle::row(t);
        ASSERT_TRUE(row) << t;
        // Kinds 2 to 10 have elevation 1, 11 to 20 have 2, and 21 to 31 have 3. From 32 on only
        // the existence of the row is checked.
        const double expected = t <= 10 ? 1 : t <= 20 ? 2 : 3;
        if (t <= 31) {
            EXPECT_EQ(row->elevation, expected) << t;
        }
    }
    struct Fixed {
        int type;
        double x, y, field;
    };
    // The scripted battles' own pieces: the hut, the camp, the walls.
    std::vector<Fixed> fixed{{32, 36, 40, 70}, {36, 35, 35, 70}};
    // Eight pieces form a ring around (38, 38), 15 squares out along the axes and 11 by 11 on the
    // diagonals.
    for (auto [x, y] : {std::pair{38, 23}, {49, 27}, {53, 38}, {49, 49}, {38, 53}, {27, 49}, {23, 38}, {27, 27}})
        fixed.push_back({35, double(x), double(y), 70});
    for (auto [x, y] : {std::pair{41, 23}, {57, 34}, {95, 59}, {57, 67}, {37, 81}})
        fixed.push_back({33, double(x), double(y), 100});
    for (auto [x, y] : {std::pair{78, 31}, {12, 45}, {35, 56}, {68, 55}})
        fixed.push_back({32, double(x), double(y), 100});
    for (auto [x, y] : {std::pair{54, 51}, {68, 51}, {40, 51}, {54, 61}, {54, 41}})
        fixed.push_back({37, double(x), double(y), 100});
    for (const auto& row : BattleScenery::rows())
        fixed.push_back({row.type, row.x, row.y, row.field == "C" ? 100.0 : 70.0});
    for (const Fixed& f : fixed)
        for (const auto& fill : Obstacle::row(f.type)->fillSquares) {
            // Unlike random obstacles, these may cover border squares; they only have to stay
            // between 0 and the field's side less one.
            const double x = f.x + fill.x, y = f.y + fill.y;
            EXPECT_TRUE(x >= 0 && y >= 0 && x < f.field && y < f.field) << f.type << " at " << f.x << ", " << f.y;
        }
}

TEST_F(BattleObstacles, ABadRowNamesItsFileAndRow) {
    const auto dir = std::filesystem::path(Q2_TEST_OUT) / "battle";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "obstacles.json").string();
    struct Case {
        const char* row;
        const char* says;
    };
    // Each row departs from a valid one in a single point, so exactly one problem is expected for
    // it.
    const Case cases[] = {
        {R"({"elevation": 2})", "missing key \"fillSquares\""},
        {R"({"elevation": 9, "fillSquares": [{"x": 0, "y": 0}]})", "bad value for \"elevation\""},
        {R"({"elevation": 2, "fillSquares": []})", "\"fillSquares\" is empty"},
        {R"({"elevation": 2, "fillSquares": [{"x": 0.5, "y": 0}]})", "bad value for \"fillSquares\""},
        {R"({"elevation": 2, "fillSquares": [{"x": 0, "y": 0}], "colour": 3})", "unknown key \"colour\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // The stream is a temporary that closes at the end of this statement, which puts the text
        // on disk before the load below reads it.
        std::ofstream(path) << R"({"rows": {"4": )" << c.row << "}}";
        std::vector<std::string> problems;
        const auto table = Obstacle::load(path, problems);
        EXPECT_TRUE(table.empty());
        // This has to be an assertion that stops the test, since the next lines read problems[0].
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("obstacles.json row 4"), std::string::npos) << problems[0];
        EXPECT_NE(problems[0].find(c.says), std::string::npos) << problems[0];
    }
}

} // namespace
} // namespace q2
