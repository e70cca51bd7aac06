#include <algorithm>
#include <cmath>

#include "IsoEngine/economy/ConsProdResult.h"
#include "IsoEngine/economy/EconomyItem.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/economy/TownTrade.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {

namespace {

constexpr double cycleDays = GameData::townCycleLength / 1440.0;

struct Need {
    int item;
    double amount; // of the cycle
    double available = 0; // in the storage
    double canBuy = 0; // of the shortfall, from the market
};

struct Output {
    int item;
    double amount; // of the cycle
    double relativePrice = 0;
};

template <class Entry>
void merge(std::vector<Entry>& list, int item, double amount) {
    auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.item == item; });
    if (it != list.end()) it->amount += amount;
    else list.push_back({item, amount});
}

template <class Entry>
Entry* find(std::vector<Entry>& list, int item) {
    auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.item == item; });
    return it != list.end() ? &*it : nullptr;
}

std::vector<std::shared_ptr<Item>> goodsIn(const std::vector<PlayersStorageEntry>& storage) {
    std::vector<std::shared_ptr<Item>> goods;
    for (const auto& entry : storage)
        if (const auto* item = std::get_if<std::shared_ptr<Item>>(&entry); item && *item) goods.push_back(*item);
    return goods;
}

const Item* firstStack(const std::vector<PlayersStorageEntry>& storage, int itemType) {
    for (const auto& entry : storage)
        if (const auto* item = std::get_if<std::shared_ptr<Item>>(&entry); item && *item && (*item)->type == itemType)
            return item->get();
    return nullptr;
}

double wholeIfIndivisible(int itemType, double amount) {
    return Item(itemType).divisible() ? amount : std::floor(amount);
}

} // namespace

// The player's works trade by themselves between visits: they raise the money for their
// inputs by selling surplus and output, buy what the account covers, make what the storage
// holds inputs for, sell what finds no room, and pay their running costs.
void Town::runPlayersIndustries() {
    if (playersIndustries.empty() && playersIncompleteProduction.empty()) return;

    std::vector<Need> needs;
    std::vector<Output> outputs;
    for (const auto& industry : playersIndustries) {
        if (!industry) continue;
        for (const auto& in : industry->consumption()) merge(needs, in.item, in.amount * cycleDays);
        for (const auto& out : industry->production()) merge(outputs, out.item, out.amount * cycleDays);
    }
    for (auto& need : needs)
        if (const Item* stack = firstStack(playersStorage, need.item)) need.available = stack->_amount;

    // What one works makes for another is neither sold nor bought.
    for (std::size_t i = 0; i < outputs.size();) {
        auto need = std::find_if(needs.begin(), needs.end(), [&](const Need& n) { return n.item == outputs[i].item; });
        if (need == needs.end()) {
            ++i;
        } else if (need->amount >= outputs[i].amount) {
            need->amount -= outputs[i].amount;
            outputs.erase(outputs.begin() + std::ptrdiff_t(i));
        } else {
            outputs[i].amount -= need->amount;
            needs.erase(need);
            ++i;
        }
    }
    for (auto& out : outputs)
        out.relativePrice = GD->calculatePrice(*this, out.item, 1, false) / GD->globalItemPrice(out.item);
    std::stable_sort(outputs.begin(), outputs.end(),
                     [](const Output& a, const Output& b) { return a.relativePrice > b.relativePrice; });

    double shortfall = 0;
    for (auto& need : needs) {
        if (!(need.amount > need.available)) continue;
        for (const auto& stack : stock)
            if (stack && stack->type == need.item) {
                need.canBuy = std::min(need.amount - need.available, stack->_amount);
                break;
            }
        if (need.canBuy > 0)
            shortfall += std::max(GD->calculatePrice(*this, need.item, need.canBuy, true) - playersMoney, 0.0);
    }

    // Output first, then surplus inputs. An output is offered only as far as the storage holds
    // it: the cycle's output is not made yet, and the town must not pay for goods not there.
    std::vector<ItemAmount> sales;
    for (const auto& stack : goodsIn(playersStorage)) {
        if (const Need* need = find(needs, stack->type)) {
            const double surplus = need->available - need->amount;
            if (need->available > need->amount && (surplus > 1 || stack->divisible()))
                sales.push_back({stack->type, wholeIfIndivisible(stack->type, surplus)});
        } else if (const Output* out = find(outputs, stack->type); out && (out->amount > 1 || stack->divisible())) {
            sales.insert(sales.begin(),
                         {stack->type, wholeIfIndivisible(stack->type, std::min(out->amount, stack->_amount))});
        }
    }
    if (shortfall > 0)
        for (const auto& sale : sales) {
            const double q =
                std::min(std::ceil(GD->itemAmountFromPrice(*this, sale.item, shortfall, false)), sale.amount);
            shortfall -= TownTrade::sellToTown(*this, sale.item, q);
            if (shortfall <= 0) break;
        }

    // Short of money, every purchase is cut by the same share.
    std::vector<ItemAmount> purchases;
    double cost = 0;
    for (const auto& need : needs)
        if (need.amount > need.available) {
            purchases.push_back({need.item, std::max(std::min(need.amount - need.available, need.canBuy), 0.0)});
            cost += GD->calculatePrice(*this, need.item, purchases.back().amount, true);
        }
    if (cost > 0 && playersMoney > 0) {
        const double share = std::min(playersMoney / cost, 1.0);
        for (const auto& p : purchases) {
            const double q =
                std::max(std::min(p.amount * share, GD->itemAmountFromPrice(*this, p.item, playersMoney, true)), 0.0);
            if (q > 0) TownTrade::buyFromTown(*this, p.item, q);
        }
    }

    producePlayersGoods();

    double expenses = 0;
    for (const auto& industry : playersIndustries)
        if (industry) expenses += industry->totalExpenses() * cycleDays;
    if (!(expenses > 0)) return;
    playersMoney -= expenses;
    // A debt is paid off with the output the town pays best for, just as much as it takes.
    double debt = -playersMoney;
    for (const auto& out : outputs) {
        if (debt <= 0) break;
        for (const auto& stack : goodsIn(playersStorage)) {
            if (stack->type != out.item) continue;
            const double q = std::min(std::ceil(GD->itemAmountFromPrice(*this, out.item, debt, false)), stack->_amount);
            debt -= TownTrade::sellToTown(*this, out.item, q);
            if (debt < 0) break;
        }
    }
}

