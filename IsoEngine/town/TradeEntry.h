#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "Interface/List.h"
#include "IsoEngine/entities/TransportUnit.h"

namespace q2 {

class EngineText;

// One thing on the barter table: goods (an own stack holding the amount on the table), or a
// unit or a person itself, with the links to put back should it return to its owner.
struct TradeEntry {
    ListObject item;
    rt::ContainerPtr pic; // the card
    std::shared_ptr<EngineText> amountText; // goods only
    double price = 0; // euro
    double weight = 0; // kg

    // Links of a transport unit (passengerIn also of a person); never owning.
    TransportUnit* cart = nullptr; // the cart this animal pulled
    TransportUnit* attachedTo = nullptr; // the animal this cart was hooked to
    std::optional<std::vector<Rider>> passengers; // riders to put back aboard
    TransportUnit* passengerIn = nullptr; // what it rode in
    // Family links the owner's caravan cuts when a unit leaves it.
    TransportUnit* mother = nullptr;
    std::vector<TransportUnit*> children;
    // The owner's stack may leave whole; its average price comes back with it.
    double averagePrice = std::numeric_limits<double>::quiet_NaN();
};

} // namespace q2
