/*
 * Drives the settings model without a dialog: Load fills a set of values from a settings store,
 * the test edits them as the controls would, and Save checks them and writes them back. Until Save
 * succeeds the store stays as it was, which the tests for unit clicks and bad numbers rely on.
 * Save returns an empty result on success and otherwise the page, box and message of the refused
 * field, so ASSERT_FALSE(m.Save()) means that saving worked. Loading also switches the global help
 * context, and saving refreshes the global view colours.
 */
#include "mainwin/settings_model.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/file_io.h"
#include "core/globals.h"
#include "core/numtext.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "view/view_state.h"

using namespace morv;
namespace fs = std::filesystem;

namespace {

// Each test starts from a store that SetupReg has filled with the defaults. The tracer reports
// into the scripted box and a log file of this process, so both can be inspected.
class SettingsModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = fs::temp_directory_path() / ("morv-settings-model-" + std::to_string(::getpid()) + ".log");
        fs::remove(log);
        ErrH.SetMessageBox(&box);
        ErrH.SetDestination(log.string());
        SetupReg(store, "/home/u/Morv/Gcode/Morv.tap");
    }
    void TearDown() override {
        // The tracer is global and would otherwise keep a pointer to the box of a finished test.
        ErrH.SetMessageBox(nullptr);
        fs::remove(log);
    }
    std::string Get(const char* section, const char* key) { return store.GetSetting(section, key); }
    void Put(const char* section, const char* key, const char* value) { store.SaveSetting(section, key, value); }

    MemorySettingsStore store;
    ScriptedMessageBox box;
    fs::path log;
};

// The order is that of kViewColourKeys and kBackPlotColourKeys, as the tests compare by index. In
// the view list, entry 0 is SDA and entry 9 is Grid.
const int32_t kViewDefaults[10] = {0, 2139610, 16777215, 16777215, 255, 16711680, 255, 16711680, 5921370, 3947580};
const int32_t kBackPlotDefaults[8] = {140, 35840, 12451840, 255, 65280, 16711680, 16777215, 65535};

TEST_F(SettingsModelTest, AFreshStoreLoadsEveryDefault) {
    CurrentHelpID = 1010;
    SettingsModel m(store);
    m.Load();
    // Load makes the settings topic the current one and remembers the 1010 set above, which
    // RestoreHelp brings back at the end of this test.
    EXPECT_EQ(CurrentHelpID, kSettingsHelp);
    EXPECT_TRUE(m.LoadProblems().empty());
    const SettingsValues& v = m.Values();
    EXPECT_EQ(v.controller, 0);
    EXPECT_FALSE(v.metric);
    EXPECT_EQ(v.mqDesc, 0);
    EXPECT_TRUE(v.reload);
    EXPECT_EQ(v.reloadChoice, 0);
    EXPECT_EQ(v.machPath, "/home/u/Morv/Gcode/Morv.tap");
    EXPECT_FALSE(v.absIJ);
    EXPECT_FALSE(v.canG98);
    EXPECT_TRUE(v.homeStart);
    EXPECT_TRUE(v.homeEnd);
    for (const std::string& b : v.gblock) EXPECT_EQ(b, "");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(v.viewColour[i], kViewDefaults[i]) << kViewColourKeys[i].key;
    EXPECT_EQ(v.dxfCou, "0.0003");
    EXPECT_FALSE(v.dxfRemove);
    EXPECT_TRUE(v.dxfJoin);
    EXPECT_EQ(v.rotSetup, 0);
    EXPECT_EQ(v.maxAngle, "2");
    EXPECT_EQ(v.maxLen, "0.01");
    EXPECT_EQ(v.rotDir, 0);
    EXPECT_FALSE(v.cadBut);
    EXPECT_EQ(v.cadName, "Launch CAD");
    EXPECT_EQ(v.feedPct[6], "10");
    EXPECT_EQ(v.speedPct[2], "70");
    EXPECT_EQ(v.feedColour[1], 14145535);
    EXPECT_EQ(v.speedColour[6], 16711680);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v.backPlotColour[i], kBackPlotDefaults[i]) << kBackPlotColourKeys[i].key;
    m.RestoreHelp();
    EXPECT_EQ(CurrentHelpID, 1010);
}

