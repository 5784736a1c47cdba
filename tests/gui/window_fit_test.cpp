// Every window, page and dialog on a 1366 x 768 laptop screen: no visible
// control outside its window or cut by its parent, none over another, every
// caption whole; the main view keeps at least half of the main window's
// height. A picture of each is kept in the build folder (window-shots/).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <filesystem>

#include "core/globals.h"
#include "core/queue_list.h"
#include "dxf/qt/dxf_export_window.h"
#include "editors/qt/contour_dialog.h"
#include "layout_check.h"
#include "main_window_fixture.h"
#include "mainwin/qt/about_box.h"
#include "mainwin/qt/drawing_panel.h"
#include "mainwin/qt/gcode_window.h"
#include "mainwin/qt/help_window.h"
#include "mainwin/qt/path_queue.h"
#include "mainwin/qt/shape_library_commands.h"
#include "mainwin/qt/shape_page_widget.h"
#include "ops/qt/op_panel_widget.h"
#include "ops/qt/queue_windows.h"
#include "ops/qt/tool_edit_window.h"
#include "ops/qt/window_helpers.h"
#include "ops/tool_library.h"
#include "platform/qt/qt_file_dialog.h"
#include "sdl/qt/wizard_windows.h"
#include "view/qt/backplot_window.h"
#include "view/qt/main_view_widget.h"

using namespace morv;
using namespace morv::test;

namespace {

// Whether a control shows whole without scrolling.
bool InView(const QWidget* c) {
    const QWidget* top = c->window();
    QRect r(c->mapTo(top, QPoint(0, 0)), c->size());
    for (const QWidget* p = c->parentWidget(); p && p != top; p = p->parentWidget())
        if (auto* a = qobject_cast<const QAbstractScrollArea*>(p))
            r &= QRect(a->viewport()->mapTo(top, QPoint(0, 0)), a->viewport()->size());
    return c->isVisible() && r.size() == c->size();
}

// Lets the layouts settle, keeps a picture and reports every problem.
void ExpectFits(QWidget* window, const std::string& name) {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    SaveShot(window, name);
    for (const std::string& p : LayoutCheck(window).Problems()) ADD_FAILURE() << name << ": " << p;
}

class WindowFitTest : public MainWindowFixture {
protected:
    void SetUp() override {
        Open("fit-gui", [](MemorySettingsStore& s) {
            s.SaveSetting("Constraint", "MaxFeed", "100");
            // A long material name must not widen the window.
            s.SaveSetting("Material", "Mat0Desc", std::string(300, 'M'));
        });
        ConnectShapeLibrary(*w);
        w->SetWizardFolder(MORV_WIZARDS);
    }

