/*
 * Checks what one frame of the travel map does to caravans: how far they move, when they arrive at
 * towns or meet, which distances are kept, and what the player gets to see. Most tests place
 * caravans around `centre`, where the player stands, run a frame and compare the result with a
 * table of cases. Games live through a whole table, so marks, labels and old groups carry over
 * from case to case unless a test resets them or retires the group. The PlayerArrival tests use a
 * game with its screens and mostly call subSteps() directly, because its false return is how an
 * entry into a town shows.
 */
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Interface/EngineText.h"
#include "IsoEngine/map/map_fixture.h"
#include "moves_fixture.h"
#include "platform/display/Container.h"

namespace q2::testing {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr int plainTown = 3, otherTown = 4;

using Moves = MovesTest;

// Four minutes at 6 km/h are 0.4 km, which the map shows as 2 units, so a kilometre is 5 units.
// The game speed is the number of such steps in a frame, capped at 3, and the multiplier shortens
// each step: 3 steps of 2 units at 0.5 make 3 units.
TEST_F(Moves, AStepIsFourGameMinutesOfTheSpeedTimesTheFuelShare) {
    struct Case {
        const char* what;
        double gameSpeed;
        bool firstFrame, keptDialogues;
        double heading, multiplier;
        double dx, dy;
    };
    const Case cases[] = {
        {"6 km/h at speed 1: 2 units", 1, false, false, pi / 2, 1, 2, 0},
        {"heading 0 is up the map", 1, false, false, 0, 1, 0, -2},
        {"speed 3: three steps", 3, false, false, pi / 2, 1, 6, 0},
        {"half the fuel: every step half as long", 3, false, false, pi / 2, 0.5, 3, 0},
        {"paused", 0, false, false, pi / 2, 1, 0, 0},
        {"paused first frame: a sub-step, but no move", 0, true, false, pi / 2, 1, 0, 0},
        {"dialogues still to reopen hold everybody", 1, false, true, pi / 2, 1, 0, 0},
        {"speed 7 runs as 3", 7, false, false, pi / 2, 1, 6, 0},
        {"an unset speed runs as paused", nan, false, false, pi / 2, 1, 0, 0},
    };
    auto g = group(centre, centre);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.gameSpeed = c.gameSpeed;
        map->justInitiated = c.firstFrame;
        // Even an empty list holds everybody, since what counts is that the optional is set; only
        // reset() lets the caravans go.
        if (c.keptDialogues) game.keepDialogues = std::vector<OpenDialogueRecord>{};
        else game.keepDialogues.reset();
        // One group serves all cases, so it goes back to the centre each time; otherwise the moves
        // would add up.
        g->x = g->y = centre;
        g->moving = true;
        g->direction = c.heading;
        g->distanceMultiplier = c.multiplier;
        ASSERT_TRUE(map->subSteps());
        EXPECT_NEAR(g->x - centre, c.dx, 1e-9);
        EXPECT_NEAR(g->y - centre, c.dy, 1e-9);
    }
}

TEST_F(Moves, ATownCircleCrossedInsideOneFrameCounts) {
    const Town& town = placeTown(game, plainTown, centre + 30, centre);
    // 60 km/h is 20 units a sub-step: outside at the frame's start and end, inside between.
    auto g = group(centre, centre, 1, {.speed = 60});
    g->moving = true;
    g->direction = pi / 2;
    game.gameSpeed = 3;
    ASSERT_TRUE(frame());
    EXPECT_NEAR(g->x - town.x(), 30, 1e-9);
    EXPECT_EQ(water(*g), 40) << "one arrival, in the second sub-step";
    EXPECT_TRUE(std::isnan(g->overTown));
}

