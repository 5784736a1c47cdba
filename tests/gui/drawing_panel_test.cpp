// The drawing panel in the main window: a drawing opened through the panel
// is drawn in the main view and its commands run from the buttons.
#include "mainwin/qt/drawing_panel.h"

#include <gtest/gtest.h>

#include <memory>

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "core/editing_choices.h"
#include "core/globals.h"
#include "core/settings.h"
#include "dxf/dxf_model.h"
#include "groups/groups.h"
#include "gui_support.h"
#include "main_window_fixture.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/shape_page_widget.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "view/qt/main_view_widget.h"
#include "view/view_state.h"

namespace morv {
namespace {

// The main window on fresh state, shown, with a new project.
std::unique_ptr<MainWindow> FreshWindow(MemorySettingsStore& settings, ScriptedMessageBox& box) {
    ResetViewColours();
    ResetProjectState();
    ResetDxfState();
    UndoStack.Clear();
    SetupReg(settings, "/tmp/Morv.tap");
    auto w = std::make_unique<MainWindow>(settings, box);
    w->show();
    test::WaitFor([&] { return w->View()->isValid(); });
    w->ShapePanel()->Logic().AfterNew();
    return w;
}

// Closes the window and leaves no drawing behind.
void CloseWindow(std::unique_ptr<MainWindow>& w) {
    w->close();
    w.reset();
    ResetProjectState();
    ResetDxfState();
}

TEST(DrawingPanelGui, OpensADrawingIntoTheViewAndUndoesAFilterCommand) {
    MemorySettingsStore settings;
    ScriptedMessageBox box;
    auto w = FreshWindow(settings, box);
    ShapePage* page = w->ShapePanel();

    w->OpenDXFfile(std::string(MORV_TEST_DATA) + "/dxf/layers_chains.dxf");
    DrawingPanel* panel = page->Drawing();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(ShapeSlots[0].source, ssCAD);
    EXPECT_EQ(panel->Editor().stage, dsFiltering);
    EXPECT_EQ(w->MainView().maxElementId, 10);  // the view's lists hold every element

    panel->findChild<QPushButton*>("butDXFfilter")->click();
    EXPECT_EQ(panel->Editor().stage, dsEditing);
    panel->findChild<QPushButton*>("butDXFselect7")->click();  // "Close"
    panel->findChild<QPushButton*>("butDXFkeep1")->click();    // "Remove Selection"
    EXPECT_EQ(w->MainView().maxElementId, 6);
    QPushButton* undo = panel->findChild<QPushButton*>("butDXFundo");
    EXPECT_EQ(undo->text(), "Undo Delete Selection");
    undo->click();
    EXPECT_EQ(w->MainView().maxElementId, 10);
    EXPECT_FALSE(undo->isEnabled());

    // The tabs: Origin picks elements; Nest picks nothing; a move from the
    // Arrange tab names itself on the undo button.
    MainViewNavigator& nav = w->View()->Navigator();
    EXPECT_TRUE(panel->findChild<QPushButton*>("optop0")->isChecked());
    EXPECT_TRUE(nav.PickEnabled);
    panel->findChild<QPushButton*>("optop5")->click();
    EXPECT_FALSE(nav.PickEnabled);
    EXPECT_TRUE(panel->findChild<QGroupBox*>("fraDXFop5")->isVisible());
    panel->findChild<QPushButton*>("optop3")->click();
    EXPECT_EQ(w->Choices().drawingMode, dmMove);
    panel->findChild<QPushButton*>("butDXFmove3")->click();
    EXPECT_EQ(undo->text(), "Undo Move right");
    // Restart empties the slot and offers the import buttons again.
    panel->findChild<QPushButton*>("butDXFrestart")->click();
    EXPECT_TRUE(panel->findChild<QPushButton*>("butDXFloadshape")->isVisible());
    EXPECT_FALSE(nav.PickEnabled);
    CloseWindow(w);
}

// The kinds of element are ticked and cleared by clicks, each as often as
// the user likes: a kind cleared comes back with the next click.
TEST(DrawingPanelGui, AKindClearedComesBackWithTheNextClick) {
    MemorySettingsStore settings;
    ScriptedMessageBox box;
    auto w = FreshWindow(settings, box);
    w->OpenDXFfile(std::string(MORV_TEST_DATA) + "/dxf/square_arc.dxf");
    DrawingPanel* panel = w->ShapePanel()->Drawing();
    ASSERT_NE(panel, nullptr);
    const int all = ShapeSlots[0].nsegs;
    QCheckBox* lines = panel->findChild<QCheckBox*>("chkDXFeleType0");
    QCheckBox* arcs = panel->findChild<QCheckBox*>("chkDXFeleType1");
    QCheckBox* arcCentres = panel->findChild<QCheckBox*>("chkDXFeleType6");
    ASSERT_TRUE(lines && arcs && arcCentres);
    for (int round = 0; round < 2; ++round) {
        lines->click();
        EXPECT_EQ(lines->checkState(), Qt::Unchecked);
        EXPECT_LT(ShapeSlots[0].nsegs, all);
        lines->click();
        EXPECT_EQ(lines->checkState(), Qt::Checked);
        EXPECT_EQ(ShapeSlots[0].nsegs, all);
    }
    // An option of a kind that is shown is ticked by a click, and cleared
    // by the next; with its kind cleared it turns grey.
    arcCentres->click();
    EXPECT_EQ(arcCentres->checkState(), Qt::Checked);
    EXPECT_GT(ShapeSlots[0].nsegs, all);
    arcCentres->click();
    EXPECT_EQ(arcCentres->checkState(), Qt::Unchecked);
    EXPECT_EQ(ShapeSlots[0].nsegs, all);
    arcs->click();
    EXPECT_EQ(arcCentres->checkState(), Qt::PartiallyChecked);
    arcs->click();
    EXPECT_EQ(arcs->checkState(), Qt::Checked);
    EXPECT_EQ(ShapeSlots[0].nsegs, all);
    CloseWindow(w);
}

class DrawingSlotsGui : public test::MainWindowFixture {
protected:
    void SetUp() override {
        Open("drawing-slots");
        page = w->ShapePanel();
        page->Logic().AfterNew();
        panel = page->Drawing();
    }
    template <class T = QPushButton>
    T* Child(const char* name) {
        T* c = panel->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Slot `slot` made a drawing slot holding the test drawing, in the editor.
    void ImportInto(int slot) {
        page->SlotButton(slot)->click();
        page->SourceOption(1)->click();
        panel->OpenFile(std::string(MORV_TEST_DATA) + "/dxf/layers_chains.dxf");
        Child("butDXFfilter")->click();
        ASSERT_EQ(panel->Editor().stage, dsEditing);
    }
    // The import screen of an empty drawing slot.
    void ExpectImportScreen() {
        EXPECT_TRUE(Child("butDXFimport")->isVisible());
        EXPECT_TRUE(Child("butDXFloadshape")->isVisible());
        EXPECT_FALSE(Child("butDXFrestart")->isVisible());
        EXPECT_FALSE(Child<QWidget>("picDXFop")->isVisible());
        EXPECT_FALSE(w->View()->Navigator().PickEnabled);
        EXPECT_TRUE(Cgrp.empty());
    }

    ShapePage* page = nullptr;
    DrawingPanel* panel = nullptr;
};

// An empty drawing slot opens on its import screen, and nothing done there
// reaches the drawing of the slot shown before.
TEST_F(DrawingSlotsGui, AnEmptyDrawingSlotOpensOnItsImportScreen) {
    ImportInto(1);
    Child("butOrig2")->click();  // "Center": an undo entry on the panel's button
    const Group drawing = ShapeSlots[1].grp;
    ASSERT_FALSE(drawing.empty());

    // A fresh slot made a drawing slot.
    page->SlotButton(2)->click();
    page->SourceOption(1)->click();
    ExpectImportScreen();
    EXPECT_FALSE(Child("butDXFundo")->isEnabled());
    // An empty drawing slot chosen by its button.
    page->SlotButton(4)->click();
    page->SourceOption(1)->click();
    page->SlotButton(2)->click();
    EXPECT_EQ(ShapeSlots[2].source, ssCAD);
    ExpectImportScreen();
    for (int slot : {2, 4}) {
        EXPECT_FALSE(ShapeSlots[slot].active) << slot;
        EXPECT_TRUE(ShapeSlots[slot].grp.empty()) << slot;
    }

    // The drawing slot opens on its own drawing again.
    page->SlotButton(1)->click();
    EXPECT_EQ(panel->Editor().stage, dsEditing);
    EXPECT_EQ(Cgrp, drawing);
    // A program slot picks nothing in the view: a click there cannot
    // select the drawing's elements or copy them into the program's slot.
    page->SlotButton(3)->click();
    EXPECT_FALSE(w->View()->Navigator().PickEnabled);
    EXPECT_EQ(ShapeSlots[1].grp, drawing);
    EXPECT_TRUE(box.shown.empty());
}

// The editor's check boxes and options start as the user expects and keep
// their own choices: the side of an offset and the pocket's order are two.
TEST_F(DrawingSlotsGui, OffsetSideAndPocketOrderAreChoicesOfTheirOwn) {
    ImportInto(0);
    auto* selectionBox = Child<QCheckBox>("chkbboxselection");
    EXPECT_TRUE(selectionBox->isChecked());
    EXPECT_TRUE(w->MainView().selectionBox);
    EXPECT_FALSE(Child<QCheckBox>("chkbboxshape")->isChecked());
    selectionBox->click();
    EXPECT_FALSE(w->MainView().selectionBox);

    Child("optop2")->click();  // "Offset"
    auto* out = Child<QRadioButton>("optDXFside0");
    auto* inToOut = Child<QRadioButton>("optPocketDir0");
    auto* outToIn = Child<QRadioButton>("optPocketDir1");
    EXPECT_TRUE(out->isChecked());
    EXPECT_TRUE(inToOut->isChecked());
    outToIn->click();
    EXPECT_TRUE(outToIn->isChecked());
    EXPECT_TRUE(out->isChecked()) << "the offset still goes out";
    EXPECT_EQ(panel->Editor().offsetSide, 0);
    auto* in = Child<QRadioButton>("optDXFside1");
    const QPointF at(5, 5);
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(t, at, in->mapToGlobal(at), Qt::LeftButton,
                      t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(in, &e);
    }
    EXPECT_EQ(panel->Editor().offsetSide, 1);
    EXPECT_TRUE(outToIn->isChecked());
    EXPECT_EQ(panel->Editor().pocketDirection, 1);
    inToOut->click();
    EXPECT_EQ(panel->Editor().pocketDirection, 0);
}

// A side of the offset shows as chosen as soon as it is clicked, the others
// not; a Ctrl+Alt press on "In" shows the stage options and still marks "In".
TEST_F(DrawingSlotsGui, TheSideClickedShowsAsChosenAtOnce) {
    ImportInto(0);
    Child("optop2")->click();  // "Offset"
    const auto side = [&](int i) { return Child<QRadioButton>(QString("optDXFside%1").arg(i).toUtf8().constData()); };
    const auto press = [&](QRadioButton* r, Qt::KeyboardModifiers keys) {
        const QPointF at(5, 5);
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(t, at, r->mapToGlobal(at), Qt::LeftButton,
                          t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, keys);
            QApplication::sendEvent(r, &e);
        }
    };
    for (int chosen : {1, 0, 2, 3, 4, 1}) {
        press(side(chosen), Qt::NoModifier);
        EXPECT_EQ(panel->Editor().offsetSide, chosen);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(side(i)->isChecked(), i == chosen) << "clicked " << chosen << ", option " << i;
    }
    EXPECT_FALSE(Child<QWidget>("Picture16")->isVisible());
    press(side(1), Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(Child<QWidget>("Picture16")->isVisible());
    EXPECT_TRUE(Child<QRadioButton>("optcompdebug0")->isChecked());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(side(i)->isChecked(), i == 1) << i;
}

// The import filter's headings stand each over its column.
TEST_F(DrawingSlotsGui, FilterHeadingsStandOverTheirColumns) {
    page->SourceOption(1)->click();
    panel->OpenFile(std::string(MORV_TEST_DATA) + "/dxf/layers_chains.dxf");
    ASSERT_EQ(panel->Editor().stage, dsFiltering);
    QWidget* filter = Child<QWidget>("fraDXFfilter");
    const auto left = [&](const char* name) { return Child<QWidget>(name)->mapTo(filter, QPoint(0, 0)).x(); };
    const auto top = [&](const char* name) { return Child<QWidget>(name)->mapTo(filter, QPoint(0, 0)).y(); };
    const std::pair<const char*, const char*> columns[] = {
        {"labDXFfilter0", "chkDXFeleType0"}, {"labDXFfilter1", "listDXFlayer"}, {"labDXFfilter2", "optDXFscale0"}};
    for (const auto& [heading, column] : columns) {
        ASSERT_NE(panel->findChild<QWidget*>(heading), nullptr) << heading;
        EXPECT_TRUE(Child<QWidget>(heading)->isVisible()) << heading;
        EXPECT_NEAR(left(heading), left(column), 8) << heading << " over " << column;
        EXPECT_LT(top(heading), top(column)) << heading;
    }
    EXPECT_EQ(Child<QLabel>("labDXFfilter1")->text(), "Layers");
}

// The import dialog names each kind of file once.
TEST_F(DrawingSlotsGui, TheImportDialogNamesItsFilesOnce) {
    page->SourceOption(1)->click();
    QStringList filters;
    test::ModalScript script({[&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        if (!d) return false;
        filters = d->nameFilters();
        d->reject();
        return true;
    }});
    Child("butDXFimport")->click();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(filters.join(" | ").toStdString(), "DXF Files (*.dxf) | All Files (*.*)");
    EXPECT_EQ(panel->Editor().stage, dsEmpty);
}

// The Text tab's start point names its unit, the program's.
TEST_F(DrawingSlotsGui, TheTextStartPointNamesItsUnit) {
    ImportInto(0);
    Child("optop4")->click();  // "Text"
    for (const char* unit : {"labFontCoordUnit0", "labFontCoordUnit1"}) {
        ASSERT_NE(w->findChild<QLabel*>(unit), nullptr) << unit;
        EXPECT_TRUE(w->findChild<QLabel*>(unit)->isVisible()) << unit;
        EXPECT_EQ(w->findChild<QLabel*>(unit)->text(), "in") << unit;
    }
    settings.SaveSetting("Options", "Metric", "True");
    w->SettingsApplied();
    EXPECT_EQ(w->findChild<QLabel*>("labFontCoordUnit1")->text(), "mm");
}

}  // namespace
}  // namespace morv
