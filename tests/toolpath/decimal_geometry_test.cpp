#include "toolpath/decimal_geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/math_functions.h"

using namespace morv;

namespace {

Decimal D(const char* s) { return Decimal::Parse(s); }

ProfileElement Line(double x1, double y1, double x2, double y2) {
    ProfileElement e;
    e.cut = true;
    e.isline = true;
    e.seg = {{x1, y1}, {x2, y2}};
    return e;
}


}  // namespace

TEST(DecimalGeometry, ArcTangentFollowsItsSteps) {
    EXPECT_EQ(DecATan2(0, 0).ToString(), "1.5707963267949");
    EXPECT_EQ(DecATan2(0, -1).ToString(), "3.14159265358979");
    EXPECT_EQ(DecATan2(-1, -1).ToString(), "-2.356194490192342");
    EXPECT_EQ(DecATan2(5, D("0.0000000000000000001")), DecATan2(0, 0));  // no division
    EXPECT_EQ(DecATan2(-5, 0).ToString(), "-1.5707963267949");
    EXPECT_EQ(DecATan2(1, 1).ToString(), "0.785398163397448");
    // 1e-18 itself is not below the limit: the quotient is taken.
    EXPECT_EQ(DecATan2(1, D("0.000000000000000001")).ToString(), "1.5707963267949");
}

TEST(DecimalGeometry, Angles) {
    // Counter-clockwise positive, in (-180, 180].
    EXPECT_NEAR(DecGetAngle(1, 0, 0, 0, 0, 1).ToDouble(), 90, 1e-12);
    EXPECT_NEAR(DecGetAngle(1, 0, 0, 0, 0, -1).ToDouble(), -90, 1e-12);
    EXPECT_NEAR(DecGetAngle(1, 0, 0, 0, -1, 0).ToDouble(), 180, 1e-12);
    EXPECT_NEAR(DecGetAngle(1, 0, 0, 0, 1, 1).ToDouble(), 45, 1e-12);
    EXPECT_EQ(DecGetAngle(2, 2, 2, 2, 5, 7).ToString(), "90.00000000000031799021159976");  // B = A

    EXPECT_NEAR(DecGetAbsAngle(0, -1, 0, 0), 270, 1e-12);
    EXPECT_NEAR(DecGetAbsAngle(-1, 0, 0, 0), 180, 1e-12);
    EXPECT_NEAR(DecGetAbsAngle(3, 4, 2, 3), 45, 1e-12);
    EXPECT_EQ(DecGetAbsAngle(5, 5, 5, 5), 90.00000000000031);  // P = O: just above 90
    EXPECT_EQ(DecGetAbsAngle(1, 0, 0, 0), 0);
    const double tiny = DecGetAbsAngle(1, D("-0.0000000000000000000000000001"), 0, 0);
    EXPECT_TRUE(tiny == 360 || tiny > 359.999999) << tiny;

    EXPECT_EQ(DecDotProduct(3, 0, 1, 1, 1, 4), -3);  // (2,-1) . (0,3)
    EXPECT_EQ(DecCrossProductLength(2, 1, 1, 1, 1, 2), 1);  // C counter-clockwise from A seen from B
    EXPECT_EQ(DecCrossProductLength(1, 2, 1, 1, 2, 1), -1);
}

