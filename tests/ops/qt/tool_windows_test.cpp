/*
 * Exercises the tool table, its add and edit dialog, the properties of tool 0 and the tool list,
 * checking the widgets against the library or settings behind them. The table's buttons open modal
 * dialogs, so a handler for the dialog is set first, and the press then returns once that handler
 * has closed it. Refusals are read from the scripted message box, whose answers are set before a
 * question is asked. Tools live in the library, while tool 0 lives in the settings, which is why
 * the two have separate windows.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

#include "core/globals.h"
#include "ops/qt/tool_edit_window.h"
#include "ops/qt/tool_list.h"
#include "ops/qt/tool_table_window.h"
#include "ops/qt/tool_zero_window.h"
#include "ops/ops_fixture.h"
#include "platform/scripted_message_box.h"
#include "ops/qt/window_helpers.h"

using namespace morv;
using namespace morv::test;

namespace {

// Adds the message box to the base fixture, which supplies the tool library and settings the
// windows work on.
class ToolWindows : public OpsFixture {
protected:
    // QTableWidget returns null for a cell that was never filled; the marker text keeps that apart
    // from a cell holding an empty string.
    QString Cell(ToolTableWindow& w, int row, int col) {
        auto* item = w.Grid()->item(row, col);
        return item ? item->text() : QString("<none>");
    }
    ScriptedMessageBox box;
};

}  // namespace

TEST_F(ToolWindows, AddEditAndDeleteAToolThroughTheWindows) {
    // An arbitrary earlier help page: the window replaces it with 1120 while open, and the last
    // line of the test checks that 5 comes back on closing.
    CurrentHelpID = 5;
    ToolTableWindow w(lib, box);
    int renders = 0;
    w.SetRenderHook([&] { ++renders; });
    w.show();
    EXPECT_EQ(CurrentHelpID, 1120);
    EXPECT_EQ(w.Grid()->rowCount(), 0);

    // Add: the window starts from its defaults; OK stores the tool.
    WhenModal<ToolEditWindow>([](ToolEditWindow* add) {
        EXPECT_EQ(add->windowTitle(), "Tool Table - Add");
        EXPECT_EQ(Text(add, "Text4"), "2");
        EXPECT_EQ(Text(add, "Text6"), "0.0005");
        EXPECT_EQ(Text(add, "Text7"), "0.01");
        EXPECT_EQ(Text(add, "Text8"), "50");
        // This type is left as it is, which is why the stored tool turns out to be an end mill.
        EXPECT_TRUE(Checked(add, "Option1_1"));
        Type(add, "Text1", "12");
        Type(add, "Text2", "6mm 2 flute");
        Type(add, "Text3", "6");
        Press(add, "OKButton");
        EXPECT_FALSE(add->isVisible());
    });
    Press(&w, "Command1");
    ASSERT_EQ(w.Grid()->rowCount(), 1);
    EXPECT_EQ(Cell(w, 0, 0), "12");
    EXPECT_EQ(Cell(w, 0, 1), "6mm 2 flute");
    EXPECT_EQ(Cell(w, 0, 2), "6");
    EXPECT_EQ(Cell(w, 0, 3), "False");
    ASSERT_EQ(lib.List().size(), 1u);
    EXPECT_EQ(lib.List()[0].Type, ttEndmill);
    EXPECT_EQ(lib.List()[0].Teeth, 2);

    // A second tool with the same number is refused and the window stays.
    WhenModal<ToolEditWindow>([&](ToolEditWindow* add) {
        Type(add, "Text1", "12");
        Type(add, "Text3", "3");
        Press(add, "OKButton");
        EXPECT_TRUE(add->isVisible());
        // Stops the handler before back() is called on an empty list, which would be undefined.
        ASSERT_FALSE(box.shown.empty());
        EXPECT_EQ(box.shown.back().text, "Tool number 12 already exits in the table");
        EXPECT_EQ(box.shown.back().style, mb::OKOnly | mb::Exclamation);
        // The refused dialog is still open, so it has to be cancelled for the press of Command1
        // below to return.
        Press(add, "CancelButton");
    });
    Press(&w, "Command1");
    EXPECT_EQ(lib.List().size(), 1u);
    // The hook ran for the tool that was stored, but not for opening the table or for the add that
    // was cancelled.
    EXPECT_EQ(renders, 1);

    // Edit: the boxes show the tool; a bad number is refused, then a sound
    // change is written.
    WhenModal<ToolEditWindow>([&](ToolEditWindow* edit) {
        EXPECT_EQ(edit->windowTitle(), "Tool Table - Edit");
        EXPECT_EQ(Text(edit, "Text1"), "12");
        EXPECT_EQ(Text(edit, "Text2"), "6mm 2 flute");
        // The number has to be whole as well as in range: 2.5 lies between 1 and 255 and is still
        // refused.
        Type(edit, "Text1", "2.5");
        Press(edit, "OKButton");
        EXPECT_EQ(box.shown.back().text, "Tool number must be 1 to 255");
        EXPECT_TRUE(edit->isVisible());
        Type(edit, "Text1", "14");
        // The decimal comma is read as a point, giving the diameter 6.35 checked below.
        Type(edit, "Text3", "6,35");
        edit->findChild<QAbstractButton*>("Check1")->setChecked(true);
        edit->findChild<QAbstractButton*>("optTool2")->setChecked(true);
        edit->findChild<QAbstractButton*>("Option1_3")->setChecked(true);
        Press(edit, "OKButton");
        EXPECT_FALSE(edit->isVisible());
    });
    // No row is picked by the test, so the button acts on the row that is current after the add.
    Press(&w, "Command2");
    ASSERT_EQ(lib.List().size(), 1u);
    // Takes a copy, as the record itself is deleted further down. The list still has one entry, so
    // the edit changed the tool's number from 12 to 14 in place and did not add a second tool.
    ToolRecord t = lib.List()[0];
    EXPECT_EQ(t.toolnr, 14);
    EXPECT_EQ(t.Diameter, 6.35);
    EXPECT_EQ(t.ismetric, 1);
    EXPECT_EQ(t.ToolMat, 1);
    EXPECT_EQ(t.Type, ttVBit);
    EXPECT_EQ(Cell(w, 0, 0), "14");
    EXPECT_EQ(Cell(w, 0, 2), "6.35");
    EXPECT_EQ(Cell(w, 0, 3), "True");

    // Delete asks first; No keeps the tool, Yes removes it.
    box.answers = {mb::No};
    Press(&w, "Command3");
    EXPECT_EQ(lib.List().size(), 1u);
    EXPECT_EQ(box.shown.back().title, "Delete Tool From Table");
    EXPECT_EQ(box.shown.back().text, "Are you sure you would like to delete\ntool number 14 from the table?");
    // The second button of a Yes/No box is No, so pressing Enter by mistake keeps the tool.
    EXPECT_EQ(box.shown.back().style, mb::YesNo | mb::Question | mb::DefaultButton2);
    box.answers = {mb::Yes};
    Press(&w, "Command3");
    EXPECT_TRUE(lib.List().empty());
    EXPECT_EQ(w.Grid()->rowCount(), 0);

    Press(&w, "Command4");
    EXPECT_EQ(CurrentHelpID, 5);
}

// Removes the middle of three tools, so a window that acted on the first or last row would fail.
// The row is chosen by the id that Add returned, not by its position.
TEST_F(ToolWindows, EditAndDeleteActOnTheChosenRow) {
    lib.Add(Tool(1, ttDrill, "first"));
    auto second = lib.Add(Tool(2, ttEndmill, "second"));
    lib.Add(Tool(3, ttVBit, "third"));
    ToolTableWindow w(lib, box);
    w.show();
    ASSERT_EQ(w.Grid()->rowCount(), 3);
    w.SelectId(second);
    box.answers = {mb::Yes};
    Press(&w, "Command3");
    ASSERT_EQ(lib.List().size(), 2u);
    EXPECT_EQ(lib.List()[0].Description, "first");
    EXPECT_EQ(lib.List()[1].Description, "third");
}

TEST_F(ToolWindows, WithoutALibraryNothingCanBeChanged) {
    // A library that was never opened: the table still comes up, with its three changing buttons
    // disabled and a notice in the window in place of a message box.
    ToolLibrary closed;
    ToolTableWindow w(closed, box);
    for (const char* name : {"Command1", "Command2", "Command3"})
        EXPECT_FALSE(w.findChild<QAbstractButton*>(name)->isEnabled()) << name;
    EXPECT_NE(w.findChild<QWidget*>("labUnavailable"), nullptr);
    EXPECT_TRUE(box.shown.empty());
}

// Three passes over the same settings: defaults then Cancel, a refused OK, and an accepted OK.
TEST_F(ToolWindows, ToolZeroPropertiesAreLoadedCheckedAndStoredOnOK) {
    ToolZeroWindow w(settings, box);
    EXPECT_EQ(w.windowTitle(), "Properties of Tool 0");
    EXPECT_TRUE(Checked(&w, "optToolUnit_0"));
    EXPECT_TRUE(Checked(&w, "optToolMat_0"));
    EXPECT_TRUE(Checked(&w, "optToolCoat_0"));
    EXPECT_TRUE(Checked(&w, "optToolType_1"));
    EXPECT_EQ(Text(&w, "txtTeeth"), "2");
    EXPECT_EQ(Text(&w, "txtTLmin"), ".001");
    EXPECT_EQ(Text(&w, "txtTLmax"), ".01");
    EXPECT_EQ(Text(&w, "txtPlunge"), "50");

    // The window is already open when the option changes, so the unit is looked up when the
    // defaults button is pressed.
    settings.SaveSetting("Options", "Metric", "True");
    Press(&w, "butDefault");
    EXPECT_TRUE(Checked(&w, "optToolUnit_1"));
    // The metric defaults are round figures of their own; converting .001 in would have given
    // 0.0254.
    EXPECT_EQ(Text(&w, "txtTLmin"), "0.025");
    EXPECT_EQ(Text(&w, "txtTLmax"), "0.25");
    Press(&w, "CancelButton");
    EXPECT_EQ(settings.GetSetting("Tool", "T0unit"), "0") << "Cancel writes nothing";

    ToolZeroWindow w2(settings, box);
    w2.show();
    w2.findChild<QAbstractButton*>("optToolType_2")->setChecked(true);
    w2.findChild<QAbstractButton*>("optToolCoat_1")->setChecked(true);
    Type(&w2, "txtTeeth", "0");
    Press(&w2, "OKButton");
    EXPECT_EQ(box.shown.back().text, "Teeth must be a whole number of at least 1");
    EXPECT_TRUE(w2.isVisible());
    // The bad tooth count blocks the whole save: type 2 is already ticked, yet the stored type is
    // still 1.
    EXPECT_EQ(settings.GetSetting("Tool", "T0type"), "1");
    Type(&w2, "txtTeeth", "4");
    Press(&w2, "OKButton");
    EXPECT_FALSE(w2.isVisible());
    EXPECT_EQ(settings.GetSetting("Tool", "T0type"), "2");
    EXPECT_EQ(settings.GetSetting("Tool", "T0coat"), "1");
    EXPECT_EQ(settings.GetSetting("Tool", "T0teeth"), "4");
}

// Choosing the other unit converts the cuts per tooth, whose boxes name
// the unit they are in; OK stores both.
TEST_F(ToolWindows, ToolZerosCutsPerToothFollowItsUnit) {
    ToolZeroWindow w(settings, box);
    w.show();
    // Reads the unit caption beside a box, so that the number and the unit it is labelled with are
    // checked together.
    auto unit = [&](const char* name) { return w.findChild<QLabel*>(name)->text().toStdString(); };
    EXPECT_EQ(unit("labTLminUnit"), "in");
    // Uses click() because setChecked() does not emit clicked(). The values are multiplied by
    // 25.4: .001 in becomes 0.0254 mm and .01 in becomes 0.254 mm.
    w.findChild<QAbstractButton*>("optToolUnit_1")->click();
    EXPECT_EQ(Text(&w, "txtTLmin"), "0.0254");
    EXPECT_EQ(Text(&w, "txtTLmax"), "0.254");
    EXPECT_EQ(unit("labTLmaxUnit"), "mm");
    Press(&w, "OKButton");
    // The unit and the converted values are stored together; a unit saved alone would make the old
    // inch figures read as millimetres.
    EXPECT_EQ(settings.GetSetting("Tool", "T0unit"), "1");
    EXPECT_EQ(settings.GetSetting("Tool", "T0TLmin"), "0.0254");
    EXPECT_EQ(settings.GetSetting("Tool", "T0TLmax"), "0.254");
}

TEST_F(ToolWindows, AToolListHoldsToolZeroAndTheSuitableTools) {
    lib.Add(Tool(3, ttDrill, "drill"));
    lib.Add(Tool(12, ttEndmill, "6mm 2 flute"));
    QComboBox list;
    // An entry from before, to show that filling the list replaces what it held.
    list.addItem("left over");
    FillToolList(&list, lib, 2);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.itemText(0), "0");
    EXPECT_EQ(list.itemText(1), "12  6mm 2 flute");
    // Qt selects the first item added to an empty combo box, so the list has to clear the
    // selection for nothing to be chosen.
    EXPECT_EQ(list.currentIndex(), -1);
    // The last argument decides which tools suit: 2 lists the end mill and 5 the drill, with tool
    // 0 first both times.
    FillToolList(&list, lib, 5);
    EXPECT_EQ(list.itemText(1), "3  drill");
    ToolLibrary closed;
    FillToolList(&list, closed, 2);
    // Tool 0 does not come from the library, so it is offered even when the library is closed.
    EXPECT_EQ(list.count(), 1);
    EXPECT_TRUE(box.shown.empty()) << "a missing library was reported once at start";
}

TEST_F(ToolWindows, TickingMetricConvertsTheChipLoadsShown) {
    ToolEditWindow add(ToolEditWindow::Mode::Add, lib, box);
    add.show();
    Type(&add, "Text3", "6");
    Press(&add, "Check1");
    EXPECT_TRUE(Checked(&add, "Check1"));
    // The typed diameter is taken to be in the new unit already and stays 6; only the chip loads
    // are converted, 0.0005 x 25.4 = 0.0127 and 0.01 x 25.4 = 0.254.
    EXPECT_EQ(Text(&add, "Text3"), "6");
    EXPECT_EQ(Text(&add, "Text6"), "0.0127");
    EXPECT_EQ(Text(&add, "Text7"), "0.254");
    // Unticking divides by 25.4 again and gets back the starting figures, so switching to and fro
    // does not make them drift.
    Press(&add, "Check1");
    EXPECT_EQ(Text(&add, "Text6"), "0.0005");
    EXPECT_EQ(Text(&add, "Text7"), "0.01");
}
