/*
 * Drives an OperationPanel through its handlers and reads back its boxes, tool frame, layout and
 * message, with a recording preview in place of the main window's. A handler changes values, and a
 * refresh then runs the preview, which checks the operation and may move the leads. Values()
 * carries the result to a MachineQueue, whose entries in MQ come back to the panel through
 * EditQueueEntry or LoadEntry. MQ, MQList and ShapeSlots are globals shared with the code under
 * test, so the tests that depend on their content set it first.
 */
#include "ops/op_panel.h"

#include <gtest/gtest.h>

#include "../test_chains.h"
#include "core/globals.h"
#include "core/queue_list.h"
#include "core/tracer.h"
#include "gcode/gcode_driver.h"
#include "ops/machine_queue.h"
#include "ops/null_queue_host.h"
#include "ops/raw_entry.h"
#include "platform/scripted_message_box.h"
#include "ops_fixture.h"
#include "ops/cam_preview.h"
#include "toolpath/value_rules.h"
#include "view/recording_gl_sink.h"
#include "view/view_state.h"
#include "test_queue.h"

namespace morv {
namespace {

using test::Line;

// Common ground of the panel tests: a metric program, a metric tool 0, a feed limit of 250 and a
// square in shape slot 1, which is also the chosen slot. Tests that need another machine type or
// unit overwrite the setting, some of them while a panel already exists.
class OpPanelTest : public test::OpsFixture {
protected:
    // The base is set up first, so that these settings are laid over whatever it prepares.
    void SetUp() override {
        OpsFixture::SetUp();
        settings.SaveSetting("Constraint", "MaxFeed", "250");
        settings.SaveSetting("Options", "Metric", "True");
        settings.SaveSetting("Tool", "T0unit", "True");
        choices.pathShape = 1;
        test::SquareSlot(1);
    }

    // The preview of the main window, recorded.
    struct RecordingPreview : IOperationPreview {
        explicit RecordingPreview(OpPanelTest& t) : test(t) {}
        // Takes the operation type from the fixture's choices and not from the panel, so the panel
        // has to store its choice there before it refreshes. The leads come back through the last
        // argument of ProcessCAM and are returned to the panel, which can then show where they
        // went.
        LeadResult PreviewOperation(int slot, OpPanel& p) override {
            ++test.previews;
            // A new view state for each call, so no preview depends on the one before.
            ViewState view;
            LeadResult leads;
            ProcessCAM(slot, test.choices.opType, p, test.settings, test.gl, view, &leads);
            return leads;
        }
        OpPanelTest& test;
    };
    IOperationPreview& Preview() { return preview; }

