/*
 * Brings works and cargo device stacks into the one Producer form. A works has its size multiplied
 * into its lists here, while a stack keeps its lists per unit and carries the multiplier in inUse.
 */
#include "IsoEngine/economy/ConsProdResult.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/entities/Item.h"

namespace q2 {

namespace {

// NaN fails the comparison too, so unset figures become 0 like negative ones.
double orZero(double v) { return v > 0 ? v : 0; }

} // namespace

Producer Producer::of(const Industry& industry) {
    Producer p;
    p.assign(industry);
    return p;
}

void Producer::assign(const Industry& industry) {
    const auto scaled = [&](std::vector<ItemAmount>& out, const std::vector<ItemAmount>& perUnit) {
        // Clearing keeps the vector's capacity, which is what makes reuse cheaper than a new
        // Producer.
        out.clear();
        for (const auto& a : perUnit) out.push_back({a.item, a.amount * industry.employees});
    };
    const IndustryType& row = industry.row();
    scaled(consumption, row.consumption);
    scaled(production, row.production);
    electricityConsumption = orZero(industry.electricityConsumption);
    electricityProduction = orZero(industry.electricityProduction);
    // The size is already in the lists; any other value would count it twice.
    inUse = 1;
}

Producer Producer::of(const Item& stack) {
    return {stack.consumption(), stack.production(), orZero(stack.electricityConsumption()),
            orZero(stack.electricityProduction()), stack.inUse > 0 ? stack.inUse : 0};
}

} // namespace q2
