// The main road through the windows: a typed shape, the "Path" page, an
// operation on the panel with tool 0, the queue, a re-edit, the program.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <filesystem>
#include <tuple>

#include "core/file_io.h"
#include "core/globals.h"
#include "core/queue_list.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "editors/qt/contour_dialog.h"
#include "editors/qt/contour_preview.h"
#include "gui_support.h"
#include "main_window_fixture.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/path_queue.h"
#include "mainwin/qt/shape_page_widget.h"
#include "ops/qt/op_panel_widget.h"
#include "ops/qt/queue_frame.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "view/qt/main_view_widget.h"
#include "view/view_state.h"

using namespace morv;
using namespace morv::test;
namespace fs = std::filesystem;

namespace {

class PathRoadTest : public MainWindowFixture {
protected:
    void SetUp() override {
        Open("road-gui", [](MemorySettingsStore& s) {
            s.SaveSetting("Options", "Metric", "True");
            s.SaveSetting("Tool", "T0unit", "True");
            s.SaveSetting("Constraint", "SafeZ", "20");
            s.SaveSetting("Constraint", "TPlane", "2");
            s.SaveSetting("Constraint", "MaxFeed", "250");
        });
    }
    template <class T = QWidget>
    T* Find(const char* name) {
        auto* c = w->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void Press(const char* name) {
        auto* b = Find<QAbstractButton>(name);
        ASSERT_TRUE(b && b->isVisible() && b->isEnabled()) << name;
        b->click();
    }
    void Enter(const char* name, const char* text) {
        auto* e = Find<QLineEdit>(name);
        ASSERT_TRUE(e && e->isVisible() && e->isEnabled()) << name;
        EnterText(e, text);
    }
    std::string Message() { return Find<QLabel>("MsgPath")->text().toStdString(); }
};

TEST_F(PathRoadTest, TypedSquareOffsetOutWithToolZeroGivesTheGoldenProgram) {
    ShapePage* page = w->ShapePanel();
    page->SetShapeText("D10 H90 D10 H90 D10 H90 D10");
    page->Logic().RunShapeProgram();
    ASSERT_TRUE(ShapeSlots[0].active) << w->StatusText();

    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    ASSERT_EQ(w->Choices().pathShape, 0);
    EXPECT_TRUE(Find<QAbstractButton>("optPathShape_0")->isChecked());
    EXPECT_FALSE(Find<QAbstractButton>("optPathShape_1")->isEnabled());
    EXPECT_TRUE(Find<QAbstractButton>("butSelOp_1")->isEnabled());
    EXPECT_FALSE(Find<QAbstractButton>("butSelOp_3")->isEnabled());

    Press("butSelOp_0");  // "G41/42 Out"
    EXPECT_FALSE(Find("fra_Select")->isVisible());
    EXPECT_FALSE(Find("fra_Queue")->isVisible());
    EXPECT_EQ(Message(), "Enter a depth to cut the shape");
    Enter("txtopinput_0", "3");
    Enter("txtopinput_1", "1");
    Enter("txtTdia", "2");
    EXPECT_EQ(Message(), "");
    EXPECT_FALSE(Find<QLineEdit>("txtTspeed")->text().isEmpty());
    Press("butAdd2Q");
    EXPECT_TRUE(Find("fra_Queue")->isVisible());
    auto* list = Find<QListWidget>("listMQ");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text().toStdString(), "Offset Out    S0 T0");
    const MQEntry added = MQ[0];
    EXPECT_EQ(added.tooldia, 2);
    EXPECT_EQ(added.ztop, 0);

    // Edit brings the entry back on the panel; "Update Queue" writes it back.
    list->setCurrentRow(0);
    w->PathPanel()->Frame()->HighlightEntry(0);
    Press("butMQEdit");
    EXPECT_EQ(Find<QAbstractButton>("butAdd2Q")->text(), "Update Queue");
    EXPECT_EQ(Find<QLineEdit>("txtopinput_0")->text(), "3");
    EXPECT_EQ(Find<QLineEdit>("txtTdia")->text(), "2");
    Press("butAdd2Q");
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(MQ[0], added);