TEST_F(Moves, ArrivalBelow25GivesWaterToGroupsButTheOnesGoingHome) {
    struct Case {
        double category, distance;
        double water;
    };
    // The limit is strict: 24.99 arrives, 25 does not. A storyGoingHome group at 10 is over the
    // town like the others and still gets no water.
    const Case cases[] = {
        {CaravanCategory::randomGroup, 24.99, 40}, {CaravanCategory::retreating, 0, 40},
        {CaravanCategory::storyMission, 10, 40},   {CaravanCategory::storyGoingHome, 10, 0},
        {CaravanCategory::randomGroup, 25, 0},
    };
    placeTown(game, plainTown, centre + 100, centre + 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "category " << c.category << " at " << c.distance);
        auto g = group(centre + 100 + c.distance, centre + 100);
        g->category = c.category;
        ASSERT_TRUE(frame());
        EXPECT_EQ(water(*g), c.water);
        EXPECT_EQ(g->overTown == plainTown, c.distance < 25);
        // Retired before the next case puts its own group beside the same town.
        g->active = false;
    }
}

TEST_F(Moves, TravellersLeaveIntoATownThatTakesPeopleIn) {
    for (const bool constant : {false, true}) {
        SCOPED_TRACE(constant ? "constant population" : "changing population");
        Town& town = placeTown(game, plainTown, centre + 200, centre, constant);
        // Read before the frame, as the checks below compare against what the town had then.
        const double population = town.population, unemployed = town.unemployed;
        const std::size_t forHire = town.people.size();
        auto g = group(centre + 200, centre, 0);
        auto stays = addPerson(*g, PersonCategory::mercenary);
        auto mercenary = addPerson(*g, PersonCategory::leavingMercenary);
        mercenary->minSalary = 35;
        auto volunteer = addPerson(*g, PersonCategory::leavingVolunteer);
        auto slave = addPerson(*g, PersonCategory::leavingSlave);
        ASSERT_TRUE(frame());
        // A town with constant population takes nobody in, so all four people stay with the group.
        if (constant) {
            EXPECT_EQ(g->People.size(), 4u);
            EXPECT_EQ(town.population, population);
            continue;
        }
        // Three of the four leave, and each adds one to the population. The volunteer and the
        // slave join the unemployed, while the mercenary goes on the town's hiring list with the
        // minimum salary as salary.
        ASSERT_EQ(g->People.size(), 1u);
        EXPECT_EQ(g->People[0], stays);
        EXPECT_EQ(town.population, population + 3);
        EXPECT_EQ(town.unemployed, unemployed + 2) << "the mercenary is for hire instead";
        ASSERT_EQ(town.people.size(), forHire + 1);
        EXPECT_EQ(town.people.back(), mercenary);
        EXPECT_EQ(mercenary->salary, 35);
        // The leaving categories are dropped on arrival, for all three alike.
        for (const auto& p : {mercenary, volunteer, slave}) EXPECT_EQ(p->category, PersonCategory::mercenary);
        g->active = false;
    }
}

// Being over the town and being marked end at different distances: over it means below 25, while
// the mark falls only above 25. At exactly 25 the caravan is outside but still marked, so coming
// back to 24 brings no second gift. Each new arrival adds 40, which takes the water from 40 to 80
// to 120.
TEST_F(Moves, ATownIsArrivedAtOnceUntilTheCaravanWasMoreThan25Away) {
    struct Step {
        double distance; // east of the town
        bool over, marked;
        double water;
    };
    const Step steps[] = {
        {20, true, true, 40},     {25, false, true, 40}, {24, true, true, 40},
        {25.5, false, false, 40}, {20, true, true, 80},  {1200, false, false, 80}, // out of the nearby cells
        {0, true, true, 120},
    };
    // 300 units from the player, so neither a meeting nor the player's own arrival can interfere.
    placeTown(game, plainTown, centre, centre + 300);
    auto g = group(0, 0);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.distance);
        g->x = centre + s.distance;
        g->y = centre + 300;
        ASSERT_TRUE(frame());
        EXPECT_EQ(g->overTown == plainTown, s.over);
        EXPECT_EQ(std::find(g->recentlyInteractedTowns.begin(), g->recentlyInteractedTowns.end(), plainTown) !=
                      g->recentlyInteractedTowns.end(),
                  s.marked);
        EXPECT_EQ(water(*g), s.water);
    }
}

