// The drawing editor's geometry commands driven headless: scale, flips,
// moves and rotation, origin, offset and pocket, nesting, and push and pull
// between slots, each with its undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "core/editing_choices.h"
#include "core/globals.h"
#include "core/math_functions.h"
#include "core/tracer.h"
#include "groups/groups.h"
#include "groups/recording_group_host.h"
#include "mainwin/drawing_editor.h"
#include "mainwin/recording_drawing_window.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "test_chains.h"
#include "toolpath/offset_engine.h"
#include "toolpath/pocket_order.h"
#include "view/view_state.h"

namespace morv {
namespace {

using test::Arc;
using test::Chain;
using test::Line;

// Starts at (x0,y0) and goes along y0 first, so with x0 < x1 and y0 < y1 the rectangle runs
// counterclockwise. Each line begins where the one before ends, and the last returns to the start,
// as the closed flag requires.
GroupChain Rect(double x0, double y0, double x1, double y1) {
    return Chain({Line(x0, y0, x1, y0), Line(x1, y0, x1, y1), Line(x1, y1, x0, y1), Line(x0, y1, x0, y0)}, true);
}

void ExpectLimits(const Limits& l, double minx, double miny, double maxx, double maxy) {
    EXPECT_NEAR(l.minx, minx, 1e-9);
    EXPECT_NEAR(l.miny, miny, 1e-9);
    EXPECT_NEAR(l.maxx, maxx, 1e-9);
    EXPECT_NEAR(l.maxy, maxy, 1e-9);
}

class DrawingCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ed.SetMessageBox(&box);
    }
    // Makes g the group being edited of the drawing slot being edited
    // (choices.slot: 0 unless a test chooses another).
    void Edit(Group g) {
        // Puts the editor straight into the editing stage without an import. The slot is marked as
        // an active drawing first, then the group is set, refreshed and carried over to the slot.
        // The undo stack is not touched, so calling this twice keeps earlier undo entries.
        ShapeSlot& s = ShapeSlots[static_cast<std::size_t>(choices.slot)];
        s.source = ssCAD;
        s.active = true;
        Cgrp = std::move(g);
        GroupRoller(choices.slot, dmNone);
        UpdateGroupShape(choices.slot, dmNone);
        ed.stage = dsEditing;
    }
    // Passing false measures chains whether selected or not.
    Limits All() const { return GroupLimits(Cgrp, false); }
    // A command that was refused: status text, blink, nothing changed.
    void ExpectRefused(const Group& before, const std::string& status) {
        // The flash count is only compared with 0, so a loop that wants each case to show its own
        // blink must set window.flashes back to 0 first. The undo stack must also be empty before
        // the refused command.
        EXPECT_EQ(host.status, status);
        EXPECT_GT(window.flashes, 0);
        EXPECT_EQ(Cgrp, before);
        EXPECT_TRUE(UndoStack.Empty());
    }

    // Declaration order matters: members are built top to bottom and destroyed in reverse. The
    // scoped host needs host to exist, and the editor, which holds references to window, view and
    // choices, comes last so that it goes first.
    RecordingGroupEditorHost host;
    ScopedGroupEditorHost scoped{&host};
    MemorySettingsStore settings;
    ScriptedMessageBox box;
    RecordingDrawingEditorWindow window;
    ViewState view;  // the main view's
    EditingChoices choices;
    DrawingEditor ed{&settings, window, view, choices};
};

TEST_F(DrawingCommandsTest, LimitsTakeArcsByTheirTrueExtent) {
    // A clockwise half arc from (3,0) over (4,1) to (5,0), and the other half.
    ExpectLimits(GroupLimits({Chain({Arc(3, 0, 5, 0, 4, 0, 180)}, false)}, false), 3, 0, 5, 1);
    // A positive sweep is clockwise, so the sign alone decides whether the half arc rises to y = 1
    // or dips to y = -1. A box taken from the end points would have no height in either case.
    ExpectLimits(GroupLimits({Chain({Arc(3, 0, 5, 0, 4, 0, -180)}, false)}, false), 3, -1, 5, 0);
    // A full circle starts and ends at (1,0), so its end points alone would give a box of no size;
    // the true extent is -1 to 1 both ways.
    ExpectLimits(GroupLimits({Chain({Arc(1, 0, 1, 0, 0, 0, 360)}, false)}, false), -1, -1, 1, 1);
    EXPECT_TRUE(GroupLimits({}, false).empty);
}

