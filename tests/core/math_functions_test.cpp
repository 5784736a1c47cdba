/*
 * Pins down the results and sign conventions of the geometry functions with points small enough to
 * check by hand. Angles, offsets, intersections and arcs are compared with exact or near values,
 * and degenerate input must end in a MorvError or in a fixed fallback value. For arcs a positive
 * sweep runs clockwise and a negative one counter-clockwise, and the arc tests depend on this.
 */
#include "core/math_functions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/tracer.h"

using namespace morv;

namespace {
Point3 P(double x, double y) { return Point3{x, y, 0}; }
}  // namespace

TEST(MathFunctions, AnglesAndConversions) {
    EXPECT_DOUBLE_EQ(Arcsin(1), 1.570796326794895);
    EXPECT_DOUBLE_EQ(Arcsin(-1), -1.570796326794895);
    EXPECT_DOUBLE_EQ(Arcsin(0), 0);
    EXPECT_NEAR(Arcsin(0.5), 0.5235987755982988, 1e-15);
    EXPECT_DOUBLE_EQ(DtR(180), 3.14159265358979);
    EXPECT_DOUBLE_EQ(RtD(3.14159265358979), 180);
    EXPECT_DOUBLE_EQ(ATan2(0, 0), kPi / 2);
    EXPECT_DOUBLE_EQ(ATan2(0, -1), kPi);
    EXPECT_DOUBLE_EQ(ATan2(-0.0, -1), kPi);  // negative zero is not negative
    EXPECT_DOUBLE_EQ(ATan2(-1, 0), -kPi / 2);
    struct Case {
        double cx, cy, want;
    };
    // The vertex is the origin and the first arm points along +X, so the result is the signed turn
    // to (cx, cy). Counter-clockwise is positive, and straight back gives 180, not -180.
    for (Case c : {Case{0, 1, 90}, Case{0, -1, -90}, Case{-1, 0, 180}, Case{1, 1, 45}})
        EXPECT_NEAR(GetAngle(1, 0, 0, 0, c.cx, c.cy), c.want, 1e-9) << c.cx << "," << c.cy;
    EXPECT_DOUBLE_EQ(GetAngle(0, 0, 0, 0, 1, 1), 90);  // degenerate vertex
    // Here the angle is that of the first point seen from the second, counted from 0 up to 360:
    // straight down is 270, not -90.
    EXPECT_NEAR(GetAbsAngle(P(0, -1), P(0, 0)), 270, 1e-9);
    EXPECT_NEAR(GetAbsAngle(P(-1, 0), P(0, 0)), 180, 1e-9);
    EXPECT_NEAR(GetAbsAngle(P(3, 3), P(3, 3)), 90, 1e-9);
    EXPECT_DOUBLE_EQ(Distance(P(0, 0), P(3, 4)), 5);
}

TEST(MathFunctions, DegenerateInputIsReported) {
    EXPECT_THROW(Arcsin(1.5), MorvError);
    EXPECT_THROW(PointOffset(P(1, 1), P(1, 1), 2), MorvError);
    EXPECT_THROW(AxelOffset(P(1, 1), P(1, 1), 2), MorvError);
    // The quotient 1e308 / 1e-17 would be 1e325, more than a double can hold.
    EXPECT_THROW(ATan2(1e308, 1e-17), MorvError);
    EXPECT_THROW(Distance(P(std::nan(""), 0), P(0, 0)), MorvError);
    try {
        // Puts a name on the trace before the failing call, so the error must carry two entries:
        // this one at index 0 and the function that failed at index 1.
        MORV_TRACE("Caller");
        PointOffset(P(0, 0), P(0, 0), 1);
    } catch (const MorvError& e) {
        EXPECT_EQ(e.Number(), err::Overflow);
        ASSERT_EQ(e.Stack().size(), 2u);
        EXPECT_STREQ(e.Stack()[1], "PointOffset");
    }
    EXPECT_EQ(ErrH.Count(), 0);
}

TEST(MathFunctions, Offsets) {
    // The line runs along +X, so a positive offset moves its first point to the right of the
    // direction, to y = -2, and a negative one to the left.
    EXPECT_EQ(PointOffset(P(0, 0), P(10, 0), 2), P(0, -2));
    EXPECT_EQ(PointOffset(P(0, 0), P(10, 0), -2), P(0, 2));
    // AxelOffset moves the first point along the line itself, here 2 towards the second point.
    EXPECT_EQ(AxelOffset(P(0, 0), P(10, 0), 2), P(2, 0));
    EXPECT_EQ(LineMidPoint(P(0, 0), P(3, 5)), P(1.5, 2.5));
    // A sweep of 90 runs clockwise from (1, 0), so the middle lies at -45 degrees, where x is
    // 0.707 and y is -0.707.
    Point3 m = ArcMidPoint(P(1, 0), P(0, 0), 90);
    EXPECT_NEAR(m.x, 0.70710678, 1e-7);
    EXPECT_NEAR(m.y, -0.70710678, 1e-7);
    m = ArcMidPoint(P(1, 0), P(0, 0), -90);
    EXPECT_NEAR(m.x, 0.70710678, 1e-7);
    EXPECT_NEAR(m.y, 0.70710678, 1e-7);
    m = ArcMidPoint(P(1, 0), P(0, 0), 360);
    EXPECT_NEAR(m.x, -1, 1e-12);
    EXPECT_NEAR(m.y, 0, 1e-12);
}

