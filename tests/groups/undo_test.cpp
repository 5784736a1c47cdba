/*
 * Checks the undo stack around the global group Cgrp. PushUndo saves a copy of the group with a
 * description, and PopUndo puts the newest copy back, clears its selection, rolls it into the
 * given slot, plots that slot and updates the status line. The host's undo button and tooltip
 * follow the stack after each push, pop or clear. Descriptions of one particular form also carry a
 * distance and a text, which a pop hands back to the text boxes.
 */
#include "core/editing_choices.h"
#include "group_fixture.h"

using namespace morv;
using namespace morv::test;

class UndoTest : public GroupTest {
protected:
    void SetUp() override {
        GroupTest::SetUp();
        Cgrp = {Chain(Square(0, 0, 1)), Chain({Line(5, 5, 6, 6)})};
    }
    // The slot being edited.
    static constexpr int kSlot = 2;
};

TEST_F(UndoTest, PopOnEmptyStackDoesNothing) {
    const Group before = Cgrp;
    // With nothing to restore the call stops before rolling or plotting, so slot 2 stays inactive.
    PopUndo(kSlot, dmNone);
    EXPECT_EQ(Cgrp, before);
    EXPECT_TRUE(host.plots.empty());
    EXPECT_TRUE(host.status.empty());
    EXPECT_FALSE(ShapeSlots[2].active);
}

TEST_F(UndoTest, PushEditPopRestoresDeselectedAndDisables) {
    Cgrp[0].elements[0].selected = true;
    Cgrp[0].selected = true;
    // Keeps the selection flags for now; they are cleared below, since a pop restores the geometry
    // but not the selection.
    Group saved = Cgrp;
    PushUndo("Close Chains");
    EXPECT_TRUE(host.undoEnabled);
    EXPECT_EQ(host.undoTooltip, "Undo Close Chains");
    Cgrp[0].elements[1].p2.x = 99;  // edits never reach the saved copy
    Cgrp.pop_back();
    PopUndo(kSlot, dmNone);
    for (GroupChain& c : saved) {
        c.selected = false;
        for (ChainElement& e : c.elements) e.selected = false;
    }
    // The restored group is deselected and recomputed for the current slot.
    Group expected = saved;
    // GroupRoller works only on the global group, so the expected group is swapped in, rolled with
    // the same slot and mode, and swapped out again. The first swap parks the popped group in
    // expected, and the second brings it back for the comparison.
    Cgrp.swap(expected);
    GroupRoller(kSlot, dmNone);
    Cgrp.swap(expected);
    EXPECT_EQ(Cgrp, expected);
    EXPECT_TRUE(UndoStack.Empty());
    EXPECT_FALSE(host.undoEnabled);
    EXPECT_EQ(host.undoTooltip, "Undo (disabled)");
    EXPECT_EQ(host.status, "There are 5 elements in the shape.");
    EXPECT_EQ(host.plots, std::vector<int>{2});
    // Four sides of the square plus the single line.
    EXPECT_EQ(ShapeSlots[2].nsegs, 5);
    EXPECT_EQ(ShapeSlots[2].grp, Cgrp);
}

TEST_F(UndoTest, NewestFirst) {
    PushUndo("Close Chains");
    const Group first = Cgrp;
    Cgrp.pop_back();
    PushUndo("Reverse Direction");
    const Group second = Cgrp;
    Cgrp.clear();
    EXPECT_EQ(host.undoTooltip, "Undo Reverse Direction");
    // Entry 0 is the newest, so indexes shift by one with each push.
    EXPECT_EQ(UndoStack.Entry(0).desc, "Reverse Direction");
    EXPECT_EQ(UndoStack.Entry(1).desc, "Close Chains");
    PopUndo(kSlot, dmNone);
    EXPECT_EQ(Cgrp.size(), second.size());
    EXPECT_TRUE(host.undoEnabled);
    EXPECT_EQ(host.undoTooltip, "Undo Close Chains");
    PopUndo(kSlot, dmNone);
    EXPECT_EQ(Cgrp.size(), first.size());
    EXPECT_FALSE(host.undoEnabled);
    EXPECT_EQ(host.undoTooltip, "Undo (disabled)");
}

