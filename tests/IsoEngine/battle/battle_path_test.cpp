/*
 * Checks the path search on the battle grid and what a battlefield makes of its result. AStarMap
 * finds a path in steps along the axes, and convertAStoPath turns it into marks that depend on the
 * acting character's AP and leg wound. The field tests share a 5 x 5 board without obstacles and
 * one actor in its middle. Exact orders are compared on purpose, since a change in how ties are
 * broken would alter the routes while keeping their length.
 */
#include "IsoEngine/battle/battle_fixture.h"

namespace q2 {
namespace {

using testing::BattleScreen;
using Squares = std::vector<std::pair<int, int>>;

Squares squaresOf(const std::vector<PointRecord>& path) {
    Squares out;
    for (const PointRecord& p : path) out.emplace_back(int(p.x), int(p.y));
    return out;
}

TEST(BattlePath, TiesBetweenEquallyShortPathsFollowTheOpenListOrder) {
    struct Case {
        int sx, sy, gx, gy;
        Squares blocked, expected;
    };
    // The start is left out of a path and the goal is included. Six paths of four steps join (0,
    // 0) and (2, 2), but only one is accepted, and the way back crosses the same squares. In the
    // last case the wall turns a distance of two into six steps.
    const Case cases[] = {
        {0, 0, 2, 2, {}, {{0, 1}, {0, 2}, {1, 2}, {2, 2}}},
        {2, 2, 0, 0, {}, {{1, 2}, {0, 2}, {0, 1}, {0, 0}}},
        {2, 2, 4, 1, {}, {{3, 2}, {4, 2}, {4, 1}}},
        {0, 0, 2, 0, {{1, 0}, {1, 1}}, {{0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}}},
    };
    AStarMap map(5, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sx) + "," + std::to_string(c.sy) + " -> " + std::to_string(c.gx) + "," +
                     std::to_string(c.gy));
        // One map serves all cases, so the walls of the previous case are cleared first.
        for (auto& column : map.Map) std::fill(column.begin(), column.end(), 0.0);
        for (auto [x, y] : c.blocked) map.setCell(x, y, 1);
        const auto path = map.findPath(c.sx, c.sy, c.gx, c.gy);
        ASSERT_TRUE(path);
        EXPECT_EQ(squaresOf(*path), c.expected);
    }
}

TEST(BattlePath, UnreachableOrBlockedGoalsGiveNoPathAndTheStartIsNeverTested) {
    AStarMap map(5, 5);
    map.setCell(0, 0, 1); // the walker on its own square
    ASSERT_TRUE(map.findPath(0, 0, 0, 0));
    // An empty path means that the walker is already there, whereas no path at all means that the
    // goal cannot be reached.
    EXPECT_TRUE(map.findPath(0, 0, 0, 0)->empty()) << "start is the goal";
    EXPECT_TRUE(map.findPath(0, 0, 1, 0)) << "a blocked start square still walks";
    map.setCell(4, 4, 1);
    EXPECT_FALSE(map.findPath(0, 0, 4, 4)) << "blocked goal";
    // (2, 2) walled in.
    for (auto [x, y] : Squares{{2, 1}, {3, 2}, {2, 3}, {1, 2}}) map.setCell(x, y, 1);
    // Four blocked squares are enough, because a path cannot slip in diagonally.
    EXPECT_FALSE(map.findPath(0, 0, 2, 2));
    EXPECT_FALSE(map.findPath(0, 0, 7, 1)) << "goal off the grid";
    EXPECT_FALSE(map.findPath(-1, 0, 3, 3)) << "start off the grid";
    // A search after a failed one starts clean.
    const auto again = map.findPath(0, 0, 4, 0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), 4u);
}

class BattlePathField : public BattleScreen {
protected:
    std::shared_ptr<BattleField> field;
    Character* actor = nullptr;
    void SetUp() override {
        BattleScreen::SetUp();
        // The empty list matters: without it the field would scatter random obstacles and the
        // expected squares would not hold.
        field = std::make_shared<BattleField>(640, 445, 5, 5, std::make_shared<std::vector<ObstaclePlacement>>());
        auto side = std::make_shared<Caravan>(0, nullptr, game.get());
        addPersonTo(*side);
        field->addGroup(side, 1, {2, 2});
        // The conversion reads AP and wounds from the character whose turn it is, so the turn is
        // given to the only one on the field.
        field->nowActing = 0;
        actor = field->ActList[0].get();
    }
    std::vector<int> marks(const std::optional<std::vector<PointRecord>>& solution) {
        std::vector<int> out;
        for (const auto& step : field->convertAStoPath(solution)) out.push_back(step.direction);
        return out;
    }
};

