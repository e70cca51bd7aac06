#pragma once

#include <string>

namespace q2 {

class Town;

// What the town cycle trades at a town's own market prices: the player's storage there selling
// to the market and buying from it, and the population taking its clothing from the market.
// None of them checks that goods, money or room are there: callers bound the amounts.
class TownTrade {
public:
    TownTrade() = delete;

    // Moves goods from the player's storage in the town to its market; returns what the town paid.
    static double sellToTown(Town& town, int itemType, double amount);
    // Moves goods from the town's market to the player's storage there, paid from the account.
    static void buyFromTown(Town& town, int itemType, double amount);
    // One cycle's take of a consumption category from the market, nearest the ideal price first,
    // within the population's budget; recorded in the town's newest history point.
    static void distributeGoodsCategory(const std::string& category, Town& town, bool whole = true);
};

} // namespace q2
