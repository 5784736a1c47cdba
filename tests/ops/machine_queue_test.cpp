/*
 * Exercises the machine queue through its commands: add, update, duplicate, move, delete, check
 * and highlight. The queue is held twice, as entries in MQ and as text lines with check marks in
 * MQList, and the tests compare both because a command has to keep index, mark and text in step.
 * The panel supplies typed values to AddToQueue, while the host records in order the drawing and
 * window calls a command makes. Tests of refused commands copy the queue first and expect it back
 * unchanged. An unused entry equals a default MQEntry.
 */
#include "ops/machine_queue.h"

#include <gtest/gtest.h>

#include "queue_fixture.h"
#include "test_chains.h"

using namespace morv;
using namespace morv::test;

namespace {

TEST(QueueLineText, RuleOfEachType) {
    struct Case {
        int op;
        int slot;
        int tool;
        bool geomSrc;
        int multistrat;
        std::string text;
    };
    // The type name is padded to 14 columns, then come the source and the tool: Offset Out takes
    // 10 characters and 4 blanks before S3. The source is SL for a contour with its own geometry,
    // TG or the slot for a thread mill depending on multistrat, and GG for gear cutting. Types 10,
    // 13 and 14 have no rule, so the caller's text comes back.
    const Case cases[] = {
        {0, 3, 12, false, 0, "Offset Out    S3 T12"},
        {1, 0, 0, false, 0, "Offset In     S0 T0"},
        {2, 4, 7, false, 0, "Contour       S4 T7"},
        {2, 4, 7, true, 0, "Contour       SL T7"},
        {3, 1, 2, false, 0, "Drill Std     S1 T2"},
        {4, 1, 2, false, 0, "Drill Dwell   S1 T2"},
        {5, 1, 2, false, 0, "Drill Peck    S1 T2"},
        {6, 1, 2, false, 0, "Drill RapidPk S1 T2"},
        {7, 9, 255, false, 0, "Pos/Pause     S9 T255"},
        {8, 2, 1, false, 0, "4th Axis      S2 T1"},
        {9, 2, 1, false, 0, "CenterLine+A  S2 T1"},
        {11, 5, 3, false, 0, "Thread Mill   TG T3"},
        {11, 5, 3, false, 1, "Thread Mill   S5 T3"},
        {12, 5, 3, false, 0, "Gear Cutting  GG T3"},
        {10, 5, 3, false, 0, "kept"},
        {13, 5, 3, false, 0, "kept"},
        {14, 5, 3, false, 0, "kept"},
    };
    for (const Case& c : cases) {
        MQEntry e = test::QueueEntry(c.op, c.slot, c.tool);
        e.GeomSrc = c.geomSrc;
        e.multistrat = static_cast<int16_t>(c.multistrat);
        EXPECT_EQ(QueueRuleText(e, "kept"), c.text) << "type " << c.op;
    }
}

TEST_F(QueueFixture, DescriptionModeAndTheDoubleClick) {
    Append(0, 1, 2);
    Append(3, 1, 4);
    Append(13, 0, 0);
    // Type 13 has no rule text, so both rebuilds must carry this line over as it stands.
    MQList.lines[2].text = "Tap head line";
    MQ[0].ToolDesc = "  6 mm roughing  ";
    // Nothing but blanks, so this entry falls back to its rule text even in description mode; the
    // first one is shown with its blanks.
    MQ[1].ToolDesc = "   ";
    MQList.index = -1;
    settings.SaveSetting("Options", "MQDescType", "0");

    queue.ToggleDescriptionMode();
    EXPECT_EQ(settings.GetSetting("Options", "MQDescType"), "True");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"  6 mm roughing  ", "Drill Std     S1 T4", "Tap head line"}));
    EXPECT_EQ(MQList.index, 2) << "no highlight: the rebuild highlights the last line";
    EXPECT_TRUE(queue.ButtonsEnabled()) << "the line highlighted is shown as a click shows it";

    queue.ToggleDescriptionMode();
    EXPECT_EQ(settings.GetSetting("Options", "MQDescType"), "False");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Offset Out    S1 T2", "Drill Std     S1 T4", "Tap head line"}));

    // A program's rebuild keeps the mode the setting names.
    settings.SaveSetting("Options", "MQDescType", "1");
    queue.RebuildKeepMode();
    EXPECT_TRUE(SettingFlag(settings, "Options", "MQDescType"));
    EXPECT_EQ(Texts()[0], "  6 mm roughing  ");
}

