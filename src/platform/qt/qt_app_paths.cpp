/*
 * Collects the program, data and home folders from Qt as strings, and has the data folder made,
 * parents included, when it is missing.
 */
#include "platform/qt/qt_app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace morv {

AppPaths QtAppPaths() {
    AppPaths p;
    p.programDir = QCoreApplication::applicationDirPath().toStdString();
    QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(data);
    p.dataDir = data.toStdString();
    p.homeDir = QDir::homePath().toStdString();
    return p;
}

}  // namespace morv