TEST_F(DrawingCommandsTest, RotationTurnsAboutTheAnchor) {
    struct Case {
        bool clockwise;
        double x, y;
    };
    // The point (1,0) turned by 90 degrees about the origin lands on (0,-1) clockwise and on (0,1)
    // counterclockwise. The tolerance is needed because the cosine of 90 degrees does not come out
    // as exactly 0 in doubles.
    for (const Case c : {Case{true, 0, -1}, Case{false, 0, 1}}) {
        Edit({Chain({Line(1, 0, 2, 0)}, false)});
        view.rotCenter = {0, 0, 0};
        ed.rotAngleText = "90";
        ed.Rotate(c.clockwise);
        EXPECT_NEAR(Cgrp[0].elements[0].p1.x, c.x, 1e-12);
        EXPECT_NEAR(Cgrp[0].elements[0].p1.y, c.y, 1e-12);
        EXPECT_EQ(UndoStack.Entry(0).desc, c.clockwise ? "Rotate CW" : "Rotate CCW");
        ed.Undo();
        // Compared exactly, unlike the turned point: undo has to bring back the stored
        // coordinates, and turning back by the same angle could leave a rounding error.
        EXPECT_EQ(Cgrp[0].elements[0].p1, (Point3{1, 0, 0}));
    }
    // The anchor buttons take the selection's box; the turn then goes about
    // that point even with the selection cleared.
    Edit({Rect(0, 0, 2, 2), Rect(10, 10, 14, 12)});
    // Selection is held on the chain and on each of its elements, so a selection made by hand has
    // to set both flags to look like a picked chain.
    GroupSelect(smNone);
    Cgrp[1].selected = true;
    for (ChainElement& e : Cgrp[1].elements) e.selected = true;
    // The selected rectangle covers x 10 to 14 and y 10 to 12, so anchor 2, the centre, is
    // (12,11), and anchor 0, the top left corner, is (10,12). With the first rectangle included
    // the centre would be (7,6).
    ed.SetAnchor(2);
    EXPECT_EQ(view.rotCenter, (Point3{12, 11, 0}));
    ed.SetAnchor(0);
    EXPECT_EQ(view.rotCenter.x, 10);
    EXPECT_EQ(view.rotCenter.y, 12);
}

TEST_F(DrawingCommandsTest, MovesTakeTheSelectedChainsOrTheWholeGroup) {
    Edit({Rect(0, 0, 1, 1), Rect(5, 0, 6, 1)});
    const Group before = Cgrp;
    Cgrp[1].selected = true;
    ed.moveIncText = "2.5";
    // Direction 3 is to the right and direction 0, used further down, is up. Only the second
    // rectangle moves, from x 5 to 6 to x 7.5 to 8.5.
    ed.Move(3);
    ExpectLimits(GroupLimits({Cgrp[0]}, false), 0, 0, 1, 1);
    ExpectLimits(GroupLimits({Cgrp[1]}, false), 7.5, 0, 8.5, 1);
    EXPECT_EQ(host.undoTooltip, "Undo Move right");
    ed.Undo();
    EXPECT_EQ(All().maxx, 6);
    // The selection set before the first move does not come back with the undo, so this move takes
    // both rectangles and the whole box rises by 2.5.
    ed.Move(0);  // nothing selected: all of it
    ExpectLimits(All(), 0, 2.5, 6, 3.5);
    (void)before;
}

TEST_F(DrawingCommandsTest, CommandsWorkOnTheSlotBeingEdited) {
    // Has to come before Edit, which reads choices.slot to decide which slot it fills.
    choices.slot = 6;
    Edit({Rect(0, 0, 1, 1)});
    ed.moveIncText = "1";
    ed.Move(0);
    EXPECT_EQ(host.plots.back(), 6);
    EXPECT_EQ(ShapeSlots[6].grp, Cgrp);
    ed.Undo();
    // Undo must write to the slot being edited as well: slot 6 is drawn again and gets its old
    // group back, while slot 0 stays empty and inactive.
    EXPECT_EQ(host.plots.back(), 6);
    ExpectLimits(GroupLimits(ShapeSlots[6].grp, false), 0, 0, 1, 1);
    EXPECT_TRUE(ShapeSlots[0].grp.empty());
    EXPECT_FALSE(ShapeSlots[0].active);
    ed.SetArrangeOption(3);  // push to: every empty slot but the one being edited
    EXPECT_FALSE(ed.slotEnabled[6]);
    EXPECT_TRUE(ed.slotEnabled[0]);
}

TEST_F(DrawingCommandsTest, IncrementAndAngleCycles) {
    // A value between two steps goes up to the next one, as 0.05 does to 0.1. From 10 upwards the
    // cycle starts again at 0.0001, and text that is no number gives 0.001.
    const std::pair<const char*, const char*> inc[] = {
        {"0.0001", "0.001"}, {"0.001", "0.01"}, {"0.05", "0.1"}, {"0.1", "0.5"}, {"0.5", "1"},
        {"1", "10"},         {"10", "0.0001"},  {"25", "0.0001"}, {"abc", "0.001"}};
    for (const auto& [from, to] : inc) EXPECT_EQ(NextMoveIncrement(from), to) << from;
    // Angles follow the same rule: 30 lies between 10 and 45 and goes up to 45, and 90 wraps to
    // 0.1.
    const std::pair<const char*, const char*> ang[] = {{"0.1", "1"}, {"1", "5"},  {"5", "10"},
                                                       {"10", "45"}, {"30", "45"}, {"90", "0.1"}};
    for (const auto& [from, to] : ang) EXPECT_EQ(NextRotationAngle(from), to) << from;
}

