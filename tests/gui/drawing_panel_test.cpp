// The drawing panel in the main window: a drawing opened through the panel
// is drawn in the main view and its commands run from the buttons.
#include "mainwin/qt/drawing_panel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMouseEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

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

TEST(DrawingPanelGui, OpensADrawingIntoTheViewAndUndoesAFilterCommand) {
    ResetViewState();
    ResetProjectState();
    ResetDxfState();
    UndoStack.Clear();
    CurSlot = 0;
    DXFMode = dmNone;
    MemorySettingsStore settings;
    ScriptedMessageBox box;
    SetupReg(settings, "/tmp/Morv.tap");
    auto w = std::make_unique<MainWindow>(settings, box);
    w->show();
    test::WaitFor([&] { return w->View()->isValid(); });
    ShapePage* page = w->ShapePanel();
    page->Logic().AfterNew();

    w->OpenDXFfile(std::string(MORV_TEST_DATA) + "/dxf/layers_chains.dxf");
    DrawingPanel* panel = page->Drawing();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(ShapeSlots[0].source, ssCAD);
    EXPECT_EQ(panel->Editor().stage, dsFiltering);
    EXPECT_EQ(MaxElementId, 10);  // the view's lists hold every element

    panel->findChild<QPushButton*>("butDXFfilter")->click();
    EXPECT_EQ(panel->Editor().stage, dsEditing);
    panel->findChild<QPushButton*>("butDXFselect7")->click();  // "Close"
    panel->findChild<QPushButton*>("butDXFkeep1")->click();    // "Remove Selection"
    EXPECT_EQ(MaxElementId, 6);
    QPushButton* undo = panel->findChild<QPushButton*>("butDXFundo");
    EXPECT_EQ(undo->text(), "Undo Delete Selection");
    undo->click();
    EXPECT_EQ(MaxElementId, 10);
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
    EXPECT_EQ(DXFMode, dmMove);
    panel->findChild<QPushButton*>("butDXFmove3")->click();
    EXPECT_EQ(undo->text(), "Undo Move right");
    // Restart empties the slot and offers the import buttons again.
    panel->findChild<QPushButton*>("butDXFrestart")->click();
    EXPECT_TRUE(panel->findChild<QPushButton*>("butDXFloadshape")->isVisible());
    EXPECT_FALSE(nav.PickEnabled);
    w->close();
    w.reset();
    ResetProjectState();
    ResetDxfState();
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
    EXPECT_TRUE(ShowSelectionBox);
    EXPECT_FALSE(Child<QCheckBox>("chkbboxshape")->isChecked());
    selectionBox->click();
    EXPECT_FALSE(ShowSelectionBox);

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
}

}  // namespace
}  // namespace morv