TEST_F(QueueFixture, EmptyListRebuildAndClick) {
    // With no line to highlight the rebuild leaves the index at -1, and the buttons stay off.
    queue.ToggleDescriptionMode();
    EXPECT_EQ(MQList.index, -1);
    queue.ShowHighlighted();
    EXPECT_FALSE(queue.ButtonsEnabled());
}

TEST_F(QueueFixture, ClickShowsTheEntrysSlot) {
    Append(0, 2, 1);
    Append(2, 3, 1);
    // A contour with its own geometry is drawn through ShowShape with 1 as second argument, yet
    // the entry's slot is still marked for display.
    MQ[1].GeomSrc = true;
    Append(12, 4, 1);
    queue.SetHighlight(0);
    EXPECT_TRUE(queue.ButtonsEnabled());
    EXPECT_TRUE(ShapeSlots[2].display);
    EXPECT_FALSE(ShapeSlots[0].display);
    queue.SetHighlight(1);
    EXPECT_FALSE(ShapeSlots[2].display);
    EXPECT_TRUE(ShapeSlots[3].display);
    queue.SetHighlight(2);  // gear cutting: no slot, buttons on
    EXPECT_TRUE(queue.ButtonsEnabled());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"ProcessCAM 2", "ShowShape 3 1"}));
    queue.SetHighlight(-1);
    EXPECT_FALSE(queue.ButtonsEnabled());
}

TEST_F(QueueFixture, MarksFollowEveryCheckChange) {
    Append(0, 0, 1);
    Append(0, 0, 2);
    queue.CheckLine(1, true);
    // The mark lives in the entry and in the list line, and the three check commands have to set
    // both.
    EXPECT_TRUE(MQ[1].selected);
    queue.CheckAll();
    EXPECT_TRUE(MQ[0].selected && MQ[1].selected && MQList.lines[0].checked);
    queue.UncheckAll();
    EXPECT_FALSE(MQ[0].selected || MQ[1].selected || MQList.lines[1].checked);
    EXPECT_FALSE(MQ[2].selected) << "entries not in use stay as they were";
}

// ---- the add button --------------------------------------------------------

// Every user slot holds a closed square 40 on a side, counter-clockwise:
// an entry of any type on any slot can be cut.
void SquareInEverySlot() {
    for (int s = 0; s < kUserSlotCount; ++s) {
        ShapeSlot& slot = ShapeSlots[static_cast<std::size_t>(s)];
        slot.grp = {Chain({Line(0, 0, 40, 0), Line(40, 0, 40, 40), Line(40, 40, 0, 40), Line(0, 40, 0, 0)}, true)};
        // The counts are filled in by hand to match the chain: one closed chain of four segments.
        slot.active = slot.hasgeom = true;
        slot.nclosed = 1;
        slot.nsegs = 4;
    }
}

// A depth of 8, written in a box as a negative number, below a material
// top of .5 (above 0, under the safe height of 1).
QueuePanel Panel() {
    QueuePanel p;
    // The boxes in order are depth, step and material top for profiles; drilling types read the
    // second and third differently.
    p.op.opinput = {"-8", "1", ".5", "", ""};
    p.op.tdia = "6";
    p.op.tspeed = "1000";
    p.op.tfeed = "200";
    p.op.tplunge = "100";
    p.op.toolUnit = "mm";
    p.op.seg = "2";
    p.op.segPct = "50.5";
    // The tool number is read from the first three characters, here "12 ".
    p.toolText = "12  6 mm end mill";
    p.toolDesc = "6 mm end mill";
    return p;
}

