#include "mainwin/shape_page.h"

#include <gtest/gtest.h>

#include "core/editing_choices.h"
#include "core/globals.h"
#include "core/project_file.h"
#include "core/settings.h"
#include "gcode/gcode_blocks.h"
#include "gcode/gcode_driver.h"
#include "mainwin/project_rebuild.h"
#include "mainwin/tab_switch.h"
#include "platform/clock.h"
#include "platform/memory_settings_store.h"
#include "groups/groups.h"
#include "groups/recording_group_host.h"
#include "platform/scripted_message_box.h"
#include "sdl/recording_parse_window.h"
#include "sdl/sdl_parser.h"
#include "core/slot_plotter.h"
#include "view/display_lists.h"
#include "view/recording_gl_sink.h"

using namespace morv;

namespace {

// The page's widgets as plain values.
struct FakePage : IShapePageControls {
    std::string ShapeText() const override { return text; }
    void SetShapeText(const std::string& t) override { text = t; }
    // The caret is a value the test sets by hand: SetShapeText does not move it, so a test that
    // replaces the text and uses a caret or line range must place the caret too.
    std::size_t CaretPos() const override { return caret; }
    void SelectAllShapeText() override { ++selectAll; }
    void FocusShapeText() override {}
    void SetSummary(const std::string& t) override { summary = t; }
    // Only records the state; no tick ever comes from here. A test that sees timer set has to call
    // the logic for the run to happen.
    void EnableTimer(bool on) override {
        timer = on;
        if (on) ++timerStarts;
    }
    void ShowProcessMode(int i) override { mode = i; }
    void ShowRange(int i) override { range = i; }
    void SetDrawEnabled(bool on) override { drawEnabled = on; }
    void SetRangeEnabled(bool on) override { rangeEnabled = on; }
    void ShowSource(int i) override { source = i; }
    void ShowSdlPanel(int pane) override {
        panel = "SDL";
        helpPane = pane;
    }
    void ShowDrawingPanel(bool active) override { panel = active ? "CAD active" : "CAD empty"; }
    // The index is not checked, so a slot must lie in 0 to kUserSlotCount - 1.
    void SetSlotColour(int slot, const SlotButtonColour& c) override { colours[static_cast<std::size_t>(slot)] = c; }

    std::string text, summary, panel;
    std::size_t caret = 0;
    // helpPane starts at -1, which tells a panel that was not shown yet from one shown with pane
    // 0.
    int selectAll = 0, timerStarts = 0, mode = 0, range = 0, source = 0, helpPane = -1;
    bool timer = false, drawEnabled = false, rangeEnabled = true;
    std::array<SlotButtonColour, kUserSlotCount> colours{};
};

// Draws slots into a recording, which also stores their end points.
struct TestPlotter : ISlotPlotter {
    void PlotSlot(int slot) override { PlotChain(gl, view, slot); }
    RecordingGlSink gl;
    ViewState view;
};

// The rest of the program as the page reaches it, recorded.
struct RecordingHost : IShapePageHost {
    // A test's cadHooks replaces the whole set, not single hooks. Such a test gets no status text
    // and no plotting unless its own lambda fills in showStatus and plotter.
    CadHooks ShapeHooks() override {
        if (cadHooks) return cadHooks();
        CadHooks h;
        h.showStatus = [this](const std::string& m) { status = m; };
        h.plotter = &plotter;
        return h;
    }
    void SetStatusText(const std::string& t) override { statusBar = t; }
    void AdjCaption() override { ++captions; }
    void NewProject() override { ++news; }
    void ShowTrace() override { ++traces; }
    void EnableWizards(bool on) override { wizards = on; }
    void CloseDrawingEditor() override { ++closes; }
    void OpenDrawing() override { ++opened; }
    void RestartDrawing() override { ++restarts; }
    // Besides noting the slot, this does the real explosion and then rebuilds the slot's group
    // from it. The order matters: UpdateGroupShape works on what ExplodeChain has just left, and
    // ConvertToDrawing checks the resulting Cgrp.
    void ExplodeSlot(int slot) override {
        exploded.push_back(slot);
        ExplodeChain(slot, false, false);
        UpdateGroupShape(slot, dmNone);
    }

