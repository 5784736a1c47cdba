#include "ops/program_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/file_io.h"
#include "gcode/gcode_blocks.h"
#include "ops_fixture.h"
#include "platform/scripted_file_dialog.h"
#include "queue_fixture.h"
#include "test_chains.h"

using namespace morv;
using namespace morv::test;
namespace fs = std::filesystem;

namespace {

class OutputTest : public QueueFixture {
protected:
    void SetUp() override {
        QueueFixture::SetUp();
        dir = FreshTempDir("output");
        settings.SaveSetting("Constraint", "SafeZ", "1");
        settings.SaveSetting("Constraint", "TPlane", "0.1");
        settings.SaveSetting("Options", "Machpath", Path("cnc/Morv.tap"));
        // Slot 1: two points, machined point to point.
        ShapeSlots[1].grp = {Chain({Line(1, 1, 1, 1)}, false), Chain({Line(2.5, -0.75, 2.5, -0.75)}, false)};
        ShapeSlots[1].active = true;
        ShapeSlots[1].npoints = 2;
    }
    void TearDown() override {
        fs::remove_all(dir);
        QueueFixture::TearDown();
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // A checked point-to-point entry on slot 1 at queue index i, with its line.
    void Entry(int i = 0) {
        while (static_cast<int>(MQList.lines.size()) <= i) Append(opOffsetOut, 0, 0);
        MQEntry& e = MQ[static_cast<std::size_t>(i)];
        e = QuarterInchMillEntry(opPosPause, 1);
        e.ToolDesc.clear();
        e.speed = 1000;
        MQList.lines[static_cast<std::size_t>(i)] = {QueueRuleText(e, ""), true};
        ProjectChanged = true;
    }
    static std::string Read(const std::string& path) { return ReadWholeFile(path); }

    fs::path dir;
    ScriptedFileDialog dialog;
    EditingChoices choices;
    ProgramOutput out{host, queue, settings, box, dialog, nullptr, choices};
};

TEST(ProgramPaths, FolderStemAndExtension) {
    EXPECT_EQ(GcodePathFor("/p/job.v2.mvj"), "/p/job.tap");
    EXPECT_EQ(ProjectPathFor("/cnc/a.b.tap"), "/cnc/a.mvj");
    EXPECT_EQ(ProjectPathFor("Morv.tap"), "Morv.mvj");
    EXPECT_EQ(PathFolder("/a/b/c.mvj"), "/a/b/");
    EXPECT_EQ(PathExtension("/a.b/c"), "");
    EXPECT_EQ(PathExtension("/a/c.MVJ"), "MVJ");
}

TEST_F(OutputTest, NothingCheckedStopsEachCommand) {
    Append(opOffsetOut, 0, 1, false);
    out.ShowProgram();
    EXPECT_FALSE(out.WriteProgramAndExit());
    out.BackPlot();
    ASSERT_EQ(box.shown.size(), 3u);
    const std::string gcode =
        "There are no Machine Queue entries\r\nselected. Check each entry for which\r\ngcode should be generated. ";
    EXPECT_EQ(box.shown[0].text, gcode);
    EXPECT_EQ(box.shown[1].text, gcode);
    EXPECT_EQ(box.shown[2].text,
              "There are no Machine Queue entries\r\nselected. Check each entry which\r\nyou would like to backplot. ");
    EXPECT_EQ(box.shown[0].title, "Machine Queue");
    EXPECT_EQ(box.shown[0].style, mb::OKOnly | mb::Exclamation);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(out.Program().empty());
}

TEST_F(OutputTest, ShowGcodeGeneratesTheLastEntryAlone) {
    for (int i = 0; i < 100; ++i) Append(opOffsetOut, 0, 1, false);
    Entry(100);
    out.ShowProgram();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Gcode window"}));
    EXPECT_NE(out.Program().find("X2.5"), std::string::npos) << out.Program();
}

// Generating a program and saving the project take long on large jobs:
// the window is told while they run and when they are over (before the
// G-code window opens), also when they fail.
TEST_F(OutputTest, LongWorkIsToldWhileItRuns) {
    std::vector<std::string> told;
    out.busy = [&](const std::string& what) {
        told.push_back(what);
        host.calls.push_back("busy " + what);
    };
    Entry(0);
    out.ShowProgram();
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"busy Generating the G-code program...", "busy ", "Gcode window"}));
    ProjectPath = Path("a.mvj");
    told.clear();
    ASSERT_TRUE(out.SaveProject());
    EXPECT_EQ(told, (std::vector<std::string>{"Saving the project...", ""}));
    ProjectPath = Path("a.mvj/b.mvj");  // under a file: cannot be written
    told.clear();
    EXPECT_FALSE(out.SaveProject());
    EXPECT_EQ(told, (std::vector<std::string>{"Saving the project...", ""}));
}

