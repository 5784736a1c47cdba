// The main window's menus and tool bar, New, help, the About and G-code
// windows.
#include <gtest/gtest.h>

#include <stdexcept>

#include <QAction>
#include <QGroupBox>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QHelpEvent>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "core/globals.h"
#include "core/settings.h"
#include "gcode/gcode_blocks.h"
#include "groups/undo_stack.h"
#include "gui_support.h"
#include "mainwin/help.h"
#include "mainwin/qt/about_box.h"
#include "mainwin/qt/drawing_panel.h"
#include "mainwin/qt/gcode_window.h"
#include "mainwin/qt/help_window.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/path_queue.h"
#include "mainwin/qt/shape_page_widget.h"
#include "ops/qt/op_panel_widget.h"
#include "platform/launcher.h"
#include "platform/scripted_file_dialog.h"
#include "ops/program_output.h"
#include "mainwin/settings_model.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "sdl/process_cad.h"
#include "view/qt/main_view_widget.h"
#include "view/view_state.h"

using namespace morv;
using namespace morv::test;

namespace {

// The window is opened in SetUp, before the test body runs. Settings a test saves later therefore
// take effect only where the window or the test reads them again.
class MenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetupReg(settings, "/tmp/Morv.tap");
        w = std::make_unique<MainWindow>(settings, box);
        // Web addresses and programs to start go to a recorder, so the tests can compare what was
        // asked for.
        w->SetLauncher(launcher);
        w->SetHelpFolder(MORV_HELP_DIR);
        w->show();
        WaitFor([&] { return w->View()->isValid(); });
    }
    void TearDown() override {
        // A set flag would make the close ask about unsaved work; it is also a global that the
        // next test would inherit.
        ProjectChanged = false;
        w->close();
        w.reset();
    }
    // Sends press and release straight to the target and returns when both are handled, whichever
    // widget has the focus.
    static void Press(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent down(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(target, &up);
    }
    // How many pixels of the view show the colour.
    int PixelsOf(const QColor& c) {
        // Grabbing draws a new frame, so the count reflects the current lists. Only exact matches
        // of the colour count.
        const QImage img = w->View()->grabFramebuffer();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == c;
        return n;
    }
    std::string ShownTopic() const {
        // Empty stands for no viewer as well as for a hidden one, which lets a test wait for the
        // help window by waiting for a name.
        return w->HelpViewer() && w->HelpViewer()->isVisible() ? w->HelpViewer()->ShownFile() : "";
    }
    MemorySettingsStore settings;
    ScriptedMessageBox box;
    RecordingLauncher launcher;
    std::unique_ptr<MainWindow> w;
};

}  // namespace