TEST_F(QueueFixture, AddWritesTheEntryAndChecksOnlyIt) {
    SquareInEverySlot();
    // Checked beforehand, so that the test can see the add clear the older mark.
    Append(3, 1, 4, true);
    choices.opType = opOffsetOut;
    choices.pathShape = 2;
    ProjectPath = "/p/a.mvj";
    ASSERT_TRUE(queue.AddToQueue(Panel())) << host.calls.back();
    const MQEntry& e = MQ[1];
    EXPECT_EQ(MQList.lines.size(), 2u);
    EXPECT_EQ(MQList.lines[1].text, "Offset Out    S2 T12");
    EXPECT_TRUE(e.selected);
    EXPECT_FALSE(MQ[0].selected);
    EXPECT_FALSE(MQList.lines[0].checked);
    EXPECT_EQ(e.pshape, 2);
    EXPECT_EQ(e.toolnr, 12);
    EXPECT_DOUBLE_EQ(e.ztop, 0.5) << "the material top as typed";
    EXPECT_DOUBLE_EQ(e.depth, -8);
    EXPECT_DOUBLE_EQ(e.step, 1);
    EXPECT_EQ(e.lilopos, 50) << "50.5 goes to the even neighbour";
    EXPECT_TRUE(e.tmetric);
    EXPECT_EQ(e.ToolDesc, "6 mm end mill");
    EXPECT_TRUE(ProjectChanged);
    EXPECT_EQ(host.captions.back(), "Morv [/p/a.mvj]");
    EXPECT_EQ(MQList.index, 1) << "nothing was highlighted: the new entry is";
    EXPECT_EQ(host.calls.front(), "ClearHide");
}

TEST_F(QueueFixture, FieldsByType) {
    SquareInEverySlot();
    struct Case {
        int op;
        std::string top;
        double ztop;
        double step, retract, time;
    };
    // The second and third boxes change meaning with the type. Given 1 and 5, a dwell drill takes
    // retract 1 and time 5, a peck drill retract 1 and step 5, and both leave ztop at 0; a profile
    // takes step 1 and the third box as ztop.
    const Case cases[] = {
        {opOffsetOut, ".5", 0.5, 1, 0, 0},  {opOffsetIn, "-5", -5, 1, 0, 0}, {opOffsetOut, "0", 0, 1, 0, 0},
        {opDrillDwell, "5", 0, 0, 1, 5},  {opDrillPeck, "5", 0, 5, 1, 0},
    };
    for (const Case& c : cases) {
        // Entry and list are both emptied so that each case is written to entry 0 again.
        MQ[0] = MQEntry{};
        MQList = QueueList{};
        choices.opType = c.op;
        QueuePanel p = Panel();
        p.op.opinput[2] = c.top;
        ASSERT_TRUE(queue.AddToQueue(p)) << host.calls.back();
        EXPECT_DOUBLE_EQ(MQ[0].ztop, c.ztop) << c.op;
        EXPECT_DOUBLE_EQ(MQ[0].step, c.step) << c.op;
        EXPECT_DOUBLE_EQ(MQ[0].retract, c.retract) << c.op;
        EXPECT_DOUBLE_EQ(MQ[0].time, c.time) << c.op;
    }
}

TEST_F(QueueFixture, ApproachValuesBecomeTheNextProposal) {
    SquareInEverySlot();
    settings.SaveSetting("Options", "Metric", "True");
    choices.opType = opDrillStd;
    QueuePanel p = Panel();
    p.op.pa = {"120", "2.5", "30"};
    p.op.paEnabled = false;
    ASSERT_TRUE(queue.AddToQueue(p));
    EXPECT_EQ(settings.GetSetting("PA", "MAngle"), "135") << "approach off: section PA untouched";
    p.op.paEnabled = true;
    ASSERT_TRUE(queue.AddToQueue(p));
    EXPECT_EQ(settings.GetSetting("PA", "MAngle"), "120");
    EXPECT_EQ(settings.GetSetting("PA", "MDist"), "2.5");
    EXPECT_EQ(settings.GetSetting("PA", "MFeed"), "30");
    // The inch counterpart keeps its default, since the values go to the keys of the current unit.
    EXPECT_EQ(settings.GetSetting("PA", "IAngle"), "135");
}

