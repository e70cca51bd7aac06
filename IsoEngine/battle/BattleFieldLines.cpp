/*
 * Finds what a straight line across the battlefield runs into. checkHit drives the work:
 * lineToSquares lists the grid squares along the line, obstaclesFromSquares turns their contents
 * into closed outlines, and each outline edge is then tested against the line. Outlines are rings
 * in which a point names its successor by index, so one shape may hold several separate rings. The
 * methods read the grid maps and change none of them; the one lasting piece of state is the table
 * of outer obstacle edges, built on first use.
 */
#include <algorithm>
#include <cmath>

#include "Interface/MathFunctions.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/TransportUnit.h"

namespace q2 {

namespace {

constexpr double PI = 3.14159265358979323846;

// The point each outline point leads to: the next one, or the first of its ring for the
// last point and for a point marked `end`.
std::vector<int> ringNexts(const std::vector<SegmentPoint>& points) {
    // Five points with `end` set on index 2 form two rings, and the result is 1, 2, 0, 4, 3.
    std::vector<int> out(points.size());
    int first = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The last point closes its ring even without the mark, so no successor index points past
        // the array.
        const bool closes = points[i].end || i + 1 == points.size();
        out[i] = closes ? first : int(i) + 1;
        if (closes) first = int(i) + 1;
    }
    return out;
}

// Segment points are fractions of a box centred on x, y. With x = 30 and w = 20, a fraction of 0
// lands at 20, 0.25 at 25 and 1 at 40. Successor indices carry over unchanged because the points
// keep their order.
BattleField::Outline ringOutline(const std::vector<SegmentPoint>& points, double x, double y, double w, double h,
                                 OutlineOwner owner) {
    const std::vector<int> nexts = ringNexts(points);
    BattleField::Outline out;
    out.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        out.push_back({x - w / 2 + w * points[i].x, y - h / 2 + h * points[i].y, owner, nexts[i]});
    return out;
}

// Compares whole owners, so the same test serves the caller's exclusions and the list of things
// already collected.
bool excluded(const std::vector<OutlineOwner>& exclude, const OutlineOwner& thing) {
    return std::find(exclude.begin(), exclude.end(), thing) != exclude.end();
}

// A dead animal lies flat: nothing stops on it.
bool solidUnit(const TransportUnit& unit) { return !(unit.category() == 1 && unit.health() <= 0); }

} // namespace

// Built once, on the first call, so obstacle rows loaded or changed after that are not reflected.
// The flags of a type follow the order of its segments, which lets checkHit look them up with the
// index of the edge it is testing.
const std::map<int, std::vector<bool>>& BattleField::ObstacleSegmentDirections() {
    static const std::map<int, std::vector<bool>> table = [] {
        std::map<int, std::vector<bool>> out;
        for (const auto& [type, row] : Obstacle::Data()) {
            const std::vector<int> nexts = ringNexts(row.segments);
            std::vector<bool> outer(row.segments.size());
            for (std::size_t k = 0; k < row.segments.size(); ++k) {
                const SegmentPoint& a = row.segments[k];
                const SegmentPoint& b = row.segments[std::size_t(nexts[k])];
                // The edge runs from a point to its ring successor, so the closing edge is judged
                // like the others. Angles up to 45 degrees or from 225 degrees on count as outer,
                // which is half of a full turn.
                const double angle = MathFunctions::CalcAngle(a.x, a.y, b.x, b.y);
                outer[k] = angle <= PI / 4 || angle >= 1.25 * PI;
            }
            out[type] = std::move(outer);
        }
        return out;
    }();
    return table;
}

// Adding 0.5 moves from the square's corner to its centre: squareX 3 gives 3.5 square widths.
PointRecord BattleField::obstaclePosition(const Obstacle& obstacle) const {
    return {(obstacle.squareX + 0.5) * squareWidth, (obstacle.squareY + 0.5) * squareHeight};
}