TEST_F(DrawingCommandsTest, ScaleTakesAnExpressionAboutTheBoxCentre) {
    Edit({Rect(0, 0, 2, 2)});
    // The expression gives 12.7. The square's centre is (1,1) and its half side 1, so the scaled
    // square reaches 12.7 from (1,1) in each direction.
    ed.factorText = "25.4/2";
    ed.ScaleOrFlip(0);
    ExpectLimits(All(), 1 - 12.7, 1 - 12.7, 1 + 12.7, 1 + 12.7);
    EXPECT_EQ(UndoStack.Entry(0).desc, "Scale X and Y");
    ed.factorText = "0,5";  // a comma as the decimal point
    // Scales the result of the first command, not the original: 12.7 times 0.5 leaves a half side
    // of 6.35. That makes two undo entries, which is why two undos are needed to get back to 0 to
    // 2.
    ed.ScaleOrFlip(0);
    ExpectLimits(All(), 1 - 6.35, 1 - 6.35, 1 + 6.35, 1 + 6.35);
    ed.Undo();
    ed.Undo();
    ExpectLimits(All(), 0, 0, 2, 2);
}

TEST_F(DrawingCommandsTest, BadScaleFactorsChangeNothing) {
    // 0 and -1 are numbers but not greater than 0; the letters and the empty text give no number;
    // 1/0 and 1e999 give no finite one. All of them end in the same status text, which quotes the
    // input as typed.
    for (const char* f : {"0", "-1", "abc", "1/0", "", "1e999"}) {
        Edit({Rect(0, 0, 2, 2)});
        const Group before = Cgrp;
        ed.factorText = f;
        ed.ScaleOrFlip(0);
        ExpectRefused(before, std::string("The scaling factor \"") + f + "\" is not a number greater than 0.");
    }
    ed.factorText = "1";  // the hint, and no change
    ed.ScaleOrFlip(0);
    // A count of 1 also shows that none of the refusals in the loop opened a message box; they
    // answer in the status bar.
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Scale Factor");
    EXPECT_TRUE(UndoStack.Empty());
}

TEST_F(DrawingCommandsTest, AMirroredArcRunsTheOtherWay) {
    // A line to a clockwise half arc over (4,1); mirrored top to bottom the
    // arc bulges down to (4,0) and, walked the same way, turns the other way.
    Edit({Chain({Line(1, 0, 3, 0), Arc(3, 0, 5, 0, 4, 0, 180)}, false)});
    // The group's box is y 0 to 1, so the flip maps y to 1 - y: the arc's ends go from y 0 to y 1
    // and its top from (4,1) to (4,0). If the sweep kept its sign, the arc would bulge up to (4,2)
    // instead.
    ed.ScaleOrFlip(2);
    ASSERT_EQ(Cgrp.size(), 1u);
    ASSERT_EQ(Cgrp[0].elements.size(), 2u);
    const ChainElement& a = Cgrp[0].elements[1];
    ASSERT_FALSE(a.isline);
    EXPECT_EQ(a.p1, (Point3{3, 1, 0}));
    EXPECT_EQ(a.p2, (Point3{5, 1, 0}));
    EXPECT_EQ(a.sweep, -180);
    // The midpoint is worked out from start, centre and sweep together, so a centre that was not
    // mirrored along with the ends would show here.
    const Point3 mid = ArcMidPoint(a.p1, a.center, a.sweep);
    EXPECT_NEAR(mid.x, 4, 1e-9);
    EXPECT_NEAR(mid.y, 0, 1e-9);
    EXPECT_EQ(UndoStack.Entry(0).desc, "Flip Vertical");
    ed.Undo();
    EXPECT_EQ(Cgrp[0].elements[1].sweep, 180);
}

TEST_F(DrawingCommandsTest, OriginButtonsMoveTheWholeGroup) {
    struct Case {
        int index;
        double dx, dy;
        const char* desc;
    };
    // The shift is the chosen point negated. For the box x 10 to 30, y 5 to 25 the bottom left is
    // (10,5), the centre (20,15) and the top right (30,25). The custom point has x 5 and an empty
    // y, which counts as 0.
    const Case cases[] = {
        {3, -10, -5, "Set Origin Bottom Left"},
        {2, -20, -15, "Set Origin Center"},
        {1, -30, -25, "Set Origin Top Right"},
        {5, -5, 0, "Set Origin Custom Coords"},
    };
    for (const Case& c : cases) {
        Edit({Rect(10, 5, 30, 25)});
        ed.originX = "5";
        ed.originY = "";
        // The second argument is the mouse button, 1 for left and 2 for right, and the third is
        // whether Ctrl is held.
        ed.SetOrigin(c.index, 1, false);
        ExpectLimits(All(), 10 + c.dx, 5 + c.dy, 30 + c.dx, 25 + c.dy);
        EXPECT_EQ(UndoStack.Entry(0).desc, c.desc);
        // Once the custom point has become the origin its coordinates are 0, and the two fields
        // are set to match. Leaving 5 there would shift the drawing again on a second press.
        if (c.index == 5) {
            EXPECT_EQ(ed.originX, "0");
            EXPECT_EQ(ed.originY, "0");
        }
        ed.Undo();
        ExpectLimits(All(), 10, 5, 30, 25);
        UndoStack.Clear();
    }
    // A right press moves nothing but clears the selection.
    Edit({Rect(10, 5, 30, 25), Rect(40, 40, 50, 60)});
    GroupSelect(smAll);
    ed.SetOrigin(3, 2, false);
    EXPECT_TRUE(UndoStack.Empty());
    EXPECT_EQ(GroupEleSelected(), 0);
    ExpectLimits(All(), 10, 5, 50, 60);
    // Ctrl takes the selection's box, and moves everything.
    Cgrp[1].selected = true;
    for (ChainElement& e : Cgrp[1].elements) e.selected = true;
    // The selected box has its top right corner at (50,60). That point becomes the origin for both
    // rectangles, so the group's box of x 10 to 50, y 5 to 60 ends as -40 to 0 and -55 to 0.
    ed.SetOrigin(1, 1, true);
    ExpectLimits(All(), -40, -55, 0, 0);
    EXPECT_EQ(GroupEleSelected(), 0);
}

