/*
 * Projects simple convex pieces from field space onto the screen and paints them as flat polygons.
 * The builder functions place points, through a Frame or directly, and return a Solid; IsoModel
 * collects these with the ground marks. paint draws the marks, then the solids from far to near,
 * each through drawSolid, while paintShadow flattens the same solids onto the ground. There is no
 * depth test for single pixels, so the order of whole pieces decides what hides what.
 */
#include "IsoEngine/battle/art/IsoModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "IsoEngine/entities/figures/FigurePainter.h"
#include "platform/display/BitmapData.h"

namespace q2::battleart {

using figures::P2;

namespace {

constexpr double pi = std::numbers::pi;

// Towards the viewer: a step along it lands on the same screen point.
constexpr V eye{1, 1, 2 * yRel / zRel};
// Towards the light: upper left on the screen and high, so tops are brightest, faces
// turned to the lower left half lit and those to the lower right in shade.
const V light = [] {
    const double l = std::sqrt(0.45 * 0.45 * 2 + 0.77 * 0.77);
    return V{-0.45 / l, 0.45 / l, 0.77 / l};
}();
// Where a shadow falls, per map pixel of height: to the right and a little down.
constexpr double shadowX = 0.42, shadowY = -0.16;

double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V minus(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The sign follows the order of the corners, which the builders do not keep uniform; drawSolid
// turns the result outward.
V normal(const std::vector<V>& f) {
    V n; // Newell's method: fine for faces a little out of plane
    for (std::size_t i = 0; i < f.size(); ++i) {
        const V a = f[i], b = f[(i + 1) % f.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    const double l = std::sqrt(dot(n, n));
    // A face with no area has no direction and is treated as facing up.
    return l > 1e-9 ? V{n.x / l, n.y / l, n.z / l} : V{0, 0, 1};
}

V mean(const std::vector<V>& pts) {
    V c;
    for (const V& p : pts) c = {c.x + p.x, c.y + p.y, c.z + p.z};
    // An empty list gives the origin instead of a division by zero.
    const double n = std::max<double>(double(pts.size()), 1);
    return {c.x / n, c.y / n, c.z / n};
}

// A step of 32 along x moves 22.6 pixels right and 13.0 down; a height of 10 moves 9 up.
P2 project(V p, double ax, double ay) { return {ax + xRel * (p.x - p.y), ay + yRel * (p.x + p.y) - zRel * p.z}; }

// Corners shared by faces are repeated, so Solid::centre weighs a point by the number of faces
// using it. In a box each corner counts three times and the middle stays exact.
std::vector<V> allPoints(const Solid& s) {
    std::vector<V> pts = s.cloud;
    for (const auto& f : s.faces) pts.insert(pts.end(), f.begin(), f.end());
    return pts;
}

// A solid with a cloud is drawn as the hull of its projected points and its faces are ignored.
// Otherwise each face turned to the viewer is shaded on its own, and one outline goes round the
// whole.
void drawSolid(figures::FigurePainter& pt, const Solid& s, double ax, double ay, double alpha) {
    if (!s.cloud.empty()) {
        std::vector<P2> flat;
        for (const V& p : s.cloud) flat.push_back(project(p, ax, ay));
        flat = figures::hull(flat);
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (const P2& p : flat)
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        // The added 0.5 keeps the last argument above zero even when the points fall together.
        pt.polygon(flat, {scaled(s.colour, 1.08), scaled(s.colour, 0.62)}, s.outline, alpha,
                   {(x0 + x1) / 2, (y0 + y1) / 2}, {1, 1.3}, std::max(x1 - x0, y1 - y0) + 0.5);
        return;
    }
    const V c = s.centre();
    for (const auto& face : s.faces) {
        if (face.size() < 3) continue;
        V n = normal(face);
        // Relies on the piece being convex: the direction from its centre to a face then points
        // out of it. For a single sheet that direction is zero, so the two-sided flip below
        // settles the sign.
        if (dot(n, minus(mean(face), c)) < 0) n = {-n.x, -n.y, -n.z}; // outward
        double facing = dot(n, eye);
        if (s.twoSided && facing < 0) n = {-n.x, -n.y, -n.z}, facing = -facing;
        // Drops faces seen edge-on or from behind. The faces left on a convex piece do not overlap
        // on the screen, so they need no sorting.
        if (facing <= 1e-6) continue;
        // A top gets about 0.62 + 0.39 = 1.0, a south face 0.85, and an east face 0.39, which is
        // raised to the floor of 0.48.
        const double b = std::clamp(0.62 + 0.5 * dot(n, light), 0.48, 1.04);
        std::vector<P2> flat;
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (const V& p : face) {
            flat.push_back(project(p, ax, ay));
            x0 = std::min(x0, flat.back().x), y0 = std::min(y0, flat.back().y);
            x1 = std::max(x1, flat.back().x), y1 = std::max(y1, flat.back().y);
        }
        pt.polygon(flat, {scaled(s.colour, b + 0.05), scaled(s.colour, b - 0.07)}, s.twoSided ? s.outline : 0, alpha,
                   {(x0 + x1) / 2, (y0 + y1) / 2}, {1, 1}, std::max(x1 - x0, y1 - y0) + 0.5);
    }
    if (s.outline > 0 && !s.twoSided) {
        std::vector<P2> flat;
        for (const V& p : allPoints(s)) flat.push_back(project(p, ax, ay));
        // One edge round the hull leaves no dark lines between the faces. The alpha of 0 keeps the
        // fill from covering what was just painted.
        pt.polygon(figures::hull(flat), 0x000000, s.outline, 0);
    }
}

// Scales colour along with alpha, as premultiplied pixels need. k must not exceed 1: a channel is
// not masked after scaling, so a value over 255 would carry into the next one.
void scaleAlpha(rt::BitmapData& b, double k) {
    std::uint32_t* px = b.data();
    const std::size_t n = std::size_t(b.width()) * std::size_t(b.height());
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t p = px[i];
        if (!p) continue;
        const auto ch = [&](int shift) { return std::uint32_t(((p >> shift) & 0xFF) * k + 0.5) << shift; };
        px[i] = ch(24) | ch(16) | ch(8) | ch(0);
    }
    b.changed();
}

} // namespace

// With the default frame a, s and u are simply x, y and z. The roll is applied first: at a quarter
// turn with pivot 0, a point 10 up ends 10 to the right at height 0, and one at s = 10 ends 10
// below, which lift has to make up for.
V Frame::at(double a, double s, double u) const {
    if (roll != 0) {
        const double ds = s - pivot, c = std::cos(roll), sn = std::sin(roll);
        s = pivot + ds * c + u * sn;
        u = -ds * sn + u * c;
    }
    const double rx = -fy, ry = fx; // the heading's right hand
    return {origin.x + a * fx + s * rx, origin.y + a * fy + s * ry, origin.z + u + lift};
}

// Clamps before the cast, so brightening saturates: 200 * 1.5 gives 255. The top byte of the input
// is dropped.
std::uint32_t scaled(std::uint32_t rgb, double k) {
    const auto ch = [&](int shift) {
        return std::uint32_t(std::clamp(((rgb >> shift) & 0xFF) * k, 0.0, 255.0)) << shift;
    };
    return ch(16) | ch(8) | ch(0);
}

// t = 0 gives a and t = 1 gives b; 100 and 200 at 0.25 give 125.
std::uint32_t mixed(std::uint32_t a, std::uint32_t b, double t) {
    const auto ch = [&](int shift) {
        const double x = ((a >> shift) & 0xFF) * (1 - t) + ((b >> shift) & 0xFF) * t;
        return std::uint32_t(std::clamp(x, 0.0, 255.0)) << shift;
    };
    return ch(16) | ch(8) | ch(0);
}

V Solid::centre() const { return mean(allPoints(*this)); }

// Joins two rings point by point, so both must run the same way round and start at matching
// corners. The sides come first, then the top, then the base; rock relies on that order when it
// removes the last two.
Solid prism(const std::vector<V>& base, const std::vector<V>& top, std::uint32_t colour) {
    Solid s;
    s.colour = colour;
    const std::size_t n = std::min(base.size(), top.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        s.faces.push_back({base[i], base[j], top[j], top[i]});
    }
    s.faces.push_back(top);
    s.faces.push_back(base);
    return s;
}

Solid box(const Frame& f, double a0, double a1, double s0, double s1, double u0, double u1, std::uint32_t colour) {
    const std::vector<V> base{f.at(a0, s0, u0), f.at(a1, s0, u0), f.at(a1, s1, u0), f.at(a0, s1, u0)};
    const std::vector<V> top{f.at(a0, s0, u1), f.at(a1, s0, u1), f.at(a1, s1, u1), f.at(a0, s1, u1)};
    return prism(base, top, colour);
}

// topScale works from the mean of the ring: at 0.3 a point 10 from the middle ends 3 from it.
Solid mound(const std::vector<V>& ring, double height, double topScale, std::uint32_t colour) {
    const V c = mean(ring);
    std::vector<V> top;
    for (const V& p : ring) top.push_back({c.x + (p.x - c.x) * topScale, c.y + (p.y - c.y) * topScale, p.z + height});
    return prism(ring, top, colour);
}

// Samples an ellipsoid at eight angles and seven heights, 30 degrees apart. It fills only the
// cloud, so drawSolid takes the hull path.
Solid blob(const Frame& f, double a, double s, double u, double ra, double rs, double ru, std::uint32_t colour) {
    Solid out;
    out.colour = colour;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j <= 6; ++j) {
            const double t = 2 * pi * i / 8, p = pi * j / 6 - pi / 2;
            out.cloud.push_back(
                f.at(a + ra * std::cos(p) * std::cos(t), s + rs * std::cos(p) * std::sin(t), u + ru * std::sin(p)));
        }
    return out;
}

// from and to hold (a, s, u) of the frame, not field points. Each end is a small ball of points,
// and the hull round both balls forms the shaft, tapering if r0 and r1 differ.
Solid rod(const Frame& f, V from, V to, double r0, double r1, std::uint32_t colour) {
    Solid out;
    out.colour = colour;
    for (int k = 0; k < 2; ++k) {
        const V c = k ? to : from;
        const double r = k ? r1 : r0;
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 3; ++j) {
                const double t = 2 * pi * i / 8, p = pi * j / 2 - pi / 2;
                out.cloud.push_back(f.at(c.x + r * std::cos(p) * std::cos(t), c.y + r * std::cos(p) * std::sin(t),
                                         c.z + r * std::sin(p)));
            }
    }
    out.outline = 0.5;
    return out;
}

// The width is split about s: s = 10 and width 4 span 8 to 12.
Solid wheel(const Frame& f, double a, double s, double u, double radius, double width, std::uint32_t colour) {
    std::vector<V> inner, outer;
    for (int i = 0; i < 14; ++i) {
        const double t = 2 * pi * i / 14;
        inner.push_back(f.at(a + radius * std::cos(t), s - width / 2, u + radius * std::sin(t)));
        outer.push_back(f.at(a + radius * std::cos(t), s + width / 2, u + radius * std::sin(t)));
    }
    return prism(inner, outer, colour);
}

Solid sheet(const Frame& f, const std::vector<V>& pts, std::uint32_t colour) {
    Solid out;
    out.colour = colour;
    out.twoSided = true;
    std::vector<V> face;
    for (const V& p : pts) face.push_back(f.at(p.x, p.y, p.z));
    out.faces.push_back(face);
    return out;
}

// Takes field points directly, without a Frame, and neither casts a shadow nor gets an edge.
Solid groundPatch(const std::vector<V>& pts, std::uint32_t colour) {
    Solid out;
    out.colour = colour;
    out.twoSided = true;
    out.shadow = false;
    out.outline = 0;
    out.faces.push_back(pts);
    return out;
}

std::shared_ptr<rt::BitmapData> IsoModel::paint(int w, int h, double ax, double ay) const {
    figures::FigurePainter pt(0, w, h);
    // Marks keep the order they were added in and go under all the solids.
    for (const auto& [m, alpha] : marks) drawSolid(pt, m, ax, ay, alpha);
    std::vector<const Solid*> order;
    for (const Solid& s : solids) order.push_back(&s);
    std::stable_sort(order.begin(), order.end(), [](const Solid* a, const Solid* b) {
        const V ca = a->centre(), cb = b->centre();
        // A larger x + y is nearer the viewer, so it is drawn later: a centre at (10, 0) goes
        // before one at (0, 12). Only centres are compared, so a detail on a large piece may need
        // a depthBias to come out on top. Full ties keep the order of adding.
        const double da = ca.x + ca.y + a->depthBias, db = cb.x + cb.y + b->depthBias;
        return da != db ? da < db : ca.z < cb.z;
    });
    for (const Solid* s : order) drawSolid(pt, *s, ax, ay, 1);
    return pt.finish();
}

std::shared_ptr<rt::BitmapData> IsoModel::paintShadow(int w, int h, double ax, double ay, double opacity,
                                                      double reach) const {
    figures::FigurePainter pt(0, w, h);
    for (const Solid& s : solids) {
        if (!s.shadow) continue;
        std::vector<P2> flat;
        for (const V& p : allPoints(s)) {
            // Points below the ground count as lying on it, or their shadow would run the wrong
            // way. At height 50 and reach 0.6, z is 30 and the point shifts by (12.6, -4.8).
            const double z = std::max(p.z, 0.0) * reach;
            flat.push_back(project({p.x + shadowX * z, p.y + shadowY * z, 0}, ax, ay));
        }
        pt.polygon(figures::hull(flat), 0x000000, 0, 1);
    }
    auto picture = pt.finish();
    // The hulls are filled solid black and faded together here; fading each one by itself would
    // darken the overlaps.
    scaleAlpha(*picture, opacity);
    return picture;
}

double Dice::next() {
    // Unsigned arithmetic wraps at 32 bits by design. The low 8 bits are dropped and 24 remain, so
    // the largest result is just under 1.
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 24);
}

} // namespace q2::battleart
