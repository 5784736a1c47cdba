/*
 * Checks how GroupRoller recomputes the global group Cgrp in place and records the outcome in one
 * entry of ShapeSlots. The fixture tests fill Cgrp or leave it empty, call the roller with a slot
 * and a mode, then read kind, closure, hand, bounds and colours back from the same globals. The
 * later suites call the helpers for element length and turning sense directly, without the
 * fixture. Throughout, a positive sweep runs clockwise and goes with hand 1, a negative one
 * counter-clockwise with hand -1.
 */
#include "group_fixture.h"

#include <cmath>

#include "core/editing_choices.h"
#include "core/math_functions.h"

using namespace morv;
using namespace morv::test;

using RollerTest = GroupTest;

TEST_F(RollerTest, EmptyGroupOnlyMarksItsSlot) {
    // Slots 0 and 4 start with the same contents, so a write that strays from slot 4 to slot 0
    // shows in the comparison below.
    for (int s : {0, 4}) {
        ShapeSlots[static_cast<std::size_t>(s)].active = true;
        ShapeSlots[static_cast<std::size_t>(s)].grp = {Chain({Pt(1, 1)})};
    }
    const ShapeSlot other = ShapeSlots[0];
    GroupRoller(4, dmNone);
    EXPECT_EQ(ShapeSlots[4].result, 4);
    EXPECT_FALSE(ShapeSlots[4].active);
    EXPECT_TRUE(ShapeSlots[4].grp.empty());
    EXPECT_EQ(ShapeSlots[0], other);
    Cgrp = {Chain({Pt(1, 1)})};
    // With slot 0 switched off, a refresh of the wrong slot would turn it on again. ExistsCgrp(4)
    // takes slot 4 from result 4 to 0 because the group now holds a chain.
    ShapeSlots[0].active = false;
    EXPECT_TRUE(ExistsCgrp(4));
    EXPECT_EQ(ShapeSlots[4].result, 0);
    EXPECT_TRUE(ShapeSlots[4].active);
    EXPECT_FALSE(ShapeSlots[0].active);
    EXPECT_THROW(GroupRoller(kSlotCount, dmNone), MorvError);  // no such slot
}

TEST_F(RollerTest, ClosureByToleranceSnapsTheEnd) {
    // The tolerance is taken per axis and is strict: an end 0.00009 off in both X and Y closes
    // although it lies about 0.000127 away, while an end exactly 0.0001 off in X stays open.
    Cgrp = {Chain({Line(0, 0, 5, 0), Line(5, 0, 0.00009, 0.00009)}),
            Chain({Line(0, 0, 5, 0), Line(5, 0, 0.0001, 0)}),
            Chain({Line(0, 0, 5, 0), Line(6, 1, 7, 7), Line(7, 7, 0, 0)})};  // gap inside, ends meet
    GroupRoller(0, dmNone);
    EXPECT_TRUE(Cgrp[0].closed);
    EXPECT_EQ(Cgrp[0].kind, ckClosed);
    // The last end point is replaced by the exact start, which is why pt1 and pt2 can be compared
    // with plain equality below.
    EXPECT_EQ(Cgrp[0].elements[1].p2, (Point3{0, 0, 0}));
    EXPECT_NEAR(Cgrp[0].chainlen, 5 + std::hypot(5 - 0.00009, 0.00009), 1e-12);  // measured before the snap
    EXPECT_EQ(Cgrp[0].pt1, Cgrp[0].pt2);
    EXPECT_FALSE(Cgrp[1].closed);
    EXPECT_EQ(Cgrp[1].kind, ckOpen);
    EXPECT_TRUE(Cgrp[2].closed);
}

