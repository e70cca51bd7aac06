/*
 * Draws reals from a counter-based stream, keyed by the system or by reseed(), unless injected
 * values are waiting.
 */
#include "platform/core/Random.h"

#include <deque>
#include <random>

#include "platform/core/Mix64.h"

namespace rt {

namespace {

struct State {
    std::uint64_t key = 0;
    std::uint64_t counter = 0;
    std::uint64_t draws = 0;
    std::deque<double> injected;

    State() {
        std::random_device device;
        // Each device() call gives 32 bits, so two fill the key.
        key = (std::uint64_t(device()) << 32) ^ device();
    }
};

State& state() {
    static State s;
    return s;
}

} // namespace

double Random::real() {
    State& s = state();
    ++s.draws;
    if (!s.injected.empty()) {
        const double r = s.injected.front();
        s.injected.pop_front();
        // The counter hasn't moved, so the stream later resumes where it stood.
        return r;
    }
    return detail::toUnit(detail::streamValue(s.key, s.counter++));
}

std::uint64_t Random::draws() { return state().draws; }

void Random::injectDraws(std::vector<double> reals) {
    State& s = state();
    s.injected.assign(reals.begin(), reals.end());
}

void Random::clearInjectedDraws() { state().injected.clear(); }

void Random::reseed(std::uint64_t seed) {
    State& s = state();
    s.key = detail::mix64(seed);
    // Injected values still waiting and the draw count carry over a reseed.
    s.counter = 0;
}

} // namespace rt
