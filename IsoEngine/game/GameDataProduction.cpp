/*
 * Works out what producers make and use over a period, and reports production and consumption
 * figures for single items. The simulation limits each producer first by its scarcest input and
 * then by the electricity available, and returns totals plus the share each producer fell short.
 * The reporting part answers either from theory, using a town's summary or a caravan's units and
 * cargo, or from the newest point of recorded history. Food is counted in kcal there, so that
 * different foods can be added together.
 */
#include <algorithm>
#include <cmath>
#include <optional>

#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {

namespace {

// kcal for food, the item's own units otherwise.
double inCountingUnits(const CatalogueRow& row, double amount) {
    if (row.goods && row.goods->food && row.goods->calories > 0) return amount * row.goods->calories;
    return amount;
}

double inCountingUnits(int itemType, double amount) { return inCountingUnits(Item::rowOf(itemType), amount); }

// A stretch of the period, as shares from 0 to 1, with the electricity supplied during it.
struct Segment {
    double from, to, amount;
};

// The amount held by the first stack of the type; nothing when there is none. A stack
// below 0 holds nothing.
std::optional<double> heldAmount(const std::vector<std::shared_ptr<Item>>& stock, int itemType) {
    for (const auto& stack : stock)
        if (stack && stack->type == itemType) return std::max(stack->_amount, 0.0);
    return std::nullopt;
}

// Needs a non-empty history with the newest point first, which both callers check. The period is
// the gap between the two newest points; a single point, or a gap that is not above 0, falls back
// to the cycle length.
double dailyFromNewestPoint(const std::vector<HistoryPoint>& history, int itemType, double cyclePeriod) {
    double period = history.size() > 1 ? history[0].time - history[1].time : 0;
    if (!(period > 0)) period = cyclePeriod;
    const CatalogueRow& row = Item::rowOf(itemType);
    // An item of no category shares its figure with no other: no need to read the other rows.
    const bool shares = row.categories != 0;
    double sum = 0;
    for (const auto& entry : history[0].production) {
        if (entry.item == itemType) {
            sum += inCountingUnits(row, entry.amount);
            continue;
        }
        if (!shares) continue;
        const CatalogueRow& other = Item::rowOf(entry.item);
        if (row.sharesCategoryWith(other)) sum += inCountingUnits(other, entry.amount);
    }
    // Scales to a day of 86400 seconds: 50 units over 43200 seconds become 100 a day.
    return sum * 86400 / period;
}

} // namespace

// The order of the stages matters: input coverage sets the rates, the rates of generators set the
// electricity, and that cuts the rates of its users before anything is added to the result. The
// stock is only read; applying the result is left to the caller.
ConsProdResult GameData::calculateConsumptionProduction(const std::vector<Producer>& producers,
                                                        const std::vector<std::shared_ptr<Item>>& stock, double scale) {
    // Kept from one call to the next for their room.
    thread_local std::vector<ItemAmount> demand;
    thread_local std::vector<double> coverage, rate;
    thread_local std::vector<bool> active;
    thread_local std::vector<Segment> segments;
    // The buffers still hold the last call's values on this thread, so each one is reset before
    // use.
    demand.clear();
    for (const auto& producer : producers)
        for (const auto& input : producer.consumption)
            addItemToArray(demand, {input.item, input.amount * producer.inUse});
    // By the demand's own order: a handful of inputs, found faster in a row than in a map.
    coverage.assign(demand.size(), 0);
    for (std::size_t k = 0; k < demand.size(); ++k) {
        ItemAmount& entry = demand[k];
        entry.amount *= scale;
        const auto held = heldAmount(stock, entry.item);
        // Demand of 20 with 5 held gives 0.25. The comparison also catches a demand of 0 for a
        // held item, so the division is not reached with a zero divisor.
        coverage[k] = !held ? 0 : *held >= entry.amount ? 1 : *held / entry.amount;
    }
    const auto coverageOf = [&](int item) {
        for (std::size_t k = 0; k < demand.size(); ++k)
            if (demand[k].item == item) return coverage[k];
        return 0.0;
    };

    // Every user of an input gets the same share of it: the stock goes in proportion to demand.
    rate.assign(producers.size(), 0);
    active.assign(producers.size(), false);
    for (std::size_t i = 0; i < producers.size(); ++i) {
        const Producer& p = producers[i];
        // A producer with no inputs, outputs or electricity is left out entirely and gets no
        // deficit entry.
        active[i] = !p.consumption.empty() || !p.production.empty() || p.electricityConsumption > 0 ||
                    p.electricityProduction > 0;
        if (!active[i]) continue;
        rate[i] = 1;
        // The scarcest input decides: coverages of 0.8 and 0.25 give a rate of 0.25. The part of
        // the other input this leaves unused is not passed on to other producers.
        for (const auto& input : p.consumption) rate[i] = std::min(rate[i], coverageOf(input.item));
    }

    // A generator at rate r supplies during the first r of the period; the segments sum, for
    // each share of the period, what the generators running then supply.
    segments.assign(1, {0, 1, 0});
    for (std::size_t i = 0; i < producers.size(); ++i) {
        if (!active[i] || !(producers[i].electricityProduction > 0)) continue;
        const double end = rate[i], supply = producers[i].electricityProduction * producers[i].inUse;
        for (std::size_t k = 0; k < segments.size(); ++k) {
            Segment& seg = segments[k];
            // Also ends the walk at once for a generator at rate 0, which would otherwise create
            // an empty segment.
            if (seg.from >= end) break;
            if (seg.to <= end) {
                seg.amount += supply;
                continue;
            }
            // The remainder is copied before the supply is added, since the generator no longer
            // runs in it. Inserting may move the vector's storage and leave seg dangling, so the
            // loop ends right after.
            const Segment rest{end, seg.to, seg.amount};
            seg.to = end;
            seg.amount += supply;
            segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(k) + 1, rest);
            break;
        }
    }
    // Users count with their full need, even when missing inputs already slow them down.
    double electricityDemand = 0;
    for (std::size_t i = 0; i < producers.size(); ++i)
        if (active[i] && producers[i].electricityConsumption > 0)
            electricityDemand += producers[i].electricityConsumption * producers[i].inUse;
    // Electricity is all or nothing in each segment: with the supplies above, a demand of 15 is
    // covered for 0.8 of the period and a demand of 25 for only 0.5. Users are then held to that
    // share.
    double covered = 0;
    for (const auto& seg : segments)
        if (seg.amount >= electricityDemand) covered += seg.to - seg.from;
    for (std::size_t i = 0; i < producers.size(); ++i)
        if (active[i] && producers[i].electricityConsumption > 0 && rate[i] > covered) rate[i] = covered;

    ConsProdResult result;
    for (std::size_t i = 0; i < producers.size(); ++i) {
        if (!active[i]) continue;
        const Producer& p = producers[i];
        if (rate[i] > 0) {
            const double factor = rate[i] * p.inUse * scale;
            for (const auto& output : p.production)
                addItemToArray(result.production, {output.item, output.amount * factor});
            for (const auto& input : p.consumption)
                addItemToArray(result.consumption, {input.item, input.amount * factor});
        }
        // Refers to the producer by its index in the caller's list, with the lost share: a rate of
        // 0.25 is reported as 0.75.
        if (rate[i] < 1) result.deficit.push_back({i, 1 - rate[i]});
    }
    // The shares add up to the stock in exact arithmetic; keep rounding from overdrawing it.
    for (auto& used : result.consumption)
        if (const auto held = heldAmount(stock, used.item)) used.amount = std::min(used.amount, *held);
    return result;
}

