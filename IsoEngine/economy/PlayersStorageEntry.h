#pragma once

#include <memory>
#include <variant>

namespace q2 {

class Item;
class TransportUnit;

// What the player keeps in a town's storage: goods, or an animal, cart or vehicle.
using PlayersStorageEntry = std::variant<std::shared_ptr<Item>, std::shared_ptr<TransportUnit>>;

} // namespace q2
