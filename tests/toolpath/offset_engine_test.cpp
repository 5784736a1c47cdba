#include "toolpath/offset_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/shared_state.h"
#include "toolpath/offset_shapes.h"
#include "toolpath/offset_stages.h"
#include "toolpath/offset_chain_internal.h"
#include "toolpath/offset_checks.h"
#include "toolpath/peer_compare.h"
#include "toolpath/peer_profiles.h"

namespace morv {
namespace {

using test::Arc;
using test::ClockwiseCircle;
using test::ClockwiseSquare;
using test::Cut;
using test::ToChain;
using test::ToProfile;

// Offsets a chain by a signed distance with the given side code.
ElementList Offset(const ElementList& chain, double dist, int16_t side = osIn, OffsetEngine* en = nullptr) {
    OffsetEngine local;
    OffsetEngine& e = en ? *en : local;
    return ToChain(e.OffsetPath(ToProfile(chain), side, Decimal(dist)));
}

void ExpectLine(const ChainElement& e, double x1, double y1, double x2, double y2) {
    EXPECT_TRUE(e.isline);
    EXPECT_NEAR(e.p1.x, x1, 1e-9);
    EXPECT_NEAR(e.p1.y, y1, 1e-9);
    EXPECT_NEAR(e.p2.x, x2, 1e-9);
    EXPECT_NEAR(e.p2.y, y2, 1e-9);
}

// The corners of a result of four lines, in order.
std::vector<std::pair<double, double>> Corners(const ElementList& c) {
    std::vector<std::pair<double, double>> v;
    for (const ChainElement& e : c) v.emplace_back(std::round(e.p1.x * 1e9) / 1e9, std::round(e.p1.y * 1e9) / 1e9);
    return v;
}

TEST(OffsetChain, SquareOutwardGetsFourLinesAndFourJoinsWithoutSearch) {
    OffsetEngineStages en;
    ElementList r = Offset(ClockwiseSquare(4), -1, osOut, &en);
    ASSERT_EQ(r.size(), 8u);
    ExpectLine(r[0], -1, 0, -1, 4);
    const double corners[4][2] = {{0, 4}, {4, 4}, {4, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k) {
        const ChainElement& j = r[static_cast<std::size_t>(2 * k + 1)];
        EXPECT_FALSE(j.isline);
        EXPECT_NEAR(j.sweep, 90, 1e-9);
        EXPECT_EQ(j.center.x, corners[k][0]);
        EXPECT_EQ(j.center.y, corners[k][1]);
        EXPECT_FALSE(j.compsw);
    }
    EXPECT_TRUE(en.Crossings.empty());
}

TEST(OffsetChain, SquareInwardKeepsTheInnerSquareOrNothing) {
    EXPECT_EQ(Corners(Offset(ClockwiseSquare(4), 1)),
              (std::vector<std::pair<double, double>>{{1, 1}, {1, 3}, {3, 3}, {3, 1}}));
    EXPECT_EQ(Corners(Offset(ClockwiseSquare(4), 1.5)),
              (std::vector<std::pair<double, double>>{{1.5, 1.5}, {1.5, 2.5}, {2.5, 2.5}, {2.5, 1.5}}));
    EXPECT_TRUE(Offset(ClockwiseSquare(4), 2.5).empty());
    for (const ChainElement& e : Offset(ClockwiseSquare(4), 1)) {
        EXPECT_TRUE(e.isline);
        EXPECT_FALSE(e.compsw);
        EXPECT_EQ(e.color, 0);
    }
}

// An inward offset wider than the chain's box is known to leave nothing
// only where the chain clearly does not touch itself: tangent joins and
// sharp corners pass, crossings, touching corners and folds do not.
TEST(OffsetChain, ClearlySimpleLoops) {
    using test::Polygon;
    const ElementList rounded = {Cut(1, 0, 3, 0), Arc(3, 0, 4, 1, 3, 1, -90), Cut(4, 1, 4, 3),
                                 Arc(4, 3, 3, 4, 3, 3, -90), Cut(3, 4, 1, 4), Arc(1, 4, 0, 3, 1, 3, -90),
                                 Cut(0, 3, 0, 1), Arc(0, 1, 1, 0, 1, 1, -90)};
    // From (4,1) clockwise about (2,2) to (0,1): it dips to y = 2 - sqrt(5).
    const double dip = 2 * std::atan2(2.0, 1.0) * 180 / test::kTestPi;
    const ElementList bulgeOverLine = {Cut(0, 0, 4, 0), Cut(4, 0, 4, 1), Arc(4, 1, 0, 1, 2, 2, dip), Cut(0, 1, 0, 0)};
    const struct {
        const char* name;
        ElementList chain;
        bool simple;
    } cases[] = {
        {"square", ClockwiseSquare(4), true},
        {"circle", ClockwiseCircle(3), true},
        {"rounded rectangle", rounded, true},
        {"spike", Polygon({{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 1, 0}, {40, 0.5, 0}, {4, 0, 0}}), true},
        {"bow tie", Polygon({{0, 0, 0}, {4, 4, 0}, {4, 0, 0}, {0, 4, 0}}), false},
        {"two loops touching at a corner", Polygon({{0, 0, 0}, {2, 2, 0}, {4, 0, 0}, {4, 4, 0}, {2, 2, 0}, {0, 4, 0}}),
         false},
        {"out and back", {Cut(0, 0, 7, 7), Cut(7, 7, -8, -8), Cut(-8, -8, 0, 0)}, false},
        {"arc bulging across a line", bulgeOverLine, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ClearlySimpleLoop(ToProfile(c.chain), 1e-4), c.simple) << c.name;
}

// A result that comes nearer to an arc of the source than the distance cuts
// in, wherever the arc passes: at its widest (a quadrant point its ends do
// not reach), at the bounds of its span, past its ends (only the end
// counts, also a hair's breadth from the start of a huge arc), on a long
// shallow arc far from the origin. (Nothing to choose from instead: a
// result that cuts in is no result.)
TEST(OffsetChain, ResultsNearerToAnArcThanTheDistanceCutIn) {
    // An arc about (cx, cy) of radius r from `from` degrees, sweeping `sweep`
    // (positive clockwise); a probe at `at` degrees, `rp` from the centre,
    // moved `along` the arc's tangent there (counter-clockwise positive).
    const struct {
        double cx, cy, r, from, sweep, at, rp, along;
        bool cuts;
    } cases[] = {
        {0, 0, 10, -30, -90, 0, 10.99, 0, true},   // the widest point, outside
        {0, 0, 10, -30, -90, 0, 11.01, 0, false},
        {0, 0, 10, 60, 90, 0, 9.01, 0, true},      // clockwise, inside
        {0, 0, 10, 60, 90, 0, 8.99, 0, false},
        {0, 0, 10, -30, -90, 60, 10.99, 0, true},  // at the end of the span
        {0, 0, 10, -30, -90, 60, 10, 0.99, true},  // past the end
        {0, 0, 10, -30, -90, 60, 10, 1.01, false},
        {0, 0, 10, -30, -90, -30, 10, -0.99, true},
        {5000, -3000, 1000, 91, 2, 90, 1000.99, 0, true},  // long and shallow
        {5000, -3000, 1000, 91, 2, 90, 1001.01, 0, false},
        {5000, -3000, 1000, 91, 2, 90, 998.99, 0, false},
        // Near its circle, 5e-10 radians before and after the start of a
        // huge arc: only the start counts before it, the circle after it.
        {0, 0, 1e10, 0, -1, -2.9e-8, 1e10 + 0.5, 0, false},
        {0, 0, 1e10, 0, -1, 2.9e-8, 1e10 + 0.5, 0, true},
    };
    constexpr double kDeg = test::kTestPi / 180;
    for (const auto& c : cases) {
        const double a = c.from * kDeg, b = (c.from - c.sweep) * kDeg, t = c.at * kDeg;
        const ElementList source = {Arc(c.cx + c.r * std::cos(a), c.cy + c.r * std::sin(a), c.cx + c.r * std::cos(b),
                                        c.cy + c.r * std::sin(b), c.cx, c.cy, c.sweep)};
        const double px = c.cx + c.rp * std::cos(t) - c.along * std::sin(t);
        const double py = c.cy + c.rp * std::sin(t) + c.along * std::cos(t);
        OffsetEngineStages en;
        en.OffsetDist = Decimal(1);
        const ProfileList result = ToProfile({Cut(px, py, px + 1e-3, py)});
        const std::optional<ProfileList> checked = en.CheckedAgainstSource(ToProfile(source), result, false, {});
        if (c.cuts) EXPECT_FALSE(checked.has_value()) << c.at << " " << c.rp;
        else EXPECT_EQ(checked, result) << c.at << " " << c.rp;
    }
}

// The pairs the intersection search tests: the first and the last element
// always, and two arcs whose circles meet on both of them, also where they
// meet exactly at the arcs' ends (the bounds of their spans); the lines far
// off meet nothing.
TEST(OffsetChain, CandidatePairsKeepArcsMeetingOnThemOnly) {
    const ChainElement quarter = Arc(1, 0, 0, 1, 0, 0, -90);  // about the origin, counter-clockwise
    const struct {
        const char* name;
        ChainElement other;
        bool kept;
    } cases[] = {
        {"meeting at both ends", Arc(0, 1, 1, 0, 1, 1, -90), true},
        {"crossing inside both spans", Arc(0.2, 1.2, 1.2, 0.2, 1.2, 1.2, -90), true},
        {"circles crossing off the second arc", Arc(2.2, 1.2, 1.2, 2.2, 1.2, 1.2, -90), false},
        {"circles apart", Arc(0.5, 1.5, 1.5, 0.5, 1.5, 1.5, -90), false},
    };
    for (const auto& c : cases) {
        const ProfileList work = ToProfile({quarter, Cut(50, 50, 60, 50), c.other, Cut(70, 70, 80, 70)});
        std::vector<std::pair<int32_t, int32_t>> expected = {{0, 3}};
        if (c.kept) expected.insert(expected.begin(), {0, 2});
        EXPECT_EQ(CandidatePairs(work), expected) << c.name;
    }
}

// An arc's box reaches the quarter turns its span passes and no further:
// a line across the top of an arc whose ends lie below it meets the arc
// (clockwise or not, and for a sweep of 0.01 degrees on a large circle,
// whose top lies 0.038 above its ends); a line beyond the top is left.
TEST(OffsetChain, CandidatePairsReachTheArcsQuarterTurns) {
    constexpr double kDeg = test::kTestPi / 180;
    const struct {
        double r, from, sweep, lineY, halfLength;
        bool kept;
    } cases[] = {
        {10, 80, -20, 9.99, 1, true},    // counter-clockwise over the top
        {10, 100, 20, 9.99, 1, true},    // clockwise over the top
        {10, 80, -20, 10.01, 1, false},  // above it
        {1e7, 90 - 0.005, -0.01, 1e7 - 0.01, 600, true},
        {1e7, 90 - 0.005, -0.01, 1e7 + 0.05, 600, false},
    };
    for (const auto& c : cases) {
        const double a = c.from * kDeg, b = (c.from - c.sweep) * kDeg;
        const ChainElement arc = Arc(c.r * std::cos(a), c.r * std::sin(a), c.r * std::cos(b), c.r * std::sin(b), 0, 0, c.sweep);
        const ProfileList work = ToProfile({arc, Cut(3 * c.r, 0, 4 * c.r, 0), Cut(-c.halfLength, c.lineY, c.halfLength, c.lineY),
                                            Cut(5 * c.r, 0, 6 * c.r, 0)});
        std::vector<std::pair<int32_t, int32_t>> expected = {{0, 3}};
        if (c.kept) expected.insert(expected.begin(), {0, 2});
        EXPECT_EQ(CandidatePairs(work), expected) << c.r << " " << c.from << " " << c.lineY;
    }
}

TEST(OffsetChain, CircleGrowsShrinksOrCollapses) {
    for (double d : {-1.0, 1.0}) {
        ElementList r = Offset(ClockwiseCircle(3), d, d < 0 ? osOut : osIn);
        ASSERT_EQ(r.size(), 2u) << d;
        for (const ChainElement& e : r) {
            EXPECT_FALSE(e.isline);
            EXPECT_NEAR(test::Radius(e), 3 - d, 1e-9);
            EXPECT_EQ(e.sweep, 180);
        }
    }
    EXPECT_TRUE(Offset(ClockwiseCircle(3), 3.5).empty());
}

// Two arcs closing a loop touch themselves only where the second runs back
// along the first. A circle of two halves (as every whole circle is offset)
// once counted as touching itself: its halves lie on one circle.
TEST(OffsetChain, TwoArcsClosingALoopTouchOnlyWhereOneRunsBackAlongTheOther) {
    struct Case {
        const char* name;
        ElementList loop;
        bool touches;
    };
    const std::vector<Case> cases = {
        {"clockwise halves", ClockwiseCircle(3), false},
        {"counter-clockwise halves", {Arc(3, 0, -3, 0, 0, 0, -180), Arc(-3, 0, 3, 0, 0, 0, -180)}, false},
        {"quarter and three quarters", {Arc(3, 0, 0, -3, 0, 0, 90), Arc(0, -3, 3, 0, 0, 0, 270)}, false},
        {"lens", {test::ArcBetween({0, 0, 0}, {4, 0, 0}, 90), test::ArcBetween({4, 0, 0}, {0, 0, 0}, 90)}, false},
        {"back along itself", {Arc(3, 0, -3, 0, 0, 0, 180), Arc(-3, 0, 3, 0, 0, 0, -180)}, true},
    };
    for (const Case& c : cases) {
        bool touches = !c.touches;
        EXPECT_FALSE(FindSelfCrossing(ToProfile(c.loop), &touches)) << c.name;
        EXPECT_EQ(touches, c.touches) << c.name;
    }
}

// Neighbouring lines on one line, to the digit, touch the chain (the
// exact test finds them running along each other at their joint); lines
// bent at the joint by a hair do not. Where the joints are decimals
// without a double of their own, the doubles' cross product of the runs is
// rounding alone, a few 1e-17, and tells nothing: the check does not take
// its sign for a bend.
TEST(OffsetChain, NeighbouringLinesOnOneLineTouchWhereTheDoublesLeaveTheBendInDoubt) {
    const struct {
        const char* name;
        double ax, ay, jx, jy, bx, by;
        bool touches;
    } cases[] = {
        {"on y = 3x from the origin", 0, 0, 0.1, 0.3, 0.7, 2.1, true},
        {"on y = 2x + 0.1", 0.3, 0.7, 1.1, 2.3, 2.7, 5.5, true},
        {"bent by 1e-9", 0.3, 0.7, 1.1, 2.300000001, 2.7, 5.5, false},
    };
    for (const auto& c : cases) {
        const ElementList loop = {Cut(c.ax, c.ay, c.jx, c.jy), Cut(c.jx, c.jy, c.bx, c.by), Cut(c.bx, c.by, 5, -1),
                                  Cut(5, -1, c.ax, c.ay)};
        bool touches = !c.touches;
        EXPECT_FALSE(FindSelfCrossing(ToProfile(loop), &touches)) << c.name;
        EXPECT_EQ(touches, c.touches) << c.name;
    }
}

// A long loop crossing itself twice is reported where the first pair of
// elements (by the first element, then the second) crosses, not where the
// search along x comes on a crossing first: a bottom of twenty lines from
// x = 0 to -20 crossed near x = -4.25 by element 23 and near -16.875 by
// element 21 (the one the search meets first).
TEST(OffsetChain, SelfCrossingOfALongLoopIsThatOfTheFirstPair) {
    ElementList loop;
    for (int k = 0; k < 20; ++k) loop.push_back(Cut(-k, 0, -k - 1, 0));
    for (const auto& [x1, y1, x2, y2] : std::vector<std::array<double, 4>>{
             {-20, 0, -20, 5}, {-20, 5, -15, -3}, {-15, -3, -5, -3}, {-5, -3, -3, 5}, {-3, 5, 0, 5}, {0, 5, 0, 0}})
        loop.push_back(Cut(x1, y1, x2, y2));
    bool touches = true;
    const auto at = FindSelfCrossing(ToProfile(loop), &touches);
    ASSERT_TRUE(at);
    EXPECT_NEAR(at->first, -4.25, 1e-9);
    EXPECT_NEAR(at->second, 0, 1e-9);
}

TEST(OffsetChain, DegenerateInputsGiveNothing) {
    // Two lines inward: nothing to enclose.
    EXPECT_TRUE(Offset({Cut(0, 0, 4, 0), Cut(4, 0, 0, 0)}, 1).empty());
    // A clockwise arc of radius 1 moved 2 inwards runs backwards: nothing.
    OffsetEngineStages en;
    en.OffsetSide = osLeft;
    en.OffsetDist = 2;
    ProfileList arc = ToProfile({Arc(1, 0, 0, -1, 0, 0, 90)});
    en.OffsetChain(arc);
    EXPECT_TRUE(arc.empty());
    ASSERT_EQ(en.ProfWork.size(), 1u);
    EXPECT_TRUE(en.ProfWork[0].compsw);
}

TEST(OffsetChain, CollinearLinesNeedNoJoinAndOpenChainsStayOpen) {
    ElementList r = Offset({Cut(0, 0, 2, 0), Cut(2, 0, 4, 0)}, 1, osRight);
    ASSERT_EQ(r.size(), 2u);
    ExpectLine(r[0], 0, -1, 2, -1);
    ExpectLine(r[1], 2, -1, 4, -1);
}

// An offset line whose ends agree at 5 decimals is dead; lines a few 1e-5
// long are decided by their rounded ends (the first two agree at 5 decimals
// only in length, not when rounded), longer ones by their length.
TEST(OffsetChain, ShortOffsetLinesNearTheFiveDecimalBound) {
    const struct {
        double x1, x2;
        bool dead;
    } cases[] = {
        {2.000001, 2.000004, true},
        {2.000004, 2.000006, false},
        {2.000001, 2.000013, false},
        {2.000001, 2.000019, false},
        {2.000001, 2.000031, false},
    };
    for (const auto& c : cases) {
        OffsetEngineStages en;
        en.OffsetSide = osRight;
        en.OffsetDist = 1;
        en.OffsetElements(ToProfile({Cut(0, 0, c.x1, 0), Cut(c.x1, 0, c.x2, 0), Cut(c.x2, 0, 4, 0)}));
        // Each line after the first has its (dead, collinear) join in front.
        ASSERT_EQ(en.ProfWork.size(), 5u);
        EXPECT_TRUE(en.ProfWork[1].skip && en.ProfWork[3].skip);
        EXPECT_EQ(en.ProfWork[2].skip, c.dead) << c.x1 << " " << c.x2;
    }
}

// A sub-path that closes on itself at a point (a line of no length) makes
// no element, and no closing join is looked for in the empty list.
TEST(OffsetChain, SubPathOfAPointMakesNothing) {
    OffsetEngineStages en;
    en.OffsetSide = osRight;
    en.OffsetDist = 1;
    en.OffsetElements(ToProfile({Cut(1, 1, 1, 1)}));
    EXPECT_TRUE(en.ProfWork.empty());
}

TEST(OffsetChain, ConcaveCornerOfAnLShapeIsTrimmed) {
    // Clockwise L: the inner corner at (2,2) is concave for an outward offset.
    ElementList l = test::Polygon({{0, 0, 0}, {0, 4, 0}, {2, 4, 0}, {2, 2, 0}, {4, 2, 0}, {4, 0, 0}});
    ElementList r = Offset(l, -0.5, osOut);
    for (const ChainElement& e : r)
        for (double t : {0.0, 0.5, 1.0}) EXPECT_NEAR(test::ChainDistance(test::PointAt(e, t), l), 0.5, 1e-9);
    // The stage that stops after the joins keeps the backward join.
    OffsetEngine en({.stage = stS1});
    ElementList s1 = Offset(l, -0.5, osOut, &en);
    int reversed = 0;
    for (const ChainElement& e : s1) reversed += e.compsw ? 1 : 0;
    EXPECT_EQ(reversed, 1);
}

TEST(OffsetChain, DirectionsCompareModulo360) {
    EXPECT_TRUE(SameDirection(360, 0));
    EXPECT_TRUE(SameDirection(0, 359.9999999999));
    EXPECT_TRUE(SameDirection(270, 270));
    EXPECT_FALSE(SameDirection(90, 270));
    EXPECT_FALSE(SameDirection(0, 1));
}

TEST(OffsetChain, ZeroRadiusArcsAndZeroLengthElementsAreSkipped) {
    ElementList sq = ClockwiseSquare(4);
    // A point and an arc without radius at the corner (0,4).
    sq.insert(sq.begin() + 1, Cut(0, 4, 0, 4));
    sq.insert(sq.begin() + 2, Arc(0, 4, 0, 4, 0, 4, 90));
    EXPECT_EQ(Corners(Offset(sq, 1)), (std::vector<std::pair<double, double>>{{1, 1}, {1, 3}, {3, 3}, {3, 1}}));
}

TEST(DecArcDepartAng, TangentDirections) {
    EXPECT_NEAR(DecArcDepartAng(1, 0, 0, -1, 0, 0, 90, false), 270, 1e-12);
    const double end = DecArcDepartAng(1, 0, 0, -1, 0, 0, 90, true);
    EXPECT_TRUE(SameDirection(end, 0)) << end;
}

TEST(SplitLevels, FourRecordsAtACrossing) {
    OffsetEngineStages en;
    // Two pieces arriving and two leaving at one point, by direction.
    const double dirs[4] = {10, 100, 190, 280};
    const bool ends[4] = {true, false, true, false};
    for (int k = 0; k < 4; ++k) {
        SplitRecord r;
        r.elem = k;
        r.pt = {1, 1};
        r.dist = dirs[k];
        r.flag = ends[k];
        en.PieceEnds.push_back(r);
    }
    en.SplitLevels();
    EXPECT_EQ(en.PieceEnds[0].count, 0);
    EXPECT_EQ(en.PieceEnds[1].count, 1);
    EXPECT_EQ(en.PieceEnds[2].count, 0);
    EXPECT_EQ(en.PieceEnds[3].count, 1);
    for (const SplitRecord& r : en.PieceEnds) {
        EXPECT_GE(r.level, 0);
        EXPECT_LE(r.level, 1);
    }
}

// Crossings within 5e-11 of each other become one point, and so does every
// record that has the point of the record before it to the digit: the pieces
// between them vanish and the pieces on either side meet exactly there.
TEST(DecomposeChain, NearPointsMergeWithTheirCopies) {
    OffsetEngineStages en;
    en.ProfWork = ToProfile({Cut(0, 0, 1, 0), Cut(1, 0, 2, 0)});
    const Decimal near = Decimal::Parse("1.00000000001");
    const struct {
        int32_t elem;
        Decimal x, dist;
        bool end;
    } records[] = {
        {0, 0, 0, true}, {0, 1, 1, true},                                           // the first line
        {1, near, 0, true}, {1, near, Decimal::Parse("0.00000000001"), false},      // the next, off by 1e-11
        {1, 2, 1, true},
    };
    for (const auto& r : records) {
        SplitRecord s;
        s.elem = r.elem;
        s.pt = {r.x, 0};
        s.dist = r.dist;
        s.flag = r.end;
        en.Crossings.push_back(s);
    }
    en.DecomposeChain();
    ASSERT_EQ(en.ProfOutput.size(), 2u);
    EXPECT_TRUE(en.ProfOutput[0].seg.p2.x.Identical(1));
    EXPECT_TRUE(en.ProfOutput[1].seg.p1.x.Identical(1));
    EXPECT_TRUE(en.ProfOutput[1].seg.p2.x.Identical(2));
}

// The start and end record of every piece, in the order DecomposeChain
// makes them.
SplitRecordList EndRecords(const ProfileList& pieces) {
    SplitRecordList list;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SplitRecord start, end;
        start.elem = end.elem = static_cast<int32_t>(i);
        start.pt = pieces[i].seg.p1;
        end.pt = pieces[i].seg.p2;
        end.flag = true;
        list.push_back(start);
        list.push_back(end);
    }
    return list;
}

TEST(PieceDirections, WaitingRecordsGetDirectionCurvatureAndOrder) {
    // Three pieces leave the origin in the direction 0: a counter-clockwise
    // arc of radius 1, a line, a counter-clockwise arc of radius 2. The
    // curvature orders them (the line, then the wider arc); at their ends
    // each is alone.
    ProfileList pieces(3);
    for (ProfileElement& p : pieces) p.cut = true;
    pieces[0].seg = {{0, 0}, {1, 1}};
    pieces[0].center = {0, 1};
    pieces[0].sweep = -90;
    pieces[1].isline = true;
    pieces[1].seg = {{0, 0}, {5, 0}};
    pieces[2].seg = {{0, 0}, {2, 2}};
    pieces[2].center = {0, 2};
    pieces[2].sweep = -90;
    for (const bool wait : {true, false}) {
        SplitRecordList list = EndRecords(pieces);
        std::vector<uint8_t> pending(list.size(), 1);
        if (!wait) {
            // Made beforehand, as DecomposeChain makes them, for all but the
            // arc of radius 1: the order must come out the same.
            PieceDirections(list, pieces, pending);
            for (std::size_t k = 2; k < pending.size(); ++k) pending[k] = 0;
            list[0].dist = list[1].dist = 0;
            list[0].bend = list[1].bend = 0;
            std::swap(list[0], list[4]);  // its records out of order by point
            std::swap(list[2], list[3]);
        }
        SortSplitsByPoint(list);
        PieceDirections(list, pieces, pending);
        ASSERT_EQ(list.size(), 6u);
        // The origin sorts first; its records by curvature.
        EXPECT_EQ(list[0].elem, 1);
        EXPECT_EQ(list[1].elem, 2);
        EXPECT_EQ(list[2].elem, 0);
        EXPECT_EQ(list[0].bend, 0);
        EXPECT_DOUBLE_EQ(list[1].bend, 0.5);
        EXPECT_DOUBLE_EQ(list[2].bend, 1);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(list[static_cast<std::size_t>(k)].dist.AsDouble(), 0);
        for (const SplitRecord& r : list) {
            if (r.flag && r.elem == 0) {
                EXPECT_DOUBLE_EQ(r.bend, -1);
            }
        }
    }
}

// The one pass over the points gives every record the direction, order,
// count and level that PieceDirections followed by SplitLevels give: on a
// figure eight, with a crossing of four records and points where a piece
// goes on.
TEST(PieceDirections, AndLevelsInOnePassAsInTwo) {
    const double corners[][2] = {{0, 0}, {1, 1}, {2, 2}, {2, 0}, {1, 1}, {0, 2}};
    ProfileList pieces(6);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        pieces[i].cut = pieces[i].isline = true;
        const auto& a = corners[i];
        const auto& b = corners[(i + 1) % 6];
        pieces[i].seg = {{a[0], a[1]}, {b[0], b[1]}};
    }
    SplitRecordList list = EndRecords(pieces);
    const std::vector<uint8_t> pending(list.size(), 1);
    SortSplitsByPoint(list);
    OffsetEngineStages twoPasses;
    twoPasses.PieceEnds = list;
    PieceDirections(twoPasses.PieceEnds, pieces, pending);
    twoPasses.SplitLevels();
    PieceDirectionsAndLevels(list, pieces, pending);
    ASSERT_EQ(list.size(), twoPasses.PieceEnds.size());
    bool levelAboveZero = false;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const SplitRecord &a = list[k], &b = twoPasses.PieceEnds[k];
        EXPECT_EQ(a.elem, b.elem) << k;
        EXPECT_EQ(a.flag, b.flag) << k;
        EXPECT_EQ(a.dist.AsDouble(), b.dist.AsDouble()) << k;
        EXPECT_EQ(a.count, b.count) << k;
        EXPECT_EQ(a.level, b.level) << k;
        levelAboveZero = levelAboveZero || a.level > 0;
    }
    EXPECT_TRUE(levelAboveZero);  // the crossing is seen
}

TEST(SortSplits, StableByEachKey) {
    SplitRecordList l(4);
    for (int k = 0; k < 4; ++k) {
        l[static_cast<std::size_t>(k)].elem = 3 - k / 2;
        l[static_cast<std::size_t>(k)].flag = k % 2 == 0;
        l[static_cast<std::size_t>(k)].other = k;
    }
    SortSplitsFlag(l);
    EXPECT_FALSE(l[0].flag);
    EXPECT_EQ(l[0].other, 1);
    EXPECT_EQ(l[1].other, 3);
    SortSplitsIndex(l);
    EXPECT_EQ(l[0].elem, 2);
    EXPECT_EQ(l[0].other, 3);  // the False record of element 2 stays first
    EXPECT_EQ(l[1].other, 2);
}

TEST(ExtractLoop, SplitsLoopsInListOrder) {
    ProfileList rest = ToProfile(test::Polygon({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
    ProfileList second = ToProfile(test::Polygon({{5, 0, 0}, {5, 1, 0}, {6, 1, 0}}));
    rest.insert(rest.end(), second.begin(), second.end());
    ProfileList loop;
    ExtractLoop(loop, rest);
    EXPECT_EQ(loop.size(), 3u);
    EXPECT_EQ(rest.size(), 3u);
    ExtractLoop(loop, rest);
    EXPECT_EQ(loop.size(), 3u);
    EXPECT_TRUE(rest.empty());
    // A single element is a loop of its own.
    rest = ToProfile({Cut(0, 0, 1, 0)});
    ExtractLoop(loop, rest);
    EXPECT_EQ(loop.size(), 1u);
    EXPECT_TRUE(rest.empty());
}

// Elements that do not start at the running end are passed over and stay,
// in their order; the loop ends where it comes back to its start, also
// within 1e-8, or with the list.
TEST(ExtractLoop, PassesOverElementsOffTheRunningEnd) {
    // Each element carries its name as its colour.
    const auto named = [](ChainElement e, int32_t name) {
        e.color = name;
        return e;
    };
    const ChainElement a0 = named(Cut(0, 0, 0, 1), 10), a1 = named(Cut(0, 1, 1, 1), 11), a2 = named(Cut(1, 1, 0, 0), 12);
    const ChainElement b0 = named(Cut(5, 0, 5, 1), 20), b1 = named(Cut(5, 1, 6, 1), 21), b2 = named(Cut(6, 1, 5, 0), 22);
    const ChainElement a2Near = named(Cut(1, 1, 4e-9, 0), 13), after = named(Cut(4e-9, 0, 3, 3), 14);
    // Within 1e-8 of the start but not at it to 8 decimals (6e-9 rounds up).
    const ChainElement a2Off = named(Cut(1, 1, 6e-9, 0), 15), back = named(Cut(6e-9, 0, 0, 0), 16);
    const struct {
        const char* name;
        ElementList list;
        std::vector<int32_t> loop, rest;
    } cases[] = {
        {"one loop", {a0, a1, a2}, {10, 11, 12}, {}},
        {"a foreign element inside", {a0, b0, a1, a2, b1, b2}, {10, 11, 12}, {20, 21, 22}},
        {"closed within 1e-8", {a0, a1, a2Near, after}, {10, 11, 13}, {14}},
        {"near the start, not at it", {a0, a1, a2Off, back, b0}, {10, 11, 15, 16}, {20}},
        {"open, a stray element behind", {a0, a1, b1}, {10, 11}, {21}},
        {"open, a stray element inside", {a0, b1, a1}, {10, 11}, {21}},
    };
    for (const auto& c : cases) {
        ProfileList rest = ToProfile(c.list), loop = ToProfile({b2});
        ExtractLoop(loop, rest);
        std::vector<int32_t> loopNames, restNames;
        for (const ProfileElement& e : loop) loopNames.push_back(e.color);
        for (const ProfileElement& e : rest) restNames.push_back(e.color);
        EXPECT_EQ(loopNames, c.loop) << c.name;
        EXPECT_EQ(restNames, c.rest) << c.name;
    }
}

class GroupOffset : public ::testing::Test {
protected:
    void SetUp() override { Cgrp.clear(); }
    void TearDown() override { Cgrp.clear(); }
};

// An offset that comes back within 1e-8 of its start before its last
// element is two loops where it meets the start at 8 decimals, and one where
// it does not.
TEST_F(GroupOffset, MultiLoopCheckSplitsWhereTheStartComesBackAt8Decimals) {
    const struct {
        double back;  // where the third element ends, near the start (0, 0)
        std::size_t kept, rows;
    } cases[] = {{4e-9, 3, 1}, {6e-9, 6, 0}};
    for (const auto& c : cases) {
        const double x = c.back;
        ProfileList chain = ToProfile({Cut(0, 0, 0, 1), Cut(0, 1, 1, 1), Cut(1, 1, x, 0), Cut(x, 0, 3, 0),
                                       Cut(3, 0, 3, -3), Cut(3, -3, x, 0)});
        OffsetEngineStages en;
        en.OffsetSide = osOut;
        en.MultiLoopCheck(chain);
        EXPECT_EQ(chain.size(), c.kept) << x;
        EXPECT_EQ(en.Rows().size(), c.rows) << x;
    }
}

// A loop of a closed offset whose mean width (twice its area over its
// perimeter) is 1e-9 or less encloses nothing and is dropped; a wider one
// stays, also when it comes first.
TEST_F(GroupOffset, MultiLoopCheckDropsLoopsWithoutArea) {
    using Sliver = ProfileList (*)(double width);
    // A triangle of base 10 and the given height: mean width height / 2.
    const Sliver triangle = [](double w) { return ToProfile({Cut(0, 0, 10, 0), Cut(10, 0, 5, w), Cut(5, w, 0, 0)}); };
    // A chord of 0.001 and an arc the given height above it (turning
    // counter-clockwise): mean width about two thirds of the height.
    const Sliver segment = [](double w) {
        const double c = 1e-3, r = (c * c / 4 + w * w) / (2 * w);
        return ToProfile({Cut(0, 0, c, 0), Arc(c, 0, 0, 0, c / 2, w - r, -std::asin(c / 2 / r) * 360 / test::kTestPi)});
    };
    const struct {
        double height;
        bool kept;
    } cases[] = {{1e-10, false}, {1e-9, false}, {3e-9, true}, {1e-8, true}};
    for (const auto& c : cases) {
        for (const Sliver make : {triangle, segment}) {
            for (bool sliverFirst : {false, true}) {
                        const ProfileList square = ToProfile(test::Polygon({{50, 0, 0}, {50, 10, 0}, {60, 10, 0}, {60, 0, 0}}));
                const ProfileList thin = make(c.height);
                ProfileList chain = sliverFirst ? thin : square;
                const ProfileList& second = sliverFirst ? square : thin;
                chain.insert(chain.end(), second.begin(), second.end());
                OffsetEngineStages en;
                en.OffsetSide = osOut;
                en.MultiLoopCheck(chain);
                EXPECT_EQ(en.Rows().size(), c.kept ? 1u : 0u) << c.height << sliverFirst;
                ASSERT_FALSE(chain.empty());
                EXPECT_EQ(chain.front().seg.p1.x.ToDouble(), sliverFirst && c.kept ? 0 : 50) << c.height << sliverFirst;
            }
        }
    }
}

TEST_F(GroupOffset, MultiLoopCheckInsertsFurtherLoopsInFrontOfEachOther) {
    OffsetEngineStages en;
    en.Rows().push_back(test::Chain({Cut(9, 9, 9, 8)}, false));
    en.OffsetRow = 0;
    ElementList all;
    for (double x : {0.0, 5.0, 10.0}) {
        ElementList p = test::Polygon({{x, 0, 0}, {x, 1, 0}, {x + 1, 1, 0}});
        all.insert(all.end(), p.begin(), p.end());
    }
    ProfileList chain = ToProfile(all);
    en.MultiLoopCheck(chain);
    ASSERT_EQ(chain.size(), 3u);
    ASSERT_EQ(en.Rows().size(), 3u);
    EXPECT_EQ(en.Rows()[0].elements[0].p1.x, 10);  // the last loop first
    EXPECT_EQ(en.Rows()[1].elements[0].p1.x, 5);
    EXPECT_EQ(en.Rows()[2].elements[0].p1.x, 9);  // the row that stood there
    for (int k = 0; k < 2; ++k) {
        EXPECT_TRUE(en.Rows()[static_cast<std::size_t>(k)].closed);
        EXPECT_EQ(en.Rows()[static_cast<std::size_t>(k)].offres, 1);
        EXPECT_TRUE(en.Rows()[static_cast<std::size_t>(k)].selected);
    }
}

TEST_F(GroupOffset, SquarePocketPassKinds) {
    Cgrp.push_back(test::Chain(ClockwiseSquare(6), true));
    OffsetEngine en;
    bool firstPass = false;
    en.OffsetChosenChains(2, csPocket, firstPass, 50, false, false);
    EXPECT_TRUE(firstPass);
    ASSERT_EQ(Cgrp.size(), 1u);
    const ElementList r = Cgrp[0].elements;
    std::vector<int> kinds;
    for (const ChainElement& e : r) kinds.push_back(e.passkind);
    EXPECT_EQ(kinds, (std::vector<int>{1, 2, 2, 2, 2, 2, 2, 2, 3}));
    ExpectLine(r[0], 1, 1, 1, 5);
    ExpectLine(r[4], 1, 1, 2, 2);
    ExpectLine(r[5], 2, 2, 2, 4);
    EXPECT_TRUE(Cgrp[0].pocketres);
    EXPECT_FALSE(Cgrp[0].selected);
    // A pocket result is never pocketed again.
    en.OffsetChosenChains(2, csPocket, firstPass, 50, false, false);
    EXPECT_EQ(Cgrp[0].elements, r);
}

TEST_F(GroupOffset, SmallSquarePocketIsOnePass) {
    Cgrp.push_back(test::Chain(ClockwiseSquare(4), true));
    OffsetEngine en;
    bool firstPass = false;
    en.OffsetChosenChains(2, csPocket, firstPass, 50, false, false);
    std::vector<int> kinds;
    for (const ChainElement& e : Cgrp[0].elements) kinds.push_back(e.passkind);
    EXPECT_EQ(kinds, (std::vector<int>{1, 2, 2, 3}));
}

// A circle of radius 10 drawn as n equal lines (as DXF drawings carry
// circles), counter-clockwise from (10, 0).
GroupChain LineCircle(int n) {
    ElementList lines;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * test::kTestPi * k / n, b = 2 * test::kTestPi * ((k + 1) % n) / n;
        lines.push_back(Cut(10 * std::cos(a), 10 * std::sin(a), 10 * std::cos(b), 10 * std::sin(b)));
    }
    return test::Chain(lines, true);
}

TEST_F(GroupOffset, CircleOfManyLinesPocketsToEveryPass) {
    // Near the centre every line's offset overlaps hundreds of its
    // neighbours'. A 6 mm tool at 50 %: passes 3, 6 and 9 inside the lines,
    // each 2,000 lines tangent to its circle, then nothing (9 + 3 is beyond
    // the radius).
    constexpr int kLines = 2000;
    Cgrp.push_back(LineCircle(kLines));
    const double inner = 10 * std::cos(test::kTestPi / kLines);
    OffsetEngine en;
    bool firstPass = false;
    en.OffsetChosenChains(6, csPocket, firstPass, 50, false, false);
    ASSERT_EQ(Cgrp.size(), 1u);
    std::map<int, int> linesAt;  // by pass
    for (const ChainElement& e : Cgrp[0].elements) {
        const double mid = std::hypot((e.p1.x + e.p2.x) / 2, (e.p1.y + e.p2.y) / 2);
        const int pass = static_cast<int>(std::lround((inner - mid) / 3));
        if (std::fabs(inner - 3 * pass - mid) < 1e-9) ++linesAt[pass];
    }
    EXPECT_EQ(linesAt, (std::map<int, int>{{1, kLines}, {2, kLines}, {3, kLines}}));
}

TEST_F(GroupOffset, CircleOfManyLinesOffsetInwardsAllButToItsCentre) {
    // 99.9 of the diameter 20 drawn as 2,000 lines: 2,000 lines tangent to
    // the circle of radius inner - 9.99 about the centre; the whole
    // diameter leaves nothing.
    constexpr int kLines = 2000;
    const double inner = 10 * std::cos(test::kTestPi / kLines);
    Cgrp.push_back(LineCircle(kLines));
    OffsetEngine en;
    bool firstPass = false;
    en.OffsetChosenChains(19.98, csIn, firstPass, 50, false, false);
    ASSERT_EQ(Cgrp.size(), 1u);
    ASSERT_EQ(Cgrp[0].elements.size(), static_cast<std::size_t>(kLines));
    for (const ChainElement& e : Cgrp[0].elements)
        ASSERT_NEAR(std::hypot((e.p1.x + e.p2.x) / 2, (e.p1.y + e.p2.y) / 2), inner - 9.99, 1e-9);
    Cgrp = {LineCircle(kLines)};
    EXPECT_NE(en.OffsetGroup(20, csIn, firstPass, 50, false, false), nullptr);
}

// The half-planes on the inner side of every line of a convex polygon
// (counter-clockwise), moved in by d, cut from a box round it one by one,
// in double: the polygon left, empty where nothing is.
std::vector<Point3> InnerHalfPlanes(const std::vector<Point3>& ccw, double d) {
    std::vector<Point3> poly{{-1e3, -1e3, 0}, {1e3, -1e3, 0}, {1e3, 1e3, 0}, {-1e3, 1e3, 0}};
    for (std::size_t i = 0; i < ccw.size() && !poly.empty(); ++i) {
        const Point3& a = ccw[i];
        const Point3& b = ccw[(i + 1) % ccw.size()];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        const auto side = [&](const Point3& q) { return ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x)) / len - d; };
        std::vector<Point3> kept;
        for (std::size_t k = 0; k < poly.size(); ++k) {
            const Point3& p = poly[k];
            const Point3& q = poly[(k + 1) % poly.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0) kept.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                const double t = sp / (sp - sq);
                kept.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), 0});
            }
        }
        poly = std::move(kept);
    }
    return poly;
}