double GameData::getTheoricalItemProductionOrConsumption(const Town& place, int itemType, bool production) const {
    return summaryItemFigure(place.getConsumptionProduction(), itemType, production);
}

// Adds the item's own entries, with food converted to kcal, and the balance of each category the
// item belongs to. Category balances are added without conversion.
double GameData::summaryItemFigure(const ConsProdSummary& summary, int itemType, bool production) {
    const CatalogueRow& row = Item::rowOf(itemType);
    double sum = 0;
    for (const auto& entry : summary.productsList)
        if (entry.item == itemType) sum += inCountingUnits(itemType, production ? entry.production : entry.consumption);
    if (row.categories == 0) return sum; // in no category
    for (const auto& [category, balance] : summary.categoryProducts)
        if (row.categoryFlag(category)) sum += production ? balance.production : balance.consumption;
    return sum;
}

double GameData::getActualItemProduction(const Town& holder, int itemType) const {
    if (holder.historicalData.empty()) return getTheoricalItemProductionOrConsumption(holder, itemType, true);
    // The cycle length is in minutes, while the history is reckoned in seconds.
    return dailyFromNewestPoint(holder.historicalData, itemType, townCycleLength * 60.0);
}

double GameData::getActualItemProduction(const Caravan& holder, int itemType) const {
    if (holder.historicalData.empty()) return getTheoricalItemProductionOrConsumption(holder, itemType, true);
    return dailyFromNewestPoint(holder.historicalData, itemType, caravanCycleLength * 60.0);
}

double GameData::getTheoricalItemProductionOrConsumption(const Caravan& place, int itemType, bool production) const {
    const CatalogueRow& row = Item::rowOf(itemType);
    // Returns early, so for food the consumption of transport units and cargo is not added to this
    // total.
    if (!production && row.categoryFlag("food")) return place.totalFoodConsumption();
    double sum = 0;
    // Entries of other items in the same category count too, each converted by its own calories
    // rather than those of the item asked about.
    const auto count = [&](const std::vector<ItemAmount>& list) {
        for (const auto& entry : list)
            if (entry.item == itemType || belongToTheSameCategory(row, Item::rowOf(entry.item)))
                sum += inCountingUnits(entry.item, entry.amount);
    };
    for (const auto& unit : place.Transport)
        if (unit) count(production ? unit->production() : unit->consumption());
    for (const auto& stack : place.Cargo)
        if (stack) count(production ? stack->production() : stack->consumption());
    return sum;
}

} // namespace q2