TEST_F(OutputTest, LeadWarningsAreShownWithTheProgram) {
    // An inside profile of the unit square from its corner: the leads are
    // made straight, and the user is told.
    ShapeSlots[0].grp = {Chain({Line(0, 0, 1, 0), Line(1, 0, 1, 1), Line(1, 1, 0, 1), Line(0, 1, 0, 0)}, true)};
    ShapeSlots[0].active = true;
    Entry();
    MQ[0].selop = opOffsetIn;
    MQ[0].pshape = 0;
    MQ[0].depth = 0.1;
    MQ[0].step = 0.1;
    MQ[0].liloseg = 1;
    MQList.lines[0].text = QueueRuleText(MQ[0], "");
    out.ShowProgram();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Gcode window"}));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text,
              "Queue entry \"Offset In     S0 T3\" (line 1 of the list): The lead-in was made straight to stay clear "
              "of the shape. The lead-out was made straight to stay clear of the shape.\r\n");
    EXPECT_EQ(box.shown[0].style, mb::OKOnly | mb::Information);
}

// An entry the program cannot write as it stands (here a tool larger than
// the shape, from a file) is named as the queue list shows it, in a plain
// message: no error report. A failure of the program itself is reported.
TEST_F(OutputTest, ARefusedEntryIsToldPlainlyAsTheListShowsIt) {
    ShapeSlots[0].grp = {Chain({Line(0, 0, 1, 0), Line(1, 0, 1, 1), Line(1, 1, 0, 1), Line(0, 1, 0, 0)}, true)};
    ShapeSlots[0].active = true;
    Entry(1);
    MQ[0].selected = false;
    MQ[1] = QuarterInchMillEntry(opOffsetIn, 0);
    MQ[1].tooldia = 1.5;
    MQ[1].depth = MQ[1].step = 0.1;
    MQList.lines[1].text = QueueRuleText(MQ[1], "");
    out.ShowProgram();
    EXPECT_TRUE(host.calls.empty()) << "no program shown";
    EXPECT_TRUE(errors.shown.empty()) << "no error report";
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text,
              "The G-code program could not be generated.\r\nQueue entry \"Offset In     S0 T3\" (line 2 of the list): "
              "The tool (diameter 1.5 in) is larger than the whole shape: the largest tool that fits inside it is "
              ".999 in");
    EXPECT_EQ(box.shown[0].title, "G-Code");
    EXPECT_EQ(box.shown[0].style, mb::OKOnly | mb::Exclamation);
    EXPECT_FALSE(out.WriteProgramAndExit());
    EXPECT_FALSE(fs::exists(Path("cnc/Morv.tap")));
    EXPECT_TRUE(errors.shown.empty());
    // A controller setting the program cannot take is a failure of the
    // program, reported as such.
    settings.SaveSetting("Options", "Controller", "7");
    out.ShowProgram();
    ASSERT_EQ(errors.shown.size(), 1u);
    EXPECT_EQ(errors.shown[0].style, mb::Critical);
}

TEST_F(OutputTest, GenerateAndExitWithAnOpenProject) {
    Entry();
    ProjectPath = Path("work/part.mvj");
    ASSERT_TRUE(out.WriteProgramAndExit());
    EXPECT_EQ(ProjectPath, Path("work/part.mvj"));
    EXPECT_TRUE(fs::exists(Path("work/part.mvj")));
    EXPECT_EQ(Read(Path("cnc/Morv.tap")), out.Program() + "\r\n");
    EXPECT_FALSE(ProjectChanged);
    EXPECT_EQ(host.captions.back(), "Morv " + Path("work/part.mvj"));
    EXPECT_EQ(host.calls.back(), "Close");
    // Before closing, the user is told where both went.
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "The G-code program was written to\r\n" + Path("cnc/Morv.tap") +
                                     "\r\nand the project saved as\r\n" + Path("work/part.mvj"));
    EXPECT_EQ(box.shown[0].title, "Generate G-Code");
    EXPECT_EQ(box.shown[0].style, mb::OKOnly | mb::Information);
}