TEST_F(DrawingCommandsTest, OriginRefusalsAndTheEmptyGroupNotice) {
    Edit({Rect(10, 5, 30, 25)});
    const Group before = Cgrp;
    ed.SetOrigin(0, 1, true);  // Ctrl with nothing selected
    ExpectRefused(before, "Nothing is selected: CTRL click applies to the Selection boundary.");

    // Edit marks the slot active and the stage as editing even for an empty group, so the empty
    // stage and the inactive slot checked below are the work of SetOrigin.
    Edit({});
    ed.SetOrigin(3, 1, false);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "All Elements Removed");
    EXPECT_EQ(box.shown[0].text, "No active elements remain.\nReturning to CAM main screen.");
    EXPECT_TRUE(UndoStack.Empty());
    EXPECT_EQ(ed.stage, dsEmpty);
    EXPECT_FALSE(ShapeSlots[0].active);
}

TEST_F(DrawingCommandsTest, NumbersBeyondTheDoubleRangeChangeNothing) {
    struct Case {
        std::function<void(DrawingEditor&)> run;
        const char* status;
    };
    // 1e308 is still a finite double, so that case is refused for the size of the result, not for
    // the text. 1e999 lies beyond the largest double, about 1.8e308, and is refused as input.
    const Case cases[] = {
        {[](DrawingEditor& e) { e.factorText = "1e308"; e.ScaleOrFlip(0); },
         "The scaling factor \"1e308\" makes the shape too large."},
        {[](DrawingEditor& e) { e.moveIncText = "1e999"; e.Move(1); }, "The increment \"1e999\" is not a usable number."},
        {[](DrawingEditor& e) { e.rotAngleText = "1e999"; e.Rotate(false); }, "The angle \"1e999\" is not a usable number."},
        {[](DrawingEditor& e) { e.originX = "-1e999"; e.SetOrigin(5, 1, false); },
         "Enter custom coordinates that are usable numbers."},
        {[](DrawingEditor& e) { e.nestRows = "2"; e.nestColGap = "1e999"; e.Nest(); },
         "Enter gaps and an offset that are usable numbers."},
    };
    for (const Case& c : cases) {
        Edit({Rect(0, 0, 2, 2)});
        const Group before = Cgrp;
        // Without this the blink of an earlier case would satisfy the check in ExpectRefused for
        // all later ones.
        window.flashes = 0;
        c.run(ed);
        ExpectRefused(before, c.status);
    }
}

TEST_F(DrawingCommandsTest, EmptyGroupsAnswerInTheStatusBar) {
    Edit({});
    ed.moveIncText = "1";
    ed.Move(0);
    ed.Rotate(true);
    ed.ScaleOrFlip(1);
    ed.Nest();
    EXPECT_EQ(host.status, ElementCountText(0));
    EXPECT_TRUE(UndoStack.Empty());
    EXPECT_TRUE(box.shown.empty());
}

// The engine's own result for the square, for comparison.
Group EngineResult(const Group& g, int16_t side, const char* dia, const char* step, bool keep) {
    // The engine works on the global Cgrp, so the group is swapped in, offset and refreshed as
    // Edit does it, and the caller's group is put back at the end. The result can then be compared
    // with what the editor leaves in Cgrp.
    Group saved = Cgrp;
    // g may be Cgrp itself, as in the offset test below. The assignment then changes nothing, but
    // g must not be read once the engine has run, because it would show the result.
    Cgrp = g;
    OffsetEngine engine;
    bool first = true;
    engine.OffsetChosenChains(Decimal::Parse(dia), side, first, Decimal::Parse(step), false, keep);
    GroupRoller(0, dmNone);
    Group r = Cgrp;
    Cgrp = saved;
    return r;
}