TEST_F(QueueFixture, UpdateKeepsMarksAndTheFieldsThePanelDoesNotOwn) {
    SquareInEverySlot();
    Append(opDrillDwell, 1, 4, false);
    Append(0, 1, 4, true);
    // Fields the panel does not supply; an update that built the entry afresh would lose them. Own
    // geometry does not turn a drilling label into SL.
    MQ[0].GeomSrc = true;
    MQ[0].CLnrtabs = 4;
    MQ[0].ThreadMajDia = 8;
    MQList.index = 0;
    choices.opType = opDrillDwell;
    choices.pathShape = 3;
    QueuePanel p = Panel();
    p.updateMode = true;
    ASSERT_TRUE(queue.AddToQueue(p));
    // An update leaves both marks as they were, where an add would have checked the new entry and
    // cleared the rest.
    EXPECT_FALSE(MQ[0].selected);
    EXPECT_TRUE(MQ[1].selected);
    EXPECT_TRUE(MQList.lines[1].checked);
    EXPECT_EQ(MQList.lines[0].text, "Drill Dwell   S3 T12");
    EXPECT_TRUE(MQ[0].GeomSrc);
    EXPECT_EQ(MQ[0].CLnrtabs, 4);
    EXPECT_DOUBLE_EQ(MQ[0].ThreadMajDia, 8);
    EXPECT_EQ(MQList.lines.size(), 2u);
}

// What the program would refuse of the entry is refused when it is added or
// updated, in the panel's message label, with the reason (here the place
// the tool cannot follow and the largest tool that fits); nothing changes.
TEST_F(QueueFixture, AnEntryTheProgramWouldRefuseIsRefusedWhereItIsMade) {
    settings.SaveSetting("Options", "Metric", "True");
    settings.SaveSetting("Constraint", "SafeZ", "20");
    settings.SaveSetting("Constraint", "TPlane", "2");
    SquareInEverySlot();
    // A slot 3 wide cut into the outline's bottom.
    const double v[][2] = {{0, 0}, {8.5, 0}, {8.5, 10}, {11.5, 10}, {11.5, 0}, {20, 0}, {20, 16}, {0, 16}};
    ElementList outline;
    for (std::size_t i = 0; i < 8; ++i) outline.push_back(Line(v[i][0], v[i][1], v[(i + 1) % 8][0], v[(i + 1) % 8][1]));
    ShapeSlots[2].grp = {Chain(outline, true)};
    Append(opOffsetOut, 2, 12, true);
    MQ[0].tooldia = 2;
    MQList.index = 0;
    const Queue before = MQ;
    const QueueList listBefore = MQList;
    choices.opType = opOffsetOut;
    choices.pathShape = 2;
    QueuePanel p = Panel();
    p.op.opinput = {"3", "1", "0", "", ""};
    // Wider than the 3 of the slot, while 2.5 further down passes; the limit named, 2.999, lies
    // just under the width.
    p.op.tdia = "4";
    for (bool update : {false, true}) {
        p.updateMode = update;
        EXPECT_FALSE(queue.AddToQueue(p)) << update;
    }
    EXPECT_EQ(MQ, before);
    EXPECT_EQ(MQList, listBefore);
    EXPECT_FALSE(ProjectChanged);
    const std::string refusal =
        "Refuse: The tool (diameter 4 mm) cannot follow the shape near X8.5 Y5: the largest tool that fits is 2.999 mm";
    EXPECT_EQ(host.calls, (std::vector<std::string>{refusal, refusal}));
    EXPECT_TRUE(errors.shown.empty()) << "no error report";
    // A tool that fits is written.
    p.op.tdia = "2.5";
    // p.updateMode is still true from the last pass, so this rewrites the highlighted entry 0 and
    // does not append.
    EXPECT_TRUE(queue.AddToQueue(p));
    EXPECT_DOUBLE_EQ(MQ[0].tooldia, 2.5);
}