TEST(DecimalGeometry, PointsEqualAtDecimals) {
    struct Case {
        const char* a;
        const char* b;
        int decimals;
        bool equal;
    };
    // Near the bounds: apart by less than a unit yet rounded apart, apart by
    // a unit where the doubles cannot tell, halves to even, tiny units.
    const Case cases[] = {
        {"0.0000000004", "0.0000000006", 9, false},
        {"0.0000000004", "0.0000000005", 9, true},
        {"0.0000000015", "0.0000000025", 9, true},
        {"1000000000000.0000000004", "1000000000000.0000000014", 9, false},
        {"1000000000000.0000000004", "1000000000000.0000000005", 9, true},
        {"123.456", "123.4560000", 10, true},
        {"-2.5", "-1.5", 0, true},
        {"-2.5", "-3.5", 0, false},
        {"0.0000000000000000000000000001", "0.0000000000000000000000000002", 28, false},
        {"0.0000000000000000000000000001", "0.0000000000000000000000000002", 27, true},
        {"5", "5.000000001", 8, true},
        {"5", "5.00000002", 8, false},
        // Either side of zero, scales far apart, and too far apart to align.
        {"-0.0000000004", "0.0000000004", 9, true},
        {"0.5", "-0.5", 0, true},
        {"0.6", "-0.5", 0, false},
        {"7", "7.0000000000000000000004", 21, true},
        {"7", "7.0000000000000000000006", 21, false},
        {"7922816251426433759354395033.5", "0.00000000001", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecEqualAt({D(c.a), 0}, {D(c.b), 0}, c.decimals), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(DecEqualAt({7, D(c.b)}, {7, D(c.a)}, c.decimals), c.equal) << c.a << " " << c.b;
    }
}

// DecGetAngle decides most angles in wider double arithmetic and takes the
// exact steps where that cannot be sure; either way the result must be the
// exact steps' own, digit for digit, and fail where they fail.
static void ExpectAnglesAreTheExactStepsOwn(Decimal (*angle)(Decimal, Decimal, Decimal, Decimal, Decimal, Decimal)) {
    const auto exact = [](const Decimal& ax, const Decimal& ay, const Decimal& bx, const Decimal& by,
                          const Decimal& cx, const Decimal& cy) {
        return DecATan2(DecCrossProductLength(ax, ay, bx, by, cx, cy), DecDotProduct(ax, ay, bx, by, cx, cy)) *
               Decimal(kRadToDeg);
    };
    const auto same = [&](const Decimal& ax, const Decimal& ay, const Decimal& bx, const Decimal& by,
                          const Decimal& cx, const Decimal& cy) {
        std::optional<Decimal> want, got;
        int wantError = 0, gotError = 0;
        try {
            want = exact(ax, ay, bx, by, cx, cy);
        } catch (const MorvError& e) {
            wantError = e.Number();
        }
        try {
            got = angle(ax, ay, bx, by, cx, cy);
        } catch (const MorvError& e) {
            gotError = e.Number();
        }
        const std::string what = ax.ToString() + " " + ay.ToString() + " " + bx.ToString() + " " + by.ToString() +
                                 " " + cx.ToString() + " " + cy.ToString();
        EXPECT_EQ(gotError, wantError) << what;
        if (want && got) {
            EXPECT_TRUE(got->Identical(*want)) << what << ": " << got->ToString() << " " << want->ToString();
        }
    };
    // From (1,0) about the origin to (x, y): dot x, cross y.
    const struct {
        const char* x;
        const char* y;
    } cases[] = {
        // Quotients halfway between two doubles (2^38 + 2^-15), too near
        // halfway to tell, and near but clearly above and below.
        {"0.0000000001", "27.4877906944000030517578125"},
        {"0.0000000001", "27.4877906944000030517578126"},
        {"0.0000000001", "27.4877906944000040517578125"},
        {"-0.0000000001", "-27.4877906944000020517578125"},
        {"0.000000000000000001", "1"},           // dot at the limit 1e-18, a hair below and above
        {"0.0000000000000000009999999999", "-1"},
        {"-0.0000000000000000010000000001", "1"},
        {"0.00000000000000000099999", "1"},      // clearly below and above
        {"-0.00000000000000000100001", "-1"},
        {"3", "0.00000000000000000001"},         // a quotient with few digits at 28 decimals
        {"-3", "-0.0000000000000000000000000001"},
        {"0", "0"},
        {"123456789.3456789", "-98765432.87654321"},
        {"123456789012.3456789", "-98765432109.87654321"},
        {"12345678901234", "1"},                 // beyond the sizes decided in double
        {"1000000000000000", "1000000000000000"},  // products beyond the Decimal range
    };
    for (const auto& c : cases) same(1, 0, 0, 0, D(c.x), D(c.y));
    // A start or centre too far out for wide arithmetic (8.5e9 and beyond).
    same(D("9000000000.5"), 1, 0, 0, 1, 2);
    same(1, 0, D("-9000000000"), 0, 0, 1);
    // Right angles whose dot cancels exactly (with products of one scale
    // and of two), straight and reversed joins.
    same(D("1.1"), D("1.1"), 0, 0, D("1.1"), D("-1.1"));
    same(D("1.10"), D("1.1"), 0, 0, D("1.1"), D("-1.1"));
    same(D("2.234567890123456789012345678"), D("3.718281828459045235360287471"), 1, 1,
         D("3.718281828459045235360287471"), D("-0.234567890123456789012345678"));
    same(D("5.123456789012345678901234567"), D("1.3"), 1, 1, D("9.246913578024691357802469134"), D("1.6"));
    same(1, 1, 0, 0, -3, -3);
    // Points of the kind the offsets make: 28 digits, all directions, angles
    // near 0, 90 and 180 degrees, and exactly 90 and 180 degrees.
    std::mt19937_64 random(20261214);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int i = 0; i < 500; ++i) {
        const Decimal bx(500 * unit(random)), by(500 * unit(random));
        const Decimal a = Decimal(100 * unit(random)) / 7, b = Decimal(100 * unit(random)) / 3;
        same(bx + a, by + b, bx, by, bx + b, by - a);
        same(bx + a, by + b, bx, by, bx - a, by - b);
    }
    for (int i = 0; i < 3000; ++i) {
        const double bx = 500 * unit(random), by = 500 * unit(random), r = std::pow(10, 3 * unit(random));
        const double a = kPi * unit(random), turn = (i % 4) * kPi / 2 + std::pow(10, -10 * (unit(random) + 1));
        const Decimal third = Decimal(1) / 3;
        const Decimal ax = Decimal(bx + r * std::cos(a)) + third * Decimal(1e-12), ay = Decimal(by + r * std::sin(a));
        same(ax, ay, Decimal(bx), Decimal(by), Decimal(bx + r * std::cos(a + turn)) - third * Decimal(1e-13),
             Decimal(by + r * std::sin(a + turn)));
    }
}

// With fused multiply-add (where the processor has it) and without.
TEST(DecimalGeometry, AnglesAreTheExactStepsOwn) {
    for (const bool fused : {true, false}) {
        SCOPED_TRACE(fused ? "fused" : "plain");
        ExpectAnglesAreTheExactStepsOwn(fused ? DecGetAngle : DecGetPlainAngle);
    }
}

// The angle from one start about one centre to points, made once for the
// start and centre: the same digits.
TEST(DecimalGeometry, AnglesFromOneStartAreTheExactStepsOwn) {
    ExpectAnglesAreTheExactStepsOwn(
        +[](Decimal ax, Decimal ay, Decimal bx, Decimal by, Decimal cx, Decimal cy) {
            const DecPoint a{ax, ay}, b{bx, by};
            return DecAngleFrom(a, b).To({cx, cy});
        });
    // Several points from one start (as along an arc cut at both ends).
    const DecPoint start{D("12.3456789012345678901234"), D("-4.5")}, centre{D("2.0000000000000000000000001"), 1};
    const DecAngleFrom from(start, centre);
    for (const DecPoint& p : {DecPoint{D("-3.25"), D("7.125")}, DecPoint{D("2.5"), D("-9.3333333333333333")},
                              DecPoint{D("12.3456789012345678901234"), D("-4.5")}, centre}) {
        EXPECT_TRUE(from.To(p).Identical(DecGetAngleOf(start, centre, p))) << p.x.ToString() << " " << p.y.ToString();
    }
}