    TestPlotter plotter;
    std::function<CadHooks()> cadHooks;  // in place of the drawing ones when set
    std::string status, statusBar;
    int captions = 0, news = 0, traces = 0, opened = 0, restarts = 0, closes = 0;
    bool wizards = true;
    std::vector<int> exploded;
};

class ShapePageTest : public ::testing::Test {
protected:
    // Built on the first call rather than with the fixture, so a test can prepare slots and page
    // before the logic exists. A test that needs the logic to exist before it changes a slot calls
    // Logic() on its own first.
    ShapePageLogic& Logic() {
        if (!logic) logic = std::make_unique<ShapePageLogic>(page, host, box, choices);
        return *logic;
    }
    // Types a program and lets the timer fire.
    void Type(const std::string& text) {
        // Text and caret go in before the key release because the logic reads them back from the
        // page. With the caret at the end, a caret or line range also takes in the whole program.
        page.text = text;
        page.caret = text.size();
        Logic().ShapeTextKeyUp(65, 0);
        // Runs only if the key release armed the timer, so in manual mode Type changes the text
        // and builds nothing.
        if (page.timer) Logic().RunShapeProgram();
    }

    FakePage page;
    RecordingHost host;
    ScriptedMessageBox box;
    EditingChoices choices;
    // Declared after page, host, box and choices, which it works on: members are destroyed in
    // reverse order, so the logic goes first.
    std::unique_ptr<ShapePageLogic> logic;
    RecordingGroupEditorHost groupHost;
    // Must follow groupHost, whose address it takes: it is set up after the host and torn down
    // before it.
    ScopedGroupEditorHost scoped{&groupHost};
    // What the tests read of the host.
    std::string& status = host.status;
    // These are references into host, not copies, so they follow each change and a test may reset
    // a count through them.
    int& captions = host.captions;
    int& news = host.news;
    int& opened = host.opened;
    int& restarts = host.restarts;
    int& closes = host.closes;
    std::vector<int>& exploded = host.exploded;
};

// Covers the three forms of the D part: N with geometry, Y with points only, and 13 blanks in its
// place for an empty slot. Coordinates carry at most four decimals and lose trailing zeros, so
// -1.23456789 shows as -1.2346 and 0.5 stays 0.5.
TEST(ShapeSummaryTest, Lines) {
    ShapeSlot s;
    s.nclosed = 1;
    s.hasgeom = true;
    s.endx = 10;
    EXPECT_EQ(ShapeSummary(s), "C:1  O:0  P:0  D:N     10 , 0");
    s.hasgeom = false;  // points only
    s.nopen = 2;
    s.npoints = 3;
    s.endx = 0.5;
    s.endy = -1.23456789;
    EXPECT_EQ(ShapeSummary(s), "C:1  O:2  P:3  D:Y     0.5 , -1.2346");
    ShapeSlot empty;
    empty.endx = 2.00005;  // rounds half to even
    // 2.00005 lies halfway between 2.0000 and 2.0001. The even neighbour wins, and without its
    // zeros it is shown as 2.
    EXPECT_EQ(ShapeSummary(empty), "C:0  O:0  P:0" + std::string(13, ' ') + "2 , 0");
}

// A line range runs from the start of the text to the end of the caret's line, not just over that
// line, because a statement draws from where the earlier ones stopped. In t the first line break
// sits at 3 and 4, so caret 3 still belongs to D10 while caret 5 is already on J5. A caret past
// the end counts as the end.
TEST(RangeTextTest, Ranges) {
    const std::string t = "D10\r\nJ5\r\nA90,5";
    EXPECT_EQ(RangeText(t, rgFull, 3), t);
    EXPECT_EQ(RangeText(t, rgCaret, 0), "");
    EXPECT_EQ(RangeText(t, rgCaret, 7), "D10\r\nJ5");
    EXPECT_EQ(RangeText(t, rgLine, 0), "D10");
    EXPECT_EQ(RangeText(t, rgLine, 3), "D10");        // caret at the line's end
    EXPECT_EQ(RangeText(t, rgLine, 5), "D10\r\nJ5");  // caret at the next line's start
    EXPECT_EQ(RangeText(t, rgLine, 12), t);           // last line: the whole text
    EXPECT_EQ(RangeText("D10\nJ5", rgLine, 1), "D10");
    EXPECT_EQ(RangeText(t, rgCaret, 999), t);
    EXPECT_EQ(RangeText(t, rgNone, 3), "");
}

TEST_F(ShapePageTest, TypingRunsTheProgramAndShowsTheSummary) {
    Type("M10,0E20,0E20,10E10,10E10,0");
    EXPECT_FALSE(page.timer);
    EXPECT_EQ(status, "Shape OK, enter a command...");
    EXPECT_TRUE(ShapeSlots[0].active);
    EXPECT_EQ(page.summary, "C:1  O:0  P:0  D:N     10 , 0");
    EXPECT_TRUE(ProjectChanged);
    // The second D has no distance, so the parse fails. The slot keeps a nonzero result, which
    // later decides its button colour and whether it can be machined.
    Type("D10D");
    EXPECT_NE(status, "Shape OK, enter a command...");
    EXPECT_NE(ShapeSlots[0].result, 0);
}

TEST_F(ShapePageTest, CaretAndLineRangesRunPartOfTheText) {
    Logic().SetRange(rgCaret);
    EXPECT_TRUE(page.timer) << "a range change runs the program";
    page.text = "D10\r\nD20";
    // Caret 3 cuts the text after D10, so only that statement runs. The start heading is 90,
    // straight up, which is why the length shows in endy.
    page.caret = 3;
    Logic().RunShapeProgram();
    EXPECT_DOUBLE_EQ(ShapeSlots[0].endy, 10);
    Logic().SetRange(rgLine);
    // Caret 6 stands inside D20, right after its D. A caret range would cut the statement in two;
    // the line range takes the line whole, so endy is 10 + 20 = 30.
    page.caret = 6;
    Logic().RunShapeProgram();
    EXPECT_DOUBLE_EQ(ShapeSlots[0].endy, 30);
}

TEST_F(ShapePageTest, ManualModeRunsOnlyOnDrawAndAlwaysTheWholeText) {
    Logic().SetRange(rgCaret);
    Logic().RunShapeProgram();
    Logic().SetProcessMode(pmManual);
    // Manual mode drops the caret range chosen above and locks the range choice, so Draw always
    // means the whole text.
    EXPECT_EQ(page.range, rgFull);
    EXPECT_FALSE(page.rangeEnabled);
    EXPECT_TRUE(page.drawEnabled);
    Logic().RunShapeProgram();  // the run the range change asked for
    page.text = "D10";
    // Cleared by hand so that the next check sees only what the key release does.
    page.timer = false;
    Logic().ShapeTextKeyUp(68, 0);
    EXPECT_FALSE(page.timer) << "keys do not run in manual mode";
    Logic().ScheduleRun();
    EXPECT_TRUE(page.timer);
    Logic().SetProcessMode(pmAuto);
    EXPECT_TRUE(page.rangeEnabled);
    EXPECT_FALSE(page.drawEnabled);
}

TEST_F(ShapePageTest, DrawmanDirectiveSwitchesToManual) {
    Logic();
    // The flag is set straight in the slot, since the text D10 asks for no mode change itself. The
    // run must notice it and switch both the logic and the page's mode display.
    ShapeSlots[0].drawman = 1;
    page.text = "D10";
    Logic().RunShapeProgram();
    EXPECT_EQ(Logic().Mode(), pmManual);
    EXPECT_EQ(page.mode, pmManual);
}

// A key release compares the page's text with the slot's stored text and may only raise
// ProjectChanged. Clearing it on equal text would lose changes made elsewhere, such as in the
// queue. The caption is refreshed at each release, hence the count of 2.
TEST_F(ShapePageTest, KeyReleaseNeverClearsTheChangedFlag) {
    ShapeSlots[0].sdltext = "D10";
    page.text = "D10";
    ProjectChanged = true;  // say the queue changed
    Logic().ShapeTextKeyUp(37, 0);
    EXPECT_TRUE(ProjectChanged);
    ProjectChanged = false;
    Logic().ShapeTextKeyUp(37, 0);
    EXPECT_FALSE(ProjectChanged) << "an arrow key changes nothing";
    EXPECT_EQ(captions, 2);
}

TEST_F(ShapePageTest, EscRequestsAbortAndOtherKeysClearIt) {
    Logic().ShapeTextKeyUp(27, 0);
    EXPECT_TRUE(SDLAbort);
    Logic().ShapeTextKeyUp(68, 0);
    EXPECT_FALSE(SDLAbort);
    // Esc stops the run it schedules when the parser lets the window's
    // events run.
    RecordingParseWindow window;
    host.cadHooks = [&] {
        CadHooks h;
        h.parse = [&](std::string_view t, ShapeSlot& s, std::vector<std::string>& tokens) {
            // Passing the window gives the parser a place to let events run, and that pause is
            // where it notices SDLAbort.
            return ParseShape(t, s, tokens, {window});
        };
        return h;
    };
    page.text = "<A=1>D(A)";
    Logic().ShapeTextKeyUp(27, 0);
    Logic().RunShapeProgram();
    // One pause is enough: the parser sees the pending abort there and gives up with result 194.
    // The flag is down again afterwards, so the next run is not stopped by an old Esc.
    EXPECT_EQ(window.pumps, 1);
    EXPECT_EQ(ShapeSlots[0].result, 194);
    EXPECT_FALSE(SDLAbort);
}

// The first argument is a virtual key code (70 is F, 65 is A, 78 is N), the second the modifier
// keys, where 2 is Ctrl and 3 is Ctrl with Shift. A command needs Ctrl alone.
TEST_F(ShapePageTest, CtrlKeys) {
    page.text = "D10J5";
    Logic().ShapeTextKeyUp(70, 2);
    EXPECT_EQ(page.text, "D10\r\nJ5\r\n");
    Logic().ShapeTextKeyUp(65, 2);
    EXPECT_EQ(page.selectAll, 1);
    Logic().ShapeTextKeyUp(78, 2);
    EXPECT_EQ(news, 1);
    Logic().ShapeTextKeyUp(70, 3);  // Ctrl+Shift+F is no command
    EXPECT_EQ(page.text, "D10\r\nJ5\r\n");
}

// The parser can let events run, so a timer tick may arrive in the middle of a run. The inner call
// must not parse, as both runs would write the same slot; it arms the timer again instead, and the
// later tick does the work.
TEST_F(ShapePageTest, TickDuringARunRunsAfterIt) {
    int runs = 0;
    host.cadHooks = [&] {
        CadHooks h;
        h.parse = [&](std::string_view, ShapeSlot&, std::vector<std::string>&) -> int16_t {
            ++runs;
            if (runs == 1) Logic().RunShapeProgram();  // the timer fires inside the parser's event pause
            return 0;
        };
        return h;
    };
    page.text = "D10";
    Logic().RunShapeProgram();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(page.timer) << "the held tick is due again";
    Logic().RunShapeProgram();
    EXPECT_EQ(runs, 2);
}

// A program whose build takes long is built again only when typing pauses
// for twice that long (3 s at most); a quick one at the first tick.
TEST_F(ShapePageTest, ASlowShapeWaitsForAPauseInTyping) {
    ManualClock clock;
    int runs = 0;
    int64_t buildMs = 1000;
    host.cadHooks = [&] {
        CadHooks h;
        h.parse = [&](std::string_view, ShapeSlot&, std::vector<std::string>&) -> int16_t {
            ++runs;
            // Moving the clock inside the parse is what makes the build look slow: the logic sees
            // buildMs pass between the start and end of the run.
            clock.Advance(buildMs);
            return 0;
        };
        return h;
    };
    Logic().SetClock(clock);
    // Keys and timer ticks 100 ms apart for `ms`; the builds they made.
    auto typeFor = [&](int64_t ms, bool typing) {
        // Each step is a key if typing, 100 ms, then a tick, so a tick always comes 100 ms after
        // the newest key. Calls add up: the clock and the last key carry over from one to the
        // next.
        const int before = runs;
        for (int64_t t = 0; t < ms; t += 100) {
            if (typing) Logic().ShapeTextKeyUp(68, 0);
            clock.Advance(100);
            if (page.timer) Logic().TimerTick();
        }
        return runs - before;
    };
    EXPECT_EQ(typeFor(100, true), 1) << "the first build is not known to be slow";
    EXPECT_EQ(Logic().TypingPauseMs(), 2000);
    EXPECT_EQ(typeFor(5000, true), 0) << "no build while typing goes on";
    // The last key above was followed by 100 ms, so these 1800 ms bring the rest to 1900, just
    // short of the 2000 needed. The next 100 ms complete it.
    EXPECT_EQ(typeFor(1800, false), 0);
    EXPECT_EQ(typeFor(100, false), 1) << "built once the text rested for 2 s";
    EXPECT_EQ(typeFor(1000, false), 0) << "and only once";

    buildMs = 20000;
    EXPECT_EQ(typeFor(100, true) + typeFor(2000, false), 1);
    // Twice 20000 ms would mean a wait of 40 s, so the limit applies.
    EXPECT_EQ(Logic().TypingPauseMs(), kLongestTypingPauseMs);
    buildMs = 10;
    EXPECT_EQ(typeFor(100, true) + typeFor(3000, false), 1);
    // The pause follows the latest build, not the slowest one: a single quick build of 10 ms ends
    // the waiting.
    EXPECT_EQ(Logic().TypingPauseMs(), 0);
    EXPECT_EQ(typeFor(300, true), 3) << "a quick shape builds at every tick after a key";

    // Asked for at once (Draw!, a range), the run does not wait.
    buildMs = 1000;
    // One build of 1000 ms brings the 2000 ms pause back. Without it the run below would come at
    // the next tick anyway and prove nothing about ScheduleRun.
    typeFor(100, true);
    Logic().ShapeTextKeyUp(68, 0);
    Logic().ScheduleRun();
    EXPECT_EQ(typeFor(100, false), 1);
}

TEST_F(ShapePageTest, DrawingSlotShowsNoSummaryAndIsNeverRun) {
    ShapeSlots[0].source = ssCAD;
    page.summary = "old";
    page.text = "D10";
    Logic().RunShapeProgram();
    EXPECT_EQ(page.summary, "");
    EXPECT_FALSE(ShapeSlots[0].active);
}

TEST_F(ShapePageTest, ConvertToDrawing) {
    Type("M10,0E20,0E20,10E10,10E10,0");
    // Answers are scripted before the call because the question is asked inside ChooseSource.
    // After No, the page has to be told the old source again, since the user's click already moved
    // the selector.
    box.answers = {mb::No};
    Logic().ChooseSource(ssCAD);
    EXPECT_EQ(page.source, ssSDL) << "No shows the slot's own source again";
    EXPECT_EQ(ShapeSlots[0].source, ssSDL);
    EXPECT_EQ(box.shown.back().title, "Convert to CAM");
    box.answers = {mb::Yes};
    Logic().ChooseSource(ssCAD);
    EXPECT_EQ(exploded, std::vector<int>{0});
    EXPECT_EQ(ShapeSlots[0].source, ssCAD);
    EXPECT_EQ(page.panel, "CAD active");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(page.text, "M10,0E20,0E20,10E10,10E10,0") << "the text box keeps the program";
    // The square is a single closed outline, so exploding it leaves one group.
    EXPECT_EQ(Cgrp.size(), 1u);
    EXPECT_EQ(CurrentHelpID, kHelpDrawingPanel);
}

TEST_F(ShapePageTest, ChangeSourceAsksOverAShape) {
    ShapeSlots[0].source = ssCAD;
    ShapeSlots[0].active = true;
    Logic().ChooseSource(ssCAD);
    ASSERT_TRUE(box.shown.empty()) << "the selected source shows its panel again";
    box.answers = {mb::No};
    Logic().ChooseSource(ssSDL);
    EXPECT_EQ(box.shown.back().title, "Change Shape Source");
    EXPECT_EQ(page.source, ssCAD);
    EXPECT_TRUE(ShapeSlots[0].active);
    box.answers = {mb::Yes};
    Logic().ChooseSource(ssSDL);
    EXPECT_EQ(ShapeSlots[0].source, ssSDL);
    EXPECT_FALSE(ShapeSlots[0].active);
    EXPECT_EQ(page.panel, "SDL");
    EXPECT_EQ(CurrentHelpID, kHelpSdlPanel);
    // An empty drawing slot changes without a question.
    ShapeSlots[0].source = ssCAD;
    ShapeSlots[0].active = false;
    // With the slot inactive and the text box empty there is nothing to lose, so the switch must
    // go through without a message box.
    page.text.clear();
    const std::size_t asked = box.shown.size();
    // Earlier switches may have closed the editor too, so the count starts afresh here.
    closes = 0;
    Logic().ChooseSource(ssSDL);
    EXPECT_EQ(box.shown.size(), asked);
    EXPECT_EQ(ShapeSlots[0].source, ssSDL);
    EXPECT_GT(closes, 0) << "the drawing editor closed";
}

TEST_F(ShapePageTest, TheDrawingPanelOpensOnTheCurrentSlotsOwnStage) {
    // An empty slot made a drawing slot starts on its import screen.
    Logic().ChooseSource(ssCAD);
    EXPECT_EQ(page.panel, "CAD empty");
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(host.wizards) << "no wizard over a drawing slot";
    // A drawing slot with a drawing opens on it.
    ShapeSlots[2].source = ssCAD;
    ShapeSlots[2].active = true;
    Logic().SelectSlot(2);
    EXPECT_EQ(opened, 1);
    // A program slot: the editor closes.
    closes = 0;
    Logic().SelectSlot(3);
    EXPECT_EQ(page.panel, "SDL");
    EXPECT_GT(closes, 0);
    EXPECT_TRUE(host.wizards);
}

// A source change resets the slot to an empty, displayed one with heading 90, and empties the text
// box with it. The point count is the exception and survives.
TEST_F(ShapePageTest, SetSourceKeepsThePointCount) {
    ShapeSlot& s = ShapeSlots[0];
    s.npoints = 4;
    s.nclosed = 2;
    s.active = true;
    s.sdltext = "D10";
    page.text = "D10";
    Logic().SetSource(ssCAD);
    EXPECT_EQ(s.npoints, 4);
    EXPECT_EQ(s.nclosed, 0);
    EXPECT_FALSE(s.active);
    EXPECT_TRUE(s.display);
    EXPECT_EQ(s.heading, 90);
    EXPECT_EQ(s.sdltext, "");
    EXPECT_EQ(page.text, "");
}

TEST_F(ShapePageTest, SlotChangeStoresTextRunsNewSlotAndKeepsDisplayFlags) {
    Type("D10");
    ShapeSlots[0].display = true;
    // The current slot is forced visible, and editdisp holds the visibility it had before. Leaving
    // slot 0 puts that value back into display, so it is hidden again, while slot 3's own false
    // moves to its editdisp.
    ShapeSlots[0].editdisp = false;  // hidden before it became current
    ShapeSlots[3].sdltext = "J5D7";
    ShapeSlots[3].display = false;
    Logic().SelectSlot(3);
    EXPECT_EQ(choices.slot, 3);
    EXPECT_EQ(ShapeSlots[0].sdltext, "D10");
    EXPECT_FALSE(ShapeSlots[0].display);
    EXPECT_EQ(page.text, "J5D7");
    EXPECT_TRUE(ShapeSlots[3].display);
    EXPECT_FALSE(ShapeSlots[3].editdisp);
    // J5 moves up 5 and D7 draws 7 more, so an endy of 12 shows that the new slot's program ran.
    EXPECT_DOUBLE_EQ(ShapeSlots[3].endy, 12);
    EXPECT_EQ(page.colours[3].selector, kSlotGreen);
    EXPECT_EQ(page.colours[0].selector, kButtonFace);
    // Blue marks a slot that has a program but is not displayed, as slot 0 is once it has been
    // left.
    EXPECT_EQ(page.colours[0].display, kSlotBlue);
    // The same button again keeps the slot displayed.
    Logic().SelectSlot(3);
    EXPECT_TRUE(ShapeSlots[3].display);
}

// The programs of a project run while it is read: the page then shows the
// build of its slot as a run would leave it, and runs nothing again.
TEST_F(ShapePageTest, AnOpenedProjectShowsTheBuildOfItsReading) {
    int runs = 0;
    host.cadHooks = [&] {
        CadHooks h;
        h.parse = [&](std::string_view t, ShapeSlot& s, std::vector<std::string>& tokens) {
            ++runs;
            return ParseShape(t, s, tokens);
        };
        h.showStatus = [this](const std::string& m) { status = m; };
        h.plotter = &host.plotter;
        return h;
    };
    // What reading does with a program slot: a build, then its group.
    ProgramProjectRebuild rebuild(choices);
    ShapeSlot read;
    read.source = ssSDL;
    read.sdltext = "M5,0 D10 H90 D10 % J5 D3";
    // The order is fixed: the run makes the chain, the explosion turns it into a group, and the
    // update works on that group. Only then is the finished slot copied into the table.
    rebuild.RunProgram(read, 3);
    Group g = rebuild.ExplodeChain(read, 3);
    rebuild.UpdateGroupShape(read, 3, g);
    ShapeSlots[3] = read;

    Logic().AfterProjectOpen(&rebuild);
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(choices.slot, 3);
    EXPECT_EQ(status, "Shape OK, enter a command...");
    // Makes sure the later comparison of DChain is not between two empty lists.
    EXPECT_FALSE(DChain.empty());
    // Copies of the state taken over from reading. The real run below must reproduce the slot,
    // both chains and the summary exactly, or an opened project would look different after its
    // first key.
    const ShapeSlot shown = ShapeSlots[3];
    const ElementList work = WorkChain, construction = DChain;
    const std::string summary = page.summary;
    Logic().RunShapeProgram();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ShapeSlots[3], shown);
    EXPECT_EQ(WorkChain, work);
    EXPECT_EQ(DChain, construction);
    EXPECT_EQ(page.summary, summary);
}