TEST_F(RollerTest, KindsOfSingleElements) {
    // 7 is neither of the two turning senses, so a hand that was left alone can be told from one
    // that was computed.
    const int16_t keep = 7;
    Cgrp = {Chain({Line(0, 0, 1, 0)}), Chain({Pt(2, 2)}), Chain({Arc(3, 0, 3, 0, 2, 0, 360)}),
            Chain({Arc(3, 0, 3, 0, 2, 0, -360)}), Chain({Arc(1, 0, 0, 1, 0, 0, -90)})};
    for (GroupChain& c : Cgrp) c.hand = keep;
    GroupRoller(0, dmNone);
    EXPECT_EQ(Cgrp[0].kind, ckOpen);
    EXPECT_EQ(Cgrp[0].minx, 0);
    EXPECT_EQ(Cgrp[0].maxx, 1);
    EXPECT_EQ(Cgrp[0].miny, 0);
    EXPECT_EQ(Cgrp[0].maxy, 0);
    EXPECT_EQ(Cgrp[1].kind, ckPoint);
    EXPECT_FALSE(Cgrp[1].closed);
    EXPECT_EQ(Cgrp[1].chainlen, 0);
    EXPECT_EQ(Cgrp[1].hand, keep);  // open chains keep their hand
    EXPECT_EQ(Cgrp[2].kind, ckCircle);
    EXPECT_TRUE(Cgrp[2].closed);
    EXPECT_EQ(Cgrp[2].hand, 1);
    // A reversed full circle is still a closed loop, counter-clockwise.
    EXPECT_EQ(Cgrp[3].kind, ckCircle);
    EXPECT_TRUE(Cgrp[3].closed);
    EXPECT_EQ(Cgrp[3].hand, -1);
    // The bulge of an arc does not widen the bounds.
    EXPECT_EQ(Cgrp[4].maxx, 1);
    EXPECT_EQ(Cgrp[4].maxy, 1);
    EXPECT_EQ(Cgrp[4].minx, 0);
}

// A cut order of 0 becomes 2 in each mode tried here, 1 and 3 stay, and 5 becomes 2 under dmOrder
// alone. That mode colours by the resulting order. dmOffset, dmDirection and dmAdd colour just the
// closed chain, and dmNone and dmMove set the colours to 0.
TEST_F(RollerTest, CutOrderAndColoursByMode) {
    // Builds a fresh group for each mode, because the roller overwrites colours and cut orders in
    // place. The starting colour 1234 makes an expected 0 prove that the element was written.
    auto group = [] {
        Group g = {Chain(Square(0, 0, 1)), Chain({Line(5, 5, 6, 6)}), Chain({Line(7, 7, 8, 8)}),
                   Chain({Line(9, 9, 10, 10)})};
        g[0].cutorder = 0;
        g[1].cutorder = 1;
        g[2].cutorder = 3;
        g[3].cutorder = 5;
        for (GroupChain& c : g)
            for (ChainElement& e : c.elements) e.color = 1234;
        return g;
    };
    // Both lists hold one value per chain, in group order; the colour applies to each element of
    // that chain.
    struct ModeCase {
        int mode;
        std::vector<int32_t> colours;
        std::vector<int16_t> orders;
    };
    const std::vector<ModeCase> cases = {
        {dmNone, {0, 0, 0, 0}, {2, 1, 3, 5}},
        {dmMove, {0, 0, 0, 0}, {2, 1, 3, 5}},
        {dmOrder, {kColorCutAny, kColorCutFirst, kColorCutLast, kColorCutAny}, {2, 1, 3, 2}},
        {dmOffset, {kColorClosedChain, 0, 0, 0}, {2, 1, 3, 5}},
        {dmDirection, {kColorClosedChain, 0, 0, 0}, {2, 1, 3, 5}},
        {dmAdd, {kColorClosedChain, 0, 0, 0}, {2, 1, 3, 5}},
    };
    for (const ModeCase& m : cases) {
        Cgrp = group();
        GroupRoller(0, m.mode);
        for (std::size_t i = 0; i < Cgrp.size(); ++i) {
            EXPECT_EQ(Cgrp[i].cutorder, m.orders[i]) << "mode " << m.mode << " chain " << i;
            for (const ChainElement& e : Cgrp[i].elements)
                EXPECT_EQ(e.color, m.colours[i]) << "mode " << m.mode << " chain " << i;
        }
    }
    EXPECT_EQ(kColorClosedChain, 216 + 255 * 256 + 125 * 65536);
}

TEST_F(RollerTest, EmptyChainIsMeasuredAsNothing) {
    GroupChain empty;
    // A leftover bound on a chain without elements, which the roller has to reset to 0 while still
    // measuring the square before it.
    empty.minx = 3;
    Cgrp = {Chain(Square(0, 0, 1)), empty};
    GroupRoller(0, dmNone);
    EXPECT_EQ(Cgrp[1].chainlen, 0);
    EXPECT_EQ(Cgrp[1].minx, 0);
    EXPECT_FALSE(Cgrp[1].closed);
    EXPECT_EQ(Cgrp[0].kind, ckClosed);
}

