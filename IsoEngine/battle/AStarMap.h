#pragma once

#include <vector>

namespace q2 {

// The walkability grid of a battle field: Map[x][y] above 0 blocks a square. The search
// itself comes with the walking; the field writes the cells.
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
};

} // namespace q2