TEST_F(OutputTest, GenerateAndExitWithoutAProjectPathSavesBesideTheProgram) {
    Entry();
    settings.SaveSetting("Options", "Machpath", Path("cnc/a.b.tap"));
    ASSERT_TRUE(out.WriteProgramAndExit());
    EXPECT_EQ(ProjectPath, Path("cnc/a.mvj"));
    EXPECT_TRUE(fs::exists(Path("cnc/a.mvj")));
    EXPECT_TRUE(fs::exists(Path("cnc/a.b.tap")));
    EXPECT_TRUE(dialog.shown.empty());
}

TEST_F(OutputTest, GenerateAndExitAsksBeforeReplacingAnotherProject) {
    Entry();
    WriteFileReplacing(Path("cnc/Morv.mvj"), "other project");
    box.answers = {mb::No};
    EXPECT_FALSE(out.WriteProgramAndExit());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].style, mb::YesNo | mb::Exclamation | mb::DefaultButton2);
    EXPECT_EQ(Read(Path("cnc/Morv.mvj")), "other project");
    EXPECT_FALSE(fs::exists(Path("cnc/Morv.tap")));
    EXPECT_TRUE(ProjectPath.empty());
    EXPECT_TRUE(ProjectChanged);
    EXPECT_TRUE(host.calls.empty());

    box.answers = {mb::Yes};
    ASSERT_TRUE(out.WriteProgramAndExit());
    EXPECT_EQ(Read(Path("cnc/Morv.mvj")).substr(0, 7), "\"MorvV9");
}

TEST_F(OutputTest, GenerateAndExitStaysOpenWhenTheProgramCannotBeWritten) {
    Entry();
    ProjectPath = Path("part.mvj");
    // The program's path is a folder: the write fails as a file in use.
    fs::create_directories(Path("cnc/Morv.tap/inside"));
    box.answers = {mb::Retry, mb::Cancel};
    EXPECT_FALSE(out.WriteProgramAndExit());
    ASSERT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(box.shown[0].title, "Gcode output file in use");
    EXPECT_EQ(box.shown[0].text, "The Gcode output file is un use.\r\nClose the file and retry.");
    EXPECT_EQ(errors.shown.size(), 1u) << "Cancel reports the error";
    EXPECT_TRUE(ProjectChanged);
    EXPECT_EQ(host.captions.back(), "Morv [" + Path("part.mvj") + "]");
    EXPECT_TRUE(std::find(host.calls.begin(), host.calls.end(), "Close") == host.calls.end());
}

TEST_F(OutputTest, GenerateAndExitStaysOpenWhenTheProjectCannotBeWritten) {
    Entry();
    WriteFileReplacing(Path("file"), "x");
    ProjectPath = Path("file/part.mvj");  // a folder that cannot exist
    EXPECT_FALSE(out.WriteProgramAndExit());
    EXPECT_FALSE(fs::exists(Path("cnc/Morv.tap")));
    EXPECT_TRUE(ProjectChanged);
    EXPECT_TRUE(host.calls.empty());
    // The user's to mend: told plainly, not reported as the program's failure.
    EXPECT_TRUE(errors.shown.empty());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text.rfind("The project cannot be saved as \"" + ProjectPath + "\".", 0), 0u)
        << box.shown[0].text;
}

TEST_F(OutputTest, MissingFolderOfTheProgramIsExplained) {
    WriteFileReplacing(Path("file"), "x");
    ProjectPath = Path("p.mvj");
    EXPECT_FALSE(out.SaveGcodeFile("G0", Path("file/out.tap")));
    ASSERT_EQ(errors.shown.size(), 1u);
    EXPECT_NE(errors.shown[0].text.find("The gcode file has not been saved."), std::string::npos);
    EXPECT_TRUE(ErrH.CurrentOperation().empty());
}

