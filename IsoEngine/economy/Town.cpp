/*
 * Builds a town from its preset and keeps its stock lists. The constructors go through build,
 * which sets the treasury, then fills the places, then the works, whose output and inputs seed the
 * market, and last the people for hire. Each step leans on figures set before it. Amounts are
 * drawn at random around the preset, so two towns of one preset differ. The stock operations work
 * alike on the market, a place's stock and the player's storage.
 */
#include "IsoEngine/economy/Town.h"

#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/economy/EconomyItem.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Random.h"

namespace q2 {

namespace {

double r() { return rt::Random::real(); }
// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
double roundHalfUp(double x) { return std::floor(x + 0.5); }

TownPreset shippedPreset(int type) {
    const auto& towns = Presets::tables().Towns();
    const auto it = towns.find(type);
    return it == towns.end() ? TownPreset{} : it->second;
}

// Lets one template serve both list kinds; a storage entry that holds a transport unit yields null
// and is passed over.
template <class Entry>
Item* stackOf(Entry& entry) {
    if constexpr (std::is_same_v<Entry, std::shared_ptr<Item>>) {
        return entry.get();
    } else {
        auto* item = std::get_if<std::shared_ptr<Item>>(&entry);
        return item ? item->get() : nullptr;
    }
}

// Stock is kept on the stored amounts: reading the rounded figure would let small
// additions vanish and small remainders grow.
template <class Entry>
void addTo(std::vector<Entry>& list, int itemType, double amount) {
    // The first stack of the type takes the whole amount, so adding through here keeps one stack
    // per type.
    for (auto& entry : list)
        if (Item* item = stackOf(entry); item && item->type == itemType) {
            item->_amount += amount;
            return;
        }
    list.push_back(std::make_shared<Item>(itemType, amount));
}

// Takes from the first stack of the type only. Asking for more than it holds empties it, and the
// shortfall is not reported, so callers must check the amount beforehand if it matters.
template <class Entry>
void removeFrom(std::vector<Entry>& list, int itemType, double amount) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (Item* item = stackOf(*it); item && item->type == itemType) {
            item->_amount -= amount;
            // A rest under 0.05 is dropped with its stack: 3 less 2.97 leaves 0.03 and the entry
            // goes. The erase invalidates the iterator, hence the return right after.
            if (item->_amount < 0.05) list.erase(it);
            return;
        }
}

} // namespace

Town::Town(int type, GameData* game) : Town(type, game, shippedPreset(type)) {}

// GD may be null; the works built here take this town's address, which stays right because a Town
// can be neither copied nor moved.
Town::Town(int type, GameData* game, TownPreset preset, bool hirePeople)
    : type(type), GD(game), preset_(std::move(preset)) {
    build(hirePeople);
}

Town::~Town() = default;

void Town::build(bool hirePeople) {
    // A random start spreads the cycles of towns built together over different minutes.
    cycleCounter = int(MathFunctions::random(0, GameData::townCycleLength - 1));
    tax = preset_.tax;
    population = preset_.population;
    allowsSlaves = preset_.allowsSlaves;
    money = roundHalfUp(population * r() * 10000);
    playersStorageSpace = preset_.defaultStorage > 0 ? preset_.defaultStorage : 0;
    electricityPrice = preset_.electricityPrice;
    for (const auto& p : preset_.locations) buildLocation(p);
    // Must follow the setting of money, because works that make cash add to it, and precede
    // unemployed, which needs the workers taken.
    const double workers = buildIndustries();
    // Held at 0 when the works need more workers than the population provides.
    unemployed = std::max(roundHalfUp(population * GameData::workersPercentage - workers), 0.0);
    if (hirePeople && !preset_.noPeopleToHire) generatePeople();
}

