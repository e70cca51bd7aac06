#pragma once

#include <cmath>
#include <numbers>

namespace q2::figures {

// A point of the figure's own space: forward, right (the figure's right hand) and up, in
// pixels of the 100 by 100 frame.
struct V3 {
    double f = 0, r = 0, u = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.f + b.f, a.r + b.r, a.u + b.u}; }
inline V3 operator-(V3 a, V3 b) { return {a.f - b.f, a.r - b.r, a.u - b.u}; }
inline V3 operator*(V3 a, double k) { return {a.f * k, a.r * k, a.u * k}; }
inline double dot(V3 a, V3 b) { return a.f * b.f + a.r * b.r + a.u * b.u; }
inline V3 cross(V3 a, V3 b) { return {a.r * b.u - a.u * b.r, a.u * b.f - a.f * b.u, a.f * b.r - a.r * b.f}; }
inline double length(V3 a) { return std::sqrt(dot(a, a)); }
inline V3 unit(V3 a) {
    const double l = length(a);
    return l > 1e-9 ? a * (1 / l) : V3{0, 0, -1};
}
inline double rad(double degrees) { return degrees * std::numbers::pi / 180; }

// Pitch turns up towards forward; yaw turns forward towards right.
inline V3 pitch(V3 p, double degrees) {
    const double c = std::cos(rad(degrees)), s = std::sin(rad(degrees));
    return {p.f * c + p.u * s, p.r, p.u * c - p.f * s};
}
inline V3 yaw(V3 p, double degrees) {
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

} // namespace q2::figures
