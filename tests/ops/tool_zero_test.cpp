/*
 * Checks the settings that describe tool 0: loading, checking, saving and converting them between
 * units. ToolZeroProps holds teeth, loads and plunge as text, so a wrong entry stays until
 * CheckToolZero names it, while unit, material, coating and type are integer codes. Unit 0 is
 * inches and 1 is millimetres.
 */
#include "ops/tool_zero.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "core/tracer.h"
#include "platform/memory_settings_store.h"

using namespace morv;

TEST(ToolZero, LoadsTheStartUpDefaults) {
    MemorySettingsStore s;
    SetupReg(s, "/tmp/x.tap");
    ToolZeroProps p;
    LoadToolZero(s, p);
    EXPECT_EQ(p.unit, 0);
    EXPECT_EQ(p.material, 0);
    EXPECT_EQ(p.coating, 0);
    EXPECT_EQ(p.type, 1);
    EXPECT_EQ(p.teeth, "2");
    // Loading keeps the text as stored, without a leading zero, where DefaultToolZero writes
    // 0.001.
    EXPECT_EQ(p.loadMin, ".001");
    EXPECT_EQ(p.loadMax, ".01");
    EXPECT_EQ(p.plunge, "50");
    EXPECT_EQ(CheckToolZero(p), "");
}

TEST(ToolZero, ABadStoredCodeStopsTheLoadingWhereItStands) {
    MemorySettingsStore s;
    SetupReg(s, "/tmp/x.tap");
    s.SaveSetting("Tool", "T0coat", "7");
    ToolZeroProps p;
    EXPECT_THROW(LoadToolZero(s, p), MorvError);
    // Material is read before the bad coating and teeth after it, so whoever catches the error
    // holds a half-filled record.
    EXPECT_EQ(p.material, 0);
    EXPECT_EQ(p.coating, -1);
    EXPECT_EQ(p.teeth, "");
}

TEST(ToolZero, DefaultsFollowTheProgramUnit) {
    ToolZeroProps m = DefaultToolZero(true);
    EXPECT_EQ(m.unit, 1);
    // The metric defaults are round numbers of their own: converting 0.001 in would give 0.0254.
    EXPECT_EQ(m.loadMin, "0.025");
    EXPECT_EQ(m.loadMax, "0.25");
    ToolZeroProps i = DefaultToolZero(false);
    EXPECT_EQ(i.unit, 0);
    EXPECT_EQ(i.loadMin, "0.001");
    EXPECT_EQ(i.loadMax, "0.01");
    for (const auto& p : {m, i}) {
        EXPECT_EQ(p.material, 0);
        EXPECT_EQ(p.coating, 0);
        EXPECT_EQ(p.type, 1);
        EXPECT_EQ(p.teeth, "2");
        EXPECT_EQ(p.plunge, "50");
    }
}

TEST(ToolZero, ChecksAndStoresWithPoints) {
    ToolZeroProps p = DefaultToolZero(true);
    p.teeth = "0";
    EXPECT_EQ(CheckToolZero(p), "Teeth must be a whole number of at least 1");
    p.teeth = "3";
    p.plunge = "150";
    EXPECT_EQ(CheckToolZero(p), "Plunge % must be 0 to 100");
    p.plunge = "30";
    // A decimal comma passes the check, and the store receives 0.05 with a point.
    p.loadMin = "0,05";
    p.type = 2;
    p.coating = 1;
    ASSERT_EQ(CheckToolZero(p), "");
    MemorySettingsStore s;
    SaveToolZero(s, p);
    EXPECT_EQ(s.GetSetting("Tool", "T0type"), "2");
    EXPECT_EQ(s.GetSetting("Tool", "T0coat"), "1");
    EXPECT_EQ(s.GetSetting("Tool", "T0unit"), "1");
    EXPECT_EQ(s.GetSetting("Tool", "T0TLmin"), "0.05");
    EXPECT_EQ(s.GetSetting("Tool", "T0teeth"), "3");
    // One entry for each of the eight fields, so a stray or forgotten key changes the count.
    EXPECT_EQ(s.Count(), 8u);
}

// Switching tool 0's unit converts its cuts per tooth, so the tool cuts as
// it did; texts that are not numbers stay for the check to refuse.
TEST(ToolZero, TheCutsPerToothFollowTheUnit) {
    ToolZeroProps inch = DefaultToolZero(false);
    const ToolZeroProps mm = ToolZeroInUnit(inch, 1);
    EXPECT_EQ(mm.unit, 1);
    // 0.001 in times 25.4 is 0.0254 mm.
    EXPECT_EQ(mm.loadMin, "0.0254");
    EXPECT_EQ(mm.loadMax, "0.254");
    EXPECT_EQ(mm.teeth, inch.teeth);
    const ToolZeroProps back = ToolZeroInUnit(mm, 0);
    EXPECT_EQ(back.loadMin, "0.001");
    EXPECT_EQ(back.loadMax, "0.01");
    EXPECT_EQ(ToolZeroInUnit(mm, 1).loadMin, "0.0254");  // the same unit: unchanged
    ToolZeroProps odd = inch;
    odd.loadMin = "abc";
    EXPECT_EQ(ToolZeroInUnit(odd, 1).loadMin, "abc");
    // Loads typed in millimetres show whole in inches (not
    // "0.00118110236220472"), and come back as typed.
    ToolZeroProps metric = DefaultToolZero(true);
    // 0.03 / 25.4 is 0.00118110..., shown as 0.0011811. Multiplied back that is 0.02999994, so the
    // return trip must round as well to give 0.03.
    metric.loadMin = "0.03";
    metric.loadMax = "0,2";
    const ToolZeroProps inches = ToolZeroInUnit(metric, 0);
    EXPECT_EQ(inches.loadMin, "0.0011811");
    EXPECT_EQ(inches.loadMax, "0.007874");
    const ToolZeroProps again = ToolZeroInUnit(inches, 1);
    EXPECT_EQ(again.loadMin, "0.03");
    EXPECT_EQ(again.loadMax, "0.2");
}
