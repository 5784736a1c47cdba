// The machining queue on the "Path" page: the check-box list over the
// queue, its windows, and the way from a typed shape to written files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "core/file_io.h"
#include "core/globals.h"
#include "core/queue_list.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "gui_support.h"
#include "mainwin/project_rebuild.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/path_queue.h"
#include "mainwin/qt/shape_page_widget.h"
#include "ops/qt/queue_frame.h"
#include "ops/qt/queue_windows.h"
#include "ops/raw_entry.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "view/qt/main_view_widget.h"
#include "view/view_state.h"
#include "test_queue.h"

using namespace morv;
using namespace morv::test;
namespace fs = std::filesystem;

namespace {

// Each test gets a real main window over in-memory settings, a scripted message box and a
// directory named after the process id. The queue itself lives in the globals MQ and MQList, so
// tests set those up directly and then look at the widgets, or click the widgets and then look at
// the globals.
class QueuePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("morv-queue-gui-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        SetupReg(settings, (dir / "cnc/job.tap").string());
        settings.SaveSetting("Constraint", "SafeZ", "1");
        settings.SaveSetting("Constraint", "TPlane", "0.1");
        ErrH.SetMessageBox(&box);
        ErrH.SetDestination((dir / "error.log").string());
        w = std::make_unique<MainWindow>(settings, box);
        w->show();
        WaitFor([&] { return w->View()->isValid(); });
        q = w->PathPanel();
        frame = q->Frame();
    }
    void TearDown() override {
        // ProjectChanged is a global that outlives the fixture, and several tests leave it true.
        ProjectChanged = false;
        if (w) w->close();
        // The window was built over settings and box, so it goes while both still exist. ErrH is
        // global and must let go of the box before the fixture destroys it.
        w.reset();
        ErrH.SetMessageBox(nullptr);
        fs::remove_all(dir);
    }
    // Keeps the two halves of the queue parallel: entry i of MQ belongs to line i of MQList, so
    // the index is read before the push. Nothing here refreshes the list widget or moves
    // MQList.index; a test that needs either does it itself.
    void Append(int op, int slot, int tool, bool checked) {
        const std::size_t i = MQList.lines.size();
        MQ[i] = test::QueueEntry(op, slot, tool, checked);
        MQList.lines.push_back({QueueRuleText(MQ[i], ""), checked});
    }

    fs::path dir;
    MemorySettingsStore settings;
    ScriptedMessageBox box;
    std::unique_ptr<MainWindow> w;
    // Both pointers are borrowed from w and dangle once it is reset.
    PathQueue* q = nullptr;
    QueueFrame* frame = nullptr;
};

TEST_F(QueuePageTest, TypedShapeAddedGeneratedAndWritten) {
    ShapePage* page = w->ShapePanel();
    // Starts at 0,0 and runs through 2,0, then 2,1, then 0,1 and back to 0,0: a closed rectangle
    // of 2 by 1.
    page->SetShapeText("M0,0E2,0E2,1E0,1E0,0");
    page->Logic().RunShapeProgram();
    ASSERT_TRUE(ShapeSlots[0].active) << w->StatusText();
    // Leaving the "Shape" page rebuilds the slot's group from its chain.
    ProgramProjectRebuild rebuild(w->Choices(), &settings);
    // The rebuild is given a copy of the slot, so what it changes there counts only after the
    // assignment back into ShapeSlots.
    ShapeSlot slot = ShapeSlots[0];
    Group grp = rebuild.ExplodeChain(slot, 0);
    rebuild.UpdateGroupShape(slot, 0, grp);
    ShapeSlots[0] = slot;
    ASSERT_FALSE(ShapeSlots[0].grp.empty());

    w->Choices().opType = opOffsetOut;
    w->Choices().pathShape = 0;
    QueuePanel p;
    p.op.opinput = {"-0.1", "0.05", "0", "", ""};
    p.op.tdia = "0.25";
    p.op.tspeed = "1000";
    p.op.tfeed = "20";
    p.op.tplunge = "10";
    p.op.toolUnit = "in";
    p.op.seg = "1";
    p.op.segPct = "50";
    p.toolText = "0";
    ASSERT_TRUE(q->Queue().AddToQueue(p));
    ASSERT_EQ(frame->List()->count(), 1);
    // S0 and T0 are the path shape and the tool number chosen above.
    EXPECT_EQ(frame->List()->item(0)->text().toStdString(), "Offset Out    S0 T0");
    EXPECT_EQ(frame->List()->item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(frame->QueueButton("butMQDel")->isEnabled());
    EXPECT_EQ(w->windowTitle().toStdString(), "Morv []");

    frame->QueueButton("butGcodeM")->click();
    ASSERT_EQ(box.shown.size(), 1u);  // where the program went
    EXPECT_NE(box.shown[0].text.find((dir / "cnc/job.tap").string()), std::string::npos) << box.shown[0].text;
    const std::string tap = ReadWholeFile((dir / "cnc/job.tap").string());
    // Only the start of the word is matched, so any decimals after X2 pass: the rectangle's right
    // side lies at 2 and the 0.25 tool runs outside it.
    EXPECT_NE(tap.find("X2"), std::string::npos) << tap;
    EXPECT_EQ(tap.substr(tap.size() - 2), "\r\n");
    // The project is saved beside the program under the same base name, job.tap giving job.mvj,
    // and becomes the current project.
    EXPECT_TRUE(fs::exists(dir / "cnc/job.mvj"));
    EXPECT_EQ(ProjectPath, (dir / "cnc/job.mvj").string());
    EXPECT_FALSE(w->isVisible()) << "the window closed";
}

TEST_F(QueuePageTest, ListMirrorsTheQueue) {
    Append(opOffsetOut, 1, 2, false);
    Append(opDrillStd, 1, 3, true);
    // Append wrote the globals only; this brings the widget up to date and leaves the last row
    // current.
    q->Queue().RebuildKeepMode();
    QListWidget* list = frame->List();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);

    // Setting the state from code emits the same item signal as a click, and the change has to
    // reach both the entry and its line.
    list->item(0)->setCheckState(Qt::Checked);  // as the user's click
    EXPECT_TRUE(MQ[0].selected);
    EXPECT_TRUE(MQList.lines[0].checked);

    list->setCurrentRow(0);
    EXPECT_EQ(MQList.index, 0);
    EXPECT_TRUE(frame->QueueButton("butMQdown")->isEnabled());
    frame->QueueButton("butMQdown")->click();
    // The moved entry takes the selection along to row 1, so the drill entry is now MQ[0] and
    // receives the description below.
    EXPECT_EQ(list->item(1)->text().toStdString(), "Offset Out    S1 T2");
    EXPECT_EQ(list->currentRow(), 1);

    MQ[0].ToolDesc = "centre drill";
    frame->ToggleDescriptions();
    EXPECT_EQ(list->item(0)->text().toStdString(), "centre drill");
    frame->QueueButton("butMQDel")->click();
    EXPECT_EQ(list->count(), 1);
    // The button goes off although one entry remains, while in the first test a single entry just
    // added has it on.
    EXPECT_FALSE(frame->QueueButton("butMQDel")->isEnabled());
    EXPECT_TRUE(ProjectChanged);
}

