/*
 * Declares the painting steps of a figure. Each adds its shapes to the painter it is given and
 * only reads the skeleton, where it takes one, so the order of the calls decides what covers what.
 */
#pragma once

#include "IsoEngine/entities/figures/FigurePainter.h"
#include "IsoEngine/entities/figures/FigureSkeleton.h"

namespace q2::figures {

// The body parts, as masks the figure tints (FigureParts.cpp).
void paintBody(FigurePainter& pt, const FigureSkeleton& s, int type);
void paintHead(FigurePainter& pt, const FigureSkeleton& s, int type);
void paintBackHair(FigurePainter& pt, const FigureSkeleton& s, int type);
void paintBeard(FigurePainter& pt, const FigureSkeleton& s, int type);
void paintShoulderPlates(FigurePainter& pt, const FigureSkeleton& s);
void paintLegs(FigurePainter& pt, const FigureSkeleton& s, int type);
// One call draws either the upper arm or, with upper false, the forearm and hand, so a whole arm
// takes two calls; left must match the arm passed.
void paintArm(FigurePainter& pt, const FigureSkeleton& s, const FigureSkeleton::Arm& a, bool upper, int type, bool left,
              bool holdsThrown);
void paintShadow(FigurePainter& pt, const FigureSkeleton& s);

// What is carried, in its own colours (FigureWeapons.cpp).
void paintWeapon(FigurePainter& pt, const FigureSkeleton& s, int type);
void paintWeaponOnGround(FigurePainter& pt, int type);
void paintBackpack(FigurePainter& pt, const FigureSkeleton& s);
void paintBackpackOnGround(FigurePainter& pt);

} // namespace q2::figures
