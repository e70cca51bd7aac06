#include "IsoEngine/battle/AStarMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "shell/ShellLog.h"

namespace q2 {

namespace {

// The field's direction order: it decides which of equally short paths comes out.
constexpr std::array<std::array<int, 2>, 4> steps{{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};

} // namespace

AStarMap::AStarMap(int w, int h) : width(std::max(w, 0)), height(std::max(h, 0)) {
    Map.assign(std::size_t(width), std::vector<double>(std::size_t(height), 0.0));
    cells_.resize(std::size_t(width) * std::size_t(height));
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            at(x, y).x = x;
            at(x, y).y = y;
        }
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

// Ties with the head go in front of it, ties with the tail behind it, and ties inside go
// in front of the records they tie with. The list is kept sorted, so the first record
// from the second on that is not below the new one is where those rules put it.
void AStarMap::insertOpen(SearchCell& cell) {
    cell.open = true;
    if (open_.empty() || cell.fScore <= open_.front()->fScore) {
        open_.push_front(&cell);
        return;
    }
    if (cell.fScore >= open_.back()->fScore) {
        open_.push_back(&cell);
        return;
    }
    const auto at = std::lower_bound(open_.begin() + 1, open_.end(), cell.fScore,
                                     [](const SearchCell* c, int f) { return c->fScore < f; });
    open_.insert(at, &cell);
}

std::optional<std::vector<PointRecord>> AStarMap::findPath(int startX, int startY, int goalX, int goalY) {
    if (!inside(startX, startY) || !inside(goalX, goalY)) return std::nullopt;
    for (SearchCell& c : cells_) c.closed = c.open = false;
    open_.clear();
    SearchCell& start = at(startX, startY);
    start.gScore = 0;
    start.fScore = std::abs(goalX - startX) + std::abs(goalY - startY);
    start.cameFrom = nullptr;
    insertOpen(start);
    while (!open_.empty()) {
        SearchCell& current = *open_.front();
        open_.pop_front();
        current.open = false;
        if (current.x == goalX && current.y == goalY) return traceBack(current, startX, startY);
        current.closed = true;
        for (const auto& d : steps) {
            const int nx = current.x + d[0], ny = current.y + d[1];
            if (!walkable(nx, ny)) continue;
            SearchCell& next = at(nx, ny);
            if (next.closed) continue;
            const int g = current.gScore + 1;
            if (next.open) {
                if (g >= next.gScore) continue;
                open_.erase(std::find(open_.begin(), open_.end(), &next));
            }
            next.cameFrom = &current;
            next.gScore = g;
            next.fScore = g + std::abs(goalX - nx) + std::abs(goalY - ny);
            insertOpen(next);
        }
    }
    return std::nullopt;
}

std::vector<PointRecord> AStarMap::traceBack(const SearchCell& cell, int startX, int startY) const {
    std::vector<PointRecord> path;
    for (const SearchCell* c = &cell; c && !(c->x == startX && c->y == startY); c = c->cameFrom)
        path.push_back({double(c->x), double(c->y)});
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace q2
