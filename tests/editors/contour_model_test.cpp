// The contour dialog's model: step plan and narration, the checks in their
// order, the tool panel, the preview, the picks and the queue entry.
#include <gtest/gtest.h>

#include <algorithm>

#include "contour_fixture.h"
#include "core/project_file.h"
#include "core/queue_list.h"
#include "editors/contour_groups.h"
#include "gcode/gcode_blocks.h"
#include "gcode/gcode_driver.h"
#include "ops/tool_input.h"
#include "toolpath/pocket_order.h"
#include "view/view_state.h"

namespace morv::test {
namespace {

using Contour = ContourFixture;

// A group without the pick numbers its drawing gives it.
Group Unpicked(Group g) {
    // The group comes in by value, so zeroing here leaves the caller's pick numbers intact and
    // later picks on Cgrp still find their chains.
    for (GroupChain& c : g)
        for (ChainElement& e : c.elements) e.pickid = 0;
    return g;
}

// All cases run through one open dialog, so each also checks that a new plan fully replaces the
// last one: after a refused input both narration lines are empty and the three numbers are back at
// 0.
TEST_F(Contour, StepPlanNarratesEachStepType) {
    struct Case {
        // Depth and step are the texts as typed, so the table also covers a decimal comma ("1,5"
        // reads as 1.5) and text that is no number.
        const char* depth;
        const char* step;
        // Type 0 takes the step as a fixed size and leaves a remainder: 1 by 0.3 gives 3 steps and
        // a final 0.1. Type 1 takes it as a maximum and rounds the count up: 1 / 0.3 gives 4 steps
        // of 0.25. Type 2 takes it as the count itself: 3 steps of 0.3333, rounded to four
        // decimals.
        int type;
        const char* line0;
        const char* line1;
        double nsteps, size, final;
    };
    const Case cases[] = {
        {"1", "0.3", 0, "3 steps of 0.3", "Final step of 0.1", 3, 0.3, 0.1},
        {"1", "0.25", 0, "4 steps of 0.25", "", 4, 0.25, 0},
        {"1", "0.3", 1, "4 equal steps of 0.25", "", 4, 0.25, 0},
        {"1", "3", 2, "3 equal steps of 0.3333", "", 3, 0.3333, 0},
        {"0.5", "2", 0, "0 steps of 2", "Final step of 0.5", 0, 2, 0.5},
        {"1,5", "0,5", 0, "3 steps of 0.5", "", 3, 0.5, 0},
        // No plan: refused or missing numbers, and nothing to divide by.
        {"1", "2.5", 2, "", "", 0, 0, 0},
        {"0", "0.3", 0, "", "", 0, 0, 0},
        {"1", "-1", 0, "", "", 0, 0, 0},
        {"abc", "0.3", 1, "", "", 0, 0, 0},
        {"0.00001", "1", 1, "", "", 0, 0, 0},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.depth) + " / " + c.step + " type " + std::to_string(c.type));
        // The type has to be set before the step, because choosing a type empties the step box; in
        // the other order the plan would be built without a step.
        model.SetStepType(c.type);
        model.SetOperationValue(0, c.depth);
        model.SetOperationValue(1, c.step);
        EXPECT_EQ(model.st.narration[0], c.line0);
        EXPECT_EQ(model.st.narration[1], c.line1);
        EXPECT_DOUBLE_EQ(model.st.CLnsteps, c.nsteps);
        EXPECT_DOUBLE_EQ(model.st.CLstepsize, c.size);
        // A plain 1 - 3 * 0.3 in doubles misses 0.1 by more than EXPECT_DOUBLE_EQ tolerates (four
        // units in the last place), so the final step has to come out more exact than that
        // subtraction.
        EXPECT_DOUBLE_EQ(model.st.CLfinalstep, c.final);
    }
}

// The step means a length in types 0 and 1 but a count in type 2, so a number carried over could
// be misread. With the box empty the plan disappears too, and since the depth is still valid the
// step's message is the first to show.
TEST_F(Contour, StepTypeChoiceEmptiesTheStep) {
    Open();
    model.SetStepType(1);
    EXPECT_EQ(model.st.opinput[1], "");
    EXPECT_EQ(model.st.narration[0], "");
    EXPECT_EQ(model.st.msgPath, "Enter a step value for the max depth of each pass");
}

TEST_F(Contour, ChecksRunInOrderAndTheFirstMessageStands) {
    Open();
    // Ramping has to be on for the table's last entry: with it off the ramp distance is not
    // checked and its message could not appear.
    model.EnableRamp(true);  // shortest chain is still 0: ramp distance 0
    struct Breaker {
        std::function<void()> breakIt;
        const char* message;
    };
    // The entries stand in the order the model checks them: the three operation boxes, then the
    // tool panel, then the ramp. A check added to or moved in the model needs its entry at the
    // same place here.
    const std::vector<Breaker> order = {
        {[&] { model.SetOperationValue(0, ""); }, "Enter a depth to cut the shape"},
        {[&] { model.SetOperationValue(1, ""); }, "Enter a step value for the max depth of each pass"},
        {[&] { model.SetOperationValue(2, ""); }, "Enter a Z height for the top the material. Normally this is zero."},
        {[&] { model.SetToolDiameter(""); }, "Select a tool or enter a diameter for tool 0"},
        {[&] { model.SetToolValue(tvSpeed, ""); }, "Enter a spindle speed"},
        {[&] { model.SetToolValue(tvFeed, ""); }, "Enter a feed rate for the tool to pass through the material"},
        {[&] { model.SetToolValue(tvPlunge, ""); }, "Enter a plunge rate for the tool to plunge into the material"},
        {[&] { model.SetRampDistance(""); },
         "Enter a distance that the tool will ramp into the material per step"},
    };
    // Breaking checks i..7 together shows the message of check i.
    for (std::size_t i = order.size(); i-- > 0;) {
        // Nothing is repaired between rounds, so the walk has to go from the last check to the
        // first. After round 4, for instance, speed, feed, plunge and ramp distance are all empty
        // and the speed message must win; walking upwards, the depth message would hide all the
        // others.
        order[i].breakIt();
        EXPECT_EQ(model.st.msgPath, order[i].message) << "check " << i;
    }
}

