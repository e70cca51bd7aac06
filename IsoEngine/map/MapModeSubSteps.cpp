#include "IsoEngine/map/MapMode.h"

namespace q2 {

bool MapMode::subSteps() { return true; }

void MapMode::visibility(std::size_t) {}

void MapMode::placeSymbolsAndRelease() {}

void MapMode::discoverTowns() {}

void MapMode::routeCaravans() {}

} // namespace q2
