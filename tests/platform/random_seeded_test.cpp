/*
 * Checks two random sources: a seeded stream that can be replayed from any position, and an
 * unseeded one that counts its draws. A seed and a position together decide the next seeded value,
 * so the tests note a position, draw on, go back and compare. Both sources keep their state in
 * static members shared by the whole program, which is why the fixture resets the seeded one
 * around its tests. Injected draws are used up before the stream and move the position as ordinary
 * draws do, while suspended draws leave it alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Random.h"
#include "platform/core/SeededRandom.h"

using rt::SeededRandom;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

class SeededRandomTest : public ::testing::Test {
protected:
    // Setting the seed also puts the position back to 0, so a test starts at the head of the same
    // stream whatever ran before it.
    void SetUp() override {
        SeededRandom::setSeed(1234567);
        SeededRandom::setSuspended(false);
        SeededRandom::clearInjectedDraws();
    }
    // Runs after a failed ASSERT too, so a test that stops while suspended, or with injected draws
    // unused, leaves neither behind for the next.
    void TearDown() override {
        SeededRandom::setSuspended(false);
        SeededRandom::clearInjectedDraws();
    }

    static std::vector<double> reals(int n) {
        std::vector<double> out;
        for (int i = 0; i < n; ++i) out.push_back(SeededRandom::real());
        return out;
    }
};

// Saved games keep people as stream positions: these values must never change.
TEST_F(SeededRandomTest, OutputsArePinned) {
    // Hexadecimal literals give the exact bits of a double, so the comparison can be exact, with
    // no decimal rounding in between.
    const std::vector<double> expected{0x1.17f0d76551a58p-1, 0x1.3d260097bebbap-2, 0x1.c035909e23ddcp-1,
                                       0x1.7a3ae166068fcp-1};
    EXPECT_EQ(reals(4), expected);
    // These two draws follow the four reals, at positions 4 and 5, so their values depend on the
    // order of the lines here.
    EXPECT_EQ(SeededRandom::integer(0, 359), 208);
    EXPECT_EQ(SeededRandom::integer(-5, 10), 10);
    SeededRandom::setSeed(0);
    EXPECT_EQ(SeededRandom::real(), 0x1.c4415072f63b9p-1);
}

TEST_F(SeededRandomTest, EveryDrawMovesThePositionByOne) {
    EXPECT_EQ(SeededRandom::position(), 0);
    SeededRandom::real();
    EXPECT_EQ(SeededRandom::position(), 1);
    SeededRandom::integer(1, 5);
    EXPECT_EQ(SeededRandom::position(), 2);
    SeededRandom::integer(5, 5); // a one-value range still draws
    SeededRandom::integer(9, 1); // so does an inverted one, giving its min
    EXPECT_EQ(SeededRandom::position(), 4);
    SeededRandom::setSeed(77);
    EXPECT_EQ(SeededRandom::position(), 0);
    EXPECT_EQ(SeededRandom::seed(), 77);
}

TEST_F(SeededRandomTest, ReplayFromAPositionGivesTheSameDraws) {
    reals(10);
    // The mark is 10. Five reals, one integer and a hundred reals then take the stream to 116
    // before it is sent back.
    const double mark = SeededRandom::position();
    const std::vector<double> first = reals(5);
    const long long firstInt = SeededRandom::integer(16, 54);
    reals(100);
    ASSERT_TRUE(SeededRandom::setPosition(mark));
    EXPECT_EQ(reals(5), first);
    EXPECT_EQ(SeededRandom::integer(16, 54), firstInt);

    // A far position is one step away, and reading it back gives what a fresh walk gives.
    ASSERT_TRUE(SeededRandom::setPosition(SeededRandom::maxPosition));
    EXPECT_EQ(SeededRandom::position(), SeededRandom::maxPosition);
    const double far = SeededRandom::real();
    EXPECT_TRUE(SeededRandom::setPosition(SeededRandom::maxPosition));
    EXPECT_EQ(SeededRandom::real(), far);

    // The same position under another seed is another stream.
    SeededRandom::setSeed(7654321);
    SeededRandom::setPosition(mark);
    EXPECT_NE(reals(5), first);
}

TEST_F(SeededRandomTest, BadPositionsAndSeedsAreRefused) {
    reals(3);
    // Negative, fractional, infinite, not a number, or past maxPosition. A refusal must leave both
    // seed and position as they were: a later turn of the loop would see a position disturbed by
    // setSeed().
    for (double bad : {-1.0, 1.5, inf, -inf, std::nan(""), SeededRandom::maxPosition * 2, 1e300}) {
        EXPECT_FALSE(SeededRandom::setPosition(bad)) << bad;
        EXPECT_EQ(SeededRandom::position(), 3) << bad;
        EXPECT_FALSE(SeededRandom::setSeed(bad)) << bad;
        EXPECT_EQ(SeededRandom::seed(), 1234567) << bad;
    }
}

TEST_F(SeededRandomTest, IntegersCoverTheClosedRange) {
    std::vector<int> counts(6, 0);
    for (int i = 0; i < 6000; ++i) {
        const long long v = SeededRandom::integer(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 3);
        // Shifts -2..3 onto the indices 0..5.
        ++counts[std::size_t(v + 2)];
    }
    // 6000 draws over six values average 1000 each. The margin of 150 is about five standard
    // deviations, and the fixed seed gives the same counts on each run.
    for (int c : counts) EXPECT_NEAR(c, 1000, 150);

    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        const double r = SeededRandom::real();
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 1);
        sum += r;
    }
    EXPECT_NEAR(sum / 10000, 0.5, 0.02);

    const long long lo = std::numeric_limits<long long>::min();
    const long long hi = std::numeric_limits<long long>::max();
    // This range holds 2^64 values, a count that doesn't fit in 64 bits.
    const long long any = SeededRandom::integer(lo, hi); // the whole range, no overflow
    EXPECT_TRUE(any >= lo && any <= hi);
}

// An integer draw is from a closed range: both ends come up and nothing beyond them, from
// the stream and from injected reals at the ends of [0, 1], next to either end of long long.
TEST_F(SeededRandomTest, BothEndsOfAClosedRangeComeUpAndNothingBeyond) {
    const long long lo = std::numeric_limits<long long>::min();
    const long long hi = std::numeric_limits<long long>::max();
    const struct { long long min, max; } ranges[] = {{0, 1}, {-3, -2}, {7, 7}, {1, 6}, {hi - 2, hi}, {lo, lo + 2}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(std::to_string(r.min) + " to " + std::to_string(r.max));
        std::set<long long> seen;
        for (int i = 0; i < 300; ++i) seen.insert(SeededRandom::integer(r.min, r.max));
        std::set<long long> every;
        // The test for the end stands inside the loop. With v <= r.max as the condition, the range
        // ending at the largest long long would step past it and overflow.
        for (long long v = r.min;; ++v) {
            every.insert(v);
            if (v == r.max) break;
        }
        EXPECT_EQ(seen, every);

        // For 1 to 6, a draw of 0 gives 1, and one just under 1 gives 6. A draw of exactly 1 would
        // scale to 7, so it has to be held at 6.
        SeededRandom::injectDraws({0.0, std::nextafter(1.0, 0.0), 1.0});
        EXPECT_EQ(SeededRandom::integer(r.min, r.max), r.min);
        EXPECT_EQ(SeededRandom::integer(r.min, r.max), r.max);
        EXPECT_EQ(SeededRandom::integer(r.min, r.max), r.max) << "a draw of 1 still inside";
    }
}

TEST_F(SeededRandomTest, SuspensionLeavesTheStreamWhereItStood) {
    reals(2);
    // Looks three draws ahead from position 2 and steps back, which records what the stream must
    // still give after the suspension.
    const std::vector<double> untouched = [] {
        const double at = SeededRandom::position();
        const std::vector<double> v = reals(3);
        SeededRandom::setPosition(at);
        return v;
    }();

    SeededRandom::setSuspended(true);
    EXPECT_TRUE(SeededRandom::suspended());
    const std::vector<double> side = reals(50);
    // Draws go on changing, so code that redraws until a condition holds still ends.
    EXPECT_GT(std::set<double>(side.begin(), side.end()).size(), 45u);
    EXPECT_EQ(SeededRandom::position(), 2);
    // A bad position is refused during suspension as well.
    EXPECT_FALSE(SeededRandom::setPosition(-4));
    SeededRandom::setSuspended(false);

    EXPECT_EQ(SeededRandom::position(), 2);
    EXPECT_EQ(reals(3), untouched);
}

TEST_F(SeededRandomTest, InjectedDrawsComeFirstAndCount) {
    const std::vector<double> stream = reals(3);
    SeededRandom::setPosition(0);
    // The two injected values take the place of stream[0] and stream[1]. They count as draws, so
    // the stream goes on with stream[2].
    SeededRandom::injectDraws({0.5, 0.25});
    EXPECT_EQ(SeededRandom::real(), 0.5);
    EXPECT_EQ(SeededRandom::integer(0, 3), 1); // floor(0.25 * 4)
    EXPECT_EQ(SeededRandom::position(), 2);
    EXPECT_EQ(SeededRandom::real(), stream[2]); // the stream resumes at its position
}

TEST(UnseededRandom, CountsDrawsAndTakesInjectedOnes) {
    // Compared as a difference, since other code in the process may already have drawn from this
    // source.
    const std::uint64_t before = rt::Random::draws();
    rt::Random::injectDraws({0.125, 0.75});
    EXPECT_EQ(rt::Random::real(), 0.125);
    EXPECT_EQ(rt::Random::real(), 0.75);
    const double r = rt::Random::real();
    EXPECT_TRUE(r >= 0 && r < 1);
    EXPECT_EQ(rt::Random::draws() - before, 3u);

    const double seededAt = SeededRandom::position();
    rt::Random::reseed(99);
    const double a = rt::Random::real();
    rt::Random::reseed(99);
    EXPECT_EQ(rt::Random::real(), a);
    EXPECT_EQ(SeededRandom::position(), seededAt); // the two sources never mix
}

} // namespace
