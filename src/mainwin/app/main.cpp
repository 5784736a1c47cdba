#include <QApplication>
#include <QSurfaceFormat>

#include "mainwin/qt/app_setup.h"
#include "mainwin/qt/main_window.h"
#include "platform/qt/qt_app_paths.h"
#include "platform/qt/qt_message_box.h"
#include "platform/qt/qt_settings_store.h"
#include "view/qt/main_view_widget.h"

int main(int argc, char** argv) {
    QSurfaceFormat::setDefaultFormat(morv::ViewSurfaceFormat());
    QApplication app(argc, argv);
    QApplication::setApplicationName("Morv");
    QApplication::setOrganizationName("Morv");

    morv::QtSettingsStore settings;
    morv::QtMessageBox box;
    morv::SetupProgram(morv::QtAppPaths(), settings, box);

    morv::MainWindow w(settings);
    box.SetParent(&w);
    w.show();
    return app.exec();
}