TEST_F(QueueFixture, PendingCheckMessageRefusesEvenWhileTheLabelIsBlank) {
    Append(0, 1, 4, true);
    MQList.index = 0;
    const Queue before = MQ;
    const QueueList listBefore = MQList;
    choices.opType = 0;
    QueuePanel p = Panel();
    p.op.MsgPath = "Enter a tool diameter";  // the label may show "" mid-blink
    for (bool update : {false, true}) {
        p.updateMode = update;
        EXPECT_FALSE(queue.AddToQueue(p));
    }
    EXPECT_EQ(MQ, before);
    EXPECT_EQ(MQList, listBefore);
    EXPECT_FALSE(ProjectChanged);
    // One flash for each refused pass and no ClearHide: the panel's MsgPath decides, whatever the
    // label shows at that moment.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Flash", "Flash"}));
}

TEST_F(QueueFixture, FullQueueSaysSoAndChangesNothing) {
    // kQueueSize is 101, so indices run from 0 to 100 and no free entry is left.
    for (int i = 0; i < kQueueSize; ++i) Append(0, 0, 1);
    const Queue before = MQ;
    EXPECT_FALSE(queue.AddToQueue(Panel()));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Machine Queue");
    EXPECT_NE(box.shown[0].text.find("full"), std::string::npos);
    EXPECT_EQ(MQ, before);
    EXPECT_EQ(MQList.lines.size(), 101u);
    EXPECT_TRUE(host.calls.empty()) << "the panel stays open";

    MQList.index = 3;
    // A slot is ready as the window's answer, so a copy could go through if the full queue did not
    // stop it first.
    host.dupAnswer = 5;
    queue.DuplicateEntry();
    EXPECT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(MQList.lines.size(), 101u);
    EXPECT_EQ(MQ, before);
}

TEST_F(QueueFixture, WholeNumberOutOfRangeWritesNothing) {
    QueuePanel p = Panel();
    // Out of range for the whole-number field: the failure comes before the entry or its line is
    // written, so both remain empty.
    p.op.segPct = "40000";
    EXPECT_FALSE(queue.AddToQueue(p));
    EXPECT_TRUE(MQList.lines.empty());
    EXPECT_EQ(MQ[0], MQEntry{});
    EXPECT_EQ(errors.shown.size(), 1u) << "reported through the tracer";
}

TEST_F(QueueFixture, CancelLeavesTheEntryAndTheViewAsTheyWere) {
    Append(0, 1, 4, true);
    MQList.index = 0;
    choices.pathShape = 1;
    ShapeSlots[0].display = false;
    ShapeSlots[1].display = true;
    const Queue before = MQ;
    queue.CancelOperation();
    EXPECT_EQ(MQ, before);
    EXPECT_FALSE(ProjectChanged);
    // The order matters: the highlighted entry is drawn again after ClearHide, which leaves the
    // view as a click on the entry would show it.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"ClearHide", "ProcessCAM 1"}));
    EXPECT_TRUE(ShapeSlots[1].display) << "the slot shown with the panel is still shown";
    EXPECT_FALSE(ShapeSlots[0].display);
}

TEST(PanelToolNumber, FirstThreeCharacters) {
    // Cutting at three characters limits the number to 999 and turns 1234 into 123; blanks after
    // it are ignored and empty text gives 0.
    EXPECT_EQ(PanelToolNumber("12  end mill"), 12);
    EXPECT_EQ(PanelToolNumber("0"), 0);
    EXPECT_EQ(PanelToolNumber("255 x"), 255);
    EXPECT_EQ(PanelToolNumber("1234"), 123);
    EXPECT_EQ(PanelToolNumber(""), 0);
}

// ---- queue commands --------------------------------------------------------

