/*
 * Computes random values from a seed and a position held in one shared state. Seeding scrambles
 * the seed into a key, nextDraw() takes each draw from the injected values, the side stream or the
 * main stream, and real() and integer() map it to their range. To restore a saved point, set the
 * seed first and the position second, because seeding returns the position to 0.
 */
#include "platform/core/SeededRandom.h"

#include <cmath>
#include <deque>

#include "platform/core/Mix64.h"

namespace rt {

namespace {

// Keeps the side stream of suspension apart from the main stream of the same seed.
constexpr std::uint64_t suspendedSalt = 0x5DEECE66DULL;

struct State {
    double seed = 0;
    // The same key as setSeed(0) gives, so a generator never seeded acts as seed 0.
    std::uint64_t key = detail::mix64(0);
    std::uint64_t position = 0;
    bool suspended = false;
    std::uint64_t sidePosition = 0;
    std::deque<double> injected;
};

State& state() {
    static State s;
    return s;
}

// Must pass before the casts to uint64_t, which are undefined for NaN or negative whole numbers.
bool isWholeInRange(double v) {
    return std::isfinite(v) && v >= 0 && v <= SeededRandom::maxPosition && std::floor(v) == v;
}

// One draw: 64 bits from the stream, or an injected real handed through as is.
struct Draw {
    std::uint64_t bits = 0;
    bool injected = false;
    double real = 0;
};

Draw nextDraw() {
    State& s = state();
    Draw d;
    if (!s.injected.empty()) {
        d.injected = true;
        d.real = s.injected.front();
        s.injected.pop_front();
        if (!s.suspended) ++s.position;
        return d;
    }
    if (s.suspended) {
        d.bits = detail::streamValue(s.key ^ suspendedSalt, s.sidePosition++);
    } else {
        d.bits = detail::streamValue(s.key, s.position++);
    }
    return d;
}

} // namespace

bool SeededRandom::setSeed(double seed) {
    if (!isWholeInRange(seed)) return false;
    State& s = state();
    s.seed = seed;
    s.key = detail::mix64(std::uint64_t(seed));
    s.position = 0;
    s.sidePosition = 0;
    return true;
}

double SeededRandom::seed() { return state().seed; }

double SeededRandom::position() { return double(state().position); }

bool SeededRandom::setPosition(double position) {
    if (!isWholeInRange(position)) return false;
    state().position = std::uint64_t(position);
    return true;
}

void SeededRandom::setSuspended(bool suspended) {
    State& s = state();
    // Only the change from off to on restarts the side stream; a repeated call mustn't replay it.
    if (suspended && !s.suspended) s.sidePosition = 0;
    s.suspended = suspended;
}

bool SeededRandom::suspended() { return state().suspended; }

double SeededRandom::real() {
    const Draw d = nextDraw();
    return d.injected ? d.real : detail::toUnit(d.bits);
}

long long SeededRandom::integer(long long min, long long max) {
    // Drawn before the range check, so an empty range uses up a draw too.
    const Draw d = nextDraw();
    if (max < min) return min;
    const std::uint64_t span = std::uint64_t(max) - std::uint64_t(min) + 1; // 0 = all 2^64
    if (d.injected) {
        const long long offset = (long long)std::floor(d.real * double(span));
        // For 1 to 6, 0.5 gives offset 3 and so 4; an injected 1.0 gives offset 6, past 5, and is
        // held at 6.
        return offset > max - min ? max : min + offset;
    }
    const std::uint64_t offset = span == 0 ? d.bits : detail::toSpan(d.bits, span);
    // Unsigned addition wraps, so a negative min works: -2 plus offset 5 gives 3.
    return (long long)(std::uint64_t(min) + offset);
}

void SeededRandom::injectDraws(std::vector<double> reals) {
    State& s = state();
    s.injected.assign(reals.begin(), reals.end());
}

void SeededRandom::clearInjectedDraws() { state().injected.clear(); }

} // namespace rt
