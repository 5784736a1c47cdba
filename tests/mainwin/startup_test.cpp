/*
 * Checks the decisions and actions of program start. Planning and acting are tested apart:
 * PlanStartupOpen turns the command line, the stored settings, the Shift state and a file check
 * into an action with a path, and RunStartupOpen carries out such a plan on a host and a message
 * box. Both get in-memory substitutes, so no disk or window is needed, and the host's log shows
 * which calls came and in what order. The other tests cover joining the command line, the grid
 * step, the arrow tables and the second-copy message.
 */
#include "mainwin/startup.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "view/view_state.h"

using namespace morv;

namespace {
// Appends each call to one string, so a single comparison checks the calls, their arguments and
// their order, and also that no other call of the host came between.
struct RecordingHost : IStartupHost {
    void NewProject() override { log += "new;"; }
    void SelectShapeSource(int i) override { log += "source" + std::to_string(i) + ";"; }
    void OpenProjectFile(const std::string& p) override { log += "project:" + p + ";"; }
    void OpenDXFfile(const std::string& p) override { log += "dxf:" + p + ";"; }
    std::string log;
};

struct Case {
    const char* name;
    std::string commandLine;
    std::string reload;  // Options/Reload; "" leaves it missing
    std::string recent;
    bool shift;
    StartupAction action;
    std::string path;
};
}  // namespace

