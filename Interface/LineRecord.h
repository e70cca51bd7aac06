#pragma once

#include <limits>
#include <optional>

namespace q2 {

// A straight line: y = a*x + b, or the vertical line x = const when `x` is set. A record
// carries one form only; a vertical line has no slope (a and b stay NaN).
struct LineRecord {
    double a = std::numeric_limits<double>::quiet_NaN();
    double b = std::numeric_limits<double>::quiet_NaN();
    std::optional<double> x;

    bool isVertical() const { return x.has_value(); }
    static LineRecord sloped(double slope, double intercept) { return {slope, intercept, std::nullopt}; }
    static LineRecord vertical(double atX) {
        LineRecord line;
        line.x = atX;
        return line;
    }
};

} // namespace q2
