/*
 * Computes rectangle unions and overlaps, and builds, combines, inverts and applies 2-D affine
 * matrices. Points are columns, so in a.concat(b) a point goes through b first. Rectangles are
 * stored as corner plus size and turned into edges for the arithmetic.
 */
#include "platform/display/Geometry.h"

#include <algorithm>

namespace rt {

Rect Rect::united(const Rect& o) const {
    if (o.isEmpty()) return *this;
    if (isEmpty()) return o;
    double l = std::min(x, o.x), t = std::min(y, o.y);
    double r = std::max(right(), o.right()), b = std::max(bottom(), o.bottom());
    return {l, t, r - l, b - t};
}

Rect Rect::intersected(const Rect& o) const {
    double l = std::max(x, o.x), t = std::max(y, o.y);
    double r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
    // Touching edges are no overlap: 0..10 and 10..20 give l = r = 10 and the default rectangle at
    // the origin.
    if (r <= l || b <= t) return {};
    return {l, t, r - l, b - t};
}

Matrix Matrix::rotation(double radians) {
    double c = std::cos(radians), s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
}

namespace {
// Quarter turns come out exact, so a bar turned by -90 lands on whole pixels.
void sinCosDegrees(double deg, double& s, double& c) {
    double turns = deg / 90.0;
    if (turns == std::floor(turns)) {
        // fmod keeps the sign, so -90 gives q = -1, then 3, which reads sine -1 and cosine 0.
        long q = static_cast<long>(std::fmod(turns, 4.0));
        if (q < 0) q += 4;
        static const double sn[4] = {0, 1, 0, -1};
        static const double cs[4] = {1, 0, -1, 0};
        s = sn[q];
        c = cs[q];
        return;
    }
    double r = deg * M_PI / 180.0;
    s = std::sin(r);
    c = std::cos(r);
}
} // namespace

Matrix Matrix::compose(double x, double y, double scaleX, double scaleY, double rotationDegrees) {
    double s = 0, c = 1;
    if (rotationDegrees != 0) sinCosDegrees(rotationDegrees, s, c);
    return {c * scaleX, s * scaleX, -s * scaleY, c * scaleY, x, y};
}

// Turns the unit square first and stretches it afterwards, the reverse of compose. With width 100
// and no rotation, 819.2 becomes 50, so adding width / 2 puts the left edge on tx.
Matrix Matrix::gradientBox(double width, double height, double rotationRadians, double tx, double ty) {
    double c = std::cos(rotationRadians), s = std::sin(rotationRadians);
    double sx = width / 1638.4, sy = height / 1638.4;
    return {c * sx, s * sy, -s * sx, c * sy, tx + width / 2, ty + height / 2};
}

Matrix Matrix::concat(const Matrix& f) const {
    return {a * f.a + c * f.b, b * f.a + d * f.b,        a * f.c + c * f.d,
            b * f.c + d * f.d, a * f.tx + c * f.ty + tx, b * f.tx + d * f.ty + ty};
}

Matrix Matrix::inverted() const {
    double det = a * d - b * c;
    // A flattened matrix has no inverse; this one sends every finite point to (-tx, -ty).
    if (det == 0) return {0, 0, 0, 0, -tx, -ty};
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Rect Matrix::applyRect(const Rect& r) const {
    // All four corners are needed, since a rotation can make any of them the outermost.
    Point p[4] = {apply({r.x, r.y}), apply({r.right(), r.y}), apply({r.x, r.bottom()}), apply({r.right(), r.bottom()})};
    double l = p[0].x, t = p[0].y, rr = p[0].x, bb = p[0].y;
    for (auto& q : p) {
        l = std::min(l, q.x);
        t = std::min(t, q.y);
        rr = std::max(rr, q.x);
        bb = std::max(bb, q.y);
    }
    return {l, t, rr - l, bb - t};
}

void BoundsAccumulator::add(const Rect& q) {
    // The first rectangle sets the edges, so the initial zeros don't pull the box to the origin.
    if (!any) {
        l = q.x;
        t = q.y;
        r = q.right();
        b = q.bottom();
        any = true;
        return;
    }
    l = std::min(l, q.x);
    t = std::min(t, q.y);
    r = std::max(r, q.right());
    b = std::max(b, q.bottom());
}

} // namespace rt
