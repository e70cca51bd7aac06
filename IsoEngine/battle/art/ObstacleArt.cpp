/*
 * Builds the 3D model of an obstacle type inside the ground rectangle its row describes.
 * obstacleModel gets that rectangle from footprint, seeds one Dice from the type, and sends low
 * types to lowModel and the others to a switch over builders for rocks, walls, huts and the like.
 * The builders add solids and marks to the caller's IsoModel, in map pixels around the anchor
 * square's centre. They share the Dice, so the order of calls and draws is part of how a type
 * looks.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "Data/TransportType.h"
#include "IsoEngine/battle/Obstacle.h"
#include "IsoEngine/battle/art/BattleArtPainters.h"

namespace q2::battleart {

namespace {

constexpr double pi = std::numbers::pi, sq = 32;
constexpr std::uint32_t rockTan = 0xB08A5E, rockGrey = 0x9A8C78, rockRed = 0xA4714A, wood = 0x7A5634,
                        oldWood = 0x8E7458, rust = 0x8C4A2B, mudBrick = 0xB98A5A, plaster = 0xC9A677, stone = 0xA89678,
                        hide = 0xA07A52, ash = 0x4A4038;

// The outer bounds of what stops a shot, around the anchor square's centre: the outline's,
// else the filled squares'.
struct Rect {
    double x0, y0, x1, y1;
    double w() const { return x1 - x0; }
    double h() const { return y1 - y0; }
};

Rect footprint(const ObstacleType& t) {
    // Starts inside out, so that the first outline point sets all four bounds.
    Rect r{1e9, 1e9, -1e9, -1e9};
    for (const SegmentPoint& s : t.segments) // written in squares from the anchor square's corner
        r = {std::min(r.x0, s.x * sq), std::min(r.y0, s.y * sq), std::max(r.x1, s.x * sq), std::max(r.y1, s.y * sq)};
    if (t.segments.empty()) {
        // Without an outline the anchor square always counts, and listed squares widen it: one at
        // (1, 0) gives 0 to 64 by 0 to 32, which the shift below turns into -16 to 48 by -16 to
        // 16.
        r = {0, 0, sq, sq};
        for (const auto& f : t.fillSquares)
            r = {std::min(r.x0, f.x * sq), std::min(r.y0, f.y * sq), std::max(r.x1, f.x * sq + sq),
                 std::max(r.y1, f.y * sq + sq)};
    }
    // Moves the origin from the anchor square's corner to its centre, where the pictures are
    // anchored.
    return {r.x0 - sq / 2, r.y0 - sq / 2, r.x1 - sq / 2, r.y1 - sq / 2};
}

// A rough ring inside a rectangle: corners cut a little, edges nudged inwards.
std::vector<V> roughRing(const Rect& r, Dice& d, double cut, double nudge) {
    const double x0 = r.x0 + 1, y0 = r.y0 + 1, x1 = r.x1 - 1, y1 = r.y1 - 1;
    const std::vector<V> corners{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    std::vector<V> ring;
    for (std::size_t i = 0; i < 4; ++i) {
        const V a = corners[i], b = corners[(i + 1) % 4];
        // Holding the cut to a third of the edge keeps the three points in order along it.
        const double l = std::hypot(b.x - a.x, b.y - a.y), c = std::min(cut, l / 3);
        const double ux = (b.x - a.x) / l, uy = (b.y - a.y) / l, nx = uy, ny = -ux; // inward is -n
        for (double t : {c, l / 2, l - c}) {
            // Only the middle point of an edge moves inwards, so there are four draws to a ring.
            // The equality tests hold because t is a copy of the very values compared.
            const double in = (t == c || t == l - c) ? 0 : d.range(0, nudge);
            ring.push_back({a.x + ux * t - nx * in, a.y + uy * t - ny * in, 0});
        }
    }
    return ring;
}

// A faceted rock filling a rectangle of the ground, `height` high.
void rock(IsoModel& m, const Rect& r, double height, std::uint32_t colour, Dice& d, double topScale = 0.62) {
    const auto ring = roughRing(r, d, std::min(r.w(), r.h()) * 0.14, 2.2);
    const V c{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2, 0};
    std::vector<V> top;
    // Shifts the whole top along x by up to 12 percent of the width; the peak uses the same shift
    // and so stays over the middle of the rim.
    const double lean = d.range(-0.12, 0.12);
    for (const V& p : ring)
        top.push_back({c.x + (p.x - c.x) * topScale * d.range(0.85, 1.1) + lean * r.w(),
                       c.y + (p.y - c.y) * topScale * d.range(0.85, 1.1), height * d.range(0.82, 1.0)});
    // the top as a fan from a raised middle, so it reads as broken stone
    Solid s = prism(ring, top, mixed(colour, 0x000000, d.range(0, 0.08)));
    s.faces.pop_back(); // the base is never seen
    s.faces.pop_back(); // the flat top is replaced by the fan
    const V peak{c.x + lean * r.w(), c.y, height * 1.04};
    for (std::size_t i = 0; i < top.size(); ++i) s.faces.push_back({top[i], top[(i + 1) % top.size()], peak});
    m.add(s);
}

// Stands on field points without a Frame. The heights come from z0 and z1 alone, and c.z is not
// read.
void cylinder(IsoModel& m, V c, double radius, double z0, double z1, std::uint32_t colour, int sides = 16) {
    std::vector<V> base, top;
    for (int i = 0; i < sides; ++i) {
        const double t = 2 * pi * i / sides;
        base.push_back({c.x + radius * std::cos(t), c.y + radius * std::sin(t), z0});
        top.push_back({c.x + radius * std::cos(t), c.y + radius * std::sin(t), z1});
    }
    m.add(prism(base, top, colour));
}

// Runs along the longer side of r, or along x when the sides are equal. A ruined wall is a low
// whole course with broken pieces on it; an intact one gets a cap.
void wall(IsoModel& m, const Rect& r, double height, std::uint32_t colour, Dice& d, bool ruined) {
    const bool alongX = r.w() >= r.h();
    const double len = alongX ? r.w() : r.h();
    const Frame f;
    // Takes a range along the wall and a range of heights, so the code below need not care which
    // way it runs. The 2 pixel inset makes a rectangle 13 deep a wall 9 thick.
    const auto piece = [&](double t0, double t1, double z0, double z1, std::uint32_t c) {
        return alongX ? box(f, t0, t1, r.y0 + 2, r.y1 - 2, z0, z1, c) : box(f, r.x0 + 2, r.x1 - 2, t0, t1, z0, z1, c);
    };
    const double lo = alongX ? r.x0 + 1 : r.y0 + 1, hi = lo + len - 2;
    // one course of the wall standing whole, and above it what is left of the rest
    const double standing = ruined ? height * 0.45 : height;
    m.add(piece(lo, hi, 0, standing, colour));
    if (ruined) {
        // Pieces are about 12 pixels long: a length of 64 gives 5 and one of 96 gives 8.
        const int pieces = std::max(2, int(std::lround(len / 12)));
        for (int i = 0; i < pieces; ++i) {
            // At height 60 this is between -12 and 33, so the tallest pieces just reach the full
            // 60.
            const double h = height * d.range(-0.2, 0.55);
            // Negative and very low pieces become gaps; at height 60 that is about one place in
            // three.
            if (h < 4) continue;
            Solid s = piece(lo + (hi - lo) * i / pieces, lo + (hi - lo) * (i + 1) / pieces, standing, standing + h,
                            mixed(colour, 0x000000, d.range(0, 0.07)));
            s.outline = 0.35;
            m.add(s);
        }
    } else {
        // The cap reaches 1 pixel past the wall's faces and half a pixel past its ends.
        Solid cap = alongX
                        ? box(f, r.x0 + 0.5, r.x1 - 0.5, r.y0 + 1, r.y1 - 1, height, height + 4, scaled(colour, 0.86))
                        : box(f, r.x0 + 1, r.x1 - 1, r.y0 + 0.5, r.y1 - 0.5, height, height + 4, scaled(colour, 0.86));
        m.add(cap);
    }
}

// Stacks a wall box and a roof slab, then adds details whose large biases make them draw after
// both. The biases are needed because pieces are sorted by their centres, and a detail near the
// west or north end would otherwise be covered.
void hut(IsoModel& m, const Rect& r, Dice& d) {
    const Frame f;
    Solid walls = box(f, r.x0 + 3, r.x1 - 3, r.y0 + 3, r.y1 - 3, 0, 66, mudBrick);
    m.add(walls);
    // the flat roof of poles and packed earth, reaching a little past the walls
    m.add(box(f, r.x0 + 1, r.x1 - 1, r.y0 + 1, r.y1 - 1, 66, 73, scaled(plaster, 0.9)));
    // Six pole ends evenly spaced from 10 pixels inside one corner to 10 inside the other: at
    // width 96 they are 15.2 apart.
    for (int i = 0; i < 6; ++i) {
        Solid pole = rod(f, {r.x0 + 10 + i * (r.w() - 20) / 5, r.y1 - 1, 69},
                         {r.x0 + 10 + i * (r.w() - 20) / 5, r.y1 + 3, 69}, 1.5, 1.5, wood);
        // On a 96 x 64 hut the first pole has x + y = 75 from the corner and the roof's middle has
        // 80, so without the bias the roof would be painted over it.
        pole.depthBias = 200;
        m.add(pole);
    }
    // a door on the south face and a window on the east face, dark openings
    Solid door = sheet(f,
                       {{r.x0 + r.w() * 0.3, r.y1 - 2.8, 0},
                        {r.x0 + r.w() * 0.3 + 22, r.y1 - 2.8, 0},
                        {r.x0 + r.w() * 0.3 + 22, r.y1 - 2.8, 46},
                        {r.x0 + r.w() * 0.3, r.y1 - 2.8, 46}},
                       0x2E1E12);
    // The sheet lies 0.2 in front of the south wall, and the bias puts it after the walls, the
    // roof and the poles.
    door.depthBias = 300;
    // The wall it lies on already casts the shadow.
    door.shadow = false;
    m.add(door);
    Solid window = sheet(f,
                         {{r.x1 - 2.8, r.y0 + r.h() * 0.4, 30},
                          {r.x1 - 2.8, r.y0 + r.h() * 0.4 + 18, 30},
                          {r.x1 - 2.8, r.y0 + r.h() * 0.4 + 18, 46},
                          {r.x1 - 2.8, r.y0 + r.h() * 0.4, 46}},
                         0x2E1E12);
    // Like the door, the window lies 0.2 outside its wall and depends on the bias to be drawn over
    // it.
    window.depthBias = 300;
    window.shadow = false;
    m.add(window);
    (void)d;
}

// The ridge runs along x, 56 high, through the middle of the rectangle.
void tent(IsoModel& m, const Rect& r) {
    const double ym = (r.y0 + r.y1) / 2, h = 56;
    const V a{r.x0 + 2, r.y0 + 2, 0}, b{r.x1 - 2, r.y0 + 2, 0}, c{r.x1 - 2, r.y1 - 2, 0}, e{r.x0 + 2, r.y1 - 2, 0};
    const V ra{r.x0 + 4, ym, h}, rb{r.x1 - 4, ym, h};
    Solid s;
    s.colour = hide;
    // Two slopes, the two gables and the floor. Their corners need no common direction, since
    // drawSolid turns the normals outward.
    s.faces = {{e, c, rb, ra}, {a, ra, rb, b}, {b, rb, c}, {a, e, ra}, {a, b, c, e}};
    m.add(s);
    // the dark mouth of the tent on its east end
    Solid mouth = sheet(Frame{}, {{r.x1 - 2.6, ym - 8, 0}, {r.x1 - 2.6, ym + 8, 0}, {r.x1 - 3.6, ym, 28}}, 0x2E1E12);
    // The mouth lies slightly inside the gable, which is at x1 - 3 where the mouth's tip is at x1
    // - 3.6. It shows only because the bias has it painted after the tent.
    mouth.depthBias = 300;
    mouth.shadow = false;
    m.add(mouth);
    const Frame f;
    // The west pole sorts behind the tent and shows only its last 6 pixels above the ridge; the
    // east one is drawn over the gable.
    for (const V& p : {ra, rb}) m.add(rod(f, {p.x, p.y, 0}, {p.x, p.y, h + 6}, 1.2, 1.0, wood));
}

void fence(IsoModel& m, const Rect& r) {
    const Frame f;
    // the fence stands on a footing of piled stones as deep as its square
    m.add(box(f, r.x0 + 1, r.x1 - 1, r.y0 + 1.5, r.y1 - 1.5, 0, 7, stone));
    const double y = (r.y0 + r.y1) / 2;
    // The step gives seven posts, the first and last 3 pixels from the ends: at width 96 they
    // stand at 3, 18 and so on to 93. The 0.01 keeps rounding from dropping the last one. The
    // width must be above 6, or the step would not move forward.
    for (double x = r.x0 + 3; x <= r.x1 - 3 + 0.01; x += (r.w() - 6) / 6)
        m.add(box(f, x - 1.6, x + 1.6, y - 1.6, y + 1.6, 7, 40, wood));
    // Both rails start at the south side of the posts, towards the viewer, and span heights 17 to
    // 22 and 31 to 36.
    for (double z : {17.0, 31.0}) m.add(box(f, r.x0 + 1, r.x1 - 1, y + 1.6, y + 3.2, z, z + 5, oldWood));
}

void well(IsoModel& m, const Rect& r) {
    const V c{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2, 0};
    // Fits the ring to the shorter side with a 1.5 pixel margin: a 64 pixel square gives 30.5.
    const double radius = std::min(r.w(), r.h()) / 2 - 1.5;
    cylinder(m, c, radius, 0, 26, stone, 18);
    // the dark water shaft inside the ring
    std::vector<V> hole;
    for (int i = 0; i < 18; ++i) {
        const double t = 2 * pi * i / 18;
        // The disc lies 0.2 above the ring's top at 26, and its smaller radius leaves a 5 pixel
        // rim of stone.
        hole.push_back({c.x + (radius - 5) * std::cos(t), c.y + (radius - 5) * std::sin(t), 26.2});
    }
    Solid water = groundPatch(hole, 0x1E2A30);
    water.depthBias = 100;
    m.add(water);
    const Frame f;
    for (double s : {-1.0, 1.0})
        m.add(box(f, c.x - 2, c.x + 2, c.y + s * (radius - 3) - 2, c.y + s * (radius - 3) + 2, 0, 70, wood));
    Solid bar = rod(f, {c.x, c.y - radius + 3, 66}, {c.x, c.y + radius - 3, 66}, 1.8, 1.8, oldWood);
    // The bar's centre is level with the well's, so without the bias the nearer post, radius - 3
    // further on, would be drawn over it.
    bar.depthBias = 60;
    m.add(bar);
}

void pillar(IsoModel& m, const Rect& r, Dice& d) {
    // a fallen column lying along x, in drums with a gap or two
    const double ym = (r.y0 + r.y1) / 2, radius = (r.h() / 2 - 1.5) * std::cos(pi / 8);
    const int drums = 3;
    for (int i = 0; i < drums; ++i) {
        // At width 96 the drums start 31.3 apart and are 30.5 long, which leaves a 0.8 gap between
        // them.
        const double x0 = r.x0 + 1 + (r.w() - 2) * i / drums, x1 = x0 + (r.w() - 2) / drums - 0.8;
        std::vector<V> west, east;
        // eight-sided drums resting on a flat, as cut stone does
        const double lift = radius * std::cos(pi / 8);
        for (int k = 0; k < 8; ++k) {
            // The half step turns a flat side up and down; without it a corner would point at the
            // ground.
            const double t = 2 * pi * k / 8 + pi / 8;
            west.push_back(
                {x0, ym + radius / std::cos(pi / 8) * std::cos(t), lift + radius / std::cos(pi / 8) * std::sin(t)});
            east.push_back(
                {x1, ym + radius / std::cos(pi / 8) * std::cos(t), lift + radius / std::cos(pi / 8) * std::sin(t)});
        }
        // prism needs only two matching rings, so here its base and top are the west and east ends
        // of a lying drum.
        m.add(prism(west, east, mixed(plaster, 0x000000, d.range(0, 0.08))));
    }
}

// The sizes are fixed and r gives only the middle: the stones reach about 22 pixels from it,
// whatever the rectangle.
void fireRing(IsoModel& m, const Rect& r, Dice& d) {
    const V c{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2, 0};
    std::vector<V> ashes;
    for (int i = 0; i < 12; ++i) {
        const double t = 2 * pi * i / 12;
        ashes.push_back({c.x + 14 * std::cos(t), c.y + 14 * std::sin(t), 0});
    }
    // As a mark, the ash goes under the stones and logs without any sorting.
    m.mark(groundPatch(ashes, ash), 0.85);
    const Frame f;
    for (int i = 0; i < 11; ++i) {
        const double t = 2 * pi * i / 11;
        m.add(blob(f, c.x + 18 * std::cos(t), c.y + 18 * std::sin(t), 2.5, 4, 3.5, 3.2,
                   mixed(rockGrey, 0xFFFFFF, d.range(0, 0.2))));
    }
    for (int i = 0; i < 3; ++i) {
        // Each log passes over the middle, so half a turn covers its possible directions.
        const double t = d.range(0, pi);
        m.add(rod(f, {c.x - 9 * std::cos(t), c.y - 9 * std::sin(t), 2},
                  {c.x + 9 * std::cos(t), c.y + 9 * std::sin(t), 3}, 1.8, 1.8, 0x3A2618));
    }
}

// A low bush: a rounded clump with twigs sticking out of it.
void bush(IsoModel& m, Dice& d, double x, double y, double size, std::uint32_t colour) {
    const Frame f;
    // The clump just touches the ground: at size 9 it spans about -0.5 to 11.3 in height.
    m.add(blob(f, x, y, size * 0.6, size, size * 0.9, size * 0.65, colour));
    for (int i = 0; i < 6; ++i) {
        const double t = d.range(0, 2 * pi);
        // Twigs end at 1.2 times the size, beyond the clump's own reach, so their tips show.
        Solid twig = rod(f, {x, y, size * 0.5},
                         {x + size * 1.2 * std::cos(t), y + size * 1.2 * std::sin(t), d.range(0.4, 1.3) * size}, 0.8,
                         0.4, 0x5A4026);
        // Only the clump casts a shadow.
        twig.shadow = false;
        m.add(twig);
    }
}

// A patch of the ground of another tone, with a ragged edge.
void patch(IsoModel& m, Dice& d, double x, double y, double radius, std::uint32_t colour, double alpha) {
    std::vector<V> ring;
    for (int i = 0; i < 11; ++i) {
        // Drawing the distance anew for each corner, from 0.7 to 1.1 of the radius, makes the edge
        // ragged; it may therefore pass the radius by a tenth.
        const double t = 2 * pi * i / 11, q = radius * d.range(0.7, 1.1);
        ring.push_back({x + q * std::cos(t), y + q * std::sin(t), 0});
    }
    m.mark(groundPatch(ring, colour), alpha);
}

// Low obstacles lie within their squares around a point of the first one.
bool lowModel(int type, const Rect& r, IsoModel& m, Dice& d) {
    // Half the shorter side less a margin: 14 for a single square.
    const double spread = std::min(r.w(), r.h()) / 2 - 2;
    switch (type) {
    case 2:
        patch(m, d, 0, 0, spread, 0x9C8262, 0.35);
        pebbles(m, d, spread, 18, rockGrey);
        break;
    case 3:
        bush(m, d, -4, 2, 6, 0x7A7442);
        bush(m, d, 6, -4, 4.5, 0x8C7A48);
        break;
    case 4: pebbles(m, d, spread, 12, rockTan); break;
    case 5: tufts(m, d, spread * 0.7, 5, 0x8C8A6A); break;
    case 6:
        patch(m, d, 0, 0, spread * 1.1, 0xA87A4E, 0.55);
        cracks(m, d, spread * 1.4, 0x5E4228);
        break;
    case 7:
        for (int k = 0; k < 5; ++k) {
            std::vector<V> band;
            // Five ripples, spread / 2.2 apart: for a spread of 14 they start at -14, -7.6, -1.3,
            // 5.1 and 11.5.
            const double y = -spread + k * spread / 2.2;
            for (int i = 0; i <= 8; ++i) band.push_back({-spread + i * spread / 4, y + 2 * std::sin(i * 0.9 + k), 0});
            // The second edge, 2 pixels further south, is walked backwards so that the two edges
            // close into one band; walked forwards, the polygon would cross itself.
            for (int i = 8; i >= 0; --i)
                band.push_back({-spread + i * spread / 4, y + 2 + 2 * std::sin(i * 0.9 + k), 0});
            m.mark(groundPatch(band, k % 2 ? 0xF0DAA8 : 0x9A7644), 0.7);
        }
        break;
    case 8: bush(m, d, 0, 0, 9, 0x6E6A40); break;
    case 9:
        for (int k = 0; k < 5; ++k)
            patch(m, d, d.range(-spread, spread) * 0.6, d.range(-spread, spread) * 0.6, d.range(6, 11), 0xF2EDE0, 0.75);
        break;
    case 10: bones(m, d, spread); break;
    case 36: fireRing(m, r, d); break;
    // A low type not listed here gets no picture, as the false travels up to BattleArt::paint.
    default: return false;
    }
    return true;
}

} // namespace

// Returns false for a type without a row and for a low type lowModel does not list; a higher type
// always gets a model, if only the default rock.
bool obstacleModel(int type, IsoModel& m) {
    const ObstacleType* t = Obstacle::row(type);
    if (!t) return false;
    const Rect r = footprint(*t);
    Dice d(std::uint32_t(type) * 7919u + 17u);
    // Elevation is tested before the type, so a type listed in the switch below is never reached
    // there while its row has elevation 1 or less.
    if (t->elevation <= 1) return lowModel(type, r, m, d);
    // Splits the rectangle in two, leaving twice the gap between the halves: -16 to 48 with a gap
    // of 1 gives -16 to 15 and 17 to 48.
    const auto halves = [&](bool alongX, double gap) {
        return alongX ? std::pair<Rect, Rect>{{r.x0, r.y0, (r.x0 + r.x1) / 2 - gap, r.y1},
                                              {(r.x0 + r.x1) / 2 + gap, r.y0, r.x1, r.y1}}
                      : std::pair<Rect, Rect>{{r.x0, r.y0, r.x1, (r.y0 + r.y1) / 2 - gap},
                                              {r.x0, (r.y0 + r.y1) / 2 + gap, r.x1, r.y1}};
    };
    switch (type) {
    case 11: rock(m, r, 26, rockTan, d); break;
    case 12: {
        // Cuts across the longer side, so neither rock becomes a sliver.
        const auto [a, b] = halves(r.w() >= r.h(), 1);
        rock(m, a, 24, rockTan, d);
        rock(m, b, 20, rockTan, d);
        break;
    }
    // A topScale above the usual 0.62 keeps the top broad, for a low slab rather than a peak.
    case 13: rock(m, r, 13, rockGrey, d, 0.8); break;
    case 14: {
        const auto [a, b] = halves(r.w() >= r.h(), 0);
        rock(m, a, 22, rockGrey, d);
        rock(m, b, 28, rockGrey, d);
        break;
    }
    case 15: rock(m, r, 30, rockRed, d, 0.55); break;
    case 16: {
        // a weathered stump with its broken trunk lying beside it
        const auto [a, b] = halves(true, 0);
        cylinder(m, {(a.x0 + a.x1) / 2, (a.y0 + a.y1) / 2, 0}, std::min(a.w(), a.h()) / 2 - 1.5, 0, 30, oldWood, 12);
        // The trunk starts 1 pixel inside the stump's half, and the inset of 7 on both sides
        // leaves it 18 thick on a depth of 32.
        m.add(box(Frame{}, b.x0 - 1, b.x1 - 1.5, b.y0 + 7, b.y1 - 7, 0, 16, wood));
        break;
    }
    case 17:
        cylinder(m, {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2, 0}, std::min(r.w(), r.h()) / 2 - 1.5, 0, 34, rust);
        break;
    case 18: rock(m, r, 18, rockTan, d, 0.85); break;
    case 19: {
        std::vector<V> ring;
        const V c{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2, 0};
        for (int i = 0; i < 12; ++i) {
            // The draw only shortens the radius, so the uneven ring stays inside the circle that
            // fits the rectangle.
            const double t = 2 * pi * i / 12, q = (std::min(r.w(), r.h()) / 2 - 1.5) * d.range(0.88, 1.0);
            ring.push_back({c.x + q * std::cos(t), c.y + q * std::sin(t), 0});
        }
        m.add(mound(ring, 44, 0.3, 0xA8764A));
        break;
    }
    case 20: {
        // a cart wheel fallen flat, a loose plank leant on it
        const V c{r.x0 + r.w() * 0.3, (r.y0 + r.y1) / 2, 0};
        // The cap of 15 keeps the wheel's size on a deep rectangle.
        cylinder(m, c, std::min(r.h() / 2 - 1.5, 15.0), 0, 5, wood, 16);
        const Frame f;
        for (int i = 0; i < 6; ++i) {
            // Six rods through the hub, 30 degrees apart, look like twelve spokes.
            const double t = pi * i / 6;
            // The rods lie at 5.4, just above the disc's top at 5, and their bias draws them after
            // it.
            Solid spoke = rod(f, {c.x - 11 * std::cos(t), c.y - 11 * std::sin(t), 5.4},
                              {c.x + 11 * std::cos(t), c.y + 11 * std::sin(t), 5.4}, 0.9, 0.9, 0x4A3220);
            spoke.depthBias = 40;
            spoke.shadow = false;
            m.add(spoke);
        }
        m.add(box(f, r.x0 + r.w() * 0.55, r.x1 - 1.5, r.y0 + 9, r.y1 - 9, 0, 20, oldWood));
        break;
    }
    case 21: rock(m, r, 54, rockTan, d); break;
    case 22: {
        // Three rocks side by side, the middle one highest, fill the rectangle as a ridge along x.
        const double third = r.w() / 3;
        rock(m, {r.x0, r.y0, r.x0 + third, r.y1}, 46, rockTan, d);
        rock(m, {r.x0 + third, r.y0, r.x0 + 2 * third, r.y1}, 60, rockGrey, d);
        rock(m, {r.x0 + 2 * third, r.y0, r.x1, r.y1}, 42, rockTan, d);
        break;
    }
    case 23: rock(m, r, 72, rockGrey, d, 0.5); break;
    case 24:
    case 25:
    case 28: wall(m, r, 60, mudBrick, d, true); break;
    case 26: {
        const double t = 13;
        wall(m, {r.x0, r.y0, r.x1, r.y0 + t}, 60, mudBrick, d, true);
        // Starts below the north wall, so the two meet at the corner without overlapping.
        wall(m, {r.x0, r.y0 + t, r.x0 + t, r.y1}, 60, mudBrick, d, true);
        // fallen bricks heaped in the open corner
        const Frame f;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Nine cell centres in the space the walls leave: with 51 pixels free they lie
                // 8.5, 25.5 and 42.5 from the wall, and the blocks are 14 x 12.
                const double x = r.x0 + t + (r.x1 - r.x0 - t) * (i + 0.5) / 3,
                             y = r.y0 + t + (r.y1 - r.y0 - t) * (j + 0.5) / 3;
                m.add(
                    box(f, x - 7, x + 7, y - 6, y + 6, 0, d.range(4, 10), mixed(mudBrick, 0x000000, d.range(0, 0.15))));
            }
        break;
    }
    case 27: pillar(m, r, d); break;
    case 29: {
        rock(m, r, 34, rockTan, d);
        const double ix = r.w() * 0.2, iy = r.h() * 0.2;
        // rock always builds from the ground up, so the upper stone is made in a model of its own
        // and then raised.
        IsoModel upper;
        rock(upper, {r.x0 + ix, r.y0 + iy, r.x1 - ix, r.y1 - iy}, 30, rockGrey, d);
        for (Solid s : upper.solids) {
            // Moving the faces is enough because rock leaves the cloud empty. The raise of 30 is
            // less than the lower rock's 34, so the upper one sinks into its middle.
            for (auto& f : s.faces)
                for (V& p : f) p.z += 30;
            // Favours the upper stone when the two centres have nearly the same depth.
            s.depthBias = 1;
            m.add(s);
        }
        break;
    }
    case 30: rock(m, r, 88, rockRed, d, 0.35); break;
    case 31: well(m, r); break;
    case 32: hut(m, r, d); break;
    case 33:
    case 37: wall(m, r, 64, plaster, d, false); break;
    case 34: fence(m, r); break;
    case 35: tent(m, r); break;
    // Types without a shape of their own still get a rock filling their rectangle, 50 high above
    // elevation 2 and 24 at it.
    default: rock(m, r, t->elevation > 2 ? 50 : 24, rockTan, d); break;
    }
    return true;
}

} // namespace q2::battleart
