#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace rt {

// A quick hash for keys and texts, eight bytes at a time: saves hash every key they write
// and every field they look up.
inline std::size_t textHash(std::string_view s) {
    constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15ULL, k2 = 0xC2B2AE3D27D4EB4FULL;
    std::uint64_t h = std::uint64_t(s.size()) * k1;
    const char* p = s.data();
    std::size_t n = s.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = std::rotl(h ^ (w * k2), 31) * k1;
    }
    if (n > 0) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = std::rotl(h ^ (w * k2), 31) * k1;
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    return std::size_t(h ^ (h >> 33));
}

} // namespace rt
