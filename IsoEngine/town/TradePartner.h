#pragma once

#include <memory>
#include <vector>

#include "IsoEngine/economy/PlayersStorageEntry.h"

namespace q2 {

class Caravan;
class Town;

// Whom the barter window deals with: a town (its market or one of its shops), a caravan, or
// a plain list changed in place (a town's storage, a battle's loot). At most one is set.
struct TradePartner {
    std::shared_ptr<Town> town;
    std::shared_ptr<Caravan> caravan;
    std::vector<PlayersStorageEntry>* list = nullptr; // never owns

    TradePartner() = default;
    TradePartner(std::shared_ptr<Town> t) : town(std::move(t)) {}
    TradePartner(std::shared_ptr<Caravan> c) : caravan(std::move(c)) {}
    TradePartner(std::vector<PlayersStorageEntry>* l) : list(l) {}

    explicit operator bool() const { return town || caravan || list; }
};

} // namespace q2