    EditingChoices choices;
    int previews = 0;
    RecordingGlSink gl;
    // The constructor just stores the reference, so it reads nothing of a fixture that is still
    // being built.
    RecordingPreview preview{*this};
};

TEST_F(OpPanelTest, ChoosingDrillStandardLaysOutThePanelWithOneRefresh) {
    OperationPanel p(settings, lib, Preview(), choices);
    ASSERT_EQ(p.SelectOperation(opDrillStd), SelOpAction::Panel);
    EXPECT_EQ(choices.opType, opDrillStd);
    EXPECT_EQ(previews, 1);  // a dozen writes, one preview
    EXPECT_TRUE(p.layout.panelShown);
    EXPECT_EQ(p.tool.items.front(), "0");
    EXPECT_EQ(p.tool.st.tool, "0");
    EXPECT_EQ(p.boxes.seg, "1");
    EXPECT_EQ(p.layout.frameCaption, "SHAPE 1 - Drill Standard");
    EXPECT_EQ(p.layout.inputShown, (std::array<bool, 5>{true, true, false, false, false}));
    EXPECT_EQ(p.layout.labels[0], "Full Depth");
    EXPECT_EQ(p.layout.labels[1], "Retract");
    EXPECT_TRUE(p.layout.paShown);
    EXPECT_TRUE(p.layout.toolShown);
    EXPECT_FALSE(p.layout.plungeShown);
    // Selecting an operation also displays the slot in choices.pathShape, which the fixture set to
    // 1.
    EXPECT_TRUE(ShapeSlots[1].display);
    EXPECT_EQ(p.boxes.MsgPath, "Enter a depth to cut the shape");
    // The same message a preview of the final values gives.
    OpPanel fresh = p.boxes;
    // The check works on a copy, so the message it is compared with is still the one the selection
    // left in the panel.
    EXPECT_EQ(CheckOperation(opDrillStd, fresh), p.boxes.MsgPath);
}

TEST_F(OpPanelTest, ProfileSetsMaterialTopAndFollowsTheMachineType) {
    OperationPanel p(settings, lib, Preview(), choices);
    p.SelectOperation(opOffsetOut);
    // The selection itself fills in the 0; no handler has set a value yet.
    EXPECT_EQ(p.boxes.opinput[2], "0");
    EXPECT_EQ(p.layout.labels[2], "Z Mat Top");
    EXPECT_TRUE(p.layout.milltypeShown);
    EXPECT_FALSE(p.layout.wrapShown);
    EXPECT_TRUE(p.layout.plungeShown);

    // The panel already exists, so this holds only if the machine type is read again at the next
    // selection.
    settings.SaveSetting("Constraint", "EquipType", "1");
    // Closes the first layout, so that what is shown below comes from the second one and is not
    // left over from the mill.
    p.ClearHidePanel();
    p.SelectOperation(opOffsetIn);
    EXPECT_EQ(p.layout.labels[0], "Feed");
    EXPECT_EQ(p.layout.labels[1], "Kerf Dia.");
    EXPECT_EQ(p.layout.inputShown, (std::array<bool, 5>{true, true, false, false, false}));
    EXPECT_TRUE(p.layout.offShown);
    EXPECT_TRUE(p.layout.milltypeShown);
    EXPECT_FALSE(p.layout.toolShown);
    EXPECT_FALSE(p.layout.optionsShown);
    EXPECT_FALSE(p.layout.plungeShown);
}

// Calls PathSetup directly, without the selection and its preview. ClearHide goes between two
// layouts, because a layout that leaves a part alone would otherwise show what the previous one
// switched on.
TEST_F(OpPanelTest, LayoutsOfTheOtherTypes) {
    OperationPanel p(settings, lib, Preview(), choices);
    p.PathSetup(opPosPause);
    EXPECT_TRUE(p.layout.paShown);
    EXPECT_EQ(p.layout.inputShown, (std::array<bool, 5>{}));
    EXPECT_FALSE(p.layout.toolShown);
    EXPECT_FALSE(p.layout.optionsShown);

    p.ClearHide();
    p.PathSetup(opCenterLineA);
    EXPECT_EQ(p.layout.inputShown, (std::array<bool, 5>{true, true, true, true, true}));
    EXPECT_EQ(p.layout.labels[4], "Deg/occur");
    EXPECT_FALSE(p.layout.milltypeShown);
    EXPECT_TRUE(p.layout.sequenceShown);

    p.ClearHide();
    p.PathSetup(op4thAxis);
    EXPECT_TRUE(p.layout.wrapShown);
    EXPECT_EQ(p.layout.milltypeCaptions[0], "X axis");
    // The second scale ratio starts at 1 as soon as the rotary layout is set up, before anything
    // is calculated.
    EXPECT_EQ(p.boxes.scale4, "1");
    EXPECT_TRUE(p.layout.scaleShown);

    // Type 10 has no layout: the panel stays as ClearHide left it.
    const std::string caption = p.layout.frameCaption;
    p.ClearHide();
    p.PathSetup(opOffset);
    EXPECT_EQ(p.layout.frameCaption, caption);
    EXPECT_EQ(p.layout.inputShown, (std::array<bool, 5>{}));
    EXPECT_FALSE(p.layout.toolShown);
    for (int i = 0; i < kUserSlotCount; ++i) EXPECT_FALSE(ShapeSlots[static_cast<std::size_t>(i)].display);
}

// These types are edited outside the panel. The returned Editor tells the caller so, and the type
// is still stored in choices, but the panel stays closed and no preview runs.
TEST_F(OpPanelTest, EditorTypesOnlySetTheOperation) {
    OperationPanel p(settings, lib, Preview(), choices);
    for (int op : {opContour, opThreadMill, opGearCut, opTapHead, opSpline}) {
        EXPECT_EQ(p.SelectOperation(op), SelOpAction::Editor);
        EXPECT_EQ(choices.opType, op);
        EXPECT_FALSE(p.layout.panelShown);
    }
    EXPECT_EQ(previews, 0);
}

TEST_F(OpPanelTest, SlotChoiceClearsTheQueueHighlight) {
    OperationPanel p(settings, lib, Preview(), choices);
    // Starts with a highlighted queue line and enabled queue buttons, the state the slot choice
    // has to undo. An index of -1 means that no line is highlighted.
    MQList.lines = {{"x", true}};
    MQList.index = 0;
    p.queueButtonsEnabled = true;
    p.ChooseSlot(1);
    EXPECT_EQ(choices.pathShape, 1);
    EXPECT_EQ(MQList.index, -1);
    EXPECT_FALSE(p.queueButtonsEnabled);
    // The buttons follow the shape in the slot: the square can be profiled but offers no drilling.
    // SelectOperation does not enforce this, as other tests select a drill cycle on the same slot.
    EXPECT_TRUE(p.buttons.enabled[opOffsetOut]);
    EXPECT_FALSE(p.buttons.enabled[opDrillStd]);
    EXPECT_TRUE(ShapeSlots[1].display);
    EXPECT_THROW(p.ChooseSlot(10), MorvError);
}

TEST_F(OpPanelTest, LeadPercentSteppersMoveTheSegment) {
    OperationPanel p(settings, lib, Preview(), choices);
    p.SelectOperation(opOffsetOut);
    p.SetLeadPercent("5");
    // A coarse step is 10: 5 - 10 runs past the start of segment 1, so the leads go to 95 % of the
    // segment before it, which on the square's closed outline is segment 4.
    p.LeadPercentDown(false);
    EXPECT_EQ(p.boxes.segPct, "95");
    EXPECT_EQ(p.leadSeg, 4);
    p.SetLeadPercent("99");
    // A fine step is 1: 99 + 1 reaches the end of segment 4 and becomes 0 % of segment 1. The
    // percentage thus stays within 0 to 99.
    p.LeadPercentUp(true);
    EXPECT_EQ(p.boxes.segPct, "0");
    EXPECT_EQ(p.leadSeg, 1);
    // A typed percentage does not carry over into other segments as a step does; it is cut to the
    // highest value, 99.
    p.SetLeadPercent("150");
    EXPECT_EQ(p.boxes.segPct, "99");
}

TEST_F(OpPanelTest, PrecisionApproachProposesTheStoredValues) {
    OperationPanel p(settings, lib, Preview(), choices);
    p.SelectOperation(opDrillStd);
    p.EnableApproach(true);
    EXPECT_EQ(p.boxes.pa, (std::array<std::string, 3>{"135", "2", "25"}));
    EXPECT_TRUE(p.layout.paBoxesEnabled);
    // Switching the approach off empties the boxes as well as disabling them, so no old values
    // remain in the panel.
    p.EnableApproach(false);
    EXPECT_EQ(p.boxes.pa, (std::array<std::string, 3>{}));
    EXPECT_FALSE(p.layout.paBoxesEnabled);
    // One box already holds a value when the approach is switched on, so nothing is proposed: the
    // other two stay blank instead of taking 135 and 25. What the user typed is not mixed with
    // stored values.
    p.SetApproachValue(1, "7");
    p.EnableApproach(true);
    EXPECT_EQ(p.boxes.pa, (std::array<std::string, 3>{"", "7", ""}));
}

TEST_F(OpPanelTest, ScaleCalculatorOnThePanel) {
    OperationPanel p(settings, lib, Preview(), choices);
    p.SelectOperation(op4thAxis);
    p.LockScaleAspect(true);
    // The boxes are the axis units of one turn, the stock diameter and the wrap ratio. Two are
    // given and the third is worked out: a diameter of 50 at ratio 1 has a circumference of 50 x
    // 3.14159 = 157.0796, which is the number of units in one turn.
    p.SetScaleBox(1, "50");
    p.SetScaleBox(2, "1");
    const ScaleCalcResult r = p.CalculateScale();
    EXPECT_TRUE(r.computed);
    EXPECT_EQ(p.scale[0], "157.0796");
    EXPECT_EQ(p.boxes.scale4, "1");
    // A calculated scale locks its boxes, so that no single value can be changed away from the
    // others. ResetScale empties and reopens them.
    EXPECT_EQ(p.layout.scaleEnabled, (std::array<bool, 4>{false, false, false, false}));
    p.ResetScale();
    EXPECT_EQ(p.scale, (std::array<std::string, 3>{}));
    EXPECT_EQ(p.layout.scaleEnabled[0], true);
    EXPECT_EQ(p.layout.scaleEnabled[3], false);  // the lock stays

    // One value of three cannot determine the other two, so the calculation is refused with a
    // message and the first box stays blank.
    p.SetScaleBox(1, "50");
    const ScaleCalcResult refused = p.CalculateScale();
    EXPECT_FALSE(refused.computed);
    EXPECT_EQ(refused.flashes, 2);
    EXPECT_EQ(p.boxes.MsgPath, "Enter at least 2 of the 3 options for scaling");
    EXPECT_EQ(p.scale[0], "");
}

// Tool 0 shows the unit it is calculated and stored in from the moment it
// is chosen (its own, not the program's), and only its window changes it.
TEST_F(OpPanelTest, ToolZeroShowsItsOwnUnitFromTheStartAndFillsOnADiameter) {
    settings.SaveSetting("Tool", "T0unit", "False");  // an inch tool in a metric program
    OperationPanel p(settings, lib, Preview(), choices);
    p.SelectOperation(opOffsetOut);
    EXPECT_TRUE(p.tool.unitButtonShown);
    EXPECT_TRUE(p.tool.diaEnabled);
    EXPECT_EQ(p.tool.st.unit, "in");
    // Without a diameter there is nothing to calculate a speed from.
    EXPECT_EQ(p.tool.st.speed, "");
    p.SetToolDiameter("0.25");
    EXPECT_EQ(p.tool.st.unit, "in");
    EXPECT_NE(p.tool.st.speed, "");
    EXPECT_NE(p.tool.st.feed, "");
    // CalcShown marks a value as the user's own. This speed was worked out from the diameter, so
    // it is not marked.
    EXPECT_FALSE(p.CalcShown(tvSpeed));
    EXPECT_EQ(p.boxes.tdia, "0.25");
    // The setting alone does not change the panel; its window's OK does.
    settings.SaveSetting("Tool", "T0unit", "True");
    p.SetToolDiameter("6");
    EXPECT_EQ(p.tool.st.unit, "in");
    // The new unit has to reach both the tool frame and the boxes that the operation's check
    // reads.
    p.tool.ReloadToolUnit();
    EXPECT_EQ(p.tool.st.unit, "mm");
    EXPECT_EQ(p.boxes.toolUnit, "mm");
}

// Choosing how the leads are cut refreshes the preview with it: leads cut
// at the safe height need room only where the tool comes down.
TEST_F(OpPanelTest, TheLeadStrategyIsPreviewed) {
    OperationPanel p(settings, lib, Preview(), choices);
    p.SelectOperation(opOffsetIn);
    for (int strategy : {0, 1, 2}) {
        const int start = previews;
        p.SetStrategy(strategy);
        EXPECT_EQ(previews, start + 1) << strategy;
        EXPECT_EQ(p.boxes.strategy, strategy);
    }
    EXPECT_THROW(p.SetStrategy(3), MorvError);
    // The refused value is turned down before it is stored, so the strategy is still the last one
    // the loop set.
    EXPECT_EQ(p.strategy, 2);
}

// A keystroke in a box changes the value at once; the preview (with its lead
// search) waits for the value's commit, or for any handler that refreshes,
// the queue's values among them: they are never written unchecked.
TEST_F(OpPanelTest, TypedValuesWaitForTheirCommitToBePreviewed) {
    OperationPanel p(settings, lib, Preview(), choices);
    p.SelectOperation(opOffsetOut);
    const int start = previews;
    EXPECT_EQ(p.boxes.MsgPath, "Enter a depth to cut the shape");
    // Includes the half-typed "0.", the kind of text that would give a passing error or a needless
    // lead search if each key were previewed.
    for (const char* keys : {"0", "0.", "0.5"}) p.Typing([&] { p.SetToolDiameter(keys); });
    p.Typing([&] { p.SetOperationValue(0, "3"); });
    p.Typing([&] { p.SetOperationValue(1, "1"); });
    p.Typing([&] { p.SetToolValue(tvFeed, "123"); });
    EXPECT_EQ(previews, start);
    // The panel's own count of refreshes is compared as well as the previews recorded by the
    // fixture, so a refresh that did not reach the preview would show too.
    EXPECT_EQ(p.Refreshes(), start);
    EXPECT_TRUE(p.RefreshPending());
    // The values are the typed ones, speeds and feeds worked out on them.
    EXPECT_EQ(p.tool.st.diameter, "0.5");
    EXPECT_EQ(p.tool.st.feed, "123");
    EXPECT_TRUE(p.CalcShown(tvFeed));
    EXPECT_NE(p.tool.st.speed, "");
    EXPECT_EQ(p.boxes.MsgPath, "Enter a depth to cut the shape") << "not checked before the commit";
    p.Commit();
    EXPECT_EQ(previews, start + 1);
    EXPECT_FALSE(p.RefreshPending());
    EXPECT_EQ(p.boxes.MsgPath, "");
    EXPECT_EQ(p.boxes.tdia, "0.5");
    p.Commit();
    EXPECT_EQ(previews, start + 1) << "nothing waits";

    // A button while a value waits: one preview, on the typed value.
    p.Typing([&] { p.SetOperationValue(1, ""); });
    // The button's own refresh takes the waiting value along and clears the wait; a commit
    // followed by the button's refresh would have made two previews.
    p.NextLeadSegment();
    EXPECT_EQ(previews, start + 2);
    EXPECT_EQ(p.boxes.MsgPath, "Enter a step value for the max depth of each pass");
    // The queue's values check what was typed.
    p.Typing([&] { p.SetOperationValue(1, "1"); });
    p.Typing([&] { p.SetOperationValue(0, ""); });
    // Values() runs the waiting refresh before it hands anything out. Two boxes were typed in, but
    // they share the one preview: the count goes from start + 2 to start + 3.
    EXPECT_EQ(p.Values().op.MsgPath, "Enter a depth to cut the shape");
    EXPECT_EQ(previews, start + 3);
}

// Where the preview moves the leads (no room at the segment chosen), the
// panel's segment and percentage say where they went and its status line
// why, at once; the next refresh finds them where the panel says.
TEST_F(OpPanelTest, LeadsMovedByThePreviewShowOnThePanel) {
    // A 40 mm square with a V-notch 10 deep and 4 wide in its top side.
    ShapeSlot& s = ShapeSlots[1];
    // Replaces the fixture's square, so the segment count has to be set along with the chain.
    // Segments count from 1; the notch sides are numbers 4 and 5, and a tool of 6 mm does not go
    // into a notch 4 mm wide.
    s.nsegs = 7;
    s.grp = {test::Chain({Line(0, 0, 40, 0), Line(40, 0, 40, 40), Line(40, 40, 22, 40), Line(22, 40, 20, 30),
                          Line(20, 30, 18, 40), Line(18, 40, 0, 40), Line(0, 40, 0, 0)},
                         true)};
    OperationPanel p(settings, lib, Preview(), choices);
    p.SelectOperation(opOffsetOut);
    p.SetOperationValue(0, "3");
    p.SetOperationValue(1, "1");
    p.SetToolDiameter("6");
    ASSERT_EQ(p.boxes.MsgPath, "");
    ASSERT_EQ(p.leadNotice, "") << "leads at segment 1, 50 %";
    // Counts the moves, so that the loop cannot pass without having entered the part that checks
    // moved leads.
    int moves = 0;
    for (int32_t chosen = 1; chosen <= 7; ++chosen) {
        // The segment is assigned directly and the percentage through its handler. The batch makes
        // one refresh of both, so no preview sees the new segment with the percentage of the last
        // round.
        p.Batch([&] {
            p.leadSeg = chosen;
            p.SetLeadPercent("50");
        });
        if (p.leadNotice.empty()) {
            EXPECT_EQ(p.leadSeg, chosen);
            EXPECT_EQ(p.boxes.segPct, "50");
            continue;
        }
        ++moves;
        // Copied, because the refresh further down clears the panel's notice.
        const std::string notice = p.leadNotice;
        const std::string said = "The leads do not fit beside the shape at segment " + std::to_string(chosen) +
                                 ": they were moved to segment " + std::to_string(p.leadSeg) + " at " +
                                 p.boxes.segPct + " %.";
        // Compares just the beginning, as the notice may go on with the reason for the move.
        EXPECT_EQ(notice.substr(0, said.size()), said);
        EXPECT_NE(p.leadSeg, chosen);
        EXPECT_EQ(p.StatusText(), notice);
        EXPECT_EQ(p.boxes.MsgPath, "") << "the operation can be queued where the leads went";
        EXPECT_EQ(p.LeadSegmentText(), std::to_string(p.leadSeg) + " of 7");
        // What is queued is where they went; there they fit as chosen.
        const QueuePanel v = p.Values();
        EXPECT_EQ(v.op.seg, std::to_string(p.leadSeg));
        EXPECT_EQ(v.op.segPct, p.boxes.segPct);
        const int32_t went = p.leadSeg;
        const std::string pct = p.boxes.segPct;
        // Any handler that refreshes would do. An empty stock allowance already counts as 0, so
        // this runs the preview again on the same geometry, and leads that now fit must neither
        // move nor bring back the notice.
        p.SetStockLeave("0");
        EXPECT_EQ(p.leadNotice, "");
        EXPECT_EQ(p.StatusText(), "");
        EXPECT_EQ(p.leadSeg, went);
        EXPECT_EQ(p.boxes.segPct, pct);
    }
    EXPECT_GT(moves, 0) << "the notch leaves no room at some segment";
}

TEST_F(OpPanelTest, UserValuesStayAcrossAToolChangeAndCalcPutsTheValueBack) {
    lib.Add(Tool(3, ttEndmill, "six mm"));
    lib.Add(Tool(4, ttEndmill, "other"));
    OperationPanel p(settings, lib, Preview(), choices);
    p.SelectOperation(opOffsetOut);
    ASSERT_EQ(p.tool.items.size(), 3u);
    // Item 0 of the list is tool 0, so the library's tools start at item 1.
    p.ChooseTool(p.tool.items[1]);
    EXPECT_EQ(p.tool.st.diameter, "6");
    EXPECT_EQ(p.tool.st.description, "six mm");
    EXPECT_FALSE(p.tool.diaEnabled);
    // The feed calculated for the first tool serves below as the one expected for the second,
    // since the two are made alike except for number and description.
    const std::string calcFeed = p.tool.st.feed;
    p.SetToolValue(tvFeed, "123");
    EXPECT_TRUE(p.CalcShown(tvFeed));
    // The marked feed survives the change of tool. Recalculating it is what drops the user's value
    // and its mark and brings the calculated one back.
    p.ChooseTool(p.tool.items[2]);
    EXPECT_EQ(p.tool.st.feed, "123");
    EXPECT_TRUE(p.CalcShown(tvFeed));
    p.RecalculateToolValue(tvFeed);
    EXPECT_FALSE(p.CalcShown(tvFeed));
    EXPECT_EQ(p.tool.st.feed, calcFeed);
    // A typed value equal to the calculated one is not the user's.
    p.SetToolValue(tvSpeed, p.tool.st.speed);
    EXPECT_FALSE(p.CalcShown(tvSpeed));
    // Steps mark a user value.
    p.SetToolValue(tvSpeed, "1000");
    // A step up from 1000 adds 100 and leaves the speed marked, so a later change of tool would
    // treat it like a typed value.
    p.StepToolValue(tvSpeed, true);
    EXPECT_EQ(p.tool.st.speed, "1100");
    EXPECT_TRUE(p.CalcShown(tvSpeed));
}

// In a drill cycle the typed plunge is kept as it stands but does not get the mark that a typed
// feed or speed gets in a profile.
TEST_F(OpPanelTest, PlungeOfDrillingNeitherMarksNorRecalculates) {
    OperationPanel p(settings, lib, Preview(), choices);
    p.SelectOperation(opDrillPeck);
    p.SetToolValue(tvPlunge, "77");
    EXPECT_FALSE(p.CalcShown(tvPlunge));
    EXPECT_EQ(p.tool.st.plunge, "77");
}

// A peck drilling entry on shape 1 with tool 9. It is built anew on each call, so a test can load
// one copy and compare it with another to see whether loading changed anything. The values differ
// from the panel's starting ones, so a field that is not loaded shows.
MQEntry DrillEntry() {
    MQEntry e = test::QueueEntry(opDrillPeck, 1, 9);
    e.depth = 1.5;
    e.retract = 2;
    e.step = 0.5;
    e.PAenable = true;
    e.PAangle = 120;
    e.PAdist = 3;
    e.PAfeed = 40;
    e.liloseg = 2.5;  // halves go to the even number
    e.lilopos = 30;
    e.milltype = 1;
    e.lilocompstrat = 1;
    e.multistrat = 1;
    e.stockleave = 0.1;
    // tool 9 is not in the library
    e.ToolDesc = "my drill";
    e.tmetric = false;
    e.tooldia = 0.125;
    e.speed = 1200;
    e.feed = 8;
    e.Plunge = 4;
    e.Flood = true;
    return e;
}

TEST_F(OpPanelTest, ReEditLoadsADrillEntryIntoThePanelInUpdateMode) {
    OperationPanel p(settings, lib, Preview(), choices);
    MQ[0] = DrillEntry();
    MQList.lines = {{"line", true}};
    MQList.index = 0;
    // The arguments are the mouse button (1 is the left), the state of the modifier keys, the
    // queue and the highlighted row.
    ASSERT_EQ(p.EditQueueEntry(1, 0, MQ, 0), EditAction::Panel);
    // Loading writes many boxes but is batched into one preview, so no half-loaded operation is
    // checked.
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(choices.opType, opDrillPeck);
    EXPECT_EQ(choices.pathShape, 1);
    // The caption marks update mode, in which the next add replaces the highlighted entry instead
    // of appending one.
    EXPECT_EQ(p.layout.addCaption, kUpdateCaption);
    EXPECT_TRUE(p.layout.panelShown);
    EXPECT_EQ(p.boxes.opinput[0], "1.5");
    EXPECT_EQ(p.boxes.opinput[1], "2");
    EXPECT_EQ(p.boxes.opinput[2], "0.5");
    EXPECT_TRUE(p.boxes.paEnabled);
    EXPECT_EQ(p.boxes.pa, (std::array<std::string, 3>{"120", "3", "40"}));
    // The stored 2.5 becomes segment 2; a stored 3.5 would become 4.
    EXPECT_EQ(p.leadSeg, 2);
    EXPECT_EQ(p.boxes.segPct, "30");
    EXPECT_EQ(p.millType, 1);
    EXPECT_EQ(p.strategy, 1);
    EXPECT_EQ(p.sequence, 1);
    EXPECT_EQ(p.boxes.leave, "0.1");
    // The tool is gone: tool 0 with the entry's own unit and diameter.
    EXPECT_EQ(p.tool.st.tool, "0");
    EXPECT_EQ(p.tool.st.unit, "in");
    EXPECT_EQ(p.tool.st.diameter, "0.125");
    EXPECT_EQ(p.tool.st.description, "my drill");
    // The speed and feed are the entry's own and are not calculated again from the diameter, as an
    // edit must not change what was queued.
    EXPECT_EQ(p.tool.st.speed, "1200");
    EXPECT_EQ(p.tool.st.feed, "8");
    EXPECT_TRUE(p.flood);
    EXPECT_FALSE(p.mist);
    EXPECT_EQ(MQ[0], DrillEntry());  // the entry itself is not changed
}

TEST_F(OpPanelTest, ReEditOfARotaryEntryLocksTheScaleBoxes) {
    OperationPanel p(settings, lib, Preview(), choices);
    MQEntry e = test::QueueEntry(op4thAxis, 1);
    e.scaleaxisunits = 360;
    e.scalestockdia = 50;
    // The ratio belongs to the other two values: a stock diameter of 50 has a circumference of
    // 157.08, and 157.08 / 360 units is 0.4363.
    e.scaleratio1 = 0.4363;
    e.scaleratio2 = 0.4363;
    p.LoadEntry(e);
    EXPECT_EQ(p.scale, (std::array<std::string, 3>{"360", "50", "0.4363"}));
    EXPECT_EQ(p.boxes.scale4, "0.4363");
    // The three boxes that depend on each other are locked as after a calculation. The aspect
    // ratio stays open unless the entry locks it, which the second load checks.
    EXPECT_EQ(p.layout.scaleEnabled, (std::array<bool, 4>{false, false, false, true}));
    e.ScaleLockAspect = true;
    p.ClearHidePanel();
    p.LoadEntry(e);
    EXPECT_FALSE(p.layout.scaleEnabled[3]);
    EXPECT_TRUE(p.lockAspect);
}

TEST_F(OpPanelTest, EditGesturesAndGuards) {
    OperationPanel p(settings, lib, Preview(), choices);
    MQ[0] = DrillEntry();
    EXPECT_EQ(p.EditQueueEntry(2, 0, MQ, 0), EditAction::Nothing);     // right button
    EXPECT_EQ(p.EditQueueEntry(1, 0, MQ, -1), EditAction::Nothing);    // nothing highlighted
    // The modifier bits are 1 for Shift, 2 for Ctrl and 4 for Alt. Ctrl and Alt together unlock
    // even with no line highlighted, while either of them alone edits as usual.
    EXPECT_EQ(p.EditQueueEntry(1, 2 | 4 | 1, MQ, -1), EditAction::Unlocked);  // Shift too
    EXPECT_FALSE(p.layout.panelShown);
    EXPECT_EQ(previews, 0);
    EXPECT_EQ(p.EditQueueEntry(1, 2, MQ, 0), EditAction::Panel);       // Ctrl alone: normal
    MQ[1].selop = opGearCut;
    MQ[1].pshape = 3;
    // An entry of an editor type opens no panel, but its type and shape are still stored in
    // choices for the editor.
    EXPECT_EQ(p.EditQueueEntry(1, 4, MQ, 1), EditAction::Editor);      // Alt alone: normal
    EXPECT_EQ(choices.opType, opGearCut);
    EXPECT_EQ(choices.pathShape, 3);
}

TEST_F(OpPanelTest, AnEntryThatCannotBeLoadedChangesNothing) {
    OperationPanel p(settings, lib, Preview(), choices);
    p.SelectOperation(opDrillStd);
    // Opens and closes the panel once, so that there is a caption and a set of boxes that a failed
    // load could spoil.
    p.ClearHidePanel();
    const PanelLayout before = p.layout;
    const OpPanel boxes = p.boxes;
    // The plus turns each lambda into a plain function pointer; otherwise the list would have
    // elements of different types and would not compile. Each function puts one field out of
    // range, and 1e12 does not even fit a 32-bit segment number.
    for (auto bad : {+[](MQEntry& e) { e.milltype = 5; }, +[](MQEntry& e) { e.pshape = 11; },
                     +[](MQEntry& e) { e.lilocompstrat = 3; }, +[](MQEntry& e) { e.liloseg = 1e12; }}) {
        // Built again in each round, so that one bad field at a time is tested.
        MQ[0] = DrillEntry();
        bad(MQ[0]);
        EXPECT_THROW(p.EditQueueEntry(1, 0, MQ, 0), MorvError);
        EXPECT_EQ(p.layout.addCaption, kAddCaption);
        EXPECT_FALSE(p.layout.panelShown);
        EXPECT_EQ(p.layout.frameCaption, before.frameCaption);
        EXPECT_EQ(p.boxes.opinput, boxes.opinput);
    }
}

TEST_F(OpPanelTest, AFailureHalfWayLeavesAddModeWithThePanelClosed) {
    lib.Add(Tool(3, ttDrill, "drill"));
    OperationPanel p(settings, lib, Preview(), choices);
    MQ[0] = DrillEntry();
    // Names a tool that is in the library, so that loading gets as far as that tool's calculation.
    // The panel is partly filled by then, so it has to be closed and put back in add mode, not
    // merely left alone.
    MQ[0].toolnr = 3;
    settings.SaveSetting("Constraint", "MaxRPM", "lots");  // the tool's calculation fails
    EXPECT_THROW(p.EditQueueEntry(1, 0, MQ, 0), MorvError);
    EXPECT_EQ(p.layout.addCaption, kAddCaption);
    EXPECT_FALSE(p.layout.panelShown);
}

}  // namespace
}  // namespace morv

