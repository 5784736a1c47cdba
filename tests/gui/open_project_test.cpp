// A project opened or a new one begun while the "Path" page is shown: what
// the pages show and offer is the new project's, on that page and on the
// "Shape" page when the user comes back to it.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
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
#include "mainwin/qt/path_queue.h"
#include "mainwin/qt/shape_page_widget.h"
#include "ops/qt/queue_frame.h"
#include "platform/scripted_file_dialog.h"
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

// File > Open of a file that cannot be opened (damaged, not a project,
// missing) while a project with unsaved changes is open: after the question
// (answered Yes) and the file's message, the project is still the one open,
// shown as it was on the page the user was on.
TEST_F(OpenProjectTest, AFailedOpenLeavesTheOpenProjectShown) {
    std::array<ShapeSlot, kUserSlotCount> saved;
    saved[0].sdltext = "D10 H90 D10 H90 D10 H90 D10";
    saved[2].sdltext = "D20 H45 D5";
    std::vector<MQEntry> entries(2);
    entries[0].pshape = 2;
    entries[1].pshape = 0;
    entries[1].selop = opDrillStd;
    std::filesystem::create_directories(dir);
    const std::string good = (dir / "good.mvj").string();
    const std::string text = ProjectFileText(saved, entries);
    WriteFileReplacing(good, text);
    WriteFileReplacing((dir / "broken.mvj").string(), text.substr(0, text.size() - 40));
    WriteFileReplacing((dir / "text.mvj").string(), "G21 G0 X0\r\n");
    ScriptedFileDialog files;
    w->PathPanel()->Output().SetFileDialog(files);
    files.answers = {good};
    w->MenuAction("m_open")->trigger();
    ASSERT_EQ(ProjectPath, good);
    QListWidget* list = w->PathPanel()->Frame()->List();
    ASSERT_EQ(list->count(), 2);
    ProjectChanged = true;
    w->AdjCaption();

    for (const int page : {MainWindow::pgShape, MainWindow::pgPath}) {
        w->Tabs()->setCurrentIndex(page);
        const SlotTable before = ShapeSlots;
        const Queue queue = MQ;
        const QueueList lines = MQList;
        const QString title = w->windowTitle();
        const std::string shapeText = w->ShapePanel()->ShapeText();
        const int slot = w->Choices().slot;
        const std::array<bool, kUserSlotCount> offered = Offered();
        // The view fits itself to what it shows when it is drawn: draw it
        // now and after each open, so that the two states compare.
        w->View()->grabFramebuffer();
        const ViewState view = w->MainView();
        for (const char* name : {"broken.mvj", "text.mvj", "missing.mvj"}) {
            SCOPED_TRACE(std::string(name) + (page == MainWindow::pgShape ? " on the Shape page" : " on the Path page"));
            box.shown.clear();
            files.answers = {(dir / name).string()};
            w->MenuAction("m_open")->trigger();
            ASSERT_EQ(box.shown.size(), 2u);
            EXPECT_EQ(box.shown[0].title, "Clear without save?");
            EXPECT_EQ(ProjectPath, good);
            EXPECT_TRUE(ProjectChanged);
            EXPECT_EQ(w->windowTitle(), title);
            EXPECT_EQ(ShapeSlots, before);
            EXPECT_EQ(MQ, queue);
            EXPECT_EQ(MQList, lines);
            EXPECT_EQ(w->Tabs()->currentIndex(), page);
            EXPECT_EQ(w->ShapePanel()->ShapeText(), shapeText);
            EXPECT_EQ(w->Choices().slot, slot);
            EXPECT_EQ(Offered(), offered);
            w->View()->grabFramebuffer();
            EXPECT_EQ(w->MainView().scale, view.scale);
            EXPECT_EQ(w->MainView().centerX, view.centerX);
            EXPECT_EQ(w->MainView().centerY, view.centerY);
            ASSERT_EQ(list->count(), 2);
            EXPECT_EQ(list->item(0)->text().toStdString(), MQList.lines[0].text);
        }
    }

    // A file read whole takes the project's place: nothing of it stays.
    saved[2] = ShapeSlot{};
    entries.resize(1);
    entries[0].pshape = 0;
    const std::string other = (dir / "other.mvj").string();
    WriteFileReplacing(other, ProjectFileText(saved, entries));
    files.answers = {other};
    w->MenuAction("m_open")->trigger();
    EXPECT_EQ(ProjectPath, other);
    EXPECT_FALSE(ProjectChanged);
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(MQ[1], MQEntry{});
    EXPECT_TRUE(ShapeSlots[2].sdltext.empty());
}

}  // namespace