TEST(DecimalGeometry, HandOfAChain) {
    ProfileList square = {Line(0, 0, 1, 0), Line(1, 0, 1, 1), Line(1, 1, 0, 1), Line(0, 1, 0, 0)};
    EXPECT_EQ(DecCalcHand(square, osOut), -1);  // counter-clockwise
    ProfileList reversed = {Line(0, 0, 0, 1), Line(0, 1, 1, 1), Line(1, 1, 1, 0), Line(1, 0, 0, 0)};
    EXPECT_EQ(DecCalcHand(reversed, osOut), 1);
    EXPECT_EQ(DecCalcHand({Line(0, 0, 5, -3)}, osOut), 1);  // one element, whatever its shape
    EXPECT_EQ(DecCalcHand({Line(0, 0, 1, 0), Line(1, 0, 0, 0)}, osOut), 1);  // no area

    // An open chain is closed by its chord only for the left and right sides.
    ProfileList open = {Line(0, 0, 1, 0), Line(1, 0, 1, 1)};
    EXPECT_EQ(DecCalcHand(open, osOut), 1);
    EXPECT_EQ(DecCalcHand(open, osLeft), -1);
    EXPECT_EQ(DecCalcHand(open, osRight), -1);

    // Arcs count with the area between them and their chords: a circle of
    // two half arcs, and a line closed by a half circle, whose chords enclose
    // nothing.
    ProfileElement upper = Line(40, 0, 0, 0), lower = Line(0, 0, 40, 0);
    upper.isline = lower.isline = false;
    upper.center = lower.center = {20, 0};
    upper.sweep = -180;  // counter-clockwise
    lower.sweep = -180;
    EXPECT_EQ(DecCalcHand({lower, upper}, osOut), -1);
    EXPECT_EQ(DecCalcHand({Line(0, 0, 40, 0), upper}, osOut), -1);
    upper.sweep = lower.sweep = 180;
    EXPECT_EQ(DecCalcHand({lower, upper}, osOut), 1);
    // A tiny circle keeps its hand.
    ProfileElement a = Line(1e-7, 0, -1e-7, 0), b = Line(-1e-7, 0, 1e-7, 0);
    a.isline = b.isline = false;
    a.sweep = b.sweep = -180;
    EXPECT_EQ(DecCalcHand({a, b}, osIn), -1);

    // A sliver whose area lies far below the rounding of the sum in double
    // (which comes out positive here) takes the exact sum: the third point
    // lies 1e-20 to the left of the line through the first two.
    auto Segment = [](const char* x1, const char* y1, const char* x2, const char* y2) {
        ProfileElement e = Line(0, 0, 0, 0);
        e.seg = {{D(x1), D(y1)}, {D(x2), D(y2)}};
        return e;
    };
    const ProfileList sliver = {Segment("0.1", "0.2", "1000.4", "3.5"),
                                Segment("1000.4", "3.5", "2000.7", "6.80000000000000000001"),
                                Segment("2000.7", "6.80000000000000000001", "0.1", "0.2")};
    EXPECT_EQ(DecCalcHand(sliver, osOut), -1);  // counter-clockwise
    const ProfileList back = {Segment("0.1", "0.2", "2000.7", "6.80000000000000000001"),
                              Segment("2000.7", "6.80000000000000000001", "1000.4", "3.5"),
                              Segment("1000.4", "3.5", "0.1", "0.2")};
    EXPECT_EQ(DecCalcHand(back, osOut), 1);

    try {
        (void)DecCalcHand({}, osOut);
        ADD_FAILURE() << "an empty list has no hand";
    } catch (const MorvError& e) {
        EXPECT_EQ(e.Number(), err::SubscriptOutOfRange);
    }
}

TEST(DecimalGeometry, SegmentSegment) {
    Decimal ix = 7, iy = 7;
    EXPECT_EQ(DecFindSegSegIntersect(0, 0, 2, 2, 0, 2, 2, 0, ix, iy), 1);  // crossing
    EXPECT_EQ(ix, 1);
    EXPECT_EQ(iy, 1);
    EXPECT_EQ(DecFindSegSegIntersect(0, 0, 1, 0, 1, 0, 1, 5, ix, iy), 1);  // end to start: t = 1, u = 0
    EXPECT_EQ(ix, 1);
    EXPECT_EQ(iy, 0);
    // Lines crossing outside the segments: 0, but the crossing point is written.
    EXPECT_EQ(DecFindSegSegIntersect(0, 0, 1, 0, 3, -1, 3, 1, ix, iy), 0);
    EXPECT_EQ(ix, 3);
    EXPECT_EQ(iy, 0);
    EXPECT_EQ(DecFindSegSegIntersect(0, 0, 4, 0, 1, 1, 1, 3, ix, iy), 0);  // before segment 2's start
    EXPECT_EQ(ix, 1);
    // Segment 2 ending on segment 1, or a hair short of it either way.
    const Decimal hair = D("0.00000000000000000001");
    EXPECT_EQ(DecFindSegSegIntersect(0, 0, 4, 0, 1, 1, 1, 0, ix, iy), 1);
    EXPECT_EQ(DecFindSegSegIntersect(0, 0, 4, 0, 1, 1, 1, hair, ix, iy), 0);
    EXPECT_EQ(DecFindSegSegIntersect(0, 0, 4, 0, 1, 1, 1, -hair, ix, iy), 1);
    EXPECT_EQ(DecFindSegSegIntersect(0, 0, 4, 0, 1, -hair, 1, 1, ix, iy), 1);
    EXPECT_EQ(DecFindSegSegIntersect(0, 0, 4, 0, 1, hair, 1, 1, ix, iy), 0);

    // Parallel: only the second's end on the first's start or the second's
    // start on the first's end counts.
    ix = iy = 7;
    EXPECT_EQ(DecFindSegSegIntersect(0, 0, 4, 0, 1, 0, 3, 0, ix, iy), 0);  // overlapping
    EXPECT_EQ(ix, 7);
    EXPECT_EQ(DecFindSegSegIntersect(0, 0, 4, 0, 6, 0, 0, 0, ix, iy), 1);
    EXPECT_EQ(ix, 0);
    EXPECT_EQ(DecFindSegSegIntersect(0, 0, 4, 0, 4, 0, 9, 0, ix, iy), 1);
    EXPECT_EQ(ix, 4);
    ix = 7;
    EXPECT_EQ(DecFindSegSegIntersect(0, 0, 4, 0, 0, 0, 9, 0, ix, iy), 0);  // both start at 0: no
    EXPECT_EQ(ix, 7);
    EXPECT_EQ(DecFindSegSegIntersect(0, 0, 4, 0, 0, 1, 4, 1, ix, iy), 0);  // parallel apart
    // Nearly parallel, the lines crossing 1e30 along the first (beyond a
    // Decimal: the quotient overflowed): they meet nowhere, and the first's
    // start is written. Either way round.
    const Decimal rise = D("0.0000000000000000000000000001");
    EXPECT_EQ(DecFindSegSegIntersect(0, 0, 10, 0, 0, 1, 1000, 1 + rise, ix, iy), 0);
    EXPECT_EQ(ix, 0);
    EXPECT_EQ(iy, 0);
    EXPECT_EQ(DecFindSegSegIntersect(0, 1, 1000, 1 + rise, 0, 0, 10, 0, ix, iy), 0);
    EXPECT_EQ(iy, 1);
}