TEST_F(Contour, ChecksRefuseBadValues) {
    struct Case {
        // The model is a parameter, not a capture, because each case acts on a model of its own.
        std::function<void(ContourModel&)> set;
        const char* message;
    };
    // Several values sit right on a limit. A material top of 1 equals the SafeZ of 1 saved by the
    // fixture, so equality is already refused; a depth of 0.00001 is positive but under the
    // smallest cut of 0.0001. "1 mm" and "12x" show that a number followed by other text is
    // refused and not read as far as it goes.
    const Case cases[] = {
        {[](ContourModel& m) { m.SetOperationValue(0, "-1"); },
         "Enter a depth as a positive number representing depth below material top"},
        {[](ContourModel& m) { m.SetOperationValue(1, "0"); },
         "Step must be greater than zero representing Z movement per pass"},
        {[](ContourModel& m) {
             // The type comes first because choosing it empties the step; 2.5 is then read as a
             // count of steps and refused for not being whole.
             m.SetStepType(2);
             m.SetOperationValue(1, "2.5");
         },
         "Nr. of steps must be a whole number of 1 or more"},
        {[](ContourModel& m) { m.SetOperationValue(0, "0.00001"); },
         "Full depth is too small to cut: enter at least 0.0001"},
        {[](ContourModel& m) { m.SetOperationValue(2, "1"); },
         "Top of material must be lower than configured Safe Z height in constraints."},
        {[](ContourModel& m) { m.SetToolDiameter("0"); }, "Tool diameter must be greater then 0"},
        {[](ContourModel& m) { m.SetToolValue(tvSpeed, "0"); }, "Spindle speed must be greater than zero"},
        {[](ContourModel& m) {
             m.SetToolValue(tvSpeed, "1000");
             m.SetToolValue(tvFeed, "-3");
         },
         "Feed rate must be greater than zero"},
        {[](ContourModel& m) { m.SetToolValue(tvPlunge, "0"); }, "Plunge rate must be greater than zero"},
        {[](ContourModel& m) { m.SetOperationValue(0, "1 mm"); }, "Full Depth must be a number"},
        {[](ContourModel& m) { m.SetToolValue(tvFeed, "12x"); }, "Feed must be a number"},
    };
    for (const Case& c : cases) {
        // A fresh model for each case keeps an earlier bad value from hiding the later ones, since
        // the first failing check supplies the message.
        ContourModel m{settings, lib, queue, host, choices};
        OpenOn(m);
        // The starting values must pass every check, otherwise the message below could come from
        // something other than the value under test.
        ASSERT_EQ(m.st.msgPath, "");
        c.set(m);
        EXPECT_EQ(m.st.msgPath, c.message);
    }
}

// A step of 0 is refused with a depth of 1 but accepted with a depth of 0, where there is nothing
// to divide into passes. Whoever tightens the step check has to keep this pair valid.
TEST_F(Contour, DepthZeroWithStepZeroPasses) {
    Open();
    model.SetOperationValue(0, "0");
    model.SetOperationValue(1, "0");
    EXPECT_EQ(model.checkinput1(), "");
}

TEST_F(Contour, OpeningTakesTheSlotDefaults) {
    // The defaults are written after the fixture has built the model and before Load, so they show
    // up only if Load itself reads the slot.
    ShapeSlots[3].zdepth = "2";
    ShapeSlots[3].zstep = "0.5";
    ShapeSlots[3].tdia = "3";
    model.Load(mainView);
    EXPECT_EQ(model.st.opinput, (std::array<std::string, 3>{"2", "0.5", "0"}));
    EXPECT_EQ(model.tool.st.diameter, "3");
    // Tool 0, the one whose diameter is typed by hand, heads the list; library tools follow as
    // number, two spaces and description.
    EXPECT_EQ(model.tool.items.front(), "0");
    EXPECT_EQ(Tool12(), "12  6 mm end mill");
    // The preview's lists hold the slot's chain, drawn from Cgrp.
    EXPECT_EQ(Unpicked(Cgrp), Unpicked(ShapeSlots[3].grp));
    ASSERT_NE(host.gl.Arrays(GeometryList(3)), nullptr);
    // One element for each of the square's four sides, recorded under the list of slot 3.
    EXPECT_EQ(host.gl.Arrays(GeometryList(3))->Elements(), 4u);
    EXPECT_TRUE(model.preview.autoScale);
}

// The slot's diameter (from the drawing editor's offset or the shape
// program) is in the program's units; tool 0 may be in the other unit. A
// 0.236 in tool offered as 0.236 mm was 25.4 times too small.
TEST_F(Contour, OpeningGivesTheSlotsDiameterInTheToolsUnit) {
    // Inches to millimetres multiplies by 25.4 (0.236 becomes 5.9944), the other way divides (6.35
    // becomes .25). With equal units the text passes through as it was, which is why 0.236 keeps
    // its leading zero while the converted .25 has none. Text that is no number, "x", is shown
    // unchanged.
    const struct {
        const char* programMetric;
        const char* toolMetric;
        const char* slot;
        const char* shown;
    } cases[] = {{"0", "1", "0.236", "5.9944"}, {"1", "0", "6.35", ".25"}, {"0", "0", "0.236", "0.236"},
                 {"1", "1", "6", "6"}, {"0", "1", "x", "x"}};
    for (const auto& c : cases) {
        // Both units have to be in the settings before the dialog loads, as the conversion takes
        // place on opening.
        settings.SaveSetting("Options", "Metric", c.programMetric);
        settings.SaveSetting("Tool", "T0unit", c.toolMetric);
        ShapeSlots[3].tdia = c.slot;
        RecordingContourHost fresh;
        ContourModel opened{settings, lib, queue, fresh, choices};
        opened.Load(mainView);
        EXPECT_EQ(opened.tool.st.diameter, c.shown) << c.programMetric << c.toolMetric << " " << c.slot;
    }
}

