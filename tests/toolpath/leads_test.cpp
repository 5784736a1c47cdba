#include "toolpath/leads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/chain_functions.h"
#include "core/math_functions.h"

#include "offset_shapes.h"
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
    const LeadResult r = Addlilo(c, 0, 2, 3, 50);
    EXPECT_FALSE(r.fits);
    EXPECT_EQ(r.segment, 3);
    // The message names the segment chosen, by the number the panel shows.
    // No other start helps: the message sends the user to what would.
    EXPECT_EQ(r.warning,
              "No lead fits beside the shape at segment 3: nor at any other segment or percentage; choose a smaller "
              "tool.");
    EXPECT_TRUE(r.nowhere);
    for (const ChainElement& e : c) EXPECT_EQ(e.leadkind, lkContour);
    // A slot too narrow for the full lead arcs keeps them, shortened.
    ElementList slot = {Line(0, 0, 20, 0), Line(20, 0, 20, 3.6), Line(20, 3.6, 0, 3.6), Line(0, 3.6, 0, 0)};
    const LeadResult s = Addlilo(slot, 0, 2, 1, 50);
    EXPECT_TRUE(s.fits);
    EXPECT_FALSE(s.nowhere);
    EXPECT_NE(s.warning.find("shortened"), std::string::npos) << s.warning;
}

// Leads cut at the safe height (above the work) cut nothing: they keep
// their full size wherever the tool comes down onto the contour, and leaves
// it, keeping the radius on the cutting side. Cut at depth, a tool nearly
// as wide as the hole gets no lead.
TEST(Addlilo, LeadsAtSafeHeightNeedRoomOnlyWhereTheToolComesDown) {
    const ElementList hole = {Arc(15, 0, 15, 0, 0, 0, -360)};
    const ElementList square = {Line(0, 0, 20, 0), Line(20, 0, 20, 20), Line(20, 20, 0, 20), Line(0, 20, 0, 0)};
    struct Row {
        const char* name;
        ElementList shape;
        int side;  // 0: the tool inside these counter-clockwise shapes
        double D;
        int pct;
        int strategy;
        bool full;  // full arc leads, no warning; otherwise no lead anywhere
    };
    const Row rows[] = {
        {"hole", hole, 0, 25, 0, lsAtSafeZ, true},
        {"hole", hole, 0, 29.9, 50, lsAtSafeZ, true},
        {"hole", hole, 0, 25, 0, lsFirstLastPass, false},
        {"hole", hole, 0, 25, 0, lsEveryPass, false},
        {"hole, a tool wider than it", hole, 0, 30.5, 0, lsAtSafeZ, false},
        {"square", square, 0, 19, 50, lsAtSafeZ, true},
        {"square", square, 0, 19, 50, lsEveryPass, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << ", tool " << row.D << " at " << row.pct << " %, strategy "
                                        << row.strategy);
        ElementList c = row.shape;
        const LeadResult r = Addlilo(c, row.side, row.D, 1, row.pct, row.strategy);
        EXPECT_EQ(r.fits, row.full) << r.warning;
        EXPECT_EQ(r.nowhere, !row.full) << r.warning;
        if (!row.full) continue;
        EXPECT_EQ(r.warning, "");
        int arcs = 0;
        for (const ChainElement& e : c) {
            if (e.leadkind == lkContour || e.isline) continue;
            ++arcs;
            EXPECT_NEAR(std::hypot(e.p1.x - e.center.x, e.p1.y - e.center.y), 0.75 * row.D, 1e-9);
            EXPECT_EQ(std::fabs(e.sweep), 90);
        }
        EXPECT_EQ(arcs, 2);
    }
}