TEST_F(BattlePathField, MarksShowWhatTheActionPointsPayFor) {
    const std::vector<PointRecord> five{{0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
    const std::vector<PointRecord> three{{0, 1}, {0, 2}, {1, 2}};
    struct Case {
        double AP;
        bool legWound;
        const std::vector<PointRecord>* path;
        std::vector<int> expected;
    };
    // Marks 1 and 2 point to the next square, along x and along y. 6 is a goal within reach, 4 the
    // last square that can be paid for when the goal is not, and 5 a square beyond that. A step
    // costs 1, and the leg cases fit a cost of 2: 3 AP pay for one step, 7 for all three.
    const Case cases[] = {
        {3, false, &five, {2, 2, 4, 5, 5}}, {3, false, &three, {2, 1, 6}}, {5, false, &five, {2, 2, 1, 1, 6}},
        {0.5, false, &three, {5, 5, 5}},    {3, true, &three, {4, 5, 5}},  {7, true, &three, {2, 1, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.AP) + (c.legWound ? " leg" : "") + " " + std::to_string(c.path->size()));
        actor->AP = c.AP;
        actor->legDamage = c.legWound;
        EXPECT_EQ(marks(*c.path), c.expected);
    }
    EXPECT_TRUE(field->convertAStoPath(std::vector<PointRecord>{}).empty()) << "start is the goal";
    EXPECT_TRUE(field->convertAStoPath(std::nullopt).empty()) << "no path";
}

TEST_F(BattlePathField, PathStepsCarryTheSquaresOfTheSearch) {
    actor->AP = 10;
    const auto steps = field->convertAStoPath(field->ASMap->findPath(2, 2, 4, 1));
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(std::make_pair(steps[0].x, steps[0].y), std::make_pair(3, 2));
    EXPECT_EQ(std::make_pair(steps[2].x, steps[2].y), std::make_pair(4, 1));
}

TEST_F(BattlePathField, ReachableSquaresComeBreadthFirst) {
    using Listed = std::vector<std::tuple<int, int, double>>;
    auto listed = [&](int x, int y, int steps) {
        Listed out;
        for (const auto& s : field->generatePossibleSquares(x, y, steps)) out.emplace_back(s.x, s.y, s.AP);
        return out;
    };
    EXPECT_EQ(listed(2, 2, 0), (Listed{{2, 2, 0}})) << "the start alone, though the actor blocks it";
    // Neighbours come in the order y - 1, x + 1, y + 1, x - 1, each with the number of steps as
    // its AP.
    EXPECT_EQ(listed(2, 2, 1), (Listed{{2, 2, 0}, {2, 1, 1}, {3, 2, 1}, {2, 3, 1}, {1, 2, 1}}));
    // A wall with one gap: the squares behind it count the detour.
    for (int y = 0; y < 4; ++y) field->ASMap->setCell(3, y, 1);
    const auto all = field->generatePossibleSquares(2, 2, 20);
    // All squares but the four of the wall are listed, including the start under the actor.
    EXPECT_EQ(all.size(), 25u - 4u);
    double last = 0;
    for (const auto& s : all) {
        EXPECT_FALSE(field->ASMap->blocked(s.x, s.y) && !(s.x == 2 && s.y == 2)) << s.x << "," << s.y;
        // Breadth first means that the step count may stay the same or grow along the list, but
        // not fall.
        EXPECT_GE(s.AP, last);
        last = s.AP;
        if (s.x == 4 && s.y == 0) {
            // Two steps down to y = 4, two across through the gap and four up make 8; straight
            // across it would be 4.
            EXPECT_EQ(s.AP, 8) << "round the wall's end";
        }
    }
    // Walled in: (0, 0) with both neighbours blocked is never listed from outside.
    field->ASMap->setCell(1, 0, 1);
    field->ASMap->setCell(0, 1, 1);
    // The search agrees with the path finder below: a corner whose two neighbours are blocked
    // cannot be entered.
    for (const auto& s : field->generatePossibleSquares(2, 2, 20)) EXPECT_FALSE(s.x == 0 && s.y == 0);
    EXPECT_FALSE(field->ASMap->findPath(2, 2, 0, 0));
}

} // namespace
} // namespace q2
