// Outlines whose pieces meet at one point (fingers about a hub): their
// offsets and pockets against the true region on a grid, or a refusal that
// names the place; never a wrong answer given as right.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "core/globals.h"
#include "core/tracer.h"
#include "toolpath/offset_answer.h"
#include "toolpath/offset_checks.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_shapes.h"
#include "toolpath/offset_touching.h"
#include "toolpath/peer_profiles.h"

namespace morv {
namespace {

constexpr double kPi = test::kTestPi;

// `n` triangular fingers of 17 degrees and length 20 about the origin, one
// closed chain of lines drawn clockwise, from the origin or (`fromTip`)
// from the first finger's tip.
ElementList Fingers(int n, bool fromTip) {
    ElementList c;
    const auto at = [](double degrees) {
        return Point3{20 * std::cos(degrees * kPi / 180), 20 * std::sin(degrees * kPi / 180), 0};
    };
    for (int k = 0; k < n; ++k) {
        const double a = -360.0 * k / n;
        const Point3 p = at(a + 8.5), q = at(a - 8.5);
        c.push_back(test::Cut(0, 0, p.x, p.y));
        c.push_back(test::Cut(p.x, p.y, q.x, q.y));
        c.push_back(test::Cut(q.x, q.y, 0, 0));
    }
    if (fromTip) std::rotate(c.begin(), c.begin() + 1, c.end());
    return c;
}

using Answer = test::OffsetAnswer;

Answer OffsetOf(const ElementList& outline, double dia, CompSideCode side, double step = 50) {
    return test::AnswerOf({test::Chain(outline, true)}, {Decimal(dia), side, Decimal(step)});
}

bool NamesAPlace(const std::string& refused) { return refused.find(" near X ") != std::string::npos; }

// Six fingers drawn from the hub, offset out with a tool of 0.2, gave six
// loops, each passing 0.0009 from the next finger at the hub; drawn from a
// tip, offsets in and out gave open or crossing loops, and fifteen fingers
// in with a tool of 2 left "nothing" inside. Inwards each finger has its
// loop; outwards (whose outline of them all is not made) the chain is
// refused naming the point where they meet.
TEST(TouchingOutlines, FingersMeetingAtAPointOffsetToTheirRegion) {
    for (int n : {3, 4, 6, 9, 15})
        for (bool fromTip : {false, true})
            for (double dia : {0.2, 2.0, 4.0})
                for (bool outward : {true, false}) {
                    const ElementList fingers = Fingers(n, fromTip);
                    const std::string label = std::to_string(n) + (fromTip ? " from a tip" : " from the hub") +
                                              " tool " + std::to_string(dia) + (outward ? " out" : " in");
                    const Answer a = OffsetOf(fingers, dia, outward ? csOut : csIn);
                    if (!a.refused.empty()) {
                        // (Inwards every finger is wider than the tool.)
                        EXPECT_TRUE(outward && NamesAPlace(a.refused)) << label << ": " << a.refused;
                        continue;
                    }
                    if (!outward) {
                        EXPECT_EQ(a.loops.size(), static_cast<std::size_t>(n)) << label;
                    }
                    EXPECT_EQ(test::OffsetFault(fingers, a.loops, dia / 2, outward), "") << label;
                    EXPECT_EQ(test::RegionFault(fingers, a.loops, dia / 2, outward, 60), "") << label;
                }
}

// A figure of eight of two polygons of `m` sides inscribed in circles of
// radius 10 on either side of the origin, one closed chain passing the
// origin twice: split there into its two loops, short chains and long ones
// alike (a long one's starts are sorted another way); one polygon alone
// passes no joint twice.
TEST(TouchingOutlines, ChainsPassingAJointTwiceSplitIntoTheirLoops) {
    for (int m : {5, 40, 300, 1100, 3000}) {
        std::vector<Point3> eight;
        for (int side : {-1, 1})
            for (int k = 0; k < m; ++k) {
                const double a = 2 * kPi * k / m;
                eight.push_back({side * (10 - 10 * std::cos(a)), 10 * std::sin(a), 0});
            }
        const std::vector<ProfileList> loops = offset_detail::LoopsAtRepeatedJoints(test::ToProfile(test::Polygon(eight)));
        ASSERT_EQ(loops.size(), 2u) << m;
        EXPECT_EQ(loops[0].size(), static_cast<std::size_t>(m)) << m;
        EXPECT_EQ(loops[1].size(), static_cast<std::size_t>(m)) << m;
        eight.resize(static_cast<std::size_t>(m));
        EXPECT_TRUE(offset_detail::LoopsAtRepeatedJoints(test::ToProfile(test::Polygon(eight))).empty()) << m;
    }
}

}  // namespace
}  // namespace morv