// The largest tool that gets its leads, as a user sent to a smaller tool is
// told: taken, and one a last decimal larger is not; in the tool's own unit
// (a scale to the chain's) and with stock to leave, under each strategy.
TEST(Addlilo, TheLargestToolWithLeadsIsTaken) {
    const ElementList hole = {Arc(15, 0, 15, 0, 0, 0, -360)};
    const ElementList square = {Line(0, 0, 1, 0), Line(1, 0, 1, 1), Line(1, 1, 0, 1), Line(0, 1, 0, 0)};
    struct Row {
        const char* name;
        ElementList shape;
        double scale;  // the tool's unit in the chain's
        double leave;
        int strategy;
        double tooBig;
        double grain;
    };
    const Row rows[] = {
        {"hole", hole, 1, 0, lsEveryPass, 25, 0.001},
        {"hole, with stock", hole, 1, 0.5, lsFirstLastPass, 25, 0.001},
        {"hole, tool in inches", hole, 25.4, 0, lsEveryPass, 1, 0.0001},
        {"hole at the safe height", hole, 1, 0, lsAtSafeZ, 31, 0.001},
        {"square", square, 1, 0, lsEveryPass, 0.98, 0.0001},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const double largest =
            LargestToolWithLeads(row.shape, 0, row.scale, row.leave, 1, 50, row.strategy, row.tooBig, row.grain);
        EXPECT_GT(largest, 0);
        for (const double d : {largest, largest + row.grain}) {
            ElementList c = row.shape;
            EXPECT_EQ(Addlilo(c, 0, d * row.scale + 2 * row.leave, 1, 50, row.strategy).fits, d == largest) << d;
        }
    }
}

// Where no lead arc fits (a 20 mm circle or square cut inside with a 10 mm
// tool, started inside a segment), the tool comes in straight and leaves
// square to the contour, after following the contour again over the
// stretch the entry passed over: it never leaves the room it has.
TEST(Addlilo, LeadsFitTheRoomTheToolHas) {
    const ElementList circle = {Arc(10, 0, -10, 0, 0, 0, -180), Arc(-10, 0, 10, 0, 0, 0, -180)};
    const ElementList square = {Line(0, 0, 20, 0), Line(20, 0, 20, 20), Line(20, 20, 0, 20), Line(0, 20, 0, 0)};
    for (const bool round : {true, false}) {
        for (int seg = 1; seg <= 2; ++seg) {
            for (int pct : {25, 50, 75}) {
                SCOPED_TRACE(testing::Message() << (round ? "circle" : "square") << " segment " << seg << " at " << pct);
                ElementList c = round ? circle : square;
                const LeadResult r = Addlilo(c, 0, 10, seg, pct);
                ASSERT_TRUE(r.fits) << r.warning;
                // The tool starts and ends in the room its centre has.
                for (const Point3& p : {c.front().p1, c.back().p2}) {
                    if (round) {
                        EXPECT_LE(std::hypot(p.x, p.y), 5 + 1e-9) << p.x << " " << p.y;
                    } else {
                        EXPECT_TRUE(p.x > 5 - 1e-9 && p.x < 15 + 1e-9 && p.y > 5 - 1e-9 && p.y < 15 + 1e-9)
                            << p.x << " " << p.y;
                    }
                }
            }
        }
    }
}

namespace {

// A circle of radius R about the origin as n lines, counter-clockwise from
// (R, 0).
ElementList CircleOfLines(double R, int n) {
    std::vector<Point3> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        pts.push_back({R * std::cos(a), R * std::sin(a), 0});
    }
    return Polygon(pts);
}

// A slot 20 long and 6 wide whose round ends are chains of 48 chords each,
// counter-clockwise from (0, 0).
ElementList SlotOfChords() {
    std::vector<Point3> pts;
    for (int end = 0; end < 2; ++end) {
        const double cx = end == 0 ? 20 : 0;
        for (int i = 0; i < 48; ++i) {
            const double a = kPi * (end - 0.5 + static_cast<double>(i) / 48);
            pts.push_back({cx + 3 * std::cos(a), 3 + 3 * std::sin(a), 0});
        }
    }
    return Polygon(pts);
}

