#pragma once

#include <memory>
#include <vector>

#include "Interface/List.h"
#include "IsoEngine/town/TradeEntry.h"

namespace q2 {

class ScrollableArea;

// One side of the barter table: what its owner can still offer, and what of it already lies
// on the table (and so has already left the owner).
struct TradeSide {
    List::Objects array; // goods as fresh stacks of the offerable amount; units and people themselves
    std::shared_ptr<List> list;
    std::vector<TradeEntry> items; // in the order they were placed
    std::shared_ptr<ScrollableArea> area; // the table row of the cards
};

} // namespace q2