    // Choosing a slot takes the highlight off the queue and its entry buttons go off.
    w->PathPanel()->Frame()->HighlightEntry(0);
    EXPECT_TRUE(Find<QAbstractButton>("butMQEdit")->isEnabled());
    EXPECT_FALSE(Find<QAbstractButton>("optPathShape_0")->isChecked());
    Press("optPathShape_0");
    EXPECT_EQ(MQList.index, -1);
    EXPECT_FALSE(Find<QAbstractButton>("butMQEdit")->isEnabled());

    w->PathPanel()->Frame()->QueueButton("butGcodeM")->click();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Generate G-Code");
    const std::string tap = ReadWholeFile((dir / "cnc/program.tap").string());
    const std::string golden = ReadWholeFile(MORV_TEST_DATA "/gui/offset_out_square.tap");
    EXPECT_EQ(tap, golden) << tap;
    EXPECT_FALSE(w->isVisible());
}

// A tool that cannot follow the profile is refused where the user works:
// "Add to Queue" leaves the panel open with the reason in its message label,
// naming the largest tool that fits. An entry refused when the program is
// made (a tool too large from a file) is named as the queue list shows it,
// in a plain message: no error report, nothing in the error log.
TEST_F(PathRoadTest, AToolTooLargeForTheShapeIsRefusedWhereTheUserWorks) {
    ShapePage* page = w->ShapePanel();
    // A plate 20 by 16 with a slot 3 wide cut 10 deep into its bottom side.
    page->SetShapeText("H=0 D8.5 H=90 D10 H=0 D3 H=270 D10 H=0 D8.5 H=90 D16 H=180 D20 H=270 D16");
    page->Logic().RunShapeProgram();
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    Press("butSelOp_0");  // "G41/42 Out"
    Enter("txtopinput_0", "3");
    Enter("txtopinput_1", "1");
    Enter("txtTdia", "4");
    EXPECT_EQ(Message(), "");
    Press("butAdd2Q");
    const std::string refusal =
        "The tool (diameter 4 mm) cannot follow the shape near X8.5 Y5: the largest tool that fits is 2.999 mm";
    EXPECT_EQ(Message(), refusal);
    EXPECT_TRUE(Find("OperationPanel")->isVisible());
    EXPECT_FALSE(Find("fra_Queue")->isVisible());
    auto* list = Find<QListWidget>("listMQ");
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(box.shown.empty());
    Enter("txtTdia", "2.5");
    EXPECT_EQ(Message(), "");
    Press("butAdd2Q");
    ASSERT_EQ(list->count(), 1);

    MQ[0].tooldia = 4;  // as a file may hold it
    w->PathPanel()->Frame()->QueueButton("butGcodeP")->click();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "G-Code");
    EXPECT_EQ(box.shown[0].text, "The G-code program could not be generated.\r\nQueue entry \"Offset Out    S0 T0\" "
                                 "(line 1 of the list): " + refusal);
    EXPECT_EQ(box.shown[0].style, mb::OKOnly | mb::Exclamation);
    EXPECT_FALSE(std::filesystem::exists(dir / "error.log"));
}

