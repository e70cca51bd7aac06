/*
 * Provides plane geometry, number formatting and random draws as functions that keep no state of
 * their own; the draws depend on the shared random source. Angles are in radians, measured from
 * the positive y axis towards positive x, unless a caller asks for degrees. Intersections run in
 * steps: end points become a line, two lines give a point rounded to nine decimals, and a box test
 * decides whether that point lies on the segment. Parallel lines give a point at infinity, which
 * the box test turns into no hit.
 */
#include "Interface/MathFunctions.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/Random.h"

namespace q2 {

namespace {

constexpr double PI = 3.141592653589793;
constexpr double infinity = std::numeric_limits<double>::infinity();

// Angles far outside one turn would take the wrapping loops forever (or for ever, for an
// infinite one); bring them near a turn first. Within a few turns the loops run as is.
double nearOneTurn(double angle) { return std::fabs(angle) > 64 * PI ? std::fmod(angle, MathFunctions::dblPI) : angle; }

// Nine decimals absorb floating-point noise, so 0.30000000000000004 becomes 0.3 and can equal a
// segment's end in inBox.
double roundNine(double v) { return std::floor(v * 1e9 + 0.5) / 1e9; }

PointRecord rounded(const PointRecord& p) { return {roundNine(p.x), roundNine(p.y)}; }

// The edges count as inside and the corners may come in either order. This proves a hit only for a
// point already known to lie on the segment's line.
bool inBox(const PointRecord& p, double x1, double y1, double x2, double y2) {
    return std::min(x1, x2) <= p.x && p.x <= std::max(x1, x2) && std::min(y1, y2) <= p.y && p.y <= std::max(y1, y2);
}

// The decimal digits of a whole, non-negative double, exact whatever its size.
std::string wholeDigits(double magnitude) {
    // The largest finite double has 309 digits, so the buffer holds any of them with its
    // terminator.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", magnitude);
    return buffer;
}

// A comma goes in where the digits still to come are a multiple of three: 1234567 gets one before
// the 2 and one before the 5.
std::string grouped(const std::string& digits) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

} // namespace

// atan2 gets dx first, which puts zero on the positive y axis. From the origin, (1, 0) gives PI/2,
// and (-1, 0) gives -PI/2, lifted to 3*PI/2. Equal points give 0.
double MathFunctions::CalcAngle(double x1, double y1, double x2, double y2) {
    const double angle = std::atan2(x2 - x1, y2 - y1);
    return angle < 0 ? angle + dblPI : angle;
}

// Swapping the two y values negates dy, so zero points towards negative y.
double MathFunctions::CalcRevYAngle(double x1, double y1, double x2, double y2) { return CalcAngle(x1, y2, x2, y1); }

TriangleAngles MathFunctions::TriangleSSS(double a, double b, double c) {
    TriangleAngles t;
    // Sides that cannot close a triangle give NaN in all three angles: 1, 1, 3 hands acos -3.5.
    t.C = std::acos((a * a + b * b - c * c) / (2 * a * b));
    t.A = std::asin(a * std::sin(t.C) / c);
    t.B = PI - t.A - t.C;
    return t;
}

double MathFunctions::CalcDistance(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

double MathFunctions::CalcDistance3D(double x1, double y1, double z1, double x2, double y2, double z2) {
    const double flat = CalcDistance(x1, y1, x2, y2);
    const double dz = z2 - z1;
    return std::sqrt(flat * flat + dz * dz);
}

// The arc runs from `from` upwards to `to`, both ends included. Wrapping leaves a full turn as it
// is instead of making it 0, so 0 to dblPI covers the whole circle, while equal ends cover
// nothing.
bool MathFunctions::AngleFallsBetween(double angle, double from, double to) {
    if (!std::isfinite(angle) || !std::isfinite(from) || !std::isfinite(to)) return false;
    auto wrap = [](double v) {
        v = nearOneTurn(v);
        while (v > dblPI) v -= dblPI;
        while (v < 0) v += dblPI;
        return v;
    };
    angle = wrap(angle);
    from = wrap(from);
    to = wrap(to);
    if (from < to) return from <= angle && angle <= to;
    // Here the arc passes through zero: from 6.1 to 0.2 holds both 6.2 and 0.1, so either
    // condition is enough.
    if (from > to) return angle <= to || angle >= from;
    return false;
}

// The result is the signed short way from a to b: 350 to 10 degrees starts as -340 and comes out
// as 20. Exactly half a turn keeps its sign.
double MathFunctions::AngleDifference(double a, double b, bool degrees) {
    if (degrees) {
        a /= Rad2Deg;
        b /= Rad2Deg;
    }
    double d = b - a;
    if (!std::isfinite(d)) return std::numeric_limits<double>::quiet_NaN();
    d = nearOneTurn(d);
    while (d > PI) d -= dblPI;
    while (d < -PI) d += dblPI;
    return degrees ? d * Rad2Deg : d;
}

// The sign of the cross product tells the side of the third point: (0,0), (1,0), (0,1) gives 1,
// and points in one line give 0.
int MathFunctions::getOrientationResult(double x1, double y1, double x2, double y2, double x3, double y3) {
    const double cross = (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1);
    return cross > 0 ? 1 : (cross < 0 ? -1 : 0);
}

bool MathFunctions::PointInTriangle(double px, double py, double ax, double ay, double bx, double by, double cx,
                                    double cy) {
    const int ab = getOrientationResult(ax, ay, bx, by, px, py);
    const int bc = getOrientationResult(bx, by, cx, cy, px, py);
    const int ca = getOrientationResult(cx, cy, ax, ay, px, py);
    // Comparing the signs with each other makes either winding work. A point on an edge of a
    // proper triangle gets a 0 beside a nonzero sign and counts as outside.
    return ab == bc && bc == ca;
}

std::string MathFunctions::NumberFormat(double value, int decimals, bool trim) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    decimals = std::max(decimals, 0);

    // Rounding is done on the signed value, so halves go up: with no decimals 2.5 becomes 3 and
    // -2.5 becomes -2.
    const double scaled = std::floor(value * std::pow(10.0, decimals) + 0.5);
    std::string digits = wholeDigits(std::fabs(scaled));
    // Zeros in front guarantee a digit before the point: 0.05 with two decimals scales to "5", is
    // padded to "005" and reads "0.05".
    if (decimals > 0 && digits.size() < std::size_t(decimals) + 1)
        digits.insert(0, std::size_t(decimals) + 1 - digits.size(), '0');

    const std::size_t intLength = digits.size() - std::size_t(decimals);
    std::string text = grouped(digits.substr(0, intLength));
    if (decimals > 0) {
        text += '.';
        text.append(digits, intLength);
    }
    // Without the decimals check, a whole "100" would lose its zeros. With decimals, the point
    // stops the loop, so "100.00" ends as "100".
    if (trim && decimals > 0) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // The sign follows the value, not the digits: -0.001 shows as "-0.00".
    return value < 0 ? "-" + text : text;
}

LineRecord MathFunctions::co2ab(double x1, double y1, double x2, double y2) {
    // A vertical line has no slope and would divide by zero, so it is stored by its x. Two equal
    // points also end up here.
    if (x1 == x2) return LineRecord::vertical(x1);
    const double a = (y2 - y1) / (x2 - x1);
    return LineRecord::sloped(a, y1 - x1 * a);
}

LineRecord MathFunctions::ang2ab(double x, double y, double angle) {
    if (angle == 0 || angle == PI) return LineRecord::vertical(x);
    // Angles start at the y axis, so the slope is the cotangent: PI/4 gives 1.
    const double a = 1 / std::tan(angle);
    return LineRecord::sloped(a, y - x * a);
}

PointRecord MathFunctions::LineHitsLine(const LineRecord& l1, const LineRecord& l2) {
    // Identical lines count as parallel too. Returning here also guarantees that the divisions
    // below never have a zero divisor.
    const bool sameSlope = l1.isVertical() ? l2.isVertical() : (!l2.isVertical() && l1.a == l2.a);
    if (sameSlope) return {infinity, infinity};

    PointRecord p;
    if (!l1.isVertical() && !l2.isVertical()) {
        if (l1.a != 0 && l2.a != 0) {
            p.x = (l2.b - l1.b) / (l1.a - l2.a);
            p.y = l2.a * p.x + l2.b;
        } else if (l1.a == 0) {
            // A flat line gives y directly, and the other line, which cannot be flat as well, is
            // solved for x.
            p.y = l1.b;
            p.x = (l2.b - p.y) / -l2.a;
        } else {
            p.y = l2.b;
            p.x = (p.y - l1.b) / l1.a;
        }
    } else if (l1.isVertical()) {
        p.x = *l1.x;
        p.y = l2.a * p.x + l2.b;
    } else {
        p.x = *l2.x;
        p.y = l1.a * p.x + l1.b;
    }
    return rounded(p);
}

std::optional<PointRecord> MathFunctions::LineHitsSegment(const LineRecord& line, double x1, double y1, double x2,
                                                          double y2) {
    // The segment is extended to a full line first. A line running along the segment itself
    // therefore reports no hit.
    const PointRecord p = LineHitsLine(line, co2ab(x1, y1, x2, y2));
    if (!inBox(p, x1, y1, x2, y2)) return std::nullopt;
    return p;
}

std::optional<PointRecord> MathFunctions::SegmentHitsSegment(double x1, double y1, double x2, double y2, double x3,
                                                             double y3, double x4, double y4) {
    const PointRecord p = LineHitsLine(co2ab(x1, y1, x2, y2), co2ab(x3, y3, x4, y4));
    // The point must lie within both segments, and touching ends count. (0,0)-(2,2) and
    // (0,2)-(2,0) meet at (1,1); overlapping segments on one line give nothing.
    if (!inBox(p, x1, y1, x2, y2) || !inBox(p, x3, y3, x4, y4)) return std::nullopt;
    return p;
}

bool MathFunctions::isBetween(double value, double a, double b, const std::string&, double margin) {
    const double low = std::min(a, b) - margin;
    const double high = std::max(a, b) + margin;
    return low <= value && value <= high;
}

// --- random draws ----------------------------------------------------------------------

double MathFunctions::random(double min, double max, bool integer) {
    const double r = rt::Random::real();
    // The + 1 gives max a full share of the integer range: for 1 to 6, a draw of 0.99 gives
    // floor(6.94), which is 6.
    return integer ? std::floor(min + r * (max - min + 1)) : min + r * (max - min);
}

std::optional<int> MathFunctions::probabilityRandom(const std::vector<double>& table) {
    auto it = pick(table.begin(), table.end(), [](double w) { return w; });
    // The end iterator means nothing was picked; otherwise its distance from the start is the
    // drawn index.
    return it == table.end() ? std::nullopt : std::optional<int>(int(it - table.begin()));
}

std::optional<int> MathFunctions::probabilityRandom(const std::vector<std::optional<double>>& table) {
    auto it = pick(table.begin(), table.end(), [](const std::optional<double>& w) { return weightOf(w); });
    return it == table.end() ? std::nullopt : std::optional<int>(int(it - table.begin()));
}

int MathFunctions::ProbabilityRandom(double budget) {
    // An infinite budget would count for ever; it is no rate any caller means.
    if (!std::isfinite(budget)) return 0;
    int count = 0;
    double remaining = budget;
    // Each draw that fits is counted and paid from the budget. With 1.2, draws of 0.5 and 0.4
    // leave 0.3, and a 0.6 then ends it at 2.
    while (remaining > 0) {
        const double r = rt::Random::real();
        if (r > remaining) return count;
        ++count;
        remaining -= r;
    }
    return count;
}

double MathFunctions::MultiplyProbability(double p, double n) {
    if (n == 0) return 0;
    double result = p;
    // Each trial is result + (1 - result) * p. Once that stops changing it never will, and
    // past a million trials the remaining ones are taken at once: the missing chance
    // shrinks by (1 - p) per trial.
    constexpr double stepLimit = 1e6;
    // The first trial is already in result, so counting starts at 2. For p 0.5 and n 3 it goes
    // 0.75, 0.875; a fractional n counts only its whole trials.
    double trial = 2;
    for (; trial <= n && trial <= stepLimit; ++trial) {
        const double next = result + (1 - result) * p;
        if (next == result || std::isnan(next)) return next;
        result = next;
    }
    if (trial <= n) result = 1 - (1 - result) * std::pow(1 - p, std::floor(n) - trial + 1);
    return result;
}

// Gives the chance that at least one of several independent events happens: 0.5 and 0.5 make 0.75.
// NaN entries are skipped, and an empty list gives 0.
double MathFunctions::addProbabilities(const std::vector<double>& chances) {
    double result = 0;
    for (double chance : chances)
        if (!std::isnan(chance)) result += (1 - result) * chance;
    return result;
}

// Scales the entries to shares that sum to 1, not 100: {1, 3} becomes {0.25, 0.75}. The total must
// not be zero, as the division would yield NaN or infinity.
void MathFunctions::arrayToPercentage(std::vector<double>& table) {
    double total = 0;
    for (double v : table) total += v;
    for (double& v : table) v /= total;
}

} // namespace q2