TEST_F(QueueFixture, DeleteMovesLaterEntriesForward) {
    Append(0, 0, 1, true);
    Append(0, 1, 2, false);
    Append(0, 2, 3, true);
    MQList.index = 0;
    ProjectPath = "/p/a.mvj";
    // Entries 1 and 2 move down one place with their texts and marks, the vacated entry 2 is
    // reset, and the highlight is dropped so that the buttons go off.
    queue.DeleteEntry();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Offset Out    S1 T2", "Offset Out    S2 T3"}));
    EXPECT_FALSE(MQList.lines[0].checked);
    EXPECT_TRUE(MQList.lines[1].checked);
    EXPECT_EQ(MQ[0].toolnr, 2);
    EXPECT_TRUE(MQ[1].selected);
    EXPECT_EQ(MQ[2], MQEntry{});
    EXPECT_EQ(MQList.index, -1);
    EXPECT_FALSE(queue.ButtonsEnabled());
    EXPECT_EQ(host.captions.back(), "Morv [/p/a.mvj]");
}

TEST_F(QueueFixture, DeleteTheOnlyAndTheLastOfAFullQueue) {
    Append(0, 0, 1);
    MQList.index = 0;
    queue.DeleteEntry();
    EXPECT_TRUE(MQList.lines.empty());
    EXPECT_EQ(MQ[0], MQEntry{});
    // Tool numbers equal the indices, so entry 99 can be recognised after the deletion. Index 100
    // is the last place: nothing lies behind it to move forward, so it has to be reset itself.
    for (int i = 0; i < kQueueSize; ++i) Append(0, 0, i);
    MQList.index = 100;
    queue.DeleteEntry();
    EXPECT_EQ(MQList.lines.size(), 100u);
    EXPECT_EQ(MQ[100], MQEntry{});
    EXPECT_EQ(MQ[99].toolnr, 99);
}

TEST_F(QueueFixture, MovesCarryTheirMarks) {
    Append(0, 0, 1, true);
    Append(0, 0, 2, false);
    Append(0, 0, 3, false);
    MQList.index = 0;
    // The entry, its line and its mark change places with the next one, and the highlight follows
    // the moved entry from 0 to 1.
    queue.MoveEntryDown();
    EXPECT_EQ(MQList.index, 1);
    EXPECT_EQ(Texts()[1], "Offset Out    S0 T1");
    EXPECT_TRUE(MQList.lines[1].checked);
    EXPECT_TRUE(MQ[1].selected);
    EXPECT_FALSE(MQ[0].selected);
    EXPECT_FALSE(ProjectChanged);
    queue.MoveEntryUp();
    queue.MoveEntryUp();  // the first: nothing
    EXPECT_EQ(MQList.index, 0);
    EXPECT_EQ(MQ[0].toolnr, 1);
    MQList.index = 2;
    queue.MoveEntryDown();  // the last: nothing
    EXPECT_EQ(MQ[2].toolnr, 3);
    EXPECT_EQ(MQList.index, 2);
    EXPECT_TRUE(queue.ButtonsEnabled());
}

TEST_F(QueueFixture, DuplicateKeepsTheMarkAndTakesTheChosenSlot) {
    Append(opOffsetOut, 1, 4, true);
    MQList.index = 0;
    // The copy goes to the end of the queue, on slot 3 instead of 1, and keeps the source's check
    // mark; the highlight stays on the source.
    host.dupAnswer = 3;
    queue.DuplicateEntry();
    // The window opens for the entry's type, on the entry's slot.
    EXPECT_EQ(host.dupAsked, (std::pair<int, int>{opOffsetOut, 1}));
    ASSERT_EQ(MQList.lines.size(), 2u);
    EXPECT_EQ(MQList.lines[1].text, "Offset Out    S3 T4");
    EXPECT_TRUE(MQList.lines[1].checked);
    EXPECT_TRUE(MQ[1].selected);
    EXPECT_EQ(MQ[1].pshape, 3);
    EXPECT_EQ(choices.pathShape, 1);
    EXPECT_TRUE(ProjectChanged);
    EXPECT_EQ(MQList.index, 0);
}

