/*
 * Drives the material table, the constraint page and the tool table's button through their child
 * widgets, then compares the boxes shown with the values stored. The cases share one fixture,
 * whose settings store, scripted message box and tool library are passed by reference into the
 * windows. Text typed into a box passes through the window's own checks before it reaches the
 * store, so many steps look at both ends. The "Metric" option decides which unit is the master
 * one, and it has to be saved before a window is built or told to change units.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "core/settings.h"
#include "ops/qt/constraint_page.h"
#include "ops/qt/material_window.h"
#include "ops/qt/tool_table_window.h"
#include "ops/tool_library.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "ops/qt/window_helpers.h"

using namespace morv;
using namespace morv::test;

namespace {
class Windows : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so the store starts out empty and this call
    // fills it. The tests lean on those starting values, such as 6 in "MMat1", without saving them
    // first.
    void SetUp() override { SetupReg(settings, "/tmp/x.tap"); }
    MemorySettingsStore settings;
    ScriptedMessageBox box;
    ToolLibrary lib;
};
}  // namespace

// With "Metric" set, the m/min column is the one typed into and the ft/min boxes are disabled and
// derived from it. A stored pair is shown untouched until its row is typed in.
TEST_F(Windows, MaterialTableConvertsTheMasterColumnAndStoresOnOK) {
    settings.SaveSetting("Options", "Metric", "True");
    MaterialWindow w(settings, box);
    EXPECT_EQ(w.windowTitle(), "Material Settings");
    // The stored pair shows as it is stored: 92 m/min beside 300 ft/min.
    EXPECT_EQ(Text(&w, "txtMPM_0"), "92");
    EXPECT_EQ(Text(&w, "txtFPM_0"), "300");
    EXPECT_FALSE(Edit(&w, "txtFPM_0")->isEnabled());
    // 9 m/min is 9 x 3.28084 = 29.5 ft/min, shown as 30; likewise 92 gives 301.8, shown as 302.
    Type(&w, "txtMPM_1", "9");
    EXPECT_EQ(Text(&w, "txtFPM_1"), "30");
    Type(&w, "txtMPM_1", "92");
    EXPECT_EQ(Text(&w, "txtFPM_1"), "302");

    // Box indexes count from 0 while the message counts rows from 1, so the emptied box _4 is
    // reported as row 5.
    Type(&w, "txtfactorHC_4", "");
    Press(&w, "butOK");
    EXPECT_EQ(box.shown.back().text,
              "The factors of row 5 (Stainless (Free machining)) must be numbers greater than zero");
    // One bad factor holds back the whole table: row 1 already shows 92, yet the store still has
    // 6.
    EXPECT_EQ(settings.GetSetting("Material", "MMat1"), "6");
    // A decimal comma is accepted on input, and the value is stored with a point, as 1.25.
    Type(&w, "txtfactorHC_4", "1,25");
    Press(&w, "butOK");
    EXPECT_EQ(settings.GetSetting("Material", "MMat1"), "92");
    EXPECT_EQ(settings.GetSetting("Material", "IMat1"), "302") << "the typed row's derived speed follows it";
    // Row 0 was not typed in, so its 300 stays; converting its 92 m/min again would have made it
    // 302.
    EXPECT_EQ(settings.GetSetting("Material", "IMat0"), "300");
    EXPECT_EQ(settings.GetSetting("Material", "FactHC4"), "1.25");

    // Metal Defaults then Cancel leaves the settings alone.
    settings.SaveSetting("Options", "Metric", "False");
    EXPECT_EQ(settings.GetSetting("Material", "IMat2"), "60") << "a row left alone keeps its stored pair";
    // Blanks one half of a stored pair, so the next window has to work it out: 60 / 3.28084 =
    // 18.3, shown as 18.
    settings.SaveSetting("Material", "MMat2", "");
    MaterialWindow inch(settings, box);
    EXPECT_EQ(Text(&inch, "txtFPM_2"), "60");
    EXPECT_EQ(Text(&inch, "txtMPM_2"), "18") << "a derived speed that is no number is converted";
    Press(&inch, "butDefault");
    EXPECT_EQ(Text(&inch, "txtFPM_0"), "300");
    EXPECT_EQ(Text(&inch, "txtMPM_0"), "91");
    EXPECT_EQ(Text(&inch, "txtMPM_1"), "6");
    Press(&inch, "butCancel");
    // The inch window showed 6 for this row after the defaults were loaded, but the 92 stored by
    // the first window's OK remains.
    EXPECT_EQ(settings.GetSetting("Material", "MMat1"), "92");
}

// Each column's heading shows whole on one line (not wrapped into pieces
// of two headings).
TEST_F(Windows, MaterialHeadingsShowWholeOnOneLine) {
    MaterialWindow w(settings, box);
    // The smallest size the layout asks for is the hardest case for the headings, so the widths
    // are measured there.
    w.resize(w.minimumSizeHint());
    w.show();
    int headings = 0;
    for (const char* text : {"Material Description", "HSS   Surface feet/min", "HSS   Surface meters/min",
                             "Factor HSS Coated", "Factor Carbide Uncoated", "Factor Carbide Coated"}) {
        for (QLabel* head : w.findChildren<QLabel*>()) {
            if (head->text() != text) continue;
            ++headings;
            const QFontMetrics fm = head->fontMetrics();
            EXPECT_GE(head->width(), fm.horizontalAdvance(head->text())) << text;
            EXPECT_LT(head->height(), 2 * fm.lineSpacing()) << text;
        }
    }
    // Labels are found by their exact text, so a heading that is missing or reworded would skip
    // the checks above; the count catches that.
    EXPECT_EQ(headings, 6);
}

TEST_F(Windows, ConstraintPageStoresNumbersOnlyAndFollowsTheUnit) {
    settings.SaveSetting("Options", "Metric", "True");
    ConstraintPage page(settings, lib, box);
    EXPECT_EQ(page.UnitsText(), "Metric");
    EXPECT_EQ(page.findChild<QLabel*>("lab_upm1")->text(), "meters/min");
    EXPECT_EQ(Text(&page, "txtSafeZ"), "20");
    EXPECT_EQ(Text(&page, "txtUPM"), "92");
    EXPECT_FALSE(Edit(&page, "txtUPM")->isEnabled());
    EXPECT_TRUE(Checked(&page, "optMachType_0"));
    EXPECT_EQ(page.findChild<QAbstractButton*>("radMat_3")->text(), "Light Steel");

    // The letter is dropped as the text is taken in, leaving 12.5. The value goes to the current
    // key and to the metric copy, while the inch copy keeps its own 1.
    Type(&page, "txtSafeZ", "12a.5");
    EXPECT_EQ(Text(&page, "txtSafeZ"), "12.5");
    EXPECT_EQ(settings.GetSetting("Constraint", "SafeZ"), "12.5");
    EXPECT_EQ(settings.GetSetting("Constraint", "SafeZmm"), "12.5");
    EXPECT_EQ(settings.GetSetting("Constraint", "SafeZin"), "1");

    // Zero is refused: the box is marked invalid and the store keeps the last good value, 250,
    // until a valid number clears the mark.
    Type(&page, "txtMaxFeed", "0");
    EXPECT_TRUE(Edit(&page, "txtMaxFeed")->property("invalid").toBool());
    EXPECT_EQ(settings.GetSetting("Constraint", "MaxFeed"), "250");
    Type(&page, "txtMaxFeed", "300");
    EXPECT_FALSE(Edit(&page, "txtMaxFeed")->property("invalid").toBool());
    EXPECT_EQ(settings.GetSetting("Constraint", "MaxFeedmm"), "300");

    // This choice unlocks the speed box and brings up its own stored speed, "CustomUPM"; "MatUPM"
    // holds the speed in force, whichever material it came from.
    Press(&page, "radMat_8");
    EXPECT_TRUE(Edit(&page, "txtUPM")->isEnabled());
    EXPECT_EQ(Text(&page, "txtUPM"), "10");
    EXPECT_EQ(settings.GetSetting("Constraint", "CustomUPM"), "10");
    Type(&page, "txtUPM", "120");
    EXPECT_EQ(settings.GetSetting("Constraint", "MatUPM"), "120");
    Press(&page, "radMat_3");
    EXPECT_EQ(Text(&page, "txtUPM"), "25");
    EXPECT_EQ(settings.GetSetting("Constraint", "MatUPM"), "25");

    Press(&page, "optMachType_1");
    EXPECT_EQ(settings.GetSetting("Constraint", "EquipType"), "1");
    Press(&page, "chkTPprogressive");
    EXPECT_EQ(settings.GetSetting("Constraint", "TPprog"), "0");

    settings.SaveSetting("Options", "Metric", "False");
    // The page reads the unit from the settings, so the option is saved before this call.
    page.ChangeUnits();
    EXPECT_EQ(page.UnitsText(), "Inch");
    EXPECT_EQ(page.findChild<QLabel*>("lab_upm2")->text(), "in/min");
    // 25 m/min would convert to 82, so 80 shows that the inch speed is looked up for the material
    // and not calculated.
    EXPECT_EQ(Text(&page, "txtUPM"), "80") << "the material's speed follows the unit";
    EXPECT_EQ(settings.GetSetting("Constraint", "SafeZ"), "1");
    EXPECT_EQ(Text(&page, "txtSafeZ"), "12.5") << "the boxes show the new unit when the page opens again";
    page.LoadPage();
    EXPECT_EQ(Text(&page, "txtSafeZ"), "1");
    EXPECT_EQ(Text(&page, "txtMaxFeed"), "10");
}

TEST_F(Windows, TheToolTableButtonOpensTheToolTable) {
    ConstraintPage page(settings, lib, box);
    bool opened = false;
    // The handler is set before the press because the dialog is modal; it closes the dialog with
    // Command4 so that the press can return.
    WhenModal<ToolTableWindow>([&](ToolTableWindow* w) {
        opened = true;
        EXPECT_EQ(w->windowTitle(), "Tool Table");
        Press(w, "Command4");
    });
    Press(&page, "butModToolTab");
    EXPECT_TRUE(opened);
    EXPECT_TRUE(box.shown.empty());
}
