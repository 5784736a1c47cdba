#include "platform/qt/qt_file_dialog.h"

#include <gtest/gtest.h>

using namespace morv;

// Each kind of file named once: a description that shows its patterns
// already is shown as it stands.
TEST(QtFilter, EachKindOfFileIsNamedOnce) {
    EXPECT_EQ(QtFilterText("Morv Files|*.mvj|All Files|*.*"), "Morv Files (*.mvj);;All Files (*.*)");
    EXPECT_EQ(QtFilterText("DXF Files (*.dxf)|*dxf|All Files (*.*)|*.*"), "DXF Files (*.dxf);;All Files (*.*)");
    EXPECT_EQ(QtFilterText("Drawings|*.dxf *.DXF"), "Drawings (*.dxf *.DXF)");
    EXPECT_EQ(QtFilterText(""), "");
}