// A meeting needs 16 or less and leaves a mark on both sides, which lasts until the pair is more
// than 16 apart. So 100 frames at 8 bring nothing new, 16.01 clears the mark, and 12 meets again.
// At 2000 the two are out of each other's nearby cells, and the mark must go there too.
TEST_F(Moves, CaravansMeetOnceUntilTheyWereMoreThan16Apart) {
    struct Step {
        double distance;
        int frames;
        int meetings;
    };
    const Step steps[] = {
        {16, 1, 1}, {8, 100, 0}, {16, 1, 0}, {16.01, 1, 0}, {12, 1, 1}, {2000, 1, 0}, {0, 1, 1},
    };
    auto g = group(0, 0);
    auto a = group(0, 0), b = group(0, 0);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.distance);
        g->x = centre;
        g->y = centre + s.distance;
        // Two computer groups away from the player, the same distance apart.
        a->x = b->x = centre + 600;
        a->y = centre;
        b->y = centre + s.distance;
        int meetings = 0;
        for (int f = 0; f < s.frames; ++f) {
            ASSERT_TRUE(frame());
            // The local counter hides the fixture's method of the same name, hence `this->`.
            meetings += this->meetings();
        }
        EXPECT_EQ(meetings, s.meetings);
        const bool within = s.distance <= 16;
        EXPECT_EQ(met(*you, *g), within);
        EXPECT_EQ(met(*g, *you), within);
        EXPECT_EQ(met(*a, *b), within) << "computer groups are marked, fight or not";
        EXPECT_EQ(met(*b, *a), within);
    }
}

TEST_F(Moves, AMeetingWaitsWhileEitherStandsOverATown) {
    // The player is 30 from the town and so not over it; only the group holds the meeting up.
    placeTown(game, plainTown, centre + 30, centre);
    auto g = group(centre + 30, centre); // on the town, out of reach
    struct Step {
        double x; // east of the player
        int frames, meetings;
        bool marked;
    };
    // The player's turn comes first in a sub-step, so it sees where the group stood in the last.
    const Step steps[] = {{30, 1, 0, false}, {14, 3, 0, false}, {-2, 2, 1, true}, {-2, 10, 0, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.x);
        g->x = centre + s.x;
        int meetings = 0;
        for (int f = 0; f < s.frames; ++f) {
            ASSERT_TRUE(frame());
            meetings += this->meetings();
        }
        EXPECT_EQ(meetings, s.meetings);
        EXPECT_EQ(met(*you, *g), s.marked);
        EXPECT_EQ(met(*g, *you), s.marked);
    }
}

