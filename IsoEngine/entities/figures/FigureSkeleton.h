#pragma once

#include <array>
#include <utility>

#include "IsoEngine/entities/figures/FigureGeometry.h"
#include "IsoEngine/entities/figures/FigurePose.h"

namespace q2::figures {

constexpr double legUpper = 10, legLower = 9.5, ankleHeight = 1.5;
constexpr double hipHeight = legUpper + legLower + ankleHeight;
constexpr double armUpper = 7.5, armLower = 6.5;
constexpr double shoulderHeight = 13.5, shoulderWidth = 5.6, neckTop = 15.5, headRadius = 4.6;

// Places the points of the figure for a pose: the pelvis frame, then the chest leant and
// twisted on it, then the whole figure tipped about the feet for a fall.
struct FigureSkeleton {
    FigurePose pose;
    V3 pelvis;

    explicit FigureSkeleton(const FigurePose& p);

    V3 world(V3 p) const;
    // A point of the chest's own space (origin at the pelvis).
    V3 chest(V3 p) const;
    // A direction of the chest's space into the figure's.
    V3 chestDir(V3 d) const;
    V3 hip(double side) const;
    V3 shoulder(double side) const;
    V3 headCentre() const;
    V3 headDir(V3 d) const;

    struct Leg {
        V3 hip, knee, ankle, toe;
    };
    Leg leg(double side) const;

    struct Arm {
        V3 shoulder, elbow, wrist, hand;
    };
    Arm arm(double side, const std::array<double, 3>& angles, bool ik, const std::array<double, 3>& target) const;
    Arm rightArm() const;
    // The weapon's grip and its pointing direction.
    std::pair<V3, V3> weapon() const;
    Arm leftArm() const;
};

} // namespace q2::figures