// Lists candidate squares for a line in map coordinates. Squares may lie outside the grid and may
// be slightly past the line's end, so users must check bounds and do the exact intersection
// themselves.
std::vector<BattleField::Square> BattleField::lineToSquares(double x1, double y1, double x2, double y2) const {
    const auto squareOf = [&](double x, double y) {
        // floor, unlike a plain cast, puts small negative coordinates in square -1 and not in
        // square 0.
        return Square{int(std::floor(x / squareWidth)), int(std::floor(y / squareHeight))};
    };
    std::vector<Square> out;
    // An unset position (a person not yet on the field) crosses nothing; walking from it
    // would count squares without end.
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return out;
    const Square a = squareOf(x1, y1), b = squareOf(x2, y2);
    // A vertical line has no slope and would divide by zero below. It walks the rows from the
    // lower to the higher, and equal end points give a single square.
    if (x1 == x2) {
        for (int r = std::min(a.y, b.y); r <= std::max(a.y, b.y); ++r) out.push_back({a.x, r});
        return out;
    }
    const double slope = (y2 - y1) / (x2 - x1), intercept = y1 - slope * x1;
    Square prev = a;
    // Stepping follows the longer axis, so the other coordinate changes by less than the step
    // does. In the second branch the y difference is at least the nonzero x difference, so the
    // slope it divides by cannot be 0.
    if (std::abs(x2 - x1) > std::abs(y2 - y1)) {
        const double s = x2 > x1 ? 1 : -1;
        // Rounding up makes the final sample reach or pass the end point: a run of 50 with squares
        // 20 wide takes 3 steps and samples as far as 60.
        const int steps = int(std::ceil(std::abs(x2 - x1) / squareWidth));
        for (int k = 0; k <= steps; ++k) {
            const double X = x1 + s * squareWidth * k;
            const Square sq = squareOf(X, slope * X + intercept);
            // When the row changes between samples, the line may have passed through either corner
            // square. Going from (2,3) to (3,4) adds (2,4) and (3,3), and the filter at the end
            // decides which stay.
            if (sq.y != prev.y) {
                out.push_back({prev.x, sq.y});
                out.push_back({sq.x, prev.y});
            }
            out.push_back(sq);
            prev = sq;
        }
    } else {
        const double s = y2 > y1 ? 1 : -1;
        const int steps = int(std::ceil(std::abs(y2 - y1) / squareHeight));
        for (int k = 0; k <= steps; ++k) {
            const double Y = y1 + s * squareHeight * k;
            const Square sq = squareOf((Y - intercept) / slope, Y);
            if (sq.x != prev.x) {
                out.push_back({sq.x, prev.y});
                out.push_back({prev.x, sq.y});
            }
            out.push_back(sq);
            prev = sq;
        }
    }
    // Stepping corners adds squares the line only passes near; keep those it really crosses.
    std::erase_if(out, [&](const Square& sq) {
        // A square stays when the line meets one of its four sides. On a level line xIn divides by
        // zero and gets infinity or NaN, which fails the comparisons, so yIn alone decides. The
        // tests use the endless line, not the segment, which is why squares just past the end can
        // remain.
        const double L = squareWidth * sq.x, R = L + squareWidth, T = squareHeight * sq.y, B = T + squareHeight;
        const auto xIn = [&](double y) {
            const double x = (y - intercept) / slope;
            return x >= L && x <= R;
        };
        const auto yIn = [&](double x) {
            const double y = slope * x + intercept;
            return y >= T && y <= B;
        };
        return !(xIn(T) || xIn(B) || yIn(L) || yIn(R));
    });
    return out;
}

BattleField::Outline BattleField::traceCharacterSegments(Character& person) const {
    const double x = person.x, y = person.y;
    // The body is a diamond, with the narrow half-width of 7 along the axis the person faces and
    // 10 to the sides. startAttack gives directions 1 and 3 to targets lying mainly along x.
    const bool alongX = person.direction == 1 || person.direction == 3;
    const double across = alongX ? 7 : 10, deep = alongX ? 10 : 7;
    const OutlineOwner me{&person};
    return {{x - across, y, me, 1}, {x, y - deep, me, 2}, {x + across, y, me, 3}, {x, y + deep, me, 0}};
}

