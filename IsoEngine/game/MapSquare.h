#pragma once

#include <map>
#include <memory>
#include <vector>

namespace q2 {

class Caravan;

// One cell of the game's squares grid: what stands in it and which random groups arise there.
struct MapSquare {
    std::vector<int> Towns; // town numbers
    std::map<int, double> GroupProbabilities; // caravan type -> chance, 0 to 1
    std::vector<std::shared_ptr<Caravan>> Caravans; // registered by the map as they move
};

} // namespace q2