// Convex polygons of lines alone, their corners on an ellipse, either way
// round, offset inwards: the loop is what the half-planes of the sides
// moved in leave (its area and its corners), or nothing where they leave
// nothing. The corners lie at random angles (so that many sides are short
// and drop out inward) or evenly spaced but for a little jitter (so that
// the offsets of every two sides in turn cross, and the sides about the
// ends of the long axis drop out only further in, those at the start of
// the chain with them; 2,000 corners so alone).
TEST(ConvexLinesInward, GiveWhatTheSidesMovedInLeave) {
    ResetSharedState();
    std::mt19937 rng(93);
    std::uniform_real_distribution<double> unit(0, 1);
    for (std::size_t n : {5u, 9u, 40u, 300u, 2000u}) {
        for (int trial = 0; trial < (n > 1000 ? 2 : 8); ++trial) {
            const double jitter = trial % 2 == 0 || n > 1000 ? 0.3 : -1, phase = 2 * test::kTestPi * unit(rng);
            std::vector<double> at(n);
            for (std::size_t k = 0; k < n; ++k)
                at[k] = jitter < 0 ? 2 * test::kTestPi * unit(rng)
                                   : phase + 2 * test::kTestPi * (static_cast<double>(k) + jitter * unit(rng)) /
                                                 static_cast<double>(n);
            std::sort(at.begin(), at.end());
            std::vector<Point3> ccw;
            for (double a : at) ccw.push_back({3 + 40 * std::cos(a), -7 + 25 * std::sin(a), 0});
            for (double d : {0.7, 6.0, 17.5, 31.0}) {
                const std::vector<Point3> inner = InnerHalfPlanes(ccw, d);
                double area = 0;
                for (std::size_t k = 0; k < inner.size(); ++k) {
                    const Point3& a = inner[k];
                    const Point3& b = inner[(k + 1) % inner.size()];
                    area += (a.x * b.y - b.x * a.y) / 2;
                }
                for (bool clockwise : {false, true}) {
                    std::vector<Point3> pts = ccw;
                    if (clockwise) std::reverse(pts.begin(), pts.end());
                    const std::string label = std::to_string(n) + " corners, trial " + std::to_string(trial) +
                                              ", in " + std::to_string(d) + (clockwise ? ", clockwise" : "");
                    const ElementList source = test::Polygon(pts);
                    std::string failure;
                    const std::vector<ElementList> loops = test::GroupOffsetLoops(source, d, false, failure);
                    if (area < 1e-6) {
                        EXPECT_TRUE(loops.empty()) << label;
                        continue;
                    }
                    ASSERT_EQ(loops.size(), 1u) << label << ": " << failure;
                    EXPECT_NEAR(std::fabs(test::LoopArea(loops[0])), area, 1e-9 * (1 + area)) << label;
                    // Every corner the half-planes leave (but those a hair
                    // from the one before) is an end of the loop's elements.
                    std::size_t corners = 0;
                    for (std::size_t k = 0; k < inner.size(); ++k) {
                        const Point3& c = inner[k];
                        const Point3& before = inner[(k + inner.size() - 1) % inner.size()];
                        if (std::hypot(c.x - before.x, c.y - before.y) < 1e-6) continue;
                        ++corners;
                        double nearest = 1e300;
                        for (const ChainElement& e : loops[0]) {
                            EXPECT_TRUE(e.isline) << label;
                            nearest = std::min(nearest, std::hypot(e.p1.x - c.x, e.p1.y - c.y));
                        }
                        EXPECT_LT(nearest, 1e-7) << label << ": corner " << c.x << ", " << c.y;
                    }
                    EXPECT_GE(loops[0].size(), corners) << label;
                    EXPECT_EQ(test::OffsetFault(source, loops, d, false), "") << label;
                }
            }
        }
    }
}

