/*
 * Scatters small ground details around the anchor: solids for stones, grass and bones, flat marks
 * for cracks and wheel ruts. decalModel picks a mix by type and seeds a Dice from that type, while
 * the low obstacles call the same helpers with a Dice of their own. A draw moves the shared Dice
 * on, so adding, removing or reordering draws changes whatever is drawn after it.
 */
#include <cmath>
#include <numbers>

#include "IsoEngine/battle/art/BattleArtPainters.h"

namespace q2::battleart {

namespace {

constexpr double pi = std::numbers::pi;
constexpr std::uint32_t pebbleGrey = 0x9C8A72, sandstone = 0xB9946A, crackInk = 0x6E5236, grass = 0x8C8650,
                        dryGrass = 0xB5A064, bone = 0xE8DFC8, rutShade = 0x9A7548;

// A thin band on the ground between two points.
Solid streak(V a, V b, double width, std::uint32_t colour) {
    // The floor on the length keeps two equal points from dividing by zero; the band then shrinks
    // to a point.
    const double dx = b.x - a.x, dy = b.y - a.y, l = std::max(std::hypot(dx, dy), 1e-6);
    // Half the width, square to the line: from (0, 0) to (10, 0) at width 2 this is (0, 1), so the
    // corners lie at y = 1 and y = -1.
    const double nx = -dy / l * width / 2, ny = dx / l * width / 2;
    return groundPatch(
        {{a.x + nx, a.y + ny, 0}, {b.x + nx, b.y + ny, 0}, {b.x - nx, b.y - ny, 0}, {a.x - nx, a.y - ny, 0}}, colour);
}

} // namespace

void pebbles(IsoModel& m, Dice& d, double spread, int count, std::uint32_t colour) {
    const Frame ground;
    for (int i = 0; i < count; ++i) {
        // The square root spreads the stones evenly over the disc; a plain draw would crowd them
        // at the middle. A draw of 0.25 lands at half the spread.
        const double r = d.range(1.2, 3.2), t = d.range(0, 2 * pi), q = spread * std::sqrt(d.next());
        const double x = q * std::cos(t), y = q * std::sin(t);
        Solid s = blob(ground, x, y, 0.4, r, r * d.range(0.7, 1.0), r * 0.55, mixed(colour, 0xE0CCA8, d.range(0, 0.4)));
        s.outline = 0.4;
        // Keeps the stone out of paintShadow, since the mark below already darkens the ground
        // beside it.
        s.shadow = false;
        m.add(s);
        // the pebble's own contact shade, down to the right
        m.mark(groundPatch({{x + r * 0.2, y - r * 0.9, 0},
                            {x + r * 1.5, y - r * 0.2, 0},
                            {x + r * 0.9, y + r, 0},
                            {x - r * 0.3, y + r * 0.8, 0}},
                           0x3A2816),
               0.35);
    }
}

// Draws three wandering lines of four streaks each. spread sets their scale and not their limit:
// four steps of up to 0.4 spread can end 1.6 spreads from the start.
void cracks(IsoModel& m, Dice& d, double spread, std::uint32_t colour) {
    for (int k = 0; k < 3; ++k) {
        double t = d.range(0, 2 * pi);
        V p{d.range(-spread, spread) * 0.3, d.range(-spread, spread) * 0.3, 0};
        for (int step = 0; step < 4; ++step) {
            t += d.range(-0.7, 0.7);
            const double l = spread * d.range(0.25, 0.4);
            const V q{p.x + l * std::cos(t), p.y + l * std::sin(t), 0};
            // The streaks taper from 2.4 through 2.0 and 1.6 to 1.2.
            m.mark(streak(p, q, 2.4 - 0.4 * step, colour), 0.85);
            // a sunken line: its far lip catches the light, on its lower right
            m.mark(streak({p.x + 0.9, p.y + 0.3, 0}, {q.x + 0.9, q.y + 0.3, 0}, 0.7, 0xE6CFA2), 0.5);
            // The next streak starts where this one ended, which keeps the crack joined.
            p = q;
        }
    }
}

void tufts(IsoModel& m, Dice& d, double spread, int count, std::uint32_t colour) {
    const Frame ground;
    for (int i = 0; i < count; ++i) {
        const double t = d.range(0, 2 * pi), q = spread * std::sqrt(d.next());
        const double x = q * std::cos(t), y = q * std::sin(t);
        for (int b = 0; b < 6; ++b) {
            const double lean = d.range(-0.9, 0.9), h = d.range(7, 13);
            // x and y lean opposite ways so that the blade tilts sideways on the screen: a lean of
            // 0.9 moves the tip (3.6, -2.7), about 4.5 pixels across and 0.4 down.
            Solid blade =
                rod(ground, {x, y, 0}, {x + lean * 4, y - lean * 3, h}, 0.7, 0.25, mixed(colour, dryGrass, d.next()));
            blade.outline = 0;
            // Settles the drawing order only between blades of almost equal depth.
            blade.depthBias = b * 0.01;
            m.add(blade);
        }
    }
}

void bones(IsoModel& m, Dice& d, double spread) {
    const Frame ground;
    for (int i = 0; i < 3; ++i) {
        // Half a turn covers all directions, as a bone looks the same from either end.
        const double t = d.range(0, pi), x = d.range(-spread, spread) * 0.5, y = d.range(-spread, spread) * 0.5;
        // This is half the length, so bones are 12 to 22 long between the centres of their knobs.
        const double l = d.range(6, 11);
        const V a{x - l * std::cos(t), y - l * std::sin(t), 1}, b{x + l * std::cos(t), y + l * std::sin(t), 1};
        m.add(rod(ground, {a.x, a.y, 1}, {b.x, b.y, 1}, 1.1, 1.1, bone));
        m.add(blob(ground, a.x, a.y, 1.5, 2, 2, 1.6, bone));
        m.add(blob(ground, b.x, b.y, 1.5, 2, 2, 1.6, bone));
    }
    // a skull, eye holes towards the viewer
    const double x = d.range(-spread, spread) * 0.3, y = d.range(-spread, spread) * 0.3;
    m.add(blob(ground, x, y, 4, 5, 4, 4, bone));
    Solid eye1 = blob(ground, x + 3.2, y + 2.6, 4.6, 1, 1, 1, 0x3A2C1E),
          eye2 = blob(ground, x + 3.8, y - 0.6, 4.6, 1, 1, 1, 0x3A2C1E);
    // The bias puts the eyes well after the skull in the sort, so they are painted over it.
    eye1.depthBias = eye2.depthBias = 20;
    eye1.outline = eye2.outline = 0;
    m.add(eye1);
    m.add(eye2);
}

bool decalModel(int type, IsoModel& m) {
    Dice d(std::uint32_t(type) * 977u + 31u);
    switch (type) {
    case 1: pebbles(m, d, 12, 6, pebbleGrey); break;
    case 2: pebbles(m, d, 16, 9, sandstone); break;
    case 3: cracks(m, d, 22, crackInk); break;
    case 4: cracks(m, d, 25, crackInk); break;
    case 5: tufts(m, d, 7, 3, grass); break;
    case 6: tufts(m, d, 11, 5, dryGrass); break;
    case 7:
    case 8: bones(m, d, type == 7 ? 10 : 14); break;
    case 9:
    case 10: {
        // two wheel ruts, pressed into the sand along x or along y
        const bool alongY = type == 10;
        for (double side : {-9.0, 9.0})
            for (int k = 0; k < 2; ++k) {
                // The dark band lies at -1.3 and the light one at +1.3 from the rut's middle: for
                // side -9 that is -10.3 and -7.7. The larger coordinate is lower on the screen, so
                // the lit lip is on the near side.
                const double off = k ? 1.3 : -1.3, lo = -34, hi = 34;
                const V a = alongY ? V{side + off, lo, 0} : V{lo, side + off, 0};
                const V b = alongY ? V{side + off, hi, 0} : V{hi, side + off, 0};
                m.mark(streak(a, b, k ? 1.4 : 2.2, k ? 0xE4CC9C : rutShade), k ? 0.55 : 0.6);
            }
        break;
    }
    // An unknown type adds nothing, and the false makes BattleArt::paint return null.
    default: return false;
    }
    return true;
}

} // namespace q2::battleart
