/*
 * Checks SplitGroupSelected, which takes the selected elements of Cgrp and makes them the group of
 * another slot, either as a copy or as a move. Its arguments are the target slot, whether to move,
 * the slot being edited and the mode. The new group is measured afresh and the target's counts are
 * filled from it, while Cgrp keeps what was not moved. Bad slot numbers are refused before the
 * group changes.
 */
#include "core/editing_choices.h"
#include "group_fixture.h"

using namespace morv;
using namespace morv::test;

namespace {

// The flag is set by hand because Chain does not derive it from the ends.
GroupChain Closed(double x) {
    GroupChain c = Chain(Square(x, 0, 1));
    c.closed = true;
    return c;
}

GroupChain Open(double x) { return Chain({Line(x, 0, x + 1, 0), Line(x + 1, 0, x + 2, 0), Line(x + 2, 0, x + 3, 0)}); }

}  // namespace

class SplitTest : public GroupTest {
protected:
    void SetUp() override {
        GroupTest::SetUp();
        ShapeSlots[0].active = true;
    }
};

TEST_F(SplitTest, MoveAndCopyWholeChains) {
    Cgrp = {Closed(0), Open(10), Closed(20), Open(30), Chain({Pt(50, 50)})};
    GroupSelectChain(1);
    GroupSelectChain(2);
    // Taken after selecting, so the move below starts from the same selection as the copy.
    const Group start = Cgrp;
    ShapeSlot& t = ShapeSlots[3];
    t.sdltext = "G 1 1";
    t.chain = {Line(0, 0, 1, 1)};
    // Old contents of the target: the group and the result must be replaced, the text and the flat
    // chain must survive.
    t.grp = {Closed(99), Closed(98)};
    t.result = 7;

    SplitGroupSelected(3, false, 0, dmNone);
    ASSERT_EQ(t.grp.size(), 2u);
    EXPECT_EQ(t.grp[0].elements.front().p1.x, 10);
    EXPECT_EQ(t.grp[1].elements.front().p1.x, 20);
    EXPECT_EQ(t.nclosed, 1);
    EXPECT_EQ(t.nopen, 1);
    // Three lines of the open chain plus four sides of the square.
    EXPECT_EQ(t.nsegs, 7);
    EXPECT_TRUE(t.active);
    EXPECT_TRUE(t.hasgeom);
    EXPECT_EQ(t.result, 0);
    EXPECT_EQ(t.source, ssCAD);
    EXPECT_EQ(t.sdltext, "G 1 1");  // its text and flat chain stay
    EXPECT_EQ(t.chain.size(), 1u);
    EXPECT_EQ(t.grp[1].hand, -1);  // recomputed: the square turns counter-clockwise
    EXPECT_EQ(t.grp[1].chainlen, 4);
    EXPECT_EQ(GroupEleSelected(), 0);
    EXPECT_EQ(Cgrp.size(), 5u);  // a copy leaves the group whole, unselected
    EXPECT_EQ(GroupNrSelected(), 0);

    Cgrp = start;
    SplitGroupSelected(4, true, 0, dmNone);
    // A move must fill its target exactly as the copy filled slot 3; the two differ only in what
    // stays in Cgrp.
    EXPECT_EQ(ShapeSlots[4].grp, t.grp);
    ASSERT_EQ(Cgrp.size(), 3u);
    EXPECT_EQ(Cgrp[0], start[0]);
    EXPECT_EQ(Cgrp[1], start[3]);
    EXPECT_EQ(Cgrp[2], start[4]);
    EXPECT_EQ(ShapeSlots[0].grp, Group{});  // the current slot is not touched
}

TEST_F(SplitTest, PartOfAChainAndTheCounts) {
    GroupChain open = Chain({Line(0, 0, 1, 0), Line(1, 0, 2, 0), Line(2, 0, 3, 0), Line(3, 0, 4, 0)});
    // Selecting the middle two of four lines leaves a gap, so the remainder cannot stay one chain.
    open.elements[1].selected = open.elements[2].selected = true;
    GroupChain pointChain = Chain({Pt(9, 9)});
    pointChain.elements[0].selected = true;
    GroupChain ccw = Chain({Line(20, 0, 21, 0), Line(21, 0, 21, 1), Line(21, 1, 20, 0)});
    GroupChain cw = Chain({Line(30, 0, 31, 1), Line(31, 1, 31, 0), Line(31, 0, 30, 0)});
    // The counter-clockwise triangle comes last because the slot's hand is checked against the
    // last chain. Neither triangle is flagged closed, so nclosed can reach 2 only if closure is
    // found from their ends.
    Cgrp = {open, pointChain, cw, ccw};
    GroupSelectChain(2);
    GroupSelectChain(3);
    SplitGroupSelected(5, true, 0, dmNone);

    const ShapeSlot& t = ShapeSlots[5];
    ASSERT_EQ(t.grp.size(), 4u);
    ASSERT_EQ(t.grp[0].elements.size(), 2u);
    EXPECT_EQ(t.grp[0].elements[0].p1, (Point3{1, 0, 0}));
    EXPECT_EQ(t.grp[0].elements[1].p2, (Point3{3, 0, 0}));
    EXPECT_FALSE(t.grp[0].elements[0].selected);
    EXPECT_EQ(t.nopen, 1);
    EXPECT_EQ(t.npoints, 1);  // a point chain counts as a point, as in the slot summary
    EXPECT_EQ(t.nclosed, 2);
    // 2 lines, 1 point and two triangles of 3 lines each.
    EXPECT_EQ(t.nsegs, 9);
    EXPECT_EQ(t.hand, 0);  // the last chain turns counter-clockwise
    // The moved part leaves the rest of the open chain as two chains.
    EXPECT_EQ(Cgrp, (Group{Chain({open.elements[0]}), Chain({open.elements[3]})}));
}

TEST_F(SplitTest, RefusedAndEmpty) {
    Cgrp = {Closed(0), Open(10)};
    GroupSelectChain(0);
    const Group start = Cgrp;
    EXPECT_THROW(SplitGroupSelected(2, true, 2, dmNone), MorvError);  // into the slot being edited
    EXPECT_THROW(SplitGroupSelected(11, false, 0, dmNone), MorvError);
    EXPECT_THROW(SplitGroupSelected(-1, true, 0, dmNone), MorvError);
    // A refused call leaves the group and its selection as they were, so the caller can try
    // another slot.
    EXPECT_EQ(Cgrp, start);

    GroupSelect(smNone);
    const ShapeSlot before = ShapeSlots[6];
    SplitGroupSelected(6, true, 0, dmNone);  // nothing selected: nothing happens
    EXPECT_EQ(ShapeSlots[6], before);
    EXPECT_EQ(Cgrp.size(), 2u);
}