TEST_F(DrawingCommandsTest, OffsetOutAndInGiveTheEnginesResultAndUndo) {
    struct Case {
        int side;
        double lo, hi;
    };
    // A diameter of 2 moves the path by the radius, 1: the square 0 to 10 becomes -1 to 11 outside
    // and 1 to 9 inside.
    for (const Case c : {Case{csOut, -1, 11}, Case{csIn, 1, 9}}) {
        Edit({Rect(0, 0, 10, 10)});
        const Group original = Cgrp;
        // Taken before the editor runs, while Cgrp still holds the source square; afterwards it
        // would be an offset of the offset.
        const Group expected = EngineResult(Cgrp, static_cast<int16_t>(c.side), "2", "50", false);
        ed.offsetDiaText = "2";
        ed.stepoverText = "0";  // left from a pocket: not needed here
        ed.PressSide(c.side, false, false);
        ed.ApplyOffset(false);
        EXPECT_EQ(host.status, "");
        EXPECT_EQ(Cgrp, expected);
        ExpectLimits(All(), c.lo, c.lo, c.hi, c.hi);
        EXPECT_EQ(ShapeSlots[0].tdia, "2");
        EXPECT_EQ(host.undoTooltip, "Undo Apply Offset");
        ed.Undo();
        EXPECT_EQ(Cgrp, original);
        UndoStack.Clear();
    }
    // Shift keeps the source, deselected, and adds the result, selected.
    Edit({Rect(0, 0, 10, 10)});
    ed.offsetDiaText = "2";
    ed.PressSide(csOut, false, false);
    // The argument says whether Shift is held. The source keeps its place as chain 0 and the
    // result is added behind it.
    ed.ApplyOffset(true);
    ASSERT_EQ(Cgrp.size(), 2u);
    EXPECT_FALSE(Cgrp[0].selected);
    EXPECT_TRUE(Cgrp[1].selected);
}

// "Out to In" is the engine's order; "In to Out", the choice at the start,
// goes down at the centre and ends with the pass along the outline.
TEST_F(DrawingCommandsTest, PocketPassesStayInsideInTheOrderChosen) {
    EXPECT_EQ(ed.pocketDirection, pdInToOut);
    // With a diameter of 2 and a stepover of 50 percent the passes lie 1 apart. The first is one
    // radius inside the outline, which puts the squares at 1, 2, 3 and 4 in from the edge.
    for (int direction : {pdOutToIn, pdInToOut}) {
        Edit({Rect(0, 0, 10, 10)});
        ed.offsetDiaText = "2";
        ed.stepoverText = "50";
        ed.PressSide(csPocket, false, false);
        EXPECT_TRUE(ed.stepoverShown);
        ed.pocketDirection = direction;
        ed.ApplyOffset(false);
        ASSERT_EQ(Cgrp.size(), 1u);
        const ElementList passes = Cgrp[0].elements;  // a copy: EngineResult replaces Cgrp
        // One pass round the square has four lines, so more than four elements in the single chain
        // means that several passes were joined.
        EXPECT_GT(passes.size(), 4u);  // more than one pass
        EXPECT_TRUE(Cgrp[0].pocketres);
        ExpectLimits(All(), 1, 1, 9, 9);
        // The passes are the squares 1 to 4 in from the outline.
        const auto ring = [](const Point3& p) { return std::min({p.x, p.y, 10 - p.x, 10 - p.y}); };
        // The two directions must visit the same squares in opposite order: out to in starts at
        // distance 1 and ends at 4, in to out starts at 4 and ends at 1. The box is 1 to 9 either
        // way.
        if (direction == pdOutToIn) {
            EXPECT_EQ(Cgrp, EngineResult({Rect(0, 0, 10, 10)}, csPocket, "2", "50", false));
            EXPECT_DOUBLE_EQ(ring(passes.front().p1), 1);
            EXPECT_DOUBLE_EQ(ring(passes.back().p2), 4);
        } else {
            EXPECT_DOUBLE_EQ(ring(passes.front().p1), 4);
            EXPECT_DOUBLE_EQ(ring(passes.back().p2), 1);
        }
        UndoStack.Clear();
    }
}

TEST_F(DrawingCommandsTest, OffsetRefusals) {
    struct Case {
        Group group;
        bool selectFirst;
        int side;
        const char *dia, *step, *status;
    };
    const Group open{Chain({Line(0, 0, 5, 0)}, false)};
    const Group both{Chain({Line(0, 0, 5, 0)}, false), Rect(0, 0, 10, 10)};
    // Each row fails on one point: no chain of the kind the side needs, none of that kind among
    // the selected chains, or a number that is not usable. The group with both kinds shows that a
    // selection narrows the search even when a fitting chain is present.
    const Case cases[] = {
        {open, false, csOut, "2", "50", "There are no closed chains in shape for OUT/IN offset"},
        {open, false, csPocket, "2", "50", "There are no closed chains in shape for pocket"},
        {{Rect(0, 0, 10, 10)}, false, csLeft, "2", "50", "There are no open chains in shape for LEFT/RIGHT offset"},
        {both, true, csPocket, "2", "50", "There are no closed chains selected for pocket"},
        {both, true, csIn, "2", "50", "There are no closed chains selected for OUT/IN offset"},
        {{Rect(0, 0, 10, 10)}, false, csOut, "", "50", "Enter a tool diameter greater than zero"},
        {{Rect(0, 0, 10, 10)}, false, csPocket, "2", "0", "Enter a stepover percentage >= 1"},
    };
    for (const Case& c : cases) {
        Edit(c.group);
        // Chain 0 is the open line in the mixed group, so the closed square is there but not
        // selected.
        if (c.selectFirst) Cgrp[0].selected = true;
        const Group before = Cgrp;
        window.flashes = 0;
        ed.offsetDiaText = c.dia;
        ed.stepoverText = c.step;
        ed.PressSide(c.side, false, false);
        ed.ApplyOffset(false);
        ExpectRefused(before, c.status);
    }
    EXPECT_EQ(ShapeSlots[0].tdia, "2");
}