    // The main window as opened and as a maximised window of the screen.
    template <class F>
    void AtBothSizes(const std::string& name, F&& check) {
        // The window as it opens on such a screen (the default placement,
        // fitted to the screen) and maximised.
        const QSize opened = w->size().boundedTo(QSize(kScreenWidth, kClientHeight));
        for (const QSize size : {opened, QSize(kScreenWidth, kClientHeight)}) {
            w->resize(size);
            for (int i = 0; i < 3; ++i) QApplication::processEvents();
            const std::string n = name + "-" + std::to_string(size.width());
            ExpectFits(w.get(), n);
            const int view = w->View()->height();
            EXPECT_GE(2 * view, w->height()) << n << ": the view is " << view << " px of " << w->height();
            // Maximised on the laptop's screen, every page shows whole.
            auto* page = qobject_cast<QScrollArea*>(w->Tabs()->currentWidget());
            if (size.width() == kScreenWidth && page) {
                int need = page->widget()->minimumSizeHint().height();
                // The text tool stands under the drawing panel, whatever its
                // tab, until it moves onto the Text tab.
                if (auto* text = w->findChild<QWidget*>("TextTool"); text && text->isVisible())
                    need -= text->height();
                EXPECT_LE(need, page->height()) << n << ": the page scrolls (" << need << " px in "
                                                << page->height() << ")";
                EXPECT_FALSE(page->horizontalScrollBar()->isVisible()) << n << ": the page scrolls sideways";
            }
            check();
        }
        w->resize(opened);
    }
    void Square() {
        ShapePage* page = w->ShapePanel();
        page->SetShapeText("D1 H90 D1 H90 D1 H90 D1");
        page->Logic().RunShapeProgram();
    }
    template <class T = QAbstractButton>
    T* Find(QWidget* in, const char* name) {
        auto* c = in->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void Enter(QWidget* in, const char* name, const char* text) {
        auto* e = in->findChild<QLineEdit*>(name);
        ASSERT_TRUE(e && e->isVisible()) << name;
        EnterText(e, text);
    }
    void Click(QWidget* in, const char* name) {
        if (auto* b = Find(in, name)) {
            ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
            b->click();
        }
    }
};

TEST_F(WindowFitTest, MainWindowPagesAndTheDrawingEditor) {
    EXPECT_LE(w->minimumSize().height(), kClientHeight);
    Square();
    AtBothSizes("shape-sdl", [] {});
    Click(w.get(), "butShapeHelp2Select");
    AtBothSizes("shape-sdl-help2", [] {});
    w->Tabs()->setCurrentIndex(MainWindow::pgConstraint);
    AtBothSizes("constraint", [] {});
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    AtBothSizes("path", [] {});
    // The operation panel of each operation that sets it up on the page.
    for (int op : {0, 1, 3, 4, 5, 6, 7, 8, 9}) {
        w->OperationPanel()->SelectOperation(op);
        AtBothSizes("path-op" + std::to_string(op), [] {});
        Click(w.get(), "butCanOP");
    }

    // A drawing slot through its stages: import, filter, every tab.
    w->Tabs()->setCurrentIndex(MainWindow::pgShape);
    ShapePage* page = w->ShapePanel();
    page->Logic().SelectSlot(1);
    page->Logic().ChooseSource(ssCAD);
    AtBothSizes("cad-empty", [] {});
    w->OpenDXFfile(std::string(MORV_TEST_DATA) + "/dxf/layers_chains.dxf");
    DrawingPanel* panel = page->Drawing();
    AtBothSizes("cad-filter", [] {});
    Click(panel, "butDXFfilter");
    ASSERT_EQ(panel->Editor().stage, dsEditing);
    struct Stage {
        const char* tab;
        const char* option;
    };
    // The tabs by index: 0 Origin, 1 Modify, 2 Offset, 3 Arrange, 4 Text,
    // 5 Nest, 6 Manage.
    const Stage stages[] = {{"optop0", nullptr},        {"optop3", "optDXFarange0"}, {"optop3", "optDXFarange1"},
                            {"optop3", "optDXFarange2"}, {"optop3", "optDXFarange3"}, {"optop1", "optDXFmodify0"},
                            {"optop1", "optDXFmodify1"}, {"optop1", "optDXFmodify2"}, {"optop1", "optDXFmodify3"},
                            {"optop2", "optDXFside2"},   {"optop2", "optDXFside0"},   {"optop6", "optDXFmanage0"},
                            {"optop6", "optDXFmanage1"}, {"optop5", nullptr},         {"optop4", nullptr}};
    // Undo stands where it stood whatever the tab: nothing moves under the
    // mouse between one click and the next.
    auto* undo = Find<QPushButton>(panel, "butDXFundo");
    const QPoint undoAt = undo->mapTo(w.get(), QPoint());
    for (const Stage& s : stages) {
        EXPECT_EQ(undo->mapTo(w.get(), QPoint()), undoAt) << s.tab;
        Click(panel, s.tab);
        if (s.option) Click(panel, s.option);
        AtBothSizes(std::string("cad-") + s.tab + (s.option ? std::string("-") + s.option : ""), [] {});
    }
}

// At the size it opens with, the window widens to show an operation panel
// whole, "Add to Queue" included, where the screen has room; a window the user
// made wider stays as wide.
TEST_F(WindowFitTest, OperationPanelWidensTheWindowToShowItWhole) {
    Square();
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    Pump(50);
    auto* page = qobject_cast<QScrollArea*>(w->Tabs()->currentWidget());
    ASSERT_NE(page, nullptr);
    const int opened = w->width();
    for (int op : {0, 1, 3, 4, 5, 6, 7, 8, 9}) {
        w->OperationPanel()->SelectOperation(op);
        // The window grows once the panel's layout is done and the display
        // has carried out the resize: wait for it, not for a fixed time.
        WaitFor([&] { return !page->horizontalScrollBar()->isVisible(); }, 5000);
        const std::string n = "op" + std::to_string(op);
        EXPECT_FALSE(page->horizontalScrollBar()->isVisible()) << n << ": the page scrolls sideways";
        if (auto* add = w->findChild<QWidget*>("butAdd2Q"); add && add->isVisible()) {
            EXPECT_TRUE(InView(add)) << n;
        }
        EXPECT_GE(w->width(), opened) << n;
        EXPECT_LE(w->frameGeometry().right(), w->screen()->availableGeometry().right()) << n;
        Click(w.get(), "butCanOP");
        Pump(20);
    }
}

// The speeds typed by the user show their "Calc" buttons: the tool frame's
// labels stay whole beside them ("Diamete", "Descripti" they were).
TEST_F(WindowFitTest, ToolFrameWithItsCalcButtons) {
    Square();
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    Pump(50);
    w->OperationPanel()->SelectOperation(0);
    Enter(w.get(), "txtTdia", "6");
    for (const char* box : {"txtTspeed", "txtTfeed", "txtTplunge"}) Enter(w.get(), box, "100");
    for (const char* calc : {"butCalcSpeed", "butCalcFeed", "butCalcPlunge"})
        EXPECT_TRUE(Find(w.get(), calc)->isVisible()) << calc;
    auto* page = qobject_cast<QScrollArea*>(w->Tabs()->currentWidget());
    ASSERT_NE(page, nullptr);
    WaitFor([&] { return !page->horizontalScrollBar()->isVisible(); }, 5000);
    w->resize(w->size().boundedTo(QSize(kScreenWidth, kClientHeight)));
    ExpectFits(w.get(), "tool-calc");
    for (QLabel* l : Find<QWidget>(w.get(), "fraTool")->findChildren<QLabel*>())
        if (l->isVisible()) {
            EXPECT_GE(l->width(), l->minimumSizeHint().width()) << l->text().toStdString();
        }
}

TEST_F(WindowFitTest, ContourDialogOnEveryPage) {
    Square();
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    bool ran = false;
    WhenModal<ContourDialog>([&](ContourDialog* d) {
        ran = true;
        ExpectFits(d, "contour-start");
        // The first choice a user makes shows at the opening size.
        EXPECT_TRUE(InView(d->findChild<QWidget*>("optGeomSrc_1")));
        Enter(d, "txtopinput_0", "0.5");
        Enter(d, "txtopinput_1", "0.1");
        Enter(d, "txtTdia", "0.25");
        Click(d, "optGeomSrc_1");
        ExpectFits(d, "contour-local-select");
        Click(d, "butCLlockselection");
        // What appears below the fold is scrolled into sight.
        Pump(50);
        EXPECT_TRUE(InView(d->findChild<QWidget*>("optFeatSel_0")));
        Enter(d, "txtTspeed", "1200");  // a value of the user's: its "Calc" shows
        // The features stand still while their pages change.
        auto* tabsButton = d->findChild<QWidget*>("optFeatSel_1");
        const QPoint tabsAt = tabsButton->mapTo(d, QPoint());
        Click(d, "optFeatSel_0");
        Pump(50);
        EXPECT_TRUE(InView(d->findChild<QWidget*>("chkCLactiveramp")));
        EXPECT_EQ(tabsButton->mapTo(d, QPoint()), tabsAt);
        Click(d, "chkCLactiveramp");
        ExpectFits(d, "contour-ramping");
        Click(d, "optFeatSel_1");
        Pump(50);
        EXPECT_TRUE(InView(d->findChild<QWidget*>("txtCLnrtabs")));
        EXPECT_EQ(tabsButton->mapTo(d, QPoint()), tabsAt);
        Click(d, "chkCLactivetabs");
        Enter(d, "txtCLnrtabs", "2");
        Pump(50);
        EXPECT_TRUE(InView(d->findChild<QWidget*>("tabsposition")));
        EXPECT_EQ(tabsButton->mapTo(d, QPoint()), tabsAt);
        ExpectFits(d, "contour-tabs");
        for (int page : {2, 3}) {
            d->Model().ShowFeaturePage(page);
            d->Show();
            ExpectFits(d, "contour-page" + std::to_string(page));
        }
    });
    Click(w.get(), "butSelOp_2");
    EXPECT_TRUE(ran);
}

TEST_F(WindowFitTest, Assistants) {
    Square();
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    for (int op : {opThreadMill, opGearCut, opTapHead, opSpline}) {
        bool ran = false;
        WhenModal<QDialog>([&](QDialog* d) {
            ran = true;
            ExpectFits(d, "assistant-" + std::to_string(op));
            // A speed of the user's shows the "Calc" buttons beside the labels.
            if (auto* speed = d->findChild<QLineEdit*>("txtTspeed"); speed && speed->isVisible()) {
                Enter(d, "txtTdia", "0.25");
                Enter(d, "txtTspeed", "1200");
                Enter(d, "txtTfeed", "12");
                ExpectFits(d, "assistant-calc-" + std::to_string(op));
            }
        });
        w->OperationPanel()->SelectOperation(op);
        EXPECT_TRUE(ran) << op;
    }
}

TEST_F(WindowFitTest, MenuWindows) {
    // Each modal window of a menu entry, on every page it has.
    for (const char* entry : {"m_settings", "m_tool", "m_mat", "m_shape"}) {
        bool ran = false;
        WhenModal<QDialog>([&](QDialog* d) {
            ran = true;
            if (auto* pages = d->findChild<QTabWidget*>()) {
                for (int i = 0; i < pages->count(); ++i) {
                    pages->setCurrentIndex(i);
                    ExpectFits(d, std::string(entry) + "-" + std::to_string(i));
                }
            } else {
                ExpectFits(d, entry);
            }
        });
        w->MenuAction(entry)->trigger();
        EXPECT_TRUE(ran) << entry;
    }
    // The modeless ones.
    w->MenuAction("m_about")->trigger();
    ASSERT_NE(w->About(), nullptr);
    ExpectFits(w->About(), "m_about");
    w->About()->close();
    // Help: the window of topics.
    w->SetHelpFolder(MORV_HELP_DIR);
    w->MenuAction("m_contents")->trigger();
    HelpWindow* help = w->HelpViewer();
    ASSERT_NE(help, nullptr);
    ExpectFits(help, "help");
    help->close();
}

TEST_F(WindowFitTest, ToolWindows) {
    ToolEditWindow add(ToolEditWindow::Mode::Add, ToolLib, box, {}, w.get());
    add.show();
    ExpectFits(&add, "tool-add");
    add.close();
    bool ran = false;
    WhenModal<QDialog>([&](QDialog* d) {
        ran = true;
        ExpectFits(d, "tool-zero");
    });
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    Square();
    w->OperationPanel()->SelectOperation(0);
    Click(w.get(), "butToolUnit");
    EXPECT_TRUE(ran);
}

TEST_F(WindowFitTest, QueueAndOutputWindows) {
    Square();
    DupWindow dup(w->Choices().opType, w->Choices().pathShape, w.get());
    dup.show();
    ExpectFits(&dup, "queue-dup");
    dup.close();
    PathQueue* q = w->PathPanel();
    QueueEntryWindow entry(q->Queue(), *q, box, w.get());
    entry.ShowEntry();
    entry.show();
    ExpectFits(&entry, "queue-entry");
    entry.close();
    GcodeWindow gcode(q->Output().Program(), q->Output(), w.get());
    gcode.show();
    ExpectFits(&gcode, "gcode");
    gcode.close();
    BackPlotWindow plot("G0 X0 Y0 Z1\nG1 X1 F10\n", settings, w.get());
    plot.show();
    ExpectFits(&plot, "backplot");
    plot.close();
    QtFileDialog files(w.get());
    DxfExportWindow dxf(settings, files, box, w->Choices().slot, [](int) {}, w.get());
    dxf.show();
    ExpectFits(&dxf, "dxf-export");
    dxf.close();
}

TEST_F(WindowFitTest, WizardWindows) {
    WizardEnv env;
    env.folder = MORV_WIZARDS;
    env.box = &box;
    WizardSelectionDialog select(env, w.get());
    select.show();
    ExpectFits(&select, "wizard-selection");
    for (const std::filesystem::directory_entry& f : std::filesystem::directory_iterator(MORV_WIZARDS)) {
        if (f.path().extension() != ".mvz") continue;
        WizardDetailDialog detail(env, f.path().filename().string(), w.get());
        detail.show();
        ExpectFits(&detail, "wizard-" + f.path().stem().string());
        detail.close();
    }
    select.close();
}

}  // namespace
