#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Random.h"

namespace q2 {

namespace {

double r() { return rt::Random::real(); }
double roundHalfUp(double x) { return std::floor(x + 0.5); }

constexpr double cycleDays = GameData::townCycleLength / 1440.0;

enum ShopGoods { goods = 1, transport = 2, slaves = 3 };

// One line of a shop's turnover: what it aims to keep and what it holds.
struct ShopEntry {
    int category;
    int item; // item or transport type; none for slaves
    double assortment;
    double stock;
};

// A whole amount from a rate, its fraction made whole by chance.
double drawnWhole(double rate) {
    const double whole = roundHalfUp(r() * rate);
    return r() < rate - std::floor(rate) ? whole + 1 : whole;
}

// A sale takes whole units from the shop's first stack of the item and drops the stack only once
// it is empty, so a fraction left over stays on the shelf.
void sellFrom(std::vector<std::shared_ptr<Item>>& stock, int itemType, double amount) {
    const auto it = std::find_if(stock.begin(), stock.end(), [&](const auto& s) { return s && s->type == itemType; });
    if (it == stock.end()) return;
    (*it)->_amount -= amount;
    if ((*it)->_amount <= 0) stock.erase(it);
}

std::size_t randomIndex(std::size_t size) { return std::size_t(MathFunctions::random(0, double(size) - 1)); }

void shopEntries(const TownLocation& l, bool marketPlace, std::vector<ShopEntry>& entries) {
    entries.clear();
    for (const auto& e : l.assortment) entries.push_back({goods, e.item, e.amount, 0});
    for (const auto& e : l.transportAssortment) entries.push_back({transport, e.type, e.amount, 0});
    if (!l.slaves.empty() || l.slavesAmount > 0)
        entries.push_back({slaves, 0, l.slavesAmount, double(l.slaves.size())});
    const auto count = [&](int category, int item, double amount) {
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const ShopEntry& e) { return e.category == category && e.item == item; });
        if (it != entries.end()) it->stock += amount;
        else entries.push_back({category, item, 0, amount});
    };
    // The market place's goods are the town's own stock, not the place's.
    if (!marketPlace)
        for (const auto& stack : l.stock)
            if (stack) count(goods, stack->type, stack->_amount);
    for (const auto& unit : l.transport)
        if (unit) count(transport, unit->type, 1);
}

} // namespace

// The shops sell to the townsfolk at catalogue price plus their margin and restock at
// catalogue price less it, whether or not they have the money; the town taxes both.
void Town::runShops() {
    for (std::size_t j = 0; j < locations.size() && j < preset_.locations.size(); ++j) {
        const TownLocationPreset& p = preset_.locations[j];
        if (p.category == 1 && p.subCategory >= 1 && p.subCategory < 5) turnOverShop(locations[j], p.subCategory == 1);
    }
}

void Town::turnOverShop(TownLocation& l, bool marketPlace) {
    double& till = marketPlace ? money : l.money;
    thread_local std::vector<ShopEntry> entries; // kept for its room
    shopEntries(l, marketPlace, entries);

    for (auto& e : entries) {
        const double base = e.assortment != 0 ? e.assortment : e.stock;
        const double sold = std::min(drawnWhole(std::max(base, 0.5) * cycleDays / 2), e.stock);
        if (!(sold > 0)) continue;
        e.stock -= sold;
        double takings = 0;
        if (e.category == goods) {
            takings = Item::rowOf(e.item).price() * sold;
            sellFrom(l.stock, e.item, sold);
        } else if (e.category == transport) {
            thread_local std::vector<std::size_t> ofType; // kept for its room
            for (int i = 0; i < sold; ++i) {
                ofType.clear();
                for (std::size_t k = 0; k < l.transport.size(); ++k)
                    if (l.transport[k] && l.transport[k]->type == e.item) ofType.push_back(k);
                if (ofType.empty()) break;
                const std::size_t at = ofType[randomIndex(ofType.size())];
                takings += l.transport[at]->price();
                l.transport.erase(l.transport.begin() + std::ptrdiff_t(at));
            }
        } else {
            for (int i = 0; i < sold && !l.slaves.empty(); ++i) {
                const std::size_t at = randomIndex(l.slaves.size());
                takings += l.slaves[at]->price() * slavePrices();
                l.slaves.erase(l.slaves.begin() + std::ptrdiff_t(at));
            }
        }
        till += takings * (1 + l.margin);
        money += takings * tax;
    }

    for (const auto& e : entries) {
        const double maxBuy =
            std::min((e.assortment - e.stock + e.assortment * 0.1) * cycleDays, e.assortment * cycleDays / 2);
        if (!(maxBuy > 0)) continue;
        const double bought = drawnWhole(maxBuy);
        if (!(bought > 0)) continue;
        double cost = 0;
        if (e.category == goods) {
            addToStock(e.item, bought, l.stock);
            cost = Item::rowOf(e.item).price() * bought;
        } else if (e.category == transport) {
            for (int i = 0; i < bought; ++i) {
                auto unit = std::make_shared<TransportUnit>(e.item);
                cost += unit->price();
                l.transport.push_back(std::move(unit));
            }
        } else {
            for (int i = 0; i < bought; ++i) {
                CharacterSettings settings;
                settings.category = PersonCategory::slave;
                auto slave = std::make_shared<Character>(settings);
                cost += slave->price() * slavePrices();
                l.slaves.push_back(std::move(slave));
            }
        }
        const double paid = cost / (1 + l.margin);
        till -= paid;
        money += paid * tax;
    }
    if (l.money < 0) l.money = 0;
}

} // namespace q2
