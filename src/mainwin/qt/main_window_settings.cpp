// The main window's side of the settings dialog.
#include "core/tracer.h"
#include "mainwin/qt/drawing_panel.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/settings_dialog.h"
#include "mainwin/qt/shape_page_widget.h"
#include "ops/qt/constraint_page.h"
#include "platform/qt/qt_color_chooser.h"
#include "view/qt/main_view_widget.h"

namespace morv {

void MainWindow::ShowSettings() {
    MORV_TRACE("m_settings_Click");
    QtColorChooser qtColours(this);
    SettingsDialog dialog(settings_, box_, colorChooser_ ? *colorChooser_ : qtColours, *this, this);
    dialog.exec();
    RepaintView();
}

// The unit captions, the active-unit constraint values and the material rate
// follow the stored unit, and the "Constraint" page shows them; the view
// shows the new colours at once, the slots' pictures included.
void MainWindow::SettingsApplied() {
    constraintPage_->ChangeUnits();
    constraintPage_->LoadPage();
    view_->RebuildIndicators();
    view_->RebuildSlotLists();
    shapePage_->Drawing()->Refresh();  // the CAD button follows its settings
}

void MainWindow::RestartShapeTimer() { shapePage_->EnableTimer(true); }

}  // namespace morv
