/*
 * Checks the chain operations: reversing, cleaning, transforming, wrapping, cutting arcs into
 * segments and splitting one element. Several of them work on the global WorkChain, so a test
 * fills it, calls the function and reads the result back from it, while others take the chain as
 * an argument. Failing calls are checked for the MorvError and in places also for a chain left as
 * it was. In these tests a positive sweep is clockwise, and an element with cut false is a jump.
 */
#include "core/chain_functions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/globals.h"
#include "core/tracer.h"
#include "platform/memory_settings_store.h"
#include "test_chains.h"

namespace morv {
namespace {

using test::Arc;
using test::Line;

// A closed square, run counter-clockwise from the origin, so both the order and the direction of a
// reversed chain can be read from its ends.
ElementList Square() {
    return {Line(0, 0, 10, 0), Line(10, 0, 10, 10), Line(10, 10, 0, 10), Line(0, 10, 0, 0)};
}

void ExpectEnds(const ElementList& chain, const std::vector<std::array<double, 4>>& ends) {
    // Stops this helper before a shorter chain is indexed past its end; the calling test still
    // goes on.
    ASSERT_EQ(chain.size(), ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) {
        EXPECT_NEAR(chain[i].p1.x, ends[i][0], 1e-9) << i;
        EXPECT_NEAR(chain[i].p1.y, ends[i][1], 1e-9) << i;
        EXPECT_NEAR(chain[i].p2.x, ends[i][2], 1e-9) << i;
        EXPECT_NEAR(chain[i].p2.y, ends[i][3], 1e-9) << i;
    }
}

// WorkChain and DChain are globals that outlive a test, so each test starts by emptying them.
class ChainFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        WorkChain.clear();
        DChain.clear();
    }
};

TEST_F(ChainFunctionsTest, CondReverseFollowsTheParityTable) {
    struct Case {
        int16_t a, b, c;
        bool reverse;
        int16_t out;
    };
    // The chain is reversed when an odd number of a, b and c is 1, and the result is 1 - c whether
    // or not it was reversed: {1, 1, 1} reverses and returns 0, {1, 1, 0} does neither.
    const Case cases[] = {{0, 0, 0, false, 1}, {0, 0, 1, true, 0}, {0, 1, 0, true, 1}, {0, 1, 1, false, 0},
                          {1, 0, 0, true, 1},  {1, 0, 1, false, 0}, {1, 1, 0, false, 1}, {1, 1, 1, true, 0}};
    for (const Case& c : cases) {
        WorkChain = Square();
        DChain.clear();
        EXPECT_EQ(CondReverseChain(c.a, c.b, c.c), c.out);
        if (c.reverse) {
            // The former first line stays first, turned round, and the others follow from the last
            // backwards. ReverseChain differs: there the former last line comes first.
            ExpectEnds(WorkChain, {{10, 0, 0, 0}, {0, 0, 0, 10}, {0, 10, 10, 10}, {10, 10, 10, 0}});
            // A reversal leaves the chain as it was before in DChain; without one DChain is not
            // filled.
            EXPECT_EQ(DChain, Square());
        } else {
            EXPECT_EQ(WorkChain, Square());
            EXPECT_TRUE(DChain.empty());
        }
    }
}

TEST_F(ChainFunctionsTest, CondReverseDropsOuterJumpsAndKeepsInnerOnes) {
    // The jumps at both ends go, while the one between two cuts stays and is turned round like a
    // cut.
    WorkChain = {Line(5, 5, 0, 0, false), Line(0, 0, 1, 0), Line(1, 0, 2, 0, false), Line(2, 0, 3, 0),
                 Line(3, 0, 9, 9, false)};
    CondReverseChain(1, 0, 0);
    ExpectEnds(WorkChain, {{1, 0, 0, 0}, {3, 0, 2, 0}, {2, 0, 1, 0}});
    EXPECT_FALSE(WorkChain[2].cut);
}