// The slot has no depth here, and depth is the first check. The top of the material still opens as
// "0", so that box needs no entry from the user.
TEST_F(Contour, OpeningWithoutDefaultsShowsTheFirstCheck) {
    model.Load(mainView);
    EXPECT_EQ(model.st.opinput[2], "0");
    EXPECT_EQ(model.st.msgPath, "Enter a depth to cut the shape");
}

TEST_F(Contour, RefreshesAreCoalescedPerTurn) {
    // A true answer from DeferRefresh makes the model put off its rebuild until Flush. The other
    // tests leave it false and can therefore read messages and geometry straight after a setter.
    host.defer = true;
    Open();
    // Counted after opening, so that rebuilds done while loading do not enter the comparison.
    const int before = model.Rebuilds();
    model.SetOperationValue(0, "2");
    model.SetOperationValue(1, "0.5");
    model.SetToolValue(tvFeed, "300");
    EXPECT_EQ(model.Rebuilds(), before);
    model.Flush();
    // The second Flush finds nothing pending and must not rebuild; the three changes above cost
    // one rebuild together.
    model.Flush();
    EXPECT_EQ(model.Rebuilds(), before + 1);
}

TEST_F(Contour, ToolPanelSteppersAndCalc) {
    Open();
    // The tests below need a calculated speed to compare with; it comes from the diameter of 6
    // entered by Open.
    ASSERT_GT(model.tool.st.calcRPM, 0);
    EXPECT_EQ(model.tool.st.speed, BoxNumberText(model.tool.st.calcRPM));
    model.SetToolValue(tvSpeed, "1000");
    EXPECT_TRUE(model.tool.CalcShown(tvSpeed));
    // A step up multiplies by 1.1 (1000, 1100, 1210) and a step down divides by it: 100 / 1.1 is
    // 90.91 after rounding to two decimals. Up and down therefore undo each other, apart from
    // rounding.
    model.StepToolValue(tvSpeed, true);
    EXPECT_EQ(model.tool.st.speed, "1100");
    model.StepToolValue(tvSpeed, true);
    EXPECT_EQ(model.tool.st.speed, "1210");
    model.SetToolValue(tvFeed, "100,0");
    model.StepToolValue(tvFeed, false);
    EXPECT_EQ(model.tool.st.feed, "90.91");
    EXPECT_TRUE(model.tool.CalcShown(tvFeed));
    model.SetToolValue(tvPlunge, "");
    // An empty box has no value to scale, so stepping it up starts at 1.
    model.StepToolValue(tvPlunge, true);
    EXPECT_EQ(model.tool.st.plunge, "1");

    // "Calc" gives the speed back to the calculation.
    model.RecalculateToolValue(tvSpeed);
    EXPECT_FALSE(model.tool.CalcShown(tvSpeed));
    EXPECT_EQ(model.tool.st.speed, BoxNumberText(model.tool.st.calcRPM));
    // Typing the calculated value back clears the user mark.
    model.SetToolValue(tvFeed, BoxNumberText(model.tool.st.calcFeed));
    EXPECT_FALSE(model.tool.CalcShown(tvFeed));
}

TEST_F(Contour, LibraryToolFillsThePanel) {
    Open();
    // The library record now owns the diameter, so its box is locked. Depth and step from Open
    // stay in place, and the calculated speed and feeds fill the rest, so no check fails.
    model.ChooseTool(Tool12());
    EXPECT_EQ(model.tool.st.diameter, "6");
    EXPECT_EQ(model.tool.st.description, "6 mm end mill");
    EXPECT_EQ(model.tool.st.unit, "mm");
    EXPECT_FALSE(model.tool.diaEnabled);
    EXPECT_EQ(model.st.msgPath, "");
}

// The number ends at the first space, so the 6 of "6 mm" is not drawn into it. Numbers of
// different lengths are covered, as is "0", which has no description behind it.
TEST(ContourToolNumber, ReadsUpToTheSeparator) {
    EXPECT_EQ(ContourToolNumber("12  6 mm end mill"), 12);
    EXPECT_EQ(ContourToolNumber("1234  big"), 1234);
    EXPECT_EQ(ContourToolNumber("255  x"), 255);
    EXPECT_EQ(ContourToolNumber("0"), 0);
}

// ---- geometry and selection ----

TEST_F(Contour, LocalShapeKeepsTheSelectedChains) {
    // Two closed chains and an open one, so that selecting the closed chains leaves something out
    // of the local shape.
    FillSlot(3, {Square(0, 0, 10), Square(20, 0, 5), Chain({Line(0, 20, 10, 20)}, false)});
    Open();
    // Source 1 is the local shape, source 0 the slot's whole shape. While chains are being chosen
    // the selection commands replace the pass settings.
    model.SetGeometrySource(1);
    EXPECT_TRUE(model.st.selectShown);
    EXPECT_FALSE(model.st.passesShown);
    // The prompt names the button by its caption.
    EXPECT_EQ(model.st.msgPath,
              "Select the chains to be included in the local shape and click \"Move Current Selection to Local "
              "Shape\"");
    model.SelectChains(csmNone);
    EXPECT_EQ(model.st.msgPath, kMakeSelection);
    EXPECT_FALSE(model.st.lockEnabled);
    model.SelectChains(csmClosed);
    EXPECT_TRUE(model.st.lockEnabled);
    // Locking cuts Cgrp down to the selected chains, clears their marks and keeps a copy in
    // savedLocal, from which the feature previews are built.
    model.LockSelection();
    ASSERT_EQ(Cgrp.size(), 2u);
    EXPECT_EQ(model.savedLocal, Cgrp);
    EXPECT_FALSE(Cgrp[0].selected);
    // The shorter square, 4 x 5 = 20, sets the limit for the ramp distance. The open line of
    // length 10 would be shorter but is no longer part of the shape.
    EXPECT_DOUBLE_EQ(model.shortChainLen, 20);
    EXPECT_EQ(model.st.maxRampDist, "20.00");
    EXPECT_TRUE(model.st.featuresShown);
    EXPECT_TRUE(model.st.featEnabled[cfRamp]);
    EXPECT_TRUE(model.st.featEnabled[cfTabs]);
    // Blue marks a feature that is available but off; one that is on turns green.
    EXPECT_EQ(model.st.featColour[cfRamp], FeatureColour::Blue);

    // Back to the slot's whole shape.
    model.SetGeometrySource(0);
    // Both sides are compared without pick numbers, because drawing Cgrp numbers its elements
    // anew.
    EXPECT_EQ(Unpicked(Cgrp), Unpicked(ShapeSlots[3].grp));
    EXPECT_FALSE(model.st.featuresShown);
}

