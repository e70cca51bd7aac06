#pragma once

#include <cstdint>

namespace rt::detail {

// The SplitMix64 finaliser: a strong bijective scramble of 64 bits. Feeding it
// key + counter * gamma gives a counter-based stream, so any position is one call away.
inline std::uint64_t mix64(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

constexpr std::uint64_t golden = 0x9E3779B97F4A7C15ULL;

inline std::uint64_t streamValue(std::uint64_t key, std::uint64_t counter) {
    return mix64(key + (counter + 1) * golden);
}

// The top 53 bits as a real in [0, 1): exact, so the same on every machine.
inline double toUnit(std::uint64_t bits) { return double(bits >> 11) * 0x1.0p-53; }

// A whole number in [0, span) from 64 bits by multiply-high: integer arithmetic only.
inline std::uint64_t toSpan(std::uint64_t bits, std::uint64_t span) {
    return std::uint64_t((unsigned __int128)bits * span >> 64);
}

} // namespace rt::detail
