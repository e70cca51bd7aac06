#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Interface/LineRecord.h"
#include "Interface/PointRecord.h"
#include "Interface/TriangleAngles.h"
#include "platform/core/SeededRandom.h"

namespace q2 {

// Static helpers: angles, distances, lines, number formatting and random picks.
//
// Weighted tables. A weight is a double, where NaN means "absent" and is skipped, or a
// std::optional<double>, where nullopt is absent. A null weight counts as 0: pass 0.
// Lists answer with the index of the chosen entry, keyed tables with the key; both
// answer nullopt when no entry is chosen. A std::map is visited in key order; for another
// order pass a std::vector of key/weight pairs. Tables of records take a field: a pointer
// to a member or any callable that gives the weight of a record.
class MathFunctions {
public:
    MathFunctions() = delete;

    static constexpr double halfPI = 1.5707963267948966;
    static constexpr double dblPI = 6.283185307179586;
    static constexpr double Rad2Deg = 360 / dblPI;

    // Angles and distances. CalcAngle: 0 along +y, pi/2 along +x. CalcRevYAngle: screen
    // and map headings, 0 north (up), clockwise. Both in [0, 2pi).
    static double CalcAngle(double x1, double y1, double x2, double y2);
    static double CalcRevYAngle(double x1, double y1, double x2, double y2);
    static TriangleAngles TriangleSSS(double a, double b, double c);
    static double CalcDistance(double x1, double y1, double x2, double y2);
    static double CalcDistance3D(double x1, double y1, double z1 = 0, double x2 = 0, double y2 = 0, double z2 = 0);
    template <class P, class Q>
    requires requires(const P& p, const Q& q) { p.x + p.y + p.z + q.x + q.y + q.z; }
    static double CalcDistance3D(const P& first, const Q& second) {
        return CalcDistance3D(first.x, first.y, first.z, second.x, second.y, second.z);
    }
    static bool AngleFallsBetween(double angle, double from, double to);
    static double AngleDifference(double a, double b, bool degrees = false);

    // A point on an edge or a corner is outside; with all corners on one line, every point
    // of that line is inside.
    static bool PointInTriangle(double px, double py, double ax, double ay, double bx, double by, double cx, double cy);
    template <class P, class A, class B, class C>
    static bool PointInTriangle(const P& p, const A& a, const B& b, const C& c) {
        return PointInTriangle(p.x, p.y, a.x, a.y, b.x, b.y, c.x, c.y);
    }

    static std::string NumberFormat(double value, int decimals = 2, bool trim = false);

    // Lines. Intersections are rounded to nine decimals; parallel lines meet at (+inf, +inf).
    static LineRecord co2ab(double x1, double y1, double x2, double y2);
    static LineRecord ang2ab(double x, double y, double angle);
    static PointRecord LineHitsLine(const LineRecord& l1, const LineRecord& l2);
    static std::optional<PointRecord> LineHitsSegment(const LineRecord& line, double x1, double y1, double x2,
                                                      double y2);
    static std::optional<PointRecord> SegmentHitsSegment(double x1, double y1, double x2, double y2, double x3,
                                                         double y3, double x4, double y4);

    // Always the inclusive test, whatever the mode says.
    static bool isBetween(double value, double a, double b, const std::string& mode = ">=<", double margin = 0);

    // Exclusive or of truth: numbers are true when non-zero and not NaN, texts when not
    // empty, pointers and optionals when set.
    template <class A, class B>
    static bool XOR(const A& a, const B& b) {
        return truthy(a) != truthy(b);
    }

    // --- random draws ------------------------------------------------------------------

    // Unseeded: an integer from min to max (both included) or a real in [min, max).
    static double random(double min, double max, bool integer = true);