TEST(MathFunctions, SegmentsIntersect) {
    struct Case {
        double x1, y1, x2, y2, x3, y3, x4, y4;
        int want;
        // The point expected in out. -99 is the value out starts with, so it marks the case in
        // which the call must leave out untouched.
        double px, py;
    };
    const Case cases[] = {
        {0, 0, 10, 10, 0, 10, 10, 0, 1, 5, 5},            // crossing interiors
        {0, 0, 10, 0, 10, 0, 10, 5, 1, 10, 0},            // touching at an end point
        {0, 0, 5, 0, 5, 0, 10, 0, 1, 5, 0},               // collinear, end meets start
        {0, 0, 5, 0, 0, 0, 10, 0, 0, -99, -99},           // collinear, same start
        {0, 0, 1, 0, 5, -1, 5, 1, 0, 5, 0},               // lines meet outside: point still written
        {0, 0, 1, 1, 0.3, 0.7, 0.7, 0.3, 1, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        Point3 out{-99, -99, 0};
        EXPECT_EQ(SegmentsIntersect(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, out), c.want);
        EXPECT_NEAR(out.x, c.px, 1e-12);
        EXPECT_NEAR(out.y, c.py, 1e-12);
    }
}

TEST(MathFunctions, LineArcAndPointOnArc) {
    Point3 a, b;
    // Full circle of radius 1 about the origin.
    EXPECT_EQ(FindLineArcIntersects(P(0, 0), P(1, 0), P(1, 0), 360, P(-2, 0), P(2, 0), a, b), 2);
    // The crossing nearer the second point of the line comes first: the line runs from x = -2 to x
    // = 2, so a is at 1 and b at -1.
    EXPECT_NEAR(a.x, 1, 1e-9);
    EXPECT_NEAR(b.x, -1, 1e-9);
    // The line y = 1 only touches the circle, so rounding may yield one crossing or none, but not
    // two.
    EXPECT_LE(FindLineArcIntersects(P(0, 0), P(1, 0), P(1, 0), 360, P(-2, 1), P(2, 1), a, b), 1);
    EXPECT_EQ(FindLineArcIntersects(P(0, 0), P(1, 0), P(1, 0), 360, P(0, 0), P(0, 0), a, b), 0);
    // Quarter arc (1,0) -> (0,1) counter-clockwise: only the +Y crossing lies on it.
    EXPECT_EQ(FindLineArcIntersects(P(0, 0), P(1, 0), P(0, 1), -90, P(0, -2), P(0, 2), a, b), 1);
    EXPECT_NEAR(a.y, 1, 1e-9);

    EXPECT_TRUE(PointOnArc(P(0, 0), P(1, 0), P(0, -1), 90, P(0.7071067811865476, -0.7071067811865476)));
    // The point is on the circle but outside the clockwise quarter from (1, 0) to (0, -1).
    EXPECT_FALSE(PointOnArc(P(0, 0), P(1, 0), P(0, -1), 90, P(0, 1)));
    EXPECT_TRUE(PointOnArc(P(0, 0), P(1, 0), P(0, 1), -90, P(0.6, 0.8)));
    EXPECT_FALSE(PointOnArc(P(0, 0), P(1, 0), P(0, 1), -90, P(0.6, -0.8)));
    // Its own end point passes even where the angle test would not.
    EXPECT_TRUE(PointOnArc(P(0, 0), P(1, 0), P(5, 5), 10, P(5, 5)));
    EXPECT_TRUE(PointOnArc(P(0, 0), P(1, 0), P(1, 0), -360, P(-1, 0)));
    // Clockwise arc across +X: from 45 degrees down to -45 degrees.
    EXPECT_TRUE(PointOnArc(P(0, 0), P(0.7071067811865476, 0.7071067811865476), P(0.7, -0.7), 90, P(1, 0)));
}

TEST(MathFunctions, FixedPoint) {
    FIXED one = DoubleToFixed(1.0);
    EXPECT_EQ(one.value, 1);
    EXPECT_EQ(one.fract, 0);
    FIXED half = DoubleToFixed(-0.5);
    EXPECT_EQ(half.value, -1);
    // The whole part is rounded down and the fraction counts 65536ths upwards from it: -0.5 = -1 +
    // 32768 / 65536.
    EXPECT_EQ(half.fract, 32768);
    EXPECT_DOUBLE_EQ(FixedToDouble(half), -0.5);
    EXPECT_EQ(RotationMat2(DegToRadSingle(0)), IdentityMat2());
}
