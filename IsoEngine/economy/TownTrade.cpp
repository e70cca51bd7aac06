/*
 * Moves goods and money between a town's market and the player's storage and account there, and
 * lets the population consume from the market. The two trades round the amount, price it as one
 * lot, then shift money and stock in opposite directions. distributeGoodsCategory moves no money
 * itself: it lists candidates from the market stock, splits a demand among them by price and
 * chance, and uses its budget only as a limit.
 */
#include "IsoEngine/economy/TownTrade.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Random.h"

namespace q2 {

namespace {

double roundHalfUp(double x) { return std::floor(x + 0.5); }

// Goods counted in whole units trade in whole units.
double tradedAmount(int itemType, double amount) { return Item(itemType).divisible() ? amount : std::floor(amount); }

struct Candidate {
    int type;
    double price; // per unit
    double available;
    double deviation;
};

} // namespace

double TownTrade::sellToTown(Town& town, int itemType, double amount) {
    amount = tradedAmount(itemType, amount);
    // Nothing to move: no price, and no empty stack left in the market.
    if (!(amount > 0)) return 0;
    // Priced before anything moves, since calculatePrice is given the town and the stock is about
    // to change.
    const double price = town.GD->calculatePrice(town, itemType, amount, false);
    town.money -= price;
    town.playersMoney += price;
    town.removeFromStock(itemType, amount, town.playersStorage);
    town.addToStock(itemType, amount);
    return price;
}

void TownTrade::buyFromTown(Town& town, int itemType, double amount) {
    amount = tradedAmount(itemType, amount);
    if (!(amount > 0)) return;
    const double price = town.GD->calculatePrice(town, itemType, amount, true);
    town.money += price;
    town.playersMoney -= price;
    town.removeFromStock(itemType, amount);
    town.addToStock(itemType, amount, town.playersStorage);
}

void TownTrade::distributeGoodsCategory(const std::string& category, Town& town, bool whole) {
    const auto index = std::find(GameData::itemCategories.begin(), GameData::itemCategories.end(), category);
    if (index == GameData::itemCategories.end()) return;
    const auto flag = std::size_t(index - GameData::itemCategories.begin());
    std::vector<Candidate> candidates;
    // Candidates are copies, so removeFromStock can change the stock below without disturbing the
    // loop over them.
    for (const auto& stack : town.stock)
        if (stack && Item::rowOf(stack->type).categoryFlag(flag))
            candidates.push_back({stack->type, town.GD->calculatePrice(town, stack->type, 1, true), stack->_amount, 0});
    if (candidates.empty()) return;

    const double ideal = GameData::categoryAveragePrice(category) * town.wealthFactor();
    double farthest = 0;
    for (auto& c : candidates) {
        const double off = c.price - ideal;
        // A price above the ideal counts five times: at an ideal of 10, a price of 12 deviates by
        // 10 and a price of 6 by 4, which then scale to 1 and 0.4.
        c.deviation = std::abs(off > 0 ? off * 5 : off);
        farthest = std::max(farthest, c.deviation);
    }
    const bool allAlike =
        std::all_of(candidates.begin(), candidates.end(), [&](const Candidate& c) { return c.deviation == farthest; });
    // Equal deviations all become 0, which also avoids dividing by a farthest of 0.
    for (auto& c : candidates) c.deviation = allAlike ? 0 : c.deviation / farthest;

    double demand = town.categoryConsumption(category);
    double share = demand / double(candidates.size());
    if (whole) share = std::min(std::max(share, 1.0), demand);
    double budget = demand * ideal * 1.1;

    for (std::size_t i = 0; i < candidates.size();) {
        Candidate& c = candidates[i];
        double take;
        if (candidates.size() == 1) {
            // A candidate left alone in the list is offered all the remaining demand, even one
            // whose deviation of 1 would otherwise give it nothing.
            take = whole ? std::ceil(demand) : demand;
        } else {
            take = share * rt::Random::real() * (1 - c.deviation);
            if (whole) take = roundHalfUp(take);
        }
        take = std::min({take, c.available, std::floor(budget / c.price)});
        if (take > 0) {
            town.removeFromStock(c.type, take);
            if (!town.historicalData.empty())
                GameData::addItemToArray(town.historicalData.front().consumption, {c.type, take});
            demand -= take;
            c.available -= take;
            budget -= take * c.price;
        }
        // After an erase the next candidate sits at i, so i advances only when this one stays.
        if (c.available <= 0 || budget < c.price) candidates.erase(candidates.begin() + std::ptrdiff_t(i));
        else ++i;
    }
}

} // namespace q2