TEST_F(OutputTest, SaveAsNamesAndTheProgramFollowsTheProject) {
    struct Case {
        std::string chosen, saved;
    };
    const Case cases[] = {{"job", "job.mvj"}, {"job.MVJ", "job.MVJ.mvj"}, {"job.mvj", "job.mvj"}};
    for (const Case& c : cases) {
        dialog.answers = {Path(c.chosen)};
        ASSERT_TRUE(out.SaveProjectAs());
        EXPECT_EQ(ProjectPath, Path(c.saved));
        EXPECT_TRUE(fs::exists(Path(c.saved)));
    }
    // The base name of the file the last answer named: saved again as it
    // is offered, it is that file.
    EXPECT_EQ(dialog.shown.back().request.fileName, "job.MVJ");
    EXPECT_EQ(dialog.shown.back().request.folder, dir.string() + "/");
    EXPECT_EQ(dialog.shown.back().request.filter, "Morv Files|*.mvj|All Files|*.*");

    // The G-code window's Save As: each program beside its own project.
    dialog.answers = {Path("first.v1.mvj"), Path("second")};
    ASSERT_TRUE(out.GcodeWindowSaveAs("G0 X1"));
    EXPECT_EQ(Read(Path("first.tap")), "G0 X1\r\n");
    ASSERT_TRUE(out.GcodeWindowSaveAs("G0 X2"));
    EXPECT_EQ(Read(Path("second.tap")), "G0 X2\r\n");
    EXPECT_EQ(Read(Path("first.tap")), "G0 X1\r\n");
}

// The replacement question is about the file written: a name typed without
// its extension asks about that name with it, every time; No writes
// nothing, not even the program beside the project.
TEST_F(OutputTest, ReplacingAFileTypedWithoutItsExtensionIsAsked) {
    WriteFileReplacing(Path("pito.mvj"), "old project");
    WriteFileReplacing(Path("job.MVJ.mvj"), "old project");
    WriteFileReplacing(Path("pito.tap"), "old program");
    struct Case {
        std::string typed, file;
    };
    const Case cases[] = {{"pito", "pito.mvj"}, {"pito.mvj", "pito.mvj"}, {"job.MVJ", "job.MVJ.mvj"}};
    for (const Case& c : cases) {
        dialog.replaceAsked.clear();
        dialog.answers = {Path(c.typed)};
        dialog.replaceAnswers = {false};  // No: back in the dialog, then cancelled
        EXPECT_FALSE(out.SaveProjectAs()) << c.typed;
        EXPECT_EQ(dialog.replaceAsked, std::vector<std::string>{Path(c.file)}) << c.typed;
        EXPECT_EQ(dialog.shown.back().request.defaultSuffix, "mvj");
        EXPECT_EQ(Read(Path(c.file)), "old project") << c.typed;
        EXPECT_TRUE(ProjectPath.empty());

        dialog.answers = {Path(c.typed)};
        dialog.replaceAnswers = {false};
        EXPECT_FALSE(out.GcodeWindowSaveAs("G0 X9")) << c.typed;
        EXPECT_EQ(Read(Path(c.file)), "old project") << c.typed;
        EXPECT_EQ(Read(Path("pito.tap")), "old program") << c.typed;
    }
    // Yes replaces it.
    dialog.answers = {Path("pito")};
    dialog.replaceAnswers = {true};
    ASSERT_TRUE(out.SaveProjectAs());
    EXPECT_EQ(ProjectPath, Path("pito.mvj"));
    EXPECT_NE(Read(Path("pito.mvj")), "old project");
}

// The G-code window's Save As writes the program beside the project: a
// program of that name, another job's, is replaced only when the user says so.
TEST_F(OutputTest, GcodeWindowSaveAsAsksBeforeReplacingAProgramBesideTheName) {
    WriteFileReplacing(Path("cut.tap"), "another job's program");
    dialog.answers = {Path("cut")};
    box.answers = {mb::No};
    EXPECT_FALSE(out.GcodeWindowSaveAs("G0 X1"));
    ASSERT_GE(box.shown.size(), 1u);
    EXPECT_EQ(box.shown.front().text, Path("cut.tap") + " already exists.\r\nDo you want to replace it?");
    EXPECT_EQ(Read(Path("cut.tap")), "another job's program");
    EXPECT_FALSE(fs::exists(Path("cut.mvj"))) << "nothing is written";
    EXPECT_TRUE(ProjectPath.empty());

    dialog.answers = {Path("cut")};
    box.answers = {mb::Yes};
    ASSERT_TRUE(out.GcodeWindowSaveAs("G0 X2"));
    EXPECT_EQ(Read(Path("cut.tap")), "G0 X2\r\n");
    EXPECT_EQ(ProjectPath, Path("cut.mvj"));
}

