// The depth profile of a contour pass (tabs and ramps) and the trajectory
// planner that walks a chain along it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/numtext.h"
#include "gcode/contour_planner.h"
#include "gcode/contour_profile.h"
#include "groups/group_roller.h"
#include "test_chains.h"

using namespace morv;
using namespace morv::test;

namespace {

using Runs = std::vector<std::pair<double, double>>;

Runs RunsOf(const std::vector<DepthRun>& ld) {
    Runs out;
    for (const DepthRun& r : ld) out.emplace_back(RoundHalfEven(r.len, 6), RoundHalfEven(r.z, 6));
    return out;
}

// A contour entry cutting `passes` steps of `step` from the material top 0.
MQEntry ContourEntry(double passes, double step, double finalStep = 0) {
    MQEntry e;
    e.selop = opContour;
    e.tooldia = 6;
    e.feed = 400;
    e.Plunge = 25;
    e.CLnsteps = passes;
    e.CLstepsize = step;
    e.CLfinalstep = finalStep;
    e.depth = passes * step + finalStep;
    return e;
}

GroupChain Rolled(GroupChain c) {
    RollChain(c);
    return c;
}

struct Pt {
    int kind;
    double x, y, z;
    bool operator==(const Pt&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Pt& p) {
    return os << "{" << p.kind << ", " << p.x << ", " << p.y << ", " << p.z << "}";
}

std::vector<Pt> Points(const ContourPlan& plan) {
    std::vector<Pt> out;
    for (const PathPoint3D& p : plan.points)
        out.push_back({p.kind, RoundHalfEven(p.x, 4), RoundHalfEven(p.y, 4), RoundHalfEven(p.z, 4)});
    return out;
}

}  // namespace

TEST(DepthProfile, TabsRiseAsTrapezoids) {
    const struct {
        const char* what;
        std::vector<double> lengths;
        std::vector<double> tabs;
        Runs runs;
    } rows[] = {
        {"one element", {100}, {50}, {{40, -3}, {2, -1}, {16, -1}, {2, -3}, {40, -3}}},
        {"element boundary on the flank", {41, 59}, {50}, {{40, -3}, {1, -2}, {1, -1}, {16, -1}, {2, -3}, {40, -3}}},
        {"run ending at the foot within 3 decimals", {40.0004, 59.9996}, {50},
         {{40.0004, -3}, {1.9996, -1}, {16, -1}, {2, -3}, {40, -3}}},
        // Overlapping tabs make one wider tab, never one twice as high.
        {"overlapping tabs", {100}, {50, 60},
         {{40, -3}, {2, -1}, {8, -1}, {2, -1}, {6, -1}, {2, -1}, {8, -1}, {2, -3}, {30, -3}}},
        {"tabs out of order, one twice", {100}, {60, 50, 60},
         {{40, -3}, {2, -1}, {8, -1}, {2, -1}, {6, -1}, {2, -1}, {8, -1}, {2, -3}, {30, -3}}},
        {"tabs beyond the runs", {10}, {50}, {{10, -3}}},
    };
    for (const auto& r : rows) {
        DepthProfile p = FlatProfile(r.lengths, -3);
        RaiseOverTabs(p, r.tabs, 10, 2, 6);
        EXPECT_EQ(RunsOf(p.runs), r.runs) << r.what;
    }
}

TEST(DepthProfile, RampsFallFromTheLevelAbove) {
    const struct {
        const char* what;
        bool closed;
        double distance;
        Runs ld;
        Runs ramp;
    } rows[] = {
        {"closed", true, 10, {{4, -2.4}, {6, -3}, {90, -3}}, {{4, -3}, {6, -3}}},
        {"open", false, 10, {{4, -3}, {6, -3}, {90, -3}}, {{4, -2.4}, {6, -3}}},
        {"split inside a run", true, 15, {{4, -2.266667}, {6, -2.666667}, {5, -3}, {85, -3}}, {{4, -3}, {6, -3}, {5, -3}}},
        {"longer than the chain", false, 500, {{4, -3}, {6, -3}, {90, -3}}, {{4, -2.04}, {6, -2.1}, {90, -3}}},
    };
    for (const auto& r : rows) {
        DepthProfile p = FlatProfile({4, 6, 90}, -3);
        EXPECT_TRUE(LowerAlongRamp(p, r.closed, r.distance, -2, 1)) << r.what;
        EXPECT_EQ(RunsOf(p.runs), r.ld) << r.what;
        EXPECT_EQ(RunsOf(p.rampRuns), r.ramp) << r.what;
    }
    // A ramp of no length is left out: the pass plunges.
    for (double distance : {0.0, -5.0}) {
        DepthProfile p = FlatProfile({4, 6, 90}, -3);
        EXPECT_FALSE(LowerAlongRamp(p, true, distance, -2, 1));
        EXPECT_EQ(RunsOf(p.runs), (Runs{{4, -3}, {6, -3}, {90, -3}}));
        EXPECT_TRUE(p.rampRuns.empty());
    }
    DepthProfile empty = FlatProfile({0, 0}, -3);
    EXPECT_FALSE(LowerAlongRamp(empty, true, 5, -2, 1));
}

// A ramp ending on a tab's falling flank splits the flank at the Z it
// passes there, so the pass does not dig into the tab; over the tab the
// tab's Z holds.
TEST(DepthProfile, RampOverATabKeepsTheTab) {
    DepthProfile p = FlatProfile({100}, -3);
    RaiseOverTabs(p, {50}, 10, 2, 6);
    ASSERT_TRUE(LowerAlongRamp(p, true, 59, -2, 1));
    EXPECT_EQ(RunsOf(p.runs), (Runs{{40, -2.677966}, {2, -1}, {16, -1}, {1, -2}, {1, -3}, {40, -3}}));
}

TEST(ContourPlanner, PassCountsFollowTheStepPlan) {
    const struct {
        double steps, size, final;
        std::vector<double> starts;
    } rows[] = {
        {3, 1, 0.5, {-1, -2, -3, -3.5}},
        {0, 0, 0, {0}},
        {0, 2, 0.5, {-0.5}},
        {2, 0.25, 0, {-0.25, -0.5}},
    };
    const GroupChain chain = Rolled(Chain({Line(0, 0, 20, 0)}, false));
    for (const auto& r : rows) {
        const MQEntry e = ContourEntry(r.steps, r.size, r.final);
        std::vector<double> starts;
        for (const Pt& p : Points(PlanContour(e, chain, e.tooldia)))
            if (p.kind == pkPassStart) starts.push_back(p.z);
        EXPECT_EQ(starts, r.starts) << r.steps << " " << r.size << " " << r.final;
    }
}

TEST(ContourPlanner, ClosedSquareWithAndWithoutRamps) {
    const GroupChain square = Rolled(Chain(
        {Line(0, 0, 10, 0), Line(10, 0, 10, 10), Line(10, 10, 0, 10), Line(0, 10, 0, 0)}, true));
    MQEntry e = ContourEntry(2, 1);
    EXPECT_EQ(Points(PlanContour(e, square, e.tooldia)),
              (std::vector<Pt>{{0, 0, 0, -1}, {1, 10, 0, -1}, {1, 10, 10, -1}, {1, 0, 10, -1}, {1, 0, 0, -1},
                               {0, 0, 0, -2}, {1, 10, 0, -2}, {1, 10, 10, -2}, {1, 0, 10, -2}, {1, 0, 0, -2}}));
    e.CLactiveramp = true;
    e.CLrampdist = 5;
    EXPECT_EQ(Points(PlanContour(e, square, e.tooldia)),
              (std::vector<Pt>{{0, 0, 0, 0}, {1, 5, 0, -1}, {1, 10, 0, -1}, {1, 10, 10, -1}, {1, 0, 10, -1},
                               {1, 0, 0, -1}, {0, 0, 0, -1}, {1, 5, 0, -2}, {1, 10, 0, -2}, {1, 10, 10, -2},
                               {1, 0, 10, -2}, {1, 0, 0, -2}, {1, 5, 0, -2}}));
    // A ramp of no length plunges to the pass depth instead.
    e.CLrampdist = 0;
    EXPECT_EQ(Points(PlanContour(e, square, e.tooldia)).front(), (Pt{0, 0, 0, -1}));
}

TEST(ContourPlanner, OpenChainRampsForwardAndBack) {
    MQEntry e = ContourEntry(1, 1);
    e.CLactiveramp = true;
    e.CLrampdist = 5;
    const GroupChain line = Rolled(Chain({Line(0, 0, 20, 0)}, false));
    const ContourPlan plan = PlanContour(e, line, e.tooldia);
    EXPECT_EQ(Points(plan), (std::vector<Pt>{{0, 0, 0, 0}, {1, 5, 0, -1}, {1, 0, 0, -1}, {0, 0, 0, -1},
                                             {1, 5, 0, -1}, {1, 20, 0, -1}}));
    EXPECT_EQ(plan.points[0].feed, 25);
    EXPECT_EQ(plan.points[1].feed, 400);

    // A tab inside the ramp: forward and back the tool rises over it.
    e.CLactivetabs = true;
    e.CLtablen = 0;
    e.CLtabheight = 0.5;
    e.tooldia = 1;
    e.CLrampdist = 10;
    GroupChain tabbed = Rolled(Chain({Line(0, 0, 20, 0)}, false));
    tabbed.tabs = {5};
    std::vector<Pt> pts = Points(PlanContour(e, tabbed, e.tooldia));
    // The tab (top 4.5 to 5.5 at -.5) is kept where it lies above the ramp.
    const std::vector<Pt> expected = {
        {0, 0, 0, 0},      {1, 4, 0, -0.4},   {1, 4.5, 0, -0.45}, {1, 5.5, 0, -0.5}, {1, 6, 0, -0.6},
        {1, 10, 0, -1},    {1, 6, 0, -1},     {1, 5.5, 0, -0.5},  {1, 4.5, 0, -0.5}, {1, 4, 0, -1},
        {1, 0, 0, -1},     {0, 0, 0, -1},     {1, 4, 0, -1},      {1, 4.5, 0, -0.5}, {1, 5.5, 0, -0.5},
        {1, 6, 0, -1},     {1, 10, 0, -1},    {1, 20, 0, -1}};
    EXPECT_EQ(pts, expected);
}

TEST(ContourPlanner, ArcsAndCircles) {
    MQEntry e = ContourEntry(1, 1);
    // A whole circle ends where it starts: it is cut all the same.
    const GroupChain circle = Rolled(Chain({Arc(10, 0, 10, 0, 0, 0, 360)}, true));
    EXPECT_EQ(Points(PlanContour(e, circle, e.tooldia)), (std::vector<Pt>{{0, 10, 0, -1}, {2, 10, 0, -1}}));
    // A tab splits a half circle: the pieces keep the centre and the sense.
    e.CLactivetabs = true;
    e.CLtablen = 0;
    e.CLtabheight = 0.5;
    e.tooldia = 0.5;
    GroupChain half = Rolled(Chain({Arc(-10, 0, 10, 0, 0, 0, 180)}, false));
    half.tabs = {half.chainlen / 2};
    const ContourPlan plan = PlanContour(e, half, e.tooldia);
    ASSERT_EQ(plan.points.size(), 6u);
    for (std::size_t i = 1; i < plan.points.size(); ++i) {
        EXPECT_EQ(plan.points[i].kind, pkArcCW);
        EXPECT_EQ(plan.points[i].cx, 0);
        EXPECT_EQ(plan.points[i].cy, 0);
        EXPECT_NEAR(std::hypot(plan.points[i].x, plan.points[i].y), 10, 1e-9);
    }
    // The tab's top begins a quarter before the top of the arc.
    EXPECT_NEAR(plan.points[2].z, -0.5, 1e-9);
    EXPECT_NEAR(plan.points[2].x, -10 * std::sin(0.25 / 10), 1e-9);
    EXPECT_NEAR(plan.points[2].y, 10 * std::cos(0.25 / 10), 1e-9);
    // An arc of sweep 0 counts as counter-clockwise.
    ChainElement flat = Arc(0, 0, 1, 0, 0.5, 0, 0);
    flat.elelen = 1;
    GroupChain odd;
    odd.elements = {flat};
    odd.chainlen = 1;
    e.CLactivetabs = false;
    EXPECT_EQ(PlanContour(e, odd, e.tooldia).points.back().kind, pkArcCCW);
    // An arc shorter than the program writes whose ends are written alike
    // (of 6e-5, more than the 4 decimals the planner drops, about a centre
    // 10 away) would be a whole circle to the controller: it goes straight
    // (the point dropped where nothing changes, a feed move where Z does).
    const double sweep = 6e-5 / 10 * 180 / std::acos(-1.0), h = 10 * std::sin(3e-6);
    ChainElement shortArc = Arc(5 - h, 5.00002, 5 + h, 5.00002, 5, -4.99998, sweep);
    shortArc.elelen = 6e-5;
    ChainElement after = Line(5 + h, 5.00002, 8, 5.00002);
    after.elelen = 3 - h;
    GroupChain kinked;
    kinked.elements = {Line(0, 5.00002, 5 - h, 5.00002), shortArc, after};
    kinked.elements[0].elelen = 5 - h;
    kinked.chainlen = 8;
    EXPECT_EQ(Points(PlanContour(e, kinked, e.tooldia)),
              (std::vector<Pt>{{0, 0, 5, -1}, {1, 5, 5, -1}, {1, 8, 5, -1}}));
}

// Tabs that reach past an end are moved onto the chain; tabs off it or
// wider than it are left out. The tab top stands on the bottom of the cut
// wherever the material top lies.
TEST(ContourPlanner, TabsFitTheChain) {
    MQEntry e = ContourEntry(2, 0.5);
    e.ztop = 0.5;
    e.CLactivetabs = true;
    e.CLtablen = 1;
    e.CLtabheight = 0.25;
    e.tooldia = 0.5;
    GroupChain line = Rolled(Chain({Line(0, 0, 10, 0)}, false));
    line.tabs = {0.2, 5, 9.9, -1, 12};
    const ContourPlan plan = PlanContour(e, line, e.tooldia);
    EXPECT_EQ(plan.tabsMoved, 2);
    EXPECT_EQ(plan.tabsDropped, 2);
    double lowest = 1e9, highest = -1e9;
    int onTop = 0;
    for (const PathPoint3D& p : plan.points) {
        lowest = std::min(lowest, p.z);
        if (p.kind != pkPassStart && p.z < 0) highest = std::max(highest, p.z);  // the last pass
        if (p.z == -0.25) ++onTop;
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 10);
    }
    EXPECT_EQ(lowest, -0.5);
    EXPECT_EQ(highest, -0.25);
    EXPECT_EQ(onTop, 6);  // three tabs, each with a top from start to end