namespace morv {
namespace {

// The queue's window side as the main window wires it to the panel.
struct PanelQueueHost : NullQueueHost {
    // Not owned, and used below without a check: it has to be set before the queue calls the host.
    // It cannot be given at construction, because the tests create the host and the queue before
    // the panel.
    OperationPanel* panel = nullptr;
    void ClearHidePanel() override { panel->ClearHidePanel(); }
    void ProcessCAM(int) override { panel->Touch(); }
    // As the window does: the refusal stands in the panel's message label.
    void RefuseEntry(const std::string& reason) override { panel->boxes.MsgPath = reason; }
};

// Guards the round trip from panel to queue and back. An entry is added, loaded from row 0 and
// updated without a change, and must then equal the copy taken after the add; a value lost or
// rounded in either direction makes the two differ.
TEST_F(OpPanelTest, AddThenReEditThenUpdateLeavesTheEntryUnchanged) {
    lib.Add(Tool(3, ttEndmill, "six mm"));
    ScriptedMessageBox box;
    PanelQueueHost host;
    MachineQueue queue(host, settings, box, choices);
    OperationPanel p(settings, lib, Preview(), choices);
    host.panel = &p;

    struct Setup {
        int op;
        std::function<void(OperationPanel&)> fill;
    };
    // One setup each for a profile, a drill cycle and a rotary wrap, which between them use a
    // library tool and tool 0, the leads, the approach and the scale.
    const Setup setups[] = {
        {opOffsetOut,
         [](OperationPanel& q) {
             q.ChooseTool(q.tool.items[1]);
             q.SetOperationValue(0, "3");
             q.SetOperationValue(1, "1.25");
             q.SetOperationValue(2, "2");  // stored as -2
             q.SetStockLeave("0.2");
             q.SetMillType(1);
             q.SetStrategy(1);
             q.LeadPercentUp(false);
             q.NextLeadSegment();
             q.SetToolValue(tvFeed, "321.5");
             q.flood = true;
         }},
        {opDrillDwell,
         [](OperationPanel& q) {
             q.SetToolDiameter("5");
             q.SetToolDescription("five");
             q.SetOperationValue(0, "4");
             q.SetOperationValue(1, "1");
             q.SetOperationValue(2, "0.5");
             q.EnableApproach(true);
             q.mist = true;
         }},
        {op4thAxis,
         [](OperationPanel& q) {
             q.SetToolDiameter("3");
             q.SetOperationValue(0, "2");
             q.SetOperationValue(1, "0.5");
             q.SetScaleBox(1, "50");
             q.SetScaleBox(2, "1");
             q.LockScaleAspect(true);
             q.CalculateScale();
             q.sequence = 1;
         }},
    };
    for (const Setup& s : setups) {
        // The queue is global, so it is emptied for each setup; the new entry is then in row 0,
        // where the checks look for it.
        MQList = QueueList{};
        ResetQueue(MQ);
        ASSERT_EQ(p.SelectOperation(s.op), SelOpAction::Panel);
        s.fill(p);
        ASSERT_EQ(p.boxes.MsgPath, "") << s.op;
        ASSERT_TRUE(queue.AddToQueue(p.Values())) << s.op;
        EXPECT_FALSE(p.layout.panelShown);
        // A copy and not a reference, as the update overwrites MQ[0].
        const MQEntry added = MQ[0];
        EXPECT_EQ(added.selop, s.op);

        MQList.index = 0;
        ASSERT_EQ(p.EditQueueEntry(1, 0, MQ, 0), EditAction::Panel);
        EXPECT_EQ(p.boxes.MsgPath, "") << s.op;
        ASSERT_TRUE(queue.AddToQueue(p.Values())) << s.op;
        EXPECT_EQ(MQ[0], added) << s.op;
        // Still one line: the update replaced the highlighted entry. A second line would mean that
        // it had been appended.
        EXPECT_EQ(MQList.lines.size(), 1u);
        EXPECT_EQ(p.layout.addCaption, kAddCaption);
    }
}

// A plasma, laser or water-jet machine cuts at the top of the work: its
// profile's boxes are the feed and the kerf, and it has no tool frame whose
// values could be asked for.
TEST_F(OpPanelTest, OnACutterAProfileIsItsFeedAndKerfInOnePassAtTheTop) {
    settings.SaveSetting("Constraint", "EquipType", "1");
    lib.Add(Tool(3, ttEndmill, "six mm"));
    ScriptedMessageBox box;
    PanelQueueHost host;
    MachineQueue queue(host, settings, box, choices);
    OperationPanel p(settings, lib, Preview(), choices);
    host.panel = &p;
    for (const bool metric : {true, false}) {
        // Switched while the panel exists; the following selection has to take up the new unit,
        // which the entry's tmetric shows below.
        settings.SaveSetting("Options", "Metric", metric ? "True" : "False");
        MQList = QueueList{};
        ResetQueue(MQ);
        ASSERT_EQ(p.SelectOperation(opOffsetOut), SelOpAction::Panel);
        // The check reports the first problem it finds, so the messages lead from box to box: the
        // feed first, then the kerf, then nothing.
        EXPECT_EQ(p.boxes.MsgPath, "Enter a feed rate for the tool to pass through the material");
        p.SetOperationValue(0, "200");
        EXPECT_EQ(p.boxes.MsgPath, "Enter the diameter of the kerf");
        p.SetOperationValue(1, "-1");
        // The kerf is held to the rule for tool diameters, and the expected text comes from that
        // rule, so the two cannot drift apart.
        EXPECT_EQ(p.boxes.MsgPath, ToolDiameterProblem(-1));
        p.SetOperationValue(1, "1.5");
        ASSERT_EQ(p.boxes.MsgPath, "") << metric;
        ASSERT_TRUE(queue.AddToQueue(p.Values())) << metric;
        const MQEntry added = MQ[0];
        EXPECT_DOUBLE_EQ(added.feed, 200);
        // There is no box for a plunge rate on a cutter, so the entry takes the feed for it.
        EXPECT_DOUBLE_EQ(added.Plunge, 200);
        EXPECT_DOUBLE_EQ(added.tooldia, 1.5);
        EXPECT_EQ(added.tmetric, metric) << "the kerf is in the program's unit";
        EXPECT_DOUBLE_EQ(added.depth, 0);
        EXPECT_DOUBLE_EQ(added.step, 0);
        EXPECT_DOUBLE_EQ(added.ztop, 0);
        // The library holds tool 3, but the entry must not pick up any tool.
        EXPECT_EQ(added.toolnr, 0);
        EXPECT_EQ(added.ToolDesc, "");

        // Shown again as it was typed, and unchanged by an unchanged Update.
        MQList.index = 0;
        ASSERT_EQ(p.EditQueueEntry(1, 0, MQ, 0), EditAction::Panel);
        EXPECT_EQ(p.boxes.opinput[0], "200");
        EXPECT_EQ(p.boxes.opinput[1], "1.5");
        ASSERT_TRUE(queue.AddToQueue(p.Values()));
        EXPECT_EQ(MQ[0], added);

        // One pass at the top, compensated by the kerf, at the feed typed.
        const GcodeResult result = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_NE(result.program.find("G01 Z.0000 F200.0"), std::string::npos) << result.program;
        // No negative Z anywhere in the program, so the cutter never goes below the top of the
        // work.
        EXPECT_EQ(result.program.find("Z-"), std::string::npos) << result.program;
    }
}

}  // namespace
}  // namespace morv

