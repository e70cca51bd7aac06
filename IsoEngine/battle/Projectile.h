#pragma once

#include <memory>
#include <vector>

#include "IsoEngine/battle/OutlinePoint.h"
#include "platform/display/DisplayObject.h"

namespace q2 {

class Character;

// Something in flight on the battle field: a bolt or rocket now, a grenade or a flame later.
// A plain record; the field moves it.
struct Projectile {
    double x = 0, y = 0; // field pixels
    double prevX = 0, prevY = 0; // where the frame's step began
    double z = 0; // pixels above the ground
    double prevZ = 0;
    double speed = 0; // pixels a frame along direction
    double direction = 0; // angle of flight
    double xSpeed = 0, ySpeed = 0, zSpeed = 0; // metres a second (grenades)
    double FF = 1; // speed is multiplied by it every frame
    int ammoType = 0; // Ammo row
    bool explosive = false;
    double explosiveness = 0, antiPersonnel = 0;
    bool explodeOnImpact = false, flame = false;
    double counter = 0; // frames left on a fuse
    int frame = 0;
    std::vector<OutlineOwner> overObstacles;
    Character* firedBy = nullptr;
    int squareX = 0, squareY = 0;
    double width = 1, height = 1; // for the depth sort
    std::shared_ptr<rt::DisplayObject> ownContainer, Shadow;
};

} // namespace q2