namespace morv {
namespace {

// A crescent of eight quarter arcs, four of a circle of radius 20 about the
// origin and four of one of radius 12 about (8, 0) touching it inside, its
// tips `gap` apart about (20, 0).
ElementList QuarterArcCrescent(double gap) {
    ElementList c;
    const double phi = std::asin(gap / 2 / 20), psi = std::asin(gap / 2 / 12);
    const auto on = [](double cx, double r, double a) { return Point3{cx + r * std::cos(a), r * std::sin(a), 0}; };
    // The outer circle counter-clockwise from the upper tip to the lower.
    for (int k = 0; k < 4; ++k) {
        const double a1 = phi + k * (2 * kPi - 2 * phi) / 4, a2 = phi + (k + 1) * (2 * kPi - 2 * phi) / 4;
        const Point3 p = on(0, 20, a1), q = on(0, 20, a2);
        c.push_back(test::Arc(p.x, p.y, q.x, q.y, 0, 0, -(a2 - a1) * 180 / kPi));
    }
    // The inner one clockwise back.
    for (int k = 0; k < 4; ++k) {
        const double a1 = -psi - k * (2 * kPi - 2 * psi) / 4, a2 = -psi - (k + 1) * (2 * kPi - 2 * psi) / 4;
        const Point3 p = on(8, 12, a1), q = on(8, 12, a2);
        c.push_back(test::Arc(p.x, p.y, q.x, q.y, 8, 0, (a1 - a2) * 180 / kPi));
    }
    // Each arc starts where the one before ends, to the bit.
    for (std::size_t k = 1; k < c.size(); ++k) c[k].p1 = c[k - 1].p2;
    c.back().p2 = c.front().p1;
    return c;
}

// The crescent given as elements, its tips a hair apart: its region, or a
// refusal naming the place.
TEST(TouchingOutlines, CrescentOfQuarterArcsWithTipsAHairApart) {
    for (const double gap : {1e-7, 1e-9})
        for (const double dia : {2.0, 6.0})
            for (const bool outward : {true, false}) {
                const ElementList crescent = QuarterArcCrescent(gap);
                const std::string label = "gap " + std::to_string(gap * 1e9) + "e-9" + " tool " + std::to_string(dia) + (outward ? " out" : " in");
                const Answer a = OffsetOf(crescent, dia, outward ? csOut : csIn);
                if (!a.refused.empty()) {
                    EXPECT_TRUE(NamesAPlace(a.refused)) << label << ": " << a.refused;
                    continue;
                }
                EXPECT_EQ(test::OffsetFault(crescent, a.loops, dia / 2, outward), "") << label;
                EXPECT_EQ(test::RegionFault(crescent, a.loops, dia / 2, outward, 60), "") << label;
            }
}

// A flat arc of a huge radius (a drawing's bulge of nearly nothing) ran
// the offset's numbers over: refused with "Overflow", naming nothing. The
// refusal names the chain's place.
TEST(OffsetRefusals, OverflowNamesTheChain) {
    for (const double r : {1e20, 4e28}) {
        const double cy = 10 - std::sqrt(r * r - 25), sweep = 2 * std::asin(5 / r) * 180 / kPi;
        const ElementList c{test::Cut(0, 0, 0, 10), test::Arc(0, 10, 10, 10, 5, cy, sweep), test::Cut(10, 10, 10, 0),
                            test::Cut(10, 0, 0, 0)};
        for (const CompSideCode side : {csOut, csIn, csPocket}) {
            const Answer a = OffsetOf(c, 2, side, 40);
            if (a.refused.empty()) continue;  // (an answer is checked elsewhere)
            EXPECT_NE(a.refused.find("near X 0.0000 Y 0.0000"), std::string::npos) << r << " " << side << ": " << a.refused;
        }
    }
    // Squares too far out for the offset's numbers, named in a few digits
    // (not the 30 or 300 of every digit before the point).
    const struct {
        double at;
        const char* named;
    } far[] = {{1e29, "starts near X 1E+29 Y 1E+29 "}, {-1.2345678e300, "starts near X -1.23457E+300 Y -1.23457E+300 "}};
    for (const auto& f : far) {
        const double x = f.at, w = std::fabs(f.at);
        const ElementList square = test::Polygon({{x, x, 0}, {x, x + w, 0}, {x + w, x + w, 0}, {x + w, x, 0}});
        const Answer a = OffsetOf(square, 2, csOut);
        EXPECT_NE(a.refused.find(f.named), std::string::npos) << a.refused;
        EXPECT_LT(a.refused.size(), 300u) << a.refused;
    }
}

// A crescent of eight quarter arcs, its tips 1e-7 apart: a circle of radius 1
// whose points between the quarters are given to 4 decimals (a few 1e-5 off
// the circle), and one of radius 0.6 inside it. Inwards with a tool of the
// outer radius an offset arc ended on its centre, where it has no direction,
// and the offset was refused as "Division by zero", naming no place: nothing
// is left inside. A tool a hair smaller leaves nothing either; outwards the
// offset is its region or a refusal naming a place.
TEST(OffsetRefusals, CrescentOfQuarterArcsInwardsWithAToolOfItsOuterRadius) {
    const double a = 0.70710674583120758, b = 0.70710681654188567, b2 = 0.70710681654188579, g = 0.7071,
                 cx = 0.28284271247461906, cy = 0.28284271247461901, out = -89.999998567605502, in = 89.999997612675855;
    const ElementList crescent = {test::Arc(a, b, -g, g, 0, 0, out),
                                  test::Arc(-g, g, -g, -g, 0, 0, out),
                                  test::Arc(-g, -g, g, -g, 0, 0, out),
                                  test::Arc(g, -g, b2, a, 0, 0, out),
                                  test::Arc(b2, a, g, -0.1414, cx, cy, in),
                                  test::Arc(g, -0.1414, -0.1414, -0.1414, cx, cy, in),
                                  test::Arc(-0.1414, -0.1414, -0.1414, g, cx, cy, in),
                                  test::Arc(-0.1414, g, a, b, cx, cy, in)};
    for (const ElementList& chain : {crescent, test::Reversed(crescent)}) {
        for (const double dia : {2.0, 1.9999})
            for (const CompSideCode side : {csIn, csPocket}) {
                const std::string refused = OffsetOf(chain, dia, side).refused;
                EXPECT_EQ(refused.rfind("Nothing is left inside a chain", 0), 0u)
                    << dia << " " << side << ": " << refused;
            }
        const Answer o = OffsetOf(chain, 2, csOut);
        if (o.refused.empty()) EXPECT_EQ(test::RegionFault(chain, o.loops, 1, true), "");
        else EXPECT_TRUE(NamesAPlace(o.refused)) << o.refused;
    }
}

// A chain of two squares parted by jumps gave one row holding both offsets,
// one path: the move from the first to the second ran straight across. Each
// sub-path's offset is a row of its own, a closed loop.
TEST(OffsetRefusals, SubPathsOfAChainGiveARowEach) {
    ElementList c = test::Polygon({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}});
    c.push_back(test::Jump(0, 0, 20, 0));
    for (const ChainElement& e : test::Polygon({{20, 0, 0}, {20, 10, 0}, {30, 10, 0}, {30, 0, 0}})) c.push_back(e);
    c.push_back(test::Jump(20, 0, 0, 0));
    for (const CompSideCode side : {csOut, csIn, csPocket}) {
        const Answer a = OffsetOf(c, 2, side, 40);
        ASSERT_EQ(a.refused, "") << side;
        ASSERT_EQ(a.loops.size(), 2u) << side;
        for (const ElementList& loop : a.loops) {
            const double x0 = loop.front().p1.x;
            EXPECT_EQ(side == csPocket ? "" : test::OffsetFault(x0 < 15 ? ElementList(c.begin(), c.begin() + 4)
                                                                       : ElementList(c.begin() + 5, c.begin() + 9),
                                                               {loop}, 1, side == csOut),
                      "")
                << side;
            for (const ChainElement& e : loop) EXPECT_EQ(e.p1.x < 15, x0 < 15) << side << ": a move between the squares";
        }
    }
}

}  // namespace
}  // namespace morv