TEST_F(MenusTest, MenuTreeCaptionsAndAccessKeys) {
    // Menu by menu: "name=caption", separators as "-".
    const std::vector<std::vector<std::string>> expected = {
        {"m_file=&File", "m_new=&New", "m_open=&Open..", "m_save=&Save", "m_saveas=Save &As...", "-",
         "m_exportdxf=&Export DXF...", "-", "m_exit=E&xit"},
        {"m_tools=&Tools", "m_wiz=SDL &Wizards", "m_shape=&Shape Library", "m_text=Te&xt Shape Wizard", "-",
         "m_tool=&Tool Table", "m_mat=&Material Settings"},
        {"m_option=&Option", "m_settings=&Settings"},
        {"m_help=&Help", "m_contents=&Contents", "m_tutorial=&Tutorial", "m_Update=Check for &Update",
         "m_website=Morv &Website", "m_webhelp=&Online Help", "-", "m_about=&About"},
    };
    const QList<QAction*> tops = w->menuBar()->actions();
    ASSERT_EQ(tops.size(), static_cast<qsizetype>(expected.size()));
    std::set<QChar> topKeys;
    for (std::size_t m = 0; m < expected.size(); ++m) {
        QMenu* menu = tops[static_cast<qsizetype>(m)]->menu();
        ASSERT_NE(menu, nullptr);
        // The menu's own name and caption come first, so one comparison covers the menu, its
        // entries and their order.
        std::vector<std::string> got = {menu->objectName().toStdString() + "=" + menu->title().toStdString()};
        std::set<QChar> keys;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) {
                got.push_back("-");
                continue;
            }
            got.push_back(a->objectName().toStdString() + "=" + a->text().toStdString());
            // One access key an entry, none used twice in a menu.
            const QString t = a->text();
            // Exactly one ampersand is required, so the character after the first one found is the
            // access key.
            ASSERT_EQ(t.count('&'), 1) << t.toStdString();
            // Keys are compared without case, as the keyboard makes no difference: "&Save" gives s
            // and "Save &As..." gives a. The insertion reports false when the key is already
            // taken.
            EXPECT_TRUE(keys.insert(t[t.indexOf('&') + 1].toLower()).second) << t.toStdString();
        }
        EXPECT_EQ(got, expected[m]);
        // The keys of the top menus share one set across the loop, since all of them are reached
        // from the same menu bar.
        EXPECT_TRUE(topKeys.insert(menu->title()[menu->title().indexOf('&') + 1]).second);
    }
    // Tool bar: keys, captions and tool tips, with the start states.
    auto* bar = w->findChild<QToolBar*>("tbMain");
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> buttons;
    for (QAction* a : bar->actions())
        if (!a->objectName().isEmpty())
            buttons.push_back(a->objectName().toStdString() + "|" + a->text().toStdString() + "|" +
                              a->toolTip().toStdString());
    EXPECT_EQ(buttons, (std::vector<std::string>{
                           "new|New|New", "open|Open|Open", "save|Save|Save",
                           "wiz|Wizards|Wizards",
                           "undo|Undo|Undo (disabled)", "head|Heading|Toggle Heading Indicator",
                           "axis|Axis|Toggle Axis Display", "grid|Grid|Toggle Grid Display",
                           "cline|Construction Lines|Show/Hide Construction Lines",
                           "arrow|Direction Arrows|Toggle Direction Arrows",
                           "segnr|Segment numbering|Toggle segment numbering",
                           "chanr|Chain numbering|Toggle chain numbering", "scale|Auto Scaling|Toggle Auto Display Resize"}));
    // Nothing has been pushed on the undo stack yet, which is also why the tool tip above reads
    // "Undo (disabled)".
    EXPECT_FALSE(w->ToolButton("undo")->isEnabled());
    EXPECT_TRUE(w->ToolButton("head")->isChecked());
    EXPECT_TRUE(w->ToolButton("cline")->isChecked());
    EXPECT_TRUE(w->ToolButton("scale")->isChecked());
    // The button is in the bar's list above but neither shown nor usable at the start.
    EXPECT_FALSE(w->ToolButton("chanr")->isVisible());
    EXPECT_FALSE(w->ToolButton("chanr")->isEnabled());
    // A misspelt key fails loudly and leaves no empty button behind.
    EXPECT_THROW(w->BarButton("chnar"), std::logic_error);
    EXPECT_EQ(w->ToolButton("chnar"), nullptr);
    // Every window is there: on the Shape page over a program slot every
    // command works.
    for (const char* name : {"m_wiz", "m_shape", "m_tool", "m_settings"})
        EXPECT_TRUE(w->MenuAction(name)->isEnabled()) << name;
    EXPECT_TRUE(w->ToolButton("wiz")->isEnabled());
    EXPECT_EQ(w->ToolButton("wiz")->toolTip(), "Wizards");
}

TEST_F(MenusTest, PagesSwitchTheToolsAndOptionEntries) {
    EXPECT_TRUE(w->MenuAction("m_shape")->isEnabled());
    // On the Path page all the commands listed here are off.
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    for (const char* name : {"m_shape", "m_settings", "m_tool", "m_mat", "m_wiz"})
        EXPECT_FALSE(w->MenuAction(name)->isEnabled()) << name;
    // The tool table and the material settings belong to this page, while the option settings stay
    // off.
    w->Tabs()->setCurrentIndex(MainWindow::pgConstraint);
    EXPECT_TRUE(w->MenuAction("m_tool")->isEnabled());
    EXPECT_TRUE(w->MenuAction("m_mat")->isEnabled());
    EXPECT_FALSE(w->MenuAction("m_settings")->isEnabled());
    // Coming back must switch the entries on again, not just leave them as they were at the start.
    w->Tabs()->setCurrentIndex(MainWindow::pgShape);
    EXPECT_TRUE(w->MenuAction("m_shape")->isEnabled());
    EXPECT_TRUE(w->MenuAction("m_settings")->isEnabled());
    EXPECT_TRUE(w->MenuAction("m_wiz")->isEnabled());
}