TEST_F(PathRoadTest, ASlotWhoseTypedTextFailsIsNotOfferedOnPath) {
    ShapePage* page = w->ShapePanel();
    // Presses and releases the keys of a text in the program box.
    auto type = [&](const QString& text) {
        for (QChar c : text) Key(page->TextBox(), c.toUpper().unicode(), QString(c));
        Pump(50);
        WaitFor([&] { return !page->Timer().isActive(); });
    };
    page->SlotButton(1)->click();
    page->TextBox()->setFocus();
    type("A360,5");
    ASSERT_EQ(w->StatusText(), "Shape OK, enter a command...");
    ASSERT_TRUE(ShapeSlots[1].active);
    page->TextBox()->selectAll();
    type("D20 H90 D20 H90 D20 H90 D20 Dx");
    EXPECT_EQ(page->TextBox()->toPlainText(), "D20 H90 D20 H90 D20 H90 D20 Dx");
    EXPECT_EQ(w->StatusText(), "Distance must be numeric");
    page->SlotButton(0)->click();
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    EXPECT_FALSE(Find<QAbstractButton>("optPathShape_1")->isEnabled());
    EXPECT_FALSE(Find<QAbstractButton>("optPathShape_1")->isChecked());
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(PathRoadTest, LeavingTheQueueCheckRemovesAnEntryWhoseShapeIsGone) {
    MQ[0].selop = opContour;
    MQ[0].pshape = 4;
    MQList.lines.push_back({"Contour       S4 T0", true});
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Machine Queue Check Fail");
    EXPECT_EQ(Find<QListWidget>("listMQ")->count(), 0);
    EXPECT_TRUE(ProjectChanged);
}

TEST_F(PathRoadTest, ComingBackToPathDropsAnOpenEditInAddMode) {
    ShapePage* page = w->ShapePanel();
    page->SetShapeText("D10 H90 D10 H90 D10 H90 D10");
    page->Logic().RunShapeProgram();
    MQ[0].selop = opOffsetOut;
    MQ[0].pshape = 0;
    MQ[0].depth = 3;
    MQList.lines.push_back({"Offset Out    S0 T0", true});
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    w->PathPanel()->Frame()->HighlightEntry(0);
    Press("butMQEdit");
    ASSERT_EQ(Find<QAbstractButton>("butAdd2Q")->text(), "Update Queue");
    w->Tabs()->setCurrentIndex(MainWindow::pgShape);
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    EXPECT_TRUE(Find("fra_Queue")->isVisible());
    EXPECT_FALSE(Find("OperationPanel")->isVisible());
    EXPECT_EQ(Find<QAbstractButton>("butAdd2Q")->text(), "Add to Queue");
    EXPECT_EQ(MQ[0].depth, 3);
}

// The lead's segment shows beside its buttons, and a lead that does not
// fit names it.
TEST_F(PathRoadTest, TheLeadSegmentShowsAndALeadThatDoesNotFitNamesIt) {
    ShapePage* page = w->ShapePanel();
    page->SetShapeText("D10 H90 D10 H90 D10 H90 D10");
    page->Logic().RunShapeProgram();
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    Press("butSelOp_1");  // "G41/G42 In"
    Enter("txtopinput_0", "3");
    Enter("txtopinput_1", "1");
    Enter("txtTdia", "2");
    auto* seg = Find<QLabel>("labSeg");
    ASSERT_TRUE(seg && seg->isVisible());
    EXPECT_EQ(seg->text().toStdString(), "1 of 4");
    Press("butSegUp");
    Press("butSegUp");
    EXPECT_EQ(seg->text().toStdString(), "3 of 4");
    EXPECT_EQ(Message(), "");
    Enter("txtTdia", "9.8");  // follows the square, but leaves no room for a lead anywhere
    EXPECT_EQ(Message().rfind("No lead fits beside the shape at segment 3: nor at any other segment or percentage; "
                              "choose a smaller tool: the largest tool that gets its leads is ",
                              0),
              0u)
        << Message();
    Press("butSegDn");
    EXPECT_EQ(seg->text().toStdString(), "2 of 4");
    EXPECT_NE(Message().find("at segment 2:"), std::string::npos) << Message();
}

// A left click at drawing point (x, y) of the contour preview's last frame.
void ClickAt(ContourPreview* p, double x, double y) {
    const ViewState& w = p->Window();
    const QPointF at((x - w.left) / (w.right - w.left) * p->width(), (w.top - y) / (w.top - w.bottom) * p->height());
    QMouseEvent press(QEvent::MouseButtonPress, at, p->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(p, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, p->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(p, &release);
}

TEST_F(PathRoadTest, ContourDialogPicksAChainInItsPreviewAndAddsTheEntry) {
    ShapePage* page = w->ShapePanel();
    page->SetShapeText("D10 H90 D10 H90 D10 H90 D10");
    page->Logic().RunShapeProgram();
    ASSERT_TRUE(ShapeSlots[0].active);
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    ASSERT_EQ(w->Choices().pathShape, 0);

    bool ran = false;
    bool mainViewPaused = false;
    const ViewState mainBefore = w->MainView();
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<ContourDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        ran = true;
        // The dialog's own controls (the panel has boxes of the same names).
        auto enter = [d](const char* name, const char* text) {
            auto* e = d->findChild<QLineEdit*>(name);
            ASSERT_TRUE(e && e->isVisible()) << name;
            EnterText(e, text);
        };
        auto press = [d](const char* name) {
            auto* b = d->findChild<QAbstractButton*>(name);
            ASSERT_TRUE(b && b->isVisible() && b->isEnabled()) << name;
            b->click();
        };
        mainViewPaused = !w->View()->RenderingActive();
        ContourPreview* p = d->Preview();
        WaitFor([&] { return p->isValid() && p->FrameCount() > 0; });
        // The preview holds the slot's geometry list of its own, and shows
        // what the main view shows until its own buttons say otherwise.
        EXPECT_NE(p->Arrays(GeometryList(0)), nullptr);
        EXPECT_EQ(p->Window().cline, mainBefore.cline);
        EXPECT_EQ(p->Window().grid, mainBefore.grid);
        for (const char* view : {"butCLgrid", "butCLaxis", "butCLcnrs", "butCLnrs"}) press(view);
        EXPECT_NE(p->Window().grid, mainBefore.grid);
        auto* msg = d->findChild<QLabel*>("MsgPath");
        WaitFor([&] { return !msg->text().isEmpty(); }, 2000);  // the first refresh
        EXPECT_EQ(msg->text().toStdString(), "Enter a depth to cut the shape");
        enter("txtopinput_0", "3");
        enter("txtopinput_1", "1");
        enter("txtTdia", "2");
        WaitFor([&] { return msg->text().isEmpty(); }, 2000);
        EXPECT_EQ(msg->text().toStdString(), "");
        EXPECT_EQ(d->findChild<QLabel*>("labStepnaration_0")->text().toStdString(), "3 steps of 1");

        press("optGeomSrc_1");
        ASSERT_TRUE(Cgrp.at(0).selected);
        Pump(100);
        ClickAt(p, 5, 0);  // the bottom edge of the square
        EXPECT_FALSE(Cgrp.at(0).selected);
        EXPECT_EQ(msg->text().toStdString(), "Make a selection to enable local shape");
        ClickAt(p, 10, 5);
        EXPECT_TRUE(Cgrp.at(0).selected);
        press("butCLlockselection");
        EXPECT_TRUE(d->findChild<QWidget*>("fraFeature")->isVisible());
        press("butAdd2Q_1");
    });
    w->findChild<QAbstractButton*>("butSelOp_2")->click();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(mainViewPaused);
    // The preview's switches were its own: the main view's are as they were.
    const ViewState& main = w->MainView();
    EXPECT_EQ(std::make_tuple(main.grid, main.axis, main.chainNr, main.segNr, main.arrows, main.autoScale),
              std::make_tuple(mainBefore.grid, mainBefore.axis, mainBefore.chainNr, mainBefore.segNr, mainBefore.arrows,
                              mainBefore.autoScale));
    EXPECT_TRUE(w->View()->RenderingActive());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    auto* list = w->findChild<QListWidget*>("listMQ");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text().toStdString(), "Contour       SL T0");
    EXPECT_TRUE(MQ[0].GeomSrc);
    EXPECT_DOUBLE_EQ(MQ[0].depth, 3);
    EXPECT_TRUE(box.shown.empty()) << box.shown.front().text;

    // Edit reopens the entry in update mode; "Update and Close" writes it
    // back unchanged, in its place.
    const MQEntry added = MQ[0];
    bool reopened = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<ContourDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        reopened = true;
        EXPECT_FALSE(d->findChild<QAbstractButton*>("butAdd2Q_0")->isVisible());
        auto* update = d->findChild<QAbstractButton*>("butAdd2Q_1");
        EXPECT_EQ(update->text().toStdString(), "Update and Close");
        EXPECT_EQ(d->findChild<QLineEdit*>("txtopinput_0")->text().toStdString(), "3");
        update->click();
    });
    w->PathPanel()->Frame()->HighlightEntry(0);
    Press("butMQEdit");
    ASSERT_TRUE(reopened);
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(MQ[0], added);
    EXPECT_TRUE(w->View()->RenderingActive());
}

