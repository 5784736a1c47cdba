// The wizard and shape library windows, driven as a user would from the
// main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextCursor>
#include <QTimer>
#include <filesystem>
#include <unistd.h>

#include "core/globals.h"
#include "core/settings.h"
#include "gui_support.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/shape_library_commands.h"
#include "mainwin/qt/shape_page_widget.h"
#include "ops/shape_table.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "sdl/process_cad.h"
#include "view/qt/main_view_widget.h"

using namespace morv;
using namespace morv::test;

namespace {

// Runs `act` on the modal window named `name` as soon as it shows.
void WhenModal(const QString& name, std::function<void(QWidget*)> act) {
    // The timer belongs to nobody and deletes itself once it has acted. If the named window never
    // becomes the active modal one, it keeps polling.
    auto* t = new QTimer;
    t->setInterval(20);
    QObject::connect(t, &QTimer::timeout, [t, name, act] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m || m->objectName() != name) return;
        // Stopped before acting, because `act` may open another modal window whose event loop
        // would let the timer fire again. deleteLater() keeps the running lambda alive until it
        // has returned.
        t->stop();
        t->deleteLater();
        act(m);
    });
    t->start();
}

void Click(QWidget* window, const char* name) {
    auto* b = window->findChild<QPushButton*>(name);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

class ShapeLibraryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetupReg(settings, "/tmp/Morv.tap");
        settings.SaveSetting("Options", "Metric", "True");
        w = std::make_unique<MainWindow>(settings, box);
        w->show();
        WaitFor([&] { return w->View()->isValid(); });
        page = w->ShapePanel();
        // The window has to exist first, since the page is part of it.
        page->Logic().AfterNew();
    }
    void TearDown() override {
        ProjectChanged = false;
        w->close();
        w.reset();
    }
    MemorySettingsStore settings;
    ScriptedMessageBox box;
    std::unique_ptr<MainWindow> w;
    ShapePage* page = nullptr;
};

TEST_F(ShapeLibraryWindowTest, AWizardFillsTheSlotWithItsProgramAndDrawsIt) {
    bool listed = false;
    // Both handlers are armed before the menu action, which blocks. The second one polls idly
    // until the click in the first has opened the detail window.
    WhenModal("frmWizHead", [&](QWidget* m) {
        auto* filter = m->findChild<QLineEdit*>("txtWizFilter");
        filter->setText("rect");
        auto* button = m->findChild<QPushButton*>("Command0_1");
        // The filter has to leave exactly one button, so the first must exist and the second must
        // not.
        listed = button && button->text().trimmed() == "rectangle" && !m->findChild<QPushButton*>("Command0_2");
        if (button) button->click();
    });
    WhenModal("frmWizDetail", [&](QWidget* m) {
        // Only the first field is changed; height 50 and radius 6 in the program below are the
        // wizard's own defaults.
        m->findChild<QLineEdit*>("Text1_0")->setText("120");
        Click(m, "Command1");
    });
    w->SetWizardFolder(MORV_WIZARDS);
    w->MenuAction("m_wiz")->trigger();
    EXPECT_TRUE(listed);

    const ShapeSlot& s = ShapeSlots[0];
    EXPECT_NE(s.sdltext.find("<WIDTH=120>\r\n<HEIGHT=50>\r\n<RAD=6>\r\n"), std::string::npos) << s.sdltext;
    EXPECT_EQ(page->ShapeText(), s.sdltext);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.nclosed, 1);
    // The extents match the typed width and the default height, so the program was run and not
    // just inserted.
    EXPECT_NEAR(s.maxx, 120, 1e-9);
    EXPECT_NEAR(s.maxy, 50, 1e-9);
    EXPECT_TRUE(ProjectChanged);
}

TEST_F(ShapeLibraryWindowTest, CancelOfTheParameterWindowChangesNothing) {
    WhenModal("frmWizHead", [&](QWidget* m) {
        WhenModal("frmWizDetail", [](QWidget* d) { Click(d, "Command2"); });
        // Cancelling the detail window leads back to the list, which needs closing too. This
        // handler is armed while the list is still active, but no event runs before the click
        // opens the detail window, so it first matches after that one has closed.
        WhenModal("frmWizHead", [](QWidget* again) { Click(again, "butWizHCancel"); });
        m->findChild<QPushButton*>("Command0_1")->click();
    });
    w->SetWizardFolder(MORV_WIZARDS);
    w->MenuAction("m_wiz")->trigger();
    EXPECT_EQ(ShapeSlots[0].sdltext, "");
    EXPECT_EQ(page->ShapeText(), "");
}