// The quick side of a line, from rough doubles, where it tells one, is the
// side the Decimals give (products of the differences, as the convex
// outlines' offsets ask it), and it tells one wherever the point lies
// clearly off the line: lines of coordinates held to 10 decimals from 1e-3
// to 1e5 across, points where two lines meet (wide coefficients from a
// division), on the line and moved off it by 1e-28 to 1e-3 of its size.
TEST(ConvexLinesInward, QuickSideIsTheDecimalsSide) {
    ResetSharedState();
    std::mt19937 rng(931);
    std::uniform_real_distribution<double> unit(-1, 1);
    const auto held = [](double v) { return Decimal(std::round(v * 1e10) / 1e10); };
    std::size_t told = 0, asked = 0;
    for (double size : {1e-3, 1.0, 70.0, 1e3, 1e5}) {
        for (int trial = 0; trial < 400; ++trial) {
            const double ox = size * 3 * unit(rng), oy = size * 3 * unit(rng);
            const DecPoint a{held(ox + size * unit(rng)), held(oy + size * unit(rng))};
            const DecPoint b{held(ox + size * unit(rng)), held(oy + size * unit(rng))};
            if (a == b) continue;
            const Decimal dx = b.x - a.x, dy = b.y - a.y;
            // A point along the line at a parameter made by a division.
            const Decimal t = Decimal(static_cast<int>(rng() % 2000) - 500) / Decimal(static_cast<int>(rng() % 997) + 3);
            const DecPoint on{a.x + t * dx, a.y + t * dy};
            for (double off : {0.0, 1e-28, -1e-28, 1e-20, -1e-17, 1e-15, -1e-14, 1e-12, -1e-9, 1e-6, -1e-3}) {
                // Moved square to the line by `off` of its size (as Decimals).
                const Decimal by(off * size);
                const double length = std::hypot(dx.ToDouble(), dy.ToDouble());
                const DecPoint q{on.x - by * Decimal(dy.ToDouble() / length), on.y + by * Decimal(dx.ToDouble() / length)};
                const Decimal side = dx * (q.y - a.y) - dy * (q.x - a.x);
                const int exact = side > Decimal() ? 1 : side < Decimal() ? -1 : 0;
                const int quick = offset_detail::QuickSideOfLine(a.x.ToDoubleRough(), a.y.ToDoubleRough(), b.x.ToDoubleRough(),
                                                                 b.y.ToDoubleRough(), q.x.ToDoubleRough(), q.y.ToDoubleRough());
                ++asked;
                told += quick != 0;
                if (quick != 0) {
                    ASSERT_EQ(quick, exact) << size << " " << trial << " " << off;
                }
                if (std::fabs(off) >= 1e-9) {
                    ASSERT_NE(quick, 0) << size << " " << trial << " " << off;
                }
            }
        }
    }
    EXPECT_GT(told, asked / 3);
}