// The crossing point carries the digits of the formula as written, t's
// numerator and divisor taken the other way round from u's, also where every
// difference and product must be rounded (coordinates of 20 to 28 digits),
// and the count follows u and t as the formula gives them: in the last case
// u is exactly 1 although the products, rounded to 28 decimals, are 1e-18
// and their doubles put u 7e-11 beyond 1.
TEST(DecimalGeometry, SegmentSegmentPointHasTheFormulasDigits) {
    const char* coordinates[][8] = {
        {"0.1234567890123456789012345678", "-3.141592653589793238462643383", "27.18281828459045235360287471",
         "9.999999999999999999999999999", "-0.7071067811865475244008443621", "12.34567890123456789012345678",
         "31.41592653589793238462643383", "-5.000000000000000000000000001"},
        {"123456.7890123456789012345678", "-98765.43210987654321098765432", "-123456.7890123456789012345677",
         "98765.43210987654321098765433", "0.0000000000000000000000000001", "-111111.1111111111111111111111",
         "-0.0000000000000000000000000001", "111111.1111111111111111111112"},
        {"0.000000310495563195415", "-0.000000910921635430854", "0.000000310343488223405",
         "-0.00000101657503582817", "0.000000310438994635478", "-0.000000946307999061587",
         "0.000000310444635160473", "-0.000000946303657837388"},
    };
    for (const auto& c : coordinates) {
        const Decimal x1 = D(c[0]), y1 = D(c[1]), x2 = D(c[2]), y2 = D(c[3]);
        const Decimal x3 = D(c[4]), y3 = D(c[5]), x4 = D(c[6]), y4 = D(c[7]);
        const Decimal d1x = x2 - x1, d1y = y2 - y1, d2x = x4 - x3, d2y = y4 - y3;
        const Decimal u = ((x1 - x3) * d1y + (y3 - y1) * d1x) / (d1y * d2x - d1x * d2y);
        const Decimal t = ((x3 - x1) * d2y + (y1 - y3) * d2x) / (d1x * d2y - d1y * d2x);
        Decimal ix, iy;
        const bool on = u >= 0 && u <= 1 && t >= 0 && t <= 1;
        EXPECT_EQ(DecFindSegSegIntersect(x1, y1, x2, y2, x3, y3, x4, y4, ix, iy), on ? 1 : 0) << u.ToString();
        EXPECT_TRUE(ix.Identical(x1 + d1x * t)) << ix.ToString();
        EXPECT_TRUE(iy.Identical(y1 + d1y * t)) << iy.ToString();
    }
}

// Given doubles of the ends within a few units of their last place (as the
// search's shapes hold them), the crossing is the one without them, to the
// digit, and so is the count: segments crossing anywhere, within 1e-8 and
// 1e-14 of an end of either (both sides), nearly parallel ones, at sizes from
// 1e-6 to 1e6, some far from the origin, some with wide coordinates.
TEST(DecimalGeometry, SegmentSegmentWithDoublesOfTheEnds) {
    std::mt19937_64 random(80);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto nudged = [&](const Decimal& v) {
        double x = v.ToDouble();
        for (int k = static_cast<int>(random() % 7) - 3; k != 0; k += k > 0 ? -1 : 1)
            x = std::nextafter(x, k > 0 ? INFINITY : -INFINITY);
        return x;
    };
    const auto along = [&] {
        switch (random() % 5) {
            case 0: return (unit(random) - 0.5) * 2e-8;
            case 1: return 1 + (unit(random) - 0.5) * 2e-8;
            case 2: return (unit(random) - 0.5) * 2e-14;
            case 3: return unit(random) * 3 - 1;
            default: return unit(random);
        }
    };
    int met = 0;
    for (int i = 0; i < 20000; ++i) {
        const double size = std::pow(10.0, unit(random) * 12 - 6);
        const double far = random() % 3 == 0 ? 0 : std::pow(10.0, unit(random) * 8 - 2) * (unit(random) - 0.5);
        const double t = along(), u = along();
        const double px = far + size * (unit(random) - 0.5), py = far / 2 + size * (unit(random) - 0.5);
        const double a1 = unit(random) * 6.3;
        const double a2 = a1 + (random() % 2 == 0 ? (unit(random) - 0.5) * 1e-3 : unit(random) * 6.3);
        const double l1 = size * (0.01 + unit(random)), l2 = size * (0.01 + unit(random));
        const double x1 = px - t * l1 * std::cos(a1), y1 = py - t * l1 * std::sin(a1);
        const double x3 = px - u * l2 * std::cos(a2), y3 = py - u * l2 * std::sin(a2);
        std::array<Decimal, 8> e{
            Decimal(x1), Decimal(y1), Decimal(x1 + l1 * std::cos(a1)), Decimal(y1 + l1 * std::sin(a1)),
            Decimal(x3), Decimal(y3), Decimal(x3 + l2 * std::cos(a2)), Decimal(y3 + l2 * std::sin(a2))};
        if (random() % 2 == 0) {
            const Decimal wide = Decimal(far) / 3;
            for (Decimal& v : e) v = v + wide;
        }
        const DecRun run1(e[0], e[1], e[2], e[3]), run2(e[4], e[5], e[6], e[7]);
        std::array<double, 8> ends{};
        for (std::size_t k = 0; k < ends.size(); ++k) ends[k] = nudged(e[k]);
        Decimal ax, ay, bx, by;
        const int16_t plain = DecFindSegSegIntersect(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], ax, ay);
        const int16_t told =
            DecFindSegSegIntersect(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], run1, run2, ends, bx, by);
        ASSERT_EQ(told, plain) << i;
        if (plain == 1) {
            ++met;
            ASSERT_TRUE(ax.Identical(bx) && ay.Identical(by)) << i << " " << ax.ToString() << " " << bx.ToString();
        }
    }
    EXPECT_GT(met, 5000);
}

TEST(DecimalGeometry, PointOnArc) {
    // Clockwise half circle from (1,0) through (0,-1) to (-1,0).
    auto on = [](Decimal px, Decimal py) { return DecPointOnArc(0, 0, 1, 0, -1, 0, 180, px, py); };
    EXPECT_TRUE(on(0, -1));
    EXPECT_FALSE(on(0, 1));
    EXPECT_TRUE(on(0, -50));  // only the direction is tested
    EXPECT_TRUE(on(D("1.00000000004"), D("0.00000000004")));  // within 5e-11 of the start
    EXPECT_FALSE(on(D("1.00000000005"), D("0.00000000005")));  // off the tolerance, direction above
    EXPECT_TRUE(on(D("-1.00000000004"), D("0.00000000002")));  // near the end
    // Counter-clockwise quarter from (0,1) to (-1,0).
    EXPECT_TRUE(DecPointOnArc(0, 0, 0, 1, -1, 0, -90, -1, 1));
    EXPECT_FALSE(DecPointOnArc(0, 0, 0, 1, -1, 0, -90, 1, 1));
    // An arc across the zero direction, both senses.
    EXPECT_TRUE(DecPointOnArc(0, 0, 0, 1, 0, -1, 180, 1, 0));     // clockwise 90 -> -90
    EXPECT_FALSE(DecPointOnArc(0, 0, 0, 1, 0, -1, 180, -1, 0));
    EXPECT_TRUE(DecPointOnArc(0, 0, 0, -1, 0, 1, -180, 1, 0));    // counter-clockwise 270 -> 90
    EXPECT_FALSE(DecPointOnArc(0, 0, 0, -1, 0, 1, -180, -1, 0));
    // Full circles accept every direction.
    for (int deg = 0; deg < 360; deg += 15) {
        const double r = deg * kPi / 180;
        EXPECT_TRUE(DecPointOnArc(0, 0, 1, 0, 1, 0, 360, std::cos(r) * 2, std::sin(r) * 2)) << deg;
        EXPECT_TRUE(DecPointOnArc(0, 0, 1, 0, 1, 0, -360, std::cos(r) * 2, std::sin(r) * 2)) << deg;
    }
    // A start whose direction comes out as 360 is the direction 0: the
    // clockwise quarter from just below (1,0) to (0,-1) holds (0.7,-0.7).
    const Decimal below = D("-0.0000000000000000000000000001");
    ASSERT_EQ(DecGetAbsAngle(1, below, 0, 0), 360);
    EXPECT_TRUE(DecPointOnArc(0, 0, 1, below, 0, -1, 90, D("0.7"), D("-0.7")));
    EXPECT_FALSE(DecPointOnArc(0, 0, 1, below, 0, -1, 90, D("-0.7"), D("-0.7")));
}