TEST_F(OutputTest, CancelledSaveDialogKeepsTheProject) {
    ProjectPath = Path("keep.mvj");
    ProjectChanged = true;
    EXPECT_FALSE(out.SaveProjectAs());
    EXPECT_EQ(ProjectPath, Path("keep.mvj"));
    EXPECT_TRUE(box.shown.empty());
    EXPECT_FALSE(out.GcodeWindowSaveAs("G0"));
    EXPECT_EQ(ProjectPath, Path("keep.mvj"));
    EXPECT_TRUE(ProjectChanged);
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_TRUE(errors.shown.empty());
    // The program is not lost without a word.
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "The gcode file has not been saved.");
}

TEST_F(OutputTest, SaveWithAPathAsksNothingAndStoresTheShapeText) {
    ProjectPath = Path("a.mvj");
    ProjectChanged = true;
    host.hasShapeText = true;
    host.shapeText = "L1 A90";
    ASSERT_TRUE(out.SaveProject());
    EXPECT_TRUE(dialog.shown.empty());
    EXPECT_EQ(ShapeSlots[0].sdltext, "L1 A90");
    EXPECT_FALSE(ProjectChanged);
    EXPECT_EQ(host.captions.back(), "Morv " + Path("a.mvj"));
    EXPECT_EQ(settings.GetSetting("Setup", "RecentFile1"), Path("a.mvj"));
}

TEST_F(OutputTest, SaveLeavesTheGroupOfTheSlotBeingEdited) {
    ProjectPath = Path("a.mvj");
    choices.slot = 1;
    Cgrp = {Chain({Line(0, 0, 9, 9)}, false)};
    ASSERT_TRUE(out.SaveProject());
    EXPECT_EQ(Cgrp, ShapeSlots[1].grp);
}

TEST_F(OutputTest, OpenAnsweredNoKeepsTheProject) {
    ProjectChanged = true;
    dialog.answers = {Path("x.mvj")};
    box.answers = {mb::No};
    out.OpenProject();
    EXPECT_TRUE(host.calls.empty());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Are you sure you would like\r\nto proceed without saving?");
    EXPECT_EQ(box.shown[0].title, "Clear without save?");
    EXPECT_TRUE(ProjectChanged);
    EXPECT_TRUE(ShapeSlots[1].active);
    dialog.answers = {Path("x.mvj")};
    out.OpenProject();
    EXPECT_EQ(host.calls.back(), "Open " + Path("x.mvj"));
}

// Counts the steps of a project's opening and stops it at step stopAt
// (counted from 1; 0 never stops).
class StoppingProgress : public IProjectProgress {
public:
    void Begin(const std::string&) override {}
    bool Step(std::uint64_t, std::uint64_t) override { return ++steps < stopAt || stopAt == 0; }
    void End() override {}
    std::size_t stopAt = 0;
    std::size_t steps = 0;
};