TEST_F(ShapePageTest, ButtonColours) {
    ShapeSlots[1].sdltext = "D10";
    ShapeSlots[1].display = true;
    ShapeSlots[2].sdltext = "D10";
    ShapeSlots[2].result = 21;
    ShapeSlots[3].sdltext = "D10";
    ShapeSlots[4].sdltext = "/ only a comment\r\n   ";
    ShapeSlots[4].display = true;
    ShapeSlots[5].source = ssCAD;
    ShapeSlots[5].active = true;
    ShapeSlots[5].display = true;
    ShapeSlots[6].source = ssCAD;
    ShapeSlots[6].display = true;
    // The current slot shows green even though it is empty and its display flag was off. Among the
    // others, green is a displayed shape, blue a hidden one, red a failed build, and the button
    // face a slot with nothing to draw.
    ShapeSlots[0].display = false;  // the current slot, empty
    Logic().SetButCol();
    EXPECT_EQ(page.colours[0].display, kSlotGreen);
    EXPECT_EQ(page.colours[0].selector, kSlotGreen);
    EXPECT_EQ(page.colours[1].display, kSlotGreen);
    EXPECT_EQ(page.colours[2].display, kSlotRed);
    EXPECT_EQ(page.colours[3].display, kSlotBlue);
    EXPECT_EQ(page.colours[4].display, kButtonFace);
    EXPECT_FALSE(ShapeSlots[4].display) << "a comment-only slot is hidden";
    EXPECT_EQ(page.colours[5].display, kSlotGreen);
    EXPECT_EQ(page.colours[6].display, kButtonFace);
    // A drawing slot without a drawing is hidden just like a program of comments only.
    EXPECT_FALSE(ShapeSlots[6].display);
    EXPECT_EQ(page.colours[1].selector, kButtonFace);
    Logic().ToggleSlotDisplay(1);
    EXPECT_EQ(page.colours[1].display, kSlotBlue);
}