// Directions a hair inside or outside the span, both where the direction in
// double decides (1e-6 degrees off a bound) and where the exact one must
// (3e-9 degrees off): the clockwise arc about (2,3) of radius 5 from 30 to
// -70 degrees, and the counter-clockwise one back.
TEST(DecimalGeometry, PointOnArcNearTheBounds) {
    const double r = 5, cx = 2, cy = 3;
    auto at = [&](double deg) {
        const double a = deg * kPi / 180;
        return std::pair{Decimal(cx + r * std::cos(a)), Decimal(cy + r * std::sin(a))};
    };
    const auto [sx, sy] = at(30);
    const auto [ex, ey] = at(-70);
    for (double off : {1e-6, 3e-9}) {
        const struct {
            double deg;
            bool on;
        } cases[] = {{30 - off, true}, {30 + off, false}, {-70 + off, true}, {-70 - off, false}, {-20, true}, {160, false}};
        for (const auto& c : cases) {
            const auto [px, py] = at(c.deg);
            EXPECT_EQ(DecPointOnArc(cx, cy, sx, sy, ex, ey, 100, px, py), c.on) << c.deg;
            EXPECT_EQ(DecPointOnArc(cx, cy, ex, ey, sx, sy, -100, px, py), c.on) << c.deg;
        }
    }
}

// The same a hair (1e-7 degrees) inside and outside the bounds, which the
// directions in double decide, all round the circle: arcs of 40 degrees in
// both senses from starts every 7.3 degrees and next to each multiple of
// 45 (a direction off by more in any part of the circle fails).
TEST(DecimalGeometry, PointOnArcNearTheBoundsAllRound) {
    const double r = 5, cx = 2, cy = 3;
    auto at = [&](double deg) {
        const double a = deg * kPi / 180;
        return std::pair{Decimal(cx + r * std::cos(a)), Decimal(cy + r * std::sin(a))};
    };
    std::vector<double> starts;
    for (int k = 0; k < 50; ++k) starts.push_back(k * 7.3);
    for (int k = 0; k < 8; ++k)
        for (double off : {-1e-5, 1e-5}) starts.push_back(k * 45 + off);
    constexpr double kHair = 1e-7;
    for (const double s : starts) {
        const auto [sx, sy] = at(s);
        const auto [ex, ey] = at(s - 40);
        const struct {
            double deg;
            bool on;
        } cases[] = {{s - kHair, true},      {s + kHair, false}, {s - 40 + kHair, true},
                     {s - 40 - kHair, false}, {s - 20, true},     {s + 90, false}};
        for (const auto& c : cases) {
            const auto [px, py] = at(c.deg);
            EXPECT_EQ(DecPointOnArc(cx, cy, sx, sy, ex, ey, 40, px, py), c.on) << s << " " << c.deg;
            EXPECT_EQ(DecPointOnArc(cx, cy, ex, ey, sx, sy, -40, px, py), c.on) << s << " " << c.deg;
        }
    }
}

// Where the test cannot answer from doubles: a point within 5e-11 of the
// start of a tiny arc whose direction lies well off the span (the end
// tolerance takes it), one just beyond the tolerance, and a point so steep
// above the centre that the exact direction overflows, as it must.
TEST(DecimalGeometry, PointOnArcNearAnEndAndBeyondTheDoubles) {
    // The clockwise lower half of the circle of radius 1e-5 about the origin.
    auto on = [](Decimal px, Decimal py) {
        return DecPointOnArc(0, 0, D("0.00001"), 0, D("-0.00001"), 0, 180, px, py);
    };
    EXPECT_TRUE(on(D("0.00001000004"), D("0.00000000004")));  // 2.3e-4 degrees above the start
    EXPECT_FALSE(on(D("0.00001000006"), D("0.00000000006")));
    EXPECT_FALSE(on(D("0.0000100003"), D("0.0000000003")));
    EXPECT_TRUE(on(D("0.0000100003"), D("-0.0000000003")));
    try {
        (void)DecPointOnArc(0, 0, 1, 0, -1, 0, 180, D("0.000000000000000001"), D("100000000000"));
        ADD_FAILURE() << "rise over run beyond a Decimal";
    } catch (const MorvError& e) {
        EXPECT_EQ(e.Number(), err::Overflow);
    }
}

