#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace rt {
class BitmapData;
} // namespace rt

namespace q2::battleart {

// A point of the battle field around a picture's anchor: x east and y south in map pixels
// (32 to the square), z up in map pixels too.
struct V {
    double x = 0, y = 0, z = 0;
};

// The battle's view: map2Screen's projection, and height raised by 0.9 screen pixels a map
// pixel, as the battle raises grenades in flight.
constexpr double xRel = 0.70710678118654752, yRel = 0.70710678118654752 * 0.574, zRel = 0.9;

// A local frame: `a` along a heading, `s` to its right, `u` up, placed at an origin; a roll
// about the heading (for a beast falling on its side) turns s and u about the line s = pivot.
struct Frame {
    V origin;
    double fx = 1, fy = 0; // the heading, a unit vector on the ground
    double roll = 0, pivot = 0; // radians; the line the roll turns about
    double lift = 0; // raised after the roll, so the lowest point stays on the ground
    V at(double a, double s, double u) const;
};

std::uint32_t scaled(std::uint32_t rgb, double k);
std::uint32_t mixed(std::uint32_t a, std::uint32_t b, double t);

// One convex piece, drawn as its faces seen from the viewer, lit from the upper left; or,
// as a blob, the outline of a cloud of points with a rounded shading.
struct Solid {
    std::vector<std::vector<V>> faces;
    std::vector<V> cloud; // a blob's points
    std::uint32_t colour = 0;
    double outline = 0.6; // pixels of the dark edge; 0 none
    bool twoSided = false; // a thin sheet: both of its sides can be seen
    bool shadow = true; // casts a shadow
    double depthBias = 0; // map pixels towards the viewer when the pieces are sorted
    V centre() const;
};

Solid prism(const std::vector<V>& base, const std::vector<V>& top, std::uint32_t colour);
Solid box(const Frame& f, double a0, double a1, double s0, double s1, double u0, double u1, std::uint32_t colour);
// A prism standing on a ring of the ground, its top shrunk towards the middle and raised.
Solid mound(const std::vector<V>& ring, double height, double topScale, std::uint32_t colour);
Solid blob(const Frame& f, double a, double s, double u, double ra, double rs, double ru, std::uint32_t colour);
// A rounded rod between two points of the frame.
Solid rod(const Frame& f, V from, V to, double r0, double r1, std::uint32_t colour);
// A disc standing across the frame's side axis (a wheel), `width` thick.
Solid wheel(const Frame& f, double a, double s, double u, double radius, double width, std::uint32_t colour);
// A flat sheet through the points of the frame (a sail, a tarpaulin side).
Solid sheet(const Frame& f, const std::vector<V>& pts, std::uint32_t colour);
// Flat marks lying on the ground: a polygon of ground points.
Solid groundPatch(const std::vector<V>& pts, std::uint32_t colour);

// A picture of several pieces, sorted back to front.
class IsoModel {
public:
    std::vector<Solid> solids;
    std::vector<std::pair<Solid, double>> marks; // ground marks and their opacity, drawn first

    void add(Solid s) { solids.push_back(std::move(s)); }
    void mark(Solid s, double alpha) { marks.emplace_back(std::move(s), alpha); }

    // The pieces, into a picture of w x h whose point (ax, ay) is the field point (0, 0, 0).
    std::shared_ptr<rt::BitmapData> paint(int w, int h, double ax, double ay) const;
    // The shadow the pieces cast on the ground, one even tone so overlaps do not darken.
    // `reach` scales how far it falls: the battle's units stand in small frames.
    std::shared_ptr<rt::BitmapData> paintShadow(int w, int h, double ax, double ay, double opacity = 0.55,
                                                double reach = 1) const;
};

// A small steady random source, so each picture is the same on every run.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : state(seed * 2654435761u + 12345u) {}
    double next(); // [0, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * next(); }

private:
    std::uint32_t state;
};

} // namespace q2::battleart
