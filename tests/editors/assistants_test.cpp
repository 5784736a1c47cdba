// The assistants' logic: the gear calculator and pass table, the thread
// tables, the checks, and adding and re-editing each assistant's entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "editors/cut_assistants.h"
#include "editors/thread_assistant.h"
#include "ops/machine_queue.h"
#include "ops/null_queue_host.h"
#include "ops/ops_fixture.h"
#include "platform/scripted_message_box.h"

using namespace morv;
using namespace morv::test;

namespace {

struct Host : NullQueueHost {};

// The shipped thread tables are found starting from this directory, so the tests that load them
// depend on the build having put them within its reach.
std::string BinDir() { return MORV_BUILD_BIN_DIR; }

}  // namespace

// Shared fixture: it owns a machine queue and what that queue is built from, and its helpers fill
// an assistant's tool and add its entry. Entries land in MQ, their lines in MQList, and the tests
// read both directly.
class Assistants : public OpsFixture {
protected:
    void SetUp() override {
        OpsFixture::SetUp();
        // ManualTool's feed of 7.5 and plunge of 3 both stay well below this limit.
        settings.SaveSetting("Constraint", "MaxFeed", "100");
        // The entries added later are expected to carry this slot: the re-edit test looks for
        // pshape 2.
        choices.pathShape = 2;
    }
    // Adds (or updates) from the assistant and returns the entry written.
    const MQEntry& AddFrom(Assistant& a) {
        // On a refusal the assistant's own message is printed, which tells which check stopped the
        // add.
        EXPECT_EQ(a.Add(queue), Assistant::AddResult::Written) << a.msgPath;
        // MQList.index is left on the entry just written, for a new entry and for an update alike.
        // The result refers into MQ itself, so a caller that needs the old state must copy it
        // before adding again.
        return MQ[static_cast<std::size_t>(MQList.index)];
    }
    // Tool 0 of diameter d with a speed and feed of its own, its unit set
    // as its window sets it.
    void ManualTool(Assistant& a, const std::string& d, bool metric = false) {
        // The unit goes in through the settings and is read back before the diameter, speed and
        // feeds are set, so those values are entered with the unit already settled.
        settings.SaveSetting("Tool", "T0unit", metric ? "1" : "0");
        a.tool.ReloadToolUnit();
        a.tool.SetToolDiameter(d);
        a.tool.SetToolValue(tvSpeed, "1200");
        a.tool.SetToolValue(tvFeed, "7.5");
        a.tool.SetToolValue(tvPlunge, "3");
        a.tool.SetToolDescription("my cutter");
    }
    Host host;
    ScriptedMessageBox box;
    EditingChoices choices;
    // Declared after host, box and choices because members are built in the order of declaration
    // and the queue is constructed from them.
    MachineQueue queue{host, settings, box, choices};
};

TEST_F(Assistants, GearCalculatorInBothPitchTypesAndUnits) {
    struct Case {
        int type;
        const char* pitch;
        bool metric;
        GearSizes want;
    };
    // With pitch 32 and 20 teeth the outside is (20 + 2) / 32 = .6875, the root (20 - 2.5) / 32 =
    // .5469 and the depth half their difference, .0703. With module 0.8 the outside is 0.8 * 22 =
    // 17.6 and the root 0.8 * (20 - 2.314) = 14.1488, giving a depth of 1.7256. The metric flag
    // changes only the depth: 1.7256 / 25.4 = .0679, and 1.7856 is the rounded .0703 times 25.4,
    // not the unrounded .0703125, which would give 1.7859.
    for (const Case& c : {Case{0, "32", false, {".6875", ".5469", ".0703"}}, Case{0, "32", true, {".6875", ".5469", "1.7856"}},
                          Case{1, "0.8", true, {"17.6000", "14.1488", "1.7256"}},
                          Case{1, "0.8", false, {"17.6000", "14.1488", ".0679"}}}) {
        const auto s = GearCalculate(c.type, c.pitch, "20", c.metric);
        ASSERT_TRUE(s) << c.pitch;
        EXPECT_EQ(s->outside, c.want.outside);
        EXPECT_EQ(s->root, c.want.root);
        EXPECT_EQ(s->depth, c.want.depth) << c.pitch << " metric " << c.metric;
    }
    // Too few teeth, a zero pitch and an empty pitch give an empty result, while a pitch with
    // trailing letters throws. A caller has to handle both outcomes.
    EXPECT_FALSE(GearCalculate(0, "32", "2", false));
    EXPECT_FALSE(GearCalculate(0, "0", "20", false));
    EXPECT_FALSE(GearCalculate(0, "", "20", false));
    EXPECT_THROW(GearCalculate(0, "32x", "20", false), MorvError);
}