TEST_F(SettingsModelTest, ARoundTripThroughOkChangesNothing) {
    Put("Options", "Controller", "3");
    // Reload packs two controls into one key: 2 means the box is ticked and the second choice is
    // selected.
    Put("Options", "Reload", "2");
    Put("Options", "GblkPS", "G00 Z5\r\nM03\r\n(three)");
    Put("Options", "4thsetup", "5");
    Put("Options", "4thdir", "1");
    Put("Color", "Grid", "123456");
    Put("Constraint", "SafeZ", "1");  // as start-up leaves them for inch

    Put("Constraint", "MaxFeed", "10");
    Put("Constraint", "TPlane", "0.1");
    // A copy of the whole store, taken after the edits above, serves as the expected state.
    MemorySettingsStore before = store;
    SettingsModel m(store);
    m.Load();
    ASSERT_FALSE(m.Save());
    // The list of defaults is used here only for its section and key names; the values compared
    // are those from before and after saving.
    for (const SettingDefault& d : SettingDefaults("/home/u/Morv/Gcode/Morv.tap"))
        EXPECT_EQ(Get(d.section, d.key), before.GetSetting(d.section, d.key)) << d.section << "/" << d.key;
    EXPECT_EQ(Get("Constraint", "SafeZ"), "1");
}

TEST_F(SettingsModelTest, SavingWritesTheStoredFormOfEveryControl) {
    SettingsModel m(store);
    m.Load();
    SettingsValues& v = m.Values();
    v.controller = 2;
    v.mqDesc = 1;
    v.reload = false;
    v.reloadChoice = 1;
    v.absIJ = true;
    v.canG98 = true;
    v.homeEnd = false;
    v.gblock[3] = "M09\r\nM05";
    v.dxfRemove = true;
    v.rotSetup = 3;
    v.rotDir = 1;
    // Spaces around a number are dropped and a decimal comma is accepted, so this is stored as
    // 1.5.
    v.maxAngle = " 1,5 ";
    v.cadBut = true;
    v.cadPath = "$HOME/bin/cad --new";
    v.machPath = "~/cnc/out.tap";
    ASSERT_FALSE(m.Save());
    EXPECT_EQ(Get("Options", "Controller"), "2");
    EXPECT_EQ(Get("Options", "MQDescType"), "1");
    EXPECT_EQ(Get("Options", "Reload"), "0");
    // Flags have two stored forms: AbsIJ and CanG98 are written as True, while the home, DXF and
    // CAD button flags are written as 1 or 0.
    EXPECT_EQ(Get("Options", "AbsIJ"), "True");
    EXPECT_EQ(Get("Options", "CanG98"), "True");
    EXPECT_EQ(Get("Options", "HomeStart"), "1");
    EXPECT_EQ(Get("Options", "HomeEnd"), "0");
    // The entry at index 3 belongs to the key GblkMQE, and its line break is stored unchanged.
    EXPECT_EQ(Get("Options", "GblkMQE"), "M09\r\nM05");
    EXPECT_EQ(Get("Options", "DXFremove"), "1");
    EXPECT_EQ(Get("Options", "4thsetup"), "3");
    EXPECT_EQ(Get("Options", "4thdir"), "1");
    EXPECT_EQ(Get("Options", "4thMaxAng"), "1.5");
    EXPECT_EQ(Get("Options", "CADbut"), "1");
    // Paths are kept as typed: nothing is expanded.
    EXPECT_EQ(Get("Options", "CADbutpath"), "$HOME/bin/cad --new");
    EXPECT_EQ(Get("Options", "Machpath"), "~/cnc/out.tap");

    // The reload box and its choice, both ways back.
    for (auto [on, choice, stored] : {std::tuple{true, 0, "1"}, {true, 1, "2"}, {false, 1, "0"}}) {
        v.reload = on;
        v.reloadChoice = choice;
        ASSERT_FALSE(m.Save());
        // An unticked box stores 0, a ticked one stores the choice plus 1, so choice 1 becomes 2.
        EXPECT_EQ(Get("Options", "Reload"), stored);
        SettingsModel again(store);
        again.Load();
        EXPECT_EQ(again.Values().reload, on);
        // A stored 0 has no room for the choice, so with the box off the choice is lost and cannot
        // be compared.
        if (on) {
            EXPECT_EQ(again.Values().reloadChoice, choice);
        }
    }
}

