/*
 * Follows a line across the battle field in the stages the hit test uses: the squares it crosses,
 * the outlines of what stands on them, then the edges it meets, nearest first. The early tests
 * check the first two stages alone, and the later ones go through checkHit, which joins them.
 * Squares are 32 wide, so 16 is the middle of square 0. Some cases look at ties, limits and
 * exclusions; one table sets out which thing stops which kind of line.
 */
#include <cmath>
#include <string>
#include <vector>

#include "IsoEngine/battle/battle_fire_fixture.h"

namespace q2 {
namespace {

using testing::FireField;
using Squares = std::vector<BattleField::Square>;

class BattleLines : public FireField {};

TEST_F(BattleLines, AVerticalSegmentListsItsColumnFromTheLowerRow) {
    // 48 / 32 = 1.5 puts the line in column 1; 40 and 200 fall in rows 1 and 6. The list rises by
    // row in both directions, so its order says nothing about where the line started.
    const Squares down{{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}};
    EXPECT_EQ(field->lineToSquares(48, 200, 48, 40), down);
    EXPECT_EQ(field->lineToSquares(48, 40, 48, 200), down);
}

TEST_F(BattleLines, AShallowDiagonalKeepsOnlyTheCornerSquareItCrosses) {
    // slope 0.4 from the middle of (0, 0): it enters row 1 inside column 1, so (1, 1) stays
    // and the other corner (2, 0) goes
    EXPECT_EQ(field->lineToSquares(16, 16, 112, 54.4), (Squares{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 1}}));
    // a steep one steps along y, the same way
    EXPECT_EQ(field->lineToSquares(16, 16, 54.4, 112), (Squares{{0, 0}, {0, 1}, {1, 1}, {1, 2}, {1, 3}}));
}

TEST_F(BattleLines, AnOvershootingLastStepListsASquarePastTheEndButMeetsNothingThere) {
    // The end, 60, still lies in column 1, but stepping 32 at a time from 16 goes 16, 48, 80 and
    // so names column 2. A person there has the left corner at 80 - 10 = 70: beyond 60, yet within
    // reach of the line to 100.
    EXPECT_EQ(field->lineToSquares(16, 16, 60, 16), (Squares{{0, 0}, {1, 0}, {2, 0}}));
    stand(2, 0);
    EXPECT_TRUE(field->checkHit(16, 16, 60, 16).empty());
    EXPECT_EQ(field->checkHit(16, 16, 100, 16).size(), 1u);
}

TEST_F(BattleLines, AUnitOverSixSquaresGivesOneOutline) {
    TransportUnit& truck = park(15, 10, 10); // 3 x 6 squares
    const auto squares = field->lineToSquares(centre(9), centre(3), centre(9), centre(12));
    const auto outlines = field->obstaclesFromSquares(squares);
    // The line runs through more than one of the truck's squares, and each of them leads to the
    // same unit. Repeats must be dropped, or one edge would be counted several times.
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_EQ(outlines[0].front().belongsTo.unit, &truck);
    EXPECT_EQ(outlines[0].size(), truck.segments().size());
}

TEST_F(BattleLines, AnOutlineKeepsItsRingsAndOrder) {
    Character& first = stand(3, 3, 1);
    TransportUnit& camel = park(1, 5, 3); // two rings: neck and body
    // Outlines come in the order their squares are listed, not by position, so the camel is first.
    // The third square adds no further outline.
    const auto outlines = field->obstaclesFromSquares({{5, 3}, {3, 3}, {5, 2}});
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_EQ(outlines[0].front().belongsTo.unit, &camel);
    EXPECT_EQ(outlines[1].front().belongsTo.character, &first);
    std::vector<int> nexts;
    for (const auto& p : outlines[0]) nexts.push_back(p.next);
    // Each next is an index within the whole outline. Points 0 to 3 close on 0 and points 4 to 7
    // close on 4, so no false edge joins the two rings.
    EXPECT_EQ(nexts, (std::vector<int>{1, 2, 3, 0, 5, 6, 7, 4}));
    // facing along x the diamond is 14 across and 20 deep
    EXPECT_DOUBLE_EQ(outlines[1][0].x, centre(3) - 7);
    EXPECT_DOUBLE_EQ(outlines[1][1].y, centre(3) - 10);
}

TEST_F(BattleLines, OfEqualDistancesTheFirstEdgeWins) {
    Character& p = stand(5, 0);
    // straight through the diamond's left corner: edges 3-0 and 0-1 meet there
    const auto hits = field->checkHit(16, 16, 300, 16, {}, true);
    // With the flag set every crossing is returned: two edges meet at the left corner and two at
    // the right.
    ASSERT_EQ(hits.size(), 4u);
    const auto nearest = field->checkHit(16, 16, 300, 16);
    ASSERT_EQ(nearest.size(), 1u);
    EXPECT_EQ(nearest[0].segment[0].belongsTo.character, &p);
    // The winner is edge 0-1, from the left corner at 176 - 10 = 166 to the top one at 16 - 7 = 9.
    // Edge 3-0 is just as near but comes later. The distance is 166 - 16 = 150.
    EXPECT_DOUBLE_EQ(nearest[0].segment[0].x, centre(5) - 10);
    EXPECT_DOUBLE_EQ(nearest[0].segment[1].y, 16 - 7);
    EXPECT_DOUBLE_EQ(nearest[0].distance, centre(5) - 10 - 16);
    // A person's edges carry no facing; only obstacle hits fill this in.
    EXPECT_FALSE(nearest[0].outer.has_value());
    for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_LE(hits[i - 1].distance, hits[i].distance);
}

TEST_F(BattleLines, SquaresOutsideTheGridAreSkipped) {
    stand(0, 5);
    EXPECT_TRUE(field->lineToSquares(16, std::nan(""), 16, 300).empty()) << "an unset end crosses nothing";
    EXPECT_TRUE(field->obstaclesFromSquares({{-1, 5}, {40, 5}, {0, -1}, {0, 40}}).empty());
    // The line starts well outside the grid and must still reach the person in column 0, so a
    // square outside is passed over and does not end the search.
    EXPECT_EQ(field->checkHit(-200, centre(5), 100, centre(5)).size(), 1u);
}

TEST_F(BattleLines, ObstacleHitsTellTheFaceTowardTheViewer) {
    place(23, 10, 10); // a tall boulder, one square
    const auto& faces = BattleField::ObstacleSegmentDirections().at(23);
    EXPECT_EQ(faces, (std::vector<bool>{false, true, true, false}));
    // from the south (growing y) the bottom face is hit, from the north the top face
    const auto south = field->checkHit(centre(10), centre(15), centre(10), centre(5));
    ASSERT_EQ(south.size(), 1u);
    EXPECT_DOUBLE_EQ(south[0].y, 11 * sq);
    EXPECT_EQ(south[0].outer, std::optional<bool>(true));
    const auto north = field->checkHit(centre(10), centre(5), centre(10), centre(15));
    ASSERT_EQ(north.size(), 1u);
    EXPECT_DOUBLE_EQ(north[0].y, 10 * sq);
    EXPECT_EQ(north[0].outer, std::optional<bool>(false));
}

// Which things stop which line: a bullet, an explosion ray (low transport) and a grenade
// (every elevation and low transport), along a row through each thing's anchor square.
TEST_F(BattleLines, WhatCountsAtWhichElevation) {
    // One row of the table: a thing and whether each of the three kinds of line is stopped by it.
    struct Thing {
        std::string what;
        bool bullet, ray, grenade;
    };
    const std::vector<Thing> things{
        {"flat ground (obstacle of elevation 1)", false, false, false},
        {"low rock (obstacle of elevation 2)", false, false, true},
        {"tall boulder (obstacle of elevation 3)", true, true, true},
        {"animal of elevation 2", false, true, true},
        {"cart of elevation 2", false, true, true},
        {"car of elevation 3", true, true, true},
        {"dead animal", false, false, false},
        {"dead cart", false, true, true},
    };
    for (std::size_t i = 0; i < things.size(); ++i) {
        SCOPED_TRACE(things[i].what);
        // Things from earlier rounds stay on the field, so each gets a row of its own three
        // squares from the last, and a line meets only the thing under test.
        const int row = 3 + 3 * int(i);
        switch (i) {
        case 0: place(2, 10, row); break;
        case 1: place(11, 10, row); break;
        case 2: place(23, 10, row); break;
        case 3: park(4, 10, row); break;
        case 4: park(2, 10, row); break;
        case 5: park(3, 10, row); break;
        case 6: park(1, 10, row, 0, true); break;
        default: park(2, 10, row, 0, true); break;
        }
        const double y = centre(row), x1 = centre(2), x2 = centre(20);
        EXPECT_EQ(!field->checkHit(x1, y, x2, y).empty(), things[i].bullet) << "bullet";
        // The last flag adds low transport; setting the one before it as well, for the grenade,
        // lets in low obstacles too.
        EXPECT_EQ(!field->checkHit(x1, y, x2, y, {}, false, true).empty(), things[i].ray) << "explosion ray";
        EXPECT_EQ(!field->checkHit(x1, y, x2, y, {}, true, true).empty(), things[i].grenade) << "grenade";
    }
}

TEST_F(BattleLines, ExcludedThingsAreNotMet) {
    Character& shooter = stand(2, 5);
    Character& friendInWay = stand(6, 5);
    const double y = centre(5);
    // The line starts in the middle of the shooter's own square, so without the exclusion the
    // shooter's outline would be met first, 10 away, ahead of the other person's at 128 - 10 =
    // 118.
    EXPECT_EQ(field->checkHit(centre(2), y, centre(20), y, {{&shooter}})[0].segment[0].belongsTo.character,
              &friendInWay);
    EXPECT_TRUE(field->checkHit(centre(2), y, centre(20), y, {{&shooter}, {&friendInWay}}).empty());
}

} // namespace
} // namespace q2