// A chain narrower than the tool is the user's drawing: the status bar names
// it (its number and where it starts), no error report, nothing changed,
// the selection included.
TEST_F(DrawingCommandsTest, AChainNarrowerThanTheToolIsNamed) {
    ScriptedMessageBox errors;
    // The error handler is a global that now points at a local box. It has to be set back to null
    // before the test ends, or it would keep a pointer to a destroyed object.
    ErrH.SetMessageBox(&errors);
    for (const auto& [side, selected] : {std::pair{csPocket, false}, std::pair{csIn, false}, std::pair{csPocket, true},
                                         std::pair{csIn, true}}) {
        // The second rectangle is 0.875 wide. A diameter of 3 needs a point more than 1.5 from
        // every edge, which this strip cannot offer while the 10 by 10 square can, so the message
        // must name chain 2.
        Edit({Rect(0, 0, 10, 10), Rect(20.125, -3.5, 21, 10)});
        if (selected) {
            // The narrow chain, and one element of the other besides.
            GroupSelectChain(1);  // the second
            Cgrp[0].elements[1].selected = true;
        }
        const Group before = Cgrp;
        // Cleared after Edit and the selection, so that the check at the end speaks for the offset
        // command alone.
        ProjectChanged = false;
        window.flashes = 0;
        ed.offsetDiaText = "3";
        ed.stepoverText = "50";
        ed.PressSide(side, false, false);
        ed.ApplyOffset(false);
        ExpectRefused(before, "Nothing is left inside chain 2 (starting at X 20.125, Y -3.5): no point of it lies "
                              "farther than the tool's radius from its edge; use a smaller tool");
        EXPECT_FALSE(ProjectChanged);
    }
    EXPECT_TRUE(errors.shown.empty());
    ErrH.SetMessageBox(nullptr);
    // No chain of the given group starts at (5,6), so there is no number to name and the text
    // falls back to the position.
    EXPECT_EQ(NamingChain("The offset of a chain came out empty", {Rect(0, 0, 1, 1)}, Point3{5, 6, 0}),
              "The offset of a chain starting at X 5, Y 6 came out empty");
}

TEST_F(DrawingCommandsTest, AFailedOffsetRestoresTheGroupAndDropsItsUndoEntry) {
    // A diameter far beyond the decimal range makes the engine refuse.
    Edit({Rect(0, 0, 10, 10)});
    const Group before = Cgrp;
    ed.offsetDiaText = "1e30";
    ed.offsetDiaText = "99999999999999999999999999999";
    ed.PressSide(csOut, false, false);
    // The command may leave by an exception or return; the checks below have to hold in both
    // cases: same group, no undo entry, and an editor that is not left busy.
    try {
        ed.ApplyOffset(false);
    } catch (const MorvError&) {
    }
    EXPECT_EQ(Cgrp, before);
    EXPECT_TRUE(UndoStack.Empty());
    EXPECT_FALSE(ed.Busy());
}

TEST_F(DrawingCommandsTest, StageOptionsNeedCtrlAltOnOutOrIn) {
    // Set by hand so that a reset can be seen: pressing In with Ctrl and Alt keeps the 2, and
    // pressing Pocket, where stages do not apply, hides the options and puts it back to 0.
    ed.offsetStage = 2;
    ed.PressSide(csIn, true, true);
    EXPECT_TRUE(ed.stageOptionsShown);
    EXPECT_EQ(ed.offsetStage, 2);
    ed.PressSide(csPocket, true, true);
    EXPECT_FALSE(ed.stageOptionsShown);
    EXPECT_EQ(ed.offsetStage, 0);
}

