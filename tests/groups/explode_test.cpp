#include "group_fixture.h"

using namespace morv;
using namespace morv::test;

namespace {

struct ShapeCase {
    const char* name;
    ElementList flat;
    std::vector<std::size_t> sizes;  // elements per resulting chain
    std::vector<bool> closed;        // closed flag per resulting chain
};

ChainElement Skipped(ChainElement e) {
    e.skip = true;
    return e;
}

ElementList Cat(std::initializer_list<ElementList> parts) {
    ElementList out;
    for (const ElementList& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

class ExplodeCases : public GroupTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ExplodeCases, SplitsIntoChains) {
    const ShapeCase& c = GetParam();
    Explode(c.flat);
    ASSERT_EQ(Cgrp.size(), c.sizes.size());
    for (std::size_t i = 0; i < Cgrp.size(); ++i) {
        EXPECT_EQ(Cgrp[i].elements.size(), c.sizes[i]) << "chain " << i;
        // Each chain is one block of its own size: a drawing of a million
        // chains holds no spare room.
        EXPECT_EQ(Cgrp[i].elements.capacity(), c.sizes[i]) << "chain " << i;
        EXPECT_EQ(Cgrp[i].closed, c.closed[i]) << "chain " << i;
        for (const ChainElement& e : Cgrp[i].elements) {
            EXPECT_TRUE(e.cut);
            EXPECT_FALSE(e.skip);
        }
    }
}

// A list exploded in place of a slot's makes the same chains, after a
// leading jump too.
TEST_P(ExplodeCases, AListMakesTheSameChains) {
    const ShapeCase& c = GetParam();
    Explode(c.flat);
    const Group fromSlot = Cgrp;
    for (const bool jump : {false, true}) {
        Cgrp.clear();
        ElementList list = c.flat;
        if (jump) list.insert(list.begin(), Jump(-5, -5, 0, 0));
        AppendChainsOf(list, false);
        ASSERT_EQ(Cgrp.size(), fromSlot.size()) << jump;
        for (std::size_t i = 0; i < Cgrp.size(); ++i) {
            EXPECT_EQ(Cgrp[i].elements, fromSlot[i].elements) << jump << " chain " << i;
            EXPECT_EQ(Cgrp[i].closed, fromSlot[i].closed) << jump << " chain " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Group, ExplodeCases,
    ::testing::Values(
        ShapeCase{"JumpsAndSkippedOnly", {Jump(0, 0, 1, 1), Skipped(Line(1, 1, 2, 2)), Jump(2, 2, 3, 3)}, {}, {}},
        ShapeCase{"SinglePointStaysOpen", {Pt(4, 4)}, {1}, {false}},
        ShapeCase{"Square", Square(0, 0, 10), {4}, {true}},
        ShapeCase{"ContinuingPathJoins", {Line(0, 0, 1, 0), Line(1, 0, 2, 1), Line(2, 1, 3, 0)}, {3}, {false}},
        ShapeCase{"PathAwayWithoutJumpSplits", {Line(0, 0, 1, 0), Line(5, 5, 6, 5)}, {1, 1}, {false, false}},
        // A path that comes back to its start and goes on from there to
        // come back again is one chain (a hole drawn from the joint where
        // it touches the outline); a point at the joint, or a path that
        // goes away, starts a chain of its own.
        ShapeCase{"SquaresSharingCorner", Cat({Square(0, 0, 1), Square(0, 0, 2)}), {8}, {true}},
        ShapeCase{"HoleFromTheStartJoint",
                  Cat({Square(0, 0, 4), {Line(0, 0, 1, 2), Line(1, 2, 2, 1), Line(2, 1, 0, 0)}}),
                  {7},
                  {true}},
        ShapeCase{"ThreeLoopsAboutOneJoint",
                  Cat({Square(0, 0, 1), Square(0, 0, -1), {Line(0, 0, 1, -1), Line(1, -1, 1, -2), Line(1, -2, 0, 0)}}),
                  {11},
                  {true}},
        ShapeCase{"LoopThenPointAtTheJoint", Cat({Square(0, 0, 1), {Pt(0, 0)}}), {4, 1}, {true, false}},
        ShapeCase{"LoopThenAJumpBackToTheJoint",
                  Cat({Square(0, 0, 1), {Jump(0, 0, 0, 0), Line(0, 0, -1, 0), Line(-1, 0, 0, 0)}}),
                  {4, 2},
                  {true, true}},
        ShapeCase{"FigureEightThroughStart",
                  Cat({Square(0, 0, 1), {Line(0, 0, -1, 0), Line(-1, 0, -1, -1)}}),
                  {4, 2},
                  {true, false}},
        ShapeCase{"JumpsAtEndsAndInRow",
                  {Jump(0, 0, 1, 0), Line(1, 0, 2, 0), Jump(2, 0, 3, 0), Jump(3, 0, 4, 0), Line(4, 0, 5, 0),
                   Jump(5, 0, 0, 0)},
                  {1, 1},
                  {false, false}},
        ShapeCase{"SkippedBetweenMeetingElements",
                  {Line(0, 0, 1, 0), Skipped(Line(7, 7, 8, 8)), Line(1, 0, 2, 0)},
                  {2},
                  {false}},
        ShapeCase{"SkippedBetweenApartElements",
                  {Line(0, 0, 1, 0), Skipped(Line(1, 0, 3, 0)), Line(3, 0, 4, 0)},
                  {1, 1},
                  {false, false}},
        ShapeCase{"PointAwayStartsChain", {Line(0, 0, 1, 0), Pt(5, 5)}, {1, 1}, {false, false}},
        ShapeCase{"PointAtEndIsAppended", {Line(0, 0, 1, 0), Pt(1, 0)}, {2}, {false}},
        ShapeCase{"PointAtStartCloses", {Line(0, 0, 1, 0), Pt(0, 0)}, {2}, {true}},
        ShapeCase{"ClosingElementNeedNotMeet", {Line(0, 0, 1, 0), Line(1, 0, 1, 1), Line(2, 2, 0, 0)}, {3}, {true}},
        ShapeCase{"DifferencesBeyondTenthDecimalMeet",
                  {Line(0, 0, 1.00000000001, 0), Line(1, 0.00000000002, 1, 1), Line(1, 1, 0.00000000003, 0)},
                  {3},
                  {true}}),
    [](const ::testing::TestParamInfo<ShapeCase>& i) { return std::string(i.param.name); });

using ExplodeChainTest = GroupTest;

TEST_F(ExplodeChainTest, EmptyListErasesOrKeeps) {
    Explode(Square(0, 0, 1));
    Explode({}, /*append=*/true);
    EXPECT_EQ(Cgrp.size(), 1u);
    Explode({});
    EXPECT_TRUE(Cgrp.empty());
}

TEST_F(ExplodeChainTest, AppendFollowsKeptChainsAndSelectMarksElements) {
    Explode({Line(0, 0, 1, 0)});
    Cgrp[0].tabs = {1.5};
    // Starts where the kept chain ends, yet never continues it.
    Explode({Line(1, 0, 2, 0)}, /*append=*/true, /*select=*/true);
    ASSERT_EQ(Cgrp.size(), 2u);
    EXPECT_EQ(Cgrp[0].tabs, std::vector<double>{1.5});
    EXPECT_FALSE(Cgrp[0].elements[0].selected);
    EXPECT_TRUE(Cgrp[1].elements[0].selected);
    EXPECT_EQ(Cgrp[1].elements[0].p1.x, 1);
}

TEST_F(ExplodeChainTest, CopiesRoundXYAndSweepOnlyAndLeaveTheSlotAlone) {
    ChainElement a = Arc(1.123456789012345, 2, 3, 4.98765432109876, 5.55555555555555, 6, 45.00000000004);
    a.p1.z = 1.123456789012345;
    a.color = 77;
    a.feedpct = 50;
    a.pickid = 9;
    a.elelen = 3.3;
    Explode({a});
    const ElementList slotBefore = ShapeSlots[0].chain;
    const ChainElement& e = Cgrp[0].elements[0];
    EXPECT_EQ(e.p1.x, RoundHalfEven(1.123456789012345, 10));
    EXPECT_EQ(e.p2.y, RoundHalfEven(4.98765432109876, 10));
    EXPECT_EQ(e.center.x, RoundHalfEven(5.55555555555555, 10));
    EXPECT_EQ(e.sweep, 45);
    EXPECT_EQ(e.p1.z, 1.123456789012345);
    EXPECT_EQ(e.color, 77);
    EXPECT_EQ(e.feedpct, 50);
    EXPECT_EQ(e.pickid, 9);
    EXPECT_EQ(e.elelen, 3.3);
    EXPECT_EQ(ShapeSlots[0].chain, slotBefore);
    // A new chain starts with every derived field zero.
    EXPECT_EQ(Cgrp[0].kind, 0);
    EXPECT_EQ(Cgrp[0].chainlen, 0);
    EXPECT_EQ(Cgrp[0].cutorder, 0);
}

TEST_F(ExplodeChainTest, FullCirclesBecomeTwoHalves) {
    for (double sweep : {360.0, -360.0, 359.99999999999}) {
        ChainElement c = Arc(10, 0, 10, 0, 0, 0, sweep);
        c.p1.z = 1;
        c.p2.z = 2;
        Explode({c, Line(10, 0, 20, 0)});
        ASSERT_EQ(Cgrp.size(), 1u) << sweep;
        const ElementList& els = Cgrp[0].elements;
        ASSERT_EQ(els.size(), 3u) << sweep;
        EXPECT_EQ(els.capacity(), 3u) << sweep;
        const double half = sweep > 0 ? 180 : -180;
        EXPECT_EQ(els[0].sweep, half);
        EXPECT_EQ(els[1].sweep, half);
        EXPECT_EQ(els[0].p1, (Point3{10, 0, 1}));
        EXPECT_EQ(els[0].p2, (Point3{-10, 0, 2}));
        EXPECT_EQ(els[1].p1, (Point3{-10, 0, 1}));
        EXPECT_EQ(els[1].p2, (Point3{10, 0, 2}));
        EXPECT_EQ(els[1].center, (Point3{0, 0, 0}));
        // The line after the circle meets the circle's end.
        EXPECT_EQ(els[2].p1.x, 10);
    }
}

// One chain after a jump takes the list's memory (a chain of a million
// elements is not held twice); a list of several chains, or with a full
// circle, is copied and left as it was.
TEST_F(ExplodeChainTest, AListOfOneChainIsTakenOver) {
    ElementList one = Cat({{Jump(0, 0, 1, 1)}, Square(1, 1, 0.3333333333333)});
    const ChainElement* memory = one.data();
    AppendChainsOf(one, true);
    EXPECT_TRUE(one.empty());
    ASSERT_EQ(Cgrp.size(), 1u);
    EXPECT_EQ(Cgrp[0].elements.data(), memory);
    EXPECT_TRUE(Cgrp[0].closed);
    EXPECT_TRUE(Cgrp[0].elements[1].selected);
    EXPECT_EQ(Cgrp[0].elements[1].p1.x, RoundHalfEven(1.3333333333333, 10));
    for (ElementList kept : {Cat({Square(0, 0, 1), Square(5, 5, 1)}), ElementList{Arc(10, 0, 10, 0, 0, 0, 360)}}) {
        const ElementList before = kept;
        AppendChainsOf(kept, false);
        EXPECT_EQ(kept, before);
    }
    EXPECT_EQ(Cgrp.size(), 4u);
}

TEST_F(ExplodeChainTest, BadSlotIsRefused) {
    Explode(Square(0, 0, 1));
    EXPECT_THROW(ExplodeChain(11, false, false), MorvError);
    EXPECT_THROW(ExplodeChain(-1, false, false), MorvError);
    EXPECT_EQ(Cgrp.size(), 1u);
    EXPECT_THROW(GroupCircletoArcs(0, 0), MorvError);  // a line is no circle
    EXPECT_THROW(GroupCircletoArcs(3, 0), MorvError);
}