// Open puts the file's project in place of the open one only once the file
// is read whole: a file missing, a folder, not a project or damaged, or an
// opening stopped at any step, leaves the open project as it was, changed
// or not (its records, queue, name, changed flag and caption); a file read
// whole leaves nothing of it.
TEST_F(OutputTest, OpenThatFailsOrIsStoppedLeavesTheOpenProject) {
    // Another project, opened in several steps: slot 4 a drawing of 8,000
    // lines, machined by one entry.
    Group lines(2);
    for (int i = 0; i < 8000; ++i)
        lines[static_cast<std::size_t>(i % 2)].elements.push_back(Line(i * 0.25, 1, i * 0.25 + 0.1, 2 + 1e-6 * i));
    std::array<ShapeSlot, kUserSlotCount> other;
    other[4].source = ssCAD;
    other[4].active = true;
    other[4].grp = lines;
    MQEntry contour = QueueEntry(opContour, 4, 3, true);
    contour.GeomSrc = true;
    contour.grp = lines;
    const std::string otherText = ProjectFileText(other, std::span<const MQEntry>(&contour, 1));
    WriteFileReplacing(Path("other.mvj"), otherText);
    WriteFileReplacing(Path("broken.mvj"), otherText.substr(0, otherText.size() / 2));
    WriteFileReplacing(Path("text.mvj"), "G21 G0 X0\r\n");
    fs::create_directories(Path("folder.mvj"));
    StoppingProgress count;
    host.openProgress = &count;
    dialog.answers = {Path("other.mvj")};
    out.OpenProject();
    ASSERT_EQ(ProjectPath, Path("other.mvj"));
    const std::size_t steps = count.steps;
    ASSERT_GE(steps, 3u) << steps;

    // The open project: slot 3 a program, two entries in use (a metric drill
    // among them) and one left over past them.
    ResetSharedState(StateScope::Project);
    ShapeSlots[3].sdltext = "D5 H90 D5";
    ShapeSlots[3].active = true;
    ShapeSlots[3].grp = {Chain({Line(0, 0, 5, 0), Line(5, 0, 5, 5)}, false)};
    Entry(0);
    Append(opDrillPeck, 3, 7, true);
    MQ[1].tmetric = true;
    MQ[1].tooldia = 3.3;
    MQ[1].ToolDesc = "3.3 mm drill";
    MQ[5] = QueueEntry(opOffsetIn, 3, 2);
    ProjectPath = Path("open.mvj");
    Cgrp = ShapeSlots[3].grp;
    WorkChain = {Line(0, 0, 5, 0)};
    const auto saved = [] {
        return ProjectFileText(std::span<const ShapeSlot>(ShapeSlots.data(), kUserSlotCount),
                               std::span<const MQEntry>(MQ.data(), MQList.lines.size()));
    };
    const std::string bytes = saved();
    const SlotTable slots = ShapeSlots;
    const Queue queue = MQ;
    const QueueList list = MQList;
    const Group cgrp = Cgrp;
    const ElementList work = WorkChain;
    host.captions.clear();
    const auto expectKept = [&](bool changed) {
        EXPECT_EQ(saved(), bytes);
        EXPECT_EQ(ShapeSlots, slots);
        EXPECT_EQ(MQ, queue);
        EXPECT_EQ(MQList, list);
        EXPECT_EQ(Cgrp, cgrp);
        EXPECT_EQ(WorkChain, work);
        EXPECT_EQ(ProjectPath, Path("open.mvj"));
        EXPECT_EQ(ProjectChanged, changed);
        EXPECT_TRUE(host.captions.empty());
        // Asked about the changes (answered Yes) before anything was read.
        EXPECT_EQ(box.shown.size(), changed ? 1u : 0u);
        box.shown.clear();
    };
    for (const bool changed : {true, false}) {
        ProjectChanged = changed;
        for (const char* name : {"missing.mvj", "folder.mvj", "text.mvj", "broken.mvj"}) {
            SCOPED_TRACE(std::string(name) + (changed ? ", changed" : ""));
            host.openProgress = nullptr;
            dialog.answers = {Path(name)};
            out.OpenProject();
            EXPECT_EQ(host.calls.back(), "Open " + Path(name));
            expectKept(changed);
        }
        for (std::size_t at = 1; at <= steps; ++at) {
            SCOPED_TRACE("stopped at step " + std::to_string(at) + (changed ? ", changed" : ""));
            StoppingProgress stop;
            stop.stopAt = at;
            host.openProgress = &stop;
            dialog.answers = {Path("other.mvj")};
            out.OpenProject();
            EXPECT_EQ(stop.steps, at);
            expectKept(changed);
        }
    }
    EXPECT_FALSE(errors.shown.empty()) << "the failures are reported";

    host.openProgress = nullptr;
    dialog.answers = {Path("other.mvj")};
    out.OpenProject();
    EXPECT_EQ(saved(), otherText);
    EXPECT_EQ(MQ[1], MQEntry{});
    EXPECT_EQ(MQ[5], MQEntry{});
    EXPECT_EQ(ProjectPath, Path("other.mvj"));
    EXPECT_FALSE(ProjectChanged);
    EXPECT_EQ(host.captions, (std::vector<std::string>{"Morv " + Path("other.mvj")}));
}

TEST_F(OutputTest, BackPlotShowsTheGeneratedProgram) {
    Entry();
    out.BackPlot();
    EXPECT_TRUE(box.shown.empty());
    EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "Back plot"), host.calls.end());
    EXPECT_FALSE(out.Program().empty());
}

}  // namespace