namespace morv {
namespace {

// Every numeric box of the panel once: a text that is not a number is
// refused naming the box, "1,5" is read as 1.5, and an empty box is refused
// by the operation's own check where it has one.
TEST_F(OpPanelTest, EveryNumericBoxRefusesTextThatIsNotANumber) {
    ScriptedMessageBox box;
    PanelQueueHost host;
    MachineQueue queue(host, settings, box, choices);
    OperationPanel p(settings, lib, Preview(), choices);
    host.panel = &p;

    using Fill = std::function<void(OperationPanel&)>;
    // These fills give the least that lets their operation pass its check, so that a refusal seen
    // later comes from the box under test.
    const Fill profile = [](OperationPanel& q) {
        q.SetToolDiameter("6");
        q.SetOperationValue(0, "3");
        q.SetOperationValue(1, "1");
    };
    // Shared by three drill cycles: the third box is the dwell time or the peck step, and standard
    // drilling does not show it.
    const Fill drill = [](OperationPanel& q) {
        q.SetToolDiameter("5");
        q.SetOperationValue(0, "4");
        q.SetOperationValue(1, "1");
        q.SetOperationValue(2, "2");
        q.EnableApproach(true);
    };
    const Fill rotary = [](OperationPanel& q) {
        q.SetToolDiameter("3");
        q.SetOperationValue(0, "2");
        q.SetOperationValue(1, "0.5");
        q.SetScaleBox(1, "50");
        q.SetScaleBox(2, "1");
        // Works out the axis units, the third value, from the diameter and the ratio.
        q.CalculateScale();
    };
    const Fill indexed = [](OperationPanel& q) {
        q.SetToolDiameter("3");
        for (int i = 0; i < 5; ++i) q.SetOperationValue(i, "4");
    };
    // These helpers make a setter for one box. The index is captured by value, because the
    // helper's parameter is gone by the time the setter runs.
    auto input = [](int i) { return [i](OperationPanel& q, const std::string& t) { q.SetOperationValue(i, t); }; };
    auto pa = [](int i) { return [i](OperationPanel& q, const std::string& t) { q.SetApproachValue(i, t); }; };
    auto scale = [](int i) { return [i](OperationPanel& q, const std::string& t) { q.SetScaleBox(i, t); }; };
    auto value = [](ToolValue w) { return [w](OperationPanel& q, const std::string& t) { q.SetToolValue(w, t); }; };
    // One box of one operation: how to reach it on the panel, which field of the entry it ends up
    // in and which refusals it gives. An empty refusal means that the text is accepted.
    struct Box {
        int op;
        // A reference, so the fills above have to outlive the table.
        const Fill& fill;
        std::string caption;
        std::function<void(OperationPanel&, const std::string&)> set;
        std::function<double(const MQEntry&)> field;
        std::string emptyRefusal;  // "" when an empty box is taken as 0
        // For boxes where 1.5 is a number but not a usable value, such as a count of occurrences.
        std::string oneAndAHalfRefusal = "";
        // What the program refuses of an empty box taken as 0, when the add
        // asks it.
        std::string emptyWriterRefusal = "";
    };
    // The fields of an entry change meaning with its operation: scalestockdia and the two ratios
    // hold the scale of a rotary wrap, but the number of occurrences, the start angle and the
    // degrees of an indexed line. The empty axis units are the case where the panel agrees and the
    // add refuses.
    const Box boxes[] = {
        {opOffsetOut, profile, "Full Depth", input(0), [](const MQEntry& e) { return e.depth; },
         "Enter a depth to cut the shape"},
        {opOffsetOut, profile, "Z axis Step", input(1), [](const MQEntry& e) { return e.step; },
         "Enter a step value for the max depth of each pass"},
        {opOffsetOut, profile, "Z Mat Top", input(2), [](const MQEntry& e) { return e.ztop; }, ""},
        {opOffsetOut, profile, "Stock to leave", [](OperationPanel& q, const std::string& t) { q.SetStockLeave(t); },
         [](const MQEntry& e) { return e.stockleave; }, ""},
        {opOffsetOut, profile, "Diameter", [](OperationPanel& q, const std::string& t) { q.SetToolDiameter(t); },
         [](const MQEntry& e) { return e.tooldia; }, "Select a tool or enter a diameter for tool 0"},
        // 1.5 rpm gives no feed.
        {opOffsetOut, profile, "Speed", value(tvSpeed), [](const MQEntry& e) { return e.speed; },
         "Enter a spindle speed", "Feed rate must be greater than zero"},
        {opOffsetOut, profile, "Feed", value(tvFeed), [](const MQEntry& e) { return e.feed; },
         "Enter a feed rate for the tool to pass through the material"},
        {opOffsetOut, profile, "Plunge", value(tvPlunge), [](const MQEntry& e) { return e.Plunge; },
         "Enter a plunge rate for the tool to plunge into the material"},
        {opDrillStd, drill, "Retract", input(1), [](const MQEntry& e) { return e.retract; },
         "Enter a retract height for the tool after each hole"},
        {opDrillDwell, drill, "Dwell Time", input(2), [](const MQEntry& e) { return e.time; },
         "Enter a dwell time in seconds for the tool to pause before retracting"},
        {opDrillPeck, drill, "Peck Step", input(2), [](const MQEntry& e) { return e.step; },
         "Enter a peck value for depth before clearing"},
        {opDrillStd, drill, "Precision Approach Angle", pa(0), [](const MQEntry& e) { return e.PAangle; },
         "Enter precision approach angle from 0 to 359 degrees"},
        {opDrillStd, drill, "Precision Approach Distance", pa(1), [](const MQEntry& e) { return e.PAdist; },
         "Enter the precision approach distance > 0"},
        {opDrillStd, drill, "Precision Approach Feed", pa(2), [](const MQEntry& e) { return e.PAfeed; },
         "Enter the precision approach feed > 0"},
        {op4thAxis, rotary, "Axis units in 360", scale(0), [](const MQEntry& e) { return e.scaleaxisunits; }, "", "",
         "The units of one turn of the rotary axis must not be 0"},
        {op4thAxis, rotary, "A-axis stock dia.", scale(1), [](const MQEntry& e) { return e.scalestockdia; }, ""},
        {op4thAxis, rotary, "Wrap axis ratio", scale(2), [](const MQEntry& e) { return e.scaleratio1; }, ""},
        {op4thAxis, rotary, "Aspect ratio", [](OperationPanel& q, const std::string& t) { q.SetSecondScaleRatio(t); },
         [](const MQEntry& e) { return e.scaleratio2; }, "Aspect ratio must be greater than zero"},
        {opCenterLineA, indexed, "Occurence", input(2), [](const MQEntry& e) { return e.scalestockdia; },
         "Enter the nimber of occurences in entered angle", "Number of occurences must be greater than 1"},
        {opCenterLineA, indexed, "Start Angle", input(3), [](const MQEntry& e) { return e.scaleratio1; },
         "Enter the 4th axis start angle for the first occurence"},
        {opCenterLineA, indexed, "Deg/occur", input(4), [](const MQEntry& e) { return e.scaleratio2; },
         "Enter the total degrees for all occurences"},
    };
    for (const Box& b : boxes) {
        // "12abc" begins with a number and must still be refused, so a parser that stops at the
        // first wrong character would fail here.
        for (const std::string text : {"abc", "1,5", "", "12abc"}) {
            MQList = QueueList{};
            ResetQueue(MQ);
            ASSERT_EQ(p.SelectOperation(b.op), SelOpAction::Panel);
            b.fill(p);
            // Makes sure that nothing was wrong before the one box is changed.
            ASSERT_EQ(p.boxes.MsgPath, "") << b.caption;
            b.set(p, text);
            std::string refusal = b.caption + " must be a number";
            if (text == "1,5") refusal = b.oneAndAHalfRefusal;
            if (text.empty()) refusal = b.emptyRefusal;
            const QueuePanel values = p.Values();
            EXPECT_EQ(values.op.MsgPath, refusal) << b.caption << " \"" << text << "\"";
            // Called with refused values as well, to prove that the queue turns them down itself
            // and does not rely on the panel.
            const bool added = queue.AddToQueue(values);
            const std::string writerRefusal = text.empty() ? b.emptyWriterRefusal : "";
            EXPECT_EQ(added, refusal.empty() && writerRefusal.empty()) << b.caption << " \"" << text << "\"";
            if (!writerRefusal.empty()) {
                // Read from the panel and not from values: that copy was taken before the add,
                // while the host writes the queue's refusal into the panel's message.
                EXPECT_EQ(p.boxes.MsgPath, writerRefusal);
            }
            if (!added) {
                EXPECT_TRUE(MQList.lines.empty()) << b.caption;
                // A refused add leaves the panel open, whereas a successful one closes it through
                // the host. Closing it here gives the next round the same start.
                p.ClearHidePanel();
            } else {
                // Both expected numbers are exact as doubles, so they can be compared without a
                // tolerance.
                EXPECT_EQ(b.field(MQ[0]), text.empty() ? 0.0 : 1.5) << b.caption << " \"" << text << "\"";
            }
        }
    }
}

}  // namespace
}  // namespace morv
