#include "mainwin/qt/main_window.h"

#include "core/settings.h"
#include "view/qt/main_view_widget.h"

namespace morv {

MainWindow::MainWindow(ISettingsStore& settings, QWidget* parent)
    : QMainWindow(parent), settings_(settings), view_(new MainViewWidget(this)) {
    setWindowTitle("Morv");
    setCentralWidget(view_);
    view_->SetBackground(static_cast<long>(SettingNumber(settings_, "Color", "SDA", 0)));
    resize(900, 700);
}

}  // namespace morv