namespace morv {
namespace {

// The value interface takes its own side codes only: the engine's codes
// number the sides otherwise (its 3 is an inner pocket pass, the caller's
// 3 the left side), and were taken as the caller's without a word.
static_assert(!std::is_convertible_v<OffsetSideCode, CompSideCode>);

// Chosen chains none of which suits the side came back unchanged, as if
// they were the answer: the first is named. Where one suits, the others
// are left as they are.
TEST(OffsetRefusals, ChosenChainsThatDoNotSuitTheSideAreNamed) {
    const GroupChain open = test::Chain({test::Cut(1, 2, 5, 2), test::Cut(5, 2, 5, 6)}, false);
    const GroupChain closed = test::Chain(test::ClockwiseSquare(10), true);
    struct Case {
        Group chains;
        CompSideCode side;
        const char* named;  // nullptr: answered
    };
    const Case cases[] = {
        {{open}, csIn, "near X 1.0000 Y 2.0000 is open"},
        {{open}, csPocket, "near X 1.0000 Y 2.0000 is open"},
        {{closed}, csLeft, "near X 0.0000 Y 0.0000 is closed"},
        {{open, closed}, csOut, nullptr},
        {{closed, open}, csRight, nullptr},
    };
    for (const Case& c : cases) {
        try {
            const OffsetOutcome out = OffsetEngine().Offset(c.chains, {Decimal(2), c.side, Decimal(50)});
            EXPECT_EQ(c.named, nullptr) << c.side;
            EXPECT_EQ(out.chains.size(), 2u) << c.side;
        } catch (const MorvError& e) {
            ASSERT_NE(c.named, nullptr) << c.side << ": " << e.Description();
            EXPECT_NE(e.Description().find(c.named), std::string::npos) << e.Description();
        }
    }
}

}  // namespace
}  // namespace morv