TEST_F(SettingsModelTest, AUnitClickIsStagedUntilSaving) {
    // Only the unit is switched here. The tolerance keeps the 0.0003 and the length the 0.01 from
    // SetupReg, and both are then taken as millimetres.
    Put("Options", "Metric", "True");
    Put("Constraint", "SafeZ", "20");
    Put("Constraint", "MaxFeed", "250");
    Put("Constraint", "TPlane", "2");
    {
        SettingsModel m(store);
        m.Load();
        ASSERT_TRUE(m.Values().metric);
        m.ChooseUnit(false);
        // Going to inches divides by 25.4, so 0.0003 becomes about 0.0000118. The result is
        // compared as a number with a very small margin, since its text is a rounded decimal.
        EXPECT_NEAR(ParseNumber(m.Values().dxfCou).value(), 0.0003 / 25.4, 1e-18);
        EXPECT_NEAR(ParseNumber(m.Values().maxLen).value(), 0.01 / 25.4, 1e-17);
        EXPECT_EQ(m.Values().maxAngle, "2");  // an angle has no unit
        const std::string once = m.Values().dxfCou;
        // Choosing the unit that is already chosen must not divide a second time.
        m.ChooseUnit(false);
        EXPECT_EQ(m.Values().dxfCou, once);
        // Nothing is stored yet; "Cancel" leaves it so.
        EXPECT_EQ(Get("Options", "Metric"), "True");
        EXPECT_EQ(Get("Options", "DXFCOU"), "0.0003");
        EXPECT_EQ(Get("Constraint", "SafeZ"), "20");
        m.ChooseUnit(true);
        // Switching back gives the exact original text, with no rounding left over from the two
        // conversions.
        EXPECT_EQ(m.Values().dxfCou, "0.0003");
        EXPECT_EQ(m.Values().maxLen, "0.01");
    }
    // The first model was dropped without saving, so Metric is still True and this 0.01 is loaded
    // as a metric tolerance.
    Put("Options", "DXFCOU", "0.01");
    SettingsModel m(store);
    m.Load();
    m.ChooseUnit(false);
    ASSERT_FALSE(m.Save());
    EXPECT_EQ(Get("Options", "Metric"), "False");
    EXPECT_EQ(ParseNumber(Get("Options", "DXFCOU")).value(), 0.000393700787401575);
    // 0.01 / 25.4 is written with 15 significant digits, and reading that text back gives exactly
    // the number expected above.
    EXPECT_EQ(Get("Options", "DXFCOU"), "0.000393700787401575");
    // Saving in inches replaces the working limits, 20, 250 and 2 until now, with the values kept
    // under the keys ending in "in".
    EXPECT_EQ(Get("Constraint", "SafeZ"), Get("Constraint", "SafeZin"));
    EXPECT_EQ(Get("Constraint", "MaxFeed"), Get("Constraint", "MaxFeedin"));
    EXPECT_EQ(Get("Constraint", "TPlane"), Get("Constraint", "TPlanein"));

    // "Default" gives the chosen unit's tolerance.
    m.DefaultTolerance();
    // The default depends on the unit chosen at that moment: 0.0003 for inch, and 0.01 once metric
    // is chosen below.
    EXPECT_EQ(m.Values().dxfCou, "0.0003");
    m.ChooseUnit(true);
    m.DefaultTolerance();
    EXPECT_EQ(m.Values().dxfCou, "0.01");
}

