// The drawing editor driven headless on small drawings: import filter,
// tabs and modes, selection and chain commands with their undo.
#include "mainwin/drawing_editor.h"
#include "mainwin/recording_drawing_window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/editing_choices.h"
#include "core/globals.h"
#include "dxf/dxf_fixture.h"
#include "core/tracer.h"
#include "dxf/dxf_convert.h"
#include "groups/groups.h"
#include "groups/recording_group_host.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "view/view_state.h"

namespace morv {
namespace {

// MORV_TEST_DATA has to be supplied by the build as a string, the root of the test data.
std::string Data(const std::string& file) { return std::string(MORV_TEST_DATA) + "/dxf/" + file; }

// The size of a group counts its chains; this counts the lines, arcs and points in them, which is
// what the tests know about each drawing.
int32_t Elements(const Group& g) {
    int32_t n = 0;
    for (const GroupChain& c : g) n += static_cast<int32_t>(c.elements.size());
    return n;
}

// Looks at end points only, so the bulge of an arc is not included. That is enough to compare
// scales, since end points grow by the same factor as the drawing. An empty group gives -1e300.
double MaxX(const Group& g) {
    double m = -1e300;
    for (const GroupChain& c : g)
        for (const ChainElement& e : c.elements) m = std::max({m, e.p1.x, e.p2.x});
    return m;
}

// Adds an editor with a recording host and window to the DXF fixture. Tests of the import filter
// call Open and look at the slot; tests of the tabs go through Edit, after which the drawing is in
// Cgrp as well.
class DrawingEditorTest : public test::DxfTest {
protected:
    // The undo stack is a global that outlives a test, so entries from the test before would upset
    // the checks for an empty stack and the undo counts.
    void SetUp() override {
        test::DxfTest::SetUp();
        UndoStack.Clear();
    }
    // Opens a drawing and hands it to the tabs.
    void Edit(const std::string& file) {
        // The order is fixed: Open fills the slot and shows the filter, Next takes the drawing
        // into Cgrp, and the pick numbers can be given only when the elements are there.
        ed.Open(Data(file));
        ed.Next();
        GroupNumberPicks();
    }
    const ShapeSlot& Slot() const { return ShapeSlots[0]; }

