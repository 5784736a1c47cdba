/*
 * Runs shape tokens through a Coordinator and checks the geometry that comes out. Coordinate()
 * takes the tokens in order and moves a pen, held in CurX, CurY and CurHeading; drawn and jumped
 * elements go to WorkChain, construction lines and circles to DChain. The pen starts at (0, 0)
 * with heading 90, up along +Y, and a positive turn goes right and lowers the heading. A new
 * Coordinate() call on the same object starts with fresh chains. Tests of results mostly go
 * through Walk, while tests of errors and limits call a Coordinator directly.
 */
#include "sdl/coordinator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/globals.h"
#include "core/tracer.h"

namespace morv {
namespace {

// "TRA10,90" -> "TRA10¬90": tests write commas for the argument separator.
std::vector<std::string> Tokens(std::initializer_list<const char*> list) {
    std::vector<std::string> out;
    for (const char* t : list) {
        std::string s;
        for (const char* c = t; *c; ++c) {
            if (*c == ',') s += ArgSep;
            else s += *c;
        }
        out.push_back(s);
    }
    return out;
}

// Runs the whole token list in its constructor, so a result can be checked in one expression.
// Indexing goes through at(), so a missing element throws instead of reading past the end of
// WorkChain.
struct Walk {
    Coordinator c;
    explicit Walk(std::initializer_list<const char*> list) { c.Coordinate(Tokens(list)); }
    const ChainElement& operator[](std::size_t i) const { return c.WorkChain.at(i); }
};

constexpr double kEps = 1e-9;

// Compares x and y only; z is not looked at.
void ExpectPoint(const Point3& p, double x, double y, double eps = kEps) {
    EXPECT_NEAR(p.x, x, eps);
    EXPECT_NEAR(p.y, y, eps);
}

TEST(Coordinator, DrawAndJumpAlongTheHeading) {
    Walk d10({"TRA10"});
    ASSERT_EQ(d10.c.WorkChain.size(), 1u);
    EXPECT_TRUE(d10[0].cut);
    EXPECT_TRUE(d10[0].isline);
    ExpectPoint(d10[0].p1, 0, 0);
    ExpectPoint(d10[0].p2, 0, 10);
    EXPECT_EQ(d10.c.CurHeading, 90);

    // The optional second argument is a turn made after the line: 90 - 90 = 0, and 90 + 90 = 180.
    EXPECT_EQ(Walk({"TRA10,90"}).c.CurHeading, 0);
    EXPECT_EQ(Walk({"TRA10,-90"}).c.CurHeading, 180);

    // With two arguments the second is the jump mark, 1 for jfAt and 2 for jfBang. With three, the
    // turn stands between them: JHS10,45,0 leaves heading 90 - 45 = 45.
    Walk j({"JHS10,1"});
    EXPECT_FALSE(j[0].cut);
    EXPECT_EQ(j[0].jumpflag, jfAt);
    ExpectPoint(j[0].p2, 0, 10);
    EXPECT_EQ(Walk({"JHS10,2"})[0].jumpflag, jfBang);
    Walk jh({"JHS10,45,0"});
    EXPECT_EQ(jh.c.CurHeading, 45);
    ExpectPoint(Walk({"TRA-5"})[0].p2, 0, -5);
}

TEST(Coordinator, Arcs) {
    // A positive sweep turns right, so the centre lies to the right of the pen: at heading 90 and
    // radius 10 it is (10, 0), and a quarter turn ends at (10, 10) with heading 0.
    Walk right({"ARC90,10"});
    EXPECT_FALSE(right[0].isline);
    ExpectPoint(right[0].p2, 10, 10);
    ExpectPoint(right[0].center, 10, 0);
    EXPECT_EQ(right[0].sweep, 90);
    EXPECT_NEAR(right.c.CurHeading, 0, kEps);

    Walk left({"ARC-90,10"});
    ExpectPoint(left[0].p2, -10, 10);
    ExpectPoint(left[0].center, -10, 0);
    EXPECT_EQ(left[0].sweep, -90);
    EXPECT_NEAR(left.c.CurHeading, 180, kEps);

    Walk warp({"WHS90,10,1"});
    EXPECT_FALSE(warp[0].cut);
    EXPECT_FALSE(warp[0].isline);
    EXPECT_EQ(warp[0].jumpflag, jfAt);
    ExpectPoint(warp[0].p2, 10, 10);

    // A full circle ends on its own start, and the heading comes back as exactly 90, not as 90 -
    // 360 = -270.
    Walk circle({"ARC360,5"});
    ExpectPoint(circle[0].p2, 0, 0);
    ExpectPoint(circle[0].center, 5, 0);
    EXPECT_EQ(circle[0].sweep, 360);
    EXPECT_EQ(circle.c.CurHeading, 90);

    // D10,90 A90,10: the arc about the origin from (0, 10) to (10, 0).
    Walk da({"TRA10,90", "ARC90,10"});
    ExpectPoint(da[1].p1, 0, 10);
    ExpectPoint(da[1].p2, 10, 0);
    ExpectPoint(da[1].center, 0, 0);
    // The line's turn leaves heading 0 and the arc turns 90 further right; the result is given as
    // 270, not -90.
    EXPECT_NEAR(da.c.CurHeading, 270, kEps);
}

TEST(Coordinator, PointsMovesAndHeadings) {
    Walk m({"MOV5,0"});
    EXPECT_FALSE(m[0].cut);
    EXPECT_EQ(m.c.CurHeading, 0);
    // A move of no length has no direction, so it adds no element and the heading stays.
    Walk m0({"MOV0,0"});
    EXPECT_TRUE(m0.c.WorkChain.empty());
    EXPECT_EQ(m0.c.CurHeading, 90);
    Walk e({"LIN0,-10"});
    EXPECT_TRUE(e[0].cut);
    // A heading taken from the direction of a line is not brought into 0 to 360: straight down is
    // -90 here.
    EXPECT_EQ(e.c.CurHeading, -90);

    struct Case {
        std::initializer_list<const char*> tokens;
        double heading;
    };
    // HED turns from the starting 90: 90 - 30 = 60, and 90 + 300 = 390 comes back as 30. ABS sets
    // the heading itself, rounded to a whole degree with halves to even, so 45.5 gives 46 and 44.5
    // gives 44.
    for (const Case& c : {Case{{"HED30"}, 60}, Case{{"HED-300"}, 30}, Case{{"HED360"}, 90},
                          Case{{"ABS45.5"}, 46}, Case{{"ABS44.5"}, 44}, Case{{"ABS0"}, 0}}) {
        EXPECT_EQ(Walk(c.tokens).c.CurHeading, c.heading) << *c.tokens.begin();
    }
}

TEST(Coordinator, CloseWaitsForItsEndPoint) {
    Walk r({"TRA10", "&  "});
    ASSERT_EQ(r.c.WorkChain.size(), 2u);
    EXPECT_EQ(r[1].jumpflag, jfClose);
    ExpectPoint(r[1].p1, 0, 10);
    ExpectPoint(r[1].p2, 0, 0);
    // The closing jump is recorded as running back to the start, yet the pen stays at the end of
    // the drawn line.
    ExpectPoint(Point3{r.c.CurX, r.c.CurY, 0}, 0, 10);
    EXPECT_EQ(r.c.CurHeading, 90);
}

TEST(Coordinator, UnknownTokensAndWrongCountsDoNothing) {
    Walk r({"XYZ1", "TRA1,2,3", "LIN5", ""});
    EXPECT_TRUE(r.c.WorkChain.empty());
    Coordinator c;
    // A known word whose argument is not a number throws, unlike the tokens above, which are
    // passed over.
    EXPECT_THROW(c.Coordinate(Tokens({"TRAabc"})), MorvError);
}

TEST(Coordinator, Curves) {
    // The chord is 10 and the centre lies 3 from its midpoint, so the radius is sqrt(5 * 5 + 3 *
    // 3) = sqrt(34), and half the sweep has the sine 5 / sqrt(34).
    const double sweep = 2 * std::asin(5 / std::sqrt(34.0)) * 180 / 3.14159265358979;
    Walk v({"CRV0,1,10,3"});
    ExpectPoint(v[0].p2, 0, 10);
    ExpectPoint(v[0].center, 3, 5);
    EXPECT_NEAR(v[0].sweep, 118.0725, 1e-4);
    EXPECT_NEAR(v[0].sweep, sweep, 1e-9);
    EXPECT_EQ(v.c.CurHeading, 90);
    ASSERT_EQ(v.c.DChain.size(), 2u);
    for (const ChainElement& e : v.c.DChain) {
        EXPECT_TRUE(e.skip);
        EXPECT_FALSE(e.cut);
        EXPECT_TRUE(e.isline);
    }
    ExpectPoint(v.c.DChain[0].p1, 0, 5);
    ExpectPoint(v.c.DChain[0].p2, 3, 5);
    ExpectPoint(v.c.DChain[1].p1, 0, 0);
    ExpectPoint(v.c.DChain[1].p2, 0, 10);

    Walk c({"CRV0,-1,10,3"});
    ExpectPoint(c[0].center, -3, 5);
    EXPECT_NEAR(c[0].sweep, -sweep, 1e-9);

    // A negative offset moves the centre across the chord but keeps the turning sense, so the arc
    // takes the long way round: 360 - 118.07 = 241.93 degrees.
    Walk longWay({"CRV0,1,10,-3"});
    ExpectPoint(longWay[0].center, -3, 5);
    EXPECT_NEAR(longWay[0].sweep, 360 - sweep, 1e-9);

    // At offset 0 the centre is expected 0.001 off the chord instead of on it, which leaves the
    // sweep just short of a half circle: 180 - 2 * atan(0.001 / 5) = 179.9771 degrees. The sign of
    // the sweep still tells the side.
    Walk half({"CRV0,-1,10,0"});
    EXPECT_NEAR(half[0].sweep, -179.9771, 1e-4);
    ExpectPoint(half[0].center, -0.001, 5, 1e-4);
    ExpectPoint(half[0].p2, 0, 10);

    // With CRV1 the last value is the radius, not the offset: the centre lies sqrt(64 - 25) =
    // sqrt(39) from the chord, and the sweep is 2 * asin(5 / 8).
    Walk radius({"CRV1,1,10,8"});
    ExpectPoint(radius[0].center, std::sqrt(39.0), 5);
    EXPECT_NEAR(radius[0].sweep, 77.3644, 1e-4);
    ExpectPoint(radius.c.DChain[0].p1, 0, 10);
    // A chord of 10 needs a radius of at least 5. A radius of 3 and a negative one both give the
    // near half circle instead of an error.
    EXPECT_NEAR(Walk({"CRV1,1,10,3"})[0].sweep, 179.9771, 1e-4);
    EXPECT_NEAR(Walk({"CRV1,1,10,-8"})[0].sweep, 179.9771, 1e-4);

    EXPECT_NEAR(Walk({"CRV0,1,10,3,90"}).c.CurHeading, 0, kEps);
}

TEST(Coordinator, CurveWithANegativeDistanceRunsBackwardsAlongTheHeading) {
    for (const char* t : {"CRV0,1,-10,3", "CRV1,-1,-10,-8", "CRV1,1,-10,8", "CRV0,-1,-10,-2"}) {
        Walk r({t});
        const ChainElement& e = r[0];
        ExpectPoint(e.p2, 0, -10);
        // Both ends must be equally far from the centre, else the element would not be an arc.
        double r1 = std::hypot(e.p1.x - e.center.x, e.p1.y - e.center.y);
        double r2 = std::hypot(e.p2.x - e.center.x, e.p2.y - e.center.y);
        EXPECT_NEAR(r1, r2, 1e-6) << t;
        EXPECT_EQ(r.c.CurHeading, 90) << t;
    }
    // V turns right along the way the pen goes: going down, right is -X.
    EXPECT_LT(Walk({"CRV0,1,-10,3"})[0].center.x, 0);
}

TEST(Coordinator, Tangents) {
    // Circles of radius 5 about (5, 0) and radius 3 about (5, 20). The tangent leans by asin((5 -
    // 3) / 20) = 5.7392 degrees, so an arc of that sweep leads to the touching point and the line
    // leaves at 90 - 5.7392 = 84.2608.
    Walk t({"TLN5,3,0,20,0"});
    ASSERT_EQ(t.c.WorkChain.size(), 2u);
    ExpectPoint(t[0].center, 5, 0);
    ExpectPoint(t[0].p2, 0.0251, 0.5, 1e-4);
    EXPECT_NEAR(t[0].sweep, 5.7392, 1e-4);
    ExpectPoint(t[1].p2, 2.0150, 20.3, 1e-4);
    EXPECT_NEAR(t.c.CurHeading, 84.2608, 1e-4);
    ASSERT_EQ(t.c.DChain.size(), 2u);
    EXPECT_EQ(t.c.DChain[0].sweep, 360);
    ExpectPoint(t.c.DChain[0].center, 5, 0);
    ExpectPoint(t.c.DChain[1].center, 5, 20);
    ExpectPoint(t.c.DChain[1].p1, 2.0150, 20.3, 1e-4);

    // A negative second radius puts that circle on the other side of the line, so the radii add
    // up: asin((5 + 3) / 20) = 23.5782, and 90 - 23.5782 = 66.4218.
    Walk inner({"TLN5,-3,0,20,0"});
    ExpectPoint(inner[0].p2, 0.4174, 2.0, 1e-4);
    ExpectPoint(inner[1].p2, 7.7495, 18.8, 1e-4);
    EXPECT_NEAR(inner.c.CurHeading, 66.4218, 1e-4);

    // A last argument of 1 adds a third element, an arc on the second circle that turns left until
    // the heading is 90 again.
    Walk bang({"TLN5,-3,0,20,1"});
    ASSERT_EQ(bang.c.WorkChain.size(), 3u);
    EXPECT_LT(bang[2].sweep, 0);
    EXPECT_NEAR(bang.c.CurHeading, 90, 1e-9);
    double r = std::hypot(bang[2].p2.x - 5, bang[2].p2.y - 20);
    EXPECT_NEAR(r, 3, 1e-9);  // stays on the second circle
}

TEST(Coordinator, TangentAtTheExactLimitStaysFinite) {
    // The inner tangent with the centres exactly r1 + r2 apart, in a
    // direction whose rounding pushes |k| a hair past 1.
    for (const char* t : {"TLN10,-5,0,15,0", "TLN10,-5,33,15,0", "TLN0.1,-0.2,77,0.3,0", "TLN10,5,0,5.0000000001,0"}) {
        // The last row is the limit of the outer tangent, with the centres a hair more than 10 - 5
        // apart.
        Walk r({t});
        for (const ChainElement& e : r.c.WorkChain) {
            EXPECT_TRUE(std::isfinite(e.p2.x) && std::isfinite(e.p2.y)) << t;
        }
    }
    Coordinator c;
    EXPECT_THROW(c.Coordinate(Tokens({"TLN10,-5,0,14,0"})), MorvError);  // no tangent
    EXPECT_THROW(c.Coordinate(Tokens({"TLN10,5,0,0,0"})), MorvError);     // centres coincide
}

TEST(Coordinator, ReflectAndMirror) {
    // The sub-chain is reflected about the line from its start to the pen, and the copy runs
    // backwards so that the path goes on from (10, 10): the second side, mirrored, comes first and
    // the first side leads back to (0, 0).
    Walk r({"TRA10", "HED90", "TRA10", "%  0"});
    ASSERT_EQ(r.c.WorkChain.size(), 4u);
    ExpectPoint(r[2].p1, 10, 10);
    ExpectPoint(r[2].p2, 10, 0);
    ExpectPoint(r[3].p1, 10, 0);
    ExpectPoint(r[3].p2, 0, 0);
    ExpectPoint(Point3{r.c.CurX, r.c.CurY, 0}, 0, 0);
    EXPECT_NEAR(r.c.CurHeading, 180, kEps);
    ASSERT_EQ(r.c.DChain.size(), 1u);
    ExpectPoint(r.c.DChain[0].p1, 0, 0);
    ExpectPoint(r.c.DChain[0].p2, 10, 10);

    // The first reflection brought the pen back to the start, so the second has no line to reflect
    // about and adds nothing.
    Walk twice({"TRA10", "HED90", "TRA10", "%  0", "%  0"});
    EXPECT_EQ(twice.c.WorkChain.size(), 4u);

    // The half turn is about the midpoint (5, 5), and the copy keeps the order of the sides: (0,
    // 0)-(0, 10) becomes (10, 10)-(10, 0). The construction line runs from the pen to the start,
    // the reverse of the one for the reflection.
    Walk m({"TRA10", "HED90", "TRA10", "^  0"});
    ASSERT_EQ(m.c.WorkChain.size(), 4u);
    ExpectPoint(m[2].p1, 10, 10);
    ExpectPoint(m[2].p2, 10, 0);
    ExpectPoint(m[3].p2, 0, 0);
    EXPECT_NEAR(m.c.CurHeading, 180, kEps);
    ExpectPoint(m.c.DChain[0].p1, 10, 10);
    ExpectPoint(m.c.DChain[0].p2, 0, 0);

    Walk arcMirror({"ARC90,10", "^  0"});
    EXPECT_EQ(arcMirror[1].sweep, 90);  // keeps its turning sense
    ExpectPoint(arcMirror[1].p2, 0, 0);

    Walk jumped({"MOV20,0", "TRA10", "HED90", "TRA10", "%  0"});
    // Only what follows the jump is reflected, about (20, 0) - (30, 10).
    ASSERT_EQ(jumped.c.WorkChain.size(), 5u);
    ExpectPoint(jumped[4].p2, 20, 0);

    Walk closed({"TRA10", "HED90", "TRA10", "HED90", "TRA10", "HED90", "TRA10", "%  0"});
    EXPECT_EQ(closed.c.WorkChain.size(), 4u);
}

// A sub-chain back at its own start away from the origin: "%" has no line to
// reflect about and does nothing; "^" turns it half about that start.
TEST(Coordinator, ASubChainClosedAwayFromTheOriginIsHalfTurnedButNotReflected) {
    const auto square = {"MOV20,0", "TRA10", "HED90", "TRA10", "HED90", "TRA10", "HED90", "TRA10"};
    std::vector<std::string> reflect = Tokens(square), mirror = Tokens(square);
    reflect.push_back("%  0");
    mirror.push_back("^  0");

    Coordinator r;
    r.Coordinate(reflect);
    EXPECT_EQ(r.WorkChain.size(), 5u);
    EXPECT_TRUE(r.DChain.empty());

    Coordinator m;
    m.Coordinate(mirror);
    ASSERT_EQ(m.WorkChain.size(), 9u);
    // The move heads along +X, so the square lies below the axis; its copy
    // lies above, on the other side of (20, 0).
    const double corners[][2] = {{20, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 0}};
    // Elements 0 to 4 are the move and the four sides, so the copy begins at 5. The fifth corner
    // repeats the first to give the last side its end.
    for (std::size_t i = 0; i < 4; ++i) {
        const ChainElement& e = m.WorkChain[5 + i];
        EXPECT_TRUE(e.cut);
        ExpectPoint(e.p1, corners[i][0], corners[i][1]);
        ExpectPoint(e.p2, corners[i + 1][0], corners[i + 1][1]);
    }
    ExpectPoint(Point3{m.CurX, m.CurY, 0}, 20, 0);
    EXPECT_NEAR(m.CurHeading, 270, kEps);  // the square's last heading (90), turned half
    ASSERT_EQ(m.DChain.size(), 1u);
    ExpectPoint(m.DChain[0].p1, 20, 0);
    ExpectPoint(m.DChain[0].p2, 20, 0);
}

// The user can stop a long run: it asks now and then, not at every token.
TEST(Coordinator, ALongRunStopsWhenAsked) {
    Coordinator c;
    int asked = 0;
    c.Stop = [&] { return ++asked == 3; };
    const std::vector<std::string> tokens(100000, "TRA1");
    EXPECT_THROW(c.Coordinate(tokens), ShapeRunStopped);
    EXPECT_EQ(asked, 3);
    // Stop says yes at its third call; by then fewer than 20000 of the 100000 lines may be done,
    // so the calls must come early enough to matter.
    EXPECT_LT(c.WorkChain.size(), 20000u);
    c.Stop = [] { return false; };
    EXPECT_NO_THROW(c.Coordinate(tokens));
    // One element for each token shows that nothing of the stopped run is left in the chain.
    EXPECT_EQ(c.WorkChain.size(), tokens.size());
}

// Mirrors after a long chain find their sub-chain after the last jump, also
// when the chain before them was finished by earlier mirrors.
TEST(Coordinator, MirrorsAfterMirrorsCopyTheirOwnSubChain) {
    Walk w({"TRA10", "^  0", "MOV20,0", "TRA5", "HED90", "TRA5", "^  0", "^  0", "TRA3", "%  0"});
    // TRA10 and its copy, the move, two sides and their copy, the second
    // mirror's copy of those four, TRA3, and the reflection of the nine
    // after the move.
    std::size_t moves = 0;
    // A mirror that reached back past the jump would copy the move as well and raise this count.
    for (const ChainElement& e : w.c.WorkChain) moves += e.cut ? 0 : 1;
    EXPECT_EQ(moves, 1u);
    ASSERT_EQ(w.c.WorkChain.size(), 2u + 1 + 2 + 2 + 4 + 1 + 9);
    // Element 2 is the move, 3 and 4 are the two sides, 5 and 6 their copy, and 7 to 10 the second
    // mirror's copy.
    ExpectPoint(w[3].p1, 20, 0);
    // Each mirror runs from the pen back to the sub-chain's start (20, 0).
    ExpectPoint(w[6].p2, 20, 0);
    ExpectPoint(w[10].p2, 20, 0);
}

TEST(Coordinator, HugeValuesFailInsteadOfGivingInfinity) {
    Coordinator c;
    std::string big(400, '9');
    EXPECT_THROW(c.Coordinate({"TRA" + big}), MorvError);
    // 1e308 still fits a double, but two such lines end at 2e308, which does not. The pen position
    // therefore needs a check of its own, besides the one on the argument.
    std::string large = "1" + std::string(308, '0');
    EXPECT_THROW(c.Coordinate(Tokens({("TRA" + large).c_str(), ("TRA" + large).c_str(), "HED180",
                                      ("TRA" + large).c_str(), ("TRA" + large).c_str()})),
                 MorvError);
}

TEST(Coordinator, StopsBeforeGrowingPastTheElementBound) {
    Coordinator c;
    c.MaxElements = 100;
    std::vector<std::string> tokens(100, "TRA1");
    EXPECT_NO_THROW(c.Coordinate(tokens));
    EXPECT_EQ(c.WorkChain.size(), 100u);
    // The bound is inclusive: 100 elements pass, and the next one throws before it is added.
    tokens.push_back("TRA1");
    EXPECT_THROW(c.Coordinate(tokens), ShapeTooLarge);
    EXPECT_EQ(c.WorkChain.size(), 100u);
    // Construction elements count too: each curve adds two.
    EXPECT_THROW(c.Coordinate(std::vector<std::string>(40, Tokens({"CRV0,1,10,3"})[0])), ShapeTooLarge);
    // With its one arc, a curve takes three places, so 40 curves would need 120.
    EXPECT_LE(c.WorkChain.size() + c.DChain.size(), 100u);
    // A mirror that would double past the bound copies nothing.
    tokens.assign(50, "TRA1");
    // 50 lines and their copies make 100, and the mirror's construction line would be one too
    // many. With a line fewer the sum is 49 + 49 + 1 = 99, which fits.
    tokens.push_back("HED90");
    tokens.push_back("^  0");
    EXPECT_THROW(c.Coordinate(tokens), ShapeTooLarge);
    EXPECT_EQ(c.WorkChain.size(), 50u);
    tokens.erase(tokens.begin());
    EXPECT_NO_THROW(c.Coordinate(tokens));
    EXPECT_EQ(c.WorkChain.size(), 98u);
}

}  // namespace
}  // namespace morv
