#include "IsoEngine/economy/ConsProdResult.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/entities/Item.h"

namespace q2 {

namespace {

double orZero(double v) { return v > 0 ? v : 0; }

} // namespace

Producer Producer::of(const Industry& industry) {
    return {industry.consumption(), industry.production(), orZero(industry.electricityConsumption),
            orZero(industry.electricityProduction), 1};
}

Producer Producer::of(const Item& stack) {
    return {stack.consumption(), stack.production(), orZero(stack.electricityConsumption()),
            orZero(stack.electricityProduction()), stack.inUse > 0 ? stack.inUse : 0};
}

} // namespace q2
