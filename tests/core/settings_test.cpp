/*
 * Checks how SetupReg fills a settings store from the list SettingDefaults returns, and how
 * SettingNumber and SettingFlag turn stored text into values. SetupReg may run at every start: it
 * writes a default where a key is missing or empty and leaves other values alone. The readers take
 * a fallback for keys that are missing or not numeric. Each test uses its own in-memory store, so
 * none depends on another.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/memory_settings_store.h"

using namespace morv;

TEST(Settings, FreshStoreGetsEveryDefault) {
    MemorySettingsStore s;
    // The path passed here becomes the default of Options/Machpath, so SettingDefaults must be
    // given the same path or the comparison below fails.
    SetupReg(s, "/home/u/Morv/Gcode/Morv.tap");
    auto defaults = SettingDefaults("/home/u/Morv/Gcode/Morv.tap");
    EXPECT_EQ(defaults.size(), 155u);
    std::set<std::pair<std::string, std::string>> unique;
    for (const auto& d : defaults) {
        unique.insert({d.section, d.key});
        // Has tells a stored empty value from a missing key, which comparing values alone might
        // not do for the empty defaults.
        EXPECT_TRUE(s.Has(d.section, d.key)) << d.section << "/" << d.key;
        EXPECT_EQ(s.GetSetting(d.section, d.key), d.value) << d.section << "/" << d.key;
    }
    // Two entries with the same section and key would make the set smaller than the list. The
    // equal store count shows that SetupReg writes no key outside the list.
    EXPECT_EQ(unique.size(), 155u);
    EXPECT_EQ(s.Count(), 155u);

    struct Row {
        const char* section;
        const char* key;
        const char* value;
    };
    const Row rows[] = {
        {"Setup", "Top", "165"},          {"Setup", "Height", "10905"},
        {"Setup", "Width", "10215"},      {"Font", "FontName", "DejaVu Sans"},
        {"Options", "Metric", "False"},   {"Options", "Machpath", "/home/u/Morv/Gcode/Morv.tap"},
        {"Options", "CADbutpath", ""},    {"Options", "DXFCOU", "0.0003"},
        {"Options", "4thMaxLen", "0.01"}, {"Options", "F4", "50"},
        {"Options", "S2", "70"},          {"Constraint", "TPlanein", "0.1"},
        {"Constraint", "MatUPM", "78"},   {"Color", "Head", "2139610"},
        {"Color", "F1", "14145535"},      {"Color", "S6", "16711680"},
        {"Material", "Mat7Desc", "Copper Alloy (Bronze, low lead Brass)"},
        {"Material", "MMat1", "6"},       {"Material", "IMat6", "200"},
        {"Material", "FactHC5", "2.1"},   {"Material", "FactC7", "2.25"},
        {"Material", "FactCC1", "7.5"},   {"Tool", "T0TLmin", ".001"},
        {"PA", "IDist", ".1"},            {"Gear", "Module", "0.8"},
        {"BackPlot", "Zaxis", "12451840"}, {"BackPlot", "HLrapid", "65535"},
    };
    for (const Row& r : rows) EXPECT_EQ(s.GetSetting(r.section, r.key), r.value) << r.section << "/" << r.key;
    // Writing order: sections as listed, class keys after ShowGrid and Grid.
    EXPECT_STREQ(defaults[33].key, "ShowGrid");
    EXPECT_STREQ(defaults[34].key, "F0");
    EXPECT_STREQ(defaults[0].key, "Top");
    EXPECT_STREQ(defaults.back().key, "HLrapid");
}

TEST(Settings, SecondRunWritesOnlyEmptyKeys) {
    MemorySettingsStore s;
    SetupReg(s, "/m.tap");
    // The write counter keeps running, so the second run is measured as a difference.
    int afterFirst = s.Writes();
    SetupReg(s, "/m.tap");
    // Keys whose default is empty read as empty and are written again.
    const int emptyDefaults = 5;  // CADbutpath and the four G-code blocks
    EXPECT_EQ(s.Writes() - afterFirst, emptyDefaults);

    // Four states meet the third run: emptied, changed, zero and removed. Only the emptied and the
    // removed key get their default back; "0" is a text like any other and stays.
    s.SaveSetting("Options", "Machpath", "");
    s.SaveSetting("Options", "ShowAxis", "True");
    s.SaveSetting("Options", "Gridmm", "0");
    s.Remove("Color", "Grid");
    SetupReg(s, "/m.tap");
    EXPECT_EQ(s.GetSetting("Options", "Machpath"), "/m.tap");
    EXPECT_EQ(s.GetSetting("Options", "ShowAxis"), "True");
    EXPECT_EQ(s.GetSetting("Options", "Gridmm"), "0");
    EXPECT_EQ(s.GetSetting("Color", "Grid"), "3947580");
}

TEST(Settings, Readers) {
    MemorySettingsStore s;
    // A decimal comma reads like a point, so "0,5" gives 0.5 whatever notation the user typed.
    s.SaveSetting("Constraint", "SafeZ", "0,5");
    s.SaveSetting("Constraint", "TPlane", "0.25");
    s.SaveSetting("Constraint", "MaxFeed", "abc");
    s.SaveSetting("Options", "Metric", "True");
    s.SaveSetting("Options", "HomeStart", "0");
    s.SaveSetting("Options", "ShowGrid", "1");
    EXPECT_DOUBLE_EQ(SettingNumber(s, "Constraint", "SafeZ", 1), 0.5);
    EXPECT_DOUBLE_EQ(SettingNumber(s, "Constraint", "TPlane", 1), 0.25);
    EXPECT_DOUBLE_EQ(SettingNumber(s, "Constraint", "MaxFeed", 7), 7);
    EXPECT_DOUBLE_EQ(SettingNumber(s, "Constraint", "Missing", 3), 3);
    EXPECT_TRUE(SettingFlag(s, "Options", "Metric"));
    // The fallback is true here, so false can only come from the stored "0".
    EXPECT_FALSE(SettingFlag(s, "Options", "HomeStart", true));
    EXPECT_TRUE(SettingFlag(s, "Options", "ShowGrid"));
    EXPECT_TRUE(SettingFlag(s, "Options", "Missing", true));
}
