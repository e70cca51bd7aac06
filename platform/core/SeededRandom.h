#pragma once

#include <cstdint>
#include <vector>

namespace rt {

// The one shared seeded generator. Every value is a pure function of (seed, position), so
// a saved person or caravan can be rebuilt from the position it was drawn at, and jumping
// to any position costs nothing. The same seed and position give the same values on every
// machine: integer arithmetic only, no library distributions.
//
// Each real() and each integer() is one draw and moves the position by one.
//
// Suspension: while suspended (a person being rebuilt field by field from a save, whose
// drawn values are all overwritten afterwards), draws never move the position. They come
// from a side stream that restarts each time suspension is switched on, so code that
// redraws until a condition holds still ends, and the main stream is left exactly where it
// stood.
class SeededRandom {
public:
    // Largest position a save may carry: beyond it a double no longer counts draws exactly.
    static constexpr double maxPosition = 9007199254740992.0; // 2^53

    // Starts a fresh stream: the position goes back to 0. A seed must be a whole number in
    // [0, 2^53]; anything else is refused (false) and changes nothing.
    static bool setSeed(double seed);
    static double seed();

    // Number of draws made since seeding.
    static double position();
    // Moves to a position read from a save. Negative, fractional, non-finite or absurdly
    // large positions (> 2^53) are refused (false) and change nothing.
    static bool setPosition(double position);

    static void setSuspended(bool suspended);
    static bool suspended();

    // A real in [0, 1).
    static double real();
    // A whole number from min to max, both included. With max < min it gives min (still one
    // draw, so the count stays fixed).
    static long long integer(long long min, long long max);

    // Test hook: the next draws return these reals (in [0, 1)) in turn, before the stream
    // resumes; an integer draw maps the real as floor(min + r * (max - min + 1)). Injected
    // draws count as draws and move the position as usual.
    static void injectDraws(std::vector<double> reals);
    static void clearInjectedDraws();
};

} // namespace rt