// An outline of open chains (a drawing whose lines were not joined) allows
// ramping only; the other features say why they are off.
TEST_F(Contour, OpenChainAllowsOnlyRampingAndSaysWhy) {
    // The second chain starts where the first ends and returns to its start, so the outline looks
    // closed on screen. Each chain is judged by itself, though, and both count as open.
    FillSlot(3, {Chain({Line(0, 0, 10, 0), Line(10, 0, 10, 5)}, false), Chain({Line(10, 5, 0, 0)}, false)});
    Open();
    LocalShapeOfAll();
    EXPECT_TRUE(model.st.featEnabled[cfRamp]);
    EXPECT_EQ(model.st.featWhy[cfRamp], "");
    EXPECT_FALSE(model.st.featEnabled[cfTabs]);
    EXPECT_FALSE(model.st.featEnabled[cfOffset]);
    EXPECT_EQ(model.st.featWhy[cfTabs],
              "Tabs need closed chains only; the local shape holds 2 open chain(s) (close or join them in the "
              "drawing editor)");
    EXPECT_NE(model.st.featWhy[cfPocket], "");
}

TEST_F(Contour, PickTogglesAChainWhileChoosing) {
    FillSlot(3, {Square(0, 0, 10), Square(20, 0, 5)});
    Open();
    model.SetGeometrySource(1);
    ScriptedPicks picks;
    // The pick number is read after the source is switched, as drawing assigns it. The hit names
    // one side of the square, yet the whole chain toggles; all chains start out selected, so this
    // one goes off.
    picks.Hit(3, Cgrp[1].elements[2].pickid);
    // The scripted source ignores the position, so 50, 50 has no meaning here.
    model.PressButton(1, 0, 50, 50, picks);
    EXPECT_TRUE(Cgrp[0].selected);
    EXPECT_FALSE(Cgrp[1].selected);
    EXPECT_EQ(model.st.msgPath, "");
    // A hit on another slot toggles nothing.
    picks.Hit(4, Cgrp[0].elements[0].pickid);
    // The pick number itself is valid, so it is the slot, 4 instead of 3, that must rule the hit
    // out.
    model.PressButton(1, 0, 50, 50, picks);
    EXPECT_TRUE(Cgrp[0].selected);
}

TEST_F(Contour, DragOnEmptySpaceTogglesTheChainsInside) {
    FillSlot(3, {Square(0, 0, 10), Square(20, 0, 5)});
    Open();
    model.SetGeometrySource(1);
    model.SelectChains(csmNone);
    // With this view in a 100 x 100 window one pixel is one drawing unit and y runs upwards: the
    // drag goes from (15, 1) to (30, 10). Of the square from (20, 0) to (25, 5) only the top side
    // lies wholly inside, and one whole element is enough to toggle its chain.
    model.preview.left = 0, model.preview.right = 100, model.preview.bottom = 0, model.preview.top = 100;
    // With no hit under the pointer, the press starts a selection rectangle instead of toggling a
    // chain.
    ScriptedPicks none;
    model.PressButton(1, 0, 15, 99, none);  // drawing point (15, 1)
    // A move to the very point of the press must not start the rectangle.
    model.MovePointer(1, 0, 15, 99, 100, 100);
    EXPECT_FALSE(model.preview.marquee.active);  // no move yet
    model.MovePointer(1, 0, 30, 90, 100, 100);
    EXPECT_TRUE(model.preview.marquee.active);
    model.ReleaseButton(1, 0, 30, 90);
    EXPECT_FALSE(Cgrp[0].selected);
    EXPECT_TRUE(Cgrp[1].selected);
    EXPECT_TRUE(model.st.lockEnabled);
}

TEST_F(Contour, ReversingAPickedChainNeedsTheArrows) {
    Open();
    LocalShapeOfAll();
    const Group before = Cgrp;
    ScriptedPicks picks;
    picks.Hit(3, Cgrp[0].elements[0].pickid);
    model.PressButton(1, 0, 1, 1, picks);
    EXPECT_EQ(Cgrp, before);
    // Once the local shape is locked, a pick reverses a chain instead of selecting it, and only
    // while the direction arrows are shown; with them hidden the press above left the group as it
    // was.
    model.ToggleView(ContourView::Direction);
    ASSERT_TRUE(model.preview.arrows);
    model.PressButton(1, 0, 1, 1, picks);
    EXPECT_EQ(Cgrp[0].elements.front().p1, before[0].elements.back().p2);
    // The reversed chain is the local shape the preview starts from.
    EXPECT_EQ(Unpicked(model.savedLocal), Unpicked(Cgrp));
    EXPECT_EQ(model.st.msgPath, "");
}