TEST(DecimalGeometry, LineArc) {
    Decimal p1x, p1y, p2x, p2y;
    // Through a full circle: the root farther along the segment comes first.
    EXPECT_EQ(DecFindLineArcIntersects(0, 0, 1, 0, 1, 0, 360, -2, 0, 2, 0, p1x, p1y, p2x, p2y), 2);
    EXPECT_EQ(p1x, 1);
    EXPECT_EQ(p1y, 0);
    EXPECT_EQ(p2x, -1);
    EXPECT_EQ(p2y, 0);
    // Tangent: discriminant exactly 0, one point.
    EXPECT_EQ(DecFindLineArcIntersects(0, 0, 1, 0, 1, 0, 360, -2, 1, 2, 1, p1x, p1y, p2x, p2y), 1);
    EXPECT_EQ(p1x, 0);
    EXPECT_EQ(p1y, 1);
    EXPECT_EQ(p2x, 0);
    // Clockwise lower half: the upper root is written, fails the arc test and
    // is replaced by the lower one.
    EXPECT_EQ(DecFindLineArcIntersects(0, 0, 1, 0, -1, 0, 180, 0, -2, 0, 2, p1x, p1y, p2x, p2y), 1);
    EXPECT_EQ(p1x, 0);
    EXPECT_EQ(p1y, -1);
    EXPECT_EQ(p2y, 0);
    // Only the upper root on the upper half (counter-clockwise): it stays in p1.
    EXPECT_EQ(DecFindLineArcIntersects(0, 0, 1, 0, -1, 0, -180, 0, -2, 0, 2, p1x, p1y, p2x, p2y), 1);
    EXPECT_EQ(p1y, 1);
    // A root inside the segment but off the arc is left written, uncounted.
    EXPECT_EQ(DecFindLineArcIntersects(0, 0, 1, 0, -1, 0, -180, 0, -2, 0, 0, p1x, p1y, p2x, p2y), 0);
    EXPECT_EQ(p1y, -1);
    // Missing, and a segment too short to count.
    EXPECT_EQ(DecFindLineArcIntersects(0, 0, 1, 0, 1, 0, 360, -2, 3, 2, 3, p1x, p1y, p2x, p2y), 0);
    EXPECT_EQ(p1x, 0);
    EXPECT_EQ(DecFindLineArcIntersects(0, 0, 1, 0, 1, 0, 360, 1, D("-0.0001"), 1, D("0.0002"), p1x, p1y, p2x, p2y),
              0);  // squared length 9e-8
    EXPECT_EQ(DecFindLineArcIntersects(0, 0, 1, 0, 1, 0, 360, 1, D("-0.0001"), 1, D("0.0003"), p1x, p1y, p2x, p2y),
              1);  // 1.6e-7
    // The offset search's form meets shorter segments too, down to a
    // squared length above 1e-16: one 1.5e-4 long across the circle, the
    // point where it crosses (1, 0); one 1e-8 long does not count.
    const DecArc circle(0, 0, 1, 0, 1, 0, 360);
    EXPECT_EQ(DecFindShortLineArcIntersects(circle, D("0.99995"), 0, D("1.0001"), 0, p1x, p1y, p2x, p2y), 1);
    EXPECT_EQ(p1x, 1);
    EXPECT_EQ(p1y, 0);
    EXPECT_EQ(DecFindLineArcIntersects(circle, D("0.99995"), 0, D("1.0001"), 0, p1x, p1y, p2x, p2y), 0);
    EXPECT_EQ(DecFindShortLineArcIntersects(circle, 1, D("-0.000000005"), 1, D("0.000000005"), p1x, p1y, p2x, p2y), 0);
    EXPECT_EQ(DecFindShortLineArcIntersects(circle, 1, D("-0.00000001"), 1, D("0.00000001"), p1x, p1y, p2x, p2y), 1);
    // A meeting a hair (within 5e-11) beyond a line's end, as the root's
    // rounding may leave one at the joint of two lines, is at that end; one
    // further off is none. (Its other root lies far along the line's run.)
    for (const bool atStart : {false, true}) {
        const Decimal near = D("-1.00000000000001"), far = -2;
        const Decimal& x1 = atStart ? near : far;
        const Decimal& x2 = atStart ? far : near;
        EXPECT_EQ(DecFindShortLineArcIntersects(circle, x1, 0, x2, 0, p1x, p1y, p2x, p2y), 1) << atStart;
        EXPECT_EQ(p1x, near) << atStart;
        EXPECT_EQ(p1y, 0) << atStart;
        EXPECT_EQ(DecFindShortLineArcIntersects(circle, atStart ? D("-1.0000000001") : far, 0,
                                                atStart ? far : D("-1.0000000001"), 0, p1x, p1y, p2x, p2y),
                  0)
            << atStart;
    }
}

TEST(DecimalGeometry, ArcArc) {
    Decimal p1x = 9, p1y = 9, p2x = 9, p2y = 9;
    auto circles = [&](Decimal c2x, Decimal r2) {
        return DecFindArcArcIntersects(0, 0, 1, 0, 1, 0, 360, c2x, 0, c2x + r2, 0, c2x + r2, 0, 360, p1x, p1y, p2x,
                                       p2y);
    };
    EXPECT_EQ(circles(0, 2), 0);  // concentric
    EXPECT_EQ(p1x, 0);
    EXPECT_EQ(p2y, 0);
    EXPECT_EQ(circles(3, 1), 0);                   // apart
    EXPECT_EQ(circles(D("0.5"), D("0.25")), 0);   // inside
    EXPECT_EQ(circles(2, 1), 1);                   // tangent: the single point once
    EXPECT_EQ(p1x, 1);
    EXPECT_EQ(p1y, 0);
    EXPECT_EQ(p2x, 0);
    EXPECT_EQ(circles(D("0.5"), D("0.5")), 1);     // tangent inside
    EXPECT_EQ(p1x, 1);
    EXPECT_EQ(p1y, 0);
    // Inside by a hair: no meeting; but where an end of one arc lies on the
    // other (within 5e-11), the chain passes there twice: that end is the
    // touch.
    const Decimal hair = D("0.4999999999999"), far = hair - D("0.5"), near = hair + D("0.5");
    EXPECT_EQ(DecFindArcArcIntersects(0, 0, -1, 0, -1, 0, 360, hair, 0, far, 0, far, 0, 360, p1x, p1y, p2x, p2y), 0);
    EXPECT_EQ(DecFindArcArcIntersects(0, 0, -1, 0, -1, 0, 360, hair, 0, near, 0, near, 0, 360, p1x, p1y, p2x, p2y), 1);
    EXPECT_EQ(p1x, near);
    EXPECT_EQ(p1y, 0);
    // (Ends of both there: the one point.)
    EXPECT_EQ(circles(hair, D("0.5")), 1);
    EXPECT_EQ(circles(1, 1), 2);
    EXPECT_EQ(p1x, D("0.5"));
    EXPECT_EQ(p1y, D("0.866025403784439"));
    EXPECT_EQ(p2x, D("0.5"));
    EXPECT_EQ(p2y, D("-0.866025403784439"));
    // Only the second candidate lies on the first arc (the clockwise lower
    // half): it comes back in the first pair, the second pair is 0.
    EXPECT_EQ(DecFindArcArcIntersects(0, 0, 1, 0, -1, 0, 180, 1, 0, 2, 0, 2, 0, 360, p1x, p1y, p2x, p2y), 1);
    EXPECT_EQ(p1x, D("0.5"));
    EXPECT_EQ(p1y, D("-0.866025403784439"));
    EXPECT_EQ(p2x, 0);
    EXPECT_EQ(p2y, 0);
}

