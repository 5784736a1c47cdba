/*
 * Checks the error reporter ErrH from raising a failure to what the user and the log get.
 * MORV_TRACE scopes push procedure names, Fail raises an error, and RunCommand catches it, reports
 * it and returns false; HandleError can also be called directly. A report goes to a message box
 * and to the error log, and a failing log does not hold back the box. With tracing on, steps are
 * also written to trace.log. ErrH is global, so the fixture sets it up and cleans it for each
 * test.
 */
#include "core/tracer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/file_io.h"
#include "platform/clock.h"
#include "platform/scripted_message_box.h"

using namespace morv;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) { return ReadWholeFile(p.string()); }

// Gives each test a scratch folder, a scripted message box and a fixed clock. ErrH keeps pointers
// to box_ and clock_, which die with the fixture, so TearDown must detach them.
class TracerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder.
        dir_ = fs::temp_directory_path() / ("morv_tracer_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        ErrH.SetMessageBox(&box_);
        ErrH.SetClock(&clock_);
        ErrH.SetDestination((dir_ / "error.log").string());
        // The log folder is where trace.log goes; the error log has its own full path above.
        ErrH.SetLogFolder(dir_.string());
        ErrH.SetCurrentOperation("");
        ErrH.SetAppTitle("");
        ErrH.SetVersion(1, 2, 3);
        while (ErrH.Count() > 0) ErrH.Pop();
    }
    void TearDown() override {
        ErrH.SetTraceExecution(false);
        ErrH.SetMessageBox(nullptr);
        ErrH.SetClock(nullptr);
        ErrH.SetCurrentOperation("");
        while (ErrH.Count() > 0) ErrH.Pop();
        fs::remove_all(dir_);
    }
    static std::tm When() {
        std::tm t{};
        // tm_year counts from 1900 and tm_mon from 0, so 126 is 2026 and 11 is December.
        t.tm_year = 126;
        t.tm_mon = 11;
        t.tm_mday = 14;
        t.tm_hour = 8;
        t.tm_min = 5;
        t.tm_sec = 9;
        return t;
    }

    fs::path dir_;
    ScriptedMessageBox box_;
    FixedClock clock_{When()};
};

// A failure raised two procedures deep, caught at the command boundary.
void ProcessCAD() {
    MORV_TRACE("ProcessCAD");
    Fail(91, "Object variable not set");
}