TEST_F(GroupOffset, CirclePocketLinksHalfArcs) {
    Cgrp.push_back(test::Chain(ClockwiseCircle(3), true));
    OffsetEngine en;
    bool firstPass = false;
    en.OffsetChosenChains(2, csPocket, firstPass, 50, false, false);
    ASSERT_EQ(Cgrp.size(), 1u);
    const ElementList& r = Cgrp[0].elements;
    ASSERT_EQ(r.size(), 5u);
    EXPECT_NEAR(test::Radius(r[0]), 2, 1e-9);
    EXPECT_NEAR(test::Radius(r[1]), 2, 1e-9);
    ExpectLine(r[2], 2, 0, 1, 0);
    EXPECT_NEAR(test::Radius(r[3]), 1, 1e-9);
    EXPECT_NEAR(test::Radius(r[4]), 1, 1e-9);
    EXPECT_EQ(r[4].passkind, 3);
}

TEST_F(GroupOffset, KeepSourceAndSelection) {
    Cgrp.push_back(test::Chain(ClockwiseSquare(4), true));
    Cgrp.push_back(test::Chain(ClockwiseSquare(8), true));
    Cgrp.push_back(test::Chain({Cut(0, 0, 5, 0)}, false));
    Cgrp[1].selected = true;
    OffsetEngine en;
    bool firstPass = false;
    en.OffsetChosenChains(2, csOut, firstPass, 0, true, true);
    ASSERT_EQ(Cgrp.size(), 4u);
    EXPECT_EQ(Cgrp[0].elements, ClockwiseSquare(4));  // not selected: untouched
    EXPECT_EQ(Cgrp[1].elements, ClockwiseSquare(8));  // kept, deselected
    EXPECT_FALSE(Cgrp[1].selected);
    EXPECT_TRUE(Cgrp[2].selected);
    EXPECT_EQ(Cgrp[2].elements.size(), 8u);
    EXPECT_EQ(Cgrp[3].elements.size(), 1u);  // the open chain is not taken
    for (const ChainElement& e : Cgrp[2].elements) {
        EXPECT_TRUE(e.selected);
        EXPECT_EQ(e.p1.z, 0);
        EXPECT_EQ(e.elelen, 0);
    }
}