// Shortest distance from p to the chain's lines.
double Distance(const Point3& p, const ElementList& chain) {
    double best = 1e300;
    for (const ChainElement& e : chain) {
        const double dx = e.p2.x - e.p1.x, dy = e.p2.y - e.p1.y;
        const double l2 = dx * dx + dy * dy;
        const double t = l2 > 0 ? std::clamp(((p.x - e.p1.x) * dx + (p.y - e.p1.y) * dy) / l2, 0.0, 1.0) : 0;
        best = std::min(best, std::hypot(p.x - e.p1.x - t * dx, p.y - e.p1.y - t * dy));
    }
    return best;
}

// Whether p lies inside the closed chain of lines (even-odd rule).
bool InsideOf(const Point3& p, const ElementList& chain) {
    bool in = false;
    for (const ChainElement& e : chain) {
        if ((e.p1.y > p.y) != (e.p2.y > p.y) && p.x < e.p1.x + (e.p2.x - e.p1.x) * (p.y - e.p1.y) / (e.p2.y - e.p1.y)) {
            in = !in;
        }
    }
    return in;
}

// A rectangle w x h from (0, 0), counter-clockwise, each side cut into
// lines no longer than `piece`.
ElementList RectangleOfPieces(double w, double h, double piece) {
    std::vector<Point3> pts;
    const Point3 corners[] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
    for (int k = 0; k < 4; ++k) {
        const Point3 a = corners[k], b = corners[(k + 1) % 4];
        const int n = static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / piece));
        for (int i = 0; i < n; ++i) pts.push_back({a.x + (b.x - a.x) * i / n, a.y + (b.y - a.y) * i / n, 0});
    }
    return Polygon(pts);
}

}  // namespace

