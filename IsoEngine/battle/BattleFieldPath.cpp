/*
 * Finds the squares that can be reached within a number of steps, and turns a path over the grid
 * into steps that each carry a direction number. convertAStoPath divides the acting person's AP by
 * walkCost to tell the steps within reach from those beyond it. walkCost gives back a number above
 * 0 whatever the person holds, so that division is sound.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Character.h"
#include "shell/ShellLog.h"

namespace q2 {

std::vector<BattleField::ReachableSquare> BattleField::generatePossibleSquares(int x, int y, int maxSteps) const {
    // The start square is listed at 0 AP without asking whether it can be walked on.
    std::vector<ReachableSquare> list{{x, y, 0}};
    // The list itself is the breadth-first queue; the flags only stand in for its scan.
    std::vector<char> listed(std::size_t(ASMap->width) * std::size_t(ASMap->height), 0);
    auto seen = [&](int sx, int sy) -> char& {
        return listed[std::size_t(sx) * std::size_t(ASMap->height) + std::size_t(sy)];
    };
    if (ASMap->inside(x, y)) seen(x, y) = 1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Taken as a copy, because push_back below may move the list's storage and leave a
        // reference dangling.
        const ReachableSquare entry = list[i];
        if (!(entry.AP < maxSteps)) continue;
        for (const PointRecord& d : directions) {
            const int nx = entry.x + int(d.x), ny = entry.y + int(d.y);
            if (!ASMap->walkable(nx, ny) || seen(nx, ny)) continue;
            seen(nx, ny) = 1;
            list.push_back({nx, ny, entry.AP + 1});
        }
    }
    return list;
}

double BattleField::walkCost(const Character& person) {
    const double cost = person.walkAP();
    if (cost > 0) return cost;
    // A walk cost of 0 (or none) would give endless steps and divide by zero: a square
    // costs 1 AP instead.
    if (std::find(walkCostLogged_.begin(), walkCostLogged_.end(), &person) == walkCostLogged_.end()) {
        // People are remembered by address, so the message comes once for each of them.
        walkCostLogged_.push_back(&person);
        logProblem("battle: " + person.name + " has no walk cost; a square costs 1 AP");
    }
    return 1;
}

std::vector<BattleField::PathStep>
BattleField::convertAStoPath(const std::optional<std::vector<PointRecord>>& solution) {
    std::vector<PathStep> path;
    if (!solution) return path;
    for (const PointRecord& square : *solution) path.push_back({int(square.x), int(square.y), 0, nullptr});
    double reach = 0;
    if (nowActing >= 0 && std::size_t(nowActing) < ActList.size() && ActList[std::size_t(nowActing)]) {
        Character& actor = *ActList[std::size_t(nowActing)];
        // Whole squares only: 10 AP at a cost of 3 reach 3 squares.
        reach = std::floor(actor.AP / walkCost(actor));
        if (!std::isfinite(reach)) reach = 0;
    }
    const double n = double(path.size());
    for (std::size_t k = 0; k < path.size(); ++k) {
        const double i = double(k);
        PathStep& step = path[k];
        // The order of the tests matters. With a reach of 3, a path of 3 squares ends in 6, while
        // a path of 5 gets 4 on its third square and 5 on the last two.
        if (i == n - 1 && i < reach) step.direction = 6;
        else if (i == reach - 1) step.direction = 4;
        else if (i > reach - 1) step.direction = 5;
        else {
            // There is a next square here, since the last one was caught above, either by the
            // first test or by lying at or beyond the reach.
            const PathStep& next = path[k + 1];
            for (int d = 0; d < 4; ++d)
                if (next.x - step.x == int(directions[std::size_t(d)].x) &&
                    next.y - step.y == int(directions[std::size_t(d)].y))
                    step.direction = d;
        }
    }
    return path;
}

} // namespace q2