TEST_F(MenusTest, NewAfterEditsLeavesAnEmptyProjectWithoutUndoOrPictures) {
    settings.SaveSetting("Color", "Draw", std::to_string(0x00FF00));
    // The window is already open and has its colours, so the changed one has to be loaded by hand.
    LoadViewColours(settings);
    const QColor green(0, 255, 0);
    ShapeSlots[0].display = true;
    ASSERT_EQ(ProcessCAD("D10 A90,5 D10", 0, w->ShapeHooks()), 0);
    ProcessCAD("D10", 1, w->ShapeHooks());
    ShapeSlots[1].display = true;
    // Slot 1 was set to display only after its program ran, so its picture is built here.
    w->View()->RebuildSlotLists();
    // The name given here becomes part of the tool tip, "Undo Move up".
    PushUndo("Move up");
    EXPECT_TRUE(w->ToolButton("undo")->isEnabled());
    EXPECT_EQ(w->ToolButton("undo")->toolTip(), "Undo Move up");
    // New asks only about work that would be lost; the flag makes it put the question.
    ProjectChanged = true;
    ProjectPath = "/tmp/job.mvj";
    // Without green in the view beforehand, the count of zero at the end would prove nothing.
    ASSERT_GT(PixelsOf(green), 0);

    box.answers = {mb::No};  // declining changes nothing
    w->MenuAction("m_new")->trigger();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Are you sure you would like\r\nto proceed without saving?");
    EXPECT_EQ(box.shown[0].title, "Clear without save?");
    EXPECT_EQ(box.shown[0].style, mb::YesNo | mb::Question | mb::DefaultButton2);
    EXPECT_TRUE(ShapeSlots[0].active);
    // The undo entry is still there as well, so the question comes before anything is cleared.
    EXPECT_EQ(UndoStack.Count(), 1);

    // New empties the slots but leaves the choice of the current one alone, so this must still be
    // 3 afterwards.
    CurSlot = 3;
    ViewState& view = w->MainView();
    view.autoScale = false;  // a window moved away by hand
    view.centerX = 7;
    view.scale = 9;
    box.answers = {mb::Yes};
    // The first attempt came from the menu, this one from the tool bar: both have to lead to the
    // same command.
    w->ToolButton("new")->trigger();
    EXPECT_FALSE(ShapeSlots[0].active);
    EXPECT_FALSE(ShapeSlots[1].active);
    EXPECT_TRUE(ShapeSlots[1].chain.empty());
    // An empty slot starts with heading 90, which points up the drawing.
    EXPECT_EQ(ShapeSlots[9].heading, 90);
    EXPECT_EQ(CurSlot, 3);
    EXPECT_TRUE(ProjectPath.empty());
    EXPECT_FALSE(ProjectChanged);
    EXPECT_TRUE(UndoStack.Empty());
    EXPECT_FALSE(w->ToolButton("undo")->isEnabled());
    EXPECT_EQ(w->ToolButton("undo")->toolTip(), "Undo (disabled)");
    EXPECT_EQ(view.scale, 4);  // the window of a new project
    EXPECT_EQ(view.centerX, 0);
    ShapeSlots[1].display = true;  // even shown, the old slot has nothing to show
    w->RepaintView();
    EXPECT_EQ(PixelsOf(green), 0);
}

