#pragma once

#include <cstddef>
#include <vector>

#include "Data/ItemAmount.h"

namespace q2 {

class Industry;
class Item;

// Anything that turns inputs into outputs at daily rates: a works (lists already at its size)
// or a cargo device stack (lists per unit, times the units running).
struct Producer {
    std::vector<ItemAmount> consumption;
    std::vector<ItemAmount> production;
    double electricityConsumption = 0;
    double electricityProduction = 0;
    double inUse = 1; // multiplies every figure above

    static Producer of(const Industry& industry);
    // The same as `of`, into this producer's own lists, so their room is kept from one cycle to the next.
    void assign(const Industry& industry);
    static Producer of(const Item& stack);
};

// How far one producer fell short: 1 minus the share of the period it ran.
struct ProducerDeficit {
    std::size_t producer = 0; // index in the list the solver was given
    double deficit = 0;
};

// What a set of producers really used and made in one period.
struct ConsProdResult {
    std::vector<ItemAmount> consumption;
    std::vector<ItemAmount> production;
    std::vector<ProducerDeficit> deficit;
};

} // namespace q2