TEST(PlanStartupOpen, FollowsTheCommandLineAndTheReloadSetting) {
    const std::set<std::string> files = {"/jobs/a b.mvj", "/jobs/part.DXF", "/jobs/notes.txt", "/jobs/last.mvj"};
    // Stands in for the disk and matches names exactly. The drawing is listed with an upper-case
    // extension, which the plan has to recognise as well.
    auto exists = [&](const std::string& p) { return files.count(p) > 0; };
    // A fractional setting goes to the nearest whole number, a half to the even one: 1.5 and 2.5
    // both become 2 and open the project, whereas 2.5 rounded up would be 3, which does nothing.
    // The path is compared even where nothing is opened: 3 still carries the recent file, -1
    // leaves the path empty.
    const Case cases[] = {
        {"project on the command line", "/jobs/a b.mvj", "0", "", false, StartupAction::OpenProject, "/jobs/a b.mvj"},
        {"with Shift a new job", "/jobs/a b.mvj", "1", "", true, StartupAction::NewWithSdl, "/jobs/a b.mvj"},
        {"drawing", "/jobs/part.DXF", "1", "", false, StartupAction::OpenDrawing, "/jobs/part.DXF"},
        {"other extension opens nothing", "/jobs/notes.txt", "1", "", false, StartupAction::Nothing, "/jobs/notes.txt"},
        {"missing file", "/jobs/gone.mvj", "1", "", false, StartupAction::NewWithSdl, "/jobs/gone.mvj"},
        {"reload 0", "", "0", "/jobs/last.mvj", false, StartupAction::New, ""},
        {"reload 1 asks", "", "1", "/jobs/last.mvj", false, StartupAction::AskReload, "/jobs/last.mvj"},
        {"reload missing counts as 1", "", "", "/jobs/last.mvj", false, StartupAction::AskReload, "/jobs/last.mvj"},
        {"reload 1 without the file", "", "1", "/jobs/gone.mvj", false, StartupAction::New, "/jobs/gone.mvj"},
        {"reload 1 with Shift", "", "1", "/jobs/last.mvj", true, StartupAction::NewWithSdl, "/jobs/last.mvj"},
        {"reload 1.5 is 2", "", "1.5", "/jobs/last.mvj", false, StartupAction::OpenProject, "/jobs/last.mvj"},
        {"reload 2.5 is 2", "", "2.5", "/jobs/last.mvj", false, StartupAction::OpenProject, "/jobs/last.mvj"},
        {"reload 3 does nothing", "", "3", "/jobs/last.mvj", false, StartupAction::Nothing, "/jobs/last.mvj"},
        {"reload -1 does nothing", "", "-1", "/jobs/last.mvj", false, StartupAction::Nothing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySettingsStore s;
        if (!c.reload.empty()) s.SaveSetting("Options", "Reload", c.reload);
        s.SaveSetting("Setup", "RecentFile1", c.recent);
        StartupPlan p = PlanStartupOpen(c.commandLine, s, c.shift, exists);
        EXPECT_EQ(p.action, c.action);
        EXPECT_EQ(p.path, c.path);
    }
}

TEST(RunStartupOpen, AsksBeforeReloadingAndStartsANewJobOnNo) {
    ScriptedMessageBox box;
    RecordingHost host;
    box.answers = {mb::No};
    RunStartupOpen({StartupAction::AskReload, "/jobs/last.mvj"}, host, box);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Load previous file");
    EXPECT_EQ(box.shown[0].text, "Do you want to reload the last file saved?\r\n/jobs/last.mvj");
    EXPECT_EQ(box.shown[0].style, mb::YesNo | mb::Question);
    // The new project has to come first and the choice of source 0 after it; the log fixes that
    // order.
    EXPECT_EQ(host.log, "new;source0;");
    host.log.clear();
    box.answers = {mb::Yes};
    RunStartupOpen({StartupAction::AskReload, "/jobs/last.dxf"}, host, box);
    EXPECT_EQ(host.log, "project:/jobs/last.dxf;");  // a project whatever its extension
    host.log.clear();
    // Here source 1 is selected before the file is opened, and the plan needs no answer from the
    // box.
    RunStartupOpen({StartupAction::OpenDrawing, "/p.dxf"}, host, box);
    EXPECT_EQ(host.log, "source1;dxf:/p.dxf;");
}

TEST(CommandLinePath, DropsEveryQuoteAndKeepsBlanks) {
    // The arguments are joined with one blank and lose their quotes, so a path that was split at
    // its blank comes back whole.
    EXPECT_EQ(CommandLinePath({"\"/my jobs/a", "b.mvj\""}), "/my jobs/a b.mvj");
    EXPECT_EQ(CommandLinePath({}), "");
}

TEST(ReadGridStep, TakesTheUnitsStepAndFallsBackWhenItIsNotPositive) {
    MemorySettingsStore s;
    s.SaveSetting("Options", "Metric", "True");
    // Text behind the number is ignored, so this reads as 2.5.
    s.SaveSetting("Options", "Gridmm", "2.5mm");
    s.SaveSetting("Options", "Gridin", "0.25");
    EXPECT_EQ(ReadGridStep(s), 2.5f);
    s.SaveSetting("Options", "Metric", "False");
    EXPECT_EQ(ReadGridStep(s), 0.25f);
    // 1e300 is too large for a float and 1e-300 becomes 0 in one, so being positive as a double is
    // not enough. Each bad value gives 1 for inches and 10 for millimetres. A pass ends with
    // Metric at False because the next one starts with the inch step.
    for (const char* bad : {"0", "-3", "abc", "", "1e300", "1e-300"}) {
        s.SaveSetting("Options", "Gridin", bad);
        EXPECT_EQ(ReadGridStep(s), 1.0f) << bad;
        s.SaveSetting("Options", "Metric", "True");
        s.SaveSetting("Options", "Gridmm", bad);
        EXPECT_EQ(ReadGridStep(s), 10.0f) << bad;
        s.SaveSetting("Options", "Metric", "False");
    }
}

TEST(ResetUserSlotArrows, LeavesOneBlankEntryInTheTenUserSlots) {
    SlotArrows arrows;
    // Slot 3 must shrink from five entries to one whose angle is 0, so that element 0 can still be
    // read after the reset.
    arrows[3].assign(5, SegArrow{{1, 1, 0}, 2});
    arrows[10].assign(4, SegArrow{});
    ResetUserSlotArrows(arrows);
    EXPECT_EQ(arrows[3].size(), 1u);
    EXPECT_EQ(arrows[3][0].angle, 0);
    EXPECT_EQ(arrows[10].size(), 4u);  // the spare slot is not touched
}

TEST(SecondCopy, IsToldInASystemModalInformationBox) {
    ScriptedMessageBox box;
    ShowSecondCopyMessage(box);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].style, mb::OKOnly | mb::Information | mb::SystemModal);
}