// Moving the selection to the local shape brings the features into sight,
// but the box the message then asks for (the depth) stays in sight.
TEST_F(PathRoadTest, MovingTheSelectionToTheLocalShapeKeepsTheDepthBoxInSight) {
    ShapePage* page = w->ShapePanel();
    page->SetShapeText("D10 H90 D10 H90 D10 H90 D10");
    page->Logic().RunShapeProgram();
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<ContourDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        ran = true;
        d->resize(d->minimumSize());  // as low as a 1366 x 768 screen leaves it
        auto* msg = d->findChild<QLabel*>("MsgPath");
        WaitFor([&] { return !msg->text().isEmpty(); }, 2000);
        d->findChild<QAbstractButton*>("optGeomSrc_1")->click();
        d->findChild<QAbstractButton*>("butCLlockselection")->click();
        Pump(100);
        EXPECT_EQ(msg->text().toStdString(), "Enter a depth to cut the shape");
        auto* column = d->findChild<QScrollArea*>("columnScroll");
        ASSERT_NE(column, nullptr);
        ASSERT_GT(column->widget()->height(), column->viewport()->height()) << "the column does not scroll here";
        const auto inSight = [&](const char* name) {
            auto* c = d->findChild<QWidget*>(name);
            const QRect r(c->mapTo(column->viewport(), QPoint(0, 0)), c->size());
            return column->viewport()->rect().contains(r);
        };
        EXPECT_TRUE(inSight("txtopinput_0"));
        d->reject();
    });
    w->findChild<QAbstractButton*>("butSelOp_2")->click();
    EXPECT_TRUE(ran);
}

}  // namespace

