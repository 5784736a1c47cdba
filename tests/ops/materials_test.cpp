/*
 * Checks the table of material cutting speeds, whose rows hold a speed as text in meters and in
 * feet per minute beside the factors. The chosen unit decides which column is the master, and a
 * default table derives the other by a rounding conversion. Tables come from the defaults or from
 * a settings store, are checked for numbers above zero and are then stored again.
 */
#include "ops/materials.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "platform/memory_settings_store.h"

using namespace morv;

namespace {
// Takes a pointer to a member, so one helper lists either speed column in row order.
std::vector<std::string> Column(const MaterialTable& t, std::string MaterialRow::*f) {
    std::vector<std::string> out;
    for (const auto& r : t) out.push_back(r.*f);
    return out;
}
using V = std::vector<std::string>;
}  // namespace

TEST(Materials, ConversionsRoundToWholeNumbers) {
    EXPECT_EQ(MpmToFpm(92), 302);
    EXPECT_EQ(FpmToMpm(300), 91);
    EXPECT_EQ(MpmToFpm(18.5), 61);
    EXPECT_EQ(FpmToMpm(65.5), 20);
    EXPECT_EQ(MpmToFpm(9), 30);
    EXPECT_EQ(ConvertSpeedText("92", true), "302");
    EXPECT_EQ(ConvertSpeedText("", true), std::nullopt);
    // The leading digit is not enough: the whole text has to be a number.
    EXPECT_EQ(ConvertSpeedText("9x", false), std::nullopt);
}

TEST(Materials, MetalDefaultsInBothUnits) {
    MaterialTable m = MetalDefaults(true);
    EXPECT_EQ(Column(m, &MaterialRow::mpm), (V{"92", "6", "18", "25", "22", "10", "61", "46"}));
    EXPECT_EQ(Column(m, &MaterialRow::fpm), (V{"302", "20", "59", "82", "72", "33", "200", "151"}));
    EXPECT_EQ(m[7].desc, "Copper Alloy (Bronze, low lead Brass)");
    EXPECT_EQ(m[4].factC, "2.5");
    EXPECT_EQ(m[7].factCC, "2.75");
    MaterialTable i = MetalDefaults(false);
    // Here feet are the master, so row 3 is 80 and gives 24 m/min; the metric table starts from 25
    // and gives 82.
    EXPECT_EQ(Column(i, &MaterialRow::fpm), (V{"300", "20", "60", "80", "72", "30", "200", "150"}));
    EXPECT_EQ(Column(i, &MaterialRow::mpm), (V{"91", "6", "18", "24", "22", "9", "61", "46"}));
    EXPECT_EQ(CheckMaterialTable(m, true), "");
}

// The table loads as stored, so that storing it unchanged changes no key;
// only a derived speed that is no number is converted from its master.
TEST(Materials, TheTableLoadsAsStoredAndStoresBackUnchanged) {
    MemorySettingsStore s;
    SetupReg(s, "/tmp/x.tap");
    EXPECT_TRUE(MaterialUnitMetric(MemorySettingsStore()));
    for (bool metric : {true, false}) {
        const auto before = s.Values();
        MaterialTable m = LoadMaterialTable(s, metric);
        EXPECT_EQ(m[0].mpm, "92");
        EXPECT_EQ(m[0].fpm, "300");
        // The stored 19 and 60 are not conversions of each other (60 ft/min rounds to 18), so a
        // load that converted would change a key on saving.
        EXPECT_EQ(m[2].mpm, "19");
        EXPECT_EQ(m[2].fpm, "60");
        SaveMaterialTable(s, m);
        EXPECT_EQ(s.Values(), before) << (metric ? "metric" : "inch");
    }
    s.SaveSetting("Material", "IMat0", "");
    s.SaveSetting("Material", "MMat2", "x");
    // The blank cell is filled from the master, 92 m/min, which gives 302 and not the 300 stored
    // before.
    EXPECT_EQ(LoadMaterialTable(s, true)[0].fpm, "302");
    EXPECT_EQ(LoadMaterialTable(s, false)[2].mpm, "18");
    EXPECT_EQ(LoadMaterialTable(s, true)[2].mpm, "x") << "a master is shown as stored";
}

TEST(Materials, OKChecksSpeedsAndFactorsAndStoresWithPoints) {
    MaterialTable t = MetalDefaults(true);
    t[2].mpm = "";
    EXPECT_EQ(CheckMaterialTable(t, true),
              "The surface speed in meters/min of row 3 (Medium Steel) must be a number greater than zero");
    EXPECT_EQ(CheckMaterialTable(t, false), "") << "only the master column is typed";
    t[2].mpm = "18";
    t[5].factCC = "abc";
    EXPECT_EQ(CheckMaterialTable(t, true), "The factors of row 6 (Stainless (Hard)) must be numbers greater than zero");
    t[5].factCC = "6,5";
    ASSERT_EQ(CheckMaterialTable(t, true), "");
    MemorySettingsStore s;
    SaveMaterialTable(s, t);
    EXPECT_EQ(s.GetSetting("Material", "FactCC5"), "6.5");
    // Eight rows of six keys, numbered from 0, so row 8 has none.
    EXPECT_EQ(s.Count(), 48u);
    EXPECT_FALSE(s.Has("Material", "MMat8"));
}