TEST_F(Assistants, GearWindowCalculatesStoresAndTransfers) {
    GearAssistant g(settings, lib, choices);
    g.Open();
    EXPECT_EQ(g.msgPath, "Enter the number of teeth to cut");
    EXPECT_EQ(g.pitch, "32");  // the stored pitch of a fresh installation
    EXPECT_TRUE(g.sizes.outside.empty());  // no teeth yet
    g.SetOperationValue(0, "20");
    EXPECT_EQ(g.teethCopy, "20");
    EXPECT_EQ(g.sizes.outside, ".6875");
    // 2 teeth change nothing, neither results nor settings.
    g.SetPitch("16");
    // The pitch is stored as a side effect of a calculation that succeeds, which is why the next
    // step can use the setting to show that nothing was calculated.
    EXPECT_EQ(settings.GetSetting("Gear", "DP"), "16");
    g.SetOperationValue(0, "2");
    g.SetPitch("8");
    EXPECT_EQ(settings.GetSetting("Gear", "DP"), "16");
    // Still the result for pitch 16, 22 / 16 = 1.375. Pitch 8 would have given 2.75.
    EXPECT_EQ(g.sizes.outside, "1.3750");
    // A pitch with trailing letters is stored from its number and fails as a whole.
    g.SetOperationValue(0, "20");
    EXPECT_THROW(g.SetPitch("12x"), MorvError);
    EXPECT_EQ(settings.GetSetting("Gear", "DP"), "12");
    // The module comes back from its own setting, in millimetres.
    g.SetPitchType(1);
    EXPECT_EQ(g.PitchCaption(), "Enter Metric Module Nr.");
    EXPECT_EQ(g.pitch, "0.8");
    EXPECT_EQ(g.sizes.outside, "17.6000");
    // The outside stays in millimetres while the depth is in inches: 1.7256 / 25.4. The depth is
    // the value that goes on into the cut.
    EXPECT_EQ(g.sizes.depth, ".0679");
    g.TransferDepth();
    EXPECT_EQ(g.input[1], ".0679");
    g.SetOperationValue(2, "4");
    // One row a pass, the last at full depth.
    EXPECT_EQ(g.depthTable.size(), 4u);
    EXPECT_EQ(g.depthTable.back(), ".0679");
    g.SetOperationValue(1, "1");
    // Only the table of the last type, 2, is compared below. For a depth of 1 in 4 passes its rows
    // from the second on are the square roots of 2/4, 3/4 and 4/4; the first is .3750, not the
    // .5000 that the root of 1/4 would give.
    for (int type : {0, 1, 2}) g.SetPassType(type);
    EXPECT_EQ(g.depthTable, (std::vector<std::string>{".3750", ".7071", ".8660", "1.0000"}));
}