TEST_F(DrawingCommandsTest, NestLaysCopiesFromTheFirstInPlace) {
    Edit({Rect(0, 0, 10, 5)});
    ed.nestRows = "2";
    ed.nestCols = "3";
    ed.Nest();
    ASSERT_EQ(Cgrp.size(), 6u);
    const double xs[] = {0, 10, 20, 0, 10, 20}, ys[] = {0, 0, 0, 5, 5, 5};
    // Copies are laid row by row, with the column changing fastest: copy i stands in column i % 3
    // and row i / 3. Copy 4 is column 1, row 1, so it starts at (10,5). With no gaps the steps are
    // the part's own width and height.
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(Cgrp[i].minx, xs[i]) << i;
        EXPECT_EQ(Cgrp[i].miny, ys[i]) << i;
    }
    // One undo entry covers the whole nest, so all five added copies go at once.
    ed.Undo();
    EXPECT_EQ(Cgrp.size(), 1u);

    // A part away from the origin: the first copy stays where it is; gaps
    // and the column offset.
    Edit({Rect(100, 50, 110, 55)});
    ed.nestRows = "1";
    ed.nestCols = "2.5";  // 1.5 goes to 2: three columns
    // The column step is the width plus the gap, 10 + 1 = 11, giving x 100, 111 and 122. The skew
    // lifts the second column by 5 and leaves the third level with the first, so y runs 50, 55,
    // 50.
    ed.nestColGap = "1";
    ed.nestSkew = "5";
    ed.Nest();
    ASSERT_EQ(Cgrp.size(), 3u);
    const double nx[] = {100, 111, 122}, ny[] = {50, 55, 50};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Cgrp[i].minx, nx[i]) << i;
        EXPECT_EQ(Cgrp[i].miny, ny[i]) << i;
    }
}

TEST_F(DrawingCommandsTest, NestRefusesFewerThanOneAndAsksBeforeHugeNests) {
    for (const char* n : {"0", "0.4", "-2", "x"}) {
        Edit({Rect(0, 0, 10, 5)});
        const Group before = Cgrp;
        ed.nestRows = n;
        ed.nestCols = "1";
        ed.Nest();
        ExpectRefused(before, "Enter at least 1 row and 1 column.");
    }
    Edit({Rect(0, 0, 10, 5)});
    // 101 times 100 is 10,100 copies, enough for the editor to ask first. The scripted No must
    // leave the group and the undo stack as they were.
    ed.nestRows = "101";
    ed.nestCols = "100";
    box.answers = {mb::No};
    ed.Nest();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Nest");
    EXPECT_EQ(Cgrp.size(), 1u);
    EXPECT_TRUE(UndoStack.Empty());
    // 100,000 squared is 10,000,000,000, more than 32 bits can hold, so the count in the message
    // also shows that the product did not wrap round.
    ed.nestRows = ed.nestCols = "100000";
    ed.Nest();
    EXPECT_EQ(Cgrp.size(), 1u);
    EXPECT_EQ(host.status, "A nest of 10000000000 copies is too large for this shape.");
}

// Sets up one slot of each kind the commands must tell apart: slot 0 is being edited and has its
// second chain selected, slot 3 holds another drawing, slot 7 has program text but is not active,
// and the rest are left as they are.
class SlotCommandsTest : public DrawingCommandsTest {
protected:
    void SetUp() override {
        DrawingCommandsTest::SetUp();
        ShapeSlots[3].active = true;  // a drawing elsewhere
        ShapeSlots[3].source = ssCAD;
        ShapeSlots[3].grp = {Rect(50, 50, 60, 60)};
        ShapeSlots[7].sdltext = "X10";  // a program, not built
        Edit({Rect(0, 0, 1, 1), Rect(5, 0, 6, 1)});
        Cgrp[1].selected = true;
        for (ChainElement& e : Cgrp[1].elements) e.selected = true;
    }
    std::array<bool, 10> Enabled(std::initializer_list<int> on) {
        std::array<bool, 10> a{};
        for (int i : on) a[static_cast<std::size_t>(i)] = true;
        return a;
    }
};

TEST_F(SlotCommandsTest, PushGoesToEmptySlotsWithoutProgramText) {
    ed.SetArrangeOption(3);
    EXPECT_EQ(choices.drawingMode, dmPushTo);
    // Left out are 0, the slot being edited, 3, which holds a drawing, and 7, whose program text
    // would be lost although the slot is not active.
    EXPECT_EQ(ed.slotEnabled, Enabled({1, 2, 4, 5, 6, 8, 9}));
    EXPECT_EQ(ed.loadSelectedCaption, "Push to: COPY mode");
    // Called directly, as no disabled button stands in the way here: ChooseSlot has to check the
    // slot itself.
    ed.ChooseSlot(7);  // refused: holds a program
    EXPECT_FALSE(ShapeSlots[7].active);
    ed.ChooseSlot(5);
    EXPECT_EQ(host.status, "Selected entries copied to shape  5");
    EXPECT_TRUE(ShapeSlots[5].active);
    EXPECT_EQ(ShapeSlots[5].source, ssCAD);
    ASSERT_EQ(ShapeSlots[5].grp.size(), 1u);
    // The chain starting at x 5 is the selected one. In copy mode the edited group keeps both
    // chains and merely loses its selection.
    EXPECT_EQ(ShapeSlots[5].grp[0].minx, 5);
    EXPECT_EQ(Cgrp.size(), 2u);
    EXPECT_EQ(GroupEleSelected(), 0);
    EXPECT_FALSE(ed.slotEnabled[5]);  // now taken
}