TEST_F(Moves, WhatAMeetingWithThePlayerOpens) {
    struct Case {
        const char* what;
        double purpose;
        bool hostile, friendlyMeetings;
        int dialogue; // 0: none
        bool event98;
    };
    const Case cases[] = {
        {"hostile", nan, true, true, 2, false},
        {"friendly", nan, false, true, 3, false},
        {"friendly, not wanted", nan, false, false, 0, false},
        {"purpose 20: the story's event instead", 20, true, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto g = group(centre, centre + 10);
        // Purpose 20 comes first: that group is hostile as well, yet it opens no dialogue.
        g->specialPurpose = c.purpose;
        g->aggressive = g->fearless = c.hostile;
        game.setFactionRelations(g->faction(), 0, c.hostile ? -50 : 0);
        game.interactWithFriendlyCaravans = c.friendlyMeetings;
        // Counted before the frame, so an event recorded by an earlier case cannot pass for this
        // one.
        const std::size_t calls = game.storyInterface.recordedCalls().size();
        ASSERT_TRUE(frame());
        EXPECT_EQ(map->openDialoguesData.empty() ? 0 : map->openDialoguesData.back().num, c.dialogue);
        const auto& recorded = game.storyInterface.recordedCalls();
        const bool event98 = recorded.size() > calls && recorded.back().kind == StoryCall::Kind::MajorEvent &&
                             recorded.back().number == 98 && recorded.back().argument == StoryArgument{g.get()};
        EXPECT_EQ(event98, c.event98);
        // The mark is set in every case, even where nothing opened.
        EXPECT_TRUE(met(*you, *g));
        meetings();
        g->active = false;
        // The player outlives the case, so its marks are cleared by hand.
        you->recentlyInteractedCaravans.clear();
    }
}

// Nearness is counted in squares along each axis and not as a distance: two squares off on both
// axes is 1414 units away and near, while three squares along one axis is 1500 and not.
TEST_F(Moves, RouteCaravansAreNearWithinTwoSquaresOfThePlayers) {
    struct Case {
        int cellsX, cellsY;
        bool near;
    };
    const Case cases[] = {{2, 2, true}, {-2, 0, true}, {0, -2, true}, {3, 0, false}, {1, -3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cellsX << ", " << c.cellsY);
        auto r = routeCaravan(centre + 500 * c.cellsX, centre + 500 * c.cellsY);
        // Noticeable from much further off than any case here, so visibility depends on nearness
        // alone.
        fix(*r, {.noticeability = 5000});
        // Otherwise a near case would leave its entry behind and spoil the far ones.
        game.revealedFactions.clear();
        ASSERT_TRUE(frame());
        const std::size_t index = game.Caravans.size() - 1;
        const double d = std::hypot(500.0 * c.cellsX, 500.0 * c.cellsY);
        EXPECT_EQ(map->hasDistances(index), c.near);
        if (c.near) {
            EXPECT_DOUBLE_EQ(rowDistance(0, *r), d);
            EXPECT_DOUBLE_EQ(rowDistance(index, *you), d);
        } else {
            // A pair without a stored distance reads as NaN and not as zero or a large number.
            EXPECT_TRUE(std::isnan(rowDistance(0, *r)));
        }
        EXPECT_EQ(r->mapSymbol->visible, c.near);
        EXPECT_EQ(game.revealedFactions[23], c.near);
        for (const auto& [x, column] : game.Squares)
            for (const auto& [y, cell] : column)
                for (const auto& listed : cell.Caravans) EXPECT_NE(listed, r) << "route caravans stay off the grid";
        r->active = false;
    }
}

TEST_F(Moves, ARouteCaravanMovesByItsVectorAndMeetsThePlayerOnce) {
    auto r = routeCaravan(centre + 30, centre);
    r->moving = true;
    // Route caravans ignore heading and speed and add this vector once per sub-step: three steps
    // of (-3, 0.5) lead from 30, 0 to 21, 1.5 and use up 3 of stepsLeft.
    r->moveX = -3;
    r->moveY = 0.5;
    game.gameSpeed = 3;
    ASSERT_TRUE(frame());
    EXPECT_DOUBLE_EQ(r->x, centre + 21);
    EXPECT_DOUBLE_EQ(r->y, centre + 1.5);
    EXPECT_EQ(r->stepsLeft, 997);
    EXPECT_EQ(meetings(), 0) << "21.05 away";
    int meetings = 0;
    for (int f = 0; f < 3; ++f) { // 12.4, 5.4 and 8.5 away
        ASSERT_TRUE(frame());
        meetings += this->meetings();
    }
    EXPECT_EQ(meetings, 1);
    EXPECT_TRUE(met(*you, *r));
    EXPECT_TRUE(met(*r, *you));
}

TEST_F(Moves, TheGridHoldsEveryCaravanInItsCellAndEachPairHasOneDistance) {
    // Fast groups on all headings cross many cell borders; one stands still.
    std::vector<std::shared_ptr<Caravan>> groups;
    for (int k = 0; k < 8; ++k) {
        // 900 km/h is 300 units a sub-step and 900 a frame, more than one 500-unit cell, so groups
        // change cells in nearly every frame. They start 50 apart, outside meeting range.
        auto g = group(centre + 40 * k, centre - 30 * k, 1, {.speed = 900.0 + 100 * k});
        g->moving = k != 7;
        g->direction = k * pi / 4 + 0.3;
        groups.push_back(g);
    }
    routeCaravan(centre + 10, centre + 10);
    game.gameSpeed = 3;
    for (int f = 0; f < 12; ++f) {
        SCOPED_TRACE(f);
        ASSERT_TRUE(frame());
        std::map<const Caravan*, int> listings;
        for (const auto& [x, column] : game.Squares)
            for (const auto& [y, cell] : column)
                for (const auto& listed : cell.Caravans) {
                    ++listings[listed.get()];
                    // Rounding down matters once groups pass zero: x = -1 belongs to cell -1,
                    // while cutting off the fraction would give cell 0.
                    EXPECT_EQ(std::floor(listed->x / 500), x);
                    EXPECT_EQ(std::floor(listed->y / 500), y);
                }
        for (std::size_t i = 0; i < game.Caravans.size(); ++i) {
            const Caravan& c = *game.Caravans[i];
            const bool gridded = c.category != CaravanCategory::route;
            // Reading a missing entry gives 0, so a caravan that fell off the grid is caught here
            // as well as one listed twice.
            EXPECT_EQ(listings[&c], gridded ? 1 : 0);
            if (!gridded) continue;
            // Nearby is exactly the gridded caravans of the nine cells, each with its distance.
            std::size_t expected = 0;
            for (std::size_t k = 0; k < game.Caravans.size(); ++k) {
                const Caravan& o = *game.Caravans[k];
                if (k == i || o.category == CaravanCategory::route) continue;
                if (std::abs(o.squareX - c.squareX) > 1 || std::abs(o.squareY - c.squareY) > 1) continue;
                ++expected;
                const double d = std::hypot(c.x - o.x, c.y - o.y);
                EXPECT_NEAR(rowDistance(i, o), d, 1e-9);
                // Compared exactly, unlike the line before: both directions must give the very
                // same number, not two results that differ by rounding.
                EXPECT_EQ(rowDistance(i, o), rowDistance(k, c));
            }
            const std::size_t routes = i == 0 ? 1 : 0; // the route caravan stays beside the player
            EXPECT_EQ(c.nearbyCaravans.size(), expected + routes);
            // Distances are matched to nearby caravans by position in the list, so both must have
            // the same length.
            EXPECT_EQ(map->betweenCaravans[i].size(), c.nearbyCaravans.size());
        }
    }
}

// All limits include their end: 140 still gives the name and 140.5 does not. Between 100 and 150
// the count is a range in threes, so 7 reads 6-9 and 12 reads 12-15, but 1 reads 1-3. Up to 190
// only words remain, with 6 a handful, 7 a band and 13 a large band. Difficulty 1 shows name and
// number at any of these distances.
TEST_F(Moves, LabelsGrowMoreExactAsAGroupComesNear) {
    struct Case {
        double distance;
        int people;
        int difficulty;
        const char* name;
        const char* count;
    };
    // The player's sight is 1: named within 140, counted within 100, 150 and 190.
    const Case cases[] = {
        {140, 7, 2, "Band", "(6-9 men)"},
        {140.5, 7, 2, "Unknown group", "(6-9 men)"},
        {100.5, 7, 2, "Band", "(6-9 men)"},
        {100, 1, 2, "Band", "(1 man)"},
        {150, 1, 2, "Unknown group", "(1-3 men)"},
        {150, 12, 2, "Unknown group", "(12-15 men)"},
        {190, 13, 2, "Unknown group", "(a large band)"},
        {190, 7, 2, "Unknown group", "(a band)"},
        {190, 6, 2, "Unknown group", "(a handful)"},
        {190.5, 7, 2, "Unknown group", "(too far to count)"},
        {190.5, 7, 1, "Band", "(7 men)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.distance << " with " << c.people);
        game.difficulty = c.difficulty;
        // Each case needs a new group, because a label keeps the exactness it once reached.
        auto g = group(centre + c.distance, centre, c.people);
        g->name = "Band";
        ASSERT_TRUE(frame());
        EXPECT_TRUE(g->mapSymbol->visible);
        EXPECT_EQ(g->mapSymbolText1->text(), c.name);
        EXPECT_EQ(g->mapSymbolText2->text(), c.count);
        g->active = false;
    }
}

TEST_F(Moves, LabelsStayAsExactAsTheyWereWhileTheGroupStaysNear) {
    auto g = group(centre + 90, centre, 4);
    g->name = "Band";
    ASSERT_TRUE(frame());
    g->x = centre + 300; // beyond every range, still seen
    ASSERT_TRUE(frame());
    EXPECT_EQ(g->mapSymbolText1->text(), "Band");
    EXPECT_EQ(g->mapSymbolText2->text(), "(4 men)");
    // Set back by hand, the label follows the stored phase: at 300 the group is too far away to
    // win the exact count back, so 4 men read as 3-6.
    g->menCountPhase = 2;
    ASSERT_TRUE(frame());
    EXPECT_EQ(g->mapSymbolText2->text(), "(3-6 men)");
}

TEST_F(Moves, SymbolsShowWhatThePlayerSeesWhereItIs) {
    // Standing groups are half as noticeable: seen within 50 here.
    auto seen = group(centre + 40, centre - 30, 1, {.noticeability = 100});
    auto unseen = group(centre + 50.5, centre, 1, {.noticeability = 100});
    seen->direction = pi / 2;
    // Starts visible so that the frame has to hide it, not merely leave it alone.
    unseen->mapSymbol->visible = true; // from the frame before
    ASSERT_TRUE(frame());
    EXPECT_TRUE(seen->mapSymbol->visible);
    EXPECT_FALSE(unseen->mapSymbol->visible);
    EXPECT_EQ(seen->mapSymbol->x, centre + 40);
    EXPECT_EQ(seen->mapSymbol->y, centre - 30);
    // Headings are in radians and the symbol's rotation in degrees, so pi/2 becomes 90.
    EXPECT_DOUBLE_EQ(seen->mapSymbolRotatingPart->rotation, 90);
    seen->x += 1;
    ASSERT_TRUE(frame());
    EXPECT_FALSE(seen->mapSymbol->visible);
}

TEST_F(Moves, TownsWithinTheirNoticeabilityAreDiscoveredAndShown) {
    // The player's sight is 1: a town is noticed as far away as its noticeability.
    const double reach = Presets::tables().Towns().at(plainTown).noticeability;
    Town& near = placeTown(game, plainTown, centre + reach, centre);
    Town& far = placeTown(game, otherTown, centre - 300, centre);
    // Guards the set-up: with a noticeability of 300 or more the far town would be found as well.
    ASSERT_GT(300, far.noticeability());
    ASSERT_TRUE(frame());
    EXPECT_TRUE(near.discovered);
    EXPECT_FALSE(far.discovered);
    const auto& symbol = map->townSymbols.at(plainTown);
    EXPECT_TRUE(symbol->visible);
    // Town symbols are placed relative to the player, with the player at the middle of the screen,
    // whereas caravan symbols carry world coordinates.
    EXPECT_EQ(symbol->x, reach + MapMode::centreX);
    EXPECT_EQ(symbol->y, MapMode::centreY);
    EXPECT_FALSE(map->townSymbols.at(otherTown)->visible);
    // One unit beyond the limit, the symbol goes but the discovery stays.
    you->x -= 1;
    ASSERT_TRUE(frame());
    EXPECT_FALSE(symbol->visible);
    EXPECT_TRUE(near.discovered) << "once found, always known";
}

// Every comparison with NaN is false, so one bad position could slip through range checks and
// reach the distances of its neighbours. Caravans at a NaN or infinite place must therefore go
// inactive and leave the grid, while a NaN heading only stops the move.
TEST_F(Moves, OddPositionsLeaveTheWorldWithoutSpreading) {
    auto lost = group(centre + 5, centre);
    auto far = group(centre - 5, centre);
    auto stuck = group(centre, centre + 5);
    auto twin = group(centre, centre + 5);
    ASSERT_TRUE(frame());
    meetings();
    // The player and the four groups; two of them are gone from the cell at the end.
    ASSERT_EQ(game.getSquareCaravans(2, 2).size(), 5u);
    lost->x = nan;
    far->y = inf;
    stuck->moving = true;
    stuck->direction = nan;
    for (int f = 0; f < 3; ++f) ASSERT_TRUE(frame());
    EXPECT_FALSE(lost->active);
    EXPECT_FALSE(far->active);
    EXPECT_TRUE(stuck->active) << "an unset heading keeps it where it is";
    EXPECT_EQ(stuck->x, centre);
    EXPECT_EQ(game.getSquareCaravans(2, 2).size(), 3u);
    for (std::size_t i = 0; i < game.Caravans.size(); ++i) {
        if (!game.Caravans[i]->active) continue;
        for (double d : map->betweenCaravans[i]) EXPECT_TRUE(std::isfinite(d));
    }
    // Index 3 is `stuck`, after the player, `lost` and `far`.
    EXPECT_EQ(rowDistance(3, *twin), 0) << "two at one point";
    EXPECT_TRUE(met(*stuck, *twin));
}

TEST_F(Moves, APausedFirstFrameArrivesAndMeetsWithoutMoving) {
    placeTown(game, plainTown, centre + 200, centre);
    auto atTown = group(centre + 210, centre);
    // Set to moving, so that only the pause can keep it in place.
    atTown->moving = true;
    auto near = group(centre, centre + 16);
    game.gameSpeed = 0;
    map->justInitiated = true;
    ASSERT_TRUE(frame());
    EXPECT_EQ(atTown->x, centre + 210);
    EXPECT_EQ(water(*atTown), 40);
    EXPECT_EQ(meetings(), 1);
    // Still paused but no longer the first frame, so no more water is handed out.
    map->justInitiated = false;
    ASSERT_TRUE(frame());
    EXPECT_EQ(water(*atTown), 40);
}

// The arrivals of the player's caravan go on into the town screen: a whole game with its screens.
class PlayerArrival : public MapScreen {
protected:
    void SetUp() override {
        // The base comes first, since it provides the player, map and game changed below.
        MapScreen::SetUp();
        fix(*player, {});
        map->justInitiated = false;
        game->gameSpeed = 1;
    }
    void TearDown() override {
        // The list is static and outlives the game, so modules left in it would be asked in the
        // next test too.
        GameData::loadedDLC.clear();
        MapScreen::TearDown();
    }
    bool marked(int town) const {
        const auto& towns = player->recentlyInteractedTowns;
        return std::find(towns.begin(), towns.end(), town) != towns.end();
    }
};

// A refusal from the first module does not cut the round short: all three are asked, and one
// `true` is enough to keep the player out. The numbers join module and town, so 203 is module 2
// asked about town 3. The refusing case runs first because a successful entry leaves the map for
// the town screen.
TEST_F(PlayerArrival, EveryExtensionIsAskedAndOneRefusalKeepsThePlayerOut) {
    placeTown(*game, plainTown, 1000, 1010);
    struct Case {
        bool firstRefuses;
        bool entered;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.firstRefuses);
        // The town is marked even after a refusal, and with that mark the second case would not
        // count as an arrival.
        player->recentlyInteractedTowns.clear();
        std::vector<int> asked;
        // The old callbacks refer to the previous round's `asked`, which no longer exists.
        GameData::loadedDLC.clear();
        for (int id = 1; id <= 3; ++id) {
            DLCContent module;
            module.id = id;
            const bool refuses = id == 1 && c.firstRefuses;
            module.onOverTown = [&asked, id, refuses](int town) {
                asked.push_back(id * 100 + town);
                return refuses;
            };
            GameData::loadedDLC.push_back(module);
        }
        EXPECT_EQ(map->subSteps(), !c.entered) << "entering ends the frame";
        EXPECT_EQ(asked, (std::vector<int>{103, 203, 303}));
        EXPECT_TRUE(marked(plainTown));
        EXPECT_EQ(game->mode == GameData::townMode, c.entered);
        EXPECT_EQ(map->stopped, c.entered);
    }
}

TEST_F(PlayerArrival, AnEncounterOpenedASubStepEarlierHoldsTheEntryBack) {
    // Speed 2: the friendly group is met in the first sub-step, the town reached in the second.
    placeTown(*game, plainTown, 1027, 1000);
    auto g = std::make_shared<Caravan>(1, map->mapSymbols, game.get());
    g->category = CaravanCategory::randomGroup;
    g->x = 1000;
    g->y = 1010;
    g->moving = false;
    fix(*g, {});
    game->Caravans.push_back(g);
    player->moving = true;
    player->direction = pi / 2;
    game->gameSpeed = 2;
    ASSERT_TRUE(map->subSteps());
    ASSERT_EQ(map->openDialoguesData.size(), 1u);
    EXPECT_EQ(map->openDialoguesData.back().num, 3);
    EXPECT_EQ(player->overTown, plainTown);
    // Over the town but not marked: the arrival is still pending, which lets the next call
    // complete it once the dialogue is closed.
    EXPECT_FALSE(marked(plainTown));
    EXPECT_EQ(game->mode, GameData::travelMode);

    map->closeAllDialogues();
    EXPECT_FALSE(map->subSteps());
    EXPECT_EQ(game->mode, GameData::townMode);
    EXPECT_TRUE(marked(plainTown));
}

TEST_F(PlayerArrival, TheGroupsAroundThePlayerAsTheMapShowsThem) {
    placeTown(*game, plainTown, 1040, 960);
    fix(*player, {.sight = 1, .noticeability = 100});
    player->direction = 0.6;
    struct Seen {
        double dx, dy, heading;
        int people;
    };
    // The distances are about 85, 126, 162 and 227, so with a sight of 1 each group falls into a
    // different range for its count: exact, in threes, in words, and too far to count.
    const Seen seen[] = {{60, 60, 4, 5}, {-120, 40, 1, 8}, {-60, -150, 2.5, 14}, {150, 170, 5.5, 3}};
    std::vector<std::shared_ptr<Caravan>> groups;
    for (const Seen& s : seen) {
        auto g = std::make_shared<Caravan>(1 + int(groups.size()), map->mapSymbols, game.get());
        g->category = CaravanCategory::randomGroup;
        g->x = 1000 + s.dx;
        g->y = 1000 + s.dy;
        g->direction = s.heading;
        g->moving = false;
        for (int n = 0; n < s.people; ++n) g->addPerson(std::make_shared<Character>(plainSettings()));
        // Standing halves this to 500, still more than the furthest group's 227, so all four are
        // seen.
        fix(*g, {.noticeability = 1000});
        game->Caravans.push_back(g);
        groups.push_back(g);
    }
    game->gameSpeed = 0;
    // Makes one sub-step run despite the pause, so the groups are registered without leaving their
    // places.
    map->justInitiated = true;
    ASSERT_TRUE(map->subSteps());
    // The later parts of a frame are called by hand in order, as symbols can be placed only after
    // visibility has been worked out.
    map->discoverTowns();
    map->routeCaravans();
    map->visibility(0);
    map->placeSymbolsAndRelease();
    // Dialogues would otherwise cover part of the picture.
    map->closeAllDialogues();
    runner.step();
    for (std::size_t k = 0; k < groups.size(); ++k) {
        // Measured on screen through all parent containers, so the world coordinates in the
        // symbols must come out as offsets from the middle.
        const rt::Point at = groups[k]->mapSymbol->localToGlobal({0, 0});
        EXPECT_NEAR(at.x, MapMode::centreX + seen[k].dx, 1e-6);
        EXPECT_NEAR(at.y, MapMode::centreY + seen[k].dy, 1e-6);
    }
    ASSERT_TRUE(runner.save(outPath("travel_groups_seen.png")));
}

} // namespace
} // namespace q2::testing
