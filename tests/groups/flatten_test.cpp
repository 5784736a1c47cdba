/*
 * Tests the way from Cgrp back to a flat list and to a slot's summary. ChainfromGroup writes the
 * elements to WorkChain with jumps between the chains, and UpdateGroupShape stores the group, its
 * counts and its hand in the named slot. The round trip through ExplodeChain ties both directions
 * together.
 */
#include "core/editing_choices.h"
#include "group_fixture.h"

using namespace morv;
using namespace morv::test;

using FlattenTest = GroupTest;

TEST_F(FlattenTest, SquareJumpCircleExplodesAndSummarises) {
    ElementList flat = Square(0, 0, 10);
    flat.push_back(Jump(0, 0, 25, 0));
    flat.push_back(Arc(25, 0, 25, 0, 20, 0, 360));
    Explode(flat);
    UpdateGroupShape(0, dmNone);
    ASSERT_EQ(Cgrp.size(), 2u);
    const GroupChain& sq = Cgrp[0];
    EXPECT_TRUE(sq.closed);
    EXPECT_EQ(sq.kind, ckClosed);
    EXPECT_EQ(sq.hand, -1);
    EXPECT_DOUBLE_EQ(sq.chainlen, 40);
    const GroupChain& circle = Cgrp[1];
    ASSERT_EQ(circle.elements.size(), 2u);
    EXPECT_TRUE(circle.closed);
    EXPECT_EQ(circle.hand, 1);
    // Radius 5, from (25, 0) to the centre (20, 0), gives 2 * pi * 5.
    EXPECT_NEAR(circle.chainlen, 31.4159265358979, 1e-12);
    const ShapeSlot& s = ShapeSlots[0];
    EXPECT_EQ(s.nclosed, 2);
    EXPECT_EQ(s.nopen, 0);
    EXPECT_EQ(s.npoints, 0);
    // Four lines and the two half arcs that the full circle was split into.
    EXPECT_EQ(s.nsegs, 6);
    // Taken from the circle, the last chain, not from the square's -1.
    EXPECT_EQ(s.hand, 1);
    EXPECT_TRUE(s.hasgeom);
    EXPECT_TRUE(s.active);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.grp, Cgrp);
    EXPECT_FALSE(ShapeSlots[3].active);  // only the named slot is marked

    // Flattening gives back the elements, a jump between the chains and no
    // leading jump since the square starts at the origin.
    ChainfromGroup(0, dmNone);
    // Four lines, one jump and two arcs; the jump lands at index 4.
    ASSERT_EQ(WorkChain.size(), 7u);
    for (int i : {0, 1, 2, 3, 5, 6}) EXPECT_TRUE(WorkChain[i].cut) << i;
    EXPECT_EQ(WorkChain[0], Cgrp[0].elements[0]);
    EXPECT_EQ(WorkChain[6], Cgrp[1].elements[1]);
    const ChainElement& j = WorkChain[4];
    EXPECT_FALSE(j.cut);
    EXPECT_FALSE(j.skip);
    EXPECT_TRUE(j.isline);
    EXPECT_EQ(j.p1, (Point3{0, 0, 0}));
    EXPECT_EQ(j.p2, (Point3{25, 0, 0}));
}

TEST_F(FlattenTest, LeadingJumpOnlyAwayFromOrigin) {
    // A Y of 0.000001 is already away from the origin, so a jump is put in front.
    Cgrp = {Chain({Line(0, 0.000001, 1, 0)})};
    ChainfromGroup(0, dmNone);
    ASSERT_EQ(WorkChain.size(), 2u);
    EXPECT_FALSE(WorkChain[0].cut);
    EXPECT_EQ(WorkChain[0].p1, (Point3{}));
    EXPECT_EQ(WorkChain[0].p2, (Point3{0, 0.000001, 0}));
    Cgrp = {Chain({Line(0, 0, 1, 0)}), Chain({Line(1, 0, 2, 0)})};
    ChainfromGroup(0, dmNone);
    ASSERT_EQ(WorkChain.size(), 3u);  // zero-length jump, none after the last chain
    EXPECT_FALSE(WorkChain[1].cut);
    EXPECT_EQ(WorkChain[1].p1, WorkChain[1].p2);
}

TEST_F(FlattenTest, JumpTakesXYOnly) {
    ChainElement a = Line(0, 0, 1, 0);
    a.p2.z = 4;
    ChainElement b = Line(2, 0, 3, 0);
    b.p1.z = 6;
    Cgrp = {Chain({a}), Chain({b})};
    ChainfromGroup(0, dmNone);
    EXPECT_EQ(WorkChain[1].p1, (Point3{1, 0, 0}));
    EXPECT_EQ(WorkChain[1].p2, (Point3{2, 0, 0}));
}