namespace morv {
namespace {

// Closed chains of a group offset out together (as the editor offsets its
// chosen chains): the group after it, or the refusal.
struct GroupAnswer {
    Group chains;
    std::string refused;
};
GroupAnswer OffsetOutTogether(const std::vector<ElementList>& rows, double dia, bool keepSource) {
    GroupAnswer a;
    Group group;
    for (const ElementList& r : rows) group.push_back(test::Chain(r, true));
    try {
        a.chains = OffsetEngine().Offset(group, {Decimal(dia), csOut, Decimal(50), false, keepSource}).chains;
    } catch (const MorvError& e) {
        a.refused = e.Description();
    }
    return a;
}

ElementList Joined(std::initializer_list<ElementList> loops) {
    ElementList all;
    for (const ElementList& l : loops) all.insert(all.end(), l.begin(), l.end());
    return all;
}

// A shape whose outline comes back to its start and goes on (two squares
// corner to corner, typed as one program) is two chains of the group that
// meet at that corner; offset out, each chain's offset went round the corner
// at the tool's radius, into the other square (by 0.29 with a tool of 1).
// Chains side by side that meet at corners are offset out as the one
// outline they make, whichever way each runs and wherever it starts; chains
// that overlap are offset each on its own, as before.
TEST(TouchingOutlines, ChainsMeetingAtACornerOffsetOutAsOneOutline) {
    using test::Polygon;
    const auto p = [](double x, double y) { return Point3{x, y, 0}; };
    // Clockwise from the corner they meet at, the origin.
    const ElementList upper = Polygon({p(0, 0), p(0, 6), p(6, 6), p(6, 0)});
    const ElementList lower = Polygon({p(0, 0), p(0, -6), p(-6, -6), p(-6, 0)});
    const ElementList lowerOtherWay = Polygon({p(-6, 0), p(-6, -6), p(0, -6), p(0, 0)});
    const ElementList upperFromAfar = Polygon({p(6, 6), p(6, 0), p(0, 0), p(0, 6)});
    // A third square meeting the upper one at (6, 6), listed before it.
    const ElementList third = Polygon({p(6, 6), p(6, 12), p(12, 12), p(12, 6)});
    const ElementList upperThroughThird =
        Polygon({p(0, 0), p(0, 6), p(6, 6), p(6, 12), p(12, 12), p(12, 6), p(6, 6), p(6, 0)});
    // A circle of radius 3 left of the origin, clockwise from it.
    const ElementList circle = {test::Arc(0, 0, -6, 0, -3, 0, 180), test::Arc(-6, 0, 0, 0, -3, 0, 180)};
    struct Case {
        const char* name;
        std::vector<ElementList> rows;
        ElementList outline;  // what they make, for the checks
    };
    const std::vector<Case> cases = {
        {"two squares", {upper, lower}, Joined({upper, lower})},
        {"the second the other way", {upper, lowerOtherWay}, Joined({upper, lower})},
        {"starting away from the corner", {upperFromAfar, lowerOtherWay}, Joined({upper, lower})},
        {"three in a row, the middle one last", {lower, third, upper}, Joined({upperThroughThird, lower})},
        {"a circle at a square's corner", {upper, circle}, Joined({upper, circle})},
    };
    for (const Case& c : cases)
        for (const double dia : {0.2, 1.0, 2.5}) {
            const std::string label = std::string(c.name) + ", tool " + std::to_string(dia);
            const GroupAnswer a = OffsetOutTogether(c.rows, dia, false);
            ASSERT_EQ(a.refused, "") << label;
            ASSERT_EQ(a.chains.size(), 1u) << label;
            EXPECT_EQ(test::OffsetFault(c.outline, {a.chains[0].elements}, dia / 2, true), "") << label;
            EXPECT_EQ(test::RegionFault(c.outline, {a.chains[0].elements}, dia / 2, true, 60), "") << label;
        }
    // Kept, the sources stay unselected in the group, before the result.
    const GroupAnswer kept = OffsetOutTogether({lower, third, upper}, 1, true);
    ASSERT_EQ(kept.refused, "");
    ASSERT_EQ(kept.chains.size(), 4u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_FALSE(kept.chains[k].selected) << k;
    EXPECT_TRUE(kept.chains[3].selected);
    EXPECT_EQ(test::OffsetFault(Joined({upperThroughThird, lower}), {kept.chains[3].elements}, 0.5, true), "");
    // Squares that overlap, meeting at a corner of each.
    const ElementList overlapping = Polygon({p(0, 0), p(0, -6), p(6, -6), p(6, 0)});
    const ElementList shifted = Polygon({p(3, -3), p(3, 3), p(9, 3), p(9, -3)});
    const ElementList meetingIt = Polygon({p(0, 0), p(0, 6), p(3, 6), p(3, 3)});
    const GroupAnswer apart = OffsetOutTogether({overlapping, shifted, meetingIt}, 1, false);
    EXPECT_EQ(apart.refused, "");
    EXPECT_EQ(apart.chains.size(), 3u);
}

}  // namespace
}  // namespace morv

namespace morv {
namespace {

// Fingers about a hub drawn each as a chain of its own, in another order
// and every other one the other way round: offset out as the one outline
// they make (each loop going in at the hub between the neighbours it lies
// between, where taken in the order given the outline crossed itself at the
// hub and each finger was offset on its own, round the hub into the others).
TEST(TouchingOutlines, SeparateFingersAboutAHubOffsetOutAsOneOutline) {
    for (int n : {3, 6, 15})
        for (double dia : {0.2, 2.0, 4.0}) {
            const ElementList fingers = Fingers(n, false);
            std::vector<ElementList> rows;
            for (int k = 0; k < n; ++k) {
                // (Backwards round the hub, or every seventh.)
                const int f = (k * (n == 15 ? 7 : n - 1)) % n;
                ElementList row(fingers.begin() + 3 * f, fingers.begin() + 3 * f + 3);
                if (k % 2 == 1) {
                    std::reverse(row.begin(), row.end());
                    for (ChainElement& e : row) std::swap(e.p1, e.p2);
                }
                rows.push_back(row);
            }
            const std::string label = std::to_string(n) + " fingers, tool " + std::to_string(dia);
            const GroupAnswer a = OffsetOutTogether(rows, dia, false);
            ASSERT_EQ(a.refused, "") << label;
            ASSERT_EQ(a.chains.size(), 1u) << label;
            EXPECT_EQ(test::OffsetFault(fingers, {a.chains[0].elements}, dia / 2, true), "") << label;
            EXPECT_EQ(test::RegionFault(fingers, {a.chains[0].elements}, dia / 2, true, 60), "") << label;
        }
}

}  // namespace
}  // namespace morv
