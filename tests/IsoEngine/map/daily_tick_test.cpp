/*
 * Drives the map's daily and monthly work by setting the game's counters and calling
 * dailyAndMonthly frame by frame. globalCounter holds the seconds since the last 15:00; once it
 * reaches 86400 a day turns, the daily jobs run and monthlyCounter goes up by one. Random results
 * are fixed by injecting draws before the frame, in the order in which the code will use them.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IsoEngine/entities/Item.h"
#include "triggers_fixture.h"

namespace q2::testing {
namespace {

constexpr double day = 86400, hour = 3600;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double midnight = 29045 * day; // the calendar day a new game starts on

class DailyTick : public TriggersTest {
protected:
    // One frame at speed 1 that crosses 15:00.
    void runDay() {
        // A frame at speed 1 adds 240 seconds, so the counter reaches exactly 86400 and one day
        // turns.
        game().gameSpeed = 1;
        game().globalCounter = day - 240;
        map().dailyAndMonthly();
    }
    void runDays(int n) {
        for (int i = 0; i < n; ++i) runDay();
    }
    double stockOf(int t, int itemType) {
        double sum = 0;
        // An item may be spread over several stacks or have none, and slots may be null, so the
        // amounts are added up and a missing item gives 0.
        for (const auto& stack : town(t).stock)
            if (stack && stack->type == itemType) sum += stack->amount();
        return sum;
    }
};

TEST_F(DailyTick, CounterStartsFromTheTimeOfDay) {
    EXPECT_EQ(game().globalCounter, 26400); // a new game starts at 22:20
    // 22:20 is 7 h 20 min after 15:00, or 26400 seconds. For -40000 the time of day is 46400,
    // which is 7600 before 15:00, so the count is 86400 - 7600 = 78800; a plain remainder would go
    // negative here. A time that is not finite gives 0.
    const struct {
        double time, counter;
    } cases[] = {
        {midnight + 15 * hour, 0},
        {midnight + 15 * hour - 1, day - 1},
        {midnight + 22 * hour + 20 * 60, 26400},
        {-40000, 78800}, // 12:53:20 on the day before the epoch
        {NaN, 0},
        {inf, 0},
    };
    for (const auto& c : cases) {
        game().Time = c.time;
        EXPECT_EQ(game().secondsSinceDailyTick(), c.counter) << c.time;
    }
}

// The frames on which a day turns, counted by the monthly count.
TEST_F(DailyTick, DaysTurnWithTheClock) {
    // From 26400 there are 60000 seconds left, or 250 frames of 240. At speed 3 a frame adds 720,
    // so a day takes 120 frames, and higher speeds are held to that. The extra frame 251 shows
    // that the day does not turn twice.
    const struct {
        std::string name;
        double counter, speed;
        int frames;
        std::vector<int> tickFrames;
    } cases[] = {
        {"new game at 22:20, speed 1: 16 h 40 min", 26400, 1, 251, {250}},
        {"speed 3: a day in 120 frames", 0, 3, 360, {120, 240, 360}},
        {"speed 7 runs as speed 3", 0, 7, 240, {120, 240}},
        {"paused", 0, 0, 3000, {}},
        {"negative speed", 0, -1, 3000, {}},
        {"NaN speed", 0, NaN, 3000, {}},
    };
    for (const auto& c : cases) {
        fresh();
        game().storyMode = false;
        game().globalCounter = c.counter;
        game().gameSpeed = c.speed;
        std::vector<int> ticks;
        for (int frame = 1; frame <= c.frames; ++frame) {
            // No case runs near thirty days, so the monthly count cannot fall back to 0 and a
            // change means that a day has turned.
            const double before = game().monthlyCounter;
            map().dailyAndMonthly();
            if (game().monthlyCounter != before) ticks.push_back(frame);
        }
        EXPECT_EQ(ticks, c.tickFrames) << c.name;
        if (c.tickFrames.empty()) {
            EXPECT_EQ(game().globalCounter, c.counter) << c.name;
        }
    }
}

// A counter the clock cannot have made is taken from Time again (22:20 here) and runs no
// day; the last valid value still runs its days.
TEST_F(DailyTick, DamagedCounterTakesUpTheClockAgain) {
    const struct {
        double counter, after;
        double days;
    } cases[] = {
        {1e12, 26400, 0}, {NaN, 26400, 0}, {inf, 26400, 0}, {-1, 26400, 0}, {2 * day, 26400, 0}, {2 * day - 1, 239, 2},
    };
    for (const auto& c : cases) {
        fresh();
        game().storyMode = false;
        game().gameSpeed = 1;
        game().globalCounter = c.counter;
        map().dailyAndMonthly();
        EXPECT_EQ(game().globalCounter, c.after) << c.counter;
        EXPECT_EQ(game().monthlyCounter, c.days) << c.counter;
    }
}

TEST_F(DailyTick, ResetsWorkshopsRunsStoryTimersAndRemindsOfSaving) {
    game().producedToday = {3, 0.5};
    story().bunkerExtinctionPhase = 1;
    game().showTutorial = false;
    runDay();
    EXPECT_EQ(game().producedToday, (std::vector<double>{0, 0}));
    EXPECT_EQ(story().bunkerExtinctionPhase, 2);
    EXPECT_TRUE(game().displayedTutorials[34]);
}

TEST_F(DailyTick, LostRouteGetsItsCaravanOneDayInFive) {
    game().mapMode = w->map; // a caravan made while the map is up goes straight onto it
    game().missingRoutes = {0, 1, 2};
    // The first draw decides whether a caravan comes and must be below 0.2. Only then is a second
    // one used to choose the route: 0.5 of three entries is index 1.
    rt::Random::injectDraws({0.2}); // exactly the chance: not today
    runDay();
    EXPECT_EQ(game().missingRoutes, (std::vector<int>{0, 1, 2}));
    const std::size_t before = game().Caravans.size();
    rt::Random::injectDraws({0.1, 0.5}); // today, the middle one
    runDay();
    EXPECT_EQ(game().missingRoutes, (std::vector<int>{0, 2}));
    // ASSERT, because the lines below read the last caravan and would otherwise look at the wrong
    // one.
    ASSERT_EQ(game().Caravans.size(), before + 1);
    EXPECT_EQ(game().Caravans.back()->route, 1);
    EXPECT_EQ(game().Caravans.back()->category, CaravanCategory::route);
    EXPECT_EQ(game().Caravans.back()->mapSymbol->parent(), map().mapSymbols.get());
}

TEST_F(DailyTick, ThirtiethDayQueuesEveryPricedItemRising) {
    // The prices are out of order on purpose: the refresh list must come out ascending. Item 64 is
    // left out because its price is NaN, and the leftover 999 is replaced, not kept.
    game().globalPrices = {{205, 12}, {7, 3}, {64, NaN}, {1, 0.5}};
    game().itemsToUpdate = {999}; // a refresh still running
    runDays(29);
    EXPECT_FALSE(game().updatingEconomy);
    EXPECT_EQ(game().itemsToUpdate, std::vector<int>{999});
    EXPECT_EQ(game().monthlyCounter, 29);
    runDay();
    EXPECT_TRUE(game().updatingEconomy);
    EXPECT_EQ(game().itemsToUpdate, (std::vector<int>{1, 7, 205}));
    EXPECT_EQ(game().monthlyCounter, 0);

    // With NaN a comparison against thirty stays false for good, and 45 would slip past a test for
    // equality. Either way the next day must refresh and start the count at 0.
    for (double damaged : {NaN, 45.0}) { // from a bad save: refreshes rather than stalls
        game().updatingEconomy = false;
        game().monthlyCounter = damaged;
        runDay();
        EXPECT_TRUE(game().updatingEconomy) << damaged;
        EXPECT_EQ(game().monthlyCounter, 0) << damaged;
    }
}

TEST_F(DailyTick, SextantFixNarrowsWithPractice) {
    addPerson(you());
    addPerson(you())->baseIntelligence = 10;
    you().x = 1000;
    you().y = 2000;
    you().addCargo(ItemType::sextant, 1);
    you().addCargo(ItemType::compass, 1);

    // The first draw is the direction as part of a full turn, the second the distance as part of
    // the margin. With an experience of 1 the margin is 10000 / (10 + 1) = 909.09, so the fix lies
    // 454.5 to the east.
    rt::Random::injectDraws({0.25, 0.5}); // heading east, half the margin out
    runDay();
    EXPECT_EQ(game().sextantExperience, 1);
    EXPECT_NEAR(game().lastSextantOffset, 909.0909, 1e-4);
    ASSERT_EQ(game().lastSextantPos.size(), 2u);
    EXPECT_NEAR(game().lastSextantPos[0], 1000 + 909.0909 / 2, 1e-4);
    EXPECT_NEAR(game().lastSextantPos[1], 2000, 1e-9);
    EXPECT_EQ(game().lastSextantMeasurement, game().Time);

    // A distance of 0 puts the fix exactly on the caravan, whatever the direction. The experience
    // is now 2, so the square root of 2 replaces the 1 in the divisor.
    rt::Random::injectDraws({0.5, 0});
    runDay();
    EXPECT_DOUBLE_EQ(game().lastSextantOffset, 10000 / (10 + std::sqrt(2.0)));
    EXPECT_EQ(game().lastSextantPos, (std::vector<double>{1000, 2000}));

    // Both instruments are needed. Without the compass the day clears the position but keeps the
    // experience at 2.
    you().reduceCargo(ItemType::compass, 1);
    runDay();
    EXPECT_TRUE(game().lastSextantPos.empty()); // the old fix fades
    EXPECT_EQ(game().sextantExperience, 2);

    game().sextantExperience = NaN; // a damaged count starts over
    you().addCargo(ItemType::compass, 1);
    runDay();
    EXPECT_EQ(game().sextantExperience, 1);
    EXPECT_NEAR(game().lastSextantOffset, 909.0909, 1e-4);
}

TEST_F(DailyTick, EasierDifficultyTopsUpThreeTowns) {
    const int coats[] = {99, 100, 101, 102};
    const struct {
        double draw;
        int coat;
    } cases[] = {{0, 99}, {0.3, 100}, {0.6, 101}, {0.99, 102}};
    // The draw picks one of four coats in equal quarters: 0.3 times 4 is 1.2, so index 1, coat
    // 100. Towns 17, 18 and 19 get 1000 each, and town 20 is the control that gets nothing.
    for (const auto& c : cases) {
        fresh();
        game().storyMode = false;
        game().difficulty = 1;
        std::vector<double> before;
        for (int coat : coats) before.push_back(stockOf(19, coat));
        const double money17 = town(17).money, money18 = town(18).money, money19 = town(19).money,
                     money20 = town(20).money;
        rt::Random::injectDraws({c.draw});
        runDay();
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(stockOf(19, coats[k]), before[k] + (coats[k] == c.coat ? 1 : 0)) << c.draw << " " << coats[k];
        EXPECT_EQ(town(17).money, money17 + 1000);
        EXPECT_EQ(town(18).money, money18 + 1000);
        EXPECT_EQ(town(19).money, money19 + 1000);
        EXPECT_EQ(town(20).money, money20);
    }

    fresh();
    // At difficulty 2 the same day must leave money and coats alone, even with a draw of 0 that
    // would pick coat 99.
    game().difficulty = 2;
    const double money19 = town(19).money, coat = stockOf(19, 99);
    rt::Random::injectDraws({0});
    runDay();
    EXPECT_EQ(town(19).money, money19);
    EXPECT_EQ(stockOf(19, 99), coat);
}

} // namespace
} // namespace q2::testing