TEST_F(ShapePageTest, NewResetsThePage) {
    Logic().SetProcessMode(pmManual);
    page.text = "D10";
    ShapeSlots[0].display = false;
    // Must undo manual mode completely: unlocking the range choice counts as well as the mode
    // itself, or the new project would start with it disabled.
    Logic().AfterNew();
    EXPECT_EQ(page.text, "");
    EXPECT_EQ(Logic().Mode(), pmAuto);
    EXPECT_EQ(Logic().Range(), rgFull);
    EXPECT_TRUE(page.rangeEnabled);
    EXPECT_TRUE(ShapeSlots[0].display);
    EXPECT_EQ(page.panel, "SDL");
    EXPECT_EQ(page.summary, "C:0  O:0  P:0" + std::string(13, ' ') + "0 , 0");
}

}  // namespace

namespace {

// A slot whose text fails is machined with nothing: not offered on "Path",
// its entries refused by the program writer, saved without the group of an
// earlier text; once its text builds again it is machined as drawn.
class FailingSlotTest : public ShapePageTest {
protected:
    void SetUp() override {
        ShapePageTest::SetUp();
        SetupReg(settings, "/tmp/Morv.tap");
    }
    // Leaving "Shape" for "Path" with slot `cur` current.
    PathSlots EnterPath(int cur) {
        // Comes first because the rebuild below reads each slot's stored text, not the text box.
        // Without it, the current slot would be rebuilt from the text it had before the last edit.
        Logic().StoreShapeText();
        RebuildSlotGroups(cur, dmNone, [&](int i) {
            ProcessCAD(ShapeSlots[static_cast<std::size_t>(i)].sdltext, i, host.ShapeHooks());
        });
        return ChoosePathSlots(ShapeSlots, cur);
    }
    // A checked G41/42 Out entry on slot `slot`.
    void Entry(int k, int slot) {
        // Fills queue place k and adds its line to the list. Entries and lines are matched by
        // position, so calls must come in the order k = 0, 1 and so on.
        MQEntry& e = MQ[static_cast<std::size_t>(k)];
        e.selected = true;
        e.selop = opOffsetOut;
        e.pshape = static_cast<int16_t>(slot);
        e.tooldia = 0.25;
        e.depth = 0.1;
        e.step = 0.1;
        e.speed = 1000;
        e.feed = 10;
        e.Plunge = 5;
        e.liloseg = 1;
        MQList.lines.push_back({"e" + std::to_string(k), true});
    }