// Outlines of many short elements leave plenty of room beside them: the
// full lead arcs fit at a vertex as well as inside an element, whichever
// side the tool is on. Where the outline really leaves no room (a corner,
// a narrow slot) the leads still change or are left out.
TEST(Addlilo, LeadsOnOutlinesOfShortElements) {
    const std::string shortened =
        "The lead-in was shortened to stay clear of the shape. "
        "The lead-out was shortened to stay clear of the shape.";
    const auto none = [](int segment) {
        return "No lead fits beside the shape at segment " + std::to_string(segment) +
               ": nor at any other segment or percentage; choose a smaller tool.";
    };
    const auto moved = [](int from, int to) {
        return "The leads do not fit beside the shape at segment " + std::to_string(from) +
               ": they were moved to segment " + std::to_string(to) + " at 50 %.";
    };
    struct Row {
        const char* name;
        ElementList shape;
        double D;
        double segment;
        int pct;
        bool inside;
        std::string warning;
    };
    const ElementList c2000 = CircleOfLines(10, 2000), c64 = CircleOfLines(10, 64), slot = SlotOfChords();
    const ElementList octagon = CircleOfLines(10, 8), square = RectangleOfPieces(10, 10, 0.2);
    const ElementList narrow = RectangleOfPieces(20, 3.6, 0.5), tiny = RectangleOfPieces(1.5, 1.5, 0.1);
    // A 12-gon whose first side starts with a line too short for the
    // controller to turn the corner on.
    ElementList stub = CircleOfLines(10, 12);
    const double k = 0.0005 / std::hypot(stub[0].p2.x - stub[0].p1.x, stub[0].p2.y - stub[0].p1.y);
    const Point3 cut = {stub[0].p1.x + k * (stub[0].p2.x - stub[0].p1.x), stub[0].p1.y + k * (stub[0].p2.y - stub[0].p1.y), 0};
    stub.insert(stub.begin() + 1, Line(cut.x, cut.y, stub[0].p2.x, stub[0].p2.y));
    stub[0].p2 = cut;
    const Row rows[] = {
        {"circle of 2000 lines", c2000, 0.25, 1, 0, true, ""},
        {"circle of 2000 lines", c2000, 0.25, 1, 0, false, ""},
        {"circle of 2000 lines", c2000, 0.25, 777, 0, true, ""},
        {"circle of 2000 lines", c2000, 0.25, 777, 50, true, ""},
        {"circle of 2000 lines", c2000, 0.25, 777, 50, false, ""},
        {"circle of 2000 lines, 6 mm tool", c2000, 6, 1500, 0, true, ""},
        {"circle of 64 lines", c64, 0.25, 1, 0, true, ""},
        {"circle of 64 lines", c64, 0.25, 1, 0, false, ""},
        {"circle of 64 lines, 2 mm tool", c64, 2, 20, 0, true, ""},
        {"circle of 64 lines, 2 mm tool", c64, 2, 20, 50, true, ""},
        {"slot with chorded ends, in a round end", slot, 0.5, 10, 0, true, ""},
        {"slot with chorded ends, in a round end", slot, 0.5, 10, 50, false, ""},
        {"slot with chorded ends, where an end meets a side", slot, 0.5, 49, 0, true, ""},
        {"slot with chorded ends, where an end meets a side", slot, 0.5, 49, 0, false, ""},
        {"octagon", octagon, 0.25, 3, 0, true, ""},
        {"12-gon", stub, 0.25, 5, 0, true, ""},
        // Little or no room, all of short lines: a square corner, a point
        // nearer to a corner than the tool radius (the leads go where they
        // fit), a narrow slot, a square smaller than the tool.
        {"square of short lines, at a corner", square, 2, 51, 0, true, moved(51, 67)},
        {"square of short lines, at a corner", square, 2, 51, 0, false, ""},
        {"square of short lines, beside a corner", square, 2, 52, 0, true, moved(52, 68)},
        {"narrow slot of short lines", narrow, 2, 20, 0, true, shortened},
        {"narrow slot of short lines", narrow, 2, 20, 50, true, shortened},
        {"square smaller than the tool", tiny, 2, 3, 0, true, none(3)},
        // A straight entry would pass over the short line the side begins
        // with, and the next pass run back along it: the leads go where
        // they fit.
        {"12-gon, at a corner onto a short line", stub, 0.25, 1, 0, true, moved(1, 2)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << ", segment " << row.segment << " at " << row.pct << " %, "
                                        << (row.inside ? "inside" : "outside"));
        ElementList c = row.shape;
        const int side = row.inside ? 0 : 1;  // counter-clockwise: left is inside
        const LeadResult r = Addlilo(c, side, row.D, row.segment, row.pct);
        EXPECT_EQ(r.warning, row.warning);
        EXPECT_EQ(r.fits, row.warning.find("No lead fits") == std::string::npos);
        if (!r.fits) continue;
        // The leads: on the tool's side, the plunge and the retract a tool
        // radius and more away from the outline.
        EXPECT_EQ(c.front().leadkind, lkLeadIn);
        EXPECT_EQ(c.back().leadkind, lkLeadOut);
        for (const Point3& p : LeadPoints(c)) {
            if (Distance(p, row.shape) > 1e-9) {
                EXPECT_EQ(InsideOf(p, row.shape), row.inside) << p.x << " " << p.y;
            }
        }
        EXPECT_GE(Distance(c.front().p1, row.shape), row.D / 2 - 1e-9);
        EXPECT_GE(Distance(c.back().p2, row.shape), row.D / 2 - 1e-9);
        if (row.warning.empty()) {  // full size: two lead elements each side
            EXPECT_EQ(c.size(), row.shape.size() + (row.pct == 50 ? 5u : 4u));
            EXPECT_NEAR(std::hypot(c[0].p2.x - c[0].p1.x, c[0].p2.y - c[0].p1.y), 0.75 * row.D, 1e-9);
            EXPECT_NEAR(std::fabs(c[1].sweep), 90, 1e-12);
        }
    }
}