TEST_F(Contour, ZoomAndPanDrags) {
    Open();
    ScriptedPicks none;
    model.preview.scale = 10;
    model.PressButton(1, 1, 10, 10, none);
    // One move downwards multiplies the scale by 1.02, one upwards by 0.98, whether it covers 40
    // pixels or 30.
    model.MovePointer(1, 1, 10, 50, 100, 100);
    EXPECT_DOUBLE_EQ(model.preview.scale, 10.2);
    // Direction is measured from the previous move, not from the press: y 20 is still below the
    // starting 10, but coming from 50 it counts as upwards.
    model.MovePointer(1, 1, 10, 20, 100, 100);
    EXPECT_DOUBLE_EQ(model.preview.scale, 10.2 * 0.98);
    // Zooming by hand has to switch the automatic fit off, or the next fit would undo it.
    EXPECT_FALSE(model.preview.autoScale);
    model.ReleaseButton(1, 1, 10, 20);
    model.PressButton(2, 0, 10, 10, none);
    // The pointer goes 3 right and 2 up, and the pan follows with 5 units per pixel: 15 and -10.
    model.MovePointer(2, 0, 13, 8, 100, 100);
    EXPECT_DOUBLE_EQ(model.preview.panX, 15);
    EXPECT_DOUBLE_EQ(model.preview.panY, -10);
    model.EnableAutoScale();
    EXPECT_TRUE(model.preview.autoScale);
}

// The preview opens showing what the main view shows, fitted to its slot;
// the view buttons then flip the preview's own switches.
TEST_F(Contour, ThePreviewStartsWithTheMainViewsSwitchesAndTheButtonsFlipItsOwn) {
    mainView.grid = mainView.cline = mainView.shapeBox = true;  // its arrows off
    // Differs on purpose from what the preview must show: the fit is the one switch here that is
    // not taken over from the main view.
    mainView.autoScale = false;
    Open();
    // A reference, so the checks after the toggles see the preview's current switches.
    const ViewState& p = model.preview;
    EXPECT_TRUE(p.grid && p.cline && p.shapeBox);
    EXPECT_FALSE(p.axis || p.arrows || p.chainNr || p.segNr);
    EXPECT_TRUE(p.autoScale);
    for (ContourView v :
         {ContourView::Axis, ContourView::Grid, ContourView::ChainNrs, ContourView::SegNrs, ContourView::Direction})
        model.ToggleView(v);
    EXPECT_TRUE(p.axis && p.chainNr && p.segNr && p.arrows);
    EXPECT_FALSE(p.grid);
    // Closing must not write the preview's switches back; the main view keeps its grid although
    // the preview turned its own off.
    model.Unload();
    EXPECT_TRUE(mainView.grid);
    EXPECT_FALSE(mainView.axis || mainView.arrows || mainView.autoScale);
}

// ---- features ----

TEST_F(Contour, FeatureSwitchesCheckTheirInputs) {
    Open();
    LocalShapeOfAll();
    // Each feature is tried with exactly the input missing that it needs, and the input is
    // restored before the next one. A refused switch stays off and flashes the failure.
    model.SetToolDiameter("");
    model.EnableOffset(true);
    EXPECT_EQ(model.st.msgPath, "Select or enter a tool diameter before enabling offset");
    EXPECT_FALSE(model.st.offsetOn);
    // A single flash: emptying the diameter box changes the message but does not flash by itself.
    EXPECT_EQ(host.flashes, std::vector<bool>{false});
    model.SetToolDiameter("6");
    model.SetOperationValue(0, "");
    model.EnablePocket(true);
    EXPECT_EQ(model.st.msgPath, "Enter full depth and step before enabling pocketing");
    model.SetOperationValue(0, "1");
    model.SetOperationValue(1, "");
    model.EnableRamp(true);
    EXPECT_EQ(model.st.msgPath, "Enter a step greater than zero before enabling ramping");
    EXPECT_FALSE(model.st.rampOn);
}

TEST_F(Contour, RampProposesItsDistance) {
    FillSlot(3, {Square(0, 0, 7.614)});  // a chain 30.456 long
    Open();
    LocalShapeOfAll();
    model.EnableRamp(true);
    // The proposal is the shortest chain's length rounded to two decimals, 30.456 to 30.46.
    EXPECT_EQ(model.st.rampDist, "30.46");
    // 30.46 is above the shortest chain's 30.456 shown as 30.46: it passes.
    EXPECT_EQ(model.st.msgPath, "");
    // The angle comes from one step down over the ramp distance: 1 over 10 is an arctangent of 5.7
    // degrees.
    model.SetOperationValue(1, "1");
    model.SetRampDistance("10");
    EXPECT_EQ(model.st.rampAngle, "Ramp Angle = 5.7 deg");
    model.SetRampDistance("31");
    EXPECT_EQ(model.st.msgPath, "Ramp distance cannot exceed the length of the shortest chain");
    // Switching off empties the distance and drops its check, so the message about 31 being too
    // long goes away with it.
    model.EnableRamp(false);
    EXPECT_EQ(model.st.rampDist, "");
    EXPECT_EQ(model.st.featColour[cfRamp], FeatureColour::Blue);
    EXPECT_EQ(model.st.msgPath, "");
}

TEST_F(Contour, PocketExcludesTabsAndOffset) {
    Open();
    LocalShapeOfAll();
    // Pocketing shuts out tabs and offset even though the closed square would allow them, and each
    // gives a reason; switching it off must free both and clear the reason.
    model.EnablePocket(true);
    EXPECT_FALSE(model.st.featEnabled[cfTabs]);
    EXPECT_FALSE(model.st.featEnabled[cfOffset]);
    EXPECT_NE(model.st.featWhy[cfTabs], "");
    EXPECT_EQ(model.st.featColour[cfPocket], FeatureColour::Green);
    model.EnablePocket(false);
    EXPECT_TRUE(model.st.featEnabled[cfTabs]);
    EXPECT_TRUE(model.st.featEnabled[cfOffset]);
    EXPECT_EQ(model.st.featWhy[cfTabs], "");
    model.FeatureCrossCheck(cfTabs, true);
    model.FeatureCrossCheck(cfOffset, true);
    model.FeatureCrossCheck(cfOffset, false);
    EXPECT_TRUE(model.st.featEnabled[cfPocket]);
}

