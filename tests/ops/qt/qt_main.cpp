// The window tests of the tool, material and constraint windows run inside
// one QApplication.
#include <gtest/gtest.h>

#include <QApplication>

#include "test_reset.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    morv::test::StartEveryTestFromReset();
    return RUN_ALL_TESTS();
}