void Town::buildLocation(const TownLocationPreset& p) {
    TownLocation l;
    l.visible = p.visible;
    l.name = p.name;
    l.money = MathFunctions::random(1000, 10000);
    for (const auto& entry : p.assortment) {
        l.assortment.push_back(entry);
        const double unitPrice = Item::getDataFromType(entry.item).price();
        // One item without a finite price would otherwise turn the place's money into NaN for
        // good.
        if (std::isfinite(unitPrice)) l.money += unitPrice;
        // With r() at 0, 0.5 and 1, a preset amount of 10 starts as 8, 10 and 12.
        double start = entry.amount * (0.8 + r() * 0.4);
        // Indivisible goods start in whole units; an amount of 0.5 may round to 0, and then no
        // stack is made.
        if (!Item(entry.item).divisible()) start = roundHalfUp(start);
        if (start > 0) addToStock(entry.item, start, l.stock);
    }
    for (const auto& entry : p.transportAssortment) {
        l.transportAssortment.push_back(entry);
        // The cast cuts fractions off: an amount of 2.7 makes two units.
        for (int i = 0; i < int(entry.amount); ++i) {
            auto unit = std::make_shared<TransportUnit>(entry.type);
            l.money += unit->price();
            l.transport.push_back(std::move(unit));
        }
    }
    if (p.slavesAmount > 0) l.slavesAmount = p.slavesAmount;
    // A preset of 5 with r() at 0.5 gives 2.5, rounded to 3.
    const int slaves = int(roundHalfUp(l.slavesAmount * r()));
    for (int i = 0; i < slaves; ++i) {
        CharacterSettings settings;
        settings.category = PersonCategory::slave;
        auto slave = std::make_shared<Character>(settings);
        l.money += slave->price();
        l.slaves.push_back(std::move(slave));
    }
    // NaN marks a figure the preset leaves out, and the location's own default then stands.
    if (!std::isnan(p.margin)) l.margin = p.margin;
    if (!std::isnan(p.relPrice)) l.relPrice = p.relPrice;
    if (p.hasSurgeries) l.surgeries = p.surgeries;
    if (p.category == 3 && !std::isnan(p.character)) l.character = int(p.character);
    if (p.category == 4) l.people.emplace();
    locations.push_back(std::move(l));
}

// The preset works, and the market seeded from what they make and use; the workers they take.
double Town::buildIndustries() {
    double workers = 0;
    for (const auto& p : preset_.industries) {
        // A type missing from the table would give a works with an empty row, so it is left out
        // and takes no workers.
        if (!Industry::Types.has(p.type)) continue;
        auto industry = std::make_shared<Industry>(p.type, p.volume, this);
        industry->forSale = p.forSale;
        // For the other types the volume counts plant, not people.
        if (!industry->row().replaceEmployeesBySize) workers += p.volume;
        for (const auto& out : industry->production()) {
            // Seeds a random share of one day's output: 40 a day with r() at 0.25 puts 10 on the
            // market.
            const double amount = roundHalfUp(out.amount * r());
            if (out.item == EconomyItem::cash) money += amount;
            else addToStock(out.item, amount);
        }
        for (const auto& in : industry->consumption()) addToStock(in.item, roundHalfUp(in.amount * r()));
        industries.push_back(std::move(industry));
    }
    return workers;
}

void Town::generatePeople() {
    // Half the unemployed, yet never fewer than the obligatory people: 40 unemployed and 3
    // obligatory give 20, so 17 are generated.
    const int wanted = std::max(int(roundHalfUp(unemployed / 2)), int(preset_.obligatoryPeople.size()));
    for (const auto& text : preset_.obligatoryPeople) {
        CharacterSettings settings = CharacterSettings::fromJson(text);
        // A faction in the person's own settings wins over the town's. The NaN test comes first
        // because casting NaN to int is undefined.
        if (!settings.faction && !std::isnan(faction())) settings.faction = int(faction());
        auto person = std::make_shared<Character>(settings);
        person->dontRemoveFromTown = true;
        people.push_back(std::move(person));
    }
    for (int i = int(people.size()); i < wanted; ++i) people.push_back(std::make_shared<Character>(personForHire(1)));
}

void Town::addToStock(int itemType, double amount) { addTo(stock, itemType, amount); }
void Town::addToStock(int itemType, double amount, std::vector<std::shared_ptr<Item>>& list) {
    addTo(list, itemType, amount);
}
void Town::addToStock(int itemType, double amount, std::vector<PlayersStorageEntry>& list) {
    addTo(list, itemType, amount);
}
void Town::removeFromStock(int itemType, double amount) { removeFrom(stock, itemType, amount); }
void Town::removeFromStock(int itemType, double amount, std::vector<std::shared_ptr<Item>>& list) {
    removeFrom(list, itemType, amount);
}
void Town::removeFromStock(int itemType, double amount, std::vector<PlayersStorageEntry>& list) {
    removeFrom(list, itemType, amount);
}

// The freed people move to the hire list as the same objects, so other holders of them see the new
// category. They join population and unemployed as well, and both counts are taken before the list
// is cleared.
void Town::abolishSlavery() {
    allowsSlaves = false;
    for (auto& l : locations) {
        for (auto& slave : l.slaves) {
            slave->category = PersonCategory::mercenary;
            people.push_back(slave);
        }
        population += double(l.slaves.size());
        unemployed += double(l.slaves.size());
        l.slaves.clear();
    }
}

// Only cuts the link to the game; the town's contents stay until it is destroyed.
void Town::remove() { GD = nullptr; }

} // namespace q2
