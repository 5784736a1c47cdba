// The four assistants opened from the "Path" page: each adds its entry to
// the queue, and the Edit button brings it back and writes it back unchanged.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

#include "core/queue_list.h"
#include "main_window_fixture.h"
#include "mainwin/qt/path_queue.h"
#include "mainwin/qt/shape_page_widget.h"
#include "ops/qt/queue_frame.h"
#include "ops/qt/window_helpers.h"

using namespace morv;
using namespace morv::test;

namespace {

// Drives the operation assistants through the real main window and checks what they leave in the
// queue. SetUp runs a four-sided shape program and turns to the Path page, which the tests need
// because a button counts as visible only while its page is shown. OpenWith arms a handler for the
// modal dialog, then clicks the button; the handler fills the fields and closes the dialog.
// Results are read from two places that must agree: the list widget's text and the global MQ,
// where list row i belongs to MQ[i].
class AssistantsWindowTest : public MainWindowFixture {
protected:
    void SetUp() override {
        Open("assist-gui", [](MemorySettingsStore& s) { s.SaveSetting("Constraint", "MaxFeed", "100"); });
        ShapePage* page = w->ShapePanel();
        page->SetShapeText("D1 H90 D1 H90 D1 H90 D1");
        page->Logic().RunShapeProgram();
        w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    }
    // A failed ASSERT returns only from this helper, not from the fill that called it, so the
    // steps after it still run. A hidden field counts as a failure, since a user could not type
    // there.
    static void Enter(QWidget* d, const char* name, const char* text) {
        auto* e = d->findChild<QLineEdit*>(name);
        ASSERT_TRUE(e && e->isVisible()) << name;
        EnterText(e, text);
    }
    // Opens the assistant with the button (hidden buttons too: as a stored
    // entry of theirs would) and lets fill act on it.
    void OpenWith(const char* button, const std::function<void(QDialog*)>& fill) {
        bool opened = false;
        // Has to be registered before the click: a modal dialog holds up click() until it closes,
        // so code after the click would come too late to fill it.
        WhenModal<QDialog>([&](QDialog* d) {
            opened = true;
            fill(d);
        });
        auto* b = w->findChild<QAbstractButton*>(button);
        // click() works on a hidden button but does nothing on a disabled one, so only the enabled
        // state is required here.
        ASSERT_TRUE(b && b->isEnabled()) << button;
        b->click();
        EXPECT_TRUE(opened) << button;
    }
    QListWidget* List() { return w->findChild<QListWidget*>("listMQ"); }
};

// "Gear Cut" is the one generator the user picks; thread milling, tapping
// head and spline (and the old "Offset") are never offered.
TEST_F(AssistantsWindowTest, OnlyGearCutIsOfferedOfTheGenerators) {
    for (int op = 0; op < kOpTypeCount; ++op) {
        auto* b = w->findChild<QAbstractButton*>(QString("butSelOp_%1").arg(op));
        ASSERT_NE(b, nullptr) << op;
        const bool hidden = op == opOffset || op == opThreadMill || op == opTapHead || op == opSpline;
        EXPECT_EQ(b->isVisible(), !hidden) << b->text().toStdString();
    }
    // Leaving the page and coming back must not bring the hidden buttons into view.
    w->Tabs()->setCurrentIndex(MainWindow::pgShape);
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    for (const char* name : {"butSelOp_11", "butSelOp_13", "butSelOp_14"})
        EXPECT_FALSE(w->findChild<QAbstractButton*>(name)->isVisible()) << name;
}

TEST_F(AssistantsWindowTest, EachAssistantAddsAndReEditsItsEntry) {
    struct Case {
        const char* button;
        const char* window;
        const char* caption;
        std::function<void(QDialog*)> fill;
        const char* line;
    };
    const Case cases[] = {
        {"butSelOp_11", "frmAssThread", "Thread Milling Generator",
         [](QDialog* d) {
             auto* grid = d->findChild<QTableWidget*>("MSFlexGrid");
             ASSERT_NE(grid, nullptr);
             ASSERT_GT(grid->rowCount(), 10);
             // Stays -1 when no row header matches, which the ASSERT below catches before the row
             // is used.
             int row = -1;
             for (int r = 0; r < grid->rowCount(); ++r)
                 if (grid->verticalHeaderItem(r)->text() == "1/2-13") row = r;
             ASSERT_GE(row, 0);
             // The signal is emitted directly, without a mouse event, so the row need not be
             // scrolled into view.
             emit grid->cellClicked(row, 1);
             EXPECT_EQ(d->findChild<QLineEdit*>("txtopinput_0")->text(), "13");
             EXPECT_EQ(d->findChild<QLineEdit*>("txtopinput_2")->text(), "0.4167");
             Enter(d, "txtopinput_3", ".5");
             Enter(d, "txtopinput_4", "1");
             Enter(d, "txtopinput_5", ".1");
             Enter(d, "txtTdia", ".25");
         },
         "Thread Mill   TG T0"},
        {"butSelOp_12", "frmAssGear", "Gear Cutting Generator",
         [](QDialog* d) {
             EXPECT_EQ(d->findChild<QLabel*>("MsgPath")->text(), "Enter the number of teeth to cut");
             Enter(d, "txtopinput_0", "20");
             EXPECT_EQ(d->findChild<QLineEdit*>("igd_od")->text(), ".6875");
             auto* transfer = d->findChild<QAbstractButton*>("Command");
             ASSERT_NE(transfer, nullptr);
             // Fills txtopinput_1 from the calculator, which is why that field is never typed in
             // here.
             transfer->click();
             EXPECT_EQ(d->findChild<QLineEdit*>("txtopinput_1")->text(), ".0703");
             Enter(d, "txtopinput_2", "2");
             Enter(d, "txtopinput_3", ".5");
             Enter(d, "txtopinput_4", ".05");
             Enter(d, "txtTdia", "1");
             EXPECT_EQ(d->findChild<QListWidget*>("lstdepthtable")->count(), 2);
         },
         "Gear Cutting  GG T0"},
        {"butSelOp_13", "frmAssTap", "Tap Head Cutting Generator", [](QDialog* d) { Enter(d, "txtopinput_0", "6"); },
         "Tap Head (no G-code)"},
        {"butSelOp_14", "frmAssSpline", "Spline Generator", [](QDialog*) {}, "Spline (no G-code)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        OpenWith(c.button, [&](QDialog* d) {
            EXPECT_EQ(d->objectName(), c.window);
            EXPECT_EQ(d->windowTitle(), c.caption);
            c.fill(d);
            // Once fill is done no prompt may remain; this is read before the add, which closes
            // the window.
            EXPECT_EQ(d->findChild<QLabel*>("MsgPath")->text(), "") << c.window;
            d->findChild<QAbstractButton*>("butAdd2Q")->click();
            EXPECT_FALSE(d->isVisible()) << c.window << " stays open after its add";
        });
        ++n;
        // An ASSERT, because item(n - 1) and MQ[n - 1] below rely on the entry being there.
        ASSERT_EQ(List()->count(), n) << c.window;
        EXPECT_EQ(List()->item(n - 1)->text().toStdString(), c.line);
        // Ties the order of cases to the operation numbers: the first add has n = 1 and must store
        // 11, the fourth 14.
        EXPECT_EQ(MQ[static_cast<std::size_t>(n - 1)].selop, 10 + n);
    }
    // The Edit button reopens each entry's window in update mode; writing it
    // back changes nothing.
    for (int i = 0; i < n; ++i) {
        // A copy, not a reference, since the update writes to this same element.
        const MQEntry before = MQ[static_cast<std::size_t>(i)];
        // Selects the entry that the Edit button will open, so it must come before that click.
        w->PathPanel()->Frame()->HighlightEntry(i);
        bool opened = false;
        WhenModal<QDialog>([&](QDialog* d) {
            opened = true;
            EXPECT_EQ(d->objectName(), cases[i].window);
            auto* add = d->findChild<QAbstractButton*>("butAdd2Q");
            EXPECT_EQ(add->text(), "Update Queue");
            add->click();
        });
        w->findChild<QAbstractButton*>("butMQEdit")->click();
        EXPECT_TRUE(opened) << cases[i].window;
        EXPECT_EQ(MQ[static_cast<std::size_t>(i)], before) << cases[i].window;
    }
    // An update replaces its entry; an appended one would raise the count above four.
    EXPECT_EQ(List()->count(), n);
    // The streamed text is evaluated only if the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(box.shown.empty()) << box.shown.front().text;
}

}  // namespace