TEST_F(SettingsModelTest, ABadNumberIsRefusedWithItsFieldNamedAndNothingWritten) {
    // One refused entry: the value to spoil, the text put into it, and the page, box and words the
    // refusal must name.
    struct Case {
        std::string SettingsValues::*field;
        const char* text;
        int page;
        const char* box;
        const char* named;
    };
    // The tolerance is tried empty, zero and with a unit typed after it; the angle is tried
    // negative and the length as letters.
    const Case cases[] = {
        {&SettingsValues::dxfCou, "", spDXF, "txtDXFCOU", "tolerance"},
        {&SettingsValues::dxfCou, "0", spDXF, "txtDXFCOU", "tolerance"},
        {&SettingsValues::dxfCou, "0.01mm", spDXF, "txtDXFCOU", "tolerance"},
        {&SettingsValues::maxAngle, "-2", sp4thAxis, "txtMaxAngle", "Max Angle"},
        {&SettingsValues::maxLen, "abc", sp4thAxis, "txtMaxLen", "Max Length"},
    };
    for (const Case& c : cases) {
        SettingsModel m(store);
        m.Load();
        // A valid change made along with the bad one. Controller must still read 0 afterwards,
        // which shows that checking comes before the first write.
        m.Values().controller = 1;
        m.Values().*c.field = c.text;
        const int writes = store.Writes();
        auto refused = m.Save();
        ASSERT_TRUE(refused) << c.text;
        EXPECT_EQ(refused->page, c.page);
        EXPECT_EQ(refused->box, c.box);
        EXPECT_NE(refused->message.find(c.named), std::string::npos) << refused->message;
        // The write count also catches a write that stores the same value again, which comparing
        // values would miss.
        EXPECT_EQ(store.Writes(), writes);
        EXPECT_EQ(Get("Options", "Controller"), "0");
    }
    SettingsModel m(store);
    m.Load();
    m.Values().dxfCou = "0,02";
    ASSERT_FALSE(m.Save());
    EXPECT_EQ(Get("Options", "DXFCOU"), "0.02");
}

TEST_F(SettingsModelTest, AnUnreadableKeyTakesItsDefaultAndTheRestLoadsOn) {
    // Three keys are made unusable in different ways: a controller number out of range, a colour
    // that is not a number and a missing direction. The other edits are readable and must load in
    // spite of them.
    Put("Options", "Controller", "7");
    Put("Color", "SDA", "blue");
    store.Remove("Options", "4thdir");
    Put("Options", "MQDescType", "True");  // the queue list's own form
    Put("Options", "DXFCOU", "0.005");
    Put("Color", "Grid", "42");
    Put("Options", "4thsetup", "2");
    SettingsModel m(store);
    m.Load();
    const SettingsValues& v = m.Values();
    EXPECT_EQ(v.controller, 0);
    EXPECT_EQ(v.viewColour[0], 0);
    EXPECT_EQ(v.rotDir, 0);
    // True is accepted for this key and read as 1, so it does not count as a problem.
    EXPECT_EQ(v.mqDesc, 1);
    EXPECT_EQ(v.dxfCou, "0.005");
    EXPECT_EQ(v.viewColour[9], 42);
    EXPECT_EQ(v.rotSetup, 2);
    ASSERT_EQ(m.LoadProblems().size(), 3u);
    const std::string text = m.LoadProblemText();
    // The problem text quotes both the stored value and the default used in its place, so the user
    // can see what was replaced.
    EXPECT_NE(text.find("Options Controller: \"7\" (default \"0\")"), std::string::npos) << text;
    EXPECT_NE(text.find("Color SDA: \"blue\""), std::string::npos) << text;
    EXPECT_NE(text.find("Options 4thdir"), std::string::npos) << text;
    // Logged, without a box of the tracer's own.
    EXPECT_TRUE(box.shown.empty());
    EXPECT_NE(ReadWholeFile(log.string()).find("Settings Color/SDA holds \"blue\""), std::string::npos);
    // Missing keys that have a reading of their own are no problem.
    store.Remove("Options", "Metric");
    store.Remove("Options", "Reload");
    store.Remove("Options", "Controller");
    store.Remove("Color", "SDA");
    store.Remove("Options", "4thdir");
    // With a readable direction back in place, the missing SDA colour is the one problem left for
    // the next load.
    Put("Options", "4thdir", "1");
    SettingsModel again(store);
    again.Load();
    // A missing Metric reads as true and a missing Reload as false, the opposite of what a fresh
    // store gives for each.
    EXPECT_TRUE(again.Values().metric);
    EXPECT_FALSE(again.Values().reload);
    EXPECT_EQ(again.Values().controller, 0);
    EXPECT_EQ(again.LoadProblems().size(), 1u);  // the colour
}