// The pocket's direction orders its passes in the preview and so in the
// entry's own shape, which the writer cuts as it stands: "In to Out" from
// the innermost pass to the one along the outline, "Out to In" the other way.
TEST_F(Contour, PocketPassesFollowTheDirectionIntoTheEntry) {
    FillSlot(3, {Square(0, 0, 40)});
    Open();
    LocalShapeOfAll();
    model.EnablePocket(true);
    ASSERT_EQ(model.st.msgPath, "");
    EXPECT_EQ(model.st.pocketDir, pdInToOut);
    // Tool 6 at 50 %: passes 3, 6, ... 18 in from the outline.
    const auto ring = [](const Point3& p) { return std::min({p.x, p.y, 40 - p.x, 40 - p.y}); };
    // The ends of the pocket's elements, in order.
    const auto passes = [](const Group& g) {
        // Both ends of each element are kept in cutting order, so the first point lies on the
        // first pass and the last point on the last one. Without a pocket chain the list stays
        // empty, which the assertion below catches.
        std::vector<Point3> ends;
        const auto it = std::find_if(g.begin(), g.end(), [](const GroupChain& c) { return c.pocketres; });
        if (it != g.end())
            for (const ChainElement& e : it->elements) ends.insert(ends.end(), {e.p1, e.p2});
        return ends;
    };
    // Starts with the direction that is not the default, so the first round already proves that a
    // change reorders the passes.
    for (int direction : {pdOutToIn, pdInToOut}) {
        model.SetPocketDirection(direction);
        const std::vector<Point3> preview = passes(Cgrp);
        ASSERT_FALSE(preview.empty()) << direction;
        // The distance to the nearest side tells which pass a point is on: 3, the tool's radius,
        // for the one along the outline and 18 for the innermost.
        EXPECT_DOUBLE_EQ(ring(preview.front()), direction == pdInToOut ? 18 : 3);
        EXPECT_DOUBLE_EQ(ring(preview.back()), direction == pdInToOut ? 3 : 18);
        ASSERT_TRUE(model.AddToQueue(0));
        // Queue lines and entries share their index, so the last line leads to the entry just
        // added.
        const MQEntry& e = MQ[MQList.lines.size() - 1];
        EXPECT_EQ(e.CLpocketdir, direction);
        EXPECT_TRUE(passes(e.grp) == preview) << direction;
    }
}

TEST_F(Contour, OffsetPreviewFlagsTheBaseChainsOfEveryChain) {
    FillSlot(3, {Square(0, 0, 20), Square(40, 0, 20)});
    Open();
    LocalShapeOfAll();
    model.SetOffsetSide(1);
    model.EnableOffset(true);
    ASSERT_EQ(model.st.msgPath, "");
    // Two chains of the local shape plus one inside result for each.
    ASSERT_EQ(Cgrp.size(), 4u);
    const auto jconst = static_cast<int32_t>(SettingNumber(settings, "Color", "Jconst"));
    int bases = 0;
    for (const GroupChain& c : Cgrp) {
        // The lengths tell the two kinds apart: a 20 x 20 square measures 80, and its result,
        // moved in by the radius of 3 on every side, 4 x 14 = 56.
        const bool base = c.chainlen == 80;
        bases += base ? 1 : 0;
        EXPECT_EQ(c.selected, base);
        EXPECT_EQ(c.elements.front().color, base ? jconst : 0);
        if (!base) {
            EXPECT_NEAR(c.chainlen, 56, 1e-9);  // 14 x 14 inside
        }
    }
    // Counted over both squares, so flagging the base of just one of them fails.
    EXPECT_EQ(bases, 2);
    // Off: the result chains leave the group.
    model.EnableOffset(false);
    EXPECT_EQ(Cgrp, model.savedLocal);
}

TEST_F(Contour, OffsetThatLeavesNothingRefusesTheEntry) {
    Open();
    LocalShapeOfAll();
    // A radius of 6 exceeds the 5 from the square's centre to its sides, so no inside path exists.
    // The preview then falls back to the plain local shape, and the entry is refused.
    model.SetToolDiameter("12");  // wider than the 10 x 10 square
    model.SetOffsetSide(1);
    model.EnableOffset(true);
    EXPECT_EQ(model.st.msgPath,
              "Nothing is left inside a chain: no point of it lies farther than the tool's radius from its edge; use a smaller tool");
    EXPECT_EQ(Cgrp, model.savedLocal);
    EXPECT_FALSE(model.AddToQueue(0));
    EXPECT_TRUE(MQList.lines.empty());
}

// ---- the queue entry ----

