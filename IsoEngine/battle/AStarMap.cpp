#include "IsoEngine/battle/AStarMap.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "shell/ShellLog.h"

namespace q2 {

AStarMap::AStarMap(int w, int h) : width(std::max(w, 0)), height(std::max(h, 0)) {
    Map.assign(std::size_t(width), std::vector<double>(std::size_t(height), 0.0));
}

void AStarMap::setCell(int x, int y, double value) {
    if (!inside(x, y) || !std::isfinite(value)) {
        logProblem("battle grid: cell (" + std::to_string(x) + ", " + std::to_string(y) + ") outside " +
                   std::to_string(width) + " x " + std::to_string(height) + " not written");
        return;
    }
    Map[std::size_t(x)][std::size_t(y)] = value;
}

double AStarMap::cell(int x, int y) const { return inside(x, y) ? Map[std::size_t(x)][std::size_t(y)] : 0; }

} // namespace q2