TEST_F(SettingsModelTest, ColourDefaultsAndTheViewGlobals) {
    // 7 differs from the defaults in both lists, so a colour that is not reset would show up in
    // the comparisons below.
    for (const ColourKey& k : kViewColourKeys) Put(k.section, k.key, "7");
    for (const ColourKey& k : kBackPlotColourKeys) Put(k.section, k.key, "7");
    SettingsModel m(store);
    m.Load();
    m.DefaultViewColours();
    m.DefaultBackPlotColours();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(m.Values().viewColour[i], kViewDefaults[i]);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m.Values().backPlotColour[i], kBackPlotDefaults[i]);
    // The default buttons change only the values held by the model; the store keeps its 7 until
    // Save.
    EXPECT_EQ(Get("Color", "Head"), "7");  // until saved
    m.Values().viewColour[0] = 16777215;
    ASSERT_FALSE(m.Save());
    EXPECT_EQ(Get("Color", "SDA"), "16777215");
    EXPECT_EQ(Get("BackPlot", "Zaxis"), "12451840");
    // Save passes the new colours on to the globals as well: SDA gets the edited value, Head and
    // Grid the defaults just restored.
    EXPECT_EQ(ColSDA, 16777215);
    EXPECT_EQ(ColHead, 2139610);
    EXPECT_EQ(ColGrid, 3947580);
    // A stored value that is no colour leaves its global alone.
    Put("Color", "Axis", "grey");
    // 99 is neither the stored text nor a default, so finding it afterwards proves that the global
    // was not touched.
    ColAxis = 99;
    LoadViewColours(store);
    EXPECT_EQ(ColAxis, 99);
}

// The first argument picks one of six setups and the second the direction, 0 for clockwise and 1
// for counter clockwise. The texts are compared whole, so a change of wording has to be made here
// too.
TEST(RotaryDescription, TheSixSetupsInBothDirections) {
    const char* const sentences[6] = {
        "The rotary table is mounted on the left side of the X axis. The stock is parallel to the X axis and "
        "extending to the right. Looking from the stock side, a positive move rotates the table in a clockwise "
        "direction.",
        "The rotary table is mounted on the right side of the X axis. The stock is parallel to the X axis and "
        "extending to the left. Looking from the stock side, a positive move rotates the table in a clockwise "
        "direction.",
        "The rotary table is mounted at the front of the Y axis. The stock is parallel to the Y axis and extending "
        "toward the back. Looking from the stock side, a positive move rotates the table in a clockwise direction.",
        "The rotary table is mounted at the back of The Y axis. The stock is parallel to the Y axis and extending "
        "toward the front. Looking from the stock side, a positive move rotates the table in a clockwise "
        "direction.",
        "The rotary table is mounted flat on table with the mill head vertical. The stock is parallel to the Z axis "
        "and extending up. Looking from the stock side, a positive move rotates the table in a clockwise "
        "direction.",
        "The rotary table is mounted flat on table with the mill head parallel to the X axis. The stock is "
        "parallel to the Z axis and extending up. Looking from the stock side, a positive move rotates the table "
        "in a clockwise direction.",
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(RotaryDescription(i, 0), sentences[i]) << i;
        std::string ccw = sentences[i];
        // Only the direction differs between the two texts, so the expected one is derived by
        // swapping the 11 characters of "a clockwise".
        ccw.replace(ccw.find("a clockwise"), 11, "a counter clockwise");
        EXPECT_EQ(RotaryDescription(i, 1), ccw) << i;
    }
    EXPECT_EQ(std::string(kRotarySetupCaptions[5]), "C  Head Horiz.");
}

}  // namespace