// The meetings of arcs that mostly cross near a tangent (fold sides) are
// those of any two arcs, to the digit: circles from far apart to touching
// within a few units of their digits, both ways round, the arcs' spans about
// where they cross.
TEST(DecimalGeometry, ArcArcNearTangentAsAnyArcs) {
    std::mt19937_64 random(80);
    std::uniform_real_distribution<double> unit(0, 1);
    int met = 0;
    for (int i = 0; i < 4000; ++i) {
        const double size = std::pow(10.0, unit(random) * 6 - 2);
        const double r1 = size * (0.05 + unit(random)), r2 = size * (0.05 + unit(random));
        const double h = std::min(r1, r2) * std::pow(10.0, -unit(random) * 8);
        const double a = std::sqrt(r1 * r1 - h * h) * (random() % 2 == 0 ? 1 : -1);
        const double b = std::sqrt(r2 * r2 - h * h) * (random() % 2 == 0 ? 1 : -1);
        const double turn = unit(random) * 6.3, c = std::cos(turn), s = std::sin(turn);
        const double cx = unit(random) * size, cy = unit(random) * size;
        const double ox = cx + (a - b) * c, oy = cy + (a - b) * s;  // the other centre, a - b along
        const auto arc = [&](double x, double y, double r, double from, double sweep) {
            return DecArc(x, y, x + r * std::cos(from), y + r * std::sin(from), x + r * std::cos(from + sweep),
                          y + r * std::sin(from + sweep), sweep * 180 / 3.14159265358979323846);
        };
        const double at1 = std::atan2(h * c + a * s - 0, a * c - h * s);
        const double at2 = std::atan2(cy + a * s + h * c - oy, cx + a * c - h * s - ox);
        const DecArc arc1 = arc(cx, cy, r1, at1 - 0.3, random() % 2 == 0 ? 0.6 : -0.6);
        const DecArc arc2 = arc(ox, oy, r2, at2 - 0.3, random() % 2 == 0 ? 0.6 : -0.6);
        Decimal p[4], q[4];
        const int16_t any = DecFindArcArcIntersects(arc1, arc2, p[0], p[1], p[2], p[3]);
        const int16_t near = DecFindArcArcIntersectsNearTangent(arc1, arc2, q[0], q[1], q[2], q[3]);
        ASSERT_EQ(near, any) << i;
        for (int k = 0; k < 4; ++k) ASSERT_TRUE(p[k].Identical(q[k])) << i << " " << k;
        met += any > 0 ? 1 : 0;
    }
    EXPECT_GT(met, 400);
}

// Where a circle crosses another circle or a line at a small angle, the
// crossings lie close together and move far along them for any error in the
// radii: worked out from the squared radii they are exact to about 1e-15.
// - Two offset arcs of radii 4174.1 and 5913.6 meeting near a corner that
//   turns by 6e-6 radians: the crossing 3e-6 before the first one's end
//   (from the exact radii, to 60 digits). With radii rounded to 15 digits it
//   came out 4e-6 off, past the second one's start, and was not found.
// - A line 1e-4 inside a circle of radius 1000.0005 (crossings 0.447 either
//   side of the top, which radii rounded to 15 digits put 1e-8 off).
TEST(DecimalGeometry, CrossingsAtSmallAnglesAreExact) {
    Decimal p1x, p1y, p2x, p2y;
    EXPECT_EQ(DecFindArcArcIntersects(D("-1944.70029534932"), D("-3620.97003323297"), D("56.104276427358079384061058562"),
                                      D("42.369396973485503853592052675"), D("55.684360863472406364593129661"),
                                      D("42.598710838340885812355433202"), D("-0.00656740577714108"),
                                      D("2889.74261879827"), D("5232.90626868933"), D("55.684366397004739157012935309"),
                                      D("42.598707816894610180849494607"), D("55.266990779634492136807152246"),
                                      D("42.826628778045839334298323479"), D("0.00460750853923662"), p1x, p1y, p2x, p2y),
              1);
    EXPECT_NEAR((p1x - D("55.6843636244428852958214182406")).ToDouble(), 0, 1e-14);
    EXPECT_NEAR((p1y - D("42.5987093307936836101274173447")).ToDouble(), 0, 1e-14);
    // The arc about (0, 0) from (1, 1000) to (-1, 1000), radius^2 1000001,
    // and the line y = 1000.0004: x = +-sqrt(1000001 - 1000.0004^2).
    EXPECT_EQ(DecFindLineArcIntersects(0, 0, 1, 1000, -1, 1000, D("-0.1145915"), -1, D("1000.0004"), 1, D("1000.0004"),
                                       p1x, p1y, p2x, p2y),
              2);
    const double x = std::sqrt(0.19999984);
    EXPECT_NEAR(p1x.ToDouble(), x, 1e-13);
    EXPECT_NEAR(p2x.ToDouble(), -x, 1e-13);
    EXPECT_EQ(p1y, D("1000.0004"));
}

