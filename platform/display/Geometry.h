#pragma once

#include <cmath>

namespace rt {

struct Point {
    double x = 0;
    double y = 0;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double left() const { return x; }
    double top() const { return y; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool isEmpty() const { return !(width > 0) || !(height > 0); }
    bool contains(double px, double py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    // Union that ignores empty rectangles, as visual bounds do.
    Rect united(const Rect& o) const;
    Rect intersected(const Rect& o) const;
};

// Grows to hold every rectangle added, lines and points included (unlike `united`).
struct BoundsAccumulator {
    bool any = false;
    double l = 0, t = 0, r = 0, b = 0;
    void add(const Rect& q);
    Rect rect() const { return any ? Rect{l, t, r - l, b - t} : Rect{}; }
};

// 2-D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Matrix translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Matrix scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Matrix rotation(double radians);
    // Builds the transform of a display object: scale, then rotate, then translate.
    static Matrix compose(double x, double y, double scaleX, double scaleY, double rotationDegrees);
    // The runtime's gradient box: maps the unit gradient square (-819.2..819.2) onto a box
    // of that size at (tx, ty), turned by the rotation.
    static Matrix gradientBox(double width, double height, double rotationRadians = 0, double tx = 0, double ty = 0);

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Point applyDelta(Point p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }
    // this applied after `first`.
    Matrix concat(const Matrix& first) const;
    Matrix inverted() const;
    bool invertible() const { return a * d - b * c != 0; }
    // Bounding box of a transformed rectangle.
    Rect applyRect(const Rect& r) const;
};

} // namespace rt
