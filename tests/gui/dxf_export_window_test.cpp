// The "Export DXF" window as a user sees it: the offered boxes, the file
// written on "Export", the window closed afterwards.
#include "dxf/qt/dxf_export_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <filesystem>
#include <utility>

#include <unistd.h>

#include "core/file_io.h"
#include "core/globals.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_file_dialog.h"
#include "platform/scripted_message_box.h"
#include "core/tracer.h"

using namespace morv;

namespace {

class DxfExportWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProjectState();
        ErrH.SetMessageBox(&box);
        ErrH.SetDestination("/dev/null");
        ShapeSlots[1].source = ssCAD;
        ShapeSlots[1].active = true;
        // One open chain with a single line. Its start is left at the default, which the first
        // test expects to be written as 0, 0, 0; its end is (3, 4, 0).
        GroupChain c;
        ChainElement e;
        e.cut = e.isline = true;
        e.p2 = {3, 4, 0};
        c.elements.push_back(e);
        ShapeSlots[1].grp.push_back(c);
        // Active but given no group here, so the first test can tell a box that is merely offered
        // from one that is ticked. Slot 0 stays reset and must be disabled.
        ShapeSlots[4].active = true;
        // The process id keeps test processes running side by side off each other's file.
        out = std::filesystem::temp_directory_path() / ("morv_export_window_" + std::to_string(::getpid()) + ".dxf");
    }
    void TearDown() override {
        std::filesystem::remove(out);
        // ErrH outlives the fixture, so it must let go of box before that member is destroyed.
        ErrH.SetMessageBox(nullptr);
        ResetProjectState();
    }
    MemorySettingsStore settings;
    ScriptedFileDialog dialog;
    ScriptedMessageBox box;
    std::filesystem::path out;
    static constexpr int kEdited = 1;  // the slot being edited
};

TEST_F(DxfExportWindowTest, ExportWritesTheTickedSlotsAndCloses) {
    DxfExportWindow w(settings, dialog, box, kEdited, nullptr);
    EXPECT_EQ(w.windowTitle(), "Export DXF");
    EXPECT_TRUE(w.SlotBox(1)->isEnabled());
    EXPECT_TRUE(w.SlotBox(1)->isChecked());
    EXPECT_TRUE(w.SlotBox(4)->isEnabled());
    EXPECT_FALSE(w.SlotBox(4)->isChecked());
    EXPECT_FALSE(w.SlotBox(0)->isEnabled());
    w.show();
    dialog.answers.push_back(out.string());
    w.findChild<QPushButton*>("OKButton")->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const std::string text = ReadWholeFile(out.string());
    // Group codes and values alternate on CRLF lines: 8 is the layer, 10/20/30 the start point,
    // 11/21 the end point.
    EXPECT_NE(text.find("0\r\nLINE\r\n8\r\n0\r\n10\r\n0\r\n20\r\n0\r\n30\r\n0\r\n11\r\n3\r\n21\r\n4\r\n"), std::string::npos);
    EXPECT_EQ(settings.GetSetting("Setup", "RecentFilex"), out.string());
    // The window said where the drawing went.
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "The drawing was exported to\r\n" + out.string());
}

// What the file cannot keep is said with where it went: a whole circle
// drawn counter-clockwise comes back turned.
TEST_F(DxfExportWindowTest, ACircleThatComesBackTurnedIsTold) {
    ChainElement circle;
    circle.cut = true;
    // Equal end points with a sweep of -360 make a full turn, here of radius 9 - 5 = 4.
    circle.p1 = circle.p2 = {9, 2, 0};
    circle.center = {5, 2, 0};
    circle.sweep = -360;
    GroupChain c;
    c.elements.push_back(circle);
    c.closed = true;
    // Replaces the line from SetUp, so the circle is the one chain that can be counted.
    ShapeSlots[1].grp = {c};
    DxfExportWindow w(settings, dialog, box, kEdited, nullptr);
    w.show();
    dialog.answers.push_back(out.string());
    w.findChild<QPushButton*>("OKButton")->click();
    ASSERT_EQ(box.shown.size(), 1u);
    // rfind from position 0 matches only at the start, leaving the rest of the wording free.
    EXPECT_EQ(box.shown[0].text.rfind("The drawing was exported to\r\n" + out.string() + "\r\n\r\n1 closed chain may come back", 0), 0u)
        << box.shown[0].text;
}

// A name typed without an extension gets the drawing's, so that the import
// dialog's "*.dxf" lists the file; another extension typed stays.
TEST_F(DxfExportWindowTest, ANameWithoutExtensionGetsDxf) {
    // Cuts the four characters of ".dxf" that SetUp put at the end.
    const std::string bare = out.string().substr(0, out.string().size() - 4);
    for (const auto& [typed, written] : {std::pair{bare, out.string()}, std::pair{bare + ".r12", bare + ".r12"}}) {
        DxfExportWindow w(settings, dialog, box, kEdited, nullptr);
        w.show();
        dialog.answers.push_back(typed);
        w.findChild<QPushButton*>("OKButton")->click();
        EXPECT_TRUE(std::filesystem::is_regular_file(written)) << typed;
        EXPECT_FALSE(std::filesystem::exists(bare)) << typed;
        EXPECT_EQ(settings.GetSetting("Setup", "RecentFilex"), written);
        // TearDown removes only out, so the ".r12" file would be left behind.
        std::filesystem::remove(written);
    }
}

TEST_F(DxfExportWindowTest, FailureIsReportedAndTheWindowStays) {
    DxfExportWindow w(settings, dialog, box, kEdited, nullptr);
    // Without this, the isVisible check below could not tell a window that stayed from one never
    // shown.
    w.show();
    // Folders cannot be created under /proc, so the write fails even for root.
    dialog.answers.push_back("/proc/no/such/folder/x.dxf");
    w.findChild<QPushButton*>("OKButton")->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(box.shown.size(), 1u);
    // A path that could not be written is not remembered.
    EXPECT_EQ(settings.GetSetting("Setup", "RecentFilex"), "");
}

}  // namespace