TEST_F(QueueFixture, DuplicateCancelledOrOwnGeometry) {
    Append(opContour, 1, 4, false);
    MQ[0].GeomSrc = true;
    MQ[0].grp.resize(2);
    MQList.index = 0;
    queue.DuplicateEntry();  // own geometry: no window, same slot, same group
    // The rebuild shows the highlighted entry again: its own group.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"ShowShape 1 1"}));
    host.calls.clear();
    ASSERT_EQ(MQList.lines.size(), 2u);
    EXPECT_EQ(MQList.lines[1].text, "Contour       SL T4");
    EXPECT_EQ(MQ[1].grp.size(), 2u);
    EXPECT_EQ(MQ[1].pshape, 1);

    // The first duplicate set the flag and wrote one caption; clearing the flag lets the cancelled
    // attempt show that it changes neither.
    ProjectChanged = false;
    MQ[0].GeomSrc = false;
    // -1 is the window's cancel answer; with GeomSrc off the window is asked again.
    host.dupAnswer = -1;
    queue.DuplicateEntry();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Dup window"}));
    EXPECT_EQ(MQList.lines.size(), 2u);
    EXPECT_FALSE(ProjectChanged);
    EXPECT_TRUE(host.captions.size() == 1u);
}

TEST_F(QueueFixture, DuplicateOfATypeWithoutARuleKeepsItsLine) {
    Append(opTapHead, 1, 4, false);
    MQList.lines[0].text = "Tap head";
    MQList.index = 0;
    queue.DuplicateEntry();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Tap head", "Tap head"}));
    EXPECT_EQ(MQ[1].selop, opTapHead);
}

TEST_F(QueueFixture, DuplicateWindowSlotTests) {
    auto slot = [](int i) -> ShapeSlot& { return ShapeSlots[static_cast<std::size_t>(i)]; };
    // The slots get flags and counts but no chains, as the slot check works from these alone.
    slot(1).active = true;                                   // one closed chain
    slot(1).hasgeom = true;
    slot(1).nclosed = 1;
    // Copied after slot 1 is complete, so the two differ in nclosed alone.
    slot(2) = slot(1);                                       // two closed chains
    slot(2).nclosed = 2;
    slot(3).active = true;                                   // points only
    slot(3).npoints = 4;
    slot(4).active = true;                                   // failed program
    // A non-zero result makes the slot invalid although it is active, and that is reported ahead
    // of its missing geometry.
    slot(4).result = 7;
    struct Case {
        int slot, op;
        const char* text;
    };
    const Case cases[] = {
        {0, opOffsetOut, "Not an active shape"},        {4, opOffsetOut, "Not a valid shape"},
        {1, opOffsetIn, "OK"},                          {2, opOffsetIn, "Only 1 closed chain allowed"},
        {3, opOffsetIn, "No geomery in shape"},         {1, opDrillStd, "Only points allowed"},
        {3, opDrillPeck, "OK"},                         {2, opOffsetOut, "OK"},
    };
    for (const Case& c : cases) {
        DupChooser w(c.slot, c.op);
        EXPECT_EQ(w.Status().text, c.text) << c.slot << " " << c.op;
        // A refused slot is returned as -1, the same value as Cancel, so the caller has one case
        // to handle.
        EXPECT_EQ(w.Accept(), w.Status().ok ? c.slot : -1);
    }
    // Set after the loop, where slot 1 had to pass as a lone closed chain: one open chain beside
    // it is enough to refuse an inside offset.
    slot(1).nopen = 1;
    EXPECT_EQ(CheckDupSlot(1, opOffsetIn).text, "Open chains exit");
    EXPECT_EQ(DupChooser::Cancel(), -1);
}

TEST_F(QueueFixture, ViewNeedsAHighlightedEntry) {
    // With an empty queue and no highlight, a message box answers and the editor is not opened.
    queue.ViewEntry();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "There are no Machine Queue entries to view");
    EXPECT_EQ(box.shown[0].title, "No Machine Queue Entries");
    Append(0, 0, 1);
    MQList.index = 0;
    queue.ViewEntry();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Editor"}));
}

}  // namespace