TEST_F(TracerTest, ReportAndMessageForKnownStack) {
    // C++ unwinds the scopes before the handler in RunCommand runs, yet the report below lists
    // both procedures. The stack therefore has to be captured when the failure is raised, not when
    // it is caught.
    bool ok = RunCommand([] {
        MORV_TRACE("Timer1_Timer");
        ProcessCAD();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(ErrH.Count(), 0);  // every scope popped on the way out
    ASSERT_EQ(box_.shown.size(), 1u);
    EXPECT_EQ(box_.beeps, 1);
    EXPECT_EQ(box_.shown[0].title, "Morv");
    EXPECT_EQ(box_.shown[0].style, mb::Critical);
    EXPECT_EQ(box_.shown[0].text,
              "The following error has occurred in procedure: \r\n"
              "ProcessCAD on line <unknown>\r\n"
              "Error (91) Object variable not set");
    // Each stack line has a two-digit depth and two spaces of indent per level. A failure without
    // a line number shows as 0 here and as <unknown> in the box.
    EXPECT_EQ(ReadFile(dir_ / "error.log"),
              "Morv Application Error Information\r\n"
              "==================================\r\n"
              "Version        : 1.2.3\r\n"
              "Current Time   : 2026-12-14 08:05:09\r\n"
              "Error String   : Object variable not set\r\n"
              "Error Number   : 91\r\n"
              "Error Line     : 0\r\n"
              "Error Procedure: ProcessCAD\r\n"
              "\r\n"
              "Procedure Stack\r\n"
              "---------------\r\n"
              "00Timer1_Timer\r\n"
              "01  ProcessCAD\r\n"
              "\r\n");
    EXPECT_EQ(ErrH.ErrProcedure(), "ProcessCAD");
    EXPECT_EQ(ErrH.ErrNumber(), 91);
}

TEST_F(TracerTest, LineCurrentOperationAndLongDescription) {
    ErrH.SetCurrentOperation("Saving the project");
    std::string desc(300, 'x');
    {
        MORV_TRACE("SaveProject");
        // Called while the scope is still open, so SaveProject is the current procedure.
        ErrH.HandleError(57, 12, desc);
    }
    ASSERT_EQ(box_.shown.size(), 1u);
    EXPECT_EQ(box_.shown[0].text, "The following error has occurred in procedure: \r\nSaveProject on line 12\r\nError (57) " +
                                      desc + "\r\nCurrent Operation: Saving the project");
    std::string log = ReadFile(dir_ / "error.log");
    // The box shows all 300 characters, while the log cuts the description to 255. The line end in
    // the searched text proves the cut, since a longer run of x would match without it.
    EXPECT_NE(log.find("Error String   : " + std::string(255, 'x') + "\r\n"), std::string::npos);
    EXPECT_NE(log.find("Error Line     : 12\r\n"), std::string::npos);
    EXPECT_NE(log.find("\r\nCurrent Operation: Saving the project\r\n"), std::string::npos);
    // The explanation stays for every later report.
    ErrH.HandleError(5, 0, "Invalid procedure call or argument");
    EXPECT_NE(box_.shown[1].text.find("Current Operation: Saving the project"), std::string::npos);
}

TEST_F(TracerTest, EmptyStackAndUnwritableLog) {
    // The folder "missing" is never created, so opening the log fails.
    ErrH.SetDestination((dir_ / "missing" / "error.log").string());
    ErrH.HandleError(5, 0, "bad");
    ASSERT_EQ(box_.shown.size(), 1u);  // the box is shown although the log failed
    EXPECT_EQ(box_.shown[0].text,
              "The following error has occurred in procedure: \r\n on line <unknown>\r\nError (5) bad");
    EXPECT_NE(ErrH.ReportText({}).find("---------------\r\n\r\n"), std::string::npos);
    // Popping an empty stack must leave the count at 0 and not take it below.
    ErrH.Pop();
    EXPECT_EQ(ErrH.Count(), 0);
}

TEST_F(TracerTest, StackGrowsInTens) {
    static const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
    // Capacity still reads 10 after eleven pushes; the twelfth takes it to 20.
    for (int i = 0; i < 11; ++i) ErrH.Push(names[i]);
    EXPECT_EQ(ErrH.Capacity(), 10);
    ErrH.Push(names[11]);
    EXPECT_EQ(ErrH.Capacity(), 20);
    EXPECT_EQ(ErrH.CurrentProcedure(), "l");
    EXPECT_EQ(ErrH.MaxProcStackItems(), 0);
    while (ErrH.Count() > 0) ErrH.Pop();
    // Once the stack has been emptied, the next push starts from the small capacity again, and
    // numbering restarts at 00.
    ErrH.Push("x");
    EXPECT_EQ(ErrH.Capacity(), 10);
    std::string report = ErrH.ReportText(ErrH.Snapshot());
    EXPECT_NE(report.find("00x\r\n"), std::string::npos);
}

TEST_F(TracerTest, TraceLog) {
    // Old content shows that switching tracing on starts a new file: "old" is gone from the result
    // below.
    std::ofstream(dir_ / "trace.log") << "old";
    int renders = 0;
    // The hook runs once per traced line: one for entering the scope and one for the new
    // operation. Leaving the scope adds none.
    ErrH.SetRenderHook([&] { ++renders; });
    ErrH.SetTraceExecution(true);
    {
        MORV_TRACE("SetupReg");
        ErrH.SetCurrentOperation("step");
    }
    ErrH.SetTraceExecution(false);
    // The hook holds a reference to the local counter, so it must be removed before the test
    // returns.
    ErrH.SetRenderHook(nullptr);
    EXPECT_EQ(renders, 2);
    EXPECT_EQ(ReadFile(dir_ / "trace.log"), "08:05:09  SetupReg\r\n08:05:09  step\r\n");
}

TEST_F(TracerTest, ClearLogIgnoresMissingFile) {
    EXPECT_TRUE(ErrH.ClearLog());
    std::ofstream(dir_ / "error.log") << "x";
    EXPECT_TRUE(ErrH.ClearLog());
    EXPECT_FALSE(fs::exists(dir_ / "error.log"));
}

// A user without a data folder gets the message and no file: not in the
// working folder, not anywhere else.
TEST_F(TracerTest, WithoutADataFolderNothingIsWrittenAndTheMessageStillShows) {
    const fs::path cwd = fs::current_path();
    // Working inside dir_ makes a stray file with a relative path show up in the is_empty check at
    // the end. The old folder is restored before TearDown deletes this one.
    fs::current_path(dir_);
    ErrH.SetDestination("");
    ErrH.SetLogFolder("");
    EXPECT_FALSE(RunCommand([] { Fail(err::PathNotFound, "Path not found"); }));
    ErrH.SetTraceExecution(true);
    { MORV_TRACE("SetupReg"); }
    ErrH.SetTraceExecution(false);
    EXPECT_TRUE(ErrH.ClearLog());
    fs::current_path(cwd);
    // Switching tracing on and entering a scope give one message between them, not one each.
    ASSERT_EQ(box_.shown.size(), 2u);  // the error, then that the trace cannot be written
    EXPECT_EQ(box_.shown[1].text, "Error: 75. Path/File access error");
    EXPECT_TRUE(fs::is_empty(dir_));
}

// Without a destination set by the program, a report goes to error.log in
// the user's data folder, which is created for it; never to the working
// folder.
TEST_F(TracerTest, ReportsGoToTheUserDataFolderByDefault) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // The value is copied because a later setenv may invalidate the pointer from getenv. The
    // pointer itself is still tested at the end, to tell an unset variable from an empty one.
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    ErrH.Reset();
    // Reset returns ErrH to its defaults, so the box has to be handed over again.
    ErrH.SetMessageBox(&box_);
    const fs::path expected = dir_ / "data" / "Morv" / "Morv" / "error.log";
    EXPECT_EQ(ErrH.Destination(), expected.string());
    EXPECT_FALSE(RunCommand([] { Fail(err::PathNotFound, "Path not found"); }));
    EXPECT_NE(ReadFile(expected).find("Path not found"), std::string::npos);
    // A relative XDG_DATA_HOME is not a folder the user chose: the home
    // folder's default applies.
    ::setenv("XDG_DATA_HOME", "relative", 1);
    EXPECT_TRUE(fs::path(DefaultErrorLogPath()).is_absolute());
    if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