// Keystrokes in the operation panel's number boxes change the value and
// nothing more: the preview with its lead search waits until the value is
// committed (Return, or the box left), then runs once on what was typed.
TEST_F(PathRoadTest, AKeystrokeWaitsForTheCommitToRunThePreview) {
    ShapePage* page = w->ShapePanel();
    page->SetShapeText("D10 H90 D10 H90 D10 H90 D10");
    page->Logic().RunShapeProgram();
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    Press("butSelOp_0");  // "G41/42 Out"
    w->activateWindow();
    WaitFor([&] { return w->isActiveWindow(); }, 5000);
    OperationPanel& panel = w->OperationPanel()->Panel();
    struct Typed {
        const char* box;
        const char* keys;
        const char* kept;  // what the box holds after its commit
    };
    const Typed typed[] = {
        {"txtopinput_0", "3", "3"},   {"txtopinput_1", "1.5", "1.5"}, {"txtTdia", "2.5", "2.5"},
        {"txtTspeed", "12345", "12345"}, {"txtTfeed", "321", "321"},  {"txtTplunge", "77", "77"},
        {"txtLeave", "0.2", "0.2"},   {"txtSegPct", "25", "25"},
    };
    for (const Typed& t : typed) {
        auto* e = Find<QLineEdit>(t.box);
        ASSERT_TRUE(e && e->isVisible()) << t.box;
        e->setFocus();
        e->selectAll();
        const std::string message = Message();
        const int before = panel.Refreshes();
        for (const char* c = t.keys; *c; ++c) Key(e, *c == '.' ? Qt::Key_Period : Qt::Key_0 + (*c - '0'), QString(QChar(*c)));
        EXPECT_EQ(e->text().toStdString(), t.keys) << t.box;
        EXPECT_EQ(panel.Refreshes(), before) << t.box << ": a keystroke ran the preview";
        EXPECT_EQ(Message(), message) << t.box;
        Key(e, Qt::Key_Return, "\r");
        EXPECT_EQ(panel.Refreshes(), before + 1) << t.box;
        EXPECT_EQ(e->text().toStdString(), t.kept) << t.box;
    }
    EXPECT_EQ(Message(), "");
    // Every value typed is kept, none put back by a later refresh.
    for (const Typed& t : typed) EXPECT_EQ(Find<QLineEdit>(t.box)->text().toStdString(), t.kept) << t.box;
    // A value typed and left for another control is committed on the way.
    auto* depth = Find<QLineEdit>("txtopinput_0");
    depth->setFocus();
    depth->selectAll();
    const int before = panel.Refreshes();
    Key(depth, Qt::Key_Delete, "");
    EXPECT_EQ(panel.Refreshes(), before);
    Find<QLineEdit>("txtTfeed")->setFocus();
    WaitFor([&] { return panel.Refreshes() > before; }, 5000);
    EXPECT_EQ(panel.Refreshes(), before + 1);
    EXPECT_EQ(Message(), "Enter a depth to cut the shape");
    Press("butAdd2Q");
    EXPECT_EQ(Find<QListWidget>("listMQ")->count(), 0);
}

