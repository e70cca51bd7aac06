/*
 * Strews random obstacles over the battle grid and looks for a free square near a given one. Both
 * searches test the wanted square first and then walk square rings outward from it until one
 * square passes. The strewing marks each obstacle's cells in ASMap at once, so every later
 * obstacle is tested against the earlier ones, and only when all are down does it reopen the cells
 * of the low ones.
 */
#include <algorithm>
#include <cmath>

#include "Interface/MathFunctions.h"
#include "IsoEngine/battle/BattleField.h"
#include "shell/ShellLog.h"

namespace q2 {

namespace {

// Ring r around (cx, cy): four sides of 2r squares from the corner (cx - r, cy - r).
template <class Try>
bool ring(int cx, int cy, int r, Try&& tryAt) {
    // Each side stops one square short of its corner and the next side begins there, so no square
    // is tried twice: r = 1 gives 8 squares.
    for (int k = 0; k < 2 * r; ++k)
        if (tryAt(cx - r + k, cy - r)) return true;
    for (int k = 0; k < 2 * r; ++k)
        if (tryAt(cx + r, cy - r + k)) return true;
    for (int k = 0; k < 2 * r; ++k)
        if (tryAt(cx + r - k, cy + r)) return true;
    for (int k = 0; k < 2 * r; ++k)
        if (tryAt(cx - r, cy + r - k)) return true;
    return false;
}

} // namespace

void BattleField::generateRandomObstacles() {
    obstacles.clear();
    const double area = double(gridWidth) * gridHeight;
    // A field of 100 by 100 has an area of 10000 and so asks for 50 to 200 obstacles.
    const int count = int(std::floor(MathFunctions::random(area / 200, area / 50)));
    for (int n = 0; n < count; ++n) {
        const int typeNumber = MathFunctions::oneOfArray(randomObstacles);
        const int ox = int(MathFunctions::random(0, gridWidth - 1));
        const int oy = int(MathFunctions::random(0, gridHeight - 1));
        const ObstacleType* type = Obstacle::row(typeNumber);
        if (!type) {
            logProblem("battle field: no obstacle type " + std::to_string(typeNumber) + " to strew");
            continue;
        }
        // Every fill square keeps a free square around it, so obstacles never touch.
        const auto fits = [&](int ax, int ay) {
            for (const PointRecord& fill : type->fillSquares) {
                const int fx = ax + int(fill.x), fy = ay + int(fill.y);
                for (int x = fx - 1; x <= fx + 1; ++x)
                    for (int y = fy - 1; y <= fy + 1; ++y)
                        if (!ASMap->inside(x, y) || ASMap->Map[std::size_t(x)][std::size_t(y)] == 1) return false;
            }
            return true;
        };
        int px = ox, py = oy;
        bool found = fits(px, py);
        for (int r = 1; !found && r < gridWidth; ++r)
            found = ring(ox, oy, r, [&](int x, int y) {
                if (!fits(x, y)) return false;
                px = x;
                py = y;
                return true;
            });
        // With no room on any ring the obstacle is dropped, so fewer than count may end up on the
        // field.
        if (!found) continue;
        for (const PointRecord& fill : type->fillSquares) ASMap->setCell(px + int(fill.x), py + int(fill.y), 1);
        obstacles.push_back({typeNumber, double(px), double(py)});
    }
    // Low obstacles block their cells only while the strewing runs, which keeps the others from
    // landing on or beside them. Freeing the cells inside the first loop would let later obstacles
    // overlap them.
    for (const ObstaclePlacement& placed : obstacles) {
        const ObstacleType* type = Obstacle::row(placed.type);
        if (!type || type->elevation > 1) continue;
        for (const PointRecord& fill : type->fillSquares)
            ASMap->setCell(int(placed.x + fill.x), int(placed.y + fill.y), 0);
    }
}

std::optional<PointRecord> BattleField::findFreeSpot(int x, int y, std::optional<double> minDistance) const {
    if (ASMap->inside(x, y) && ASMap->Map[std::size_t(x)][std::size_t(y)] == 0)
        return PointRecord{double(x), double(y)};
    // The corners of ring r lie about 1.4142 * r away, so smaller rings hold nothing far enough.
    // For a distance of 5 the search starts at ring 3, whose squares all still fail the distance
    // test below, and ring 4 passes at its corners (5.66).
    const int first = minDistance ? std::max(1, int(std::floor(*minDistance / 1.4142))) : 1;
    const int last = std::max(gridWidth, gridHeight);
    std::optional<PointRecord> spot;
    for (int r = first; !spot && r <= last; ++r)
        ring(x, y, r, [&](int i, int j) {
            if (!ASMap->inside(i, j) || ASMap->Map[std::size_t(i)][std::size_t(j)] > 0) return false;
            if (minDistance && std::hypot(i - x, j - y) < *minDistance) return false;
            spot = PointRecord{double(i), double(j)};
            return true;
        });
    return spot;
}

} // namespace q2
