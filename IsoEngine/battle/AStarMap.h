#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "Interface/PointRecord.h"

namespace q2 {

// The walkability grid of a battle field: Map[x][y] above 0 blocks a square. The field
// writes the cells; the search runs on them.
class AStarMap {
public:
    AStarMap(int width, int height);

    int width;
    int height;
    std::vector<std::vector<double>> Map; // [x][y]; every cell starts free (0)

    // Cells outside the grid and non-finite values are refused and logged: a bad
    // placement must not write past the grid.
    void setCell(int x, int y, double value);
    // 0 for a square outside the grid.
    double cell(int x, int y) const;
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    bool blocked(int x, int y) const { return inside(x, y) && Map[x][y] > 0; }
    bool walkable(int x, int y) const { return inside(x, y) && !(Map[x][y] > 0); }

    // Shortest path in the four grid directions: the squares after the start up to and
    // including the goal; empty when the start is the goal; none when the goal cannot be
    // reached. The start's own cell is never tested (the walker stands on it).
    std::optional<std::vector<PointRecord>> findPath(int startX, int startY, int goalX, int goalY);

private:
    struct SearchCell {
        int x = 0, y = 0;
        bool closed = false;
        bool open = false; // in the open list: the list order is what counts, this only speeds the test
        int gScore = 0, fScore = 0;
        SearchCell* cameFrom = nullptr;
    };
    SearchCell& at(int x, int y) { return cells_[std::size_t(x) * std::size_t(height) + std::size_t(y)]; }
    std::vector<PointRecord> traceBack(const SearchCell& cell, int startX, int startY) const;
    void insertOpen(SearchCell& cell);

    std::vector<SearchCell> cells_; // one per square, made once
    std::deque<SearchCell*> open_; // ordered by fScore, kept between searches for its storage
};

} // namespace q2