// The tool's path along every lead arc keeps the radius from the shape,
// less the bound the check states (1/1250 of it), measured here at 4000
// points of each arc: the check itself looks at far fewer. (Beside an
// inside corner the controller turns off a lead arc before the wall's
// offset: what lies nearer than the radius only to the elements meeting
// there, within two radii of the corner, is not cut.)
TEST(Addlilo, LeadArcsKeepTheRadiusLessTheStatedBound) {
    const ElementList cusps = {Line(0, 0, 30, 0), Line(30, 0, 30, 30), Arc(30, 30, 0, 30, 15, 30, 180),
                               Line(0, 30, 0, 0)};
    const ElementList bumps = {Line(0, 0, 40, 0),
                               Line(40, 0, 40, 20),
                               Arc(40, 20, 30, 20, 35, 20, -180),
                               Arc(30, 20, 20, 20, 25, 20, -180),
                               Arc(20, 20, 10, 20, 15, 20, -180),
                               Arc(10, 20, 0, 20, 5, 20, -180),
                               Line(0, 20, 0, 0)};
    const ElementList notch = {Line(0, 0, 30, 0), Line(30, 0, 30, 20), Line(30, 20, 20, 20),
                               Arc(20, 20, 10, 20, 15, 20, 180), Line(10, 20, 0, 20), Line(0, 20, 0, 0)};
    struct Shape {
        const char* name;
        ElementList chain;
        double D;
        bool inside;
    };
    const Shape shapes[] = {{"cusps", cusps, 6, true},   {"cusps", cusps, 7, false}, {"bumps", bumps, 6, true},
                            {"bumps", bumps, 6, false},  {"notch", notch, 9.9, false}, {"notch", notch, 4, true}};
    int arcs = 0;
    for (const Shape& s : shapes) {
        for (int seg = 1; seg <= static_cast<int>(s.chain.size()); ++seg) {
            for (int pct : {0, 30, 50}) {
                ElementList c = s.chain;
                const int side = s.inside ? 0 : 1;
                if (!Addlilo(c, side, s.D, seg, pct).fits) continue;
                const double r = s.D / 2, least = r * (1 - 1.0 / 1250) - 1e-6 * r - 1e-9;
                for (const ChainElement& el : c) {
                    if (el.leadkind == lkContour || el.isline) continue;
                    ++arcs;
                    // The tool beside the arc: away from its centre where the
                    // compensation side lies away from it.
                    const double R = std::hypot(el.p1.x - el.center.x, el.p1.y - el.center.y);
                    const double rho = R + ((side == 0) == (el.sweep > 0) ? r : -r);
                    const Point3& meet = el.leadkind == lkLeadIn ? el.p2 : el.p1;
                    for (int k = 0; k <= 4000; ++k) {
                        const Point3 on = ArcPoint(el.p1, el.center, el.sweep * k / 4000.0);
                        const double a = std::atan2(on.y - el.center.y, on.x - el.center.x);
                        const Point3 q{el.center.x + rho * std::cos(a), el.center.y + rho * std::sin(a), 0};
                        bool nearOnlyTheCorner = std::hypot(q.x - meet.x, q.y - meet.y) < 2 * r;
                        double nearest = HUGE_VAL;
                        for (const ChainElement& e : s.chain) {
                            const double d = ElementDistance(q, e);
                            nearest = std::min(nearest, d);
                            const bool atCorner = std::hypot(e.p1.x - meet.x, e.p1.y - meet.y) < 1e-9 ||
                                                  std::hypot(e.p2.x - meet.x, e.p2.y - meet.y) < 1e-9;
                            if (d < least && !atCorner) nearOnlyTheCorner = false;
                        }
                        if (nearOnlyTheCorner) continue;
                        ASSERT_GE(nearest, least) << s.name << " " << s.D << ", segment " << seg << " at " << pct
                                                  << " %: lead arc at X" << q.x << " Y" << q.y;
                    }
                }
            }
        }
    }
    EXPECT_GT(arcs, 40);
}
