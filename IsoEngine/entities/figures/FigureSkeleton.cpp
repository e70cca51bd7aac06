/*
 * Turns a FigurePose into joint positions by chaining rotations outwards from the pelvis. Chest
 * points are twisted, leant, moved to the pelvis and then tipped with the whole figure by world(),
 * while the hips skip the chest's turn. The weapon hangs on the right hand, and a two-handed left
 * arm reaches for the weapon. No result is cached, so each call works its points out again from
 * the pose.
 */
#include "IsoEngine/entities/figures/FigureSkeleton.h"

#include <algorithm>
#include <cmath>

namespace q2::figures {

FigureSkeleton::FigureSkeleton(const FigurePose& p) : pose(p), pelvis{0, 0, hipHeight - p.drop} {}

// The shift by back comes before the tip and turns with it; up is added afterwards and stays
// vertical.
V3 FigureSkeleton::world(V3 p) const { return pitch(p + V3{pose.back, 0, 0}, -pose.fall) + V3{0, 0, pose.up}; }
V3 FigureSkeleton::chest(V3 p) const { return world(pelvis + pitch(yaw(p, pose.twist), pose.lean)); }
// Subtracting the image of the origin cancels back and up, which leaves the bare rotation.
V3 FigureSkeleton::chestDir(V3 d) const { return world(pitch(yaw(d, pose.twist), pose.lean)) - world({0, 0, 0}); }
V3 FigureSkeleton::hip(double side) const { return world(pelvis + V3{0, side * 2.6 + side * pose.spread, 0}); }
V3 FigureSkeleton::shoulder(double side) const { return chest({0, side * shoulderWidth, shoulderHeight}); }
V3 FigureSkeleton::headCentre() const { return chest(V3{0, 0, neckTop} + pitch({0, 0, headRadius}, pose.nod)); }
V3 FigureSkeleton::headDir(V3 d) const { return chestDir(pitch(d, pose.nod)); }

FigureSkeleton::Leg FigureSkeleton::leg(double side) const {
    const auto& a = side < 0 ? pose.l : pose.r;
    Leg g;
    g.hip = hip(side);
    const V3 thigh = world(pitch({0, 0, -1}, -a[0])) - world({0, 0, 0});
    // The bend works against the swing: with 30 and 50 the thigh is pitched by -30, the shin by 20
    // and the foot by -5.
    const V3 shin = world(pitch({0, 0, -1}, -a[0] + a[1])) - world({0, 0, 0});
    g.knee = g.hip + thigh * legUpper;
    g.ankle = g.knee + shin * legLower;
    const V3 foot = world(pitch({1, 0, 0}, -a[0] + a[1] * 0.5)) - world({0, 0, 0});
    g.toe = g.ankle + foot * 3.2;
    return g;
}

FigureSkeleton::Arm FigureSkeleton::arm(double side, const std::array<double, 3>& angles, bool ik,
                                        const std::array<double, 3>& target) const {
    Arm a;
    a.shoulder = shoulder(side);
    if (ik) {
        const V3 goal = a.shoulder + chestDir({target[0], side * target[1], target[2]});
        V3 to = goal - a.shoulder;
        double d = length(to);
        const double reach = armUpper + armLower;
        if (d > reach * 0.999) to = to * (reach * 0.999 / d), d = reach * 0.999;
        // The two arm lengths differ by 1, and a target nearer than that could not close the
        // triangle; 2 stays clear of it.
        if (d < 2) to = unit(to) * 2, d = 2;
        const V3 axis = unit(to);
        // the elbow bends down, out and back, as arms do
        V3 hint = chestDir({-0.4, side * 0.6, -1});
        hint = unit(hint - axis * dot(hint, axis));
        // Law of cosines: at d = 10 the elbow lies (56.25 - 42.25 + 100) / 20 = 5.7 along the line
        // to the target and about 4.87 off it.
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

FigureSkeleton::Arm FigureSkeleton::rightArm() const { return arm(1, pose.ra, pose.rik, pose.rh); }

std::pair<V3, V3> FigureSkeleton::weapon() const {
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
        // With wo at 0 the weapon stands square to the forearm; -90 lays it along the forearm and
        // 90 points it back towards the elbow.
        const double t = rad(90 + pose.wo);
        dir = unit(fore * std::cos(t) + square * std::sin(t));
    }
    return {a.hand, unit(dir)};
}

FigureSkeleton::Arm FigureSkeleton::leftArm() const {
    if (pose.two > 0) {
        const auto [grip, dir] = weapon();
        const V3 goal = grip + dir * pose.two;
        const V3 from = shoulder(-1);
        // turn the goal back into the chest's space for the reach
        const V3 d = goal - from;
        const V3 fwd = chestDir({1, 0, 0}), rgt = chestDir({0, 1, 0}), upw = chestDir({0, 0, 1});
        // arm() multiplies the outward part by side, -1 here, so the rightward part is negated to
        // come out unchanged.
        return arm(-1, pose.la, true, {dot(d, fwd), -dot(d, rgt), dot(d, upw)});
    }
    return arm(-1, pose.la, pose.lik, pose.lh);
}

} // namespace q2::figures