// A pass of a pocket offsets the pass before it, whose arcs were cut at
// crossings found on other elements: after a few dozen passes an arc's start
// may lie some 1e-9 to 1e-8 off the circle through its end. About a corner
// turning by a thousandth of a degree, where the offsets of its two sides
// fold back over each other, they cross nearly tangent near the end of the
// one and the start of the other: taken about one circle for each arc, the
// crossing moved far past an arc's end and was missed, the fold was never
// cut out, and the pocket of an ordinary outline was refused (the drawing's
// smooth outline, tests/data/toolpath/flat_arc_blob_imported.txt, with a
// tool of 6 at 50 %). The elements as the search met them at its 14th pass:
// - a line and an arc of radius 6 whose start lies 5.9e-9 inside the circle
//   through its end;
// - an arc of radius 9 (ends 1.5e-9 off one circle) and one of radius 6;
// - a line and an arc 2.8e-5 long whose ends lie 3.2e-8 off one circle,
//   which it bulges from its chord by far less: it crosses the line where
//   its chord does (neither circle crosses the line on the arc).
// Each crossing found lies on the line (or the arcs) within 1e-9.
TEST(DecimalGeometry, SearchTakesArcsWhoseEndsLieOffOneCircle) {
    Decimal p1x, p1y, p2x, p2y;
    // How far p lies from the segment's line, and from an arc's circle
    // through its start and through its end (the nearer).
    const auto offLine = [](const Decimal& x, const Decimal& y, const char* const* l) {
        const double ax = D(l[0]).ToDouble(), ay = D(l[1]).ToDouble(), bx = D(l[2]).ToDouble(), by = D(l[3]).ToDouble();
        const double px = x.ToDouble(), py = y.ToDouble();
        return std::fabs((px - ax) * (by - ay) - (py - ay) * (bx - ax)) / std::hypot(bx - ax, by - ay);
    };
    const auto offArc = [](const Decimal& x, const Decimal& y, const DecArc& a) {
        const double r = std::hypot((x - a.cx).ToDouble(), (y - a.cy).ToDouble());
        const double r1 = std::hypot((a.x1 - a.cx).ToDouble(), (a.y1 - a.cy).ToDouble());
        const double r2 = std::hypot((a.x2 - a.cx).ToDouble(), (a.y2 - a.cy).ToDouble());
        return std::min(std::fabs(r - r1), std::fabs(r - r2));
    };
    const DecArc radius6(D("-42.728983110831134256811679205"), D("59.667749327946306954726299893"),
                         D("-36.928277066628449866292115324"), D("58.134188335520856844603513356"),
                         D("-36.928221496102409006682915851"), D("58.134398523632476133433601510"),
                         D("-0.0020761129560198636049249752"));
    const char* const line[] = {"-36.928319373622925235862399292", "58.134028295569762198109100281",
                                "-36.928263385322089855624743479", "58.134240087034013258202696588"};
    ASSERT_EQ(DecFindShortLineArcIntersects(radius6, D(line[0]), D(line[1]), D(line[2]), D(line[3]), p1x, p1y, p2x, p2y),
              1);
    EXPECT_LT(offLine(p1x, p1y, line), 1e-9);
    EXPECT_LT(offArc(p1x, p1y, radius6), 1e-9);
    EXPECT_NEAR(p1x.ToDouble(), -36.928269052057, 1e-9);
    EXPECT_NEAR(p1y.ToDouble(), 58.134218651018, 1e-9);

    const DecArc radius9(D("-45.608188073292307739847391934"), D("60.514510571092898793561966191"),
                         D("-36.907318678465918621409780860"), D("58.213451757937196910253416308"),
                         D("-36.907258215988507265117068433"), D("58.213680387691720581783429849"),
                         D("-0.0015055388127622241162791332"));
    const DecArc after(D("-42.707863255331414613543060762"), D("59.747623388829336742588548058"),
                       D("-36.907273081074844368720632293"), D("58.213624175371810954382123153"),
                       D("-36.907220536116794230315318299"), D("58.213822877501784154227753671"),
                       D("-0.0019626884905494576588006423"));
    ASSERT_EQ(DecFindArcArcIntersects(radius9, after, p1x, p1y, p2x, p2y), 1);
    EXPECT_LT(offArc(p1x, p1y, radius9), 1e-9);
    EXPECT_LT(offArc(p1x, p1y, after), 1e-9);
    EXPECT_NEAR(p1x.ToDouble(), -36.907265114631, 1e-9);
    EXPECT_NEAR(p1y.ToDouble(), 58.213654299611, 1e-9);

    const DecArc tiny(D("-54.266502899243619123677665716"), D("62.976434943919318870292266835"),
                      D("-36.865429203403672551216603548"), D("58.371803430468072872700977895"),
                      D("-36.865422058186389986304991070"), D("58.371830306115383780977495992"),
                      D("-0.0000885195417421108785751923"));
    const char* const across[] = {"-36.865437462314902525469087021", "58.371772207577682690050855907",
                                  "-36.865401558737515193240050391", "58.371907908298965607328753219"};
    ASSERT_EQ(
        DecFindShortLineArcIntersects(tiny, D(across[0]), D(across[1]), D(across[2]), D(across[3]), p1x, p1y, p2x, p2y),
        1);
    EXPECT_LT(offLine(p1x, p1y, across), 1e-12);
    EXPECT_LT(offArc(p1x, p1y, tiny), 4e-8);
    // On the arc's chord, between its ends.
    EXPECT_GT(p1y, tiny.y1);
    EXPECT_LT(p1y, tiny.y2);
}

// Two circles crossing with a half chord small beside the larger radius
// (45,724 and 204,721, centres 183,292 apart, the offsets of two flat arcs
// in a pocket): with the distance of the centres rounded to 15 digits the
// crossing came out 7.6e-10 off the larger circle, the same way at every
// pass (a pass's arcs keep their centres), and after 1,000 passes the ends
// of its arc lay 8.6e-7 apart in radius. (Within 1e-10 now; the root taken
// at the end leaves some 3e-11.)
TEST(DecimalGeometry, CrossingOfACircleWithAMuchLargerOneLiesOnBoth) {
    const DecPoint c1{D("-44111.5061024087"), D("11869.6872570505")}, c2{D("-65610.6659267684"), D("193896.690011376")};
    const DecPoint on1{D("42.226596130235471746798492"), D("-11.3142703359056660107407542")};
    const DecPoint on2{D("21.964316809025560683204606264"), D("-18.173443702006149542472100172")};
    Decimal p1x, p1y, p2x, p2y;
    ASSERT_EQ(DecFindArcArcIntersects(c1.x, c1.y, on1.x, on1.y, on1.x, on1.y, 360, c2.x, c2.y, on2.x, on2.y, on2.x,
                                      on2.y, 360, p1x, p1y, p2x, p2y),
              2);
    const auto squared = [](const DecPoint& c, const Decimal& x, const Decimal& y) {
        return (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y);
    };
    const Decimal s1 = squared(c1, on1.x, on1.y), s2 = squared(c2, on2.x, on2.y);
    for (const auto& [x, y] : {std::pair{p1x, p1y}, std::pair{p2x, p2y}}) {
        // The radii differ by the difference of the squares over twice the
        // radius.
        EXPECT_LT(std::fabs((squared(c1, x, y) - s1).ToDouble()) / (2 * 45724.0), 1e-10);
        EXPECT_LT(std::fabs((squared(c2, x, y) - s2).ToDouble()) / (2 * 204721.0), 1e-10);
    }
}

TEST(DecimalGeometry, PointOffset) {
    EXPECT_EQ(DecPointOffset(0, 0, 1, 0, 1), (DecPoint{0, -1}));
    EXPECT_EQ(DecPointOffset(0, 0, 1, 0, -1), (DecPoint{0, 1}));
    const DecPoint p = DecPointOffset(1, 1, 4, 5, D("2.5"));  // direction (3,4)/5, right normal (4,-3)/5
    EXPECT_EQ(p, (DecPoint{3, D("-0.5")}));
    try {
        (void)DecPointOffset(2, 2, 2, 2, 1);
        ADD_FAILURE() << "no direction";
    } catch (const MorvError& e) {
        EXPECT_EQ(e.Number(), err::DivisionByZero);
    }
}