TEST_F(GroupOffset, LeftAndRightOffsetOpenChains) {
    for (CompSideCode side : {csLeft, csRight}) {
        Cgrp.clear();
        Cgrp.push_back(test::Chain({Cut(0, 0, 0, 4), Cut(0, 4, 4, 4)}, false));
        Cgrp.push_back(test::Chain(ClockwiseSquare(4), true));
        OffsetEngine en;
        bool firstPass = false;
        en.OffsetChosenChains(2, side, firstPass, 50, false, false);
        ASSERT_EQ(Cgrp.size(), 2u);
        EXPECT_EQ(Cgrp[1].elements, ClockwiseSquare(4));
        // The chain and its chord turn clockwise: left is the outer side.
        const double x = side == csLeft ? -1 : 1;
        // On the inner side the corner trims the first line.
        ExpectLine(Cgrp[0].elements.front(), x, 0, x, side == csLeft ? 4 : 3);
    }
}

TEST_F(GroupOffset, FullCircleIsOffsetAsTwoHalves) {
    Cgrp.push_back(test::Chain({Arc(3, 0, 3, 0, 0, 0, 360)}, true));
    OffsetEngine en;
    bool firstPass = false;
    en.OffsetChosenChains(2, csOut, firstPass, 0, false, false);
    ASSERT_EQ(Cgrp.size(), 1u);
    ASSERT_EQ(Cgrp[0].elements.size(), 2u);
    for (const ChainElement& e : Cgrp[0].elements) EXPECT_NEAR(test::Radius(e), 4, 1e-9);
}

TEST_F(GroupOffset, ChainOfPointsIsLeftAlone) {
    for (CompSideCode side : {csOut, csIn}) {
        Cgrp = {test::Chain({Cut(1, 1, 1, 1), Cut(1, 1, 1, 1), Cut(1, 1, 1, 1)}, true)};
        const Group before = Cgrp;
        OffsetEngine en;
        bool firstPass = false;
        en.OffsetChosenChains(2, side, firstPass, 0, false, false);
        EXPECT_EQ(Cgrp, before) << side;
    }
}