TEST_F(UndoTest, EmptyGroupRoundTrips) {
    Cgrp.clear();
    // An empty group is still a real entry. Popping it replaces the point added below and leaves
    // the slot inactive with result 4, as rolling an empty group does.
    PushUndo("Delete Selection");
    Cgrp = {Chain({Pt(1, 1)})};
    PopUndo(kSlot, dmNone);
    EXPECT_TRUE(Cgrp.empty());
    EXPECT_FALSE(ShapeSlots[2].active);
    EXPECT_EQ(ShapeSlots[2].result, 4);
    EXPECT_EQ(host.status, "There are 0 elements in the shape.");
}

// The description holds a label, a distance and a text, parted by the first two stars. A pop adds
// the distance to the Y box, so 10 and 0.5 give 10.5, and puts the text back. An empty box counts
// as 0 and a comma is read as a decimal point. The label must match exactly, including case and
// spaces, or both boxes stay as they are; without a second star the Y box still changes but the
// text does not.
TEST_F(UndoTest, LineFeedTextRestore) {
    struct LfCase {
        std::string desc;
        std::string y;
        // What the tooltip shows: the description up to its first star.
        std::string label;
        std::string expectY;     // after the pop
        std::string expectText;  // after the pop
    };
    const std::vector<LfCase> cases = {
        {"Place Text + LF*0.5*Hello", "10", "Place Text + LF", "10.5", "Hello"},
        {"Place Text + LF*1.25*Hello", "", "Place Text + LF", "1.25", "Hello"},
        {"Place Text + LF*2*Hello", "3,5", "Place Text + LF", "5.5", "Hello"},
        // A "*" in the placed text stays in it.
        {"Place Text + LF*0.5*A*B**", "0", "Place Text + LF", ".5", "A*B**"},
        // An unreadable distance leaves the Y box alone; the undo still happens.
        {"Place Text + LF*abc*Hello", "7", "Place Text + LF", "7", "Hello"},
        {"Place Text + LF*0.5", "7", "Place Text + LF", "7.5", "old"},
        {"Place Text + LF", "7", "Place Text + LF", "7", "old"},
        {"place text + LF*0.5*Hello", "7", "place text + LF", "7", "old"},
        {"Place Text + LF *0.5*Hello", "7", "Place Text + LF ", "7", "old"},
    };
    for (const LfCase& c : cases) {
        host.textStartY = c.y;
        host.textToPlace = "old";
        // One point is enough to show that the group comes back even when the distance or the text
        // cannot be used.
        Cgrp = {Chain({Pt(1, 1)})};
        PushUndo(c.desc);
        EXPECT_EQ(host.undoTooltip, "Undo " + c.label) << c.desc;
        Cgrp.clear();
        PopUndo(kSlot, dmNone);
        EXPECT_EQ(Cgrp.size(), 1u) << c.desc;
        EXPECT_TRUE(UndoStack.Empty()) << c.desc;
        EXPECT_EQ(host.textStartY, c.expectY) << c.desc;
        EXPECT_EQ(host.textToPlace, c.expectText) << c.desc;
    }
}

TEST_F(UndoTest, ThousandEntriesComeBackInReverse) {
    for (int i = 0; i < 1000; ++i) {
        // The X value carries the step number, so each pop can be matched to the push that saved
        // it.
        Cgrp = {Chain({Pt(i, 0)})};
        PushUndo("Step " + std::to_string(i));
    }
    EXPECT_EQ(UndoStack.Count(), 1000);
    for (int i = 999; i >= 0; --i) {
        // Read before the pop, since the tooltip names the entry that the next pop will take.
        EXPECT_EQ(host.undoTooltip, "Undo Step " + std::to_string(i));
        PopUndo(kSlot, dmNone);
        ASSERT_EQ(Cgrp.size(), 1u);
        EXPECT_EQ(Cgrp[0].elements[0].p1.x, i);
    }
    EXPECT_TRUE(UndoStack.Empty());
    EXPECT_EQ(host.undoTooltip, "Undo (disabled)");
}

TEST_F(UndoTest, ClearDisables) {
    PushUndo("Rotate CW");
    // Drops the saved entry without restoring it and puts the button and tooltip back to their
    // disabled state. Reading an entry of the empty stack then throws, unlike a pop, which does
    // nothing.
    ClearUndo();
    EXPECT_TRUE(UndoStack.Empty());
    EXPECT_FALSE(host.undoEnabled);
    EXPECT_EQ(host.undoTooltip, "Undo (disabled)");
    EXPECT_THROW(UndoStack.Entry(0), MorvError);
}
