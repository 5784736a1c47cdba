/*
 * Writes settings to an ini file through one store object and reads them back through a second, so
 * the values have to survive the trip through the file.
 */
#include "platform/qt/qt_settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/settings.h"

using namespace morv;
namespace fs = std::filesystem;

TEST(QtSettingsStore, RoundTripsTextsThroughTheIniFile) {
    fs::path ini = fs::temp_directory_path() / ("morv_settings_" + std::to_string(::getpid()) + ".ini");
    // The process id keeps parallel runs apart; removing the file first drops one left by an
    // aborted run with the same id.
    fs::remove(ini);
    {
        QtSettingsStore s(ini.string());
        SetupReg(s, "/home/u/Morv/Gcode/Morv.tap");
        s.SaveSetting("Options", "GblkPS", "G90, G17 (a;b) \"q\"");
        s.SaveSetting("Options", "4thMaxLen", "0,01");
        s.Sync();
    }
    QtSettingsStore s(ini.string());
    EXPECT_EQ(s.GetSetting("Material", "Mat7Desc"), "Copper Alloy (Bronze, low lead Brass)");
    EXPECT_EQ(s.GetSetting("Options", "GblkPS"), "G90, G17 (a;b) \"q\"");
    EXPECT_EQ(s.GetSetting("Options", "4thMaxLen"), "0,01");
    EXPECT_EQ(s.GetSetting("Options", "Machpath"), "/home/u/Morv/Gcode/Morv.tap");
    EXPECT_EQ(s.GetSetting("Options", "4thsetup"), "0");
    EXPECT_EQ(s.GetSetting("Nope", "Key", "d"), "d");
    fs::remove(ini);
}