TEST_F(ChainFunctionsTest, ReversalsNegateArcSweepsOnly) {
    ElementList chain = Square();
    ReverseChain(chain);
    ExpectEnds(chain, {{0, 0, 0, 10}, {0, 10, 10, 10}, {10, 10, 10, 0}, {10, 0, 0, 0}});

    ElementList arcs = {Arc(0, 0, 10, 0, 5, 0, 180), Line(10, 0, 20, 0)};
    // Reversing also swaps the order, so the arc is now at index 1 and the line, with its sweep of
    // 0, at index 0.
    ReverseChain(arcs);
    EXPECT_EQ(arcs[1].sweep, -180);
    EXPECT_EQ(arcs[0].sweep, 0);

    WorkChain = {Arc(0, 0, 10, 0, 5, 0, 90)};
    CondReverseChain(0, 0, 1);
    EXPECT_EQ(WorkChain[0].sweep, -90);
    EXPECT_EQ(WorkChain[0].p1, (Point3{10, 0, 0}));
}

TEST_F(ChainFunctionsTest, EmptyChainsFailExceptForTheMatrix) {
    ElementList empty;
    ChainMatrix(empty, 1, 0, 0, 1, 5, 5);
    EXPECT_TRUE(empty.empty());
    EXPECT_THROW(ReverseChain(empty), MorvError);
    EXPECT_THROW(cleanchain(), MorvError);
    EXPECT_THROW(CondReverseChain(1, 0, 0), MorvError);
    // Flags that ask for no reversal never need an element, so the empty chain is accepted here,
    // unlike with (1, 0, 0) above.
    EXPECT_NO_THROW(CondReverseChain(0, 0, 0));
}

TEST_F(ChainFunctionsTest, CleanchainKeepsLiveCuts) {
    ChainElement dead = Line(0, 0, 1, 1);
    dead.skip = true;
    // Both a jump and an element marked skip have to go.
    WorkChain = {Line(0, 0, 1, 0, false), Line(1, 0, 2, 0), dead, Line(2, 0, 3, 0)};
    cleanchain();
    ExpectEnds(WorkChain, {{1, 0, 2, 0}, {2, 0, 3, 0}});
    // A chain that becomes empty through cleaning is a valid result; only one that is empty
    // beforehand throws.
    WorkChain = {Line(0, 0, 1, 0, false)};
    cleanchain();
    EXPECT_TRUE(WorkChain.empty());
}

TEST_F(ChainFunctionsTest, MatrixVariants) {
    ElementList c = {Arc(0, 0, 10, 0, 5, 0, 180)};
    // The last two arguments are the shift in x and y, applied to the ends and the centre alike.
    ChainMatrix(c, 1, 0, 0, 1, 5, -2);
    EXPECT_EQ(c[0].p1, (Point3{5, -2, 0}));
    EXPECT_EQ(c[0].center, (Point3{10, -2, 0}));
    EXPECT_EQ(c[0].sweep, 180);

    c = {Arc(0, 0, 10, 0, 5, 0, 180)};
    // ChainMatrix leaves the sweep alone even when the matrix mirrors.
    ChainMatrix(c, -1, 0, 0, 1, 0, 0);
    EXPECT_EQ(c[0].p2, (Point3{-10, 0, 0}));
    EXPECT_EQ(c[0].sweep, 180);

    c = {Arc(0, 0, 10, 0, 5, 0, 180)};
    // Mirroring turns the arc's direction and swapping its ends turns it back, so the sweep stays
    // 180 while p1 and p2 change places.
    ChainMatrixMirrored(c, -1, 0, 0, 1, 0, 0);
    EXPECT_EQ(c[0].p1, (Point3{-10, 0, 0}));
    EXPECT_EQ(c[0].p2, (Point3{0, 0, 0}));
    EXPECT_EQ(c[0].center, (Point3{-5, 0, 0}));
    EXPECT_EQ(c[0].sweep, 180);

    c = {Arc(0, 0, 10, 0, 5, 0, 180), Line(10, 0, 20, 0)};
    // Each element has its ends swapped and its sweep negated but keeps its place, so the arc is
    // still at index 0.
    ChainMatrixReversed(c, 1, 0, 0, 1, 0, 0);
    EXPECT_EQ(c[0].p1, (Point3{10, 0, 0}));
    EXPECT_EQ(c[0].sweep, -180);
    EXPECT_EQ(c[1].p1, (Point3{20, 0, 0}));
    EXPECT_EQ(c[1].sweep, 0);
}

