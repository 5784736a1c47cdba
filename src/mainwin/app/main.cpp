/*
 * Brings the program up: it prepares the process, creates the Qt application, gathers the command
 * line and Shift state, and lets StartMorv build the main window. The event loop runs until the
 * application quits, after which the settings are synced.
 */
#include <QApplication>
#include <QIcon>
#include <QSurfaceFormat>

#include "mainwin/qt/app_setup.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/single_instance.h"
#include "platform/memory_reuse.h"
#include "platform/qt/qt_app_paths.h"
#include "platform/qt/qt_message_box.h"
#include "platform/qt/qt_settings_store.h"
#include "platform/user_data_dir.h"
#include "view/qt/gl_api_sink.h"
#include "view/qt/main_view_widget.h"

int main(int argc, char** argv) {
    morv::KeepFreedMemoryForReuse();
    // Without HOME the toolkit would keep settings and data under "/".
    morv::FillHomeFromPasswordDatabase();
    // The default format has to be in place before the application object and any OpenGL surface
    // are created, or they would start with Qt's own default.
    QSurfaceFormat::setDefaultFormat(morv::ViewSurfaceFormat());
    QApplication app(argc, argv);
    QApplication::setApplicationName("Morv");
    QApplication::setOrganizationName("Morv");
    // The icon beside the program, else the installed one of the theme.
    const QString icon = QApplication::applicationDirPath() + "/morv.png";
    QApplication::setWindowIcon(QIcon::fromTheme("morv", QIcon(icon)));
    morv::InitGlut(&argc, argv);

    morv::StartupOptions options;
    const QStringList args = QApplication::arguments();
    // Begins at 1 because entry 0 is the program's own name.
    for (qsizetype i = 1; i < args.size(); ++i) options.args.push_back(args[i].toStdString());
    options.shiftDown = QApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);

    // These objects are declared before the window, so they are destroyed after it and the
    // references handed to StartMorv outlast it.
    morv::QtSettingsStore settings;
    morv::QtMessageBox box;
    morv::SingleInstance instance;
    auto window = morv::StartMorv(morv::QtAppPaths(), settings, box, instance, options);
    // No window means there is nothing to run; the process ends with success without entering the
    // event loop.
    if (!window) return 0;
    box.SetParent(window.get());
    const int rc = app.exec();
    settings.Sync();
    return rc;
}