    // Seeded, exactly one draw per call.
    static std::optional<int> probabilityRandom(const std::vector<double>& table);
    static std::optional<int> probabilityRandom(const std::vector<std::optional<double>>& table);
    template <class T, class Field>
    static std::optional<int> probabilityRandom(const std::vector<T>& table, Field field) {
        auto it = pick(table.begin(), table.end(), [&](const T& entry) { return weightOf(std::invoke(field, entry)); });
        return it == table.end() ? std::nullopt : std::optional<int>(int(it - table.begin()));
    }
    template <class Key, class W>
    static std::optional<Key> probabilityRandom(const std::map<Key, W>& table) {
        return pickKey(table, [](const W& w) { return weightOf(w); });
    }
    template <class Key, class V, class Field>
    static std::optional<Key> probabilityRandom(const std::map<Key, V>& table, Field field) {
        return pickKey(table, [&](const V& v) { return weightOf(std::invoke(field, v)); });
    }
    template <class Key, class W>
    static std::optional<Key> probabilityRandom(const std::vector<std::pair<Key, W>>& table) {
        return pickKey(table, [](const W& w) { return weightOf(w); });
    }

    // Unseeded: how many chance events fit in the budget (one draw per event, plus the one
    // that ends the count; none for a budget of 0 or less).
    static int ProbabilityRandom(double budget);

    // Seeded, exactly one integer draw. The list is never empty in the game; an empty one
    // still takes its draw and gives a default value.
    template <class T>
    static T oneOfArray(std::span<const T> list) {
        const long long index = rt::SeededRandom::integer(0, (long long)list.size() - 1);
        return list.empty() ? T{} : list[std::size_t(index)];
    }
    template <class T>
    static T oneOfArray(const std::vector<T>& list) {
        return oneOfArray(std::span<const T>(list));
    }

    // No draws.
    static double MultiplyProbability(double p, double n);
    static double addProbabilities(const std::vector<double>& chances); // NaN skipped

    // Rescales the values in place so that they sum to 1 (nothing skipped: one NaN makes
    // every value NaN, a zero total gives NaN or infinities).
    static void arrayToPercentage(std::vector<double>& table);
    template <class T, class Field>
    static void arrayToPercentage(std::vector<T>& table, Field field) {
        double total = 0;
        for (T& entry : table) total += std::invoke(field, entry);
        for (T& entry : table) std::invoke(field, entry) /= total;
    }
    template <class Key>
    static void arrayToPercentage(std::map<Key, double>& table) {
        double total = 0;
        for (auto& [key, value] : table) total += value;
        for (auto& [key, value] : table) value /= total;
    }

private:
    static int getOrientationResult(double x1, double y1, double x2, double y2, double x3, double y3);

    static double weightOf(double w) { return w; }
    static double weightOf(const std::optional<double>& w) { return w ? *w : std::numeric_limits<double>::quiet_NaN(); }
    template <class N>
    requires std::is_arithmetic_v<N>
    static double weightOf(N w) { return double(w); }

    // Walks the entries with a running sum of the weights that are numbers; the first
    // entry at which the sum reaches the draw wins.
    template <class It, class Weight>
    static It pick(It begin, It end, Weight weight) {
        const double r = rt::SeededRandom::real();
        double sum = 0;
        for (It it = begin; it != end; ++it) {
            const double w = weight(*it);
            if (!std::isnan(w)) sum += w;
            if (sum >= r) return it;
        }
        return end;
    }
    template <class Table, class Weight>
    static auto pickKey(const Table& table, Weight weight)
        -> std::optional<std::remove_const_t<typename Table::value_type::first_type>> {
        auto it = pick(table.begin(), table.end(), [&](const auto& kv) { return weight(kv.second); });
        if (it == table.end()) return std::nullopt;
        return it->first;
    }

    static bool truthy(bool v) { return v; }
    static bool truthy(const std::string& v) { return !v.empty(); }
    static bool truthy(const char* v) { return v != nullptr && *v != '\0'; }
    template <class N>
    requires std::is_arithmetic_v<N>
    static bool truthy(N v) { return v != 0 && !std::isnan(double(v)); }
    template <class T>
    static bool truthy(const std::shared_ptr<T>& v) {
        return v != nullptr;
    }
    template <class T>
    static bool truthy(const T* v) {
        return v != nullptr;
    }
    template <class T>
    static bool truthy(const std::optional<T>& v) {
        return v.has_value() && truthy(*v);
    }
};

} // namespace q2