TEST_F(ChainFunctionsTest, ArcToSegmentsCountsAndEnds) {
    // 90 degrees of radius 1 with the defaults: n = floor(157.08 + 1) = 158.
    WorkChain = {Arc(0, 0, 1, 1, 1, 0, 90)};
    ChainArctoSeg(2, 0.01);
    // The exact count is left open by one, so the test does not depend on how the last step
    // rounds.
    EXPECT_GE(WorkChain.size(), 159u);
    EXPECT_LE(WorkChain.size(), 160u);
    EXPECT_NEAR(WorkChain.front().p1.x, 0, 1e-12);
    // The end has to match exactly, not just nearly, so that a following element still joins on.
    EXPECT_EQ(WorkChain.back().p2, (Point3{1, 1, 0}));
    for (std::size_t i = 1; i < WorkChain.size(); ++i) {
        EXPECT_EQ(WorkChain[i].p1, WorkChain[i - 1].p2);
        double r = std::hypot(WorkChain[i].p2.x - 1, WorkChain[i].p2.y);
        EXPECT_NEAR(r, 1, 1e-9);
    }

    WorkChain = {Arc(0, 0, 1, 1, 1, 0, 90)};
    // A length limit of 100 is far above the arc's 1.57, so the angle limit decides.
    ChainArctoSeg(2, 100);  // n = floor(90 / 2) = 45
    EXPECT_GE(WorkChain.size(), 46u);
    EXPECT_LE(WorkChain.size(), 47u);

    // A counter-clockwise arc turns the other way.
    WorkChain = {Arc(0, 0, -1, 1, -1, 0, -90)};
    ChainArctoSeg(2, 100);
    EXPECT_LT(WorkChain[WorkChain.size() / 2].p2.x, 0);
}

TEST_F(ChainFunctionsTest, ArcToSegmentsDropsEverySkipElement) {
    ChainElement skipArc = Arc(0, 0, 1, 1, 1, 0, 90);
    skipArc.skip = true;
    ChainElement skipLine = Line(0, 0, 5, 5);
    skipLine.skip = true;
    // The jump shows that skip alone decides here; cleanchain would drop it as well.
    WorkChain = {skipArc, skipLine, Line(0, 0, 2, 0, false)};
    ChainArctoSeg(2, 0.01);
    ASSERT_EQ(WorkChain.size(), 1u);
    EXPECT_FALSE(WorkChain[0].cut);
}

TEST_F(ChainFunctionsTest, ArcToSegmentsRefusesBadSettingsAndCapsTheCount) {
    const ElementList arc = {Arc(0, 0, 1, 1, 1, 0, 90)};
    // Zero and negative values are tried for each limit in turn; the chain must come through the
    // refusal unchanged.
    for (auto [ang, len] : {std::pair{0.0, 0.01}, {2.0, 0.0}, {-1.0, 0.01}, {2.0, -0.5}}) {
        WorkChain = arc;
        EXPECT_THROW(ChainArctoSeg(ang, len), MorvError);
        EXPECT_EQ(WorkChain, arc);
    }
    MemorySettingsStore settings;
    settings.SaveSetting("Options", "4thMaxAng", "2");
    settings.SaveSetting("Options", "4thMaxLen", "0");
    WorkChain = arc;
    EXPECT_THROW(ChainArctoSeg(settings), MorvError);
    EXPECT_EQ(WorkChain, arc);

    settings.SaveSetting("Options", "4thMaxLen", "100");
    settings.SaveSetting("Options", "4thMaxAng", "2,5");  // written with a decimal comma
    WorkChain = arc;
    ChainArctoSeg(settings);
    EXPECT_GE(WorkChain.size(), 37u);  // floor(90 / 2.5) = 36 steps
    EXPECT_LE(WorkChain.size(), 38u);

    WorkChain = arc;
    // This length would ask for about 1.57e12 steps, so only the cap keeps the chain at a size
    // that fits in memory.
    ChainArctoSeg(2, 1e-12);
    EXPECT_LE(WorkChain.size(), static_cast<std::size_t>(kMaxArcSegments) + 2);
}

TEST_F(ChainFunctionsTest, ZeroSweepArcBecomesOneSegment) {
    // Start and end coincide, yet the arc must leave one element behind instead of vanishing.
    WorkChain = {Arc(0, 0, 0, 0, 1, 0, 0)};
    ChainArctoSeg(2, 0.01);
    ASSERT_EQ(WorkChain.size(), 1u);
}

