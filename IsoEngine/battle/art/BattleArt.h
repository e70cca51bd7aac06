#pragma once

#include <memory>
#include <string_view>

namespace rt {
class BitmapData;
} // namespace rt

namespace q2 {

// The battle's own pictures, painted in code on first use and kept per pose: the obstacles
// and their shadows ("Obstacle", "ObstacleShadow", type 2 to 37, direction 0, frame 1), the
// animals, carts and vehicles and their shadows ("Transport", "TransportShadow", type 1 to
// 15, directions 0 to 3, frames 1 to 58 for animals, 1 for the rest) and the ground decals
// ("UnderGrid", type 1 to decalTypes). Each is drawn into the frame box its boundaries in
// content/animation/boundaries.json give, in the battle's projection, lit from the upper left.
// A box's x and y place the picture from its anchor: an obstacle's is the projected centre of
// its anchor square, a decal's its own point (the box centres it); a unit's box is its whole
// imageWidth x imageHeight picture, which the battle centres on the middle of its head square.
// Obstacles are painted from their type's outline (else its squares) and elevation, so what
// is seen is what stops a shot.
class BattleArt {
public:
    static constexpr int decalTypes = 10;

    // True for the atlases painted here.
    static bool paints(std::string_view atlas);
    // A new picture of a frame, or null when the atlas has no such frame.
    static std::shared_ptr<rt::BitmapData> paint(std::string_view atlas, int type, int direction, int frame);
    // Any battle sprite: these atlases from their painters, the rest as FigureSprites serves
    // them; library art wins over painting. Shared: copy it before writing.
    static std::shared_ptr<rt::BitmapData> getSprite(std::string_view atlas, int type, int direction, int frame);

    BattleArt() = delete;
};

} // namespace q2
