#include "IsoEngine/entities/figures/FigureSprites.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <fstream>
#include <map>
#include <numbers>

#include <nlohmann/json.hpp>

#include "Data/AnimationData.h"
#include "platform/core/Paths.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Container.h"
#include "platform/media/Library.h"

namespace q2 {

namespace {

using json = nlohmann::json;

// --- geometry ----------------------------------------------------------------------------------

// A point of the figure's own space: forward, right (the figure's right hand) and up, in
// pixels of the 100 by 100 frame.
struct V3 {
    double f = 0, r = 0, u = 0;
};
V3 operator+(V3 a, V3 b) { return {a.f + b.f, a.r + b.r, a.u + b.u}; }
V3 operator-(V3 a, V3 b) { return {a.f - b.f, a.r - b.r, a.u - b.u}; }
V3 operator*(V3 a, double k) { return {a.f * k, a.r * k, a.u * k}; }
double dot(V3 a, V3 b) { return a.f * b.f + a.r * b.r + a.u * b.u; }
V3 cross(V3 a, V3 b) { return {a.r * b.u - a.u * b.r, a.u * b.f - a.f * b.u, a.f * b.r - a.r * b.f}; }
double length(V3 a) { return std::sqrt(dot(a, a)); }
V3 unit(V3 a) {
    const double l = length(a);
    return l > 1e-9 ? a * (1 / l) : V3{0, 0, -1};
}
double rad(double degrees) { return degrees * std::numbers::pi / 180; }

// Pitch turns up towards forward; yaw turns forward towards right.
V3 pitch(V3 p, double degrees) {
    const double c = std::cos(rad(degrees)), s = std::sin(rad(degrees));
    return {p.f * c + p.u * s, p.r, p.u * c - p.f * s};
}
V3 yaw(V3 p, double degrees) {
    const double c = std::cos(rad(degrees)), s = std::sin(rad(degrees));
    return {p.f * c - p.r * s, p.r * c + p.f * s, p.u};
}

struct P2 {
    double x = 0, y = 0;
};

constexpr double groundX = 50, groundY = 70;

// The battle field is drawn 2:1 isometric: the figure's forward and right run along the
// ground's diagonals, up is straight up the screen.
struct View {
    P2 forward, right;
    explicit View(int direction) {
        const double a = 2 / std::sqrt(5.0), b = 1 / std::sqrt(5.0);
        switch (direction) {
        case 0: forward = {a, -b}, right = {a, b}; break; // away, to the upper right
        case 1: forward = {a, b}, right = {-a, b}; break; // towards us, lower right
        case 2: forward = {-a, b}, right = {-a, -b}; break; // towards us, lower left
        default: forward = {-a, -b}, right = {a, -b}; break; // away, to the upper left
        }
    }
    P2 at(V3 p) const {
        return {groundX + p.f * forward.x + p.r * right.x, groundY + p.f * forward.y + p.r * right.y - p.u};
    }
    // Larger is nearer the viewer.
    double depth(V3 p) const { return p.f * forward.y + p.r * right.y; }
    bool facingUs() const { return forward.y > 0; }
};

// --- poses -------------------------------------------------------------------------------------

struct Pose {
    // the whole figure
    double lean = 0, twist = 0, drop = 0, fall = 0, back = 0, up = 0, nod = 0;
    // legs: hip swing forward and knee bend per side
    std::array<double, 2> l{0, 0}, r{0, 0};
    double spread = 0;
    // arms: shoulder swing forward, outward and elbow bend per side, or a hand target
    // (forward, outward, up from the shoulder) reached by bending the elbow
    std::array<double, 3> la{4, 8, 12}, ra{4, 8, 12};
    bool lik = false, rik = false;
    std::array<double, 3> lh{0, 0, 0}, rh{0, 0, 0};
    // the weapon: absolute pitch and yaw in the chest's space, or turned from the forearm
    bool hasW = false;
    double wp = 0, wy = 0, wo = 0;
    double two = 0; // where the left hand takes hold along the weapon; 0 for one hand
};

double mix(double a, double b, double t) { return a + (b - a) * t; }
template <std::size_t N>
std::array<double, N> mix(const std::array<double, N>& a, const std::array<double, N>& b, double t) {
    std::array<double, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = mix(a[i], b[i], t);
    return out;
}

Pose blend(const Pose& a, const Pose& b, double t) {
    Pose p = t < 0.5 ? a : b; // switches and the way a hand is placed come from the nearer key
    p.lean = mix(a.lean, b.lean, t);
    p.twist = mix(a.twist, b.twist, t);
    p.drop = mix(a.drop, b.drop, t);
    p.fall = mix(a.fall, b.fall, t);
    p.back = mix(a.back, b.back, t);
    p.up = mix(a.up, b.up, t);
    p.nod = mix(a.nod, b.nod, t);
    p.l = mix(a.l, b.l, t);
    p.r = mix(a.r, b.r, t);
    p.spread = mix(a.spread, b.spread, t);
    if (a.lik == b.lik) p.la = mix(a.la, b.la, t), p.lh = mix(a.lh, b.lh, t);
    if (a.rik == b.rik) p.ra = mix(a.ra, b.ra, t), p.rh = mix(a.rh, b.rh, t);
    if (a.hasW == b.hasW) p.wp = mix(a.wp, b.wp, t), p.wy = mix(a.wy, b.wy, t);
    p.wo = mix(a.wo, b.wo, t);
    p.two = t < 0.5 ? a.two : b.two;
    return p;
}

using Keys = std::vector<std::pair<int, Pose>>; // sorted by frame

struct PoseTables {
    Keys body, legs;
    std::map<int, Keys> arms; // by animation type; frames 1 to 50 of the type's block
};
PoseTables poses;
bool posesLoaded = false;

Pose at(const Keys& keys, int frame) {
    if (keys.empty()) return {};
    if (frame <= keys.front().first) return keys.front().second;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (frame <= keys[i].first) {
            const auto& [f0, a] = keys[i - 1];
            const auto& [f1, b] = keys[i];
            return blend(a, b, double(frame - f0) / double(f1 - f0));
        }
    }
    return keys.back().second;
}

template <std::size_t N>
bool readArray(const json& v, std::array<double, N>& out) {
    if (!v.is_array() || v.size() != N) return false;
    for (std::size_t i = 0; i < N; ++i) {
        if (!v[i].is_number()) return false;
        out[i] = v[i].get<double>();
    }
    return true;
}

std::string readPose(const json& v, bool arms, Pose& p) {
    if (!v.is_object()) return "a pose is not an object";
    for (const auto& [key, value] : v.items()) {
        bool good = true;
        std::array<double, 2> pair{};
        if (value.is_number()) {
            const double d = value.get<double>();
            if (key == "lean") p.lean = d;
            else if (key == "twist") p.twist = d;
            else if (key == "drop") p.drop = d;
            else if (key == "fall") p.fall = d;
            else if (key == "back") p.back = d;
            else if (key == "up") p.up = d;
            else if (key == "nod") p.nod = d;
            else if (key == "spread") p.spread = d;
            else if (key == "wo") p.wo = d;
            else if (key == "two") p.two = d;
            else good = false;
        } else if (key == "w" && readArray(value, pair)) {
            p.hasW = true, p.wp = pair[0], p.wy = pair[1];
        } else if ((key == "l" || key == "r") && !arms && readArray(value, pair)) {
            (key == "l" ? p.l : p.r) = pair;
        } else if (key == "l" && arms) {
            good = readArray(value, p.la);
        } else if (key == "r" && arms) {
            good = readArray(value, p.ra);
        } else if (key == "lh" && readArray(value, p.lh)) {
            p.lik = true;
        } else if (key == "rh" && readArray(value, p.rh)) {
            p.rik = true;
        } else {
            good = false;
        }
        if (!good) return "bad key \"" + key + "\": " + value.dump();
    }
    return {};
}

std::string readKeys(const json& list, bool arms, Keys& out) {
    if (!list.is_array()) return "not a list of [frame, pose]";
    for (const auto& entry : list) {
        if (!entry.is_array() || entry.size() != 2 || !entry[0].is_number_integer())
            return "an entry is not [frame, pose]: " + entry.dump();
        const int frame = entry[0].get<int>();
        if (!out.empty() && frame <= out.back().first) return "frames must rise: " + std::to_string(frame);
        Pose p;
        const std::string error = readPose(entry[1], arms, p);
        if (!error.empty()) return "frame " + std::to_string(frame) + ": " + error;
        out.emplace_back(frame, p);
    }
    return {};
}

void ensurePoses() {
    if (!posesLoaded) FigureSprites::load(FigureSprites::defaultPath());
}

// --- painting ----------------------------------------------------------------------------------

enum Channel { Red, Green, Blue };

std::uint32_t channelColor(Channel c, double level) {
    const auto v = std::uint32_t(std::clamp(level, 0.0, 255.0));
    switch (c) {
    case Red: return v << 16;
    case Green: return v << 8;
    default: return v;
    }
}

// A fill: a colour, or a ramp from a lit to a shaded colour across the shape.
struct Fill {
    std::uint32_t lit = 0, shaded = 0;
    Fill(std::uint32_t c) : lit(c), shaded(c) {} // a plain colour is a fill, without a ramp
    Fill(std::uint32_t a, std::uint32_t b) : lit(a), shaded(b) {}
};

// Andrew's monotone chain; shapes here are few points, so the plain sort is fine.
std::vector<P2> hull(std::vector<P2> pts) {
    if (pts.size() < 3) return pts;
    std::sort(pts.begin(), pts.end(), [](P2 a, P2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto turn = [](P2 o, P2 a, P2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<P2> h(pts.size() * 2);
    std::size_t k = 0;
    for (const P2& p : pts) {
        while (k >= 2 && turn(h[k - 2], h[k - 1], p) <= 0) --k;
        h[k++] = p;
    }
    for (std::size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && turn(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    h.resize(k - 1);
    return h;
}

class Painter {
public:
    explicit Painter(int direction) : view(direction), shape(std::make_shared<rt::Shape>()) {}

    View view;

    // The light comes from the upper left: a ramp runs along `across` (towards the shade)
    // over the width `span` around `centre`.
    void polygon(const std::vector<P2>& pts, Fill fill, double outline = 0.7, double alpha = 1, P2 centre = {},
                 P2 across = {1, 1}, double span = 0) {
        if (pts.size() < 3) return;
        auto& g = shape->graphics;
        if (outline > 0) g.lineStyle(outline, 0x000000, 0.7);
        else g.lineStyle();
        if (fill.lit == fill.shaded || span <= 0) {
            g.beginFill(fill.lit, alpha);
        } else {
            const double angle = std::atan2(across.y, across.x);
            g.beginGradientFill(rt::GradientType::Linear, {fill.lit, fill.lit, fill.shaded}, {alpha, alpha, alpha},
                                {0, 90, 255},
                                rt::Matrix::gradientBox(span, span, angle, centre.x - span / 2, centre.y - span / 2));
        }
        g.moveTo(pts[0].x, pts[0].y);
        for (std::size_t i = 1; i < pts.size(); ++i) g.lineTo(pts[i].x, pts[i].y);
        g.lineTo(pts[0].x, pts[0].y);
        g.endFill();
    }
    // A limb: a tapered round-ended rod between two points of the figure.
    void rod(V3 a, V3 b, double ra, double rb, Fill fill, double outline = 0.7) {
        const P2 p = view.at(a), q = view.at(b);
        std::vector<P2> pts;
        const double dx = q.x - p.x, dy = q.y - p.y;
        const double base = std::atan2(dy, dx);
        constexpr int steps = 6;
        for (int i = 0; i <= steps; ++i) {
            const double t = base + std::numbers::pi / 2 + std::numbers::pi * i / steps;
            pts.push_back({p.x + ra * std::cos(t), p.y + ra * std::sin(t)});
        }
        for (int i = 0; i <= steps; ++i) {
            const double t = base - std::numbers::pi / 2 + std::numbers::pi * i / steps;
            pts.push_back({q.x + rb * std::cos(t), q.y + rb * std::sin(t)});
        }
        // shade across the rod, on the side away from the light
        P2 n{-dy, dx};
        if (n.x + n.y < 0) n = {-n.x, -n.y};
        const double r = std::max(ra, rb);
        polygon(hull(pts), fill, outline, 1, {(p.x + q.x) / 2, (p.y + q.y) / 2}, n, 2 * r + 0.5);
    }
    // A flat band across a limb between two of its points.
    void band(V3 a, V3 b, double halfWidth, Fill fill) {
        const P2 p = view.at(a), q = view.at(b);
        const double dx = q.x - p.x, dy = q.y - p.y, l = std::max(std::hypot(dx, dy), 1e-6);
        const P2 n{-dy / l * halfWidth, dx / l * halfWidth};
        polygon({{p.x + n.x, p.y + n.y}, {q.x + n.x, q.y + n.y}, {q.x - n.x, q.y - n.y}, {p.x - n.x, p.y - n.y}}, fill,
                0.4);
    }
    void disc(V3 c, double radius, Fill fill, double outline = 0.7) {
        const P2 p = view.at(c);
        std::vector<P2> pts;
        for (int i = 0; i < 20; ++i) {
            const double t = 2 * std::numbers::pi * i / 20;
            pts.push_back({p.x + radius * std::cos(t), p.y + radius * std::sin(t)});
        }
        polygon(pts, fill, outline, 1, p, {1, 1}, 2 * radius + 0.5);
    }
    // The outline of a body made of points of the figure.
    void blob(const std::vector<V3>& pts, Fill fill, double outline = 0.7) {
        std::vector<P2> flat;
        flat.reserve(pts.size());
        for (const V3& p : pts) flat.push_back(view.at(p));
        flat = hull(flat);
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (const P2& p : flat)
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        polygon(flat, fill, outline, 1, {(x0 + x1) / 2, (y0 + y1) / 2}, {1, 1}, std::max(x1 - x0, y1 - y0) + 0.5);
    }
    void dot(V3 c, double radius, Fill fill) {
        const P2 p = view.at(c);
        auto& g = shape->graphics;
        g.lineStyle();
        g.beginFill(fill.lit);
        g.drawCircle(p.x, p.y, radius);
        g.endFill();
    }
    void line(V3 a, V3 b, double width, Fill fill, double alpha = 1) {
        const P2 p = view.at(a), q = view.at(b);
        auto& g = shape->graphics;
        g.lineStyle(width, fill.lit, alpha);
        g.moveTo(p.x, p.y);
        g.lineTo(q.x, q.y);
        g.lineStyle();
    }
    rt::Graphics& graphics() { return shape->graphics; }

    std::shared_ptr<rt::BitmapData> finish() {
        auto picture = std::make_shared<rt::BitmapData>(100, 100, true, 0);
        picture->draw(*shape);
        return picture;
    }

private:
    std::shared_ptr<rt::Shape> shape;
};

// --- the skeleton ------------------------------------------------------------------------------

constexpr double legUpper = 10, legLower = 9.5, ankleHeight = 1.5;
constexpr double hipHeight = legUpper + legLower + ankleHeight;
constexpr double armUpper = 7.5, armLower = 6.5;
constexpr double shoulderHeight = 13.5, shoulderWidth = 5.6, neckTop = 15.5, headRadius = 4.6;

// Places the points of the figure for a pose: the pelvis frame, then the chest leant and
// twisted on it, then the whole figure tipped about the feet for a fall.
struct Skeleton {
    Pose pose;
    V3 pelvis;

    explicit Skeleton(const Pose& p) : pose(p), pelvis{0, 0, hipHeight - p.drop} {}

    V3 world(V3 p) const { return pitch(p + V3{pose.back, 0, 0}, -pose.fall) + V3{0, 0, pose.up}; }
    // A point of the chest's own space (origin at the pelvis).
    V3 chest(V3 p) const { return world(pelvis + pitch(yaw(p, pose.twist), pose.lean)); }
    // A direction of the chest's space into the figure's.
    V3 chestDir(V3 d) const { return world(pitch(yaw(d, pose.twist), pose.lean)) - world({0, 0, 0}); }
    V3 hip(double side) const { return world(pelvis + V3{0, side * 2.6 + side * pose.spread, 0}); }
    V3 shoulder(double side) const { return chest({0, side * shoulderWidth, shoulderHeight}); }
    V3 headCentre() const { return chest(V3{0, 0, neckTop} + pitch({0, 0, headRadius}, pose.nod)); }
    V3 headDir(V3 d) const { return chestDir(pitch(d, pose.nod)); }

    struct Leg {
        V3 hip, knee, ankle, toe;
    };
    Leg leg(double side) const {
        const auto& a = side < 0 ? pose.l : pose.r;
        Leg g;
        g.hip = hip(side);
        const V3 thigh = world(pitch({0, 0, -1}, -a[0])) - world({0, 0, 0});
        const V3 shin = world(pitch({0, 0, -1}, -a[0] + a[1])) - world({0, 0, 0});
        g.knee = g.hip + thigh * legUpper;
        g.ankle = g.knee + shin * legLower;
        const V3 foot = world(pitch({1, 0, 0}, -a[0] + a[1] * 0.5)) - world({0, 0, 0});
        g.toe = g.ankle + foot * 3.2;
        return g;
    }

    struct Arm {
        V3 shoulder, elbow, wrist, hand;
    };
    Arm arm(double side, const std::array<double, 3>& angles, bool ik, const std::array<double, 3>& target) const {
        Arm a;
        a.shoulder = shoulder(side);
        if (ik) {
            const V3 goal = a.shoulder + chestDir({target[0], side * target[1], target[2]});
            V3 to = goal - a.shoulder;
            double d = length(to);
            const double reach = armUpper + armLower;
            if (d > reach * 0.999) to = to * (reach * 0.999 / d), d = reach * 0.999;
            if (d < 2) to = unit(to) * 2, d = 2;
            const V3 axis = unit(to);
            // the elbow bends down, out and back, as arms do
            V3 hint = chestDir({-0.4, side * 0.6, -1});
            hint = unit(hint - axis * dot(hint, axis));
            const double along = (armUpper * armUpper - armLower * armLower + d * d) / (2 * d);
            const double off = std::sqrt(std::max(0.0, armUpper * armUpper - along * along));
            a.elbow = a.shoulder + axis * along + hint * off;
            a.wrist = a.shoulder + to;
        } else {
            const double p = angles[0], o = angles[1], e = angles[2];
            auto limb = [&](double swing) {
                return chestDir({std::sin(rad(swing)) * std::cos(rad(o)), side * std::sin(rad(o)),
                                 -std::cos(rad(swing)) * std::cos(rad(o))});
            };
            a.elbow = a.shoulder + limb(p) * armUpper;
            a.wrist = a.elbow + limb(p + e) * armLower;
        }
        a.hand = a.wrist + unit(a.wrist - a.elbow) * 1.3;
        return a;
    }
    Arm rightArm() const { return arm(1, pose.ra, pose.rik, pose.rh); }
    // The weapon's grip and its pointing direction.
    std::pair<V3, V3> weapon() const {
        const Arm a = rightArm();
        V3 dir;
        if (pose.hasW) {
            dir = chestDir({std::cos(rad(pose.wp)) * std::cos(rad(pose.wy)),
                            std::cos(rad(pose.wp)) * std::sin(rad(pose.wy)), std::sin(rad(pose.wp))});
        } else {
            // held like a hammer: square to the forearm, turned by wo
            const V3 fore = unit(a.wrist - a.elbow);
            V3 side = cross(fore, chestDir({0, 0, 1}));
            if (length(side) < 1e-6) side = chestDir({0, 1, 0});
            side = unit(side);
            const V3 square = unit(cross(side, fore));
            const double t = rad(90 + pose.wo);
            dir = unit(fore * std::cos(t) + square * std::sin(t));
        }
        return {a.hand, unit(dir)};
    }
    Arm leftArm() const {
        if (pose.two > 0) {
            const auto [grip, dir] = weapon();
            const V3 goal = grip + dir * pose.two;
            const V3 from = shoulder(-1);
            // turn the goal back into the chest's space for the reach
            const V3 d = goal - from;
            const V3 fwd = chestDir({1, 0, 0}), rgt = chestDir({0, 1, 0}), upw = chestDir({0, 0, 1});
            return arm(-1, pose.la, true, {dot(d, fwd), -dot(d, rgt), dot(d, upw)});
        }
        return arm(-1, pose.la, pose.lik, pose.lh);
    }
};

// The chest pose behind an arms or weapon sheet frame: the body frame that shows with it.
int bodyFrameOf(int armsFrame) {
    for (int type = 0; type < 8; ++type)
        for (int phase = 0; phase < 5; ++phase)
            if (const auto* frames = AnimationData::phaseFrames(type, phase))
                for (std::size_t k = 1; k < frames->size(); ++k)
                    if ((*frames)[k].arms == armsFrame) return (*frames)[k].body;
    return 1;
}

Pose armsPose(int sheetFrame) {
    const int type = std::clamp((sheetFrame - 1) / 50, 0, 7);
    const auto it = poses.arms.find(type);
    Pose arms = it == poses.arms.end() ? Pose{} : at(it->second, sheetFrame - 50 * type);
    const Pose chest = at(poses.body, bodyFrameOf(sheetFrame));
    Pose p = chest;
    p.la = arms.la, p.ra = arms.ra, p.lik = arms.lik, p.rik = arms.rik, p.lh = arms.lh, p.rh = arms.rh;
    p.hasW = arms.hasW, p.wp = arms.wp, p.wy = arms.wy, p.wo = arms.wo, p.two = arms.two;
    p.twist += arms.twist;
    return p;
}

// --- the parts ---------------------------------------------------------------------------------

// A channel at a level, ramping to a darker level of the same channel away from the light.
Fill shade(Channel c, double level) { return {channelColor(c, level), channelColor(c, level * 0.66)}; }
constexpr double lit = 236, mid = 200, dark = 158;

std::vector<V3> ring(const Skeleton& s, double up, double halfWidth, double halfDepth, double forward = 0) {
    std::vector<V3> pts;
    for (int i = 0; i < 10; ++i) {
        const double t = 2 * std::numbers::pi * i / 10;
        pts.push_back(s.chest({forward + halfDepth * std::cos(t), halfWidth * std::sin(t), up}));
    }
    return pts;
}

std::vector<V3> join(std::initializer_list<std::vector<V3>> parts) {
    std::vector<V3> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

void paintBody(Painter& pt, const Skeleton& s, int type) {
    const bool woman = type == 5 || type == 6;
    const bool armour = type == 7 || type == 8;
    const double shoulders = woman ? 5.0 : type == 2 || armour ? 6.6 : 5.8;
    const double waist = woman ? 3.4 : type == 2 || armour ? 4.6 : 4.0;
    const double hips = woman ? 4.6 : 4.2;
    const double depth = armour ? 3.4 : type == 2 ? 3.0 : 2.6;

    const auto torso = join({ring(s, -1.5, hips, depth * 0.9), ring(s, 5, waist, depth * 0.85),
                             ring(s, 10.5, shoulders - 0.3, depth, woman ? 0.4 : 0),
                             ring(s, shoulderHeight + 0.6, shoulders - 1.2, depth * 0.8)});
    const bool jacket = type == 4 || type == 6 || armour;
    pt.blob(torso, shade(jacket ? Green : Blue, lit));

    const bool front = pt.view.facingUs();
    const V3 chestFront{depth * 0.95, 0, 0};
    if (jacket && !armour) {
        // the open front shows the shirt
        if (front) {
            pt.blob({s.chest(chestFront + V3{0, -1.3, 13.5}), s.chest(chestFront + V3{0, 1.3, 13.5}),
                     s.chest(chestFront + V3{0.2, 0.5, 2}), s.chest(chestFront + V3{0.2, -0.5, 2})},
                    shade(Blue, lit), 0.5);
            pt.line(s.chest(chestFront + V3{0.1, 0, 1}), s.chest(chestFront + V3{0.1, 0, 12}), 0.5, 0x000000, 0.5);
        }
        // collar
        pt.blob(join({ring(s, shoulderHeight + 0.4, 2.6, 2.0)}), shade(Green, mid), 0.5);
    }
    if (armour) {
        // plates across the chest, darker seams between them
        for (double up : {4.0, 8.0}) {
            std::vector<V3> seam;
            for (int i = -4; i <= 4; ++i) {
                const double t = i * 0.35;
                seam.push_back(s.chest({depth * std::cos(t), shoulders * 0.9 * std::sin(t), up}));
            }
            for (std::size_t i = 1; i < seam.size(); ++i)
                if (pt.view.depth(seam[i]) > pt.view.depth(s.chest({0, 0, up})) - 0.5 || !front)
                    pt.line(seam[i - 1], seam[i], 0.8, shade(Green, dark), 1);
        }
        if (type == 8) pt.blob(join({ring(s, shoulderHeight + 0.8, 3.2, 2.6)}), shade(Green, mid), 0.6);
    }
    if (!jacket) {
        if (front) {
            // the neck opening of the shirt; body 3 is cut lower
            const double deep = type == 3 ? 9.5 : type == 5 ? 10.5 : 12.2;
            pt.blob({s.chest({depth * 0.8, -1.7, shoulderHeight + 0.2}),
                     s.chest({depth * 0.8, 1.7, shoulderHeight + 0.2}), s.chest({depth, 0, deep})},
                    shade(Red, lit), 0.4);
        }
        // belt line
        std::vector<V3> belt;
        for (int i = -5; i <= 5; ++i) {
            const double t = i * 0.3;
            belt.push_back(s.chest({depth * 0.9 * std::cos(t), hips * std::sin(t), 0.2}));
        }
        for (std::size_t i = 1; i < belt.size(); ++i)
            if (pt.view.depth(belt[i]) >= pt.view.depth(s.chest({0, 0, 0.2})) - 0.2)
                pt.line(belt[i - 1], belt[i], 1.1, shade(Blue, dark), 1);
    }
    if (woman && front) {
        const double inset = 1.6;
        for (double side : {-1.0, 1.0})
            pt.dot(s.chest({depth + 0.6, side * inset, 9.2}), 1.5, shade(type == 6 ? Green : Blue, mid));
    }
}

void paintHead(Painter& pt, const Skeleton& s, int type) {
    const V3 c = s.headCentre();
    auto onHead = [&](double f, double r, double u, double scale = 1) {
        return c + s.headDir(unit({f, r, u}) * (headRadius * scale));
    };
    // the neck goes with the head: some bodies tint their red as a shirt
    pt.rod(s.chest({0, 0, shoulderHeight + 0.4}), s.chest({0.3, 0, neckTop + 1}), 1.6, 1.5, shade(Red, mid));
    pt.disc(c, headRadius, shade(Red, lit));
    // nose and eyes where the face looks our way
    const V3 ahead = s.headDir({1, 0, 0});
    const bool faceSeen = pt.view.depth(ahead) > -0.35;
    if (faceSeen && type != 10) {
        pt.dot(onHead(1, 0, -0.15, 1.08), 0.9, shade(Red, mid));
        for (double side : {-1.0, 1.0}) {
            const V3 eye = onHead(0.85, side * 0.42, 0.1, 0.98);
            if (pt.view.depth(eye - c) > -0.8) pt.dot(eye, 0.55, 0x000000);
        }
    }

    // hair: sample the top of the head and keep the points the cut covers
    auto hairCover = [&](auto covers, double scale) {
        std::vector<V3> pts;
        for (int la = -3; la <= 6; ++la)
            for (int lo = 0; lo < 16; ++lo) {
                const double lat = la * 0.25, lon = lo * std::numbers::pi / 8;
                const V3 d{std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
                // only the near half: the far side would paint over the face
                if (covers(d) && pt.view.depth(s.headDir(d)) > -0.25) pts.push_back(onHead(d.f, d.r, d.u, scale));
            }
        return pts;
    };
    const Fill hair = shade(Blue, lit);
    switch (type) {
    case 1: // short crop
        pt.blob(hairCover([](V3 d) { return d.u > 0.4 + 0.3 * d.f || (d.f < -0.3 && d.u > -0.3); }, 1.06), hair);
        break;
    case 2: // fuller on top, a fringe over the brow
        pt.blob(hairCover([](V3 d) { return d.u > 0.3 + 0.2 * d.f || (d.f < -0.2 && d.u > -0.45); }, 1.14), hair);
        break;
    case 3: // long on top and at the back
        pt.blob(hairCover([](V3 d) { return d.u > 0.25 + 0.3 * d.f || (d.f < 0.1 && d.u > -0.7); }, 1.17), hair);
        break;
    case 4: // receding: the crown is bare
        pt.blob(hairCover([](V3 d) { return d.f < -0.35 && d.u > -0.5 && d.u < 0.55; }, 1.05), hair);
        break;
    case 5: // a crest from brow to nape
        pt.blob(hairCover([](V3 d) { return std::abs(d.r) < 0.22 && d.u > 0.2 + 0.2 * d.f; }, 1.32), hair);
        break;
    case 6: { // wide-brimmed hat
        std::vector<V3> brim;
        for (int i = 0; i < 16; ++i) {
            const double t = 2 * std::numbers::pi * i / 16;
            brim.push_back(c + s.headDir({6.4 * std::cos(t), 6.4 * std::sin(t), headRadius * 0.5}));
        }
        pt.blob(hairCover([](V3 d) { return d.f < -0.2 && d.u > -0.5; }, 1.04), hair);
        pt.blob(brim, shade(Green, mid));
        std::vector<V3> crown = hairCover([](V3 d) { return d.u > 0.5; }, 1.1);
        crown.push_back(c + s.headDir({0, 0, headRadius * 1.5}));
        pt.blob(crown, shade(Green, lit));
        break;
    }
    case 7: // a cloth wrap over head and chin; only the eyes show
        pt.blob(hairCover([](V3) { return true; }, 1.1), shade(Green, lit));
        if (faceSeen) {
            std::vector<V3> slit;
            for (double r : {-0.62, -0.3, 0.0, 0.3, 0.62})
                for (double u : {-0.12, 0.32}) slit.push_back(onHead(0.85, r, u, 1.1));
            std::erase_if(slit, [&](V3 p) { return pt.view.depth(p - c) < -1.5; });
            pt.blob(slit, shade(Red, lit), 0.4);
            for (double side : {-1.0, 1.0}) {
                const V3 eye = onHead(0.85, side * 0.42, 0.1, 1.12);
                if (pt.view.depth(eye - c) > -0.8) pt.dot(eye, 0.55, 0x000000);
            }
        }
        break;
    case 8:
    case 9: { // helmets: a dome with a rim, the second with a brow guard
        pt.blob(hairCover([](V3 d) { return d.u > 0.15; }, type == 8 ? 1.2 : 1.15), shade(Green, lit));
        std::vector<V3> rim;
        for (int i = 0; i < 16; ++i) {
            const double t = 2 * std::numbers::pi * i / 16;
            const double w = type == 8 ? 5.4 : 5.1;
            rim.push_back(c + s.headDir({w * std::cos(t), w * std::sin(t), headRadius * 0.3}));
        }
        for (std::size_t i = 0; i < rim.size(); ++i) pt.line(rim[i], rim[(i + 1) % rim.size()], 1.2, shade(Green, mid));
        if (type == 9 && faceSeen) pt.line(onHead(1, 0, 0.3, 1.1), onHead(1, 0, -0.3, 1.1), 1.2, shade(Green, dark));
        break;
    }
    case 10: // a closed helmet with a dark visor
        pt.blob(hairCover([](V3) { return true; }, 1.15), shade(Green, lit));
        if (faceSeen) pt.line(onHead(0.9, -0.6, 0.1, 1.1), onHead(0.9, 0.6, 0.1, 1.1), 1.6, 0x000000, 0.85);
        break;
    default: { // a soft cap with a peak
        pt.blob(hairCover([](V3 d) { return d.f < -0.4 && d.u > -0.3; }, 1.04), hair);
        pt.blob(hairCover([](V3 d) { return d.u > 0.3; }, 1.12), shade(Green, lit));
        const V3 peak = c + s.headDir({headRadius * 1.6, 0, headRadius * 0.35});
        pt.blob({onHead(0.8, -0.55, 0.35, 1.1), onHead(0.8, 0.55, 0.35, 1.1), peak}, shade(Green, mid), 0.5);
        break;
    }
    }
}

void paintBackHair(Painter& pt, const Skeleton& s, int type) {
    const V3 c = s.headCentre();
    const Fill hair = shade(Blue, mid);
    if (type == 1) {
        // falls to the shoulders behind the head: the back of the skull and a rounded fall
        std::vector<V3> pts;
        for (int i = 0; i <= 8; ++i) {
            const double t = std::numbers::pi * i / 8;
            pts.push_back(c + s.headDir({-2.2 - 2.4 * std::sin(t), 5.0 * std::cos(t), 1.4 + 3.6 * std::sin(t)}));
            pts.push_back(c + s.headDir({-3.2 - 1.6 * std::sin(t), 4.6 * std::cos(t), -7.0 - 0.8 * std::sin(t)}));
        }
        pt.blob(pts, hair);
    } else {
        // a tail tied at the back
        const V3 knot = c + s.headDir({-headRadius * 0.95, 0, 0.6});
        pt.rod(knot, knot + s.headDir({-2.2, 0, -7.5}), 1.9, 1.0, hair);
        pt.dot(knot, 1.2, shade(Blue, dark));
    }
}

void paintBeard(Painter& pt, const Skeleton& s, int type) {
    const V3 c = s.headCentre();
    auto onFace = [&](double f, double r, double u, double scale = 1.06) {
        return c + s.headDir(unit({f, r, u}) * (headRadius * scale));
    };
    const Fill beard = shade(Blue, lit);
    switch (type) {
    case 1: // moustache
        pt.blob({onFace(1, -0.45, -0.35), onFace(1, 0.45, -0.35), onFace(1, 0, -0.22, 1.12), onFace(1, -0.5, -0.5),
                 onFace(1, 0.5, -0.5)},
                beard, 0.4);
        break;
    case 2: // full beard along the jaw
        pt.blob({onFace(0.6, -0.8, -0.3), onFace(0.6, 0.8, -0.3), onFace(1, -0.5, -0.3), onFace(1, 0.5, -0.3),
                 onFace(0.9, 0, -0.95, 1.2), onFace(0.7, -0.6, -0.8, 1.1), onFace(0.7, 0.6, -0.8, 1.1)},
                beard, 0.5);
        break;
    case 3: // chin tuft
        pt.blob({onFace(1, -0.4, -0.5), onFace(1, 0.4, -0.5), onFace(0.9, 0, -1.1, 1.4)}, beard, 0.4);
        break;
    default: // long beard down to the chest
        pt.blob({onFace(0.6, -0.8, -0.3), onFace(0.6, 0.8, -0.3), onFace(1, -0.5, -0.3), onFace(1, 0.5, -0.3),
                 c + s.headDir({headRadius * 0.9, 0, -headRadius * 2.3}), onFace(0.7, -0.6, -0.8, 1.1),
                 onFace(0.7, 0.6, -0.8, 1.1)},
                beard, 0.5);
        break;
    }
}

void paintShoulderPlates(Painter& pt, const Skeleton& s) {
    for (double side : {-1.0, 1.0}) {
        const V3 top = s.shoulder(side) + s.chestDir({0, side * 0.6, 0.8});
        std::vector<V3> plate;
        for (int i = 0; i < 12; ++i) {
            const double t = 2 * std::numbers::pi * i / 12;
            plate.push_back(top +
                            s.chestDir({2.8 * std::cos(t), side * 1.5 * (1 + std::sin(t)) * 0.7, 1.4 * std::sin(t)}));
        }
        pt.blob(plate, shade(Green, pt.view.depth(s.chestDir({0, side, 0})) > 0 ? lit : mid));
    }
}

// Far side first; the depth of a side is how near its shoulder or hip is.
std::array<double, 2> sidesByDepth(const View& view, const Skeleton& s) {
    const double right = view.depth(s.chestDir({0, 1, 0}));
    return right > 0 ? std::array<double, 2>{-1, 1} : std::array<double, 2>{1, -1};
}

void paintLegs(Painter& pt, const Skeleton& s, int type) {
    const bool woman = type == 2;
    // pelvis
    std::vector<V3> seat;
    for (int i = 0; i < 10; ++i) {
        const double t = 2 * std::numbers::pi * i / 10;
        const double w = woman ? 4.6 : 4.2;
        seat.push_back(s.world(s.pelvis + V3{2.4 * std::cos(t), w * std::sin(t), 2.5}));
        seat.push_back(s.world(s.pelvis + V3{2.3 * std::cos(t), (w - 0.8) * std::sin(t), -2.2}));
    }
    const auto order = sidesByDepth(pt.view, s);
    for (std::size_t k = 0; k < 2; ++k) {
        const double side = order[k];
        const Skeleton::Leg g = s.leg(side);
        const double level = k == 0 ? mid : lit;
        const double thick = woman ? 2.1 : 2.3;
        pt.rod(g.hip, g.knee, thick + 0.3, thick - 0.2, shade(Blue, level));
        pt.rod(g.knee, g.ankle, thick - 0.2, woman ? 1.3 : 1.7, shade(Blue, level));
        if (woman) pt.rod(g.ankle + (g.knee - g.ankle) * 0.12, g.ankle, 1.0, 1.0, shade(Red, level), 0.4);
        pt.rod(g.ankle + V3{-0.6, 0, -0.3}, g.toe, 1.5, 1.1, shade(Green, level));
        if (k == 0) pt.blob(seat, shade(Blue, lit));
    }
}

void paintArm(Painter& pt, const Skeleton& s, const Skeleton::Arm& a, bool upper, int type, bool left,
              bool holdsThrown) {
    const double side = left ? -1 : 1;
    const bool near = pt.view.depth(s.chestDir({0, side, 0})) > 0;
    const double level = near ? lit : mid;
    if (upper) {
        const V3 cuff = a.shoulder + (a.elbow - a.shoulder) * (type == 2 ? 1.0 : 0.5);
        if (type != 2) pt.rod(a.shoulder, a.elbow, 1.9, 1.5, shade(Red, level));
        pt.rod(a.shoulder, cuff, 2.2, type == 2 ? 1.7 : 1.9, shade(Blue, level));
        return;
    }
    // forearm and hand
    const double thick = type == 3 ? 1.8 : 1.45;
    pt.rod(a.elbow, a.wrist, thick, thick - 0.25, shade(Blue, level));
    pt.disc(a.hand, 1.55, shade(Red, level));
    if (type == 2)
        pt.band(a.wrist + (a.elbow - a.wrist) * 0.28, a.wrist + (a.elbow - a.wrist) * 0.08, thick + 0.15,
                shade(Green, lit));
    // something to throw has no weapon picture: the hand shows it, dark as it stays in any tint
    if (holdsThrown) pt.disc(a.hand + unit(a.hand - a.wrist) * 1.2, 1.45, 0x000000, 0);
}

// --- weapons -----------------------------------------------------------------------------------

// Weapon art in the weapon's own plane: x along the weapon from the grip, y to its upper side.
struct Piece {
    std::uint32_t color;
    std::vector<P2> pts;
    bool across = false; // y runs across the weapon sideways (a crossbow's bow), not up
};

constexpr std::uint32_t steel = 0x9A9C9E, darkSteel = 0x4C4E50, wood = 0x7A4E2C, darkWood = 0x4F3019,
                        leather = 0x5A3621, brass = 0xB08D3C, rust = 0x8C4A2B, olive = 0x5D5E3A, black = 0x262320;

std::vector<P2> box(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

struct WeaponArt {
    std::vector<Piece> pieces;
};

WeaponArt weaponArt(int type) {
    WeaponArt w;
    auto add = [&](std::uint32_t c, std::vector<P2> p) { w.pieces.push_back({c, std::move(p)}); };
    auto handle = [&](double from, double to, std::uint32_t c = wood, double h = 0.8) { add(c, box(from, -h, to, h)); };
    switch (type) {
    case 1:
    case 2: // knife, dagger
        handle(-1.6, 1.2, leather, 0.7);
        add(steel, {{1.2, -0.9}, {1.2, 0.9}, {type == 2 ? 8.5 : 7.0, 0.1}, {type == 2 ? 8.5 : 7.0, -0.1}});
        if (type == 2) add(brass, box(1.0, -1.6, 1.5, 1.6));
        break;
    case 3:
    case 4: // clubs
        add(wood, {{-1.5, -0.7}, {-1.5, 0.7}, {11, 1.6}, {11.5, 0}, {11, -1.6}});
        if (type == 4)
            for (double x : {6.5, 8.5, 10.5})
                add(steel, {{x, 1.3}, {x + 0.5, 2.8}, {x + 1, 1.3}}),
                    add(steel, {{x, -1.3}, {x + 0.5, -2.8}, {x + 1, -1.3}});
        break;
    case 5: // iron pipe
        add(rust, box(-1.5, -0.8, 12, 0.8));
        break;
    case 6:
    case 12:
    case 15: // hammers
        handle(-1.5, type == 15 ? 15 : type == 12 ? 12 : 8.5);
        add(darkSteel, box(type == 15   ? 13
                           : type == 12 ? 10.5
                                        : 7,
                           type == 6 ? -2 : -3,
                           type == 15   ? 16.5
                           : type == 12 ? 13.5
                                        : 9.5,
                           type == 6 ? 2 : 3));
        if (type == 12) add(darkSteel, {{12, -3}, {13, -6}, {13.5, -3}});
        break;
    case 7:
    case 9:
    case 14: // hatchet, axe, great axe
        handle(-1.5, type == 14 ? 16 : type == 9 ? 12 : 8);
        {
            const double at = type == 14 ? 13 : type == 9 ? 9.5 : 6;
            const double size = type == 14 ? 4.5 : type == 9 ? 3.6 : 2.6;
            add(steel,
                {{at, 0.6}, {at - size * 0.5, size * 1.3}, {at + size * 1.1, size * 1.4}, {at + size * 0.6, 0.6}});
            if (type == 14)
                add(steel, {{at, -0.6},
                            {at - size * 0.5, -size * 1.3},
                            {at + size * 1.1, -size * 1.4},
                            {at + size * 0.6, -0.6}});
        }
        break;
    case 8: // machete
        handle(-1.6, 1.5, darkWood, 0.8);
        add(steel, {{1.5, -0.9}, {1.5, 1.2}, {10, 1.8}, {12, 0.3}, {11, -0.9}});
        break;
    case 10: // mace
        handle(-1.5, 8.5, darkWood);
        add(darkSteel, {{8, -2.2}, {11, -2.2}, {12, 0}, {11, 2.2}, {8, 2.2}, {7.5, 0}});
        break;
    case 11: // crowbar
        add(darkSteel, {{-1.5, -0.6}, {11, -0.6}, {12.5, 1.8}, {11.8, 2.2}, {10.6, 0.6}, {-1.5, 0.6}});
        break;
    case 13: // quarterstaff, held in the middle
        add(wood, box(-9, -0.7, 12, 0.7));
        break;
    case 16:
    case 17:
    case 18:
    case 19: { // swords
        const double blade = type == 16 ? 10 : type == 17 ? 13 : type == 18 ? 15 : 19;
        handle(-1.8, 1.3, leather, 0.7);
        add(brass, box(1.3, -2.0, 2.0, 2.0));
        if (type == 17) add(steel, {{2, -0.8}, {2, 1.0}, {blade * 0.7, 1.2}, {blade + 2, -0.6}, {blade * 0.6, -0.8}});
        else add(steel, {{2, -1.0}, {2, 1.0}, {blade + 1, 0.8}, {blade + 2.5, 0}, {blade + 1, -0.8}});
        break;
    }
    case 20: // pistol
        add(darkSteel, box(-1, 0.6, 5.5, 2.0));
        add(black, {{-0.8, 0.8}, {0.6, 0.8}, {0.2, -2.4}, {-1.4, -2.4}});
        break;
    case 21:
    case 28:
    case 22: { // rifles and the double shotgun
        const bool carbine = type == 28;
        add(type == 28 ? black : wood, {{-7, -1.6},
                                        {-7, 1.0},
                                        {-1, 1.2},
                                        {carbine ? 5.0 : 8.0, 1.1},
                                        {carbine ? 5.0 : 8.0, 0.1},
                                        {0.2, -0.3},
                                        {-0.8, -1.9}});
        add(darkSteel, box(-1.2, 0.4, carbine ? 12 : 15, type == 22 ? 2.1 : 1.6));
        if (carbine) add(black, box(1.5, -2.6, 3, 0.5));
        if (type == 21) add(black, box(1, 1.6, 5, 2.6));
        break;
    }
    case 23: // submachine gun
        add(darkSteel, box(-3.5, 0.2, 8.5, 2.2));
        add(black, box(-0.8, -1.6, 0.6, 0.4));
        add(black, box(2.5, -3.6, 3.6, 0.3));
        break;
    case 24:
    case 27:
    case 30: { // crossbows: a stock with the bow across its head
        const double span = type == 24 ? 5 : type == 27 ? 6.5 : 7.5;
        add(wood, {{-6, -1.4}, {-6, 0.8}, {10, 1.0}, {10, -0.2}, {0, -0.4}, {-1, -1.8}});
        add(type == 24 ? darkWood : darkSteel, {{9, -span}, {10, -span}, {9.6, 0}, {10, span}, {9, span}, {8.6, 0}});
        w.pieces.back().across = true;
        add(0xD8CFB8, box(4, -0.1, 9, 0.2));
        break;
    }
    case 25: // flamethrower lance
        add(darkSteel, box(-2, -0.6, 14, 1.0));
        add(rust, box(-1, -2.2, 2.5, 0.4));
        add(brass, box(14, -1.0, 15.5, 1.4));
        break;
    case 26: // rocket launcher: a tube over the shoulder
        add(black, box(-0.8, -0.5, 0.8, 2));
        add(olive, box(-12, 1.5, 12, 5.1));
        add(darkSteel, box(11, 1.2, 12.5, 5.4));
        add(black, box(2, 5.1, 3.5, 6.4));
        break;
    case 29: // knuckles: a band across the fist
        add(brass, {{-0.8, -1.8}, {1.2, -1.8}, {1.2, 1.8}, {-0.8, 1.8}});
        break;
    case 31: // grenade launcher: a fat drum and a short barrel
        add(black, {{-6, -1.5}, {-6, 1}, {0, 1}, {0, -1.5}});
        add(darkSteel, {{0, -2.6}, {5, -2.6}, {5, 2.2}, {0, 2.2}});
        add(darkSteel, box(5, -0.2, 11, 2.0));
        break;
    case 32:
    case 33: { // machine guns, held at the hip
        const double len = type == 33 ? 20 : 16;
        add(darkSteel, box(-6, -0.6, len, 2.4));
        add(black, box(-6, -2.2, -3, 1.4));
        add(brass, box(1, -3.2, 3.5, -0.6));
        add(darkSteel, box(len - 4, 2.4, len - 3, 3.4));
        break;
    }
    default: add(steel, box(-1, -0.8, 6, 0.8)); break;
    }
    return w;
}

void paintWeaponArt(Painter& pt, const WeaponArt& art, P2 origin, P2 axis, P2 upSide, P2 sideways) {
    for (const Piece& piece : art.pieces) {
        std::vector<P2> pts;
        const P2 y = piece.across ? sideways : upSide;
        for (const P2& q : piece.pts)
            pts.push_back({origin.x + q.x * axis.x + q.y * y.x, origin.y + q.x * axis.y + q.y * y.y});
        pt.polygon(pts, piece.color, 0.6);
    }
}

void paintWeapon(Painter& pt, const Skeleton& s, int type) {
    const auto [grip, dir] = s.weapon();
    const P2 o = pt.view.at(grip);
    const P2 tip = pt.view.at(grip + dir);
    P2 axis{tip.x - o.x, tip.y - o.y};
    const double l = std::hypot(axis.x, axis.y);
    if (l < 0.25) axis = {axis.x / l * 0.25, axis.y / l * 0.25};
    // the upper side of a weapon faces up the screen
    P2 upSide{axis.y, -axis.x};
    const double n = std::hypot(upSide.x, upSide.y);
    upSide = {upSide.x / n, upSide.y / n};
    if (upSide.y > 0 || (upSide.y == 0 && upSide.x < 0)) upSide = {-upSide.x, -upSide.y};
    V3 side3 = cross(dir, {0, 0, 1});
    if (length(side3) < 1e-3) side3 = s.chestDir({0, 1, 0});
    const P2 sideTip = pt.view.at(grip + unit(side3));
    paintWeaponArt(pt, weaponArt(type), o, axis, upSide, {sideTip.x - o.x, sideTip.y - o.y});
}

void paintWeaponOnGround(Painter& pt, int type) {
    // along the ground's diagonal, its profile squashed a little so it reads as lying down
    const P2 axis{pt.view.right.x, pt.view.right.y};
    const P2 sideways = pt.view.forward.y > 0 ? pt.view.forward : P2{-pt.view.forward.x, -pt.view.forward.y};
    const WeaponArt art = weaponArt(type);
    double from = 0, to = 0;
    for (const Piece& piece : art.pieces)
        for (const P2& q : piece.pts) from = std::min(from, q.x), to = std::max(to, q.x);
    const double middle = (from + to) / 2;
    paintWeaponArt(pt, art, {groundX - axis.x * middle, groundY - 1 - axis.y * middle}, axis, {0, -0.7},
                   {sideways.x * 0.6, sideways.y * 0.6});
}

void paintBackpack(Painter& pt, const Skeleton& s) {
    // two fuel bottles strapped on the back, a hose to the lance
    for (double side : {-1.0, 1.0}) {
        const V3 bottom = s.chest({-4.4, side * 2, 1.5}), top = s.chest({-4.4, side * 2, 13});
        pt.rod(bottom, top, 2.0, 2.0, 0x8C4A2B);
        pt.dot(top + s.chestDir({0, 0, 0.6}), 0.9, 0x4C4E50);
    }
    const auto [grip, dir] = s.weapon();
    pt.line(s.chest({-3.5, 1.5, 2}), grip + dir * -1.5, 0.9, 0x262320, 1);
}

void paintBackpackOnGround(Painter& pt) {
    for (double side : {-1.0, 1.0}) {
        const V3 a{side * 2.2, -3, 2}, b{side * 2.2, 8, 2};
        pt.rod(a, b, 2.0, 2.0, 0x8C4A2B);
    }
}

void paintShadow(Painter& pt, const Skeleton& s) {
    // the figure's foot print, stretched along the body when it lies down
    const V3 head = s.chest({0, 0, neckTop + headRadius});
    const V3 ground{head.f, head.r, 0};
    std::vector<V3> pts;
    for (int i = 0; i < 16; ++i) {
        const double t = 2 * std::numbers::pi * i / 16;
        pts.push_back({5 * std::cos(t), 5 * std::sin(t), 0});
        pts.push_back(V3{ground.f * 0.9, ground.r * 0.9, 0} + V3{4 * std::cos(t), 4 * std::sin(t), 0});
    }
    std::vector<P2> flat;
    for (const V3& p : pts) flat.push_back(pt.view.at(p));
    pt.polygon(hull(flat), 0x000000, 0, 0.35);
}

bool lastFrame(std::string_view atlas, int type, int direction, int frame) {
    return !AnimationData::spriteBoundaries(atlas, type, direction, frame + 1);
}

} // namespace

std::string FigureSprites::defaultPath() { return rt::resourceRoot() + "/content/animation/poses.json"; }

std::vector<std::string> FigureSprites::load(const std::string& path) {
    posesLoaded = true;
    poses = PoseTables{};
    std::vector<std::string> problems;
    const std::string file = "poses.json";
    std::ifstream in(path);
    if (!in) return {file + ": cannot be read"};
    const json data = json::parse(in, nullptr, false);
    if (data.is_discarded() || !data.is_object()) return {file + ": not a JSON object"};
    for (const auto& [key, value] : data.items()) {
        if (key == "//") continue;
        if (key == "body" || key == "legs") {
            const std::string error = readKeys(value, false, key == "body" ? poses.body : poses.legs);
            if (!error.empty()) problems.push_back(file + " row " + key + ": " + error);
        } else if (key == "arms" && value.is_object()) {
            for (const auto& [typeKey, list] : value.items()) {
                if (typeKey.size() != 1 || typeKey[0] < '0' || typeKey[0] > '7') {
                    problems.push_back(file + " row arms/" + typeKey + ": not an animation type 0 to 7");
                    continue;
                }
                Keys keys;
                const std::string error = readKeys(list, true, keys);
                if (!error.empty()) problems.push_back(file + " row arms/" + typeKey + ": " + error);
                else poses.arms[typeKey[0] - '0'] = std::move(keys);
            }
        } else {
            problems.push_back(file + " row " + key + ": unknown key");
        }
    }
    for (const char* group : {"body", "legs"})
        if (!data.contains(group)) problems.push_back(file + ": \"" + group + "\" is missing");
    for (int t = 0; t < 8; ++t)
        if (!poses.arms.count(t)) problems.push_back(file + " row arms/" + std::to_string(t) + ": missing");
    return problems;
}

std::shared_ptr<rt::BitmapData> FigureSprites::paint(std::string_view atlas, int type, int direction, int frame) {
    if (type < 1 || direction < 0 || direction > 3 || !AnimationData::spriteBoundaries(atlas, type, direction, frame))
        return nullptr;
    ensurePoses();
    Painter pt(direction);
    if (atlas == "Legs" || atlas == "Shadows") {
        const Skeleton s(at(poses.legs, frame));
        if (atlas == "Legs") paintLegs(pt, s, type);
        else paintShadow(pt, s);
    } else if (atlas == "Head" || atlas == "Body" || atlas == "BackHair" || atlas == "Beard" ||
               atlas == "ShoulderPlates") {
        const Skeleton s(at(poses.body, frame));
        if (atlas == "Head") paintHead(pt, s, type);
        else if (atlas == "Body") paintBody(pt, s, type);
        else if (atlas == "BackHair") paintBackHair(pt, s, type);
        else if (atlas == "Beard") paintBeard(pt, s, type);
        else paintShoulderPlates(pt, s);
    } else if (atlas == "Weapon" || atlas == "BigGunBackpack") {
        // a falling person lets go of the weapon halfway down; the tank stays on the back
        const int local = frame - 50 * std::clamp((frame - 1) / 50, 0, 7);
        const bool dropped = atlas == "Weapon" && local >= 39 && local <= 47;
        if (lastFrame(atlas, type, direction, frame) || dropped) {
            if (atlas == "Weapon") paintWeaponOnGround(pt, type);
            else paintBackpackOnGround(pt);
        } else {
            const Skeleton s(armsPose(frame));
            if (atlas == "Weapon") paintWeapon(pt, s, type);
            else paintBackpack(pt, s);
        }
    } else {
        const bool left = atlas == "LeftTopArm" || atlas == "LeftForearm";
        const bool upper = atlas == "LeftTopArm" || atlas == "RightTopArm";
        if (!left && !upper && atlas != "RightForearm") return nullptr;
        const Skeleton s(armsPose(frame));
        const Skeleton::Arm a = left ? s.leftArm() : s.rightArm();
        // throwing frames before the release hold the grenade or bottle
        const bool holdsThrown = !left && !upper && frame > 350 && frame < 365;
        paintArm(pt, s, a, upper, type, left, holdsThrown);
    }
    return pt.finish();
}

std::shared_ptr<rt::BitmapData> FigureSprites::getSprite(std::string_view atlas, int type, int direction, int frame) {
    const std::string name = AnimationData::spriteName(atlas, type, direction, frame);
    if (auto art = rt::Library::shared().picture(name)) return art;
    // Without art the figure painter draws the frame. A battle shows a few hundred distinct
    // frames; the cache keeps the newest 2048 (80 MB at most) and forgets the oldest.
    constexpr std::size_t cacheLimit = 2048;
    static std::map<std::string, std::shared_ptr<rt::BitmapData>, std::less<>> painted;
    static std::deque<std::string> paintedOrder;
    if (const auto it = painted.find(name); it != painted.end()) return it->second;
    auto picture = paint(atlas, type, direction, frame);
    if (!picture) return rt::Library::shared().pictureOrFallback(name);
    if (painted.size() >= cacheLimit) {
        painted.erase(paintedOrder.front());
        paintedOrder.pop_front();
    }
    painted.emplace(name, picture);
    paintedOrder.push_back(name);
    return picture;
}

} // namespace q2