// An inward offset of a chain of lines lying within a strip exactly twice
// the distance wide (decided without the search) answers as the search
// does: nothing left, the group as it was; a hair wider, the sliver the
// search leaves. Inwards and as a pocket, coordinates exact in double or not.
TEST_F(GroupOffset, ChainsInAStripTwiceTheDistanceWideLeaveWhatTheSearchLeaves) {
    const struct {
        std::vector<Point3> points;
        double tool;
        bool nothing;  // nothing is left
    } cases[] = {
        {{{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}}, 40, true},
        {{{0.3, 0.7, 0}, {0.3, 4.4, 0}, {0.4, 4.4, 0}, {0.4, 0.7, 0}}, 0.1, true},
        {{{0, 0, 0}, {3, 4, 0}, {-1, 7, 0}, {-4, 3, 0}}, 5, true},
        {{{0, 0, 0}, {10, 0, 0}, {10, 2, 0}, {6, 2, 0}, {5, 1, 0}, {4, 2, 0}, {0, 2, 0}}, 2, true},
        {{{0.1, 0.1, 0}, {7.3, 0.1, 0}, {7.3, 0.3, 0}, {0.1, 0.3, 0}}, 0.2, true},
        {{{-20, -20, 0}, {20.0002, -20, 0}, {20.0002, 20.0002, 0}, {-20, 20.0002, 0}}, 40, false},
        {{{0, 0, 0}, {3, 4, 0}, {-1, 7, 0}, {-4, 3, 0}}, 4.9996, false},
        {{{0.1, 0.1, 0}, {7.3, 0.1, 0}, {7.3, 0.3002, 0}, {0.1, 0.3, 0}}, 0.2, false},
    };
    for (const auto& c : cases) {
        for (CompSideCode side : {csIn, csPocket}) {
            Group results[2];
            const char* messages[2] = {};
            for (bool exactly : {true, false}) {
                OffsetEngine en({.narrowStripsExactly = exactly});
                OffsetOutcome out = en.Offset({test::Chain(test::Polygon(c.points), true)}, {Decimal(c.tool), side, 50});
                messages[exactly ? 0 : 1] = out.nothingLeft;
                results[exactly ? 0 : 1] = std::move(out.chains);
            }
            const std::string where = "tool " + std::to_string(c.tool) + " side " + std::to_string(side);
            EXPECT_EQ(messages[0] != nullptr, c.nothing) << where;
            EXPECT_EQ(messages[0] == nullptr ? "" : messages[0], messages[1] == nullptr ? "" : messages[1]) << where;
            EXPECT_EQ(results[0], results[1]) << where;
        }
    }
}

// The answer of `en` to one offset of `chain` (its message, empty where it
// offset every chain, or its failure's) and the chains it gives (the chain
// as it was where it gives none).
std::pair<std::string, Group> AnswerOf(OffsetEngine& en, const ElementList& chain, double tool, CompSideCode side) {
    const Group given{test::Chain(chain, true)};
    try {
        OffsetOutcome out = en.Offset(given, {Decimal(tool), side, 40});
        return {out.nothingLeft != nullptr ? out.nothingLeft : "", std::move(out.chains)};
    } catch (const MorvError& e) {
        return {e.Description(), given};
    }
}

// What the engine keeps of the outline offset last (its elements converted,
// its hand, its elements snapped and their unit runs, its widths, whether it
// clearly does not touch itself) answers as working it all out: offsets of
// one outline one after another, out, in and as a pocket at several
// distances, give what each gives with nothing kept, and the next outline's
// offsets are its own. The outlines turn either way, have an element too
// short to offset (snapped away), arcs, and one touches itself.
TEST_F(GroupOffset, OffsetsOfTheOutlineOffsetLastAreThoseOfAFreshOne) {
    std::mt19937 rng(11);
    const std::vector<ElementList> outlines{
        test::Polygon({{0, 0, 0}, {10, 0, 0}, {10, 3, 0}, {0, 3, 0}}),  // as wide as the tool of 3
        test::Polygon({{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4.000000000001, 4, 0}, {10, 4, 0}, {10, 0, 0}}),
        // a square with a slit running into it from a corner
        test::Polygon({{0, 0, 0}, {5, 5, 0}, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}),
        ClockwiseCircle(3), test::RandomStarChain(rng), test::SmoothArcShape(rng, 40)};
    // One engine keeps what it knows from one offset to the next; against
    // it, a fresh engine for every offset, keeping nothing.
    OffsetEngine keeping;
    const auto offset = [&](const ElementList& chain, double tool, CompSideCode side, bool keep) {
        OffsetEngine fresh({.keepOutlineFacts = false});
        return AnswerOf(keep ? keeping : fresh, chain, tool, side);
    };
    const double tools[] = {0.5, 3.0, 7.9};
    const CompSideCode sides[] = {csOut, csIn, csPocket};
    std::vector<std::pair<std::string, Group>> fresh, kept;
    for (const ElementList& outline : outlines)
        for (double tool : tools)
            for (CompSideCode side : sides) fresh.push_back(offset(outline, tool, side, false));
    for (const ElementList& outline : outlines)
        for (double tool : tools)
            for (CompSideCode side : sides) kept.push_back(offset(outline, tool, side, true));
    ASSERT_EQ(kept.size(), fresh.size());
    for (std::size_t k = 0; k < kept.size(); ++k) EXPECT_EQ(kept[k], fresh[k]) << "offset " << k;
}

// The same for outlines of thousands of elements (what is kept of them,
// their nearness look-ups besides, is kept as of a small one's): offsets
// out and in at two distances one after another, then those of a second
// outline that differs from the first at one vertex, as a fresh engine
// gives each. One has noise and shallow arcs, the other is of lines alone.
TEST_F(GroupOffset, OffsetsOfALongOutlineOffsetLastAreThoseOfAFreshOne) {
    std::mt19937 rng(5);
    const ElementList first = test::WaveShape(rng, 4200, 3, 0.5, 0.02, false, 0.2);
    std::vector<Point3> points = test::WavePoints(rng, 4200, 5, 1.0, 0, true);
    const ElementList lines = test::Polygon(points);
    points[2100].x += 0.01;
    const ElementList moved = test::Polygon(points);
    OffsetEngine keeping;
    for (const ElementList* outline : {&first, &lines, &moved}) {
        for (const double tool : {4.0, 1.5}) {
            for (const CompSideCode side : {csOut, csIn}) {
                OffsetEngine fresh({.keepOutlineFacts = false});
                const auto kept = AnswerOf(keeping, *outline, tool, side);
                EXPECT_EQ(kept, AnswerOf(fresh, *outline, tool, side))
                    << outline->size() << " elements, tool " << tool << " side " << side;
                EXPECT_EQ(kept.first, "");
            }
        }
    }
}

// Joins that fold back are told from the source's directions and their
// sweeps worked out only where needed: the offsets are those of every sweep
// worked out as its join is made, to the bit. Outlines of lines (where
// that is done) off the origin, with concave corners (one cut by an edge
// too short to offset, where a fold's end moves), narrow notches whose
// folds cross others (the search takes them), waves and noisy spikes, in,
// out and as pockets; an outline with arcs as well.
TEST_F(GroupOffset, FoldSweepsWorkedOutLateGiveWhatTheyGiveAtOnce) {
    std::mt19937 rng(23);
    std::vector<ElementList> outlines{
        test::Polygon({{980, -520, 0}, {1000, -540, 0}, {1020, -520, 0}, {1000, -500, 0}}),  // a diamond
        test::Polygon({{0, 0, 0}, {0, 30, 0}, {12, 30, 0}, {12, 11, 0}, {40, 11, 0}, {40, 0, 0}}),  // an L
        // the same with its corners cut by edges too short to offset
        test::Polygon({{0, 0, 0}, {0, 30, 0}, {12, 30, 0}, {12, 11.000004, 0}, {12.000003, 11, 0}, {40, 11, 0},
                       {40, 3e-6, 0}, {39.999997, 0, 0}}),
        // a comb: notches 1.5 and 4 wide
        test::Polygon({{0, 0, 0}, {0, 20, 0}, {10, 20, 0}, {10, 8, 0}, {11.5, 8, 0}, {11.5, 20, 0}, {30, 20, 0},
                       {30, 6, 0}, {34, 6, 0}, {34, 20, 0}, {45, 20, 0}, {45, 0, 0}}),
        // the same, the corners of its notches cut
        test::Polygon({{0, 0, 0}, {0, 20, 0}, {10, 20, 0}, {10, 8.000004, 0}, {10.000003, 8, 0}, {11.499997, 8, 0},
                       {11.5, 8.000004, 0}, {11.5, 20, 0}, {30, 20, 0}, {30, 6.000002, 0}, {30.000004, 6, 0},
                       {33.999996, 6, 0}, {34, 6.000002, 0}, {34, 20, 0}, {45, 20, 0}, {45, 0, 0}}),
        test::WaveShape(rng, 40, 5, 0.3, 1.5, true, 0), test::WaveShape(rng, 60, 3, 1.1, 0.5, false, 0),
        test::RandomNoisyShape(rng, 80, 6, 0), test::RandomNoisyShape(rng, 50, 3, 0), test::RandomStarChain(rng)};
    const auto offset = [](const ElementList& chain, double tool, CompSideCode side, bool later) {
        OffsetEngine en({.foldSweepsLater = later});
        return AnswerOf(en, chain, tool, side);
    };
    int answered = 0;
    for (std::size_t k = 0; k < outlines.size(); ++k) {
        for (double tool : {0.7, 3.0, 7.9, 21.0}) {
            for (CompSideCode side : {csOut, csIn, csPocket}) {
                const auto late = offset(outlines[k], tool, side, true);
                EXPECT_EQ(late, offset(outlines[k], tool, side, false))
                    << "outline " << k << " tool " << tool << " side " << side;
                answered += late.first.empty();
            }
        }
    }
    EXPECT_GT(answered, 60);
}

// A chain of two sub-paths (a jump between them) is offset sub-path by
// sub-path: the result is what each gives alone, in order, each in a row of
// its own; one that leaves nothing inside adds nothing.
TEST_F(GroupOffset, SubPathsAreOffsetOneByOne) {
    const auto square = [](double x, double s) {
        return test::Polygon({{x, 0, 0}, {x, s, 0}, {x + s, s, 0}, {x + s, 0, 0}});
    };
    const auto offset = [](const ElementList& chain, CompSideCode side) {
        const OffsetOutcome out = OffsetEngine().Offset({test::Chain(chain, true)}, {2, side, 50});
        ElementList rows;
        if (out.nothingLeft == nullptr)
            for (const GroupChain& row : out.chains) rows.insert(rows.end(), row.elements.begin(), row.elements.end());
        return rows;
    };
    const struct {
        double firstSide, secondSide;  // 1: narrower than the tool
    } cases[] = {{10, 20}, {1, 20}, {10, 1}};
    for (const auto& c : cases) {
        for (CompSideCode side : {csOut, csIn}) {
            const ElementList first = square(0, c.firstSide), second = square(50, c.secondSide);
            ElementList both = first;
            both.push_back(test::Line(0, 0, 50, 0, false));
            both.insert(both.end(), second.begin(), second.end());
            ElementList expected = offset(first, side);
            const ElementList secondAlone = offset(second, side);
            expected.insert(expected.end(), secondAlone.begin(), secondAlone.end());
            EXPECT_EQ(offset(both, side), expected) << c.firstSide << " " << c.secondSide << " " << side;
        }
    }
}