// Whole units go to the storage as far as it has room; the rest is sold to the town at once.
void Town::producePlayersGoods() {
    std::vector<Producer> producers;
    for (const auto& industry : playersIndustries)
        if (industry) producers.push_back(Producer::of(*industry));
    ConsProdResult made = GameData::calculateConsumptionProduction(producers, goodsIn(playersStorage), cycleDays);
    if (!historicalData.empty()) {
        HistoryPoint& point = historicalData.front();
        GameData::addArrayToArray(point.playersProduction, made.production);
        GameData::addArrayToArray(point.playersConsumption, made.consumption);
    }
    for (const auto& input : made.consumption) removeFromStock(input.item, input.amount, playersStorage);

    GameData::addArrayToArray(made.production, playersIncompleteProduction);
    playersIncompleteProduction.clear();
    for (const auto& output : made.production) {
        const double whole = std::floor(output.amount);
        if (output.amount > whole)
            GameData::addItemToArray(playersIncompleteProduction, {output.item, output.amount - whole});
        if (whole < 1) continue;
        if (output.item == EconomyItem::cash) {
            playersMoney += whole;
            continue;
        }
        const double weight = Item(output.item).weightPerUnit();
        const double room = playersStorageSpace - occupiedPlayersStorageSpace();
        const double stored = weight > 0 && whole * weight > room ? std::floor(std::max(room, 0.0) / weight) : whole;
        if (stored > 0) addToStock(output.item, stored, playersStorage);
        if (const double surplus = whole - stored; surplus > 0) {
            const double price = GD->calculatePrice(*this, output.item, surplus, false);
            money -= price;
            playersMoney += price;
            addToStock(output.item, surplus);
        }
    }
}

} // namespace q2
