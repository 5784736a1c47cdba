// Whether a tool can follow a closed chain on its side: the places where it
// cannot, and the largest tool that can.
#include "toolpath/tool_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "core/chain_functions.h"
#include "core/globals.h"
#include "toolpath/offset_records.h"
#include "failing_fit_offset.h"
#include "test_chains.h"

namespace morv {
namespace {

using test::Arc;
using test::Chain;
using test::FailingFitOffset;
using test::Line;

GroupChain Polygon(std::initializer_list<std::pair<double, double>> points) {
    std::vector<std::pair<double, double>> v(points);
    ElementList chain;
    for (std::size_t i = 0; i < v.size(); ++i) {
        chain.push_back(Line(v[i].first, v[i].second, v[(i + 1) % v.size()].first, v[(i + 1) % v.size()].second));
    }
    return Chain(chain, true);
}

TEST(ToolFit, NeckNarrowerThanTheToolSplitsTheWayAtTheNeck) {
    // Two triangles meeting in a neck 1 wide about (5, 5), clockwise.
    const GroupChain hourglass = Polygon({{0, 0}, {4.5, 5}, {0, 10}, {10, 10}, {5.5, 5}, {10, 0}});
    const ToolFit narrow = CheckToolFollows(hourglass, true, 1);
    EXPECT_FALSE(narrow.fits);
    EXPECT_FALSE(narrow.wholeShape);
    EXPECT_NEAR(narrow.where.x, 5, 1.5);
    EXPECT_NEAR(narrow.where.y, 5, 1.5);
    EXPECT_TRUE(CheckToolFollows(hourglass, true, 0.4).fits);
    // Outside, the tool only meets the corners: it fits whatever its size.
    EXPECT_TRUE(CheckToolFollows(hourglass, false, 3).fits);
    const double largest = LargestToolThatFits(hourglass, true, 0, 2, 0.01);
    EXPECT_GE(largest, 0.99);
    EXPECT_LE(largest, 1);
    // The group being edited is left as it was.
    EXPECT_TRUE(Cgrp.empty());
}

TEST(ToolFit, ArcsKeepTheirOffsetWhileTheToolIsNarrowerThanThem) {
    // A circle of radius 5: inside, a tool of radius 5 or more fits nowhere.
    const GroupChain circle = Chain({Arc(5, 0, 5, 0, 0, 0, -360)}, true);
    EXPECT_TRUE(CheckToolFollows(circle, true, 4.9).fits);
    const ToolFit wide = CheckToolFollows(circle, true, 5.5);
    EXPECT_FALSE(wide.fits);
    EXPECT_TRUE(wide.wholeShape);
    EXPECT_EQ(LargestToolThatFits(circle, true, 0.5, 11, 0.01), 8.99);  // radius + .5 below 5
    EXPECT_TRUE(CheckToolFollows(circle, false, 50).fits);
    // A convex arc of a square's corner keeps its offset outside at any size.
    const GroupChain rounded = Chain({Line(0, 0, 9, 0), Arc(9, 0, 10, 1, 9, 1, -90), Line(10, 1, 10, 10),
                                      Line(10, 10, 0, 10), Line(0, 10, 0, 0)},
                                     true);
    EXPECT_TRUE(CheckToolFollows(rounded, false, 4).fits);
    const ToolFit corner = CheckToolFollows(rounded, true, 1.5);  // the inside corner's radius is 1
    EXPECT_FALSE(corner.fits);
    EXPECT_NEAR(corner.where.x, 9 + std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(corner.where.y, 1 - std::sqrt(0.5), 1e-9);
}

// Where the chain runs straight back at a joint (circles touching there, or
// a circle and a line), the controller goes round the joint unless it
// leaves along an arc the tool stays outside of (or along a line after
// such an arc), where it stops where the two offsets meet. Round the joint
// of a crescent cut inside, the tool passes through the part: refused at
// the joint, however the chain runs through it. Around two disks touching
// outside, the offsets meet and the tool follows; so do a cusp where a line
// meets an arc, and a spike the tool goes round.
TEST(ToolFit, ChainsRunningStraightBackAtAJoint) {
    const ElementList crescentInHalves = {Arc(-20, 0, 20, 0, 0, 0, -180), Arc(20, 0, -8, 0, 6, 0, 180),
                                          Arc(-8, 0, 20, 0, 6, 0, 180), Arc(20, 0, -20, 0, 0, 0, -180)};
    const ElementList crescent = {Arc(20, 0, 20, 0, 0, 0, -360), Arc(20, 0, 20, 0, 6, 0, 360)};
    const ElementList twoDisks = {Arc(0, 0, 0, 0, -10, 0, -360), Arc(0, 0, 0, 0, 10, 0, -360)};
    const ElementList twoDisksInHalves = {Arc(0, 0, -20, 0, -10, 0, -180), Arc(-20, 0, 0, 0, -10, 0, -180),
                                          Arc(0, 0, 20, 0, 10, 0, -180), Arc(20, 0, 0, 0, 10, 0, -180)};
    const ElementList cusps = {Line(0, 0, 30, 0), Line(30, 0, 30, 30), Arc(30, 30, 0, 30, 15, 30, 180),
                               Line(0, 30, 0, 0)};
    // A horn between a line and a quarter circle tangent to it at (10, 0).
    const ElementList horn = {Line(0, 0, 10, 0), Arc(10, 0, 0, -10, 10, -10, -90), Line(0, -10, 0, 0)};
    const auto reversed = [](ElementList chain) {
        ReverseChain(chain);
        return chain;
    };
    struct Case {
        const char* what;
        ElementList chain;
        bool inside;
        double r;
        bool fits;  // where not: at (20, 0)
    };
    const Case cases[] = {
        {"crescent in halves", crescentInHalves, true, 0.5, false},
        {"crescent in halves", crescentInHalves, true, 3, false},
        {"crescent", crescent, true, 3, false},
        {"crescent, clockwise", reversed(crescent), true, 3, false},
        {"two disks", twoDisks, false, 3, true},
        {"two disks", twoDisks, false, 0.5, true},
        {"two disks in halves", twoDisksInHalves, false, 3, true},
        {"two disks, clockwise", reversed(twoDisks), false, 3, true},
        {"two disks in halves, clockwise", reversed(twoDisksInHalves), false, 6, true},
        {"cusps", cusps, true, 3, true},
        {"horn", horn, false, 2, true},
        {"horn, clockwise", reversed(horn), false, 2, true},
        {"square", Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}).elements, false, 3, true},
    };
    for (const Case& c : cases) {
        const ToolFit fit = CheckToolFollows(Chain(c.chain, true), c.inside, c.r);
        EXPECT_EQ(fit.fits, c.fits) << c.what << ", radius " << c.r;
        EXPECT_EQ(fit.unchecked, "") << c.what;
        if (c.fits) continue;
        EXPECT_NEAR(fit.where.x, 20, 1e-9) << c.what << ", radius " << c.r;
        EXPECT_NEAR(fit.where.y, 0, 1e-9) << c.what << ", radius " << c.r;
    }
}

// A side drawn as a nearly flat arc (a radius of millions, as a drawing's
// polyline gives one) leaves the check's rounding at the size of the shape,
// not of the arc's circle: the tool fits the corner of radius 1 as before.
TEST(ToolFit, ANearlyFlatArcLeavesTheRoundingAtTheShapesSize) {
    const double half = 0.5e-4 * std::acos(-1.0) / 180, r = 5 / std::sin(half);
    const GroupChain rounded = Chain({Line(0, 0, 9, 0), Arc(9, 0, 10, 1, 9, 1, -90), Line(10, 1, 10, 10),
                                      Arc(10, 10, 0, 10, 5, 10 - r * std::cos(half), -1e-4), Line(0, 10, 0, 0)},
                                     true);
    EXPECT_TRUE(CheckToolFollows(rounded, true, 0.5).fits);
    EXPECT_FALSE(CheckToolFollows(rounded, true, 1.5).fits);
    const double largest = LargestToolThatFits(rounded, true, 0, 5, 0.01);
    EXPECT_GE(largest, 1.99);
    EXPECT_LE(largest, 2);
}

// An element shorter than the check's rounding has no point clearly inside
// it: a join arc about a corner the outline turns by a hair (as an outward
// offset of a smooth drawing's outline has, 1e-7 long), or a line as short,
// is followed where the offset passes by the point at the tool's radius
// from its middle. An arc whose offset collapses (a radius below the
// tool's) is not.
TEST(ToolFit, ElementsTooShortToJudgeAreFollowedWhereTheirOffsetIs) {
    const double turn = 1e-8;  // radians
    for (const double radius : {10.0, 0.5}) {
        const double h = radius * std::sin(turn / 2), y = 100 - radius + radius * std::cos(turn / 2);
        const GroupChain kinked =
            Chain({Line(0, 0, 100, 0), Line(100, 0, 100, 100), Line(100, 100, 50 + h, y),
                   Arc(50 + h, y, 50 - h, y, 50, 100 - radius, -turn * 180 / std::acos(-1.0)), Line(50 - h, y, 0, 100),
                   Line(0, 100, 0, 0)},
                  true);
        const ToolFit fit = CheckToolFollows(kinked, true, 1);
        EXPECT_EQ(fit.fits, radius > 1) << radius;
        if (!fit.fits) {
            EXPECT_NEAR(fit.where.x, 50, 1e-6);
        }
    }
    // A line 2e-6 long between two sides that turn by a hair at each of its
    // ends (a drawing's outline offset outwards has them where a bay's
    // offset closed up).
    const GroupChain stepped = Chain({Line(0, 0, 100, 0), Line(100, 0, 100, 100), Line(100, 100, 50 + 1e-6, 100),
                                      Line(50 + 1e-6, 100, 50 - 1e-6, 100 + 1e-9), Line(50 - 1e-6, 100 + 1e-9, 0, 100),
                                      Line(0, 100, 0, 0)},
                                     true);
    EXPECT_TRUE(CheckToolFollows(stepped, true, 1).fits);
}

TEST(ToolFit, AHoleOfManyLinesTakesTheToolItsWidthAllows) {
    // A hole of diameter 10 drawn as 2,000 equal lines: its lines lie
    // 5 cos(pi / 2000) = 4.9999938 from its centre.
    constexpr int kLines = 2000;
    ElementList lines;
    for (int k = 0; k < kLines; ++k) {
        const double a = 2 * std::acos(-1.0) * k / kLines, b = 2 * std::acos(-1.0) * ((k + 1) % kLines) / kLines;
        lines.push_back(Line(5 * std::cos(a), 5 * std::sin(a), 5 * std::cos(b), 5 * std::sin(b)));
    }
    const GroupChain hole = Chain(lines, true);
    EXPECT_TRUE(CheckToolFollows(hole, true, 4.95).fits);
    EXPECT_EQ(LargestToolThatFits(hole, true, 0, 11, 0.01), 9.99);
}

// Where the offset fails at exactly the tool's radius, a hair either side
// tells: the answer is the one the check gives where the offset goes
// through. Where it fails everywhere, the fit is unchecked and says why.
TEST(ToolFit, AnOffsetThatFailsAtTheRadiusIsCheckedAHairAside) {
    const GroupChain slot = Polygon({{0, 0}, {8.5, 0}, {8.5, 10}, {11.5, 10}, {11.5, 0}, {20, 0}, {20, 16}, {0, 16}});
    for (const auto& [radius, fits] : {std::pair{1.4, true}, {2.0, false}}) {
        SCOPED_TRACE(radius);
        const ToolFit plain = CheckToolFollows(slot, false, radius);
        ASSERT_TRUE(plain.unchecked.empty());
        const FailingFitOffset atRadius({radius});
        const ToolFit fit = CheckToolFollows(slot, false, radius, atRadius);
        EXPECT_EQ(fit.unchecked, "");
        EXPECT_EQ(fit.fits, fits);
        EXPECT_EQ(plain.fits, fits);
        if (!fits) {
            EXPECT_NEAR(fit.where.x, plain.where.x, 1e-3);
            EXPECT_NEAR(fit.where.y, plain.where.y, 1e-3);
        }
        EXPECT_EQ(atRadius.failures, 1);
        EXPECT_GE(atRadius.calls, 2);
    }
    const FailingFitOffset everywhere;
    const ToolFit unknown = CheckToolFollows(slot, false, 1.4, everywhere);
    EXPECT_EQ(unknown.unchecked, "The offset of a chain crosses itself where it cannot be trimmed");
    EXPECT_EQ(everywhere.calls, 3);  // the radius and a hair either side
    // The largest tool that fits counts an unchecked size as not fitting.
    EXPECT_EQ(LargestToolThatFits(slot, false, 0, 4, 0.01, everywhere), 0);
    EXPECT_EQ(LargestToolThatFits(slot, false, 0, 4, 0.01, FailingFitOffset({1.5})), 2.99);
    EXPECT_TRUE(Cgrp.empty());
}

// The check offsets its chain on its own: the group being edited is neither
// read nor touched, and the check answers while an offsetting of the group
// holds it (a window repainted from that offsetting's progress strip may ask).
TEST(ToolFit, TheCheckLeavesTheGroupBeingEditedAlone) {
    Cgrp = {Polygon({{0, 0}, {0, 3}, {3, 3}, {3, 0}})};
    const Group before = Cgrp;
    const OffsetRunGuard offsetting;
    ASSERT_TRUE(offsetting.Acquired());
    const ToolFit fit = CheckToolFollows(Polygon({{0, 0}, {4.5, 5}, {0, 10}, {10, 10}, {5.5, 5}, {10, 0}}), true, 1);
    EXPECT_EQ(fit.unchecked, "");
    EXPECT_FALSE(fit.fits);
    EXPECT_EQ(Cgrp, before);
    Cgrp.clear();
}

}  // namespace
}  // namespace morv