// The stepover's share of the tool is not needed outside pockets, but where
// it overflows the offsetting fails on every side and leaves the group; just
// below that it goes through.
TEST_F(GroupOffset, AStepoverShareThatOverflowsFailsOnEverySide) {
    const Decimal dia = Decimal::Parse("10000000000000000000");  // 1e19, a coefficient below 2^64
    for (CompSideCode side : {csOut, csIn, csLeft, csPocket}) {
        Cgrp = {test::Chain(ClockwiseSquare(40), side != csLeft)};
        const Group before = Cgrp;
        bool firstPass = true;
        try {
            OffsetEngine().OffsetChosenChains(dia, side, firstPass, Decimal::Parse("1000000000000"), false, false);
            ADD_FAILURE() << side;
        } catch (const MorvError& e) {
            EXPECT_EQ(e.Number(), err::Overflow) << side;
        }
        EXPECT_EQ(Cgrp, before) << side;
    }
    // 2 x 1e12 / 100 fits: an outward offset goes through.
    Cgrp = {test::Chain(ClockwiseSquare(40), true)};
    bool firstPass = true;
    EXPECT_EQ(OffsetEngine().OffsetGroup(2, csOut, firstPass, Decimal::Parse("1000000000000"), false, false), nullptr);
    EXPECT_EQ(Cgrp.size(), 1u);
}

// An arc of a broken drawing or a raw entry may turn by a huge number of
// degrees: the box of its quarter points is its circle's, found at once.
// (The G-code fuzz target found a tool-fit check that turned through 1e9
// quarter turns for 100 s; past 1e18 degrees the count stopped advancing.)
TEST_F(GroupOffset, ArcsTurningByHugeSweepsEnd) {
    for (const double sweep : {3.6e9, 1e20}) {
        ChainElement huge = test::Arc(10, 0, 0, 10, 0, 0, sweep);
        const Group given{test::Chain({huge, test::Line(0, 10, 0, 0), test::Line(0, 0, 10, 0)}, true)};
        for (const CompSideCode side : {csOut, csIn, csPocket}) {
            try {
                (void)OffsetEngine().Offset(given, {Decimal(1), side, 50});
            } catch (const MorvError&) {
                // a refusal is an answer too
            }
        }
    }
}

// The engine works on the chains it is given: the group being edited is not
// read or touched; the chains come back as the offset in place leaves the
// group; a chain that leaves nothing is answered with where it starts, and
// the chains come back as they were given.
TEST_F(GroupOffset, TheEngineOffsetsTheChainsItIsGivenAndNothingElse) {
    const Group editing{test::Chain(ClockwiseSquare(7), true)};
    const Group given{test::Chain(ClockwiseSquare(4), true),
                      test::Chain(test::Polygon({{20, 0, 0}, {20, 1, 0}, {21, 1, 0}, {21, 0, 0}}), true)};
    for (const bool keepSource : {false, true}) {
        Cgrp = editing;
        const OffsetOutcome out = OffsetEngine().Offset(given, {2, csOut, 50, false, keepSource});
        EXPECT_EQ(Cgrp, editing);
        EXPECT_EQ(out.nothingLeft, nullptr);
        EXPECT_EQ(out.firstPass, std::optional<bool>(true));
        Cgrp = given;
        bool firstPass = false;
        ASSERT_EQ(OffsetEngine().OffsetGroup(2, csOut, firstPass, 50, false, keepSource), nullptr);
        EXPECT_EQ(out.chains, Cgrp) << keepSource;
    }
    Cgrp = editing;
    const OffsetOutcome refused = OffsetEngine().Offset(given, {2, csIn, 50});
    ASSERT_NE(refused.nothingLeft, nullptr);
    EXPECT_EQ(refused.chains, given);
    EXPECT_EQ(refused.refusedAt.x, 20);
    EXPECT_EQ(refused.refusedAt.y, 0);
    EXPECT_EQ(Cgrp, editing);
}

TEST_F(GroupOffset, RefusedInputsLeaveTheGroup) {
    Cgrp.push_back(test::Chain(ClockwiseSquare(4), true));
    const Group before = Cgrp;
    OffsetEngine en;
    bool firstPass = false;
    struct Case {
        double dia;
        int16_t side;
        double step;
        const char* message;
    };
    for (const Case& c : {Case{0, csOut, 50, "Enter a tool diameter greater than zero"},
                          Case{-2, csIn, 50, "Enter a tool diameter greater than zero"},
                          Case{2, csPocket, 0, "Enter a stepover percentage >= 1"},
                          Case{2, csPocket, -5, "Enter a stepover percentage >= 1"}}) {
        try {
            en.OffsetChosenChains(c.dia, c.side, firstPass, c.step, false, false);
            ADD_FAILURE() << c.message;
        } catch (const MorvError& e) {
            EXPECT_EQ(e.Description(), c.message);
        }
        EXPECT_EQ(Cgrp, before);
    }
}

TEST_F(GroupOffset, CounterClockwiseInwardUsesTheOtherSign) {
    ElementList ccw = test::Polygon({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    OffsetEngineStages en;
    const Group out = en.Offset({test::Chain(ccw, true)}, {2, csIn, 0}).chains;
    EXPECT_EQ(en.OffsetDist, Decimal(-1));
    ASSERT_EQ(out[0].elements.size(), 4u);
    ExpectLine(out[0].elements[0], 1, 1, 3, 1);
}

TEST_F(GroupOffset, DumbbellPinchesIntoTwoLoops) {
    // Two 4 x 4 squares joined by a 1 wide neck, clockwise.
    ElementList d = test::Polygon({{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 2.5, 0}, {6, 2.5, 0}, {6, 4, 0}, {10, 4, 0},
                                   {10, 0, 0}, {6, 0, 0}, {6, 1.5, 0}, {4, 1.5, 0}, {4, 0, 0}});
    Cgrp.push_back(test::Chain(d, true));
    OffsetEngine en;
    bool firstPass = false;
    en.OffsetChosenChains(2, csIn, firstPass, 0, false, false);
    ASSERT_EQ(Cgrp.size(), 2u);
    EXPECT_EQ(Cgrp[1].offres, 1);
    EXPECT_TRUE(Cgrp[1].closed);
    for (const GroupChain& c : Cgrp) {
        for (const ChainElement& e : c.elements)
            EXPECT_NEAR(test::ChainDistance(test::PointAt(e, 0.5), d), 1, 1e-9);
    }
}

}  // namespace
}  // namespace morv

namespace morv {
namespace {

TEST(GroupOffsetPocket, PinchedPocketContinuesTheSplitLoop) {
    Cgrp.clear();
    // Two 6 x 6 squares joined by a 1 wide neck, clockwise: the first pass
    // pinches into two loops, and the second loop is pocketed on its own.
    ElementList d = test::Polygon({{0, 0, 0}, {0, 6, 0}, {6, 6, 0}, {6, 3.5, 0}, {8, 3.5, 0}, {8, 6, 0}, {14, 6, 0},
                                   {14, 0, 0}, {8, 0, 0}, {8, 2.5, 0}, {6, 2.5, 0}, {6, 0, 0}});
    Cgrp.push_back(test::Chain(d, true));
    OffsetEngine en;
    bool firstPass = true;
    en.OffsetChosenChains(2, csPocket, firstPass, 50, false, false);
    EXPECT_FALSE(firstPass);  // the last chain was a continuation
    ASSERT_EQ(Cgrp.size(), 2u);
    for (const GroupChain& c : Cgrp) {
        EXPECT_TRUE(c.pocketres);
        EXPECT_EQ(c.elements.back().passkind, 3);
        for (const ChainElement& e : c.elements)
            for (double t : {0.0, 0.5, 1.0}) EXPECT_GE(test::ChainDistance(test::PointAt(e, t), d), 1 - 1e-9);
    }
    EXPECT_EQ(Cgrp[0].elements.front().passkind, 1);
    // The continuation starts with the loop it continues, then a link inwards.
    EXPECT_EQ(Cgrp[1].offres, 0);
    Cgrp.clear();
}

}  // namespace
}  // namespace morv

namespace morv {
namespace {

// A 20 x 10 rectangle with corners rounded by 2, clockwise, offset inwards by
// less than, exactly and more than the corner radius, and outwards.
TEST(OffsetChain, RoundedRectangle) {
    const double r = 2;
    const ElementList rect = {Cut(0, r, 0, 10 - r),        test::ArcBetween({0, 10 - r, 0}, {r, 10, 0}, 90),
                              Cut(r, 10, 20 - r, 10),      test::ArcBetween({20 - r, 10, 0}, {20, 10 - r, 0}, 90),
                              Cut(20, 10 - r, 20, r),      test::ArcBetween({20, r, 0}, {20 - r, 0, 0}, 90),
                              Cut(20 - r, 0, r, 0),        test::ArcBetween({r, 0, 0}, {0, r, 0}, 90)};
    struct Case {
        double d;
        int16_t side;
        std::size_t lines, arcs;
    };
    for (const Case& c : {Case{-1, osOut, 4, 4}, Case{1, osIn, 4, 4}, Case{2, osIn, 4, 0}, Case{3, osIn, 4, 0}}) {
        const ElementList out = Offset(rect, c.d, c.side);
        std::size_t lines = 0, arcs = 0;
        for (const ChainElement& e : out) {
            (e.isline ? lines : arcs) += 1;
            for (double t : {0.0, 0.5, 1.0})
                EXPECT_NEAR(test::ChainDistance(test::PointAt(e, t), rect), std::fabs(c.d), 1e-9) << c.d;
        }
        EXPECT_EQ(lines, c.lines) << c.d;
        EXPECT_EQ(arcs, c.arcs) << c.d;
        ASSERT_FALSE(out.empty());
        EXPECT_NEAR(out.front().p1.x, out.back().p2.x, 1e-12);
        EXPECT_NEAR(out.front().p1.y, out.back().p2.y, 1e-12);
    }
}

}  // namespace
}  // namespace morv

namespace morv {
namespace {

TEST(GroupOffsetPocket, EndlessPocketsAreRefused) {
    Cgrp.clear();
    Cgrp.push_back(test::Chain(ClockwiseSquare(1000), true));
    const Group before = Cgrp;
    OffsetEngine en;
    bool firstPass = true;
    try {
        en.OffsetChosenChains(Decimal::Parse("0.001"), csPocket, firstPass, 1, false, false);
        ADD_FAILURE();
    } catch (const MorvError& e) {
        EXPECT_EQ(e.Description(), "The pocket needs too many passes: use a larger tool or stepover");
    }
    EXPECT_EQ(Cgrp, before);
    Cgrp.clear();
}

}  // namespace
}  // namespace morv

namespace morv {
namespace {

class OffsetFaults : public ::testing::Test {
protected:
    void SetUp() override { Cgrp.clear(); }
    void TearDown() override { Cgrp.clear(); }