TEST_F(ShapeLibraryWindowTest, AShapeAddedInTheLibraryIsInsertedByName) {
    const auto dir = std::filesystem::temp_directory_path() / ("morv-shapes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(ToolLib.Open((dir / "morv.db").string()));
    ConnectShapeLibrary(*w);

    WhenModal("frmShapes", [&](QWidget* m) {
        WhenModal("frmShapeAdd", [&](QWidget* add) {
            add->findChild<QLineEdit*>("Text1")->setText("Square");
            // A square with a side of 10. The text box holds LF line ends; the library is expected
            // to store them as CR LF.
            add->findChild<QPlainTextEdit*>("Text3")->setPlainText("H=0\nD10\nH-90\nD10\nH-90\nD10\nH-90\nD10");
            Click(add, "OKButton");
        });
        Click(m, "Command1");
        auto* grid = m->findChild<QTableWidget*>("DataGrid1");
        EXPECT_EQ(grid->rowCount(), 1);
        EXPECT_EQ(grid->item(0, 0)->text(), "Square");
        // Inserts a reference by name, not the shape's code.
        Click(m, "Command5");
    });
    w->MenuAction("m_shape")->trigger();

    EXPECT_EQ(page->ShapeText(), "I\"Square\"\r\n");
    // The lookup ignores case: the shape was added as "Square".
    ASSERT_TRUE(ShapeLib.FindByName("SQUARE"));
    EXPECT_EQ(ShapeLib.FindByName("SQUARE")->shape, "H=0\r\nD10\r\nH-90\r\nD10\r\nH-90\r\nD10\r\nH-90\r\nD10");
    page->Logic().RunShapeProgram();
    EXPECT_EQ(ShapeSlots[0].result, 0);
    EXPECT_EQ(ShapeSlots[0].nclosed, 1);
    // The project is metric, so a side of 10 inches comes out as 10 * 25.4 = 254.
    EXPECT_NEAR(ShapeSlots[0].maxx, 254, 1e-9);  // stored in inches ("Metric" unchecked)
    // The database file lies in dir, so it is closed before the directory is removed.
    ToolLib.Close();
    std::filesystem::remove_all(dir);
}

// The inserts land at the end of the selection in the program as the user
// sees it, whatever the line ends: the user's own lines stay whole.
TEST_F(ShapeLibraryWindowTest, InsertsLandAtTheCaretOfAProgramOfSeveralLines) {
    const auto dir = std::filesystem::temp_directory_path() / ("morv-inserts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(ToolLib.Open((dir / "morv.db").string()));
    ShapeLib.Add({0, "SQ", "", 1, "D5\r\nH-90\r\nD5"});
    // Opens the library and presses one of its insert buttons; the handler is armed first because
    // the menu action blocks.
    auto insert = [&](const char* command) {
        WhenModal("frmShapes", [command](QWidget* m) { Click(m, command); });
        w->MenuAction("m_shape")->trigger();
    };

    // The last line is long on purpose to the check: a caret off by the three CRs before it would
    // still fall inside the line and split it.
    page->SetShapeText("D1\r\nD2\r\nD3\r\nD123456789");
    page->TextBox()->moveCursor(QTextCursor::End);
    insert("Command5");
    EXPECT_EQ(page->ShapeText(), "D1\r\nD2\r\nD3\r\nD123456789I\"SQ\"\r\n");

    // A selection stays; the code goes in after it.
    page->SetShapeText("D1\r\nD2\r\nD3\r\nD4");
    QTextCursor c = page->TextBox()->textCursor();
    // The editor counts a line end as one character, so "D2" covers positions 3 to 5, where the CR
    // LF text would have 4 to 6.
    c.setPosition(3);  // the start of "D2"
    c.setPosition(5, QTextCursor::KeepAnchor);
    page->TextBox()->setTextCursor(c);
    insert("Command6");
    // Command6 inserts the code itself with a line end before and after it. The one after it and
    // D2's own line end make the empty line.
    EXPECT_EQ(page->ShapeText(), "D1\r\nD2\r\nD5\r\nH-90\r\nD5\r\n\r\nD3\r\nD4");
    ToolLib.Close();
    std::filesystem::remove_all(dir);
}

}  // namespace
