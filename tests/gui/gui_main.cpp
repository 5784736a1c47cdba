// Window tests run inside one QApplication on a real display (xvfb-run).
#include <gtest/gtest.h>

#include <QApplication>
#include <QSurfaceFormat>

#include "test_reset.h"
#include "view/qt/gl_api_sink.h"
#include "view/qt/main_view_widget.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QSurfaceFormat::setDefaultFormat(morv::ViewSurfaceFormat());
    QApplication app(argc, argv);
    morv::InitGlut(&argc, argv);
    morv::test::StartEveryTestFromReset();
    return RUN_ALL_TESTS();
}
