/*
 * Drives the CAD program launch and the CAD button rule with in-memory settings, a scripted
 * message box and a recording launcher. The steps share state: CADbutpath is rewritten before each
 * launch, and platform.started keeps the one successful start, so a later count of 1 shows that
 * refused paths started nothing.
 */
#include "mainwin/cad_launch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/shell_launcher.h"
#include "platform/launcher.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"

using namespace morv;
namespace fs = std::filesystem;

TEST(CadLaunch, StartsTheConfiguredProgramOrSaysItIsNotFound) {
    // The process id keeps test runs going on at the same time apart; remove_all clears what an
    // earlier run with the same id left.
    const fs::path dir = fs::temp_directory_path() / ("morv-cad-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto file = [&](const char* name, bool executable) {
        std::ofstream(dir / name) << "#!/bin/sh\ntrue\n";
        fs::permissions(dir / name, executable ? fs::perms::owner_all : fs::perms::owner_read);
        return (dir / name).string();
    };
    MemorySettingsStore settings;
    ScriptedMessageBox box;
    RecordingLauncher platform;
    ShellLauncher launcher(platform);

    const std::string cad = file("cad", true);
    settings.SaveSetting("Options", "CADbutpath", cad);
    EXPECT_TRUE(LaunchCadProgram(settings, launcher, box));
    EXPECT_EQ(platform.started, std::vector<std::string>{cad});
    EXPECT_TRUE(box.shown.empty());

    // Four ways to be refused: an empty path, no such file, a file without the execute bit, and a
    // directory. The directory matters because it normally has its execute bits set, so testing
    // those alone would accept it.
    for (const std::string& path : {std::string(), (dir / "missing").string(), file("plain", false), dir.string()}) {
        box.shown.clear();
        settings.SaveSetting("Options", "CADbutpath", path);
        EXPECT_FALSE(LaunchCadProgram(settings, launcher, box)) << path;
        ASSERT_EQ(box.shown.size(), 1u) << path;
        EXPECT_EQ(box.shown[0].title, "CAD program not found");
        EXPECT_EQ(box.shown[0].text, "The CAD program path configured\r\nin settings cannot be found.");
        EXPECT_EQ(box.shown[0].style, mb::OKOnly | mb::Exclamation);
    }
    EXPECT_EQ(platform.started.size(), 1u);

    // An existing program that does not start is not passed over in silence.
    platform.startResult = std::nullopt;
    // The last refused path left its message in the box, so without this the count of 1 below
    // would be 2.
    box.shown.clear();
    settings.SaveSetting("Options", "CADbutpath", cad);
    EXPECT_FALSE(LaunchCadProgram(settings, launcher, box));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "CAD program not started");

    // The button: on an empty drawing slot, when the setting asks for it.
    EXPECT_FALSE(CadButtonFor(settings, true).visible);
    settings.SaveSetting("Options", "CADbut", "1");
    settings.SaveSetting("Options", "CADbutname", "Draw it");
    EXPECT_TRUE(CadButtonFor(settings, true).visible);
    EXPECT_FALSE(CadButtonFor(settings, false).visible);
    EXPECT_EQ(CadButtonFor(settings, true).caption, "Draw it");
    fs::remove_all(dir);
}
