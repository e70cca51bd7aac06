/*
 * Checks the chance helpers of MathFunctions: which result each draw leads to, and which of two
 * random sources it is taken from. Tests queue chosen draw values by injection, then compare
 * snapshots of both sources' counters taken before and after a call. The sources are static state
 * shared by the whole process, so the fixture resets them around each of its tests. The last two
 * tests cover plain probability arithmetic and need no fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Interface/MathFunctions.h"
#include "platform/core/Random.h"
#include "platform/core/SeededRandom.h"

using q2::MathFunctions;

namespace {

// Stands for an absent weight. NaN compares unequal even to itself, so a NaN result has to be
// tested with std::isnan.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Counts the draws an operation takes from each source.
struct DrawCount {
    double seeded;
    std::uint64_t unseeded;

    static DrawCount now() { return {rt::SeededRandom::position(), rt::Random::draws()}; }
    // Call this on the later snapshot: the unseeded count is unsigned and would wrap if the two
    // were swapped.
    DrawCount since(const DrawCount& before) const { return {seeded - before.seeded, unseeded - before.unseeded}; }
};

class HelpersRandom : public ::testing::Test {
protected:
    void SetUp() override {
        rt::SeededRandom::setSeed(4242);
        rt::SeededRandom::setSuspended(false);
    }
    // Runs after a failed test too, so a queued draw that was never used cannot feed the next
    // test.
    void TearDown() override {
        rt::SeededRandom::clearInjectedDraws();
        rt::Random::clearInjectedDraws();
    }

    // Each seeded draw value in turn, one call of `pick` per value.
    template <class Pick>
    void expectPicks(const std::vector<std::pair<double, std::optional<int>>>& drawsAndResults, Pick pick) {
        for (const auto& [draw, expected] : drawsAndResults) {
            rt::SeededRandom::injectDraws({draw});
            // Taken after the injection, so that the difference covers the pick alone.
            const DrawCount before = DrawCount::now();
            EXPECT_EQ(pick(), expected) << "draw " << draw;
            const DrawCount used = DrawCount::now().since(before);
            EXPECT_EQ(used.seeded, 1);
            EXPECT_EQ(used.unseeded, 0u);
        }
    }
};

TEST_F(HelpersRandom, RandomUsesOnlyTheUnseededSource) {
    struct Case {
        double draw, min, max;
        bool integer;
        double result;
    };
    // With integers, 1 to 3 splits the draw range into three equal parts: 1/3 * 3 = 1 just reaches
    // the second value. Otherwise the draw scales the distance between the bounds: 1 + 0.5 * 2 =
    // 2.
    const Case cases[] = {
        {0.0, 1, 3, true, 1},  {1.0 / 3, 1, 3, true, 2}, {0.999999, 1, 3, true, 3},
        {0.0, 1, 3, false, 1}, {0.5, 1, 3, false, 2},    {0.999999, 1, 3, false, 2.999998},
    };
    for (const Case& c : cases) {
        rt::Random::injectDraws({c.draw});
        const DrawCount before = DrawCount::now();
        EXPECT_DOUBLE_EQ(MathFunctions::random(c.min, c.max, c.integer), c.result) << c.draw;
        const DrawCount used = DrawCount::now().since(before);
        EXPECT_EQ(used.seeded, 0);
        EXPECT_EQ(used.unseeded, 1u);
    }
    // Nothing is queued any more, so these are real draws. Comparing whole sets shows both that no
    // value falls outside 1 to 3 and that each one turns up; with even draws, missing one in 300
    // tries is practically impossible.
    std::set<double> seen;
    for (int i = 0; i < 300; ++i) seen.insert(MathFunctions::random(1, 3));
    EXPECT_EQ(seen, (std::set<double>{1, 2, 3}));
}

TEST_F(HelpersRandom, ProbabilityRandomWalksTheRunningSum) {
    const std::vector<double> list{0.2, 0.3};
    // The running sums are 0.2 and 0.5, and the first one that is not below the draw wins. A draw
    // equal to a sum therefore still belongs to that entry, and one above the total chooses
    // nothing.
    expectPicks({{0.0, 0}, {0.2, 0}, {0.2000001, 1}, {0.5, 1}, {0.5000001, std::nullopt}},
                [&] { return MathFunctions::probabilityRandom(list); });

    // Absent weights are skipped, but a draw of 0 still takes the first entry.
    const std::vector<double> withAbsent{NaN, 0.5};
    expectPicks({{0.0, 0}, {0.1, 1}}, [&] { return MathFunctions::probabilityRandom(withAbsent); });

    // Negative weights lower the sum: 0.1 - 0.1 + 0.5 = 0.5 does not reach 0.55.
    const std::vector<double> withNegative{0.1, -0.1, 0.5};
    expectPicks({{0.45, 2}, {0.55, std::nullopt}}, [&] { return MathFunctions::probabilityRandom(withNegative); });

    // Past the point where the sum reaches 1 nothing can be chosen.
    const std::vector<double> overfull{0.7, 0.6, 0.9};
    expectPicks({{0.999, 1}}, [&] { return MathFunctions::probabilityRandom(overfull); });
}

TEST_F(HelpersRandom, ProbabilityRandomOnRecordsAndKeyedTables) {
    struct Offer {
        std::optional<double> probability;
    };
    // The middle record has no weight (skipped); the last one's is null, that is 0.
    const std::vector<Offer> offers{{0.25}, {std::nullopt}, {0.0}, {0.25}};
    // The running sums are 0.25, 0.25, 0.25 and 0.5, so 0.3 passes over both middle records to
    // index 3. Skipped records still count in the index.
    expectPicks({{0.2, 0}, {0.3, 3}, {0.6, std::nullopt}},
                [&] { return MathFunctions::probabilityRandom(offers, &Offer::probability); });

    const std::vector<std::optional<double>> optionals{std::nullopt, 0.4};
    expectPicks({{0.3, 1}}, [&] { return MathFunctions::probabilityRandom(optionals); });

    const std::map<int, double> byKey{{7, 0.5}, {3, 0.5}}; // visited in key order: 3, 7
    // Queued draws are used up in order, one per call. The result is the key, not a position: 0.7
    // is past the 0.5 of key 3 and so gives 7.
    rt::SeededRandom::injectDraws({0.7, 0.2});
    EXPECT_EQ(MathFunctions::probabilityRandom(byKey), 7);
    EXPECT_EQ(MathFunctions::probabilityRandom(byKey), 3);

    // A list of pairs keeps its written order, where a map would visit "ass" first; 0.2 therefore
    // gives "zebu".
    const std::vector<std::pair<std::string, double>> inOrder{{"zebu", 0.5}, {"ass", 0.5}};
    rt::SeededRandom::injectDraws({0.2, 0.9, 0.999});
    EXPECT_EQ(MathFunctions::probabilityRandom(inOrder), "zebu");
    EXPECT_EQ(MathFunctions::probabilityRandom(inOrder), "ass");
    EXPECT_EQ(MathFunctions::probabilityRandom(std::vector<std::pair<std::string, double>>{{"x", 0.5}}), std::nullopt);

    const std::map<std::string, Offer> records{{"a", {0.1}}, {"b", {0.9}}};
    rt::SeededRandom::injectDraws({0.5});
    EXPECT_EQ(MathFunctions::probabilityRandom(records, &Offer::probability), "b");
}

// Not the function tested above: the name differs only in its capital P, and this one draws from
// the unseeded source.
TEST_F(HelpersRandom, ProbabilityRandomCountsEventsWithinTheBudget) {
    struct Case {
        double budget;
        std::vector<double> draws;
        int count;
        std::uint64_t drawsUsed;
    };
    // Each draw is taken off the budget for as long as it fits. From 1.0, 0.3 and 0.4 leave 0.3. A
    // budget of zero or less, or an infinite one, which finite draws could never use up, gives 0
    // without drawing.
    const std::vector<Case> cases{
        {0, {0.1}, 0, 0},
        {-1, {0.1}, 0, 0},
        {1.0, {0.3, 0.4, 0.5}, 2, 3}, // 0.5 exceeds the 0.3 left: ends the count
        {0.5, {0.25, 0.25, 0.9}, 2, 2}, // the budget runs out exactly: no ending draw
        {0.3, {0.3, 0.1}, 1, 1}, // a draw equal to what is left counts and ends it
        {std::numeric_limits<double>::infinity(), {0.1}, 0, 0},
    };
    for (const Case& c : cases) {
        rt::Random::injectDraws(c.draws);
        const DrawCount before = DrawCount::now();
        EXPECT_EQ(MathFunctions::ProbabilityRandom(c.budget), c.count) << c.budget;
        const DrawCount used = DrawCount::now().since(before);
        EXPECT_EQ(used.unseeded, c.drawsUsed) << c.budget;
        EXPECT_EQ(used.seeded, 0);
        // Some rows leave draws unused, such as the 0.9 of the 0.5 budget, and the next row would
        // otherwise receive them.
        rt::Random::clearInjectedDraws();
    }
}

TEST_F(HelpersRandom, OneOfArrayTakesOneSeededDraw) {
    const std::vector<std::string> names{"Osk", "Beru", "Tamal"};
    // The draw times the length, rounded down, is the index: 0.5 * 3 = 1.5 gives 1, and 0.9999 * 3
    // gives 2.
    rt::SeededRandom::injectDraws({0.0, 0.5, 0.9999});
    EXPECT_EQ(MathFunctions::oneOfArray(names), "Osk");
    EXPECT_EQ(MathFunctions::oneOfArray(names), "Beru");
    EXPECT_EQ(MathFunctions::oneOfArray(names), "Tamal");

    // Even with one entry or none a draw is spent, so the seeded sequence advances equally
    // whatever the list's length. An empty list of int yields 0.
    for (const std::vector<int>& list : {std::vector<int>{9}, std::vector<int>{}}) {
        const DrawCount before = DrawCount::now();
        EXPECT_EQ(MathFunctions::oneOfArray(list), list.empty() ? 0 : 9);
        EXPECT_EQ(DrawCount::now().since(before).seeded, 1);
        EXPECT_EQ(DrawCount::now().since(before).unseeded, 0u);
    }
}

TEST(HelpersProbability, CombinedChances) {
    struct Case {
        double p, n, result;
    };
    // The chance of at least one success in n trials, 1 - (1 - p)^n: for three trials at 0.5, 1 -
    // 0.125 = 0.875. A negative n gives the same result as a single trial, while 0 gives no chance
    // at all.
    const Case cases[] = {
        {0.5, 3, 0.875},
        {0.5, 0, 0},
        {0.5, 1, 0.5},
        {0.5, 1.5, 0.5},
        {0.5, -2, 0.5},
        {0.5, 2.5, 0.75}, // whole trials up to n only
        {0.5, std::numeric_limits<double>::infinity(), 1},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(MathFunctions::MultiplyProbability(c.p, c.n), c.result) << c.n;
    // Far past a million trials the rest are taken at once.
    EXPECT_NEAR(MathFunctions::MultiplyProbability(1e-9, 1e9), 1 - std::exp(-1.0), 1e-6);

    // Independent chances combine rather than add up: 1 - 0.5 * 0.5 = 0.75. A NaN entry leaves the
    // result unchanged.
    EXPECT_DOUBLE_EQ(MathFunctions::addProbabilities({0.5, 0.5}), 0.75);
    EXPECT_DOUBLE_EQ(MathFunctions::addProbabilities({}), 0);
    EXPECT_DOUBLE_EQ(MathFunctions::addProbabilities({0.5, NaN, 0.5}), 0.75);
}

TEST(HelpersProbability, ArrayToPercentageRescalesInPlace) {
    std::vector<double> list{1, 3};
    MathFunctions::arrayToPercentage(list);
    // Shares are fractions of 1, not of 100. Quarters are exact in binary, so plain equality works
    // here.
    EXPECT_EQ(list, (std::vector<double>{0.25, 0.75}));

    struct Row {
        double amount;
    };
    std::vector<Row> rows{{2}, {6}};
    MathFunctions::arrayToPercentage(rows, &Row::amount);
    EXPECT_DOUBLE_EQ(rows[0].amount, 0.25);

    std::map<int, double> keyed{{45, 1}, {71, 1}};
    MathFunctions::arrayToPercentage(keyed);
    EXPECT_DOUBLE_EQ(keyed[71], 0.5);

    // One NaN makes the total NaN and with it every share, unlike in addProbabilities.
    std::vector<double> poisoned{1, NaN}; // nothing is skipped
    MathFunctions::arrayToPercentage(poisoned);
    EXPECT_TRUE(std::isnan(poisoned[0]));
}

} // namespace