    // The chains the one closed chain `source` is offset into; a chain that
    // leaves nothing fails.
    static Group OffsetOf(const ElementList& source, double toolDia, CompSideCode side) {
        OffsetOutcome out = OffsetEngine().Offset({test::Chain(source, true)}, {Decimal(toolDia), side, 50});
        if (out.nothingLeft != nullptr) Fail(err::InvalidArgument, out.nothingLeft);
        return std::move(out.chains);
    }
};

// Counter-clockwise shapes bounded by arcs go to the asked side: the hand
// counts the area between each arc and its chord.
TEST_F(OffsetFaults, CounterClockwiseArcShapesGoToTheAskedSide) {
    const ElementList circle = test::Reversed(ClockwiseCircle(40));
    const ElementList halfDisc = {Cut(0, 0, 40, 0), Arc(40, 0, 0, 0, 20, 0, -180)};
    struct Case {
        const ElementList* source;
        CompSideCode side;
        double dia, radius;  // the radius of the result's arcs
    };
    for (const Case& c : {Case{&circle, csIn, 10, 35}, Case{&circle, csOut, 10, 45}, Case{&halfDisc, csIn, 4, 18},
                          Case{&halfDisc, csOut, 4, 22}}) {
        const Group& g = OffsetOf(*c.source, c.dia, c.side);
        ASSERT_EQ(g.size(), 1u);
        const double centre = c.source == &halfDisc ? 20 : 0;  // of the source's big arcs
        int arcs = 0;
        for (const ChainElement& e : g[0].elements) {
            if (e.isline || std::fabs(e.center.x - centre) > 1e-9) continue;
            EXPECT_NEAR(test::Radius(e), c.radius, 1e-9) << c.side << " " << c.dia;
            ++arcs;
        }
        EXPECT_GT(arcs, 0);
    }
    const Group& pocket = OffsetOf(circle, 6, csPocket);
    ASSERT_EQ(pocket.size(), 1u);
    EXPECT_GT(pocket[0].elements.size(), 10u);
}

// Where the offset's pieces cross at a corner of the offset itself, meet a
// collapsed arc, or touch tangentially, the loop is kept whole: no piece that
// runs backwards survives the level selection, and the result is not emptied.
TEST_F(OffsetFaults, LoopsThroughCrossingsAtCornersAndTangentContacts) {
    // Counter-clockwise: a line, a half circle of radius 4 bulging down, and
    // three sides. Offset 2.5 outwards, the half circle's offset passes
    // exactly through the corner where the base line's offset starts.
    const ElementList cup = {Cut(0, 0, 2, 0), Arc(2, 0, 10, 0, 6, 0, -180), Cut(10, 0, 10, 10), Cut(10, 10, 0, 10),
                             Cut(0, 10, 0, 0)};
    // Clockwise: a half circle of radius 2 over the top and a corner after it;
    // 2 inwards the arc collapses to its centre, a cusp of the result.
    const ElementList cusp = {Cut(0, 0, 0, 10), Arc(0, 10, 4, 10, 2, 10, 180), Cut(4, 10, 10, 0), Cut(10, 0, 0, 0)};
    struct Case {
        const ElementList* source;
        CompSideCode side;
        double distance;
    };
    for (const Case& c : {Case{&cup, csOut, 2.5}, Case{&cusp, csIn, 2}}) {
        const Group& g = OffsetOf(*c.source, 2 * c.distance, c.side);
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(test::OffsetFault(*c.source, {g[0].elements}, c.distance, c.side == csOut), "");
    }
    // The peer's profiles where the selection failed: one loop each.
    struct PeerCase {
        const char* name;
        bool clockwise;
        CompSideCode side;
        double distance;
    };
    const std::vector<test::PeerProfile> profiles = test::ReadPeerProfiles();
    for (const PeerCase& c : {PeerCase{"Profile1", false, csOut, 2.5}, PeerCase{"Profile2", false, csIn, 2.5},
                              PeerCase{"Pathological10", true, csOut, 13}, PeerCase{"Pathological25", true, csIn, 8}}) {
        const auto p = std::find_if(profiles.begin(), profiles.end(), [&](const auto& q) { return q.name == c.name; });
        ASSERT_NE(p, profiles.end());
        const ElementList source = c.clockwise ? test::Reversed(p->ccw) : p->ccw;
        const Group& g = OffsetOf(source, 2 * c.distance, c.side);
        ASSERT_EQ(g.size(), 1u) << c.name;
        EXPECT_EQ(test::OffsetFault(source, {g[0].elements}, c.distance, c.side == csOut), "") << c.name;
    }
}

// A chain narrower than the tool leaves nothing inside it: the call fails
// with a message and the group is as it was, source included. So does a
// chain that runs out and back along a line, enclosing nothing. The answered
// form gives the same message and leaves the same group.
TEST_F(OffsetFaults, NothingLeftIsSaidAndTheGroupRestored) {
    const std::string nothingLeft = "Nothing is left inside a chain: no point of it lies farther than the tool's radius from its edge; use a smaller tool";
    const ElementList slit = {Cut(0, 0, 7, 7), Cut(7, 7, -8, -8), Cut(-8, -8, 0, 0)};
    for (const ElementList& narrow : {ClockwiseSquare(4), slit}) {
        for (CompSideCode side : {csIn, csPocket}) {
            for (bool keepSource : {false, true}) {
                Cgrp = {test::Chain(narrow, true), test::Chain(ClockwiseSquare(40), true)};
                const Group before = Cgrp;
                bool firstPass = true;
                try {
                    OffsetEngine().OffsetChosenChains(5, side, firstPass, 50, false, keepSource);
                    ADD_FAILURE() << "no failure";
                } catch (const MorvError& e) {
                    EXPECT_EQ(e.Description(), nothingLeft);
                }
                EXPECT_EQ(Cgrp, before);
                const char* answer = OffsetEngine().OffsetGroup(5, side, firstPass, 50, false, keepSource);
                EXPECT_EQ(answer ? std::string(answer) : "", nothingLeft);
                EXPECT_EQ(Cgrp, before);
            }
        }
    }
    // A chain that leaves something is answered with no message.
    Cgrp = {test::Chain(ClockwiseSquare(40), true)};
    bool firstPass = true;
    EXPECT_EQ(OffsetEngine().OffsetGroup(5, csIn, firstPass, 50, false, false), nullptr);
    ASSERT_EQ(Cgrp.size(), 1u);
    EXPECT_EQ(Cgrp[0].elements.size(), 4u);
}

// A failure after earlier chains were offset (sources removed or kept
// deselected, results inserted, a chain split into two loops, a former
// result offset again) puts back every row as it was, flags included.
TEST_F(OffsetFaults, LateFailureRestoresEveryRow) {
    // Two squares joined by a neck narrower than the tool: two loops inside.
    const ElementList dumbbell = test::Polygon({{0, 0, 0}, {0, 20, 0}, {20, 20, 0}, {20, 11, 0}, {30, 11, 0}, {30, 20, 0},
                                                {50, 20, 0}, {50, 0, 0}, {30, 0, 0}, {30, 9, 0}, {20, 9, 0}, {20, 0, 0}});
    for (CompSideCode side : {csIn, csPocket}) {
        for (bool keepSource : {false, true}) {
            Cgrp = {test::Chain(ClockwiseSquare(40), true), test::Chain(dumbbell, true),
                    test::Chain(ClockwiseSquare(30), true), test::Chain(ClockwiseSquare(4), true)};
            Cgrp[0].selected = true;
            Cgrp[0].elements[1].selected = true;
            Cgrp[2].offres = 1;  // a former result
            const Group before = Cgrp;
            bool firstPass = true;
            EXPECT_THROW(OffsetEngine().OffsetChosenChains(5, side, firstPass, 50, false, keepSource), MorvError);
            EXPECT_EQ(Cgrp, before) << side << keepSource;
            EXPECT_NE(OffsetEngine().OffsetGroup(5, side, firstPass, 50, false, keepSource), nullptr);
            EXPECT_EQ(Cgrp, before) << side << keepSource;
            // Without the narrow square the same offsetting goes through.
            Cgrp.pop_back();
            ASSERT_EQ(OffsetEngine().OffsetGroup(5, side, firstPass, 50, false, keepSource), nullptr);
            EXPECT_GE(Cgrp.size(), keepSource ? 6u : 4u) << side << keepSource;
        }
    }
}

// A tiny circle is offset like any other; inwards nothing is left of it.
TEST_F(OffsetFaults, TinyCircle) {
    const double r = 1e-7;
    const ElementList circle = {Arc(r, 0, -r, 0, 0, 0, 180), Arc(-r, 0, r, 0, 0, 0, 180)};
    const Group& g = OffsetOf(circle, 1, csOut);
    ASSERT_EQ(g.size(), 1u);
    ASSERT_EQ(g[0].elements.size(), 2u);
    for (const ChainElement& e : g[0].elements) EXPECT_NEAR(test::Radius(e), 0.5 + r, 1e-12);
    EXPECT_THROW(OffsetOf(circle, 1, csIn), MorvError);
}

// A slot a hair wider than the tool (by a millionth): inwards its round ends
// keep their arcs, of a radius of a few millionths, as the sides do their
// distance (the ends came out straight, up to 2.4e-6 short of the radius).
TEST_F(OffsetFaults, SlotAHairWiderThanTheToolKeepsItsRoundEnds) {
    for (const double r : {2.4, 0.15, 7.0}) {
        const double w = r * (1 + 1e-6);
        const ElementList slot = {Cut(0, w, 10, w), Arc(10, w, 10, -w, 10, 0, 180), Cut(10, -w, 0, -w),
                                  Arc(0, -w, 0, w, 0, 0, 180)};
        for (const ElementList& source : {slot, test::Reversed(slot)}) {
            const Group& g = OffsetOf(source, 2 * r, csIn);
            ASSERT_EQ(g.size(), 1u) << r;
            int arcs = 0;
            for (const ChainElement& e : g[0].elements) {
                arcs += !e.isline;
                for (double t : {0.0, 0.25, 0.5, 0.75, 1.0})
                    EXPECT_NEAR(test::ChainDistance(test::PointAt(e, t), source), r, 1e-10) << r;
            }
            EXPECT_EQ(arcs, 2) << r;
        }
    }
}

// An arc whose radius the offset takes away entirely, followed by a corner,
// collapses to a point; the neighbours are joined about it.
TEST_F(OffsetFaults, ArcCollapsingToAPointBeforeACorner) {
    // Clockwise: up the left side, a half circle of radius 2 over the top,
    // then a corner and down to the base.
    const ElementList source = {Cut(0, 0, 0, 10), Arc(0, 10, 4, 10, 2, 10, 180), Cut(4, 10, 10, 0),
                                Cut(10, 0, 0, 0)};
    const Group& g = OffsetOf(source, 4, csIn);
    ASSERT_EQ(g.size(), 1u);
    for (const ChainElement& e : g[0].elements)
        for (double t : {0.0, 0.5, 1.0}) EXPECT_NEAR(test::ChainDistance(test::PointAt(e, t), source), 2, 1e-9);
    // The collapsed arc leaves its centre as a corner of the result.
    bool atCentre = false;
    for (const ChainElement& e : g[0].elements) atCentre |= std::hypot(e.p1.x - 2, e.p1.y - 10) < 1e-9;
    EXPECT_TRUE(atCentre);
}

}  // namespace
}  // namespace morv