TEST_F(ChainFunctionsTest, ScaleWrap) {
    WorkChain = {Line(25, 3, 50, 4)};
    // The second argument is the length that makes a full turn: 25 of 100 becomes 90 degrees. The
    // third picks the wrapped axis, 0 for x and 1 for y, and the first scales the other axis, as 2
    // to 4 below.
    ChainScaleWrap(1, 100, 0);
    ExpectEnds(WorkChain, {{90, 3, 180, 4}});
    WorkChain = {Line(2, 25, 3, 50)};
    ChainScaleWrap(2, 100, 1);
    ExpectEnds(WorkChain, {{4, 90, 6, 180}});
    WorkChain = {Line(2, 25, 3, 50)};
    // A full turn of length 0 would mean dividing by zero; the call throws before it touches the
    // chain.
    EXPECT_THROW(ChainScaleWrap(1, 0, 0), MorvError);
    ExpectEnds(WorkChain, {{2, 25, 3, 50}});
}

TEST(SplitElementAt, ALineKeepsTheCoordinateItDoesNotChangeExactly) {
    // Vertical and horizontal lines at many places, split at many points:
    // the pieces stay on the line to the last bit.
    for (int k = 0; k < 1000; ++k) {
        // Most of these values have no exact binary form, so a kept coordinate that was recomputed
        // instead of copied would likely show a difference.
        const double at = 0.1 * k - 37.3;
        const double len = 1 + 0.37 * (k % 53);
        // The remainder is at most 996, so d runs from 0 to just under len and includes a split
        // right at the start.
        const double d = len * ((k * 7919) % 997) / 997.0;
        for (bool vertical : {true, false}) {
            // The vertical line runs upwards and the horizontal one from right to left, so both
            // signs of direction are covered.
            ChainElement first = vertical ? Line(at, 1.5, at, 1.5 + len) : Line(1.5 + len, at, 1.5, at);
            first.elelen = len;
            const ChainElement rest = SplitElementAt(first, d);
            const double kept = vertical ? first.p2.x : first.p2.y;
            ASSERT_EQ(kept, at) << k << (vertical ? " vertical" : " horizontal");
            ASSERT_EQ(rest.p1, first.p2);
            ASSERT_EQ(vertical ? rest.p2.x : rest.p2.y, at);
            EXPECT_EQ(first.elelen, d);
            EXPECT_EQ(rest.elelen, len - d);
        }
    }
}

TEST(SplitElementAt, AnArcSharesSweepAndLengthAndAPointStaysWhole) {
    ChainElement first = Arc(10, 0, 0, -10, 0, 0, 90);  // clockwise quarter
    first.elelen = 10 * kPi / 2;
    // Different heights at the two ends show that the outer ends keep their z; at the split only x
    // and y are compared.
    first.p1.z = 2;
    first.p2.z = 3;
    const ChainElement whole = first;
    // A third of the length takes a third of the sweep, 30 of 90 degrees, so the split lies at -30
    // degrees, near (8.66, -5).
    const ChainElement rest = SplitElementAt(first, whole.elelen / 3);
    EXPECT_EQ(first.center, whole.center);
    EXPECT_EQ(rest.center, whole.center);
    EXPECT_NEAR(first.sweep, 30, 1e-12);
    EXPECT_NEAR(first.sweep + rest.sweep, 90, 1e-12);
    EXPECT_NEAR(first.elelen + rest.elelen, whole.elelen, 1e-12);
    EXPECT_NEAR(first.p2.x, 10 * std::cos(-30 * kPi / 180), 1e-9);
    EXPECT_NEAR(first.p2.y, 10 * std::sin(-30 * kPi / 180), 1e-9);
    EXPECT_EQ(rest.p1.x, first.p2.x);
    EXPECT_EQ(rest.p1.y, first.p2.y);
    EXPECT_EQ(first.p1, whole.p1);
    EXPECT_EQ(rest.p2, whole.p2);

    // An element of no length splits at its start, into numbers.
    ChainElement point = Line(4, 5, 4, 5);
    // A share worked out as 0 / 0 would be NaN, which equals nothing, so the comparisons below
    // would fail.
    const ChainElement after = SplitElementAt(point, 0);
    EXPECT_EQ(point.p2.x, 4);
    EXPECT_EQ(point.p2.y, 5);
    EXPECT_EQ(after.p1, point.p2);
    EXPECT_EQ(after.p2.y, 5);
}

}  // namespace
}  // namespace morv