TEST_F(MenusTest, F1OnTheShapePageShowsItsTopicAndAWindowsOwnWhileItIsOpen) {
    // The window opens on the Shape page, so leaving and returning is what makes the page set its
    // help context. The context is a global and may hold another test's value.
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    w->Tabs()->setCurrentIndex(MainWindow::pgShape);
    EXPECT_EQ(CurrentHelpID, 1010);
    QWidget* text = w->ShapePanel()->TextBox();
    text->setFocus();
    Press(text, Qt::Key_F1);
    // The help window may take a while to appear, so the test waits for it for at most 2000
    // milliseconds.
    WaitFor([&] { return !ShownTopic().empty(); }, 2000);
    EXPECT_EQ(ShownTopic(), TopicFile(MORV_HELP_DIR, 1010));
    QTextBrowser* browser = w->HelpViewer()->Browser();
    EXPECT_EQ(browser->documentTitle(), "The Shape page: shape programs");
    EXPECT_TRUE(browser->toPlainText().contains("Full"));

    // A link to another topic stays in the window; a web link goes to the browser.
    emit browser->anchorClicked(QUrl("2000.html"));
    EXPECT_EQ(ShownTopic(), TopicFile(MORV_HELP_DIR, 2000));
    emit browser->anchorClicked(QUrl("https://morv.example/"));
    emit browser->anchorClicked(QUrl("file:///etc/passwd"));
    // Only the web link reaches the launcher. The link to a local file is neither passed on nor
    // shown: the viewer keeps topic 2000.
    EXPECT_EQ(launcher.opened, std::vector<std::string>{"https://morv.example/"});
    EXPECT_EQ(ShownTopic(), TopicFile(MORV_HELP_DIR, 2000));

    // About: its topic while open, the page's back once it is closed, however.
    w->MenuAction("m_about")->trigger();
    ASSERT_NE(w->About(), nullptr);
    EXPECT_EQ(w->About()->windowTitle(), "About Morv");
    EXPECT_EQ(w->About()->VersionLabel()->text(), "Version 1.0.0");
    Press(w->About(), Qt::Key_F1);
    EXPECT_EQ(ShownTopic(), TopicFile(MORV_HELP_DIR, 100));
    w->About()->close();  // the title bar's close, not "OK"
    // The window may go only once events are processed, so the context is checked after it has
    // disappeared.
    WaitFor([&] { return w->About() == nullptr; }, 2000);
    EXPECT_EQ(CurrentHelpID, 1010);

    // Help menu: contents, tutorial, and the web pages through the launcher.
    w->MenuAction("m_contents")->trigger();
    EXPECT_EQ(ShownTopic(), (std::filesystem::path(MORV_HELP_DIR) / "contents.html").string());
    w->MenuAction("m_tutorial")->trigger();
    EXPECT_EQ(ShownTopic(), TopicFile(MORV_HELP_DIR, 2000));
    w->MenuAction("m_website")->trigger();
    w->MenuAction("m_webhelp")->trigger();
    // One address from the link clicked above and one from each of the two menu commands.
    ASSERT_EQ(launcher.opened.size(), 3u);
    // The web pages are on the one reserved placeholder site.
    for (const std::string& u : launcher.opened) EXPECT_EQ(u.rfind("https://morv.example/", 0), 0u) << u;
    EXPECT_TRUE(box.shown.empty());
}

// An address no browser takes is not dropped in silence: the user is told,
// with the address to type elsewhere.
TEST_F(MenusTest, AnAddressThatCannotBeOpenedIsReported) {
    // Makes the launcher report failure, as if no browser had taken the address.
    launcher.openResult = false;
    w->MenuAction("m_website")->trigger();
    w->MenuAction("m_webhelp")->trigger();
    // One box for each failed command, titled after the command so that the user can tell which
    // one it was.
    ASSERT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(box.shown[0].title, "Morv Website");
    EXPECT_EQ(box.shown[0].text, "The address\r\nhttps://morv.example/\r\ncould not be opened: no web browser took it.");
    EXPECT_EQ(box.shown[1].title, "Online Help");
    EXPECT_NE(box.shown[1].text.find("https://morv.example/html/help.html"), std::string::npos);
    w->MenuAction("m_contents")->trigger();
    // A link inside the help window goes through the same launcher but is reported under the help
    // window's own title.
    emit w->HelpViewer()->Browser()->anchorClicked(QUrl("https://morv.example/html/x.html"));
    ASSERT_EQ(box.shown.size(), 3u);
    EXPECT_EQ(box.shown[2].title, "Morv Help");
}

