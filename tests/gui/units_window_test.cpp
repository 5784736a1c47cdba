// The unit beside a box is the unit its number is used in, from the moment
// a window opens: here a metric tool 0 in an inch program.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include "main_window_fixture.h"
#include "mainwin/qt/shape_page_widget.h"
#include "ops/qt/op_panel_widget.h"
#include "ops/qt/window_helpers.h"

using namespace morv;
using namespace morv::test;

namespace {

// Opens a main window with the program set to inches and tool 0 to a unit of its own, then reads
// the unit captions beside the number boxes. SetUp stores the settings before the window opens,
// runs a small shape and turns to the path page, from which the tests choose operations. TextOf
// and Enter find controls by object name, in the main window or in a dialog alike.
class UnitsWindowTest : public MainWindowFixture {
protected:
    void SetUp() override {
        Open("units-gui", [](MemorySettingsStore& s) {
            s.SaveSetting("Options", "Metric", "False");
            s.SaveSetting("Tool", "T0unit", "1");
            s.SaveSetting("Constraint", "MaxFeed", "100");
        });
        ShapePage* page = w->ShapePanel();
        page->SetShapeText("D1 H90 D1 H90 D1 H90 D1");
        page->Logic().RunShapeProgram();
        w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    }
    static std::string TextOf(QWidget* in, const char* name) {
        // A unit caption may be a button, as butToolUnit is, so buttons are tried before labels. A
        // missing control fails the test even where "" is the expected text.
        if (auto* b = in->findChild<QAbstractButton*>(name)) return b->text().toStdString();
        auto* l = in->findChild<QLabel*>(name);
        EXPECT_NE(l, nullptr) << name;
        return l ? l->text().toStdString() : "";
    }
    static void Enter(QWidget* in, const char* name, const char* text) {
        auto* e = in->findChild<QLineEdit*>(name);
        // ASSERT_NE leaves only this helper; the calling test goes on.
        ASSERT_NE(e, nullptr) << name;
        EnterText(e, text);
    }
};

TEST_F(UnitsWindowTest, TheOperationPanelNamesTheUnitOfEveryBox) {
    w->OperationPanel()->SelectOperation(opOffsetOut);
    EXPECT_EQ(TextOf(w.get(), "labopunit_0"), "in");  // Full Depth: the program's
    EXPECT_EQ(TextOf(w.get(), "butToolUnit"), "mm");  // tool 0's own, before a diameter
    Enter(w.get(), "txtTdia", "6");
    EXPECT_EQ(TextOf(w.get(), "butToolUnit"), "mm");
    EXPECT_NE(w->findChild<QLineEdit*>("txtTplunge")->text(), "");
}

TEST_F(UnitsWindowTest, TheContourDialogAndTheAssistantsShowToolZerosUnitFromTheStart) {
    bool ran = false;
    // Set before the click that opens the dialog. Without the check of ran, a dialog that never
    // came up would skip these expectations unnoticed.
    WhenModal<QDialog>([&](QDialog* d) {
        ran = true;
        EXPECT_EQ(TextOf(d, "butToolUnit"), "mm");
        EXPECT_EQ(TextOf(d, "labopunit_0"), "in");
        EXPECT_EQ(TextOf(d, "labopunit_1"), "in");
        d->findChild<QAbstractButton*>("optStepType_2")->click();
        EXPECT_EQ(TextOf(d, "labopunit_1"), "");  // a number of steps
        Enter(d, "txtTdia", "0.125");
        EXPECT_EQ(TextOf(d, "butToolUnit"), "mm");
    });
    w->findChild<QAbstractButton*>("butSelOp_2")->click();
    EXPECT_TRUE(ran);
    for (int op : {opGearCut, opThreadMill, opTapHead}) {
        // Reset for each operation, so that an earlier dialog cannot vouch for a later one.
        ran = false;
        WhenModal<QDialog>([&](QDialog* d) {
            ran = true;
            EXPECT_EQ(TextOf(d, "butToolUnit"), "mm") << op;
        });
        w->OperationPanel()->SelectOperation(op);
        EXPECT_TRUE(ran) << op;
    }
}

}  // namespace
