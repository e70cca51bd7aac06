#pragma once

#include <cstdint>
#include <vector>

namespace rt {

// The runtime's unseeded random source: weather, the world tick's chance events and the
// screens draw from it. Seeded from the operating system at start; no save reproduces it.
class Random {
public:
    // A real in [0, 1).
    static double real();

    // Draws made so far, so tests can count them.
    static std::uint64_t draws();

    // Test hook: the next draws return these reals in turn, then the source goes on as
    // before. Injected draws are counted.
    static void injectDraws(std::vector<double> reals);
    static void clearInjectedDraws();
    // Test hook: makes the source repeatable from here on.
    static void reseed(std::uint64_t seed);
};

} // namespace rt