    line.tabs = {5};
    e.CLtablen = 20;
    const ContourPlan wide = PlanContour(e, line, e.tooldia);
    EXPECT_EQ(wide.tabsDropped, 1);
    EXPECT_EQ(wide.points.back().z, -0.5);
}

// Chains of many short lines and arcs with tabs and ramps anywhere: every
// plan stays between the material top and the bottom of the cut, reaches
// the bottom, and follows the whole chain in every pass (no piece lost or
// cut twice where runs and elements differ by rounding).
TEST(ContourPlanner, RandomChainsStayWithinTheCut) {
    std::mt19937 rng(20261214);
    std::uniform_real_distribution<double> u(0, 1);
    for (int round = 0; round < 300; ++round) {
        // A wavy polyline along X: lines and quarter arcs.
        ElementList els;
        double x = 0;
        const int n = 1 + static_cast<int>(u(rng) * 40);
        for (int i = 0; i < n; ++i) {
            const double len = u(rng) < 0.1 ? 0.0 : 0.01 + u(rng) * 3;
            if (u(rng) < 0.5 || len == 0) {
                els.push_back(Line(x, 0, x + len, 0));
            } else {
                const double r = len / 2;  // half circle over the axis, clockwise
                els.push_back(Arc(x, 0, x + len, 0, x + r, 0, 180));
            }
            x += len;
        }
        const bool closed = u(rng) < 0.5 && x > 0;
        if (closed) {
            els.push_back(Line(x, 0, x, -1));
            els.push_back(Line(x, -1, 0, -1));
            els.push_back(Line(0, -1, 0, 0));
        }
        GroupChain c = Rolled(Chain(els, closed));
        const int passes = 1 + static_cast<int>(u(rng) * 4);
        MQEntry e = ContourEntry(passes, 0.1 + u(rng), u(rng) < 0.5 ? 0.05 : 0);
        e.ztop = u(rng) - 0.5;
        e.tooldia = u(rng) * 0.5;
        e.CLactiveramp = u(rng) < 0.7;
        e.CLrampdist = u(rng) * 2 * c.chainlen;
        e.CLactivetabs = u(rng) < 0.7;
        e.CLtablen = u(rng);
        e.CLtabheight = 0.05 + u(rng) * 0.5;
        const int tabs = static_cast<int>(u(rng) * 5);
        for (int k = 0; k < tabs; ++k) c.tabs.push_back(u(rng) * c.chainlen);
        double bottom = e.ztop;
        for (int i = 1; i <= ContourPassCount(e); ++i) bottom -= i > e.CLnsteps ? e.CLfinalstep : e.CLstepsize;
        const std::string what = "round " + std::to_string(round);

        const ContourPlan plan = PlanContour(e, c, e.tooldia);
        ASSERT_FALSE(plan.points.empty()) << what;
        EXPECT_EQ(plan.points.front().kind, pkPassStart) << what;
        double lowest = 1e9, passLength = 0, px = 0, py = 0;
        int starts = 0;
        for (const PathPoint3D& p : plan.points) {
            EXPECT_GE(p.z, bottom - 1e-9) << what;
            EXPECT_LE(p.z, std::max(e.ztop, bottom + e.CLtabheight) + 1e-9) << what;
            lowest = std::min(lowest, p.z);
            if (p.kind == pkPassStart) {
                ++starts;
                passLength = 0;
            } else if (p.kind == pkFeed) {
                passLength += std::hypot(p.x - px, p.y - py);
            } else {
                const double r = std::hypot(px - p.cx, py - p.cy);
                EXPECT_NEAR(std::hypot(p.x - p.cx, p.y - p.cy), r, 1e-7) << what;
                double a = std::atan2(py - p.cy, px - p.cx) - std::atan2(p.y - p.cy, p.x - p.cx);
                if (p.kind == pkArcCCW) a = -a;
                while (a < -1e-12) a += 2 * 3.14159265358979;
                passLength += a * r;
            }
            px = p.x;
            py = p.y;
        }
        if (!e.CLactivetabs) {
            EXPECT_NEAR(lowest, bottom, 1e-9) << what;
        }
        // The last pass (without a closed chain's touch-up) runs the chain's length.
        if (!(closed && e.CLactiveramp)) {
            EXPECT_NEAR(passLength, c.chainlen, 1e-6) << what;
        }
        EXPECT_GE(starts, ContourPassCount(e)) << what;
    }
}