// Typed, a value is kept and nothing else happens: the calculator, which
// also stores the pitch, the pass table and the checks wait for the commit,
// which runs them once; an add commits what was typed first.
TEST_F(Assistants, TypedValuesWaitForTheirCommit) {
    GearAssistant g(settings, lib, choices);
    g.Open();
    // Opening may refresh too, so later counts are taken relative to this one.
    const int opened = g.Refreshes();
    const std::string message = g.msgPath;
    // The half-typed values matter here: pitch "1" on the way to "16" would be stored and
    // calculated with if each keystroke were acted on.
    g.Typing([&] {
        g.SetOperationValue(0, "2");
        g.SetOperationValue(0, "20");
        g.SetPitch("1");
        g.SetPitch("16");
        g.SetOperationValue(1, "0.1");
        g.SetOperationValue(2, "2");
        g.tool.SetToolDiameter("1");
    });
    EXPECT_EQ(g.input[0], "20");
    EXPECT_EQ(g.pitch, "16");
    EXPECT_TRUE(g.RefreshPending());
    EXPECT_EQ(g.Refreshes(), opened);
    EXPECT_EQ(g.msgPath, message);
    EXPECT_TRUE(g.sizes.outside.empty());
    EXPECT_TRUE(g.depthTable.empty());
    // Neither the passing "1" nor the final "16" has reached the settings yet.
    EXPECT_EQ(settings.GetSetting("Gear", "DP"), "32");
    g.Commit();
    EXPECT_FALSE(g.RefreshPending());
    // Seven typed changes cost a single refresh, which works from the last value of each box: 22 /
    // 16 = 1.3750 and two passes.
    EXPECT_EQ(g.Refreshes(), opened + 1);
    EXPECT_EQ(g.sizes.outside, "1.3750");
    EXPECT_EQ(settings.GetSetting("Gear", "DP"), "16");
    EXPECT_EQ(g.depthTable.size(), 2u);
    // Teeth, depth and passes are filled, so the first check to fail is the empty length.
    EXPECT_EQ(g.msgPath, "Enter the length of the cut which is the width of the gear + a small allowance");
    g.Commit();
    // A commit with nothing pending does no work, so it may be called freely.
    EXPECT_EQ(g.Refreshes(), opened + 1);
    // Typed and added at once: the add checks what was typed.
    CutAssistant tap(settings, lib, choices, opTapHead);
    tap.Open();
    tap.Typing([&] { tap.SetOperationValue(0, "6x"); });
    EXPECT_EQ(tap.msgPath, "");
    EXPECT_EQ(tap.Add(queue), Assistant::AddResult::Refused);
    EXPECT_EQ(tap.msgPath, "Nr. Teeth must be a number");
}

TEST_F(Assistants, GearChecksInOrderAndTheWritersRefusals) {
    GearAssistant g(settings, lib, choices);
    g.Open();
    // In box order: teeth, depth, passes, length, retract.
    const char* boxes[5] = {"20", ".05", "2", ".5", ".02"};
    const std::pair<int, const char*> steps[] = {
        {0, "Enter the depth of cut or transfer the value from gear calculator"},
        {1, "Enter the number of passes of the cutter should make to full depth"},
        {2, "Enter the length of the cut which is the width of the gear + a small allowance"},
        {3, "Enter the tool retract which is gap between the cutter and gear blank for rapid moves"},
        {4, "Select a tool or enter a diameter for tool 0"},
    };
    // Msgs follow the first check that fails, so filling the boxes in order moves the prompt on by
    // one each time. A reordered check would break this sequence.
    for (auto [box, next] : steps) {
        g.SetOperationValue(box, boxes[box]);
        EXPECT_EQ(g.msgPath, next);
    }
    ManualTool(g, ".75");
    EXPECT_EQ(g.msgPath, "");
    const std::pair<int, const char*> refusals[] = {
        {0, "Enter at least 3 teeth"}, {1, "Enter a depth of cut > 0 "}, {2, "Enter the number of passes > 0 "},
        {3, "Enter a length of cut > 0 "},
    };
    // Each box gets its good value back before the next is spoiled; otherwise an earlier refusal
    // would hide the one under test.
    for (auto [box, message] : refusals) {
        g.SetOperationValue(box, "0");
        EXPECT_EQ(g.msgPath, message);
        g.SetOperationValue(box, boxes[box]);
    }
    g.SetOperationValue(4, "-1");
    EXPECT_EQ(g.msgPath, "The retract may not be less than 0");
    g.SetOperationValue(4, ".02");
    g.SetOperationValue(2, "2.5");
    EXPECT_NE(g.msgPath.find("must be a whole number"), std::string::npos);
    // Passes are put right first, as their message would otherwise stand in front of the one about
    // depth.
    g.SetOperationValue(2, "2");
    // A depth of 1 exceeds the .75 diameter of tool 0.
    g.SetOperationValue(1, "1");
    EXPECT_NE(g.msgPath.find("deeper than the cutter"), std::string::npos);
    g.SetOperationValue(1, "abc");
    EXPECT_EQ(g.msgPath, "Depth must be a number");
    // A refused add must leave the queue untouched, so no line appears.
    EXPECT_EQ(g.Add(queue), Assistant::AddResult::Refused);
    EXPECT_TRUE(MQList.lines.empty());
}

