// A project opened or a new one begun while the "Path" page is shown: what
// the pages show and offer is the new project's, on that page and on the
// "Shape" page when the user comes back to it.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <array>
#include <filesystem>
#include <vector>

#include "core/file_io.h"
#include "core/globals.h"
#include "core/project_file.h"
#include "main_window_fixture.h"
#include "mainwin/qt/shape_page_widget.h"
#include "view/view_state.h"

using namespace morv;
using namespace morv::test;

namespace {

class OpenProjectTest : public MainWindowFixture {
protected:
    void SetUp() override { Open("open-project"); }
    // Whether the "Path" page offers each slot.
    std::array<bool, kUserSlotCount> Offered() const {
        std::array<bool, kUserSlotCount> on{};
        for (int i = 0; i < kUserSlotCount; ++i) {
            auto* option = w->findChild<QRadioButton*>(QString("optPathShape_%1").arg(i));
            EXPECT_NE(option, nullptr) << i;
            on[static_cast<std::size_t>(i)] = option && option->isEnabled();
        }
        return on;
    }
    void ExpectShown(int slot, const char* when) {
        for (int s = 0; s < kUserSlotCount; ++s)
            EXPECT_EQ(ShapeSlots[static_cast<std::size_t>(s)].display, s == slot) << when << ", slot " << s;
    }
};

TEST_F(OpenProjectTest, PagesFollowTheProjectOpenedOrBegunOnThePathPage) {
    // Slot 0 a square, slot 9 a line, saved while the "Shape" page showed
    // slot 9; the queue's entry machines slot 9.
    std::array<ShapeSlot, kUserSlotCount> saved;
    saved[0].sdltext = "D10 H90 D10 H90 D10 H90 D10";
    saved[9].sdltext = "D20";
    saved[9].tabdisp = saved[9].display = true;
    std::vector<MQEntry> entries(1);
    entries[0].pshape = 9;
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "two slots.mvj").string();
    WriteFileReplacing(path, ProjectFileText(saved, entries));

    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    w->OpenProjectFile(path);
    ASSERT_EQ(ProjectPath, path);
    std::array<bool, kUserSlotCount> slots09{};
    slots09[0] = slots09[9] = true;
    EXPECT_EQ(Offered(), slots09);

    w->Tabs()->setCurrentIndex(MainWindow::pgShape);
    EXPECT_EQ(w->Choices().slot, 0);
    EXPECT_EQ(w->ShapePanel()->ShapeText(), saved[0].sdltext);
    ExpectShown(0, "the Shape page after Open");
    w->ShapePanel()->SlotButton(0)->click();
    ExpectShown(0, "slot 0 clicked");

    // New on the "Path" page: an empty project offers no slot.
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    EXPECT_EQ(Offered(), slots09);
    ProjectChanged = false;
    w->MenuAction("m_new")->trigger();
    EXPECT_EQ(Offered(), (std::array<bool, kUserSlotCount>{}));
    for (const auto& m : box.shown) ADD_FAILURE() << m.title << ": " << m.text;
}

// The view's switches "Heading" and "Construction Lines" are the user's: a
// project opened or begun on the "Path" page leaves them as they were.
TEST_F(OpenProjectTest, OpenAndNewOnThePathPageKeepTheViewSwitches) {
    std::array<ShapeSlot, kUserSlotCount> saved;
    saved[0].sdltext = "D10 H90 D10";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "switches.mvj").string();
    WriteFileReplacing(path, ProjectFileText(saved, {}));
    QAction* head = w->ToolButton("head");
    QAction* cline = w->ToolButton("cline");
    ASSERT_TRUE(head && cline);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "Open" : "New");
        w->Tabs()->setCurrentIndex(MainWindow::pgShape);
        if (!head->isChecked()) head->trigger();
        if (!cline->isChecked()) cline->trigger();
        ASSERT_TRUE(head->isChecked() && cline->isChecked());
        w->Tabs()->setCurrentIndex(MainWindow::pgPath);
        EXPECT_FALSE(head->isChecked());
        if (round == 0) {
            w->OpenProjectFile(path);
            ASSERT_EQ(ProjectPath, path);
        } else {
            ProjectChanged = false;
            w->MenuAction("m_new")->trigger();
        }
        w->Tabs()->setCurrentIndex(MainWindow::pgShape);
        EXPECT_TRUE(head->isChecked());
        EXPECT_TRUE(cline->isChecked());
        EXPECT_TRUE(w->MainView().head);
        EXPECT_TRUE(w->MainView().cline);
    }
    for (const auto& m : box.shown) ADD_FAILURE() << m.title << ": " << m.text;
}

}  // namespace
