// The drawing panel in the main window: a drawing opened through the panel
// is drawn in the main view and its commands run from the buttons.
#include "mainwin/qt/drawing_panel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include "core/globals.h"
#include "core/settings.h"
#include "dxf/dxf_model.h"
#include "groups/groups.h"
#include "gui_support.h"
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

}  // namespace
}  // namespace morv