// An arc's length is its radius times the sweep without its sign, so a sweep of 0 gives 0 even at
// radius 2. GrpEleLen also stores its result in the element's elelen.
TEST(ChainMeasures, ElementLengths) {
    Cgrp = {Chain({Line(0, 0, 3, 4), Pt(3, 4), Arc(2, 0, 0, -2, 0, 0, -90), Arc(2, 0, 2, 0, 0, 0, 0)})};
    EXPECT_EQ(GrpEleLen(0, 0), 5);
    EXPECT_EQ(Cgrp[0].elements[0].elelen, 5);
    EXPECT_EQ(GrpEleLen(0, 1), 0);
    // Radius 2 over 90 degrees gives pi. EXPECT_DOUBLE_EQ allows four units in the last place,
    // about 1.8e-15 here, so a full-precision pi, some 3.2e-15 away, would fail against this
    // rounded value.
    EXPECT_DOUBLE_EQ(GrpEleLen(0, 2), 3.14159265358979);
    EXPECT_EQ(GrpEleLen(0, 3), 0);
    EXPECT_THROW(GrpEleLen(0, 4), MorvError);
    EXPECT_THROW(GrpEleLen(1, 0), MorvError);
    // No fixture resets the global group for this test, so it empties the group itself.
    Cgrp.clear();
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct HandCase {
    const char* name;
    ElementList els;
    int16_t hand;
};

class HandCases : public ::testing::TestWithParam<HandCase> {};

TEST_P(HandCases, TurningSense) { EXPECT_EQ(GroupCalcHand(GetParam().els), GetParam().hand); }

// The expected sense is that of the signed area inside the loop, arc bulges included. In
// BulgeOutweighsChords the triangle covers 0.1 clockwise and the half disc pi/2, about 1.57,
// counter-clockwise, so the result is -1. Where no area is enclosed, as on a line run out and
// back, the result is 1.
INSTANTIATE_TEST_SUITE_P(
    ChainMeasures, HandCases,
    ::testing::Values(
        HandCase{"ClockwiseSquare", {Line(0, 0, 0, 1), Line(0, 1, 1, 1), Line(1, 1, 1, 0), Line(1, 0, 0, 0)}, 1},
        HandCase{"CounterClockwiseSquare", Square(0, 0, 1), -1},
        HandCase{"CircleAsTwoClockwiseHalves", {Arc(1, 0, -1, 0, 0, 0, 180), Arc(-1, 0, 1, 0, 0, 0, 180)}, 1},
        HandCase{"CircleAsTwoCounterClockwiseHalves",
                 {Arc(1, 0, -1, 0, 0, 0, -180), Arc(-1, 0, 1, 0, 0, 0, -180)},
                 -1},
        HandCase{"QuarterAndThreeQuarters", {Arc(1, 0, 0, -1, 0, 0, 90), Arc(0, -1, 1, 0, 0, 0, 270)}, 1},
        HandCase{"AllOnOneLine", {Line(0, 0, 1, 0), Line(1, 0, 2, 0), Line(2, 0, 0, 0)}, 1},
        HandCase{"SingleElement", {Line(0, 0, 1, 0)}, 1},
        HandCase{"SingleReversedCircle", {Arc(1, 0, 1, 0, 0, 0, -360)}, -1},
        // Chords alone enclose nothing or the wrong way round; the bulges decide.
        HandCase{"ClockwiseD", {Arc(-1, 0, 1, 0, 0, 0, 180), Line(1, 0, -1, 0)}, 1},
        HandCase{"CounterClockwiseD", {Arc(-1, 0, 1, 0, 0, 0, -180), Line(1, 0, -1, 0)}, -1},
        HandCase{"ClockwiseLens",
                 {Arc(0, 0, 2, 0, 1, -1, 90), Arc(2, 0, 0, 0, 1, 1, 90)},
                 1},
        HandCase{"CounterClockwiseLens",
                 {Arc(0, 0, 2, 0, 1, 1, -90), Arc(2, 0, 0, 0, 1, -1, -90)},
                 -1},
        // The chords make a thin clockwise triangle; the half disc over it
        // turns the loop counter-clockwise.
        HandCase{"BulgeOutweighsChords",
                 {Line(0, 0, 0, 0.1), Line(0, 0.1, 2, 0), Arc(2, 0, 0, 0, 1, 0, -180)},
                 -1}),
    [](const ::testing::TestParamInfo<HandCase>& i) { return std::string(i.param.name); });
