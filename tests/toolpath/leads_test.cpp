#include "toolpath/leads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/math_functions.h"

#include "test_chains.h"

using namespace morv;
using namespace morv::test;

namespace {

// Counter-clockwise unit square from (0, 0) along +X.
ElementList Square() {
    return {Line(0, 0, 1, 0), Line(1, 0, 1, 1), Line(1, 1, 0, 1), Line(0, 1, 0, 0)};
}

// The same square clockwise: its left side is outside.
ElementList SquareCW() {
    return {Line(0, 0, 1, 0), Line(1, 0, 1, -1), Line(1, -1, 0, -1), Line(0, -1, 0, 0)};
}

void ExpectPoint(const Point3& p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

}  // namespace

TEST(Addlilo, LeftSideLeadsAreTangentQuarterArcs) {
    ElementList c = SquareCW();
    EXPECT_EQ(Addlilo(c, 0, 4, 1, 0).warning, "");  // L = 3, outside
    ASSERT_EQ(c.size(), 8u);
    const ChainElement &in1 = c[0], &in2 = c[1], &out1 = c[6], &out2 = c[7];
    ExpectPoint(in2.center, 0, 3);
    ExpectPoint(in2.p1, -3, 3);
    ExpectPoint(in2.p2, 0, 0);
    EXPECT_EQ(in2.sweep, -90);
    ExpectPoint(in1.p1, -3, 6);
    ExpectPoint(in1.p2, -3, 3);
    // The contour ends at (0, 0) heading +Y: the lead-out turns left, to -X.
    ExpectPoint(out1.p1, 0, 0);
    ExpectPoint(out1.center, -3, 0);
    ExpectPoint(out1.p2, -3, 3);
    EXPECT_EQ(out1.sweep, -90);
    ExpectPoint(out2.p1, -3, 3);
    ExpectPoint(out2.p2, -6, 3);
    for (const ChainElement* e : {&in1, &in2, &out1, &out2}) {
        EXPECT_TRUE(e->cut);
        EXPECT_FALSE(e->skip);
        EXPECT_EQ(e->compsw, e->isline);
    }
    EXPECT_TRUE(in1.isline);
    EXPECT_FALSE(in2.isline);
    EXPECT_EQ(in1.leadkind, lkLeadIn);
    EXPECT_EQ(out2.leadkind, lkLeadOut);
    EXPECT_EQ(in1.color, kLeadInColor);
    EXPECT_EQ(out1.color, kLeadOutColor);
    EXPECT_EQ(kLeadInColor, 0x40FF00);
    EXPECT_EQ(kLeadOutColor, 0x00FFFF);
}

TEST(Addlilo, RightSideMirrorsTheLeads) {
    ElementList c = Square();
    Addlilo(c, 1, 4, 1, 0);
    ExpectPoint(c[1].center, 0, -3);
    ExpectPoint(c[1].p1, -3, -3);
    EXPECT_EQ(c[1].sweep, 90);
    ExpectPoint(c[0].p1, -3, -6);
    ExpectPoint(c[6].center, -3, 0);
    ExpectPoint(c[7].p2, -6, -3);
    EXPECT_EQ(c[6].sweep, 90);
}

TEST(Addlilo, ArcContourGetsLeadCentresOnItsRadius) {
    // Clockwise full circle of radius 2 about the origin, from (-2, 0).
    ElementList c = {Arc(-2, 0, -2, 0, 0, 0, 360)};
    c.insert(c.begin(), Line(5, 5, -2, 0, false));  // a jump before it
    Addlilo(c, 0, 4, 1, 0);
    ASSERT_EQ(c.size(), 6u);
    ExpectPoint(c[0].p1, 5, 5);
    ExpectPoint(c[0].p2, c[1].p1.x, c[1].p1.y);  // the jump now ends at the lead-in
    // Left of a clockwise arc is outside: centre 3 further out on the radius.
    ExpectPoint(c[2].center, -5, 0);
    ExpectPoint(c[4].center, -5, 0);
}

TEST(Addlilo, StartSegmentAndPercentage) {
    {  // segment 3 makes the third element the first, the first two follow in order
        ElementList c = Square();
        Addlilo(c, 1, 4, 3, 0);
        ExpectPoint(c[2].p1, 1, 1);
        ExpectPoint(c[4].p1, 0, 0);
        ExpectPoint(c[5].p1, 1, 0);
    }
    {  // 2.5 counts as 3
        ElementList c = Square();
        Addlilo(c, 1, 4, 2.5, 0);
        ExpectPoint(c[2].p1, 1, 1);
    }
    {  // 50 % on a line: starts and ends at its middle, one element more
        ElementList c = Square();
        Addlilo(c, 1, 4, 1, 50);
        ASSERT_EQ(c.size(), 9u);
        ExpectPoint(c[2].p1, 0.5, 0);
        ExpectPoint(c[6].p2, 0.5, 0);
        ExpectPoint(c[6].p1, 0, 0);
    }
    for (int pct : {0, 100, -20}) {  // no split; out of range clamps
        ElementList c = Square();
        Addlilo(c, 1, 4, 1, pct);
        EXPECT_EQ(c.size(), 8u) << pct;
    }
    {  // 130 % is 100 %
        ElementList c = Square();
        Addlilo(c, 1, 4, 1, 130);
        EXPECT_EQ(c.size(), 8u);
    }
    {  // a huge segment number turns the contour only its remainder
        ElementList c = Square();
        Addlilo(c, 1, 4, 4e9 + 3, 0);
        ExpectPoint(c[2].p1, 1, 1);
    }
}

TEST(Addlilo, ArcSplitAtTwentyFivePercent) {
    // Clockwise arc of +80 degrees from (-1, 0) about the origin.
    const double a = 80 * 3.14159265358979 / 180;
    ElementList c = {Arc(-1, 0, -std::cos(a), std::sin(a), 0, 0, 80)};
    c.push_back(Line(c[0].p2.x, c[0].p2.y, -1, 0));
    Addlilo(c, 0, 1, 1, 25);
    ASSERT_EQ(c.size(), 7u);
    const ChainElement& rest = c[2];
    const ChainElement& head = c[4];
    EXPECT_NEAR(rest.sweep, 60, 1e-12);
    EXPECT_NEAR(head.sweep, 20, 1e-12);
    const double b = 20 * 3.14159265358979 / 180;
    ExpectPoint(rest.p1, -std::cos(b), std::sin(b));
    ExpectPoint(head.p2, -std::cos(b), std::sin(b));
    ExpectPoint(head.p1, -1, 0);
}

TEST(Addlilo, EdgeChains) {
    {  // the only cutting element is the last: no rotation, no split
        ElementList c = {Line(0, 0, 1, 1, false), Line(1, 1, 2, 1)};
        Addlilo(c, 0, 4, 3, 50);
        ASSERT_EQ(c.size(), 6u);
        ExpectPoint(c[3].p1, 1, 1);
        ExpectPoint(c[3].p2, 2, 1);
    }
    {  // no cutting element: no leads
        ElementList c = {Line(0, 0, 1, 1, false)};
        Addlilo(c, 0, 4, 1, 0);
        EXPECT_EQ(c.size(), 1u);
        ElementList empty;
        Addlilo(empty, 0, 4, 1, 0);
        EXPECT_TRUE(empty.empty());
    }
}

namespace {

// Distance from p to the 10 x 10 square's outline, negative inside.
double SquareSide(const Point3& p) {
    const double dx = std::max(-p.x, p.x - 10), dy = std::max(-p.y, p.y - 10);
    if (dx <= 0 && dy <= 0) return std::max(dx, dy);
    return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
}

// Points along every lead element of the chain.
std::vector<Point3> LeadPoints(const ElementList& c) {
    std::vector<Point3> pts;
    for (const ChainElement& e : c) {
        if (e.leadkind == lkContour) continue;
        for (int i = 0; i <= 16; ++i) {
            const double f = i / 16.0;
            pts.push_back(e.isline ? Point3{e.p1.x + f * (e.p2.x - e.p1.x), e.p1.y + f * (e.p2.y - e.p1.y), 0}
                                   : ArcPoint(e.p1, e.center, f * e.sweep));
        }
    }
    return pts;
}

}  // namespace

// The leads of an inside profile lie inside the shape, those of an outside
// profile outside it, at every start segment and percentage; the tool
// (radius 1) stands clear of the walls where it plunges.
TEST(Addlilo, LeadsStayOnTheProfilesSide) {
    const ElementList square = {Line(0, 0, 10, 0), Line(10, 0, 10, 10), Line(10, 10, 0, 10), Line(0, 10, 0, 0)};
    for (int side : {0, 1}) {  // counter-clockwise: left is inside
        const double sign = side == 0 ? -1 : 1;
        for (int seg = 1; seg <= 4; ++seg) {
            for (int pct : {0, 10, 50, 100}) {
                ElementList c = square;
                const LeadResult r = Addlilo(c, side, 2, seg, pct);
                SCOPED_TRACE(testing::Message() << "side " << side << " segment " << seg << " at " << pct << " %");
                ASSERT_TRUE(r.fits) << r.warning;
                ASSERT_TRUE(c.front().compsw && c.back().compsw);
                for (const Point3& p : LeadPoints(c)) EXPECT_GE(sign * SquareSide(p), -1e-9) << p.x << " " << p.y;
                EXPECT_GE(sign * SquareSide(c.front().p1), 1 - 1e-9);  // the plunge
                EXPECT_GE(sign * SquareSide(c.back().p2), 1 - 1e-9);   // the retract
                // Only a start at or near a corner of the inside needs a change.
                EXPECT_EQ(r.warning.empty(), side == 1 || pct == 50) << r.warning;
            }
        }
    }
}

TEST(Addlilo, InsideCornerStartEntersAlongTheBisector) {
    // A 10 mm square cut inside with a 2 mm tool from its corner (0, 0):
    // one straight move in from (1.0607, 1.0607), two out.
    ElementList c = {Line(0, 0, 10, 0), Line(10, 0, 10, 10), Line(10, 10, 0, 10), Line(0, 10, 0, 0)};
    const LeadResult r = Addlilo(c, 0, 2, 1, 0);
    EXPECT_TRUE(r.fits);
    EXPECT_EQ(r.warning,
              "The lead-in was made straight to stay clear of the shape. "
              "The lead-out was made straight to stay clear of the shape.");
    ASSERT_EQ(c.size(), 7u);
    const double d = 1.5 / std::sqrt(2.0);
    ExpectPoint(c[0].p1, d, d);
    ExpectPoint(c[0].p2, 0, 0);
    EXPECT_TRUE(c[0].compsw);
    EXPECT_EQ(c[0].leadkind, lkLeadIn);
    // Out: on along the first side with the compensation on, past where
    // the entry landed (2.4142 + .5), cut like the contour; then off the
    // wall with the compensation cancelled.
    ExpectPoint(c[5].p1, 0, 0);
    ExpectPoint(c[5].p2, 1 + std::sqrt(2.0) + 0.5, 0);
    EXPECT_FALSE(c[5].compsw);
    EXPECT_EQ(c[5].leadkind, lkContour);
    ExpectPoint(c[6].p2, 1 + std::sqrt(2.0) + 0.5, 1.5);
    EXPECT_TRUE(c[6].compsw);
    EXPECT_EQ(c[6].leadkind, lkLeadOut);
}

TEST(Addlilo, LeadsThatDoNotFitAreLeftOut) {
    // A 2 mm tool does not fit inside a 1.5 mm square: no leads, and the
    // result says so.
    ElementList c = {Line(0, 0, 1.5, 0), Line(1.5, 0, 1.5, 1.5), Line(1.5, 1.5, 0, 1.5), Line(0, 1.5, 0, 0)};
    const LeadResult r = Addlilo(c, 0, 2, 1, 50);
    EXPECT_FALSE(r.fits);
    EXPECT_NE(r.warning.find("The lead-in does not fit beside the shape"), std::string::npos) << r.warning;
    for (const ChainElement& e : c) EXPECT_EQ(e.leadkind, lkContour);
    // A slot too narrow for the full lead arcs keeps them, shortened.
    ElementList slot = {Line(0, 0, 20, 0), Line(20, 0, 20, 3.6), Line(20, 3.6, 0, 3.6), Line(0, 3.6, 0, 0)};
    const LeadResult s = Addlilo(slot, 0, 2, 1, 50);
    EXPECT_TRUE(s.fits);
    EXPECT_NE(s.warning.find("shortened"), std::string::npos) << s.warning;
}
