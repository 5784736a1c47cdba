/*
 * Checks the starting of programs and the opening of addresses through ShellLauncher. The
 * fixture's tests put a QtLauncher beneath it and start real shell scripts, which run on their own
 * and are observed through marker files or StillExecuting. The address test uses a
 * RecordingLauncher, which notes requests, so no browser or mail program opens.
 */
#include "platform/qt/qt_launcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/shell_launcher.h"

using namespace morv;
namespace fs = std::filesystem;

namespace {
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("morv-launch-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path Script(const std::string& name, const std::string& body, bool executable) {
        const fs::path p = dir / name;
        // The unnamed stream closes at the end of this statement, so the script is complete on
        // disk before its mode is set and it is started.
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(p, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
        return p;
    }
    // A started program runs on its own: wait (a while at most) for its mark.
    static bool AppearsWithin(const fs::path& p, int seconds) {
        // Fifty looks of 20 ms make about a second, so 10 means up to 500 looks. The check after
        // the loop still counts a file that came during the last wait.
        for (int i = 0; i < seconds * 50 && !fs::exists(p); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return fs::exists(p);
    }
    fs::path dir;
    QtLauncher platform;
    // Built from platform, which must therefore be declared first: members are initialised in the
    // order of declaration.
    ShellLauncher launcher{platform};
};
}  // namespace

TEST_F(LauncherTest, StartsAnExecutableByItsPathAloneWithoutAShell) {
    // A name a shell would split and expand: started as the one file it names.
    const fs::path mark = dir / "ran";
    // The script writes its argument count. Split by a shell, the name would run touch and leave a
    // file x, which the last check looks for.
    const fs::path p = Script("cad $HOME; touch x", "echo \"$#\" > '" + mark.string() + "'", true);
    EXPECT_EQ(launcher.LaunchProgram(p.string()), kLaunchOk);
    ASSERT_TRUE(AppearsWithin(mark, 10));
    // The shell creates the file before echo fills it, so its existence does not yet mean the
    // count can be read.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream in(mark);
    std::string args;
    std::getline(in, args);
    EXPECT_EQ(args, "0");  // no argument passed
    EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
}

TEST_F(LauncherTest, StillExecutingFollowsTheLastStartedProgram) {
    // The script loops until this file exists, so it is sure to be running at the check after the
    // launch.
    const fs::path go = dir / "go";
    const fs::path p = Script("wait.sh", "while [ ! -e '" + go.string() + "' ]; do sleep 0.05; done", true);
    EXPECT_FALSE(launcher.StillExecuting());
    ASSERT_EQ(launcher.LaunchProgram(p.string()), kLaunchOk);
    EXPECT_TRUE(launcher.StillExecuting());
    std::ofstream(go) << "";
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ended = !launcher.StillExecuting();
    }
    EXPECT_TRUE(ended);
}

TEST_F(LauncherTest, RefusesMissingAndNonExecutableFilesAndFolders) {
    const fs::path mark = dir / "ran";
    const fs::path plain = Script("plain.sh", "touch '" + mark.string() + "'", false);
    EXPECT_EQ(launcher.LaunchProgram((dir / "missing").string()), kLaunchNotFound);
    EXPECT_EQ(launcher.LaunchProgram(""), kLaunchNotFound);
    EXPECT_EQ(launcher.LaunchProgram(plain.string()), kLaunchAccessDenied);
    EXPECT_EQ(launcher.LaunchProgram(dir.string()), kLaunchAccessDenied);
    EXPECT_FALSE(launcher.StillExecuting());
    // A script started by mistake would need a moment to leave its mark, so the absence is judged
    // after a pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(mark));
}

TEST(ShellLauncher, OpensOnlyWebAndMailAddresses) {
    RecordingLauncher platform;
    ShellLauncher launcher(platform);
    struct Case {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://morv.example/html/download.html", true},
        {"HTTP://127.0.0.1:8080/x", true},
        {"mailto:support@morv.example", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"C:\\Program Files\\x.exe", false},
        {"https:", false},
        {"https://a b", false},
        {"https://a\nb", false},
        {"", false},
    };
    // The scheme may be in capitals, but something must follow it, without spaces or line breaks.
    // A refused address must not reach the platform at all, hence the count.
    for (const Case& c : cases) {
        platform.opened.clear();
        EXPECT_EQ(launcher.LaunchURL(c.url), c.opened ? kLaunchOk : kLaunchNoAssociation) << c.url;
        EXPECT_EQ(platform.opened.size(), c.opened ? 1u : 0u) << c.url;
    }
    EXPECT_EQ(launcher.LaunchEmail("a@b.example"), kLaunchOk);
    EXPECT_EQ(platform.opened.back(), "mailto:a@b.example");
    platform.openResult = false;
    // An accepted address that the platform cannot open gives kLaunchFailed, distinct from the
    // kLaunchNoAssociation of a refused one.
    EXPECT_EQ(launcher.LaunchURL("https://morv.example/"), kLaunchFailed);
    EXPECT_FALSE(launcher.StillExecuting());
    EXPECT_TRUE(platform.started.empty());
}
