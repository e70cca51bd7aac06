/*
 * Paints the parts of a figure's body as shapes in levels of pure red, green and blue, plus some
 * black details. The functions take points from the skeleton in chest, head or figure space,
 * gather them into lists and hand them to the painter, whose hull turns a loose cloud of points
 * into an outline. Within a function later shapes cover earlier ones, so the order of the calls is
 * part of the drawing. The type numbers are separate for each part: 2 is a broad torso in
 * paintBody but the slimmer legs in paintLegs.
 */
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

#include "IsoEngine/entities/figures/FigurePainting.h"

namespace q2::figures {

namespace {

// Returns ten points 36 degrees apart on an ellipse round the chest's axis; forward shifts the
// whole ellipse ahead. The first point is the front one, at forward + halfDepth.
std::vector<V3> ring(const FigureSkeleton& s, double up, double halfWidth, double halfDepth, double forward = 0) {
    std::vector<V3> pts;
    for (int i = 0; i < 10; ++i) {
        const double t = 2 * std::numbers::pi * i / 10;
        pts.push_back(s.chest({forward + halfDepth * std::cos(t), halfWidth * std::sin(t), up}));
    }
    return pts;
}

std::vector<V3> join(std::initializer_list<std::vector<V3>> parts) {
    std::vector<V3> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Far side first; the depth of a side is how near its shoulder or hip is.
std::array<double, 2> sidesByDepth(const View& view, const FigureSkeleton& s) {
    // Depth grows towards the viewer, so a chest whose right side points at us yields -1, the
    // left, first. In direction 0 right.y is about 0.447, so a chest in line with the figure's
    // axes gives {-1, 1}.
    const double right = view.depth(s.chestDir({0, 1, 0}));
    return right > 0 ? std::array<double, 2>{-1, 1} : std::array<double, 2>{1, -1};
}

} // namespace

void paintBody(FigurePainter& pt, const FigureSkeleton& s, int type) {
    const bool woman = type == 5 || type == 6;
    const bool armour = type == 7 || type == 8;
    const double shoulders = woman ? 5.0 : type == 2 || armour ? 6.6 : 5.8;
    const double waist = woman ? 3.4 : type == 2 || armour ? 4.6 : 4.0;
    const double hips = woman ? 4.6 : 4.2;
    const double depth = armour ? 3.4 : type == 2 ? 3.0 : 2.6;

    // Rings at the hips, waist, chest and shoulder line go into one hull, so the torso is a single
    // shape without joints; the chest ring of types 5 and 6 sits 0.4 further forward.
    const auto torso = join({ring(s, -1.5, hips, depth * 0.9), ring(s, 5, waist, depth * 0.85),
                             ring(s, 10.5, shoulders - 0.3, depth, woman ? 0.4 : 0),
                             ring(s, shoulderHeight + 0.6, shoulders - 1.2, depth * 0.8)});
    const bool jacket = type == 4 || type == 6 || armour;
    pt.blob(torso, shade(jacket ? Green : Blue, lit));

    const bool front = pt.view.facingUs();
    const V3 chestFront{depth * 0.95, 0, 0};
    if (jacket && !armour) {
        // the open front shows the shirt
        if (front) {
            pt.blob({s.chest(chestFront + V3{0, -1.3, 13.5}), s.chest(chestFront + V3{0, 1.3, 13.5}),
                     s.chest(chestFront + V3{0.2, 0.5, 2}), s.chest(chestFront + V3{0.2, -0.5, 2})},
                    shade(Blue, lit), 0.5);
            pt.line(s.chest(chestFront + V3{0.1, 0, 1}), s.chest(chestFront + V3{0.1, 0, 12}), 0.5, 0x000000, 0.5);
        }
        // collar
        pt.blob(join({ring(s, shoulderHeight + 0.4, 2.6, 2.0)}), shade(Green, mid), 0.5);
    }
    if (armour) {
        // plates across the chest, darker seams between them
        for (double up : {4.0, 8.0}) {
            std::vector<V3> seam;
            for (int i = -4; i <= 4; ++i) {
                // Nine points from -1.4 to 1.4 radians, about 80 degrees to either side of
                // straight ahead, so the seam bends round the front.
                const double t = i * 0.35;
                seam.push_back(s.chest({depth * std::cos(t), shoulders * 0.9 * std::sin(t), up}));
            }
            for (std::size_t i = 1; i < seam.size(); ++i)
                if (pt.view.depth(seam[i]) > pt.view.depth(s.chest({0, 0, up})) - 0.5 || !front)
                    pt.line(seam[i - 1], seam[i], 0.8, shade(Green, dark), 1);
        }
        if (type == 8) pt.blob(join({ring(s, shoulderHeight + 0.8, 3.2, 2.6)}), shade(Green, mid), 0.6);
    }
    if (!jacket) {
        if (front) {
            // the neck opening of the shirt; body 3 is cut lower
            const double deep = type == 3 ? 9.5 : type == 5 ? 10.5 : 12.2;
            pt.blob({s.chest({depth * 0.8, -1.7, shoulderHeight + 0.2}),
                     s.chest({depth * 0.8, 1.7, shoulderHeight + 0.2}), s.chest({depth, 0, deep})},
                    shade(Red, lit), 0.4);
        }
        // belt line
        std::vector<V3> belt;
        for (int i = -5; i <= 5; ++i) {
            const double t = i * 0.3;
            belt.push_back(s.chest({depth * 0.9 * std::cos(t), hips * std::sin(t), 0.2}));
        }
        // The belt is painted after the torso, so pieces on the far side would show on top of it.
        // A piece is drawn if its end is no more than 0.2 behind the chest's axis.
        for (std::size_t i = 1; i < belt.size(); ++i)
            if (pt.view.depth(belt[i]) >= pt.view.depth(s.chest({0, 0, 0.2})) - 0.2)
                pt.line(belt[i - 1], belt[i], 1.1, shade(Blue, dark), 1);
    }
    if (woman && front) {
        const double inset = 1.6;
        for (double side : {-1.0, 1.0})
            pt.dot(s.chest({depth + 0.6, side * inset, 9.2}), 1.5, shade(type == 6 ? Green : Blue, mid));
    }
}

void paintHead(FigurePainter& pt, const FigureSkeleton& s, int type) {
    const V3 c = s.headCentre();
    // The direction is brought to unit length first, so only the proportions of f, r and u count;
    // a scale of 1.08 puts the point 8 percent outside the skull.
    auto onHead = [&](double f, double r, double u, double scale = 1) {
        return c + s.headDir(unit({f, r, u}) * (headRadius * scale));
    };
    // the neck goes with the head: some bodies tint their red as a shirt
    pt.rod(s.chest({0, 0, shoulderHeight + 0.4}), s.chest({0.3, 0, neckTop + 1}), 1.6, 1.5, shade(Red, mid));
    pt.disc(c, headRadius, shade(Red, lit));
    // nose and eyes where the face looks our way
    const V3 ahead = s.headDir({1, 0, 0});
    // A head looking along the figure's forward has a depth of about 0.447 or -0.447, so from
    // behind the face is left out; a head turned far enough sideways passes -0.35 and still shows
    // its profile.
    const bool faceSeen = pt.view.depth(ahead) > -0.35;
    if (faceSeen && type != 10) {
        pt.dot(onHead(1, 0, -0.15, 1.08), 0.9, shade(Red, mid));
        for (double side : {-1.0, 1.0}) {
            const V3 eye = onHead(0.85, side * 0.42, 0.1, 0.98);
            if (pt.view.depth(eye - c) > -0.8) pt.dot(eye, 0.55, 0x000000);
        }
    }

    // hair: sample the top of the head and keep the points the cut covers
    auto hairCover = [&](auto covers, double scale) {
        std::vector<V3> pts;
        // Rows run from -0.75 to 1.5 radians of latitude and columns go round in steps of 22.5
        // degrees, giving at most 160 points. The lowest row has d.u of about -0.68, so the limit
        // of -0.7 in type 3 takes in that row as well.
        for (int la = -3; la <= 6; ++la)
            for (int lo = 0; lo < 16; ++lo) {
                const double lat = la * 0.25, lon = lo * std::numbers::pi / 8;
                const V3 d{std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
                // only the near half: the far side would paint over the face
                if (covers(d) && pt.view.depth(s.headDir(d)) > -0.25) pts.push_back(onHead(d.f, d.r, d.u, scale));
            }
        return pts;
    };
    const Fill hair = shade(Blue, lit);
    switch (type) {
    case 1: // short crop
        // The hairline slopes: at d.f = 0.8 a point needs d.u above 0.64, at d.f = -0.8 only above
        // 0.16, so the hair starts high at the brow and low at the back.
        pt.blob(hairCover([](V3 d) { return d.u > 0.4 + 0.3 * d.f || (d.f < -0.3 && d.u > -0.3); }, 1.06), hair);
        break;
    case 2: // fuller on top, a fringe over the brow
        pt.blob(hairCover([](V3 d) { return d.u > 0.3 + 0.2 * d.f || (d.f < -0.2 && d.u > -0.45); }, 1.14), hair);
        break;
    case 3: // long on top and at the back
        pt.blob(hairCover([](V3 d) { return d.u > 0.25 + 0.3 * d.f || (d.f < 0.1 && d.u > -0.7); }, 1.17), hair);
        break;
    case 4: // receding: the crown is bare
        pt.blob(hairCover([](V3 d) { return d.f < -0.35 && d.u > -0.5 && d.u < 0.55; }, 1.05), hair);
        break;
    case 5: // a crest from brow to nape
        pt.blob(hairCover([](V3 d) { return std::abs(d.r) < 0.22 && d.u > 0.2 + 0.2 * d.f; }, 1.32), hair);
        break;
    case 6: { // wide-brimmed hat
        std::vector<V3> brim;
        for (int i = 0; i < 16; ++i) {
            const double t = 2 * std::numbers::pi * i / 16;
            brim.push_back(c + s.headDir({6.4 * std::cos(t), 6.4 * std::sin(t), headRadius * 0.5}));
        }
        // The order matters: hair at the back, then the brim over it, then the crown over the
        // brim.
        pt.blob(hairCover([](V3 d) { return d.f < -0.2 && d.u > -0.5; }, 1.04), hair);
        pt.blob(brim, shade(Green, mid));
        std::vector<V3> crown = hairCover([](V3 d) { return d.u > 0.5; }, 1.1);
        crown.push_back(c + s.headDir({0, 0, headRadius * 1.5}));
        pt.blob(crown, shade(Green, lit));
        break;
    }
    case 7: // a cloth wrap over head and chin; only the eyes show
        pt.blob(hairCover([](V3) { return true; }, 1.1), shade(Green, lit));
        if (faceSeen) {
            std::vector<V3> slit;
            for (double r : {-0.62, -0.3, 0.0, 0.3, 0.62})
                for (double u : {-0.12, 0.32}) slit.push_back(onHead(0.85, r, u, 1.1));
            // Points well behind the head's centre go, so that the hull of the slit does not reach
            // round to the far side of a turned head.
            std::erase_if(slit, [&](V3 p) { return pt.view.depth(p - c) < -1.5; });
            pt.blob(slit, shade(Red, lit), 0.4);
            // The wrap has covered the eyes painted earlier, so they are drawn again, a little
            // further out at 1.12.
            for (double side : {-1.0, 1.0}) {
                const V3 eye = onHead(0.85, side * 0.42, 0.1, 1.12);
                if (pt.view.depth(eye - c) > -0.8) pt.dot(eye, 0.55, 0x000000);
            }
        }
        break;
    case 8:
    case 9: { // helmets: a dome with a rim, the second with a brow guard
        pt.blob(hairCover([](V3 d) { return d.u > 0.15; }, type == 8 ? 1.2 : 1.15), shade(Green, lit));
        std::vector<V3> rim;
        for (int i = 0; i < 16; ++i) {
            const double t = 2 * std::numbers::pi * i / 16;
            const double w = type == 8 ? 5.4 : 5.1;
            rim.push_back(c + s.headDir({w * std::cos(t), w * std::sin(t), headRadius * 0.3}));
        }
        for (std::size_t i = 0; i < rim.size(); ++i) pt.line(rim[i], rim[(i + 1) % rim.size()], 1.2, shade(Green, mid));
        if (type == 9 && faceSeen) pt.line(onHead(1, 0, 0.3, 1.1), onHead(1, 0, -0.3, 1.1), 1.2, shade(Green, dark));
        break;
    }
    case 10: // a closed helmet with a dark visor
        pt.blob(hairCover([](V3) { return true; }, 1.15), shade(Green, lit));
        if (faceSeen) pt.line(onHead(0.9, -0.6, 0.1, 1.1), onHead(0.9, 0.6, 0.1, 1.1), 1.6, 0x000000, 0.85);
        break;
    default: { // a soft cap with a peak
        pt.blob(hairCover([](V3 d) { return d.f < -0.4 && d.u > -0.3; }, 1.04), hair);
        pt.blob(hairCover([](V3 d) { return d.u > 0.3; }, 1.12), shade(Green, lit));
        const V3 peak = c + s.headDir({headRadius * 1.6, 0, headRadius * 0.35});
        pt.blob({onHead(0.8, -0.55, 0.35, 1.1), onHead(0.8, 0.55, 0.35, 1.1), peak}, shade(Green, mid), 0.5);
        break;
    }
    }
}

void paintBackHair(FigurePainter& pt, const FigureSkeleton& s, int type) {
    const V3 c = s.headCentre();
    const Fill hair = shade(Blue, mid);
    if (type == 1) {
        // falls to the shoulders behind the head: the back of the skull and a rounded fall
        std::vector<V3> pts;
        // Two arcs from side to side, one over the skull and one at the shoulders. Halfway, at t =
        // pi / 2, they give {-4.6, 0, 5.0} and {-4.8, 0, -7.8}; at the ends they come forward to
        // -2.2 and -3.2.
        for (int i = 0; i <= 8; ++i) {
            const double t = std::numbers::pi * i / 8;
            pts.push_back(c + s.headDir({-2.2 - 2.4 * std::sin(t), 5.0 * std::cos(t), 1.4 + 3.6 * std::sin(t)}));
            pts.push_back(c + s.headDir({-3.2 - 1.6 * std::sin(t), 4.6 * std::cos(t), -7.0 - 0.8 * std::sin(t)}));
        }
        pt.blob(pts, hair);
    } else {
        // a tail tied at the back
        const V3 knot = c + s.headDir({-headRadius * 0.95, 0, 0.6});
        pt.rod(knot, knot + s.headDir({-2.2, 0, -7.5}), 1.9, 1.0, hair);
        pt.dot(knot, 1.2, shade(Blue, dark));
    }
}

// No depth test is made here: on a head turned away the beard is drawn all the same, and the head
// can hide it only if painted afterwards.
void paintBeard(FigurePainter& pt, const FigureSkeleton& s, int type) {
    const V3 c = s.headCentre();
    auto onFace = [&](double f, double r, double u, double scale = 1.06) {
        return c + s.headDir(unit({f, r, u}) * (headRadius * scale));
    };
    const Fill beard = shade(Blue, lit);
    switch (type) {
    case 1: // moustache
        pt.blob({onFace(1, -0.45, -0.35), onFace(1, 0.45, -0.35), onFace(1, 0, -0.22, 1.12), onFace(1, -0.5, -0.5),
                 onFace(1, 0.5, -0.5)},
                beard, 0.4);
        break;
    case 2: // full beard along the jaw
        pt.blob({onFace(0.6, -0.8, -0.3), onFace(0.6, 0.8, -0.3), onFace(1, -0.5, -0.3), onFace(1, 0.5, -0.3),
                 onFace(0.9, 0, -0.95, 1.2), onFace(0.7, -0.6, -0.8, 1.1), onFace(0.7, 0.6, -0.8, 1.1)},
                beard, 0.5);
        break;
    case 3: // chin tuft
        pt.blob({onFace(1, -0.4, -0.5), onFace(1, 0.4, -0.5), onFace(0.9, 0, -1.1, 1.4)}, beard, 0.4);
        break;
    default: // long beard down to the chest
        // The chest point does not go through onFace, because that would pull it back to the face;
        // it lies 2.3 head radii below the centre.
        pt.blob({onFace(0.6, -0.8, -0.3), onFace(0.6, 0.8, -0.3), onFace(1, -0.5, -0.3), onFace(1, 0.5, -0.3),
                 c + s.headDir({headRadius * 0.9, 0, -headRadius * 2.3}), onFace(0.7, -0.6, -0.8, 1.1),
                 onFace(0.7, 0.6, -0.8, 1.1)},
                beard, 0.5);
        break;
    }
}

void paintShoulderPlates(FigurePainter& pt, const FigureSkeleton& s) {
    for (double side : {-1.0, 1.0}) {
        const V3 top = s.shoulder(side) + s.chestDir({0, side * 0.6, 0.8});
        std::vector<V3> plate;
        for (int i = 0; i < 12; ++i) {
            // The outward part runs from 0 to 2.1 and takes the sign of side, so the plate grows
            // away from the body on both shoulders: at sin(t) = 1 it is 2.1 out and 1.4 up, at
            // sin(t) = -1 it is 0 out and 1.4 down.
            const double t = 2 * std::numbers::pi * i / 12;
            plate.push_back(top +
                            s.chestDir({2.8 * std::cos(t), side * 1.5 * (1 + std::sin(t)) * 0.7, 1.4 * std::sin(t)}));
        }
        pt.blob(plate, shade(Green, pt.view.depth(s.chestDir({0, side, 0})) > 0 ? lit : mid));
    }
}

void paintLegs(FigurePainter& pt, const FigureSkeleton& s, int type) {
    const bool woman = type == 2;
    // pelvis
    std::vector<V3> seat;
    for (int i = 0; i < 10; ++i) {
        const double t = 2 * std::numbers::pi * i / 10;
        const double w = woman ? 4.6 : 4.2;
        seat.push_back(s.world(s.pelvis + V3{2.4 * std::cos(t), w * std::sin(t), 2.5}));
        seat.push_back(s.world(s.pelvis + V3{2.3 * std::cos(t), (w - 0.8) * std::sin(t), -2.2}));
    }
    const auto order = sidesByDepth(pt.view, s);
    for (std::size_t k = 0; k < 2; ++k) {
        const double side = order[k];
        const FigureSkeleton::Leg g = s.leg(side);
        const double level = k == 0 ? mid : lit;
        const double thick = woman ? 2.1 : 2.3;
        // The two rods share their radius at the knee so that no step shows: a thickness of 2.3
        // gives 2.6 at the hip, 2.1 at the knee on both rods and 1.7 at the ankle.
        pt.rod(g.hip, g.knee, thick + 0.3, thick - 0.2, shade(Blue, level));
        pt.rod(g.knee, g.ankle, thick - 0.2, woman ? 1.3 : 1.7, shade(Blue, level));
        if (woman) pt.rod(g.ankle + (g.knee - g.ankle) * 0.12, g.ankle, 1.0, 1.0, shade(Red, level), 0.4);
        pt.rod(g.ankle + V3{-0.6, 0, -0.3}, g.toe, 1.5, 1.1, shade(Green, level));
        // The pelvis goes between the legs in paint order: over the far thigh, under the near one.
        if (k == 0) pt.blob(seat, shade(Blue, lit));
    }
}

void paintArm(FigurePainter& pt, const FigureSkeleton& s, const FigureSkeleton::Arm& a, bool upper, int type, bool left,
              bool holdsThrown) {
    const double side = left ? -1 : 1;
    const bool near = pt.view.depth(s.chestDir({0, side, 0})) > 0;
    const double level = near ? lit : mid;
    if (upper) {
        // The sleeve ends at cuff: at the elbow for type 2, halfway for the others, whose red arm
        // is painted first and shows below it.
        const V3 cuff = a.shoulder + (a.elbow - a.shoulder) * (type == 2 ? 1.0 : 0.5);
        if (type != 2) pt.rod(a.shoulder, a.elbow, 1.9, 1.5, shade(Red, level));
        pt.rod(a.shoulder, cuff, 2.2, type == 2 ? 1.7 : 1.9, shade(Blue, level));
        return;
    }
    // forearm and hand
    const double thick = type == 3 ? 1.8 : 1.45;
    pt.rod(a.elbow, a.wrist, thick, thick - 0.25, shade(Blue, level));
    pt.disc(a.hand, 1.55, shade(Red, level));
    // The band runs from 28 to 8 percent of the way from wrist to elbow, and its half width
    // exceeds the forearm's, so it stands out at both edges.
    if (type == 2)
        pt.band(a.wrist + (a.elbow - a.wrist) * 0.28, a.wrist + (a.elbow - a.wrist) * 0.08, thick + 0.15,
                shade(Green, lit));
    // something to throw has no weapon picture: the hand shows it, dark as it stays in any tint
    if (holdsThrown) pt.disc(a.hand + unit(a.hand - a.wrist) * 1.2, 1.45, 0x000000, 0);
}

void paintShadow(FigurePainter& pt, const FigureSkeleton& s) {
    // the figure's foot print, stretched along the body when it lies down
    const V3 head = s.chest({0, 0, neckTop + headRadius});
    // Dropping the height leaves the spot below the head. When the head is above the feet the two
    // rings nearly merge into one; lying with head.f = 20 they centre on 0 and 18, and the hull
    // stretches from -5 to 22.
    const V3 ground{head.f, head.r, 0};
    std::vector<V3> pts;
    for (int i = 0; i < 16; ++i) {
        const double t = 2 * std::numbers::pi * i / 16;
        pts.push_back({5 * std::cos(t), 5 * std::sin(t), 0});
        pts.push_back(V3{ground.f * 0.9, ground.r * 0.9, 0} + V3{4 * std::cos(t), 4 * std::sin(t), 0});
    }
    std::vector<P2> flat;
    for (const V3& p : pts) flat.push_back(pt.view.at(p));
    pt.polygon(hull(flat), 0x000000, 0, 0.35);
}

} // namespace q2::figures