TEST_F(Assistants, ThreadTableRowsQuotesAndBadLines) {
    const ThreadTable t = ParseThreadTable(
        "\"T1, special\", C, 20, 0.25, 0.19, 0.2\r\n"
        "\r\n"
        "short,row,1\n"
        "M3x0.5,Coarse,0.5,3.000,2.387,2.459\n"
        "\"open,x,1,2,3,4\n");
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0].thread, "T1, special");
    EXPECT_EQ(t.rows[0].type, "C");
    // The last field of a line ended by CR LF: neither the leading blank nor the carriage return
    // stays in the value.
    EXPECT_EQ(t.rows[0].minorInt, "0.2");
    EXPECT_EQ(t.rows[1].thread, "M3x0.5");  // the short line shifts nothing
    EXPECT_EQ(t.problems, (std::vector<std::string>{"line 3: 3 fields, a row has 6", "line 5: a quote is not closed"}));
    // A file too large, and one that is not there, give one problem and no rows.
    const auto big = dir / "big.csv";
    // One byte over the limit, the smallest size that is refused.
    std::ofstream(big) << std::string(kMaxThreadTableBytes + 1, 'x');
    EXPECT_EQ(LoadThreadTable(big.string()).problems.size(), 1u);
    EXPECT_EQ(LoadThreadTable((dir / "none.csv").string()).problems.size(), 1u);
}

TEST_F(Assistants, ShippedTablesLoadAndARowPickedFillsTheBoxes) {
    for (int units : {0, 1}) {
        const std::string path = FindThreadTable(BinDir(), ThreadTableFile(units));
        ASSERT_FALSE(path.empty()) << ThreadTableFile(units);
        const ThreadTable t = LoadThreadTable(path);
        // The streamed text is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(t.problems.empty()) << t.problems.front();
        EXPECT_GT(t.rows.size(), 30u);
        for (const ThreadRow& r : t.rows) {
            for (const std::string* v : {&r.pitch, &r.major, &r.minorExt, &r.minorInt})
                EXPECT_TRUE(ParseNumber(*v)) << r.thread;
            // Together these two keep each row in the order external minor < internal minor <
            // major, which catches swapped columns in a table.
            EXPECT_LT(*ParseNumber(r.minorExt), *ParseNumber(r.minorInt)) << r.thread;
            EXPECT_LT(*ParseNumber(r.minorInt), *ParseNumber(r.major)) << r.thread;
        }
    }
    // Found from an installed tree too: <prefix>/bin beside <prefix>/share/morv.
    std::filesystem::create_directories(dir / "bin");
    std::filesystem::create_directories(dir / "share" / "morv");
    std::filesystem::copy_file(FindThreadTable(BinDir(), "tminch.csv"), dir / "share" / "morv" / "tminch.csv");
    EXPECT_FALSE(FindThreadTable((dir / "bin").string(), "tminch.csv").empty());

    // The stored option decides which table opens: units becomes 1 and the metric rows are loaded.
    settings.SaveSetting("Options", "Metric", "True");
    // The first directory does not exist, so the table has to come from the second one given.
    ThreadAssistant a(settings, lib, choices, (dir / "nowhere").string(), BinDir());
    a.Open();
    EXPECT_EQ(a.units, 1);
    EXPECT_EQ(a.PitchCaption(), "Pitch");
    int m10 = -1;
    for (std::size_t i = 0; i < a.table.rows.size(); ++i)
        if (a.table.rows[i].thread == "M10x1.5") m10 = static_cast<int>(i);
    // Stops the test if the row is absent, before -1 could be used as a row number.
    ASSERT_GE(m10, 0);
    a.PickRow(m10);
    EXPECT_EQ(a.input[0], "1.5");
    EXPECT_EQ(a.input[1], "10.000");
    // The internal minor diameter, as the window starts on the internal side. After SetSide(1) the
    // same row gives the smaller external one, 8.160.
    EXPECT_EQ(a.input[2], "8.376");
    a.SetSide(1);  // "External" empties the three boxes
    EXPECT_EQ(a.input[0], "");
    a.PickRow(m10);
    EXPECT_EQ(a.input[2], "8.160");
    // A change of units loads the other table and empties the boxes, since the values picked
    // belong to the old unit.
    a.SetUnits(0);
    EXPECT_EQ(a.PitchCaption(), "TPI");
    EXPECT_EQ(a.input[0], "");
    EXPECT_TRUE(a.tableProblem.empty());

    // A missing table is said, and leaves the grid empty.
    ThreadAssistant none(settings, lib, choices, (dir / "nowhere").string());
    none.Open();
    EXPECT_TRUE(none.table.rows.empty());
    // The metric option is still set, so the problem names the metric table.
    EXPECT_NE(none.tableProblem.find("tmmetric.csv"), std::string::npos);
}

