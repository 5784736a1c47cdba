// Window tests run inside one QApplication on a real display (xvfb-run).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QSurfaceFormat>

#include "core/tracer.h"
#include "view/qt/gl_api_sink.h"
#include "view/qt/main_view_widget.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QSurfaceFormat::setDefaultFormat(morv::ViewSurfaceFormat());
    QApplication app(argc, argv);
    morv::InitGlut(&argc, argv);
    // Error reports of the tests go to the temporary folder, never the
    // working folder.
    morv::ErrH.SetDestination(QDir::temp().filePath("morv-gui-tests-error.log").toStdString());
    return RUN_ALL_TESTS();
}
