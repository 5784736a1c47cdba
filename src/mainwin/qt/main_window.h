#pragma once
#include <QMainWindow>

namespace morv {

class ISettingsStore;
class MainViewWidget;

// The main window: for now the frame around the main view.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(ISettingsStore& settings, QWidget* parent = nullptr);
    MainViewWidget* View() const { return view_; }

private:
    ISettingsStore& settings_;
    MainViewWidget* view_;
};

}  // namespace morv
