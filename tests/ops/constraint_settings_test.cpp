/*
 * Checks how typed constraint values, the unit setting and the material choice end up in the
 * settings section Constraint. A value such as SafeZ has an active key and one key per unit; an
 * accepted box writes the active key and the current unit's key, and ChangeUnits copies the unit's
 * keys over the active ones. The fixture therefore runs SetupReg for the defaults and then
 * ChangeUnits before a test reads an active key.
 */
#include "ops/constraint_settings.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "platform/memory_settings_store.h"

using namespace morv;

namespace {
class ConstraintTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetupReg(s, "/tmp/x.tap");
        c.ChangeUnits();
    }
    std::string Get(const char* key) { return s.GetSetting("Constraint", key); }
    MemorySettingsStore s;
    // Built from s, so s must be declared first.
    ConstraintSettings c{s};
};
}  // namespace

TEST_F(ConstraintTest, BoxesKeepOnlyNumbersAndStoreTheActiveAndTheUnitKey) {
    // Changed without ChangeUnits: the unit is looked up when a box is stored, so the mm key
    // changes and the inch key keeps 1.
    s.SaveSetting("Options", "Metric", "True");
    BoxChange b = c.BoxChanged(ConstraintBox::SafeZ, "12a.5");
    EXPECT_EQ(b.text, "12.5");
    EXPECT_TRUE(b.Stored());
    EXPECT_EQ(Get("SafeZ"), "12.5");
    EXPECT_EQ(Get("SafeZmm"), "12.5");
    EXPECT_EQ(Get("SafeZin"), "1");

    // A comma counts as the decimal point, whereas the stray letter above is dropped.
    b = c.BoxChanged(ConstraintBox::MaxFeed, "300,5");
    EXPECT_EQ(b.text, "300.5");
    EXPECT_EQ(Get("MaxFeed"), "300.5");
    EXPECT_EQ(Get("MaxFeedmm"), "300.5");
    c.BoxChanged(ConstraintBox::MaxRPM, "24000");
    EXPECT_EQ(Get("MaxRPM"), "24000");
    // Zero is a valid transit plane but, as the next test shows, not a valid safe height.
    EXPECT_TRUE(c.BoxChanged(ConstraintBox::TransitPlane, "0").Stored());
    EXPECT_EQ(Get("TPlanemm"), "0");
}

TEST_F(ConstraintTest, AnInvalidBoxIsMarkedAndTheLastGoodValueStays) {
    struct Case {
        ConstraintBox box;
        const char* key;
        const char* text;
    } cases[] = {
        {ConstraintBox::SafeZ, "SafeZ", ""},           {ConstraintBox::SafeZ, "SafeZ", "0"},
        {ConstraintBox::SafeZ, "SafeZ", "-"},          {ConstraintBox::SafeZ, "SafeZ", "1.2.3"},
        {ConstraintBox::MaxFeed, "MaxFeed", "-5"},     {ConstraintBox::MaxRPM, "MaxRPM", "0"},
        {ConstraintBox::TransitPlane, "TPlane", "-1"}, {ConstraintBox::TransitPlane, "TPlane", "abc"},
    };
    for (const auto& k : cases) {
        std::string before = Get(k.key);
        BoxChange b = c.BoxChanged(k.box, k.text);
        EXPECT_FALSE(b.Stored()) << k.key << " " << k.text;
        EXPECT_FALSE(b.message.empty());
        EXPECT_EQ(Get(k.key), before);
    }
    EXPECT_EQ(c.BoxChanged(ConstraintBox::SafeZ, "0").message, "Safe Z must be a number greater than zero");
}

TEST_F(ConstraintTest, ChangeUnitsCopiesTheUnitsKeysAndRecaptions) {
    s.SaveSetting("Options", "Metric", "True");
    UnitCaptions m = c.ChangeUnits();
    EXPECT_EQ(Get("SafeZ"), "20");
    EXPECT_EQ(Get("MaxFeed"), "250");
    EXPECT_EQ(Get("TPlane"), "2");
    EXPECT_EQ(m.units, "Metric");
    EXPECT_EQ(m.speed, "meters/min");
    EXPECT_EQ(m.feed, "mm/min");
    EXPECT_EQ(m.safeZ, "mm");
    EXPECT_EQ(m.tplane, "mm");

    // Going back to inches restores 1, 10 and 0.1 because the switch to metric wrote to the active
    // keys and not to the inch keys.
    s.SaveSetting("Options", "Metric", "False");
    UnitCaptions i = c.ChangeUnits();
    EXPECT_EQ(Get("SafeZ"), "1");
    EXPECT_EQ(Get("MaxFeed"), "10");
    EXPECT_EQ(Get("TPlane"), "0.1");
    EXPECT_EQ(Get("MaxRPM"), "1000");
    EXPECT_EQ(i.units, "Inch");
    EXPECT_EQ(i.speed, "feet/min");
    EXPECT_EQ(i.feed, "in/min");
    EXPECT_EQ(i.safeZ, "in");
    EXPECT_EQ(i.tplane, "in");
    EXPECT_EQ(c.MaterialClicked(0).upm, "300");
}

TEST_F(ConstraintTest, MaterialChoiceSetsTheSurfaceSpeed) {
    s.SaveSetting("Options", "Metric", "True");
    MaterialChoice m3 = c.MaterialClicked(3);
    EXPECT_FALSE(m3.upmEnabled);
    EXPECT_EQ(m3.upm, "25");
    EXPECT_EQ(Get("MatUPM"), "25");
    EXPECT_EQ(Get("Material"), "3");

    // Material 8 takes the speed from CustomUPM and opens the box; typing there updates CustomUPM
    // and MatUPM together, so choosing 8 again returns 120.
    MaterialChoice custom = c.MaterialClicked(8);
    EXPECT_TRUE(custom.upmEnabled);
    EXPECT_EQ(custom.upm, "10");
    EXPECT_EQ(Get("CustomUPM"), "10");
    EXPECT_EQ(Get("MatUPM"), "10");
    c.BoxChanged(ConstraintBox::UPM, "120");
    EXPECT_EQ(Get("CustomUPM"), "120");
    EXPECT_EQ(Get("MatUPM"), "120");
    EXPECT_EQ(c.MaterialClicked(8).upm, "120");
}

TEST_F(ConstraintTest, OpeningThePageReadsTheStoredValues) {
    // Unreadable or out-of-range numbers fall back to 0: x1 as machine type here, 12 as material
    // below, while 5 and 1 are taken as stored.
    s.SaveSetting("Constraint", "EquipType", "x1");
    s.SaveSetting("Constraint", "Material", "5");
    ConstraintPageValues v = c.LoadPage();
    EXPECT_EQ(v.machType, 0);
    EXPECT_EQ(v.material, 5);
    EXPECT_EQ(v.safeZ, "1");
    EXPECT_EQ(v.maxFeed, "10");
    EXPECT_EQ(v.maxRPM, "1000");
    EXPECT_EQ(v.transitPlane, "0.1");
    EXPECT_TRUE(v.progressive);
    EXPECT_EQ(v.materialNames[5], "Stainless (Hard)");
    s.SaveSetting("Constraint", "EquipType", "1");
    s.SaveSetting("Constraint", "Material", "12");
    c.ProgressiveClicked(false);
    v = c.LoadPage();
    EXPECT_EQ(v.machType, 1);
    EXPECT_EQ(v.material, 0);
    EXPECT_FALSE(v.progressive);
}