TEST_F(Assistants, ThreadChecks) {
    ThreadAssistant a(settings, lib, choices, BinDir());
    a.Open();
    // The tool is checked ahead of the boxes, which are all still empty here.
    EXPECT_EQ(a.msgPath, "Select a tool or enter a diameter for tool 0");
    ManualTool(a, ".25");
    const char* good[6] = {"13", ".5", ".4167", ".5", "1", ".1"};
    for (int i = 0; i < 6; ++i) a.SetOperationValue(i, good[i]);
    EXPECT_EQ(a.msgPath, "");
    const std::pair<int, const char*> refusals[] = {
        {0, "Enter the threads per inch (TPI) > 0"}, {3, "Enter a thread depth > 0"}, {4, "Enter at least 1 pass"}};
    for (auto [box, message] : refusals) {
        a.SetOperationValue(box, "0");
        EXPECT_EQ(a.msgPath, message);
        a.SetOperationValue(box, good[box]);
    }
    // A major diameter of .4 falls below the minor of .4167.
    a.SetOperationValue(1, ".4");
    EXPECT_NE(a.msgPath.find("minor diameter"), std::string::npos);
    a.SetOperationValue(1, ".5");
    a.SetLocation(1);
    // The shape number is a plain field, so assigning it runs no check and Check has to be called
    // by hand. The number is tested for its range first and for the slot's contents after that.
    a.shapeNr = "12";
    a.Check();
    EXPECT_EQ(a.msgPath, "Enter a shape number from 0 to 9");
    a.shapeNr = "3";  // an empty slot: no location to mill at
    a.Check();
    EXPECT_NE(a.msgPath.find("holds no point or full circle"), std::string::npos);
    EXPECT_EQ(a.Add(queue), Assistant::AddResult::Refused);
}

