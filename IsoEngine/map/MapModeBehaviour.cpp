#include "IsoEngine/map/MapMode.h"

namespace q2 {

void MapMode::offScreenContact(Caravan&, Caravan&, double) {}

void MapMode::groupBehaviour(std::size_t) {}

void MapMode::escortsAndMarch() {}

void MapMode::despawnFar() {}

bool MapMode::destroyInactive() { return true; }

void MapMode::randomGroups() {}

} // namespace q2