TEST_F(MenusTest, EveryHelpContextOfTheProgramHasItsTopic) {
    // The number is printed on failure, so a missing topic file can be told from the others.
    for (int id : {100, 1010, 1012, 1020, 1030, 1050, 1110, 1120, 1130, 1140, 1150, 2000})
        EXPECT_TRUE(std::filesystem::is_regular_file(TopicFile(MORV_HELP_DIR, id))) << id;
    for (int i = 0; i < 20; ++i) {
        // Zero means that the label has no topic, and such labels are passed over.
        if (LabelTopic(i)) {
            EXPECT_TRUE(std::filesystem::is_regular_file(TopicFile(MORV_HELP_DIR, LabelTopic(i)))) << i;
        }
    }
    EXPECT_EQ(w->Help().PopupText("txtCAD").rfind("The shape program", 0), 0u);
}

// The tutorial leads a new user by the captions of the controls: every
// quoted name in it is one the main window shows (or the status it gives).
TEST_F(MenusTest, TheTutorialNamesControlsByTheirCaptions) {
    // Its shape, and its operation set up on the "Path" page.
    w->ShapePanel()->SetShapeText("D 40\nA 90,10\nD 20\nA 90,10\nD 40\nA 90,10\nD 20\nA 90,10");
    w->ShapePanel()->Logic().RunShapeProgram();
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    w->OperationPanel()->SelectOperation(opOffsetOut);
    // The status text is put in by hand, because running the shape program shows it only for a
    // time and the controls are collected later.
    std::set<std::string> captions{"Shape OK, enter a command..."};
    auto add = [&](QString t) {
        // The tutorial writes captions without their access key marks, so the ampersands are taken
        // out before comparing.
        t.remove('&');
        captions.insert(t.toStdString());
    };
    // The search covers all descendants, hidden ones included, so captions on pages not in front
    // are found too.
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) add(b->text());
    for (QLabel* l : w->findChildren<QLabel*>()) add(l->text());
    for (QGroupBox* g : w->findChildren<QGroupBox*>()) add(g->title());
    for (QAction* a : w->findChildren<QAction*>()) add(a->text());
    for (int i = 0; i < w->Tabs()->count(); ++i) add(w->Tabs()->tabText(i));
    std::ifstream in(TopicFile(MORV_HELP_DIR, 2000));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    int quoted = 0;
    // Reads the quotes in pairs: each search starts behind the closing quote of the pair before,
    // so text between two names is never taken for a name.
    for (std::size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at)) {
        const std::size_t end = text.find('"', at + 1);
        // An opening quote without a partner would shift every later pair, so the test stops
        // there.
        ASSERT_NE(end, std::string::npos);
        const std::string name = text.substr(at + 1, end - at - 1);
        at = end + 1;
        // The file is HTML, so the encoding name and link targets are quoted as well. They are not
        // captions and are skipped.
        if (name == "utf-8" || name.find('.') == 0 || name.find(".html") != std::string::npos) continue;
        ++quoted;
        EXPECT_TRUE(captions.count(name)) << "the tutorial names \"" << name << "\", which the window does not show";
    }
    // Guards against a tutorial that quotes nothing, for which the loop would pass without
    // checking a caption.
    EXPECT_GE(quoted, 5);
}