// Works in two passes: first it collects the distinct things standing in the squares, then it
// builds one outline for each that qualifies. Results follow the order in which the squares met
// them.
std::vector<BattleField::Outline> BattleField::obstaclesFromSquares(const std::vector<Square>& squares,
                                                                    const std::vector<OutlineOwner>& exclude,
                                                                    bool lowObstacles, bool lowTransport) const {
    std::vector<OutlineOwner> things;
    const auto add = [&](OutlineOwner thing) {
        // A large unit or obstacle can fill several squares, so a thing already collected is
        // skipped; otherwise its edges would be reported as hit more than once.
        if (!excluded(exclude, thing) && !excluded(things, thing)) things.push_back(thing);
    };
    for (const Square& sq : squares) {
        if (sq.x < 0 || sq.y < 0 || sq.x >= gridWidth || sq.y >= gridHeight) continue;
        if (Character* person = CharactersMap[std::size_t(sq.x)][std::size_t(sq.y)]) add({person});
        const ObstacleCell& cell = ObstaclesMap[std::size_t(sq.x)][std::size_t(sq.y)];
        if (cell.obstacle) {
            // Without lowObstacles an obstacle needs an elevation of at least 3 to count. An
            // obstacle in a cell also takes precedence: a unit recorded in the same cell is not
            // looked at there.
            const ObstacleType* row = Obstacle::row(cell.obstacle->type);
            if (row && (lowObstacles || row->elevation >= 3)) add({nullptr, cell.obstacle});
        } else if (cell.unit && solidUnit(*cell.unit)) {
            add({nullptr, nullptr, cell.unit});
        }
    }
    std::vector<Outline> out;
    for (const OutlineOwner& thing : things) {
        if (thing.character) {
            out.push_back(traceCharacterSegments(*thing.character));
        } else if (thing.obstacle) {
            const PointRecord at = obstaclePosition(*thing.obstacle);
            if (const ObstacleType* row = Obstacle::row(thing.obstacle->type))
                out.push_back(ringOutline(row->segments, at.x, at.y, squareWidth, squareHeight, thing));
        } else if (lowTransport || thing.unit->elevation() > 2) {
            out.push_back(
                ringOutline(thing.unit->segments(), thing.unit->x, thing.unit->y, squareWidth, squareHeight, thing));
        }
    }
    // checkHit reads the first point of each outline, so shapes without points must be gone by
    // then.
    std::erase_if(out, [](const Outline& o) { return o.empty(); });
    return out;
}

// Intersects the line with the outlines of whatever stands in its squares. With `all` set it
// returns every crossing from near to far and includes low obstacles; otherwise low obstacles are
// ignored and at most the nearest crossing is returned. No crossing gives an empty list.
std::vector<SegmentHit> BattleField::checkHit(double x1, double y1, double x2, double y2,
                                              const std::vector<OutlineOwner>& exclude, bool all,
                                              bool lowTransport) const {
    std::vector<SegmentHit> hits;
    for (const Outline& outline : obstaclesFromSquares(lineToSquares(x1, y1, x2, y2), exclude, all, lowTransport)) {
        const std::vector<bool>* faces = nullptr;
        if (Obstacle* o = outline.front().belongsTo.obstacle) {
            const auto& table = ObstacleSegmentDirections();
            if (const auto it = table.find(o->type); it != table.end()) faces = &it->second;
        }
        for (std::size_t i = 0; i < outline.size(); ++i) {
            const OutlinePoint& a = outline[i];
            const OutlinePoint& b = outline[std::size_t(a.next)];
            const auto p = MathFunctions::SegmentHitsSegment(x1, y1, x2, y2, a.x, a.y, b.x, b.y);
            if (!p) continue;
            // `outer` stays unset for people and transport. For obstacles it always gets a value,
            // false when the table has no flag for that edge.
            SegmentHit hit{MathFunctions::CalcDistance(x1, y1, p->x, p->y), {a, b}, p->x, p->y, std::nullopt};
            if (outline.front().belongsTo.obstacle) hit.outer = faces && i < faces->size() && (*faces)[i];
            hits.push_back(hit);
        }
    }
    if (hits.empty()) return hits;
    if (all) {
        // A stable sort keeps crossings at equal distance, such as a corner shared by two edges,
        // in the order they were found.
        std::stable_sort(hits.begin(), hits.end(),
                         [](const SegmentHit& a, const SegmentHit& b) { return a.distance < b.distance; });
        return hits;
    }
    const auto nearest = std::min_element(
        hits.begin(), hits.end(), [](const SegmentHit& a, const SegmentHit& b) { return a.distance < b.distance; });
    return {*nearest};
}

} // namespace q2