TEST_F(SlotCommandsTest, PushMovesAndUndoBringsItBackWhileTheTargetKeepsItsCopy) {
    ed.loadSelected = true;
    ed.SetArrangeOption(3);
    EXPECT_EQ(ed.loadSelectedCaption, "Push to: MOVE mode");  // agrees with its box
    ed.ChooseSlot(5);
    EXPECT_EQ(host.status, "Selected entries moved to shape  5");
    ASSERT_EQ(Cgrp.size(), 1u);
    // Undo covers the edited group alone. The pushed chain is then in both slots, and nothing in
    // the edited group is selected any more, which the next push relies on.
    ed.Undo();
    EXPECT_EQ(Cgrp.size(), 2u);
    EXPECT_EQ(ShapeSlots[5].grp.size(), 1u);
    // Nothing selected now: refused, no undo entry.
    UndoStack.Clear();
    ed.ChooseSlot(6);
    EXPECT_EQ(host.status, "Nothing selected to push to target shape");
    EXPECT_FALSE(ShapeSlots[6].active);
    EXPECT_TRUE(UndoStack.Empty());
}

TEST_F(SlotCommandsTest, PullAddsTheOtherGroupAndLeavesItAlone) {
    ed.SetArrangeOption(2);
    EXPECT_EQ(ed.slotEnabled, Enabled({3}));
    ed.SetLoadSelected(true);
    EXPECT_EQ(ed.loadSelectedCaption, "Pull in SELECTED state");
    // Clears the selection made in SetUp, so the selected chain found at the end can only be the
    // pulled one.
    GroupSelect(smNone);
    ed.ChooseSlot(3);
    EXPECT_EQ(host.status, "Shape  3 imported in selected state");
    ASSERT_EQ(Cgrp.size(), 3u);
    EXPECT_TRUE(Cgrp[2].selected);
    EXPECT_EQ(ShapeSlots[3].grp.size(), 1u);
    EXPECT_EQ(UndoStack.Entry(0).desc, "Pull from Shape (Selected)");
    ed.Undo();
    EXPECT_EQ(Cgrp.size(), 2u);
}

TEST_F(SlotCommandsTest, PullFromAProgramSlotTakesItsFlatChain) {
    ShapeSlot& p = ShapeSlots[4];
    p.active = true;
    p.source = ssSDL;
    // The first line differs from the others by its last argument, false, and is left behind by
    // the pull: two of three elements arrive, and the smallest x is 20 instead of 0.
    p.chain = {Line(0, 0, 20, 20, false), Line(20, 20, 30, 20), Line(30, 20, 30, 30)};
    ed.SetArrangeOption(2);
    ed.ChooseSlot(4);
    ASSERT_EQ(Cgrp.size(), 3u);
    EXPECT_EQ(Cgrp[2].elements.size(), 2u);
    EXPECT_EQ(Cgrp[2].minx, 20);
    // The pulled lines go into the edited group as a chain; the flat chain of the edited slot must
    // stay empty.
    EXPECT_TRUE(ShapeSlots[0].chain.empty());
}

TEST_F(SlotCommandsTest, ImportShapeFillsAnEmptyDrawingSlot) {
    ed.Restart();  // slot 0 empty again
    // Does not import by itself: it marks an import as pending and offers the slots with a
    // drawing. The next ChooseSlot then fills the empty slot and goes to the editing stage, with
    // no file and no filter step.
    ed.ImportShape();
    EXPECT_TRUE(ed.importShapePending);
    EXPECT_EQ(ed.arrangeCaption, "Select Shape to Import");
    EXPECT_EQ(ed.slotEnabled, Enabled({3}));
    ed.ChooseSlot(3);
    EXPECT_FALSE(ed.importShapePending);
    EXPECT_EQ(ed.stage, dsEditing);
    EXPECT_EQ(ed.tab, tabOrigin);
    EXPECT_TRUE(ShapeSlots[0].active);
    EXPECT_EQ(ShapeSlots[0].source, ssCAD);
    ASSERT_EQ(Cgrp.size(), 1u);
    EXPECT_EQ(Cgrp[0].minx, 50);

    // Slot 0 is active after the import, yet the answer is that there are no active shapes: the
    // slot being edited does not count as a source.
    ShapeSlots[3].active = false;
    ed.ImportShape();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "No Active Shapes");
}

TEST_F(DrawingCommandsTest, UndoSnapshotsShareTheChainsThatDidNotChange) {
    Edit({Rect(0, 0, 1, 1), Rect(5, 0, 6, 1), Rect(9, 0, 10, 1)});
    Cgrp[1].selected = true;
    ed.moveIncText = "1";
    ed.Move(0);
    ed.Move(0);
    // Entry 0 is the group before the second move and entry 1 the group before the first. Between
    // the two only the selected chain changed.
    const SharedGroup& newer = UndoStack.Entry(0).snapshot;
    const SharedGroup& older = UndoStack.Entry(1).snapshot;
    // Compares addresses, not contents: equal but separate copies of an unmoved chain would pass a
    // comparison of values while each undo entry still cost the memory of the whole group.
    EXPECT_EQ(newer[0].get(), older[0].get());
    EXPECT_NE(newer[1].get(), older[1].get());
    EXPECT_EQ(newer[2].get(), older[2].get());
    ed.Undo();
    ed.Undo();
    EXPECT_EQ(All().maxy, 1);
}

}  // namespace
}  // namespace morv