    MemorySettingsStore settings;
};

TEST_F(FailingSlotTest, ASlotWhoseTextFailsIsNeverMachined) {
    const std::string square = "D20 H90 D20 H90 D20 H90 D20";
    Type(square);  // slot 0
    Logic().SelectSlot(1);
    Type("A360,5");
    ASSERT_EQ(ShapeSlots[1].result, 0);
    // The numbers cross over: entry e0 cuts slot 1 and entry e1 cuts slot 0.
    Entry(0, 1);
    Entry(1, 0);

    // Slot 1 is still current, so its good circle is now followed by a text that fails on the
    // distance x, with result 21.
    Type(square + " Dx");
    EXPECT_EQ(status, "Distance must be numeric");
    EXPECT_FALSE(ShapeSlots[1].chain.empty()) << "the view keeps the last good drawing";
    Logic().SelectSlot(0);
    PathSlots paths = EnterPath(0);
    EXPECT_TRUE(paths.enabled[0]);
    EXPECT_FALSE(paths.enabled[1]);
    EXPECT_EQ(ShapeSlots[1].result, 21) << "no recompute marks it good again";

    // Its entry, checked, is refused by name; the other slot's would be fine.
    GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.entry, 0);
    EXPECT_EQ(r.message, "Queue entry \"e0\" (line 1 of the list): Shape slot 1 does not build: Distance must be numeric");
    EXPECT_TRUE(r.program.empty());
    // With e0 unchecked only e1 on slot 0 is left, which shows that an unchecked entry for a
    // failing slot does not block the program.
    MQ[0].selected = false;
    r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    EXPECT_TRUE(r.ok) << r.message;
    // G41/42 leaves the tool radius to the machine, so the program holds the corners of the shape
    // itself, here X20.
    EXPECT_NE(r.program.find("X20.0000"), std::string::npos);