TEST_F(FlattenTest, FlattenThenExplodeGivesSameChains) {
    ElementList flat = Square(1, 1, 2);
    flat.push_back(Jump(1, 1, 5, 5));
    flat.push_back(Line(5, 5, 6, 7));
    flat.push_back(Arc(6, 7, 8, 7, 7, 7, 180));
    flat.push_back(Jump(8, 7, 9, 9));
    flat.push_back(Pt(9, 9));
    Explode(flat);
    // GroupRoller runs on both groups before they are compared, so chain fields it fills in do not
    // make them differ.
    GroupRoller(0, dmNone);
    const Group before = Cgrp;
    ChainfromGroup(0, dmNone);
    ShapeSlots[1].chain = WorkChain;
    // The flat list opens with a jump to (1, 1), which makes no chain here; append is false, so
    // the old chains are replaced.
    ExplodeChain(1, false, false);
    GroupRoller(0, dmNone);
    EXPECT_EQ(Cgrp, before);
}

TEST_F(FlattenTest, EmptyGroup) {
    WorkChain = {Line(0, 0, 1, 1)};
    ChainfromGroup(0, dmNone);
    EXPECT_TRUE(WorkChain.empty());

    // A slot whose group empties is inactive, has no group and no counts.
    Cgrp = {Chain(Square(0, 0, 1))};
    // The slot first gets real counts, so the zeros below prove a reset and not just untouched
    // fields.
    UpdateGroupShape(2, dmNone);
    EXPECT_EQ(ShapeSlots[2].nsegs, 4);
    Cgrp.clear();
    UpdateGroupShape(2, dmNone);
    const ShapeSlot& s = ShapeSlots[2];
    EXPECT_FALSE(s.active);
    EXPECT_EQ(s.result, 4);
    EXPECT_TRUE(s.grp.empty());
    EXPECT_EQ(s.nclosed + s.nopen + s.npoints + s.nsegs, 0);
    EXPECT_FALSE(s.hasgeom);
}

TEST_F(FlattenTest, SummaryCountsByKind) {
    Cgrp = {Chain(Square(0, 0, 1)), Chain({Line(5, 5, 6, 6)}), Chain({Line(7, 7, 8, 8)}),
            Chain({Arc(3, 0, 3, 0, 2, 0, 360)}), Chain({Pt(9, 9)})};
    UpdateGroupShape(0, dmNone);
    // A reference, so it shows the slot after each later update too.
    const ShapeSlot& s = ShapeSlots[0];
    EXPECT_EQ(s.nclosed, 1);
    EXPECT_EQ(s.nopen, 2);
    EXPECT_EQ(s.npoints, 1);
    // 4 + 1 + 1 + 1 + 1: placed directly in Cgrp, the circle is still one arc and not two halves.
    EXPECT_EQ(s.nsegs, 8);  // the circle counts as an element, in no chain count

    // Only points: no geometry. The hand is the last chain's, -1 stored as 0.
    Cgrp = {Chain({Pt(1, 1)}), Chain({Pt(2, 2)})};
    UpdateGroupShape(0, dmNone);
    EXPECT_EQ(s.npoints, 2);
    EXPECT_FALSE(s.hasgeom);
    // This triangle turns clockwise and gives hand 1, against -1 for the counter-clockwise square.
    ElementList cw = {Line(0, 0, 0, 1), Line(0, 1, 1, 1), Line(1, 1, 0, 0)};
    Cgrp = {Chain(cw), Chain(cw), Chain(Square(0, 0, 1))};
    UpdateGroupShape(0, dmNone);
    EXPECT_EQ(s.hand, 0);
    Cgrp = {Chain(Square(0, 0, 1)), Chain(cw)};
    UpdateGroupShape(0, dmNone);
    EXPECT_EQ(s.hand, 1);
}

TEST_F(FlattenTest, ChainWithoutElementsIsRefusedBeforeAnyChange) {
    // The empty chain comes second, so work begun on the square before the check would show in
    // WorkChain or in nsegs, where 17 would become 4.
    Cgrp = {Chain(Square(0, 0, 1)), GroupChain{}};
    WorkChain = {Line(0, 0, 1, 1)};
    const ElementList work = WorkChain;
    ShapeSlots[0].nsegs = 17;
    EXPECT_THROW(ChainfromGroup(0, dmNone), MorvError);
    EXPECT_EQ(WorkChain, work);
    EXPECT_THROW(UpdateGroupShape(0, dmNone), MorvError);
    EXPECT_EQ(ShapeSlots[0].nsegs, 17);
    EXPECT_THROW(UpdateGroupShape(11, dmNone), MorvError);
}
