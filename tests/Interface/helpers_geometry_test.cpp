#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Interface/MathFunctions.h"

using q2::LineRecord;
using q2::MathFunctions;
using q2::PointRecord;

namespace {

constexpr double PI = 3.141592653589793;
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(HelpersAngles, DirectionsFollowTheirAxes) {
    struct Case {
        double x2, y2, angle, revY;
    };
    const Case cases[] = {
        {0, 1, 0, PI}, // +y: straight on for CalcAngle, south on the screen
        {1, 0, PI / 2, PI / 2}, // +x: east either way
        {0, -1, PI, 0}, // -y: north on the screen
        {-1, 0, 3 * PI / 2, 3 * PI / 2},
        {0, 0, 0, 0}, // equal points
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(MathFunctions::CalcAngle(0, 0, c.x2, c.y2), c.angle) << c.x2 << "," << c.y2;
        EXPECT_DOUBLE_EQ(MathFunctions::CalcRevYAngle(0, 0, c.x2, c.y2), c.revY) << c.x2 << "," << c.y2;
    }
    // Results stay in [0, 2pi): a direction just left of +y is near 2pi, not negative.
    const double a = MathFunctions::CalcAngle(0, 0, -1e-9, 1);
    EXPECT_GT(a, 6.28);
    EXPECT_LT(a, MathFunctions::dblPI);
}

TEST(HelpersAngles, AngleFallsBetweenHandlesTheArcThroughZero) {
    struct Case {
        double angle, from, to;
        bool expected;
    };
    const Case cases[] = {
        {0.1, 6.0, 0.5, true}, // arc through 0
        {3.0, 6.0, 0.5, false},
        {1.0, 0.5, 2.0, true},
        {0.5, 0.5, 2.0, true}, // ends included
        {1.0, 1.0, 1.0, false}, // empty arc, even at its own point
        {5.0, 1.0, 1.0, false},
        {2 * PI, 0, 1, false}, // 2pi stays 2pi, it is not 0
        {0.0, 6.0, 2 * PI, false}, // ... and 0 is not 2pi
        {-0.1, 6.0, 0.5, true}, // wrapped into the turn first
        {0.1 + 4 * PI, 6.0, 0.5, true},
        {1e300, 0, 1, false}, // huge angles end (no endless wrapping)
        {inf, 0, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MathFunctions::AngleFallsBetween(c.angle, c.from, c.to), c.expected)
            << c.angle << " in " << c.from << ".." << c.to;
}

TEST(HelpersAngles, AngleDifferenceWrapsIntoHalfTurns) {
    EXPECT_NEAR(MathFunctions::AngleDifference(350, 10, true), 20, 1e-9);
    EXPECT_NEAR(MathFunctions::AngleDifference(10, 350, true), -20, 1e-9);
    EXPECT_NEAR(MathFunctions::AngleDifference(0, 3 * PI / 2), -PI / 2, 1e-12);
    EXPECT_DOUBLE_EQ(MathFunctions::AngleDifference(0, PI), PI); // exactly pi stays
    EXPECT_DOUBLE_EQ(MathFunctions::AngleDifference(PI, 0), -PI); // and -pi too
    EXPECT_NEAR(MathFunctions::AngleDifference(0, 1e12), std::remainder(1e12, 2 * PI), 1e-3);
    EXPECT_TRUE(std::isnan(MathFunctions::AngleDifference(0, inf)));
}

TEST(HelpersTriangles, SidesGiveAngles) {
    const q2::TriangleAngles t = MathFunctions::TriangleSSS(3, 4, 5);
    EXPECT_NEAR(t.C, PI / 2, 1e-12);
    EXPECT_NEAR(t.A, 0.6435, 1e-4);
    EXPECT_NEAR(t.B, 0.9273, 1e-4);
    const q2::TriangleAngles none = MathFunctions::TriangleSSS(1, 1, 5);
    EXPECT_TRUE(std::isnan(none.C));
}

TEST(HelpersTriangles, PointInTriangleEdgeRules) {
    const PointRecord a{0, 0}, b{4, 0}, c{0, 4};
    struct Case {
        PointRecord p;
        bool inside;
    };
    const Case cases[] = {
        {{1, 1}, true}, // inside
        {{4.0 / 3, 4.0 / 3}, true}, // centroid
        {{0, 0}, false}, // corner
        {{2, 0}, false}, // on an edge
        {{2, 2}, false}, // on the slanted edge
        {{3, 3}, false}, // outside
        {{-1, 1}, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(MathFunctions::PointInTriangle(k.p, a, b, c), k.inside) << k.p.x << "," << k.p.y;
        EXPECT_EQ(MathFunctions::PointInTriangle(k.p, a, c, b), k.inside) << "other winding";
    }
    // Corners on one line: every point of that line is inside, others are not.
    const PointRecord l1{0, 0}, l2{1, 1}, l3{2, 2};
    EXPECT_TRUE(MathFunctions::PointInTriangle(PointRecord{5, 5}, l1, l2, l3));
    EXPECT_FALSE(MathFunctions::PointInTriangle(PointRecord{5, 4}, l1, l2, l3));
}

TEST(HelpersDistances, PlaneAndSpace) {
    struct P3 {
        double x, y, z;
    };
    EXPECT_DOUBLE_EQ(MathFunctions::CalcDistance(0, 0, 3, 4), 5);
    EXPECT_DOUBLE_EQ(MathFunctions::CalcDistance3D(P3{0, 0, 0}, P3{1, 2, 2}), 3);
    EXPECT_DOUBLE_EQ(MathFunctions::CalcDistance3D(0, 0, 0, 1, 2, 2), 3);
    EXPECT_DOUBLE_EQ(MathFunctions::CalcDistance3D(3, 4), 5); // the rest defaults to 0
}

TEST(HelpersLines, FormsOfLines) {
    const LineRecord vertical = MathFunctions::co2ab(2, 1, 2, 5);
    ASSERT_TRUE(vertical.isVertical());
    EXPECT_EQ(*vertical.x, 2);
    EXPECT_TRUE(MathFunctions::co2ab(1, 1, 1, 1).isVertical()); // two equal points

    const LineRecord sloped = MathFunctions::co2ab(0, 1, 2, 5);
    ASSERT_FALSE(sloped.isVertical());
    EXPECT_DOUBLE_EQ(sloped.a, 2);
    EXPECT_DOUBLE_EQ(sloped.b, 1);

    EXPECT_TRUE(MathFunctions::ang2ab(3, 0, 0).isVertical());
    EXPECT_TRUE(MathFunctions::ang2ab(3, 0, PI).isVertical());
    const LineRecord steep = MathFunctions::ang2ab(3, 0, 2 * PI); // not the vertical form
    EXPECT_FALSE(steep.isVertical());
    EXPECT_GT(std::fabs(steep.a), 1e14);
    const LineRecord diagonal = MathFunctions::ang2ab(1, 1, PI / 4); // slope cos/sin
    EXPECT_NEAR(diagonal.a, 1, 1e-12);
    EXPECT_NEAR(diagonal.b, 0, 1e-12);
}

TEST(HelpersLines, LineHitsLine) {
    struct Case {
        LineRecord l1, l2;
        double x, y;
    };
    const Case cases[] = {
        {LineRecord::vertical(1), LineRecord::vertical(4), inf, inf}, // both vertical
        {LineRecord::sloped(2, 1), LineRecord::sloped(2, 5), inf, inf}, // parallel
        {LineRecord::sloped(2, 1), LineRecord::sloped(2, 1), inf, inf}, // coincident
        {LineRecord::sloped(0, 0), LineRecord::vertical(3), 3, 0},
        {LineRecord::vertical(3), LineRecord::sloped(0, 0), 3, 0},
        {LineRecord::sloped(1, 0), LineRecord::sloped(-1, 2), 1, 1},
        {LineRecord::sloped(0, 2), LineRecord::sloped(1, 0), 2, 2}, // first slope 0
        {LineRecord::sloped(1, 0), LineRecord::sloped(0, 2), 2, 2}, // second slope 0
        {LineRecord::sloped(1.0 / 3, 0), LineRecord::vertical(1), 1, 0.333333333}, // nine decimals
    };
    for (const Case& c : cases) {
        const PointRecord p = MathFunctions::LineHitsLine(c.l1, c.l2);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

TEST(HelpersLines, SegmentsMeetInsideBothBoxes) {
    struct Case {
        double s[8];
        bool hits;
        double x, y;
    };
    const Case cases[] = {
        {{0, 0, 2, 2, 0, 2, 2, 0}, true, 1, 1}, // crossing
        {{0, 0, 1, 1, 1, 1, 2, 0}, true, 1, 1}, // only an end point shared
        {{0, 0, 2, 2, 1, 1, 3, 3}, false, 0, 0}, // collinear overlapping
        {{0, 0, 0, 2, 0, 1, 0, 3}, false, 0, 0}, // collinear vertical
        {{0, 0, 1, 1, 2, 0, 3, -1}, false, 0, 0}, // lines meet outside the segments
        {{1, -1, 1, 1, 0, 0, 2, 0}, true, 1, 0}, // vertical against horizontal
    };
    for (const Case& c : cases) {
        const auto p =
            MathFunctions::SegmentHitsSegment(c.s[0], c.s[1], c.s[2], c.s[3], c.s[4], c.s[5], c.s[6], c.s[7]);
        ASSERT_EQ(p.has_value(), c.hits) << c.s[0] << "," << c.s[1] << " " << c.s[4] << "," << c.s[5];
        if (p) {
            EXPECT_EQ(p->x, c.x);
            EXPECT_EQ(p->y, c.y);
        }
    }
}

TEST(HelpersLines, LineHitsSegmentComparesWithUnroundedEnds) {
    const auto hit = MathFunctions::LineHitsSegment(LineRecord::sloped(0, 1), 2, 0, 2, 5);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->x, 2);
    EXPECT_EQ(hit->y, 1);
    EXPECT_FALSE(MathFunctions::LineHitsSegment(LineRecord::sloped(0, 9), 2, 0, 2, 5).has_value());
    // A vertical segment at x with more than nine decimals: the rounded hit lies beside it.
    EXPECT_FALSE(
        MathFunctions::LineHitsSegment(LineRecord::sloped(0, 1), 0.1234567891234, 0, 0.1234567891234, 5).has_value());
    // Parallel: infinite point, no hit.
    EXPECT_FALSE(MathFunctions::LineHitsSegment(LineRecord::sloped(1, 0), 0, 1, 1, 2).has_value());
}

TEST(HelpersLogic, IsBetweenAndXor) {
    EXPECT_TRUE(MathFunctions::isBetween(5, 10, 5));
    EXPECT_TRUE(MathFunctions::isBetween(4, 5, 10, ">=<", 1));
    EXPECT_FALSE(MathFunctions::isBetween(3.9, 5, 10, ">=<", 1));
    EXPECT_TRUE(MathFunctions::isBetween(10, 5, 10, "><")); // always inclusive
    EXPECT_FALSE(MathFunctions::isBetween(std::nan(""), 5, 10));

    EXPECT_TRUE(MathFunctions::XOR(true, false));
    EXPECT_FALSE(MathFunctions::XOR(true, true));
    EXPECT_FALSE(MathFunctions::XOR(0, std::nan(""))); // NaN is false, like 0
    EXPECT_TRUE(MathFunctions::XOR(2.5, 0));
    EXPECT_TRUE(MathFunctions::XOR(std::string("x"), std::string()));
    EXPECT_FALSE(MathFunctions::XOR(std::optional<double>(), 0));
}

} // namespace