TEST_F(MenusTest, GcodeWindowCopiesTheEditedTextAndGivesTheHelpContextBack) {
    const std::string program = "G21\r\nG0 X1 Y2\r\nM30";
    // Any context other than the window's own 1050 would do; it must be back once the window is
    // gone.
    CurrentHelpID = 1030;
    {
        GcodeWindow win(program, w->PathPanel()->Output(), w.get());
        EXPECT_EQ(CurrentHelpID, 1050);
        // The editor splits the text into lines, so the carriage returns of the program are not in
        // what it gives back.
        EXPECT_EQ(win.TextBox()->toPlainText(), "G21\nG0 X1 Y2\nM30");
        EXPECT_FALSE(win.TextBox()->isReadOnly());
        // X1 becomes X5, which shows whether the copy takes the edited text or the program first
        // passed in.
        win.TextBox()->setPlainText("G21\nG0 X5 Y2\nM30");
        win.show();
        // This button copies the text and closes the window in one step.
        win.findChild<QPushButton*>("Command3")->click();
        EXPECT_FALSE(win.isVisible());
        EXPECT_EQ(QApplication::clipboard()->text(), "G21\nG0 X5 Y2\nM30");
    }
    EXPECT_EQ(CurrentHelpID, 1030);
    {
        // Closed by the title bar's button: the context comes back as well.
        GcodeWindow win(program, w->PathPanel()->Output(), w.get());
        win.show();
        win.close();
    }
    EXPECT_EQ(CurrentHelpID, 1030);
    // A cancelled Save As keeps the window and its text, and says so.
    ScriptedFileDialog cancel;  // answers nothing: cancelled
    w->PathPanel()->Output().SetFileDialog(cancel);
    // A known path shows whether the cancelled save overwrites the project's path.
    ProjectPath = "/tmp/kept.mvj";
    GcodeWindow win(program, w->PathPanel()->Output(), w.get());
    win.show();
    win.findChild<QPushButton*>("Command4")->click();
    EXPECT_TRUE(win.isVisible());
    EXPECT_EQ(ProjectPath, "/tmp/kept.mvj");
    ASSERT_FALSE(box.shown.empty());
    EXPECT_EQ(box.shown.back().text, "The gcode file has not been saved.");
    // The path is a global, so it is cleared for the tests that follow.
    ProjectPath.clear();
}

TEST_F(MenusTest, CommandLabelsAndTheCadButtonOfTheShapePage) {
    QWidget* label = w->ShapePanel()->findChild<QWidget*>("labHelp3");  // "A degrees,radius[,heading]"
    ASSERT_NE(label, nullptr);
    const QPoint at(2, 2);
    // The release alone opens the topic; no press is sent before it.
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), label->mapToGlobal(QPointF(at)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(label, &up);
    EXPECT_EQ(ShownTopic(), TopicFile(MORV_HELP_DIR, 9050));

    // These are saved with the window already open, so the button's text and visibility show that
    // the drawing panel has read them since.
    settings.SaveSetting("Options", "CADbut", "1");
    settings.SaveSetting("Options", "CADbutname", "Draw it");
    settings.SaveSetting("Options", "CADbutpath", "/bin/true");
    w->SelectShapeSource(1);
    auto* cad = w->ShapePanel()->findChild<QPushButton*>("butCADLaunch");
    ASSERT_NE(cad, nullptr);
    w->ShapePanel()->Drawing()->Restart();
    EXPECT_TRUE(cad->isVisible());
    EXPECT_EQ(cad->text(), "Draw it");
    cad->click();
    // The stored path must reach the launcher unchanged, and once for one click.
    EXPECT_EQ(launcher.started, std::vector<std::string>{"/bin/true"});
}

TEST_F(MenusTest, ShiftF1ShowsAControlsShortHelpByItsName) {
    // The viewport is the inner widget that lies under the pointer. It has no help text of its
    // own, so the lookup has to find that of the text box around it.
    QWidget* viewport = w->ShapePanel()->TextBox()->viewport();
    EXPECT_EQ(w->PopupTextOf(viewport), w->Help().PopupText("txtCAD"));
    EXPECT_EQ(w->PopupTextOf(w->ShapePanel()->TextBox()).rfind("The shape program", 0), 0u);
    EXPECT_EQ(w->PopupTextOf(w->findChild<QWidget*>("ShapePage")), kNoHelpText);  // named, but no text
    EXPECT_EQ(w->PopupTextOf(w.get()), kNoHelpText);
    // Every control answers the What's This query, so the pointer shows help.
    QHelpEvent query(QEvent::QueryWhatsThis, QPoint(2, 2), viewport->mapToGlobal(QPoint(2, 2)));
    // Qt leaves this query unanswered for a widget without a What's This text, so a true result
    // shows that the window's own help handling took it.
    EXPECT_TRUE(QApplication::sendEvent(viewport, &query));
}