// Where the preview moves the leads (no room beside the slot's walls), the
// panel says so at once: the segment and percentage where they went, and
// why on the status line, before any program is made.
TEST_F(PathRoadTest, LeadsThePreviewMovesShowOnThePanelAtOnce) {
    ShapePage* page = w->ShapePanel();
    // A plate 20 by 16 with a slot 3 wide cut 10 deep into its bottom side.
    page->SetShapeText("H=0 D8.5 H=90 D10 H=0 D3 H=270 D10 H=0 D8.5 H=90 D16 H=180 D20 H=270 D16");
    page->Logic().RunShapeProgram();
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    Press("butSelOp_0");  // "G41/42 Out"
    Enter("txtopinput_0", "3");
    Enter("txtopinput_1", "1");
    Enter("txtTdia", "2.5");
    auto* seg = Find<QLabel>("labSeg");
    auto* pct = Find<QLineEdit>("txtSegPct");
    ASSERT_EQ(Message(), "");
    std::string moved;
    for (int press = 0; press < 8 && moved.empty(); ++press) {
        const std::string before = seg->text().toStdString();
        Press("butSegUp");
        if (Message().find("moved to segment") != std::string::npos) moved = Message();
    }
    ASSERT_FALSE(moved.empty()) << "a lead inside the slot has no room";
    // "... at segment 2: they were moved to segment 5 at 50 %."
    const std::size_t to = moved.find("moved to segment ") + 17;
    const std::string where = moved.substr(to, moved.find(" at ", to) - to);
    const std::size_t at = moved.find(" at ", to) + 4;
    const std::string percent = moved.substr(at, moved.find(" %", at) - at);
    EXPECT_EQ(seg->text().toStdString(), where + " of 8");
    EXPECT_EQ(pct->text().toStdString(), percent);
    // Queued where the leads went.
    Press("butAdd2Q");
    ASSERT_EQ(Find<QListWidget>("listMQ")->count(), 1);
    EXPECT_EQ(MQ[0].liloseg, std::stoi(where));
    EXPECT_EQ(MQ[0].lilopos, std::stoi(percent));
}

// An operation the slot does not allow is off, and says why.
TEST_F(PathRoadTest, AnOperationTheSlotDoesNotAllowSaysWhy) {
    ShapePage* page = w->ShapePanel();
    // Two squares side by side.
    page->SetShapeText("D10 H90 D10 H90 D10 H90 D10 H90 J20 D10 H90 D10 H90 D10 H90 D10");
    page->Logic().RunShapeProgram();
    ASSERT_EQ(ShapeSlots[0].nclosed, 2) << w->StatusText();
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    auto* out = Find<QAbstractButton>("butSelOp_0");
    EXPECT_FALSE(out->isEnabled());
    const std::string why = "G41/42 Out and In cut around one closed chain alone: this slot holds 2 closed chains.";
    EXPECT_EQ(out->toolTip().toStdString(), why);
    auto* label = Find<QLabel>("labOpWhy");
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text().toStdString(), why);
    // One square: on, and nothing to explain.
    page->SetShapeText("D10 H90 D10 H90 D10 H90 D10");
    page->Logic().RunShapeProgram();
    w->Tabs()->setCurrentIndex(MainWindow::pgShape);
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    EXPECT_TRUE(out->isEnabled());
    EXPECT_EQ(out->toolTip().toStdString(), "");
    EXPECT_FALSE(label->isVisible());
}
