/*
 * Builds the solid model of one battle transport unit for a given type, facing and frame.
 * transportModel checks the request, sets up a Frame that turns and places local coordinates
 * (forward, across, up), and hands it to the beast, cart or vehicle painter. Each painter adds
 * rods, blobs, boxes and sheets to the same IsoModel, so sizes are written once, for a unit
 * looking along its own forward axis. When the painter is done, a last pass over the points of the
 * model lifts it if part of it lies below the ground.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "Data/TransportTypeTable.h"
#include "IsoEngine/battle/art/BattleArtPainters.h"
#include "IsoEngine/entities/TransportUnit.h"

namespace q2::battleart {

namespace {

// sq is the side of a map square in pixels; transportModel multiplies footprint sizes and offsets
// by it.
constexpr double pi = std::numbers::pi, sq = 32;

// How a beast is built, in map pixels: legs, barrel, neck and head, coat.
struct Beast {
    // beast() fills these fields by position, so moving or inserting one silently shifts the
    // values of every animal in its table.
    double leg, bodyHalf, bodyRadius, bodyWidth, neck, headLength, headRadius;
    std::uint32_t coat, dark;
    double ears = 0, horns = 0, hump = 0; // lengths; 0 none
    bool wool = false, mane = false;
};

// Returns a pointer to a static table entry, which the caller must not free, or null for a type
// with no beast.
const Beast* beast(int type) {
    static const Beast donkey{24, 17, 10, 8, 16, 9, 4.6, 0x8A8278, 0x3E3832, 11};
    static const Beast sheep{12, 13, 11, 10, 8, 6, 4.2, 0xE6DDC8, 0x2A221C, 3, 0, 0, true};
    static const Beast goat{18, 14, 8, 6.5, 12, 7, 3.8, 0xC8B89A, 0x4A3C2C, 4, 8};
    static const Beast ox{20, 18, 12.5, 10.5, 9, 9, 5.5, 0x7A5236, 0x2A1A10, 3, 8};
    static const Beast horse{32, 22, 11, 8.5, 22, 12, 5, 0x8A4A2A, 0x2A140C, 5, 0, 0, false, true};
    static const Beast camel{40, 22, 11, 9, 26, 11, 4.6, 0xC49A5E, 0x5A4024, 3, 0, 14};
    switch (type) {
    case 1: return &donkey;
    case 4: return &sheep;
    case 5: return &goat;
    case 6: return &ox;
    case 7: return &horse;
    case 9: return &camel;
    default: return nullptr;
    }
}

// A beast's pose by frame: how far it flinches and how far it has fallen.
struct BeastPose {
    // Both run from 0 to 1: flinch rises and sinks again within the hit frames, while fall only
    // grows and stays at 1 once the beast is down.
    double flinch = 0, fall = 0;
    bool harness = false;
};

BeastPose poseOf(int frame) {
    BeastPose p;
    p.harness = frame >= 30;
    // Harnessed frames repeat the plain set 29 later: 30 becomes 1 and 58 becomes 29.
    const int f = p.harness ? frame - 29 : frame; // 1 standing, 2-8 flinch, 10-28 dying, 29 dead
    // Half a sine wave: about 0.38 at f = 2, the full 1 at f = 5 and back to 0 at f = 9, so the
    // beast returns to its standing pose. The fall below starts at f = 10 with 1/19 and reaches 1
    // at f = 28.
    if (f >= 2 && f <= 9) p.flinch = std::sin(pi * (f - 1) / 8);
    else if (f >= 10) p.fall = std::clamp((f - 9) / 19.0, 0.0, 1.0);
    return p;
}

// f is taken by value: the roll and pivot set here tilt every part built from this copy and leave
// the caller's frame alone.
void paintBeast(IsoModel& m, const Beast& b, const BeastPose& pose, Frame f, double length) {
    // the legs fold first, then the body goes over onto its right side
    const double buckle = std::min(pose.fall * 2.2, 1.0);
    // Rolling starts at fall 0.3 and ends at 0.9, at about 65 degrees. The legs are fully folded
    // at about 0.45, so the two movements overlap.
    const double roll = pi * 0.36 * std::clamp((pose.fall - 0.3) / 0.6, 0.0, 1.0);
    // A full buckle leaves 40 % of the leg: the donkey's 24 becomes 9.6, and bodyZ sinks with it.
    const double leg = b.leg * (1 - 0.6 * buckle);
    f.roll = roll;
    f.pivot = b.bodyWidth;
    // The barrel's centre lies only 0.8 of its radius above the leg tops, so the legs reach into
    // the body without a gap. The jolt moves body, legs and head back together, by 3 pixels at
    // most.
    const double jolt = -3 * pose.flinch, bodyZ = leg + b.bodyRadius * 0.8;
    const double front = b.bodyHalf * 0.78, back = -b.bodyHalf * 0.72;
    const double centre = jolt;
    (void)length;
    for (double a : {front, back})
        for (double s : {-b.bodyWidth * 0.55, b.bodyWidth * 0.55}) {
            // The knees spread up to 6 pixels, front ones forward and hind ones backward, while
            // the feet keep their place under the hips.
            const double kneeOut = buckle * 6;
            m.add(rod(f, {centre + a, s, bodyZ - 2}, {centre + a + kneeOut * (a > 0 ? 1 : -1), s, leg * 0.45}, 2.3, 1.8,
                      b.coat));
            m.add(rod(f, {centre + a + kneeOut * (a > 0 ? 1 : -1), s, leg * 0.45}, {centre + a, s, 1.2}, 1.8, 1.5,
                      b.dark));
        }
    // Wool thickens the height only; the neck, hump and tail below are placed from this enlarged
    // radius too.
    const double bodyR = b.wool ? b.bodyRadius * 1.15 : b.bodyRadius;
    m.add(blob(f, centre, 0, bodyZ, b.bodyHalf, b.bodyWidth, bodyR, b.coat));
    if (b.hump > 0)
        m.add(blob(f, centre - 2, 0, bodyZ + bodyR * 0.8, b.bodyHalf * 0.45, b.bodyWidth * 0.7, b.hump * 0.8, b.coat));
    // neck and head, raised as it flinches, sunk as it falls
    const double raise = 5 * pose.flinch - 10 * buckle;
    const V shoulder{centre + b.bodyHalf * 0.75, 0, bodyZ + bodyR * 0.35};
    // The share of the neck's length that goes upward; the rest goes forward. The donkey's 16
    // gives 12 up and 4 + 4 forward, the camel's 26 gives 14.3 up and 11.7 + 4 forward.
    const double neckUp = b.hump > 0 ? 0.55 : 0.75;
    const V head{shoulder.x + b.neck * (1 - neckUp) + 4, 0, shoulder.z + b.neck * neckUp + raise};
    m.add(rod(f, shoulder, head, bodyR * 0.5, b.headRadius * 0.8, b.coat));
    Solid skull = blob(f, head.x + b.headLength * 0.45, 0, head.z - 1.5, b.headLength * 0.6, b.headRadius * 0.85,
                       b.headRadius, b.wool ? b.dark : b.coat);
    // The biases rank the overlapping head parts: mane 0.4, skull 0.5, muzzle 0.6.
    skull.depthBias = 0.5;
    m.add(skull);
    Solid muzzle = blob(f, head.x + b.headLength, 0, head.z - 3, b.headLength * 0.3, b.headRadius * 0.7,
                        b.headRadius * 0.7, b.dark);
    muzzle.depthBias = 0.6;
    m.add(muzzle);
    if (b.mane) {
        Solid mane =
            rod(f, {shoulder.x - 2, 0, shoulder.z + bodyR * 0.5}, {head.x, 0, head.z + b.headRadius}, 2, 1.5, b.dark);
        mane.depthBias = 0.4;
        m.add(mane);
    }
    for (double s : {-1.0, 1.0}) {
        if (b.ears > 0)
            m.add(rod(f, {head.x, s * 2.5, head.z + 2}, {head.x - 2, s * 4, head.z + 2 + b.ears}, 1.2, 0.8, b.coat));
        // Horns sweep back, out and up in proportion to their length: 8 puts the tip 4 behind the
        // head point, 8.8 to the side and 7.8 above.
        if (b.horns > 0)
            m.add(rod(f, {head.x + 1, s * 3, head.z + 3},
                      {head.x - b.horns * 0.5, s * (4 + b.horns * 0.6), head.z + 3 + b.horns * 0.6}, 1.3, 0.6,
                      0xE8DCC0));
    }
    // the tail
    m.add(rod(f, {centre - b.bodyHalf * 0.95, 0, bodyZ + bodyR * 0.3},
              {centre - b.bodyHalf * 1.1, 0, bodyZ - bodyR * 0.8}, 1.2, 0.8, b.dark));
    if (pose.harness) {
        // collar and the traces running back to the cart behind
        m.add(blob(f, shoulder.x - 1, 0, shoulder.z + 1, 3, bodyR * 0.6, bodyR * 0.6, 0x4A2E1A));
        for (double s : {-1.0, 1.0}) {
            // Each trace runs a pixel or two outside the barrel and ends 6 pixels behind it.
            Solid trace = rod(f, {shoulder.x - 2, s * (b.bodyWidth + 1), bodyZ},
                              {centre - b.bodyHalf - 6, s * (b.bodyWidth + 2), bodyZ - 4}, 1, 1, 0x3A2414);
            trace.depthBias = s;
            m.add(trace);
        }
    }
}

constexpr std::uint32_t cartWood = 0x9A6E42, cartDark = 0x5A3A22, wheelWood = 0x7A4A2A, iron = 0x3C4145,
                        canvas = 0xE2D6B8, tyre = 0x262320;

// The radius also serves as the height of the axle, so a wheel of any size touches the ground at z
// = 0.
void wheels(IsoModel& m, const Frame& f, double a, double halfWidth, double radius, std::uint32_t colour,
            double width = 3) {
    for (double s : {-halfWidth, halfWidth}) m.add(wheel(f, a, s, radius, radius, width, colour));
}

void paintCart(IsoModel& m, int type, const Frame& f, double length, double width) {
    // The cap keeps wide carts slim: a width of 32 would give 13 and is cut to 12.
    const double half = length / 2 - 3, side = std::min(width / 2 - 3, 12.0);
    switch (type) {
    case 2: // hand cart: a small box on two big wheels, shafts forward
        m.add(box(f, -half + 4, half - 6, -side + 2, side - 2, 14, 26, cartWood));
        wheels(m, f, -2, side + 1, 12, wheelWood);
        for (double s : {-side + 3, side - 3}) m.add(rod(f, {half - 8, s, 18}, {half + 12, s, 14}, 1.1, 1.1, cartDark));
        break;
    case 8: // farm cart: a slatted bed, two wheels, a drawbar
    case 10: // covered wagon: the bed under a canvas hood
    case 12: { // plated wagon: an iron box on four wheels
        const double bed = type == 12 ? 18 : 16;
        m.add(box(f, -half, half, -side, side, bed, bed + 8, type == 12 ? iron : cartWood));
        if (type == 10) {
            std::vector<V> back, front;
            // Nine points trace a half ellipse from one side of the bed to the other, once for
            // each end of the hood.
            for (int i = 0; i <= 8; ++i) {
                const double t = pi * i / 8;
                back.push_back({-half + 2, side * std::cos(t), bed + 8 + side * 1.4 * std::sin(t)});
                front.push_back({half - 2, side * std::cos(t), bed + 8 + side * 1.4 * std::sin(t)});
            }
            // prism takes no frame, so the outline points must be turned into map coordinates
            // first.
            std::vector<V> b2, f2;
            for (const V& p : back) b2.push_back(f.at(p.x, p.y, p.z));
            for (const V& p : front) f2.push_back(f.at(p.x, p.y, p.z));
            m.add(prism(b2, f2, canvas));
        }
        if (type == 12) m.add(box(f, -half + 2, half - 2, -side + 1, side - 1, bed + 8, bed + 30, scaled(iron, 1.3)));
        if (type == 8)
            for (double s : {-side, side})
                for (double a = -half + 4; a < half; a += 10)
                    m.add(box(f, a, a + 1.5, s - 0.8, s + 0.8, bed + 8, bed + 15, cartDark));
        const double r = type == 12 ? 13 : 11;
        // A bed of one square (32) gets a single axle in the middle; from two squares (64) on
        // there are two, set in by r so that the wheels end flush with the bed.
        if (length > sq * 1.5) {
            wheels(m, f, -half + r, side + 1.5, r, type == 12 ? tyre : wheelWood);
            wheels(m, f, half - r, side + 1.5, r, type == 12 ? tyre : wheelWood);
        } else {
            wheels(m, f, 0, side + 1.5, r, wheelWood);
        }
        m.add(rod(f, {half, 0, bed + 2}, {half + 14, 0, bed - 2}, 1.4, 1.4, cartDark));
        break;
    }
    default: // light trailer: a low metal tray on two small wheels, a towbar
        m.add(box(f, -half + 3, half - 5, -side + 1, side - 1, 10, 20, iron));
        m.add(box(f, -half + 5, half - 7, -side + 3, side - 3, 20, 22, 0x8C4A2B));
        wheels(m, f, -2, side + 1, 8, tyre, 4);
        m.add(rod(f, {half - 5, 0, 13}, {half + 10, 0, 11}, 1.2, 1.2, iron));
        break;
    }
}

void paintVehicle(IsoModel& m, int type, const Frame& f, double length, double width) {
    // Type 13 keeps wider margins inside its footprint than the other vehicles.
    const double half = length / 2 - (type == 13 ? 8 : 4), side = width / 2 - (type == 13 ? 16 : 4);
    switch (type) {
    case 3: { // motor buggy: a red tube frame, an engine behind, fat tyres
        const double s = std::min(side, 10.0);
        m.add(box(f, -half + 10, half - 12, -s + 2, s - 2, 12, 18, 0x8C2A1E));
        m.add(box(f, -half + 12, -half + 30, -s + 3, s - 3, 18, 32, 0x3C4145));
        for (double y : {-s + 2, s - 2}) {
            m.add(rod(f, {-6, y, 18}, {0, y, 44}, 1.5, 1.5, 0xA83224));
            m.add(rod(f, {0, y, 44}, {14, y, 20}, 1.5, 1.5, 0xA83224));
        }
        m.add(box(f, -8, 4, -5, 5, 18, 26, 0x2A2420));
        wheels(m, f, -half + 16, s + 2, 11, tyre, 6);
        wheels(m, f, half - 16, s + 2, 10, tyre, 5);
        break;
    }
    case 14: { // sand sailer: a long board on three wheels under a tall sail
        const double s = std::min(side, 8.0);
        m.add(box(f, -half + 4, half - 4, -s, s, 10, 14, 0x9A6E42));
        // The cross beam carries two wheels out beyond the board; the third sits alone near the
        // front.
        m.add(box(f, -14, -10, -s * 2.6, s * 2.6, 10, 13, 0x5A3A22));
        for (double y : {-s * 2.4, s * 2.4}) m.add(wheel(f, -12, y, 7, 7, 3, tyre));
        m.add(wheel(f, half - 10, 0, 7, 7, 3, tyre));
        m.add(rod(f, {6, 0, 14}, {6, 0, 120}, 1.6, 1.2, 0x5A3A22));
        m.add(sheet(f, {{8, 0, 22}, {8, 0, 116}, {-half + 16, 0, 26}}, 0xEDE4CC));
        break;
    }
    default: { // road hauler and pickup truck: a cab at the head, a load bed behind
        const bool hauler = type == 13;
        const std::uint32_t paint = hauler ? 0x6E7468 : 0x7A4A2A;
        const double cab = hauler ? 70 : 46, bedTop = hauler ? 96 : 34, deck = hauler ? 26 : 18;
        const double r = hauler ? 18 : 12;
        m.add(box(f, -half + 2, half - cab, -side, side, deck - 6, deck, 0x2A2622));
        // what stands on the chassis is drawn after it, whichever way the vehicle faces
        const auto onTop = [&](Solid s, double bias) {
            // s is a copy, so the bias touches only the solid being added. The load takes 61
            // against the bed's 60 and so comes after the walls around it.
            s.depthBias = bias;
            m.add(s);
        };
        if (hauler) onTop(box(f, -half + 2, half - cab - 4, -side, side, deck, bedTop, 0x8C4A2B), 60);
        else {
            onTop(box(f, -half + 2, half - cab, -side, side, deck, deck + 14, paint), 60);
            onTop(box(f, -half + 6, half - cab - 2, -side + 4, side - 4, deck + 2, deck + 14.5, 0xB9843F), 61);
        }
        m.add(box(f, half - cab, half, -side, side, deck - 6, deck + (hauler ? 30 : 18), paint));
        // The upper cabin covers the rear 55 % of the cab's length, leaving the lower box in front
        // of it as a bonnet.
        m.add(box(f, half - cab, half - cab * 0.45, -side + 2, side - 2, deck + (hauler ? 30 : 18),
                  deck + (hauler ? 84 : 40), scaled(paint, 1.1)));
        // The pane stands half a pixel ahead of the cabin's front face, so the two never share a
        // plane.
        Solid glass = sheet(f,
                            {{half - cab * 0.45 + 0.5, -side + 4, deck + (hauler ? 50 : 24)},
                             {half - cab * 0.45 + 0.5, side - 4, deck + (hauler ? 50 : 24)},
                             {half - cab * 0.45 + 0.5, side - 4, deck + (hauler ? 80 : 38)},
                             {half - cab * 0.45 + 0.5, -side + 4, deck + (hauler ? 80 : 38)}},
                            0x3F6A88);
        glass.depthBias = 90;
        glass.shadow = false;
        m.add(glass);
        const int axles = hauler ? 3 : 2;
        for (int i = 0; i < axles; ++i) {
            // The last axle goes under the cab, the others are counted from the tail. With r = 18
            // the hauler's lie at -half + 24, -half + 64 and half - 38.5.
            const double a = i == axles - 1 ? half - cab * 0.55 : -half + r + 6 + i * (r * 2 + 4);
            wheels(m, f, a, side - 1, r, tyre, hauler ? 10 : 6);
        }
        break;
    }
    }
}

} // namespace

// Returns false with m untouched when there is nothing to draw. Pass an empty model: the final
// pass would also measure and lift solids that were already in it.
bool transportModel(int type, int direction, int frame, IsoModel& m) {
    const TransportType* row = TransportUnit::Types[type];
    if (!row || direction < 0 || direction > 3 || frame < 1) return false;
    const Beast* b = row->category == 1 ? beast(type) : nullptr;
    // Beasts have 58 frames, 29 plain and 29 harnessed; everything else has only frame 1.
    if (row->category == 1 ? frame > 58 : frame != 1) return false;
    // The picture's anchor is the middle of the head square (where the battle places it);
    // the body sits in the middle of its footprint, which reaches back from the head.
    static constexpr int stepX[] = {0, 1, 0, -1}, stepY[] = {-1, 0, 1, 0};
    const bool across = direction == 1 || direction == 3;
    // The table gives sizes for a unit facing along y, so they swap when it faces along x.
    const int w = across ? row->height : row->width, h = across ? row->width : row->height;
    double hx, hy;
    if (across) {
        hy = std::ceil(-h / 2.0);
        hx = direction == 1 ? 0 : -w + 1;
    } else {
        hx = std::ceil(-w / 2.0);
        hy = direction == 2 ? 0 : -h + 1;
    }
    // The footprint's centre, counted in squares from the same corner as the head's hx and hy. For
    // a unit 1 wide and 2 long facing direction 1, cx is -0.5 and hx is 0, so the origin lies 16
    // pixels behind the head.
    const double cx = -(w - 1) / 2.0, cy = -(h - 1) / 2.0;
    Frame f;
    f.origin = {(cx - hx) * sq, (cy - hy) * sq, 0};
    f.fx = stepX[direction];
    f.fy = stepY[direction];
    // Length runs along the facing whatever the direction, so this uses the table's row and not
    // the swapped w and h.
    const double length = row->height * sq, width = row->width * sq;
    if (b) paintBeast(m, *b, poseOf(frame), f, length);
    else if (row->category == 2) paintCart(m, type, f, length, width);
    else paintVehicle(m, type, f, length, width);
    // a beast rolled on its side rests on the ground, not below it
    double low = 0;
    // low starts at 0, so a model is only ever raised, never pulled down. Both clouds and faces
    // must be measured, since a solid may keep its points in either.
    for (const Solid& s : m.solids) {
        for (const V& p : s.cloud) low = std::min(low, p.z);
        for (const auto& face : s.faces)
            for (const V& p : face) low = std::min(low, p.z);
    }
    // Every point gets the same shift, which keeps the shape intact: a lowest point of -5 raises
    // the whole model by 5.
    for (Solid& s : m.solids) {
        for (V& p : s.cloud) p.z -= low;
        for (auto& face : s.faces)
            for (V& p : face) p.z -= low;
    }
    return true;
}

} // namespace q2::battleart