TEST_F(Contour, AddWritesTheEntryAndItsLine) {
    Open();
    model.ChooseTool(Tool12());
    model.SetStepType(0);
    // Typed again because setting the step type just emptied it.
    model.SetOperationValue(1, "0.3");
    model.SetSequence(1);
    model.SetBidirection(true);
    model.st.flood = true;
    // The argument says whether the dialog closes after a successful add: 0 keeps it open, 1
    // closes it.
    ASSERT_TRUE(model.AddToQueue(0));
    ASSERT_EQ(MQList.lines.size(), 1u);
    EXPECT_EQ(MQList.lines[0].text, "Contour       S3 T12");
    EXPECT_TRUE(MQList.lines[0].checked);
    const MQEntry& e = MQ[0];
    EXPECT_TRUE(e.selected);
    EXPECT_EQ(e.selop, opContour);
    EXPECT_EQ(e.pshape, 3);
    EXPECT_EQ(e.toolnr, 12);
    EXPECT_EQ(e.ToolDesc, "6 mm end mill");
    EXPECT_TRUE(e.tmetric);
    EXPECT_DOUBLE_EQ(e.tooldia, 6);
    EXPECT_DOUBLE_EQ(e.depth, 1);
    EXPECT_DOUBLE_EQ(e.step, 0.3);
    EXPECT_DOUBLE_EQ(e.ztop, 0);
    EXPECT_EQ(e.StepType, 0);
    EXPECT_EQ(e.multistrat, 1);
    EXPECT_TRUE(e.Bidirection);
    EXPECT_TRUE(e.Flood);
    EXPECT_FALSE(e.Mist);
    EXPECT_DOUBLE_EQ(e.CLnsteps, 3);
    EXPECT_DOUBLE_EQ(e.CLstepsize, 0.3);
    EXPECT_DOUBLE_EQ(e.CLfinalstep, 0.1);
    // None of the three values was typed, so the entry takes the calculated ones.
    EXPECT_DOUBLE_EQ(e.speed, model.tool.st.calcRPM);
    EXPECT_DOUBLE_EQ(e.feed, model.tool.st.calcFeed);
    EXPECT_DOUBLE_EQ(e.Plunge, model.tool.st.calcPlunge);
    // An entry on the slot's shape holds no chains of its own; pshape names the slot to cut.
    EXPECT_FALSE(e.GeomSrc);
    EXPECT_TRUE(e.grp.empty());
    EXPECT_TRUE(ProjectChanged);
    EXPECT_EQ(queueHost.captions, 1);
    EXPECT_EQ(MQList.index, 0);
    EXPECT_EQ(model.st.msgPath, kEntryCreated);
    EXPECT_EQ(host.flashes, std::vector<bool>{true});
    EXPECT_EQ(host.closes, 0);

    // A second press makes a second entry, the only one checked.
    ASSERT_TRUE(model.AddToQueue(1));
    ASSERT_EQ(MQList.lines.size(), 2u);
    // Adding unchecks the earlier entry in both places that hold the mark, the entry and its line,
    // and these have to stay in step.
    EXPECT_FALSE(MQ[0].selected);
    EXPECT_FALSE(MQList.lines[0].checked);
    EXPECT_TRUE(MQ[1].selected);
    EXPECT_EQ(host.closes, 1);
}

TEST_F(Contour, AddIsRefusedWhileACheckFails) {
    Open();
    model.SetOperationValue(0, "");
    // Even with the closing argument a refused add leaves the dialog open, so the user can correct
    // the input.
    EXPECT_FALSE(model.AddToQueue(1));
    EXPECT_TRUE(MQList.lines.empty());
    EXPECT_EQ(host.flashes, std::vector<bool>{false});
    EXPECT_EQ(host.closes, 0);
}

// A full depth of 0 with a step of 0, as a cutter that works at the top
// enters it, is added; an entry that the program would refuse is refused
// here, with the program's reason, and nothing is added.
TEST_F(Contour, WhatTheProgramRefusesIsRefusedAtTheAdd) {
    Open();
    model.SetOperationValue(0, "0");
    model.SetOperationValue(1, "0");
    EXPECT_EQ(model.st.msgPath, "");
    ASSERT_TRUE(model.AddToQueue(0));
    EXPECT_DOUBLE_EQ(MQ[0].depth, 0);
    EXPECT_DOUBLE_EQ(MQ[0].CLnsteps, 0);
    // The program generator accepts the entry too, although it has no steps at all.
    EXPECT_EQ(GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings).message, "");

    FillSlot(4, {Square(2e6, 0, 10)});  // further out than a machine goes
    choices.pathShape = 4;
    // A new model opens on slot 4, since the path shape was changed after the first one was
    // loaded.
    ContourModel far{settings, lib, queue, host, choices};
    OpenOn(far);
    // The dialog's own checks do not look at coordinates; the refusal comes when the add tries the
    // entry against the program's rules.
    EXPECT_EQ(far.st.msgPath, "");
    // The host is shared with the first model, whose successful add left a flash behind.
    host.flashes.clear();
    EXPECT_FALSE(far.AddToQueue(0));
    EXPECT_EQ(far.st.msgPath,
              "The program would hold a coordinate of 2000000, beyond the 1000000 a machine can carry out");
    EXPECT_EQ(host.flashes, std::vector<bool>{false});
    EXPECT_EQ(MQList.lines.size(), 1u);
}

TEST_F(Contour, FullQueueTakesNoEntry) {
    Open();
    // The limit is judged by the number of lines, so filling the list is enough and the entries
    // can stay as they are. This refusal appears in a message box, not in the dialog's message
    // line.
    MQList.lines.assign(kQueueSize, QueueLine{"x", false});
    EXPECT_FALSE(model.AddToQueue(0));
    EXPECT_EQ(MQList.lines.size(), static_cast<std::size_t>(kQueueSize));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Machine Queue");
}

TEST_F(Contour, LocalShapeEntryCarriesItsOwnChains) {
    FillSlot(3, {Square(0, 0, 10), Square(20, 0, 5)});
    Open();
    model.SetGeometrySource(1);
    model.SelectChains(csmNone);
    ScriptedPicks picks;
    picks.Hit(3, Cgrp[1].elements[0].pickid);
    model.PressButton(1, 0, 1, 1, picks);
    model.LockSelection();
    ASSERT_TRUE(model.AddToQueue(0));
    // SL stands in the line where an entry on a slot's shape shows the slot number, as in S3.
    EXPECT_EQ(MQList.lines[0].text, "Contour       SL T0");
    EXPECT_TRUE(MQ[0].GeomSrc);
    // Only the right side is stripped, so the entry itself must be stored without pick numbers.
    EXPECT_EQ(MQ[0].grp, Unpicked(Cgrp));
    ASSERT_EQ(MQ[0].grp.size(), 1u);
    EXPECT_DOUBLE_EQ(MQ[0].grp[0].chainlen, 20);
    // Later changes of the slot leave the entry alone.
    ShapeSlots[3].grp.clear();
    EXPECT_EQ(MQ[0].grp.size(), 1u);
}

