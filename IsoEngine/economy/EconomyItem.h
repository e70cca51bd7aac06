#pragma once

namespace q2 {

// Item types the town economy treats apart from all others.
namespace EconomyItem {
inline constexpr int water = 1; // every town drinks it, so its balance always has a row
inline constexpr int cash = 97; // works that make it pay the treasury, not the market
} // namespace EconomyItem

} // namespace q2