    RecordingGroupEditorHost host;
    ScopedGroupEditorHost scoped{&host};
    MemorySettingsStore settings;
    RecordingDrawingEditorWindow window;
    ViewState view;  // the main view's
    EditingChoices choices;
    DrawingEditor ed{&settings, window, view, choices};
};

TEST_F(DrawingEditorTest, OpenShowsTheFilterWithEveryLayerOn) {
    ed.Open(Data("square_arc.dxf"));
    EXPECT_EQ(ed.stage, dsFiltering);
    ASSERT_EQ(ed.layers.size(), 2u);
    EXPECT_EQ(ed.layers[0], (std::pair<std::string, bool>{"CUT", true}));
    // 15 is 1 + 2 + 4 + 8, the first four kind boxes; the boxes for centre points start unset.
    EXPECT_EQ(DXFEntityMask, 15);
    EXPECT_TRUE(ed.nextEnabled);
    EXPECT_TRUE(Slot().active);
    EXPECT_EQ(Slot().nclosed, 1);
    EXPECT_EQ(Slot().nsegs, 4);
    EXPECT_EQ(settings.GetSetting("Setup", "RecentDXFFile", ""), Data("square_arc.dxf"));
    EXPECT_FALSE(host.plots.empty());
}

// The drawing being filtered is held once, by its slot: the view draws it
// from there, "Restart" still asks before it goes, and "Next" takes it into
// the group being edited and draws it once.
TEST_F(DrawingEditorTest, TheFilteredDrawingIsHeldOnceUntilNext) {
    ScriptedMessageBox box;
    // The scripted No answers the question RestartAsked puts further down; the drawing must
    // survive it.
    box.answers = {mb::No};
    ed.SetMessageBox(&box);
    ed.Open(Data("layers_chains.dxf"));
    // While filtering, the edited group stays empty and the slot owns the drawing. A second copy
    // in Cgrp would double the memory and could fall behind when the filter changes.
    EXPECT_TRUE(Cgrp.empty());
    ASSERT_EQ(Elements(Slot().grp), 10);
    const std::size_t chains = Slot().grp.size();
    ASSERT_FALSE(host.plotted.empty());
    // The host notes the number of chains in each plot, which proves that the slot's drawing was
    // shown and not the empty edited group.
    EXPECT_EQ(host.plotted.back(), chains);
    ed.SetBoundaryBox(0, true);
    EXPECT_EQ(host.plotted.back(), chains);
    EXPECT_TRUE(Cgrp.empty());
    EXPECT_EQ(Elements(Slot().grp), 10);

    ed.RestartAsked();
    EXPECT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(ed.stage, dsFiltering);
    EXPECT_EQ(Elements(Slot().grp), 10);

    const std::size_t plotsBefore = host.plots.size();
    ed.Next();
    EXPECT_EQ(Elements(Cgrp), 10);
    EXPECT_EQ(Cgrp, Slot().grp);
    EXPECT_EQ(host.plotted.back(), chains);
    // The count is taken just before Next, so a plot when the group is taken over and another when
    // the tab opens would make it 2 more.
    EXPECT_EQ(host.plots.size(), plotsBefore + 1) << "Next draws the group once";
}

TEST_F(DrawingEditorTest, AnUnreadableFileChangesNothing) {
    // A good drawing comes first so there is something to lose: the failed import must keep its
    // group, its filter stage and its entry as the recent file.
    ed.Open(Data("square_arc.dxf"));
    const Group before = Slot().grp;
    EXPECT_FALSE(ed.Open(Data("no_such_file.dxf")));
    EXPECT_NE(host.status.find("no_such_file.dxf\" cannot be imported."), std::string::npos) << host.status;
    EXPECT_EQ(ed.stage, dsFiltering);
    EXPECT_EQ(Slot().grp, before);
    EXPECT_EQ(settings.GetSetting("Setup", "RecentDXFFile", ""), Data("square_arc.dxf"));
}

// A file the import cannot take is the user's: a plain message naming the
// file and its size, no error report, nothing changed.
TEST_F(DrawingEditorTest, AFileTheImportCannotTakeIsRefusedInPlainWords) {
    ScriptedMessageBox box;
    ed.SetMessageBox(&box);
    ScriptedMessageBox errors;
    // Put into the global error handler to show that it stays unused. It is a local, so the
    // handler is set back to null before the test returns.
    ErrH.SetMessageBox(&errors);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("morv-refused-dxf-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string huge = (dir / "huge.dxf").string();
    {
        // Opening and closing creates an empty file; the inner block closes it before the size is
        // changed.
        std::ofstream f(huge);
    }
    // The size is 2 to the power 28 plus one byte, and the message has to show it with separators
    // as 268,435,457.
    std::filesystem::resize_file(huge, 268435457);  // sparse: nothing is written
    const std::string binary = (dir / "binary.dxf").string();
    // The length 22 is given because the text ends in a zero byte, which a string built from the
    // literal alone would drop. With the four letters of "rest" the file has the 26 bytes the
    // message names.
    std::ofstream(binary, std::ios::binary) << std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) << "rest";
    struct Case {
        std::string path;
        const char* says;
    };
    for (const Case& c : {Case{huge, "(268,435,457 bytes) cannot be imported."},
                          Case{binary, "(26 bytes) cannot be imported.\r\nThis is a binary DXF file."}}) {
        box.shown.clear();
        ProjectChanged = false;
        EXPECT_FALSE(ed.Open(c.path));
        ASSERT_EQ(box.shown.size(), 1u) << c.path;
        EXPECT_EQ(box.shown[0].title, "Import DXF File");
        EXPECT_NE(box.shown[0].text.find("\"" + c.path + "\" " + c.says), std::string::npos) << box.shown[0].text;
        EXPECT_EQ(ed.stage, dsEmpty);
        EXPECT_FALSE(ProjectChanged);
    }
    EXPECT_TRUE(errors.shown.empty());
    ErrH.SetMessageBox(nullptr);
    std::filesystem::remove_all(dir);
}

// An import and every edit of the drawing marks the project changed.
TEST_F(DrawingEditorTest, ImportAndEditsMarkTheProjectChanged) {
    ProjectChanged = false;
    ed.Open(Data("layers_chains.dxf"));
    EXPECT_TRUE(ProjectChanged) << "import";
    ed.Next();
    GroupNumberPicks();
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    // The steps run in order on one drawing and lean on each other: the undo needs the removal
    // before it, the chain commands need the chains it brings back, and the text is created in the
    // slot that Restart emptied.
    const Step steps[] = {
        {"Remove Selection", [&] { ed.Select(smAll); ed.KeepSelection(false); }},
        {"Undo", [&] { ed.Undo(); }},
        {"Reverse", [&] { ed.ReverseChains(); }},
        {"Set All to Any", [&] { ed.SetAllToAny(); }},
        {"Move", [&] { ed.Move(3); }},
        {"Restart", [&] { ed.Restart(); }},
        {"Create Text", [&] { ed.CreateText(); }},
    };
    for (const Step& s : steps) {
        // Cleared before each step, since the flag stays set once raised and one step would
        // otherwise vouch for the next.
        ProjectChanged = false;
        s.run();
        EXPECT_TRUE(ProjectChanged) << s.name;
    }
}

TEST_F(DrawingEditorTest, KindMaskFollowsTheBoxes) {
    using B = std::array<int, kKindBoxes>;
    // Box i adds the bit 1 << i when it is checked, so the first four give 1 + 2 + 4 + 8. The last
    // three depend on another box: with "Arcs" off the last one adds nothing, and with "Circles"
    // off the two before it add nothing.
    EXPECT_EQ(KindMask(B{1, 1, 1, 1, 0, 0, 0}), 15);
    EXPECT_EQ(KindMask(B{1, 1, 1, 1, 1, 0, 1}), 15 + 16 + 64);
    EXPECT_EQ(KindMask(B{1, 0, 1, 1, 0, 1, 1}), 1 + 4 + 8 + 32);  // arc centres need "Arcs"
    EXPECT_EQ(KindMask(B{1, 1, 1, 0, 1, 1, 0}), 7);                // circle points need "Circles"
    EXPECT_EQ(KindMask(B{2, 2, 2, 2, 2, 2, 2}), 0);                // grey is not set
}

TEST_F(DrawingEditorTest, KindBoxesRebuildTheDrawingAndCoupleTheirCentreBoxes) {
    ed.Open(Data("kinds.dxf"));  // a circle (two half arcs), a point, a line, an arc
    EXPECT_EQ(Slot().nsegs, 5);
    struct Case {
        int box, state, nsegs;
    };
    // Each row starts from the state the last one left. From 5 elements the circle as a point
    // gives 4, both half arcs plus centre 6, and the arc's centre 7. Without arcs 5 remain,
    // without circles 2. Circles switched on again give 4, not 5, because the centre box does not
    // return to checked.
    const Case cases[] = {
        {kbCircleAsPoint, bsChecked, 4},    // the circle becomes its centre
        {kbCircleWithPoint, bsChecked, 6},  // unchecks "as center Point"
        {kbArcWithPoint, bsChecked, 7},
        {kbArcs, bsUnchecked, 5},      // the arc and its centre go; its box greys
        {kbCircles, bsUnchecked, 2},   // both centre boxes grey
        {kbCircles, bsChecked, 4},
        {kbLines, bsUnchecked, 3},
        {kbPoints, bsUnchecked, 2},
    };
    for (const Case& c : cases) {
        ed.SetKind(c.box, c.state);
        EXPECT_EQ(Slot().nsegs, c.nsegs) << "box " << c.box << " state " << c.state;
        if (c.box == kbCircleWithPoint) {
            EXPECT_EQ(ed.kinds[kbCircleAsPoint], bsUnchecked);
        }
    }
    // Grey means that the box it depends on is off: arcs were unchecked above and never checked
    // again. Circles are on at this point, so their box is plain unchecked until the next call
    // turns them off.
    EXPECT_EQ(ed.kinds[kbArcWithPoint], bsGrey);
    EXPECT_EQ(ed.kinds[kbCircleAsPoint], bsUnchecked);
    ed.SetKind(kbCircles, bsUnchecked);
    EXPECT_EQ(ed.kinds[kbCircleWithPoint], bsGrey);
    EXPECT_EQ(Slot().nsegs, 0);
    EXPECT_FALSE(ed.nextEnabled);
}

TEST_F(DrawingEditorTest, LayerTogglesAndBurstsRebuildOnce) {
    ed.Open(Data("layers_chains.dxf"));
    ASSERT_EQ(ed.layers.size(), 2u);
    EXPECT_EQ(Slot().nsegs, 10);
    // The square is the layer's only content and the drawing's only closed chain, so 10 elements
    // become 6 and no closed chain remains.
    ed.SetLayer(1, false);  // B: the square
    EXPECT_EQ(Slot().nsegs, 6);
    EXPECT_EQ(Slot().nclosed, 0);

    const std::size_t plots = host.plots.size();
    // Between BeginBurst and EndBurst changes are gathered and not drawn; the three below lead to
    // one plot at the end. The 4 elements left are the square's lines, which the arcs box does not
    // affect.
    ed.BeginBurst();
    ed.SetLayer(0, false);
    ed.SetLayer(1, true);
    ed.SetKind(kbArcs, bsUnchecked);
    EXPECT_EQ(host.plots.size(), plots);
    ed.EndBurst();
    EXPECT_EQ(host.plots.size(), plots + 1);
    EXPECT_EQ(Slot().nsegs, 4);
    ed.SetLayer(1, false);
    EXPECT_FALSE(ed.nextEnabled);
}

TEST_F(DrawingEditorTest, ScaleOptionsAndCustomFactor) {
    settings.SaveSetting("Options", "Metric", "True");
    ed.Open(Data("square_arc.dxf"));
    EXPECT_EQ(ed.fileIsCaption, "File is Inch");
    // Every scale below is measured against this unscaled value. A factor replaces the one before
    // it and does not multiply it: after 2, the factor 0.5 gives half the original size and not
    // the original size.
    const double x = MaxX(Slot().grp);
    ed.SetScaleOption(1);
    // The file is in inches and the setting is metric, so the factor offered is the 25.4
    // millimetres in an inch.
    EXPECT_EQ(ed.scaleText, "25.4");
    EXPECT_DOUBLE_EQ(MaxX(Slot().grp), 25.4 * x);
    ed.SetScaleOption(2);
    EXPECT_TRUE(ed.scaleTextEnabled);
    ed.SetScaleText("2");
    EXPECT_DOUBLE_EQ(MaxX(Slot().grp), 2 * x);
    ed.SetScaleText("0,5");
    EXPECT_DOUBLE_EQ(MaxX(Slot().grp), 0.5 * x);
    // Refused text is put back to the last good entry exactly as it was typed, comma included, and
    // the drawing keeps the scale that goes with it.
    for (const char* bad : {"abc", "0", "-2", ""}) {
        host.status.clear();
        ed.SetScaleText(bad);
        EXPECT_EQ(ed.scaleText, "0,5") << bad;
        EXPECT_NE(host.status.find("is not a number greater than 0"), std::string::npos) << bad;
        EXPECT_DOUBLE_EQ(MaxX(Slot().grp), 0.5 * x);
    }
    settings.SaveSetting("Options", "Metric", "False");
    ed.SetScaleOption(1);
    EXPECT_EQ(ed.scaleText, kMetricFileScale);
    // A scale that takes the drawing past the coordinates it may hold is
    // refused in the status bar, not the error box; the drawing stays.
    ScriptedMessageBox errors;
    ErrH.SetMessageBox(&errors);
    ed.SetScaleOption(2);
    const Group before = Slot().grp;
    window.flashes = 0;
    // The text is a proper positive number, so it passes the first check and fails on the
    // resulting coordinates. The scale in force before, 1, returns to the field and the custom
    // option stays chosen.
    ed.SetScaleText("1e15");
    EXPECT_NE(host.status.find("The drawing's coordinates are too large at the scale 1e15"), std::string::npos)
        << host.status;
    EXPECT_GT(window.flashes, 0);
    EXPECT_EQ(ed.scaleText, "1");
    EXPECT_EQ(ed.scaleOption, 2);
    EXPECT_EQ(Slot().grp, before);
    EXPECT_TRUE(ed.nextEnabled);
    EXPECT_TRUE(errors.shown.empty());
    ErrH.SetMessageBox(nullptr);
}

TEST_F(DrawingEditorTest, NextAndRestart) {
    Edit("square_arc.dxf");
    EXPECT_EQ(ed.stage, dsEditing);
    EXPECT_EQ(ed.tab, tabOrigin);
    EXPECT_EQ(choices.drawingMode, dmOrigin);
    EXPECT_EQ(ed.pickGranularity, 0);
    EXPECT_EQ(Elements(Cgrp), 4);
    // Selecting and removing everything leaves an undo entry, so that Restart has one to drop; the
    // undo button must be off afterwards.
    ed.Select(smAll);
    ed.KeepSelection(false);
    EXPECT_TRUE(host.undoEnabled);
    ed.Restart();
    EXPECT_EQ(window.textResets, 1);  // the text placement starts again
    EXPECT_EQ(ed.stage, dsEmpty);
    EXPECT_EQ(ed.tab, tabNone);
    EXPECT_EQ(choices.drawingMode, dmNone);
    EXPECT_FALSE(ed.selectionEnabled);
    EXPECT_FALSE(Slot().active);
    EXPECT_TRUE(Slot().grp.empty());
    EXPECT_TRUE(Cgrp.empty());
    EXPECT_FALSE(host.undoEnabled);
    EXPECT_EQ(host.undoTooltip, kUndoDisabled);
}

TEST_F(DrawingEditorTest, ASecondImportWhileOneRunsIsRefused) {
    // The progress callback lets the window's events run; an import asked
    // for from there must not start.
    int calls = 0;
    ed.progress = [&](std::size_t, std::size_t) {
        // Tries once, on the first report of progress, from inside the running Open. The outer
        // import must then finish as if nothing had happened: its own 4 elements, its own name as
        // the recent file, and no longer busy.
        if (calls++ == 0) ed.Open(Data("kinds.dxf"));
    };
    ed.Open(Data("square_arc.dxf"));
    // The callback refers to a local counter, so it is taken out before that counter goes away.
    ed.progress = nullptr;
    EXPECT_GT(calls, 0);
    EXPECT_EQ(host.status, "A drawing is being imported; wait until it is finished.");
    EXPECT_EQ(settings.GetSetting("Setup", "RecentDXFFile", ""), Data("square_arc.dxf"));
    EXPECT_EQ(Slot().nsegs, 4);
    EXPECT_FALSE(ed.Busy());
}

TEST_F(DrawingEditorTest, TabsSetModeAndSelectionKind) {
    Edit("square_arc.dxf");
    struct Case {
        int tab, mode;
        bool picks, granularity;
    };
    // The columns are the tab, the mode it sets, whether picking is on, and whether the choice
    // between elements and chains is shown. That last one is checked only for tabs that allow
    // picking.
    const Case cases[] = {
        {tabModify, dmDelete, true, true}, {tabOffset, dmOffset, true, false}, {tabText, dmText, false, false},
        {tabNest, dmNest, false, false},   {tabManage, dmDirection, true, false}, {tabOrigin, dmOrigin, true, false},
        {-1, dmNone, true, false},  // the no-tab state leaves picking to its caller
    };
    for (const Case& c : cases) {
        ed.SelectTab(c.tab);
        EXPECT_EQ(choices.drawingMode, c.mode) << c.tab;
        EXPECT_EQ(ed.selectionEnabled, c.picks) << c.tab;
        if (c.picks) {
            EXPECT_EQ(ed.granularityShown, c.granularity) << c.tab;
        }
    }
    EXPECT_EQ(ed.tab, tabNone);
}

TEST_F(DrawingEditorTest, DirectionAndOrderModesSaveArrowsAndShowChainNumbers) {
    Edit("square_arc.dxf");
    window.arrowPressed = false;
    // The Manage tab opens in direction mode, which turns the arrows on and remembers how they
    // were, so that leaving the mode can bring that state back.
    ed.SelectTab(tabManage);
    EXPECT_TRUE(view.arrows);
    EXPECT_TRUE(window.arrowPressed) << "Direction mode presses the tool bar's button";
    ed.SetOrderOption(2);
    // Changing to order mode leaves direction mode: the arrows go back to off, as before the tab
    // was opened, and chain numbers appear. The option 2 set just before gives way to 0.
    ed.SetManageOption(1);
    EXPECT_EQ(choices.drawingMode, dmOrder);
    EXPECT_FALSE(view.arrows);  // restored
    EXPECT_FALSE(window.arrowPressed);
    EXPECT_TRUE(view.chainNr);
    EXPECT_EQ(ed.orderOption, 0);  // the option shown follows the cut order
    ed.SetManageOption(0);
    EXPECT_FALSE(view.chainNr);
    EXPECT_TRUE(view.arrows);

    // The user's pressed button comes back as it was, arrows shown.
    ed.SelectTab(tabOrigin);
    // The opposite start: with arrows already on, leaving direction mode must not switch them off.
    window.arrowPressed = view.arrows = true;
    ed.SelectTab(tabManage);
    ed.SelectTab(tabOrigin);
    EXPECT_TRUE(view.arrows);
    EXPECT_TRUE(window.arrowPressed);
}

TEST_F(DrawingEditorTest, SelectButtonsCountAndPickingFollowsGranularity) {
    Edit("layers_chains.dxf");  // three open chains of two lines, a closed square
    ed.SelectTab(tabModify);
    struct Case {
        int mode;
        const char* status;
        int32_t selected;
    };
    // Each row works on the selection of the row before, which matters for the inversion: 6 of 10
    // were selected, so 4 are left. The status gives the number of open or closed elements for
    // those two modes and the total for the others.
    const Case cases[] = {
        {smAll, "There are 10 elements in the shape.", 10},
        {smNone, "There are 10 elements in the shape.", 0},
        {smOpen, "There are 6 elements in the shape.", 6},
        {smInvert, "There are 10 elements in the shape.", 4},
        {smClosed, "There are 4 elements in the shape.", 4},
        {smLines, "There are 10 elements in the shape.", 10},
    };
    for (const Case& c : cases) {
        ed.Select(c.mode);
        EXPECT_EQ(host.status, c.status) << c.mode;
        EXPECT_EQ(GroupEleSelected(), c.selected) << c.mode;
    }
    EXPECT_TRUE(UndoStack.Empty());

    ed.Select(smNone);
    // Picks add up. The first takes the whole chain of element 1, two lines; with granularity 0
    // the next adds the single element 3, which makes 3.
    ed.Pick(1, false);  // chains: the whole chain of element 1
    EXPECT_EQ(GroupEleSelected(), 2);
    EXPECT_EQ(GroupNrSelected(), 1);
    ed.SetPickGranularity(0);
    ed.Pick(3, false);
    EXPECT_EQ(GroupEleSelected(), 3);
    EXPECT_EQ(ed.cursorFirst, 3);
    ed.Select(smNone);
    // The frame from (-1,19) to (11,31) takes in one chain of four elements. The selection was
    // cleared first, so the count is the frame's own.
    ed.Marquee(Point3{-1, 19, 0}, Point3{11, 31, 0});
    EXPECT_EQ(GroupEleSelected(), 4);
    EXPECT_EQ(GroupNrSelected(), 1);

    ed.SelectTab(tabText);  // picks nothing
    ed.Pick(1, false);
    EXPECT_EQ(GroupEleSelected(), 4);
}

TEST_F(DrawingEditorTest, KeepAndRemoveSelectionWithUndo) {
    Edit("layers_chains.dxf");
    const Group all = Cgrp;
    ed.Select(smClosed);
    // With true the selection stays and the rest goes; with false the selection goes. That is why
    // an empty selection empties the drawing in one case and changes nothing in the other.
    ed.KeepSelection(true);
    EXPECT_EQ(Elements(Cgrp), 4);
    EXPECT_EQ(GroupEleSelected(), 0);
    EXPECT_EQ(host.undoTooltip, "Undo Keep Selection");
    EXPECT_EQ(Slot().nsegs, 4);
    ed.Undo();
    EXPECT_EQ(Elements(Cgrp), 10);
    EXPECT_EQ(host.undoTooltip, kUndoDisabled);

    ed.Select(smOpen);
    ed.KeepSelection(false);
    EXPECT_EQ(Elements(Cgrp), 4);
    EXPECT_EQ(host.undoTooltip, "Undo Delete Selection");
    ed.KeepSelection(false);  // nothing selected: nothing removed, no error
    EXPECT_EQ(Elements(Cgrp), 4);
    ed.KeepSelection(true);  // nothing selected: everything goes
    EXPECT_TRUE(Cgrp.empty());
    ed.Select(smAll);
    EXPECT_EQ(host.status, "There are 0 elements in the shape.");
    ed.Undo();
    ed.Undo();
    ed.Undo();
    EXPECT_EQ(Elements(Cgrp), 10);
    EXPECT_EQ(Cgrp.size(), all.size());
}

TEST_F(DrawingEditorTest, CloseChainsOnSelectionOrAll) {
    Edit("layers_chains.dxf");
    ed.SelectTab(tabModify);  // picks whole chains
    ed.Pick(1, false);
    ed.CloseChains();
    // Closing a chain of two lines adds one line from its end to its start, so 10 elements become
    // 11 and the closed chains go from 1 to 2.
    EXPECT_EQ(Elements(Cgrp), 11);
    EXPECT_EQ(GroupEleSelected(), 0);
    EXPECT_EQ(Slot().nclosed, 2);
    EXPECT_EQ(host.undoTooltip, "Undo Close Chains");
    ed.CloseChains();  // nothing selected: every open chain
    EXPECT_EQ(Slot().nclosed, 4);
    EXPECT_EQ(Slot().nopen, 0);
    ed.CloseChains();  // all closed: no change, still an undo entry
    // One entry for each call, the last included although it changed nothing, so three undos are
    // needed to get back to the drawing as opened.
    EXPECT_EQ(UndoStack.Count(), 3);
    ed.Undo();
    ed.Undo();
    ed.Undo();
    EXPECT_EQ(Slot().nclosed, 1);
    EXPECT_EQ(Elements(Cgrp), 10);
}

TEST_F(DrawingEditorTest, CentrePointsOfArcs) {
    Edit("kinds.dxf");  // a circle and an arc
    ed.AddCenterPoints();
    // The circle is held as two half arcs with the same centre and gets one point, the arc gets
    // another: 5 + 2 = 7.
    EXPECT_EQ(Elements(Cgrp), 7);  // one point per distinct centre
    EXPECT_EQ(host.undoTooltip, "Undo Add points to Arcs");
    ed.Undo();
    EXPECT_EQ(Elements(Cgrp), 5);
}

TEST_F(DrawingEditorTest, ReverseRecomputesHandAndUndoes) {
    Edit("square_arc.dxf");
    const Group before = Cgrp;
    ASSERT_EQ(Cgrp.size(), 1u);
    const auto hand = Cgrp[0].hand;
    ed.ReverseChains();
    // Walking a closed chain backwards turns its direction round, so the stored hand has to be
    // worked out again and not carried over. The first element now starts where the last one used
    // to end.
    EXPECT_NE(Cgrp[0].hand, hand);
    EXPECT_TRUE(Cgrp[0].closed);
    EXPECT_EQ(Cgrp[0].elements.front().p1.x, before[0].elements.back().p2.x);
    EXPECT_EQ(host.undoTooltip, "Undo Reverse Direction");
    ed.Undo();
    EXPECT_EQ(Cgrp[0].hand, hand);
    EXPECT_EQ(Cgrp[0].elements.front().p1.x, before[0].elements.front().p1.x);
}

TEST_F(DrawingEditorTest, CutOrderByPickAndForAll) {
    Edit("layers_chains.dxf");
    ASSERT_EQ(Cgrp.size(), 4u);
    ed.SelectTab(tabManage);
    ed.SetManageOption(1);
    const Group before = Cgrp;
    ed.SetOrderOption(2);  // last
    // With the option "last" set, a pick moves the chain of element 1 from the front to the end of
    // the group and gives it cut order 3 and the matching colour. It is not recorded for undo.
    ed.Pick(1, false);
    EXPECT_EQ(Cgrp.back().elements.front().p1, before.front().elements.front().p1);
    EXPECT_EQ(Cgrp.back().cutorder, 3);
    EXPECT_EQ(Cgrp.back().elements.front().color, kColorCutLast);
    EXPECT_TRUE(UndoStack.Empty());
    ed.SetAllToAny();
    for (const GroupChain& c : Cgrp) EXPECT_EQ(c.cutorder, 2);
    // Resetting the cut order changes the mark on each chain but not their sequence: the chain
    // moved by the pick stays at the end.
    EXPECT_EQ(Cgrp.back().elements.front().p1, before.front().elements.front().p1);  // order kept
    EXPECT_TRUE(UndoStack.Empty());
}

TEST_F(DrawingEditorTest, ReflowRejoinsAndEndsInDelete) {
    Edit("layers_chains.dxf");
    ed.SelectTab(tabModify);
    // Option 3 is an action and not a lasting mode: the chains are joined anew at once, and the
    // tab falls back to option 0, delete. No element is lost and no undo entry is made.
    ed.SetModifyOption(3);
    EXPECT_EQ(choices.drawingMode, dmDelete);
    EXPECT_EQ(ed.modifyOption, 0);
    EXPECT_EQ(Elements(Cgrp), 10);
    EXPECT_TRUE(UndoStack.Empty());
    Cgrp.clear();
    ed.SetModifyOption(3);  // an empty group: a status text, no error
    EXPECT_EQ(choices.drawingMode, dmDelete);
}

}  // namespace
}  // namespace morv
