/*
 * Checks what groups on the travel map do in a frame: whom they chase or flee, how guards, hunters
 * and escorts steer, what an arrival brings, and when groups appear, fight and are removed. Most
 * tests place caravans by hand, let link() fill the nearby lists and distances, and call one
 * phase. The player's caravan holds index 0, so the first group placed is index 1. RandomGroups
 * injects draws or counts shares over many spawns. GroupWorld runs the phases together for 3000
 * frames and compares the caravan list with the grid after each.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "IsoEngine/entities/Item.h"
#include "group_behaviour_fixture.h"

namespace q2::testing {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

using GroupBehaviour = GroupBehaviourTest;

// Another group as the hunter at (0, 0) sees it: by bearing and distance.
struct Other {
    // Degrees clockwise from north, and north is negative y: bearing 90 at distance 100 is the
    // point (100, 0).
    double bearing, distance;
    double power = 10; // 10: a victim of the hunter's 100; 1000: a threat
    double speed = 5;
    bool moving = false;
    double heading = 0; // degrees
};

TEST_F(GroupBehaviour, ChaseAndFlightHeadings) {
    struct Case {
        const char* what;
        std::vector<Other> others;
        double expected; // degrees
    };
    // The intercepts can be checked by hand. A victim 100 to the east heading 225 at speed 5 meets
    // a hunter of speed 5 heading 135 at (50, 50). One crossing north at 2.5 is caught on heading
    // 60, because 5 * cos 60 = 2.5 matches its northward speed. Attackers at 10 and 350 leave a
    // gap of 340 degrees, whose middle is 180.
    const Case cases[] = {
        {"attackers at 10 and 350: the widest gap is south", {{10, 100, 1000}, {350, 100, 1000}}, 180},
        {"one attacker: straight away", {{60, 100, 1000}}, 240},
        {"an attacker in view outweighs a victim", {{90, 100, 1000}, {0, 50}}, 270},
        {"a standing victim: head-on", {{45, 100}}, 45},
        {"an oncoming victim as fast: met halfway", {{90, 100, 10, 5, true, 225}}, 135},
        {"an oncoming victim four times as fast, head-on", {{90, 100, 10, 20, true, 270}}, 90},
        {"a slower victim crossing: intercepted ahead", {{90, 100, 10, 2.5, true, 0}}, 60},
        {"the last victim, 1.4 times as fast, running: straight at it", {{90, 100, 10, 7, true, 90}}, 90},
        {"the last victim, 1.6 times as fast: the heading is kept", {{90, 100, 10, 8, true, 90}}, 0},
        {"a 1.4 times faster runaway not the last: the next one", {{90, 100, 10, 7, true, 90}, {200, 300}}, 200},
        {"no intercept exists: the next one", {{90, 100, 10, 20, true, 225}, {300, 450}}, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the groups of the case before and keeps the player's caravan, so the hunter is
        // index 1 again.
        game.Caravans.resize(1);
        game.setFactionRelations(1, 3, -5);
        auto hunter = at(1, 0, 0);
        hunter->aggressive = true;
        hunter->moving = false;
        for (const Other& o : c.others) {
            auto other = at(3, o.distance * std::sin(radians(o.bearing)), -o.distance * std::cos(radians(o.bearing)),
                            o.power, o.speed);
            other->moving = o.moving;
            other->direction = radians(o.heading);
            // Only the groups of power 1000 are out to attack. Those of power 10 stay peaceful and
            // serve as victims.
            other->aggressive = o.power > 100;
        }
        link();
        map->groupBehaviour(1);
        EXPECT_NEAR(degrees(hunter->direction), c.expected, 1e-6);
        // The hunter was standing, so this shows the call set it moving, even in the case where
        // its heading stays as it was.
        EXPECT_TRUE(hunter->moving);
        EXPECT_TRUE(hunter->deflected);
    }
}

TEST_F(GroupBehaviour, WhatIsNotScoredLeavesTheGroupAlone) {
    struct Case {
        const char* what;
        bool threat;
        void (*arrange)(Caravan& me, Caravan& other);
    };
    // Each entry changes one thing in a meeting that would otherwise end in a chase or a flight.
    // In the case out of sight, a noticeability of 99 with a sight of 1 cannot reach the other
    // group, which stands 100 away.
    const Case cases[] = {
        {"a victim standing over a town", false, [](Caravan&, Caravan& o) { o.overTown = 3; }},
        {"a concentrated group takes no victims", false, [](Caravan& m, Caravan&) { m.concentrated = true; }},
        {"nobody flees a concentrated group", true, [](Caravan&, Caravan& o) { o.concentrated = true; }},
        {"a group over a town flees nobody", true, [](Caravan& m, Caravan&) { m.overTown = 3; }},
        {"a victim out of sight", false, [](Caravan&, Caravan& o) { o.staticModeNoticeability = 99; }},
        {"route caravans weigh nobody", true, [](Caravan& m, Caravan&) { m.category = CaravanCategory::route; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.Caravans.resize(1);
        game.setFactionRelations(1, 3, -5);
        auto me = at(1, 0, 0);
        me->aggressive = true;
        auto other = at(3, 0, -100, c.threat ? 1000 : 10);
        other->aggressive = c.threat;
        c.arrange(*me, *other);
        link();
        map->groupBehaviour(1);
        // The other group stands due north, so chasing it would also give heading 0, and for a
        // victim it is the moving flag that tells. Fleeing a threat would show in the heading as
        // well, as 180.
        EXPECT_FALSE(me->moving);
        EXPECT_EQ(me->direction, 0);
    }
    // The player's caravan is a victim like any other, but never chases one itself.
    game.Caravans.resize(1);
    game.setFactionRelations(0, 1, -5);
    auto band = at(1, 0, -100);
    band->aggressive = true;
    fix(*you, 10, 50, 5);
    you->staticModeSight = 1;
    you->staticModeNoticeability = 1000;
    you->aggressive = true;
    // The player's caravan is left out of the nearby lists by default, and without it here the
    // band would have nobody to chase.
    link(true);
    map->groupBehaviour(0);
    EXPECT_FALSE(you->moving);
    map->groupBehaviour(1);
    EXPECT_TRUE(band->moving);
    EXPECT_NEAR(degrees(band->direction), 180, 1e-9);
}

TEST_F(GroupBehaviour, SharpTurnsWaitForTheHoldUnlessReAimed) {
    town(3, 0, -1000);
    auto g = at(1, 0, 0);
    link();
    // Turns the group as an earlier decision might have done, then lets groupBehaviour() accept
    // the turn or put the old heading back.
    const auto frame = [&](double turnTo) {
        g->direction = turnTo;
        map->groupBehaviour(1);
    };
    // lastFlicker counts the frames since a sharp turn was last made. At 10 the turn of 0.5 is
    // still held back, and the count goes on to 11.
    g->lastFlicker = 10;
    frame(0.5);
    EXPECT_EQ(g->direction, 0); // put back
    EXPECT_TRUE(g->deflected);
    EXPECT_EQ(g->lastFlicker, 11);
    frame(0.05); // a small turn is always made
    EXPECT_EQ(g->direction, 0.05);
    EXPECT_EQ(g->lastFlicker, 12);

    // Deflected with a destination: re-aimed at it, and the turn is taken at once.
    g->nowGoingToTown = 3;
    // The town lies at (0, -1000), so from here it is due west, heading 270. That is a sharp turn
    // after 0.05, yet it is not held, and the count starts again at 1.
    g->x = 500;
    g->y = -1000;
    frame(0.05);
    EXPECT_NEAR(degrees(g->direction), 270, 1e-9);
    EXPECT_EQ(g->lastFlicker, 1);

    // Without a destination nothing re-aims the group, so this turn gets through on the count
    // alone: 26 is long enough where 10 was not.
    g->nowGoingToTown = nan;
    g->lastFlicker = 26;
    frame(1);
    EXPECT_EQ(g->direction, 1);
    EXPECT_EQ(g->lastFlicker, 1);

    // Paused, or with dialogues to hand over, nothing is smoothed or counted.
    g->lastFlicker = 5;
    game.gameSpeed = 0;
    frame(2);
    game.gameSpeed = 1;
    game.keepDialogues.emplace();
    frame(2);
    EXPECT_EQ(g->direction, 2);
    // prevDir is the heading the next turn is measured against. It still holds the last smoothed
    // value, although the direction has been set to 2.
    EXPECT_EQ(g->prevDir, 1);
    EXPECT_EQ(g->lastFlicker, 5);
}

TEST_F(GroupBehaviour, GuardsKeepTheirPosts) {
    game.gameSpeed = 3;
    auto strict = at(1, 0, 0, 100, 6); // 2 map units a step, 6 a frame
    // The post is 6 away, exactly one frame's travel, which still counts as being there. At 7 the
    // guard sets out.
    strict->guardPosition = PointRecord{0, -6};
    link();
    map->groupBehaviour(1);
    EXPECT_FALSE(strict->moving); // within one frame's travel
    strict->guardPosition = PointRecord{7, 0};
    map->groupBehaviour(1);
    EXPECT_TRUE(strict->moving);
    EXPECT_NEAR(degrees(strict->direction), 90, 1e-9);

    auto loose = at(1, 0, 0, 100, 6);
    loose->looseGuard = true;
    // At 307 units the loose guard has strayed too far and turns back, while the 300 set further
    // down counts as near the post.
    loose->guardPosition = PointRecord{-307, 0};
    map->groupBehaviour(2);
    EXPECT_NEAR(degrees(loose->direction), 270, 1e-9);
    EXPECT_FALSE(loose->moving); // heads back without being set moving

    // Near the post: a new heading about once per hundred frames.
    loose->guardPosition = PointRecord{-300, 0};
    game.gameSpeed = 1;
    int wanders = 0;
    for (int frame = 0; frame < 10000; ++frame) {
        const double before = loose->direction;
        // With an endless count the hold cannot put a new heading back, so every heading drawn
        // shows up as a change of direction.
        loose->lastFlicker = inf;
        map->groupBehaviour(2);
        if (loose->direction != before) ++wanders;
    }
    // One chance in a hundred over 10000 frames gives about 100 changes with a standard deviation
    // near 10, so the bounds lie three deviations out on either side.
    EXPECT_GT(wanders, 70);
    EXPECT_LT(wanders, 130);
}

TEST_F(GroupBehaviour, StoryGroupsHuntTheirEnemiesAnywhere) {
    struct Case {
        const char* what;
        double purpose;
        std::vector<double> others; // purposes of caravans 2, 3, ...
        bool operation;
        double expected; // degrees, NaN: no target
    };
    // Caravan 2 stands due east of the hunter, caravan 3 due south, the player due west.
    const Case cases[] = {
        {"purpose 3 takes the first of 2, 4, 5 in index order", 3, {7, 5}, false, 180},
        {"purpose 5 hunts purpose 3", 5, {3, 3}, false, 90},
        {"purpose 9 leaves the player alone before the operation", 9, {1, 2}, false, nan},
        {"purpose 9 hunts the player once the operation is on", 9, {1, 2}, true, 270},
        {"purpose 21 hunts only the player", 21, {21, 3}, false, 270},
        {"purpose 1 hunts nobody", 1, {3, 3}, false, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.Caravans.resize(1);
        you->x = -5000;
        you->y = 0;
        story().startedSuppressRebelionOperation = c.operation;
        auto hunter = at(1, 0, 0);
        hunter->aggressive = true;
        hunter->specialPurpose = c.purpose;
        // At so low a count an ordinary sharp turn would be held back. Reaching 180 or 270 in a
        // single frame shows that the hunt's heading is not.
        hunter->lastFlicker = 3;
        // Both places are 5000 away, five times as far as these groups can see, so a heading
        // towards them cannot come from the ordinary chase.
        const double place[][2] = {{5000, 0}, {0, 5000}};
        for (std::size_t k = 0; k < c.others.size(); ++k) at(3, place[k][0], place[k][1])->specialPurpose = c.others[k];
        link();
        map->groupBehaviour(1);
        if (std::isnan(c.expected)) {
            EXPECT_EQ(hunter->direction, 0);
            EXPECT_FALSE(hunter->deflected);
        } else {
            EXPECT_NEAR(degrees(hunter->direction), c.expected, 1e-9);
            EXPECT_TRUE(hunter->deflected);
        }
        EXPECT_FALSE(hunter->moving); // the moving state is the story's
    }
    // A concentrated or peaceful story group keeps to itself; so does an inactive enemy.
    game.Caravans.resize(1);
    // Three calls follow, each with one reason not to hunt: the hunter is peaceful, then
    // concentrated, then its enemy is inactive. Any hunt would have turned it to 90.
    auto hunter = at(1, 0, 0);
    hunter->specialPurpose = 3;
    auto enemy = at(3, 5000, 0);
    enemy->specialPurpose = 2;
    map->groupBehaviour(1);
    hunter->aggressive = true;
    hunter->concentrated = true;
    map->groupBehaviour(1);
    hunter->concentrated = false;
    enemy->active = false;
    map->groupBehaviour(1);
    EXPECT_EQ(hunter->direction, 0);
}

TEST_F(GroupBehaviour, KeepDistanceGroupsPartAUnitAFrame) {
    auto a = at(1, 0, 0), b = at(1, 20, 0), stranger = at(1, 0, 10), far = at(1, -30, 0);
    for (const auto& c : {a, b, stranger, far}) c->keepDistance = true;
    a->specialPurpose = b->specialPurpose = far->specialPurpose = 17;
    stranger->specialPurpose = 18; // another purpose is no neighbour to keep from
    link();
    map->groupBehaviour(1);
    map->groupBehaviour(2);
    // Of the three others only b pushes a, one unit straight away from itself. The stranger is
    // nearer but has another purpose, and a push from it would have moved a north, which the y of
    // 0 rules out.
    EXPECT_DOUBLE_EQ(a->x, -1);
    EXPECT_NEAR(a->y, 0, 1e-12);
    EXPECT_NEAR(degrees(a->direction), 270, 1e-9);
    EXPECT_DOUBLE_EQ(b->x, 21);
    EXPECT_NEAR(degrees(b->direction), 90, 1e-9);
    EXPECT_TRUE(a->deflected && b->deflected);
    EXPECT_FALSE(stranger->deflected);
    EXPECT_EQ(far->x, -30); // 30 apart is far enough
}

// A group about to arrive at town 3 with its water need and its limits set.
struct WaterCase {
    const char* what;
    // freeLoad is the gap between the load carried and the most the group can carry; stock is the
    // water the town has to sell.
    double money, water, containers, freeLoad, stock;
    int binding; // 0 money, 1 need, 2 containers, 3 load, 4 stock; -1 nothing bought
};

TEST_F(GroupBehaviour, WaterBoughtOnArrivalIsTheLeastOfFiveLimits) {
    constexpr int can = 80; // ten litres
    // Each case makes one figure small and the others very large, so that a single limit decides.
    // Two cans of ten litres, for example, stop the purchase at 20 however much money, load and
    // stock there is.
    const WaterCase cases[] = {
        {"the money", 3, 0, 100, 1e4, 1e4, 0},
        {"ten days' need less the water carried", 1e6, 10, 100, 1e4, 1e4, 1},
        {"the containers", 1e6, 0, 2, 1e4, 1e4, 2},
        {"the free load", 1e6, 0, 100, 7, 1e4, 3},
        {"the town's stock", 1e6, 0, 100, 1e4, 9, 4},
        {"a full supply", 1e6, 1e4, 100, 1e4, 1e4, -1},
        {"no water in the town", 1e6, 0, 100, 1e4, 0, -1},
        {"no money", 0, 0, 100, 1e4, 1e4, -1},
    };
    for (const WaterCase& c : cases) {
        SCOPED_TRACE(c.what);
        game.Caravans.resize(1);
        // A new town replaces the one of the case before, so neither its stock nor its money
        // carries over.
        Town& t = town(3, 0, 0);
        t.stock.clear();
        if (c.stock > 0) t.addToStock(ItemType::water, c.stock);
        t.money = 1000;
        auto g = at(1, 5, 0);
        g->category = CaravanCategory::randomGroup;
        for (int k = 0; k < 4; ++k) addPerson(*g);
        g->money = c.money;
        g->liquidsContainers[ItemType::water] = {{can, c.containers}};
        // With fixed figures the free load is exactly the difference of the two cargo values: a
        // freeLoad of 7 gives 107 - 100.
        g->staticModeWater = c.water;
        g->staticModeTotalCargo = 100;
        g->staticModeMaxCargo = 100 + c.freeLoad;
        // Being over the town it was heading for is what makes this frame an arrival.
        g->nowGoingToTown = g->overTown = 3;

        // The need is taken from the group's own consumption, so the test does not depend on how
        // much a person drinks. The assertion below keeps the case of the ten days' need from
        // passing on a need of zero.
        double daily = 0;
        for (const ItemAmount& e : g->getConsumptionProduction().consumption)
            if (e.item == ItemType::water) daily += e.amount;
        ASSERT_GT(daily, 0);
        // The order has to match the meaning of binding, which is used as an index into this
        // array.
        const double limits[] = {game.itemAmountFromPrice(t, ItemType::water, c.money, true), 10 * daily - c.water,
                                 g->maxLiquidAmount(ItemType::water), c.freeLoad, c.stock};
        const double expected = c.binding < 0 ? 0 : limits[c.binding];
        // Proves that the limit a case names really is the smallest, since otherwise the case
        // would be testing another one.
        for (int k = 0; k < 5; ++k)
            if (k != c.binding && c.binding >= 0) {
                ASSERT_GE(limits[k], expected) << "limit " << k;
            }
        // Worked out before the arrival, while the town's stock and money are still those the
        // purchase will be priced on.
        const double price = expected > 0 ? game.calculatePrice(t, ItemType::water, expected, true) : 0;

        map->groupBehaviour(1);
        EXPECT_NEAR(MapMode::cargoStock(*g, ItemType::water), expected, 1e-9);
        EXPECT_NEAR(g->money, c.money - price, 1e-9);
        // What the group pays goes to the town, so money only changes hands and the total stays
        // the same.
        EXPECT_NEAR(t.money, 1000 + price, 1e-9);
        double left = 0;
        for (const auto& stack : t.stock)
            if (stack->type == ItemType::water) left += stack->_amount;
        EXPECT_NEAR(left, c.stock - expected, 1e-9);
        // The destination is cleared on every arrival, also when nothing was bought.
        EXPECT_TRUE(std::isnan(g->nowGoingToTown));
        EXPECT_TRUE(g->active); // a random group of another type goes on
    }
}

TEST_F(GroupBehaviour, ArrivalsDissolveOrGoToTheStory) {
    Town& t = town(3, 0, 0);
    t.population = 100;
    t.unemployed = 10;
    // Places three people at the town they are bound for, ready to arrive in the next call.
    const auto arriving = [&](double category, int type = 1) {
        auto g = at(type, 5, 0);
        g->category = category;
        g->nowGoingToTown = g->overTown = 3;
        for (int k = 0; k < 3; ++k) addPerson(*g);
        return g;
    };
    auto beaten = arriving(CaravanCategory::retreating);
    beaten->specialPurpose = 5;
    auto home = arriving(CaravanCategory::storyGoingHome);
    auto travellers = arriving(CaravanCategory::randomGroup, 41);
    auto passing = arriving(CaravanCategory::randomGroup);
    passing->nowGoingToTown = 4; // over town 3 on its way elsewhere
    // Starts at 1 to leave out the player's caravan. Arrived groups are only marked inactive, so
    // the indexes stay valid during the loop.
    for (std::size_t i = 1; i < game.Caravans.size(); ++i) map->groupBehaviour(i);
    EXPECT_FALSE(beaten->active);
    EXPECT_TRUE(std::isnan(beaten->specialPurpose));
    EXPECT_TRUE(story().kiviReturned);
    EXPECT_EQ(game.storyInterface.eventsToExecute, (std::deque<int>{20}));
    EXPECT_FALSE(home->active);
    EXPECT_FALSE(travellers->active);
    // The beaten group and the one going home each leave three people in the town: 100 + 3 + 3,
    // and the unemployed rise by the same six.
    EXPECT_EQ(t.population, 106); // the travellers leave nobody behind
    EXPECT_EQ(t.unemployed, 16);
    EXPECT_TRUE(passing->active);
    EXPECT_EQ(passing->nowGoingToTown, 4);

    // A mission the story turns homeward this frame dissolves only at its next stop.
    town(20, 3000, 0);
    story().loisStartedAttack = true;
    auto mission = arriving(CaravanCategory::storyMission);
    mission->specialPurpose = 1;
    // The newest group stands last in the list. In this one call the story changes its category
    // and its destination, and the arrival at town 3 must not dissolve it as well.
    map->groupBehaviour(game.Caravans.size() - 1);
    EXPECT_TRUE(mission->active);
    EXPECT_EQ(mission->category, CaravanCategory::storyGoingHome);
    EXPECT_EQ(mission->nowGoingToTown, 20);
    EXPECT_EQ(t.population, 106);
}

TEST_F(GroupBehaviour, OffScreenGroupsFightWhenEitherWantsTo) {
    game.setFactionRelations(1, 3, -5);
    auto strong = at(1, 0, 0, 100), weak = at(3, 10, 0, 10);
    addPerson(*strong);
    addPerson(*weak);
    map->offScreenContact(*weak, *strong, 10); // neither wants it
    EXPECT_TRUE(weak->active);
    // The aggressive group is passed second here, so who starts the fight must not depend on the
    // order of the arguments.
    strong->aggressive = true; // now the second one does
    map->offScreenContact(*weak, *strong, 10);
    EXPECT_FALSE(weak->active);
    EXPECT_TRUE(strong->active);

    // The beaten one lies in the grid until it is removed, and fights nobody there.
    auto third = at(1, 0, 10, 1e6);
    third->aggressive = true;
    addPerson(*third);
    // An unchanged number of random draws shows that no fight was even worked out, which says more
    // than the groups' state alone.
    const std::uint64_t draws = rt::Random::draws();
    map->offScreenContact(*third, *weak, 10);
    EXPECT_EQ(rt::Random::draws(), draws);
}

TEST_F(GroupBehaviour, EscortsRideBesideThePlayerAndTheMarchStopsNearItsPost) {
    you->x = 1000;
    you->y = 1000;
    you->direction = 0; // north: the first escort rides east of the player
    // The places beside the player are 50 units off, at x 1050 and 950. The group at 948 is 2 from
    // the left one, which is one step at speed 6.
    auto first = at(1, 1000, 1100, 100, 6), second = at(1, 1000, 1100, 100, 6), close = at(1, 948, 1000, 100, 6);
    first->specialPurpose = second->specialPurpose = close->specialPurpose = 8;
    map->escortsAndMarch();
    EXPECT_FALSE(first->moving); // before the operation nobody rides along
    story().startedSuppressRebelionOperation = true;
    map->escortsAndMarch();
    EXPECT_TRUE(first->moving);
    EXPECT_NEAR(first->direction, MathFunctions::CalcRevYAngle(1000, 1100, 1050, 1000), 1e-12);
    EXPECT_NEAR(second->direction, MathFunctions::CalcRevYAngle(1000, 1100, 950, 1000), 1e-12);
    EXPECT_FALSE(close->moving); // within a step of its place on the left
    story().gotCloseToMikaze = true;
    // A marker value: had the escorts still been steered, the next call would have overwritten it.
    first->direction = 0;
    map->escortsAndMarch();
    EXPECT_EQ(first->direction, 0);

    auto far = at(1, 0, 0), near = at(1, 0, 0), idle = at(1, 0, 0);
    far->specialPurpose = near->specialPurpose = idle->specialPurpose = 10;
    // The two posts lie on either side of a limit of 500: at 499 the march counts as near its
    // goal, at 501 it does not.
    far->guardPosition = PointRecord{-501, 0};
    near->guardPosition = PointRecord{499, 0};
    far->concentrated = near->concentrated = idle->concentrated = true;
    map->escortsAndMarch();
    EXPECT_NEAR(degrees(far->direction), 270, 1e-9); // headed for its post first
    EXPECT_EQ(game.storyInterface.eventsToExecute, (std::deque<int>{48}));
    // One group coming near its post releases all three, including the one that had no post and
    // the one still too far off.
    for (const auto& c : {far, near, idle}) {
        EXPECT_FALSE(c->guardPosition);
        EXPECT_FALSE(c->concentrated);
    }
    // The posts are gone after the first call, so nothing can trigger the event again.
    map->escortsAndMarch();
    EXPECT_EQ(game.storyInterface.eventsToExecute.size(), 1u);
}

TEST_F(GroupBehaviour, FarGroupsAreDroppedAndForgotten) {
    you->x = you->y = 0;
    auto lost = at(1, 0, 401), kept = at(1, 0, 399), escorted = at(1, 401, 0), story1 = at(1, 0, -401),
         nearRandom = at(1, -401, 0), nearStory = at(1, 300, 300), route = at(1, 0, 900);
    // Distances of 399 and 401 sit on either side of the limit of 400. Beyond it, random groups
    // go, and so does a story mission with purpose 12. A mission without a purpose stays, and a
    // route caravan stays even at 900 with that same purpose.
    lost->category = kept->category = nearRandom->category = CaravanCategory::randomGroup;
    escorted->category = story1->category = nearStory->category = CaravanCategory::storyMission;
    escorted->specialPurpose = 12;
    route->category = CaravanCategory::route;
    route->specialPurpose = 12;
    // Marks these groups as known to the player, so that the loss of that knowledge can be seen
    // afterwards.
    for (const auto& c : {nearRandom, nearStory, escorted}) {
        c->identified = true;
        c->menCountPhase = 3;
    }
    you->nearbyCaravans = {nearRandom.get(), nearStory.get(), escorted.get()};
    map->despawnFar();
    EXPECT_FALSE(lost->active);
    EXPECT_TRUE(kept->active);
    EXPECT_FALSE(escorted->active); // lost though it is in the player's squares
    EXPECT_TRUE(story1->active);
    EXPECT_TRUE(route->active);
    EXPECT_FALSE(nearRandom->active);
    EXPECT_FALSE(nearRandom->identified);
    EXPECT_TRUE(nearStory->active); // 424 away: forgotten, not dropped
    EXPECT_FALSE(nearStory->identified);
    EXPECT_EQ(nearStory->menCountPhase, 0);
    // Follows the player's nearby list and not the distance: this group is listed at 424 units,
    // while the one at 399 is not.
    EXPECT_TRUE(nearStory->inNearby);
    EXPECT_FALSE(kept->inNearby);
}

TEST_F(GroupBehaviour, EveryInactiveCaravanIsDestroyedInOneCall) {
    auto a = at(1, 0, 0), b = at(1, 0, 0), c = at(1, 0, 0), d = at(1, 0, 0);
    // Two neighbours in the list, because removing one shifts the next into its place and a
    // careless loop would skip it.
    b->active = c->active = false;
    c->specialPurpose = 20;
    EXPECT_TRUE(map->destroyInactive());
    EXPECT_EQ(game.Caravans, (std::vector<std::shared_ptr<Caravan>>{you, a, d}));
    EXPECT_EQ(events(), (std::vector<int>{100})); // its story consequence ran first
    EXPECT_FALSE(b->mapSymbol->parent());

    // When the player's caravan is the one lost, the call returns false and removes nothing, so
    // the other inactive group is still in the list.
    you->active = false;
    a->active = false;
    EXPECT_FALSE(map->destroyInactive());
    EXPECT_EQ(game.mode, GameData::gameOverMode);
    EXPECT_EQ(game.Caravans.size(), 3u); // the frame ended there
}

// --- random groups -----------------------------------------------------------------------

class RandomGroups : public GroupBehaviourTest {
protected:
    void SetUp() override {
        GroupBehaviourTest::SetUp();
        you->x = 1250; // square (2, 2)
        you->y = 1250;
        fix(*you, 10, 50, 20);
        game.difficulty = 1;
    }
    // The chance belongs to the square the player's caravan stands in, which randomGroups() goes
    // by.
    void chance(int type, double p) { game.setSquareValue(2, 2, "group", type, p); }
    // The groups one call made, taken out of the world again.
    std::vector<std::shared_ptr<Caravan>> spawn() {
        const std::size_t before = game.Caravans.size();
        map->randomGroups();
        std::vector<std::shared_ptr<Caravan>> made(game.Caravans.begin() + std::ptrdiff_t(before), game.Caravans.end());
        for (const auto& c : made) map->destroyCaravan(c);
        return made;
    }
    // Sides count clockwise from north: 0 north, 1 east, 2 south, 3 west. New groups are set
    // exactly 257 units above or below the player or 340 to either side, so comparing with ==
    // works as long as the player has not moved since.
    int sideOf(const Caravan& c) const {
        if (c.y == you->y - 257) return 0;
        if (c.x == you->x + 340) return 1;
        if (c.y == you->y + 257) return 2;
        if (c.x == you->x - 340) return 3;
        return -1;
    }
    // Returns the share of each side. A call may bring several groups, so the count can end above
    // the number asked for and the shares are divided by the real count. A chance must be set
    // first, or the loop does not end.
    std::array<double, 4> sides(int groups) {
        std::array<double, 4> share{};
        int n = 0;
        while (n < groups)
            for (const auto& c : spawn()) {
                const int side = sideOf(*c);
                EXPECT_GE(side, 0);
                if (side >= 0) share[std::size_t(side)] += 1;
                ++n;
            }
        for (double& s : share) s /= n;
        return share;
    }
};

TEST_F(RandomGroups, TheChanceOfAFrameFollowsSpeedAndDifficulty) {
    struct Case {
        const char* what;
        double p, gameSpeed;
        bool moving;
        int difficulty;
        double budget;
    };
    // The budget is the chance / 25, times the game speed, times 0.9 standing or 1.4 moving at 20,
    // times 1.1 on normal difficulty, times 4. The first case gives 0.02 * 0.9 * 4 = 0.072 and the
    // last 0.04 * 2 * 1.4 * 1.1 * 4 = 0.4928.
    const Case cases[] = {
        {"standing, easy", 0.5, 1, false, 1, 0.5 / 25 * 0.9 * 4},
        {"three times the speed", 0.5, 3, false, 1, 0.5 / 25 * 3 * 0.9 * 4},
        {"moving at 20 adds half", 0.5, 1, true, 1, 0.5 / 25 * 1.4 * 4},
        {"normal difficulty a tenth more", 1, 2, true, 2, 1.0 / 25 * 2 * 1.4 * 1.1 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.Caravans.resize(1);
        chance(1, c.p);
        game.gameSpeed = c.gameSpeed;
        you->moving = c.moving;
        game.difficulty = c.difficulty;
        // A draw just above the budget brings nobody and one just below brings a group, which pins
        // the budget from both sides. The second value in the next injection is close to 1 and
        // keeps the same frame from bringing another.
        rt::Random::injectDraws({c.budget * (1 + 1e-9)});
        EXPECT_TRUE(spawn().empty());
        rt::Random::injectDraws({c.budget * (1 - 1e-9), 0.999999});
        EXPECT_EQ(spawn().size(), 1u);
    }
    // Chances that are no probability bring nobody, and no frame more than eight groups.
    for (const double p : {nan, -1.0, 1.5, inf, 1e300}) {
        chance(1, p);
        EXPECT_TRUE(spawn().empty()) << p;
    }
    chance(1, 1);
    chance(3, 1);
    game.gameSpeed = 3;
    // Draws this small would let far more groups through, so it is the limit per frame that stops
    // the count at eight.
    rt::Random::injectDraws(std::vector<double>(30, 0.001));
    EXPECT_EQ(spawn().size(), 8u);
    game.gameSpeed = 0;
    EXPECT_TRUE(spawn().empty());
}

TEST_F(RandomGroups, NewGroupsComeFromAllSidesOrFromAhead) {
    chance(1, 1);
    game.gameSpeed = 3;
    const std::array<double, 4> standing = sides(4000);
    // With 4000 groups a share of a quarter has a standard deviation of about 0.007, so 0.03
    // allows for more than four of them.
    for (const double share : standing) EXPECT_NEAR(share, 0.25, 0.03);

    you->moving = true;
    you->direction = std::numbers::pi / 2; // due east, faster than any band on foot
    // At speed 200 the player leaves behind whatever is not in front, so every group has to appear
    // on the east side.
    fix(*you, 10, 50, 200);
    const std::array<double, 4> ahead = sides(4000);
    EXPECT_EQ(ahead[1], 1);
}

TEST_F(RandomGroups, AGroupAtACornerOfTheBandIsGoneTheNextFrame) {
    chance(1, 1);
    while (game.Caravans.size() < 2) map->randomGroups();
    const std::shared_ptr<Caravan> g = game.Caravans[1];
    g->x = you->x - 325; // 414 units off, in no square the player's caravan looks at yet
    g->y = you->y - 257;
    // The removal takes two phases: despawnFar() marks the group inactive, and destroyInactive()
    // takes it out of the world and off the map.
    map->despawnFar();
    EXPECT_TRUE(map->destroyInactive());
    EXPECT_EQ(game.Caravans.size(), 1u);
    EXPECT_FALSE(g->mapSymbol->parent());
}

TEST_F(RandomGroups, AGroupIsOutfittedAndSentOnItsWay) {
    chance(1, 1);
    you->moving = true;
    you->direction = 1;
    std::shared_ptr<Caravan> g;
    while (!g) {
        map->randomGroups();
        if (game.Caravans.size() > 1) g = game.Caravans[1];
    }
    EXPECT_EQ(g->category, CaravanCategory::randomGroup);
    EXPECT_FALSE(g->hunt);
    EXPECT_TRUE(g->staticMode);
    EXPECT_FALSE(std::isnan(g->staticModeSpeed));
    EXPECT_FALSE(g->People.empty());
    EXPECT_EQ(g->mapSymbol->parent(), map->mapSymbols.get());
    EXPECT_GE(g->direction, 0);
    EXPECT_LT(g->direction, 2 * std::numbers::pi);
    // The heading lies within a quarter turn of the player's own, so the group does not start out
    // against the player's direction of travel.
    EXPECT_LE(std::abs(MathFunctions::AngleDifference(1, g->direction)), std::numbers::pi / 2);
    for (const auto& p : g->People)
        if (p->category == PersonCategory::volunteer || p->category == PersonCategory::mercenary) {
            EXPECT_EQ(p->faction, Presets::caravanType(1)->faction);
        }
    // The corner of the band is 340 by 257, or 426 units away. The bound allows five more
    // sideways, about 430.
    EXPECT_LE(MathFunctions::CalcDistance(g->x, g->y, you->x, you->y), std::hypot(345, 257) + 1e-9);
}

TEST_F(RandomGroups, TravellersHeadForATownNearby) {
    chance(41, 1);
    // Repeats whole calls until one brings a group, since a single frame often brings none.
    const auto traveller = [&] {
        std::vector<std::shared_ptr<Caravan>> made;
        while (made.empty()) made = spawn();
        return made.front();
    };
    // No town in the world: the group keeps its heading and has no destination.
    auto lost = traveller();
    EXPECT_TRUE(std::isnan(lost->nowGoingToTown));

    Town& a = town(3, 1500, 1500);
    Town& b = town(4, 2600, 2600);
    town(5, 1300, 1300).active = false;
    town(6, 5000, 5000); // beyond the 7 x 7 squares
    std::map<double, int> destinations;
    int placed = 0;
    for (int k = 0; k < 200; ++k) {
        auto g = traveller();
        ++destinations[g->nowGoingToTown];
        // Groups may start at one of the two towns or out on the band. Standing exactly on a
        // town's coordinates tells the two apart.
        if ((g->x == a.x() && g->y == a.y()) || (g->x == b.x() && g->y == b.y())) {
            ++placed;
            EXPECT_FALSE(g->x == game.Towns[std::size_t(g->nowGoingToTown)]->x()); // never sent where it stands
        }
    }
    EXPECT_EQ(destinations.size(), 2u);
    // About half of the 200 groups should go to each town and about half should start at one. The
    // wide bounds only catch a choice that clearly leans one way.
    EXPECT_GT(destinations[3], 60);
    EXPECT_GT(destinations[4], 60);
    EXPECT_GT(placed, 60);
    EXPECT_LT(placed, 140);
}

// --- a whole world of groups over many frames --------------------------------------------

// The player drives a wide circle through a ring of towns while bands of hostile factions
// spawn, fight, go home beaten, travel to towns and fall behind. The sub-steps are a plain
// stand-in for the tick's own: movement, grid, nearby lists, distances, arrival and contacts.
class GroupWorld : public GroupBehaviourTest {
protected:
    // Counted along the way to prove that the long run really contained fights, arrivals and
    // groups left behind.
    int fought = 0, dissolved = 0, dropped = 0;

    void SetUp() override {
        GroupBehaviourTest::SetUp();
        game.factionRelations = Presets::tables().FactionRelations;
        // Added on top of the preset relations, so that the bands spawned in this world have
        // enemies to fight.
        for (const auto& [a, b] : {std::pair{1, 2}, {2, 3}, {3, 4}, {1, 4}, {2, 22}})
            game.setFactionRelations(a, b, -60);
        you->x = 3000;
        you->y = 0;
        you->direction = 0;
        you->moving = true;
        fix(*you, 1e6, 50, 6);
        you->staticModeSight = 1;
        you->staticModeNoticeability = 300;
        addPerson(*you);
        // Eight towns, numbered 3 to 10, stand every 45 degrees on a circle of radius 3000. The
        // first one lies at the player's starting point.
        for (int k = 0; k < 8; ++k) {
            const double a = k * std::numbers::pi / 4;
            town(3 + k, 3000 * std::cos(a), 3000 * std::sin(a));
        }
        game.gameSpeed = 3;
        game.difficulty = 2;
    }

    void subStep() {
        auto& all = game.Caravans;
        for (const auto& c : all) {
            if (!c->active) continue;
            if (c->moving) {
                c->x += std::sin(c->direction) * c->mapSpeed();
                c->y -= std::cos(c->direction) * c->mapSpeed();
            }
            // Rounded down and not cut off, so that x = -10 falls in square -1 and does not share
            // square 0 with x = 10.
            c->squareX = std::floor(c->x / game.squareSize);
            c->squareY = std::floor(c->y / game.squareSize);
            // A new group's previous square is NaN, which differs from every number, so it enters
            // the grid on its first step. There is then no old cell to take it out of.
            if (c->squareX != c->prevSquareX || c->squareY != c->prevSquareY) {
                if (!std::isnan(c->prevSquareX))
                    game.setSquareValue(int(c->prevSquareX), int(c->prevSquareY), "removecaravan", c);
                game.setSquareValue(int(c->squareX), int(c->squareY), "addcaravan", c);
                c->prevSquareX = c->squareX;
                c->prevSquareY = c->squareY;
            }
        }
        // Every caravan gets an entry, inactive ones an empty one, so the list can be indexed like
        // game.Caravans. Within an entry the distances follow the order of nearbyCaravans.
        map->betweenCaravans.assign(all.size(), {});
        for (std::size_t i = 0; i < all.size(); ++i) {
            Caravan& c = *all[i];
            c.nearbyCaravans.clear();
            c.overTown = nan;
            if (!c.active) continue;
            for (int x = int(c.squareX) - 1; x <= int(c.squareX) + 1; ++x)
                for (int y = int(c.squareY) - 1; y <= int(c.squareY) + 1; ++y) {
                    for (const auto& o : game.getSquareCaravans(x, y))
                        if (o.get() != &c) c.nearbyCaravans.push_back(o.get());
                    for (const int t : game.getSquareTowns(x, y))
                        if (MathFunctions::CalcDistance(c.x, c.y, game.Towns[t]->x(), game.Towns[t]->y()) < 25)
                            c.overTown = t;
                }
            for (Caravan* o : c.nearbyCaravans)
                map->betweenCaravans[i].push_back(MathFunctions::CalcDistance(c.x, c.y, o->x, o->y));
        }
        for (std::size_t i = 1; i < all.size(); ++i) {
            Caravan& c = *all[i];
            if (!c.active) continue;
            for (std::size_t j = 0; j < c.nearbyCaravans.size(); ++j) {
                Caravan* o = c.nearbyCaravans[j];
                auto& met = c.recentlyInteractedCaravans;
                // Written as a negated comparison so that a distance of NaN counts as too far. A
                // pair that has already met is skipped as well.
                if (!(map->betweenCaravans[i][j] <= 16) || std::find(met.begin(), met.end(), o) != met.end()) continue;
                const bool wasActive = o->active && c.active;
                // Contacts with the player are noted as met but not fought out, because this world
                // has no battle screen to send them to.
                if (o != you.get()) map->offScreenContact(c, *o, map->betweenCaravans[i][j]);
                if (wasActive && !(o->active && c.active)) ++fought;
                // Noted on both sides, so the pair does not fight a second time when the other
                // group's turn comes.
                met.push_back(o);
                o->recentlyInteractedCaravans.push_back(&c);
            }
        }
    }

    // Forgets a meeting once the two are more than 16 apart or no longer nearby, after which they
    // may fight again. It reads distances by position in the list, so it has to run before
    // destroyInactive() shifts the caravans.
    void release() {
        auto& all = game.Caravans;
        for (std::size_t i = 0; i < all.size(); ++i) {
            Caravan& c = *all[i];
            std::erase_if(c.recentlyInteractedCaravans, [&](Caravan* o) {
                const auto at = std::find(c.nearbyCaravans.begin(), c.nearbyCaravans.end(), o);
                return at == c.nearbyCaravans.end() ||
                       !(map->betweenCaravans[i][std::size_t(at - c.nearbyCaravans.begin())] <= 16);
            });
        }
    }

    // The grid holds exactly the caravans of the world that have entered it, each in its cell.
    void expectWorldAndGridAgree() {
        std::set<const Caravan*> world;
        for (const auto& c : game.Caravans) world.insert(c.get());
        std::size_t listed = 0;
        for (const auto& [sx, column] : game.Squares)
            for (const auto& [sy, cell] : column)
                for (const auto& c : cell.Caravans) {
                    ++listed;
                    ASSERT_TRUE(world.count(c.get()));
                    ASSERT_EQ(c->squareX, sx);
                    ASSERT_EQ(c->squareY, sy);
                }
        std::size_t placed = 0;
        for (const auto& c : game.Caravans) {
            // A group spawned in this frame has no square yet and is left out, so the total must
            // match what the cells list.
            if (!std::isnan(c->prevSquareX)) ++placed;
            // These lists hold plain pointers, so a removed caravan still named in one of them
            // would be a dangling pointer.
            for (const Caravan* o : c->nearbyCaravans) ASSERT_TRUE(world.count(o));
            for (const Caravan* o : c->recentlyInteractedCaravans) ASSERT_TRUE(world.count(o));
        }
        ASSERT_EQ(listed, placed);
    }

    // One running frame of the phases these groups live by, in the tick's order.
    bool frame(int n) {
        subStep();
        for (std::size_t i = 0; i < game.Caravans.size(); ++i) map->groupBehaviour(i);
        map->escortsAndMarch();
        release();
        map->despawnFar();
        // Sorted by cause before destroyInactive() takes the groups away. One lost in a fight in
        // the open near the player fits neither cause here, as subStep() has already counted it.
        for (const auto& c : game.Caravans) {
            if (c->active) continue;
            if (!std::isnan(c->overTown)) ++dissolved;
            else if (MathFunctions::CalcDistance(c->x, c->y, you->x, you->y) > 400) ++dropped;
        }
        if (!map->destroyInactive()) return false;
        // Now and then a beaten band heads home, as the battle screen would send it.
        if (n % 50 == 0 && game.Caravans.size() > 1) {
            // The size check above keeps this from being the player's caravan, which is the last
            // one when no groups are left.
            Caravan& beaten = *game.Caravans.back();
            beaten.category = CaravanCategory::retreating;
            game.directCaravanToNearestTown(beaten);
        }
        map->randomGroups();
        // At speed 3 this is 0.006 radians a frame, or 18 over 3000 frames, nearly three full
        // turns.
        you->direction += 0.002 * game.gameSpeed;
        return true;
    }
};

TEST_F(GroupWorld, BandsLiveAndDieOverThreeThousandFramesAndTheGridKeepsUp) {
    // Five types with a chance of 0.3 each in all 17 by 17 squares around the origin, so groups
    // keep coming wherever the player drives.
    for (const int type : {1, 2, 3, 4, 41})
        for (int sx = -8; sx <= 8; ++sx)
            for (int sy = -8; sy <= 8; ++sy) game.setSquareValue(sx, sy, "group", type, 0.3);
    for (int n = 0; n < 3000; ++n) {
        ASSERT_TRUE(frame(n));
        expectWorldAndGridAgree();
        // A failed ASSERT inside the helper only leaves the helper, so the test has to stop itself
        // here.
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(fought, 0);
    EXPECT_GT(dissolved, 0);
    EXPECT_GT(dropped, 0);
}

} // namespace
} // namespace q2::testing