    // Saved and read back: the text without the circle's group.
    const std::string bytes = ProjectFileText(std::span<const ShapeSlot>(ShapeSlots.data(), kUserSlotCount),
                                              std::span<const MQEntry>(MQ.data(), 2));
    // A separate set of choices, hiding the fixture's, so that reading the file back does not
    // touch the page's state.
    EditingChoices choices;
    ProgramProjectRebuild rebuild(choices);
    ProjectReadResult read = ParseProjectFile(bytes, &rebuild);
    ASSERT_EQ(read.status, ProjectReadResult::Loaded);
    const ShapeSlot& back = read.data.shapeSlots[1];
    EXPECT_EQ(back.sdltext, square + " Dx");
    EXPECT_TRUE(back.grp.empty());
    EXPECT_EQ(back.result, 21);
    // Slot 0 plays the current slot, so slot 1 is judged purely by its failed build as it came
    // from the file.
    EXPECT_FALSE(ChoosePathSlots(SlotTable{back, back}, 0).enabled[1]);

    // The typo mended: the slot is offered again and cuts the square.
    Logic().SelectSlot(1);
    Type(square);
    Logic().SelectSlot(0);
    paths = EnterPath(0);
    EXPECT_TRUE(paths.enabled[1]);
    // With e1 off, only slot 1 can bring X20 into the program. The old circle of radius 5 would
    // not reach it, so a stale group would show up here.
    MQ[0].selected = true;
    MQ[1].selected = false;
    r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_NE(r.program.find("X20.0000"), std::string::npos) << "the square, not the r=5 circle";
}

}  // namespace
