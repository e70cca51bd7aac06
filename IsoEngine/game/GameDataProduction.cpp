#include <cmath>

#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {

namespace {

// kcal for food, the item's own units otherwise.
double inCountingUnits(int itemType, double amount) {
    const CatalogueRow row = Item::getDataFromType(itemType);
    if (row.goods && row.goods->food && row.goods->calories > 0) return amount * row.goods->calories;
    return amount;
}

} // namespace

double GameData::getTheoricalItemProductionOrConsumption(const Town& place, int itemType, bool production) const {
    const ConsProdSummary summary = place.getConsumptionProduction();
    const CatalogueRow row = Item::getDataFromType(itemType);
    double sum = 0;
    for (const auto& entry : summary.productsList)
        if (entry.item == itemType) sum += inCountingUnits(itemType, production ? entry.production : entry.consumption);
    for (const auto& [category, balance] : summary.categoryProducts)
        if (row.categoryFlag(category)) sum += production ? balance.production : balance.consumption;
    return sum;
}

double GameData::getActualItemProduction(const Town& holder, int itemType) const {
    const auto& history = holder.historicalData;
    if (history.empty()) return getTheoricalItemProductionOrConsumption(holder, itemType, true);
    double period = history.size() > 1 ? history[0].time - history[1].time : 0;
    if (!(period > 0)) period = townCycleLength * 60.0;
    const CatalogueRow row = Item::getDataFromType(itemType);
    double sum = 0;
    for (const auto& entry : history[0].production) {
        if (entry.item != itemType && !belongToTheSameCategory(row, Item::getDataFromType(entry.item))) continue;
        sum += inCountingUnits(entry.item, entry.amount);
    }
    return sum * 86400 / period;
}

} // namespace q2