TEST_F(QueuePageTest, EntryEditorViewsAndAfterTheGestureEdits) {
    Append(opOffsetOut, 1, 2, true);
    MQList.index = 0;
    {
        QueueEntryWindow view(q->Queue(), *q, box, w.get());
        EXPECT_FALSE(view.findChild<QLineEdit*>("txtselop")->isEnabled());
        // The window is never shown, so isVisible() would be false for everything in it;
        // isVisibleTo() tells whether the button would appear together with its window.
        EXPECT_FALSE(view.findChild<QPushButton*>("Command1")->isVisibleTo(&view));
        EXPECT_EQ(view.findChild<QLineEdit*>("txttoolnr")->text().toStdString(), "2");
    }
    // The gesture: a Ctrl+Alt press of the left button on Edit.
    QPushButton* editButton = frame->QueueButton("butMQEdit");
    const QPointF at(5, 5);
    // Only the press is sent. A push button emits clicked() on release, so this unlocks editing
    // without also clicking Edit.
    QMouseEvent press(QEvent::MouseButtonPress, at, editButton->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(editButton, &press);
    EXPECT_TRUE(q->Queue().EntryEditingUnlocked());
    QueueEntryWindow edit(q->Queue(), *q, box, w.get());
    auto* apply = edit.findChild<QPushButton*>("Command1");
    EXPECT_TRUE(apply->isVisibleTo(&edit));
    EXPECT_FALSE(apply->isEnabled()) << "loading is no change";
    edit.findChild<QLineEdit*>("txttoolnr")->setText("7");
    EXPECT_TRUE(apply->isEnabled());
    apply->click();
    EXPECT_EQ(MQ[0].toolnr, 7);
    EXPECT_FALSE(apply->isEnabled());
    // Applying rewrites the list line as well as the entry: T2 has become T7.
    EXPECT_EQ(frame->List()->item(0)->text().toStdString(), "Offset Out    S1 T7");
    EXPECT_TRUE(ProjectChanged);
}

TEST_F(QueuePageTest, ClosingTheDuplicateWindowCancels) {
    ShapeSlots[1].active = true;
    DupWindow window(opOffsetOut, 1, w.get());
    EXPECT_TRUE(window.findChild<QPushButton*>("OKButton")->isEnabled());
    // Choose() does not return until the window is answered, so the answer is scheduled first.
    // Closing gives -1; OK gives 1, the number the window was built with. The same window serves
    // both rounds.
    QTimer::singleShot(50, &window, [&] { window.close(); });
    EXPECT_EQ(window.Choose(), -1);
    QTimer::singleShot(50, &window, [&] { window.findChild<QPushButton*>("OKButton")->click(); });
    EXPECT_EQ(window.Choose(), 1);
}

}  // namespace

namespace {

TEST_F(QueuePageTest, SaveRebuildsEachShapeSlotsGroupFromItsProgram) {
    ShapePage* page = w->ShapePanel();
    page->SetShapeText("M0,0E2,0E2,1E0,1E0,0");
    page->Logic().RunShapeProgram();
    ASSERT_TRUE(ShapeSlots[0].active);
    // The copy brings slot 0's results along, so the chain is emptied and the text replaced to
    // make slot 3 depend on its own program.
    ShapeSlots[3] = ShapeSlots[0];
    ShapeSlots[3].chain.clear();  // built again from its program by Save
    ShapeSlots[3].sdltext = "M0,0E3,0E3,1E0,1E0,0";
    ProjectPath = (dir / "saved.mvj").string();
    ASSERT_TRUE(q->Output().SaveProject());
    EXPECT_EQ(ShapeSlots[0].grp.size(), 1u);
    EXPECT_EQ(ShapeSlots[3].grp.size(), 1u);
    EXPECT_EQ(ShapeSlots[0].nclosed, 1);
    EXPECT_EQ(ShapeSlots[0].sdltext, "M0,0E2,0E2,1E0,1E0,0");
    // The working group also ends with one chain, not with those of both slots added up.
    EXPECT_EQ(Cgrp.size(), 1u);
    EXPECT_TRUE(fs::exists(dir / "saved.mvj"));
    EXPECT_EQ(w->windowTitle().toStdString(), "Morv " + ProjectPath);
}

}  // namespace