TEST_F(Assistants, EachAssistantsEntryReEditsFieldByField) {
    // Thread: metric, external, left hand, climb, at (1.5, -2).
    ThreadAssistant t(settings, lib, choices, BinDir());
    t.Open();
    ManualTool(t, "6", true);
    t.SetUnits(1);
    // Side and units must be set before the boxes are filled, as changing either empties them.
    t.SetSide(1);
    t.hand = 1;
    t.millType = 1;
    t.singleX = "1.5";
    t.singleY = "-2";
    const char* boxes[6] = {"1.5", "10", "8.16", "12", "2", "3"};
    for (int i = 0; i < 6; ++i) t.SetOperationValue(i, boxes[i]);
    t.flood = true;
    // Gear: 17 teeth, const volume, climb.
    GearAssistant g(settings, lib, choices);
    g.Open();
    ManualTool(g, "1");
    const char* cut[5] = {"17", ".1", "3", ".6", ".05"};
    for (int i = 0; i < 5; ++i) g.SetOperationValue(i, cut[i]);
    g.SetPassType(1);
    g.SetMillType(1);
    g.mist = true;
    // Spline and tap head: no checks, empty boxes write 0.
    CutAssistant spline(settings, lib, choices, opSpline), tap(settings, lib, choices, opTapHead);
    spline.Open();
    tap.Open();
    // The tap head's first box ends up in ztop, expected as 6 below.
    tap.SetOperationValue(0, "6");
    tap.millType = 1;

    std::vector<Assistant*> all{&t, &g, &spline, &tap};
    for (Assistant* a : all) {
        // A copy, because the next add changes this entry: it takes the selection away.
        const MQEntry added = AddFrom(*a);
        EXPECT_EQ(added.selop, a->opType);
        EXPECT_TRUE(added.selected);
    }
    ASSERT_EQ(MQList.lines.size(), 4u);
    EXPECT_EQ(MQList.lines[0].text, "Thread Mill   TG T0");
    EXPECT_EQ(MQList.lines[1].text, "Gear Cutting  GG T0");
    EXPECT_EQ(MQList.lines[2].text, "Spline (no G-code)");
    EXPECT_EQ(MQList.lines[3].text, "Tap Head (no G-code)");
    EXPECT_EQ(MQ[2].multistrat, 1);
    EXPECT_EQ(MQ[2].pshape, 2);
    EXPECT_EQ(MQ[3].ztop, 6);
    // Adding selects the new entry and deselects the earlier ones, so only the fourth is left
    // selected.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(MQ[static_cast<std::size_t>(i)].selected);

    // Each entry loaded into a new window and updated comes back the same.
    for (int i = 0; i < 4; ++i) {
        const MQEntry before = MQ[static_cast<std::size_t>(i)];
        std::unique_ptr<Assistant> w;
        // The entry's operation decides which window can load it; spline and tap head share one
        // class.
        if (before.selop == opThreadMill) w = std::make_unique<ThreadAssistant>(settings, lib, choices, BinDir());
        else if (before.selop == opGearCut) w = std::make_unique<GearAssistant>(settings, lib, choices);
        else w = std::make_unique<CutAssistant>(settings, lib, choices, before.selop);
        // Tool 0 set to the other unit since: the entry keeps its own.
        settings.SaveSetting("Tool", "T0unit", before.tmetric ? "0" : "1");
        w->Open();
        // A slot other than the entry's own 2. If LoadEntry did not bring the slot back, the
        // update would write 7 and the comparison would fail.
        choices.pathShape = 7;  // the re-edit takes the entry's slot
        w->LoadEntry(before);
        EXPECT_EQ(w->tool.st.unit, before.tmetric ? "mm" : "in") << i;
        EXPECT_EQ(w->addCaption, "Update Queue");
        EXPECT_EQ(w->msgPath, "") << i;
        // Names the entry that the update is to overwrite.
        MQList.index = i;
        MQEntry copy;
        w->WriteEntry(copy);
        const MQEntry& after = AddFrom(*w);
        // Compares the whole entry, so a field that a window loads but does not write back, or the
        // reverse, shows up here.
        EXPECT_EQ(after, before) << "entry " << i;
        // Only the thread and gear entries were given a tool.
        if (i < 2) {
            EXPECT_EQ(after.ToolDesc, "my cutter");
        }
    }
    // Updates replace entries in place: four before, four after.
    EXPECT_EQ(MQList.lines.size(), 4u);
    EXPECT_EQ(MQList.lines[2].text, "Spline (no G-code)");
    EXPECT_TRUE(MQ[3].selected);
    // The thread's external side and left hand are kept in these two fields and have survived the
    // reload.
    EXPECT_EQ(MQ[0].CLoffside, 1);
    EXPECT_EQ(MQ[0].CLpocketdir, 1);
}

TEST_F(Assistants, ThreadSideAndHandSurviveTheProjectFileCode) {
    for (int side : {0, 1}) {
        for (int hand : {0, 1}) {
            MQEntry e;
            e.selop = opThreadMill;
            // Side and hand are packed into the one number sparenum, and RestoreThreadOptions
            // unpacks it into CLoffside and CLpocketdir. All four combinations must come back, so
            // no two may share a code.
            e.sparenum = ThreadOptionsCode(side, hand);
            RestoreThreadOptions(e);
            EXPECT_EQ(e.CLoffside, side);
            EXPECT_EQ(e.CLpocketdir, hand);
        }
    }
    // Other entries and other numbers keep their fields.
    MQEntry contour;
    contour.selop = opContour;
    // For a contour the number is not a thread code, so the restore must go by the operation and
    // leave the fields at 0.
    contour.sparenum = 3;
    RestoreThreadOptions(contour);
    EXPECT_EQ(contour.CLoffside, 0);
    MQEntry odd;
    odd.selop = opThreadMill;
    // Set to 1 beforehand so that a restore that wrongly reset the field would be noticed; 2.5 is
    // no whole number and so matches no code.
    odd.CLoffside = 1;
    odd.sparenum = 2.5;
    RestoreThreadOptions(odd);
    EXPECT_EQ(odd.CLoffside, 1);
}
