/*
 * Draws hand weapons and the back-worn tank, either carried by a posed figure or lying on the
 * ground. weaponArt() describes a weapon as flat coloured polygons around its grip, independent of
 * pose and view. paintWeapon() and paintWeaponOnGround() each work out an origin and screen axes,
 * and paintWeaponArt() maps the polygons through them. The tank skips this art and is built from
 * rods placed in the chest's space or on the ground.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "IsoEngine/entities/figures/FigurePainting.h"

namespace q2::figures {

namespace {

// Weapon art in the weapon's own plane: x along the weapon from the grip, y to its upper side.
struct Piece {
    std::uint32_t color;
    std::vector<P2> pts;
    bool across = false; // y runs across the weapon sideways (a crossbow's bow), not up
};

constexpr std::uint32_t steel = 0x9A9C9E, darkSteel = 0x4C4E50, wood = 0x7A4E2C, darkWood = 0x4F3019,
                        leather = 0x5A3621, brass = 0xB08D3C, rust = 0x8C4A2B, olive = 0x5D5E3A, black = 0x262320;

// The corners run round the edge in order, so the outline does not cross itself.
std::vector<P2> box(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// Pieces are painted in list order, so a later one covers an earlier one where they overlap.
struct WeaponArt {
    std::vector<Piece> pieces;
};

// The origin is the point held in the hand, so negative x lies behind the grip. Moving a shape
// along x changes where the weapon is held, not just how it looks.
WeaponArt weaponArt(int type) {
    WeaponArt w;
    auto add = [&](std::uint32_t c, std::vector<P2> p) { w.pieces.push_back({c, std::move(p)}); };
    // h is half the thickness: the default 0.8 gives a handle 1.6 thick, centred on the weapon's
    // axis.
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
        // Three pairs of spikes, mirrored above and below, with their bases at about the club's
        // edge.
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
        // The arguments are near end, lower edge, far end and upper edge of the head. Type 6 spans
        // 7 to 9.5, type 12 spans 10.5 to 13.5 and type 15 spans 13 to 16.5. Each handle ends
        // inside its head, at 8.5, 12 and 15, so no gap shows between them.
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
            // at places the blade along the handle and size scales its outline. For type 9, at 9.5
            // and 3.6, the edge runs from x 7.7 to 13.46 at a height of about 5, while the handle
            // ends at 12.
            const double at = type == 14 ? 13 : type == 9 ? 9.5 : 6;
            const double size = type == 14 ? 4.5 : type == 9 ? 3.6 : 2.6;
            add(steel,
                {{at, 0.6}, {at - size * 0.5, size * 1.3}, {at + size * 1.1, size * 1.4}, {at + size * 0.6, 0.6}});
            // The great axe gets the same blade again with y negated, on the lower side.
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
        // The point lies beyond this figure: type 17 ends at blade + 2 = 15 and type 19 at blade +
        // 2.5 = 21.5. The blade starts at x 2, where the guard ends.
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
        // The three types share one stock outline. Type 28 shortens its front from 8 to 5 and the
        // barrel from 15 to 12, type 22 has a thicker barrel, and type 21 carries an extra block
        // on top of its barrel.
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
        // add() leaves across unset, so the flag is put on the piece just added. This has to stay
        // directly after the bow, before another piece is appended.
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
        // The tube reaches equally far before and behind the hand and lies above it; the black
        // grip, up to y 2, overlaps its lower edge at 1.5.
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
        // Measured back from the muzzle, so it moves with the length: 12 to 13 for type 32 and 16
        // to 17 for type 33.
        add(darkSteel, box(len - 4, 2.4, len - 3, 3.4));
        break;
    }
    // An unknown type still gets a plain bar, so the art is not empty.
    default: add(steel, box(-1, -0.8, 6, 0.8)); break;
    }
    return w;
}

// A point (x, y) lands at origin + x * axis + y * upSide, or sideways in place of upSide for a
// piece lying across. The axes carry the scale: an axis shorter than 1 foreshortens the weapon.
void paintWeaponArt(FigurePainter& pt, const WeaponArt& art, P2 origin, P2 axis, P2 upSide, P2 sideways) {
    for (const Piece& piece : art.pieces) {
        std::vector<P2> pts;
        const P2 y = piece.across ? sideways : upSide;
        for (const P2& q : piece.pts)
            pts.push_back({origin.x + q.x * axis.x + q.y * y.x, origin.y + q.x * axis.y + q.y * y.y});
        pt.polygon(pts, piece.color, 0.6);
    }
}

} // namespace

void paintWeapon(FigurePainter& pt, const FigureSkeleton& s, int type) {
    const auto [grip, dir] = s.weapon();
    const P2 o = pt.view.at(grip);
    // Projecting one unit of the weapon gives its direction and its foreshortening on the screen
    // together.
    const P2 tip = pt.view.at(grip + dir);
    P2 axis{tip.x - o.x, tip.y - o.y};
    const double l = std::hypot(axis.x, axis.y);
    if (l < 0.25) axis = {axis.x / l * 0.25, axis.y / l * 0.25};
    // the upper side of a weapon faces up the screen
    P2 upSide{axis.y, -axis.x};
    const double n = std::hypot(upSide.x, upSide.y);
    upSide = {upSide.x / n, upSide.y / n};
    // Screen y grows downwards, so a positive y is flipped. Weapons aimed left and right both keep
    // their upper side up: the axis (-1, 0) first gives (0, 1), which becomes (0, -1). For an
    // upright weapon the upper side is set to the right.
    if (upSide.y > 0 || (upSide.y == 0 && upSide.x < 0)) upSide = {-upSide.x, -upSide.y};
    V3 side3 = cross(dir, {0, 0, 1});
    // A vertical weapon has no horizontal direction square to it by the cross product, so the
    // chest's sideways direction stands in.
    if (length(side3) < 1e-3) side3 = s.chestDir({0, 1, 0});
    const P2 sideTip = pt.view.at(grip + unit(side3));
    paintWeaponArt(pt, weaponArt(type), o, axis, upSide, {sideTip.x - o.x, sideTip.y - o.y});
}

void paintWeaponOnGround(FigurePainter& pt, int type) {
    // along the ground's diagonal, its profile squashed a little so it reads as lying down
    const P2 axis{pt.view.right.x, pt.view.right.y};
    const P2 sideways = pt.view.forward.y > 0 ? pt.view.forward : P2{-pt.view.forward.x, -pt.view.forward.y};
    const WeaponArt art = weaponArt(type);
    // Starting at 0 keeps the grip within the measured extent. A club from -1.5 to 11.5 has its
    // middle at 5, and moving the origin back by 5 along the axis centres it on the ground point.
    double from = 0, to = 0;
    for (const Piece& piece : art.pieces)
        for (const P2& q : piece.pts) from = std::min(from, q.x), to = std::max(to, q.x);
    const double middle = (from + to) / 2;
    paintWeaponArt(pt, art, {groundX - axis.x * middle, groundY - 1 - axis.y * middle}, axis, {0, -0.7},
                   {sideways.x * 0.6, sideways.y * 0.6});
}

void paintBackpack(FigurePainter& pt, const FigureSkeleton& s) {
    // two fuel bottles strapped on the back, a hose to the lance
    for (double side : {-1.0, 1.0}) {
        // Both ends are in the chest's space, behind the back at negative x, so the bottles lean,
        // twist and fall with the figure.
        const V3 bottom = s.chest({-4.4, side * 2, 1.5}), top = s.chest({-4.4, side * 2, 13});
        pt.rod(bottom, top, 2.0, 2.0, 0x8C4A2B);
        pt.dot(top + s.chestDir({0, 0, 0.6}), 0.9, 0x4C4E50);
    }
    const auto [grip, dir] = s.weapon();
    // The hose ends 1.5 behind the grip, within the lance's shaft, which begins at -2. Taking the
    // grip from weapon() as paintWeapon() does makes the two separately painted pictures meet.
    pt.line(s.chest({-3.5, 1.5, 2}), grip + dir * -1.5, 0.9, 0x262320, 1);
}

// No skeleton is involved: the bottles lie side by side at fixed places, at a constant height of
// 2.
void paintBackpackOnGround(FigurePainter& pt) {
    for (double side : {-1.0, 1.0}) {
        const V3 a{side * 2.2, -3, 2}, b{side * 2.2, 8, 2};
        pt.rod(a, b, 2.0, 2.0, 0x8C4A2B);
    }
}

} // namespace q2::figures