TEST_F(Contour, UpdateRewritesInPlaceAndGlobalShapeDropsOwnGeometry) {
    // Set up by hand so that the entry to update is unchecked and has its own chains while the
    // other one is checked; an add would change both marks.
    MQ[0] = MQEntry{};
    MQ[0].selop = opContour;
    MQ[0].GeomSrc = true;
    MQ[0].grp = {Square(5, 5, 1)};
    MQ[0].selected = false;
    MQ[1].selop = opContour;
    MQList.lines = {{"old", false}, {"other", true}};
    MQ[1].selected = true;
    // The selected line decides which entry the update rewrites.
    MQList.index = 0;
    Open();
    model.SetUpdateMode();
    EXPECT_FALSE(model.st.addOnlyShown);
    ASSERT_TRUE(model.AddToQueue(1));
    ASSERT_EQ(MQList.lines.size(), 2u);
    EXPECT_EQ(MQList.lines[0].text, "Contour       S3 T0");
    // Unlike an add, an update leaves the check marks of all entries alone.
    EXPECT_FALSE(MQ[0].selected);
    EXPECT_TRUE(MQ[1].selected);
    // The dialog is on the slot's shape, so the old chains have to go, or the entry would still
    // carry geometry it no longer uses.
    EXPECT_FALSE(MQ[0].GeomSrc);
    EXPECT_TRUE(MQ[0].grp.empty());
    // After the update the dialog is back in add mode, with its caption and the second button
    // restored.
    EXPECT_EQ(model.st.addCaption, kAddAndClose);
    EXPECT_TRUE(model.st.addOnlyShown);
}

// Tool 0's unit is the entry's own: set to the other unit since, the tool-0
// setting changes nothing of an entry re-edited and updated unchanged, and
// the unit shows from the start.
TEST_F(Contour, ReEditingAManualToolEntryKeepsItsUnit) {
    settings.SaveSetting("Tool", "T0unit", "1");
    model.Load(mainView);
    EXPECT_EQ(model.tool.st.unit, "mm");  // before any diameter
    model.SetToolDiameter("6");
    model.SetOperationValue(0, "1");
    model.SetOperationValue(1, "0.3");
    EXPECT_EQ(model.tool.st.unit, "mm");
    ASSERT_TRUE(model.AddToQueue(0));
    // A copy, because the update below rewrites MQ[0] itself.
    const MQEntry added = MQ[0];
    ASSERT_TRUE(added.tmetric);

    settings.SaveSetting("Tool", "T0unit", "0");
    RecordingContourHost host2;
    ContourModel again{settings, lib, queue, host2, choices};
    MQList.index = 0;
    again.Load(mainView);
    // LoadEntry follows Load, so the entry's values and unit replace the defaults taken from the
    // slot and the changed setting.
    again.LoadEntry(MQ[0]);
    EXPECT_EQ(again.tool.st.unit, "mm");
    EXPECT_EQ(again.st.msgPath, "");
    ASSERT_TRUE(again.AddToQueue(1));
    // Compares the whole entry: a diameter converted or a unit flipped on the way through the
    // dialog would show up here.
    EXPECT_EQ(MQ[0], added);
}

TEST_F(Contour, EntrySurvivesTheProjectFile) {
    FillSlot(3, {Square(0, 0, 10), Square(20, 0, 5)});
    Open();
    // Values with decimals, chains of its own and a ramp give the file more to preserve than the
    // defaults would.
    model.SetOperationValue(1, "0.35");
    model.SetToolValue(tvFeed, "123.4");
    LocalShapeOfAll();
    model.EnableRamp(true);
    ASSERT_TRUE(model.AddToQueue(0));
    // Only the entries that have a line are written; the rest of MQ is not part of the project.
    const std::string text = ProjectFileText(std::span(ShapeSlots).first(kUserSlotCount),
                                             std::span(MQ).first(MQList.lines.size()));
    const ProjectReadResult read = ParseProjectFile(text, nullptr);
    ASSERT_EQ(read.status, ProjectReadResult::Loaded);
    ASSERT_EQ(read.data.entries.size(), 1u);
    EXPECT_EQ(read.data.entries[0], MQ[0]);
    // The line's text survives as well, SL included, so the read entry is still known to carry its
    // own shape.
    EXPECT_EQ(read.data.lines[0].text, "Contour       SL T0");
}

// The entry the dialog adds is cut as it was set up: around the 10 x 10
// square of slot 3, in 3 steps of .3 and a final one of .1, down to -1.
TEST_F(Contour, EntryWritesItsProgram) {
    Open();
    ASSERT_TRUE(model.AddToQueue(0));
    const GcodeResult res = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    ASSERT_TRUE(res.ok) << res.message;
    // Each pass goes 0.3 deeper, -.3, -.6 and -.9, and the final 0.1 ends at -1. The numbers have
    // four decimals and no leading zero, and the later sides of the square follow without a
    // repeated feed.
    for (const char* move : {"G01 Z-.3000 F", "G01 X10.0000 F", "G01 Y10.0000 \r\nG01 X.0000 \r\nG01 Y.0000 \r\n",
                             "G01 Z-.6000 F", "G01 Z-.9000 F", "G01 Z-1.0000 F"}) {
        EXPECT_NE(res.program.find(move), std::string::npos) << move << "\n" << res.program;
    }
    // Adding up the steps must not overshoot the full depth by a rounding error in the last
    // decimal.
    EXPECT_EQ(res.program.find("Z-1.0001"), std::string::npos);
}

}  // namespace
}  // namespace morv::test
