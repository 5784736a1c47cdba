/*
 * Opens real main windows over an in-memory settings store and a scripted message box, then checks
 * what they draw, what they store and how they react to input. A test saves its settings first,
 * because the window takes up its colours and options as it opens, and then works on the pages,
 * the view or the global shape slots and groups. Drawing is checked by reading pixels back from a
 * grabbed frame, with drawing points converted through the view's current edges. Slots, groups and
 * the project-changed flag are globals, so a test sets those it relies on.
 */
#include "mainwin/qt/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTabWidget>
#include <QWheelEvent>

#include "core/globals.h"
#include "core/settings.h"
#include "gui_support.h"
#include "ops/qt/constraint_page.h"
#include "platform/clock.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "view/qt/main_view_widget.h"
#include "view/view_math.h"
#include "view/view_state.h"
#include "view/view_fixtures.h"
#include "view/display_lists.h"
#include "sdl/process_cad.h"
#include "core/project_file.h"

using namespace morv;
using namespace morv::test;

namespace {

// Records what clicks and rectangles ask of the group.
struct RecordingGroupActions : IViewActions {
    // Hands n back through both references as well, so the caller sees the clicked element as
    // first and last of the selection.
    void ToggleSelect(int32_t n, int32_t& last, int32_t& first) override {
        toggled.push_back(n);
        last = first = n;
    }
    void SetOrder(int32_t) override {}
    void SetClosedChainFirstElement(int32_t) override {}
    // Keeps the corners in the order they arrive; the rectangle test relies on c1 being the upper
    // left one.
    void MarqueeSelect(const Point3& a, const Point3& b) override {
        ++marquees;
        c1 = a;
        c2 = b;
    }
    void UpdateGroupShape(int) override {}
    void PlotGroup(int) override {}
    void ShowScaleButton(bool) override {}
    std::vector<int32_t> toggled;
    int marquees = 0;
    Point3 c1, c2;
};

// The window belongs to the test body, not to the fixture, so it is destroyed before the settings
// and the message box it works with.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetupReg(settings, "/tmp/Morv.tap");
    }
    // A window shown with its first frames drawn.
    std::unique_ptr<MainWindow> Open() {
        auto w = std::make_unique<MainWindow>(settings, box);
        w->show();
        // The OpenGL context is created only while events are processed, so showing the window is
        // not enough.
        WaitFor([&] { return w->View()->isValid(); });
        EXPECT_TRUE(w->View()->isValid()) << "no OpenGL context";
        // Grabbing draws a frame at once, so the edges PixelOf reads belong to a finished frame.
        w->View()->grabFramebuffer();
        return w;
    }
    // Pixel of a drawing point in the last frame.
    static QPoint PixelOf(MainViewWidget* v, double x, double y) {
        // Scales the point linearly between the view's edges. With left -10, right 10 and a width
        // of 400, x = 5 gives 15 / 20 * 400 = 300. Rows count downwards, so y is measured from the
        // top edge. The result is cut to whole pixels, which is why line checks go through Near.
        const ViewState& shown = v->State();
        const double px = (x - shown.left) / (shown.right - shown.left) * v->width();
        const double py = (shown.top - y) / (shown.top - shown.bottom) * v->height();
        return QPoint(static_cast<int>(px), static_cast<int>(py));
    }
    // The event is handled before this returns, so a test can check the outcome on its next line.
    // The button is the one that changed, the buttons those held afterwards: a release passes
    // NoButton there, a drag passes NoButton first and LeftButton second.
    static void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // Whether the colour appears within a pixel of p.
    static bool Near(const QImage& img, QPoint p, QColor c) {
        // Searches a 3 by 3 block for the exact colour, as rounding may put a thin line one pixel
        // beside the computed point.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (img.pixelColor(p.x() + dx, p.y() + dy) == c) return true;
        return false;
    }
    MemorySettingsStore settings;
    ScriptedMessageBox box;
};

}  // namespace

TEST_F(MainWindowTest, OpensWithItsPagesOnTheShapePageClearedToTheBackgroundColour) {
    // Colours are stored as one number with red in the lowest byte: 30 is red, 60 green and 90
    // blue.
    settings.SaveSetting("Color", "SDA", std::to_string(30 + 60 * 256 + 90 * 65536));
    settings.SaveSetting("Options", "ShowAxis", "True");
    auto w = Open();
    ASSERT_EQ(w->Tabs()->count(), 3);
    EXPECT_EQ(w->Tabs()->tabText(0), "Path");
    EXPECT_EQ(w->Tabs()->tabText(1), "Constraint");
    EXPECT_EQ(w->Tabs()->tabText(2), "Shape");
    EXPECT_EQ(w->Tabs()->currentIndex(), 2);
    EXPECT_TRUE(w->View()->RenderingActive());
    EXPECT_TRUE(w->MainView().axis);
    EXPECT_FALSE(w->MainView().grid);
    EXPECT_TRUE(w->ToolButton("axis")->isChecked());
    QImage img = w->View()->grabFramebuffer();
    // A point a quarter in from the corner keeps clear of the middle, as the axes are switched on
    // here.
    QColor c = img.pixelColor(img.width() / 4, img.height() / 4);
    EXPECT_EQ(c, QColor(30, 60, 90));
    EXPECT_TRUE(w->close());
}

TEST_F(MainWindowTest, TheConstraintPageShowsTheActiveValuesWhenItsTabOpens) {
    settings.SaveSetting("Options", "Metric", "True");
    auto w = Open();
    ConstraintPage* page = w->Constraint();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->parentWidget(), w->PageArea(MainWindow::pgConstraint));
    EXPECT_EQ(page->UnitsText(), "Metric");
    EXPECT_EQ(settings.GetSetting("Constraint", "SafeZ"), "20");  // active keys written at start
    // Changed behind the page's back while another tab is in front: the new value can only appear
    // if opening the tab reads the settings again.
    settings.SaveSetting("Constraint", "SafeZ", "7.5");
    w->Tabs()->setCurrentIndex(MainWindow::pgConstraint);
    auto* safeZ = page->findChild<QLineEdit*>("txtSafeZ");
    ASSERT_NE(safeZ, nullptr);
    EXPECT_EQ(safeZ->text(), "7.5");
    EXPECT_TRUE(w->close());
}

TEST_F(MainWindowTest, DrawsASlotBuiltFromAShapeProgramInTheDrawingColour) {
    settings.SaveSetting("Color", "Draw", std::to_string(0x00FF00));  // green
    auto w = Open();
    ShapeSlots[0].display = true;
    // D10 draws a line from the origin straight up to y = 10, so (0, 5) lies on it and (2, 5)
    // beside it on the black background.
    ASSERT_EQ(ProcessCAD("D10", 0, w->ShapeHooks()), 0);
    EXPECT_EQ(w->StatusText(), "Shape OK, enter a command...");
    EXPECT_EQ(ShapeSlots[0].maxy, 10);
    QImage img = w->View()->grabFramebuffer();
    EXPECT_TRUE(Near(img, PixelOf(w->View(), 0, 5), QColor(0, 255, 0)));
    EXPECT_EQ(img.pixelColor(PixelOf(w->View(), 2, 5)), QColor(0, 0, 0));
    // The heading indicator stands at the end, in its own colour.
    const Rgb head = LongToRGB(ColHead);
    EXPECT_TRUE(
        Near(img, PixelOf(w->View(), 0, 10 + w->MainView().scale / 44),
             QColor::fromRgbF(static_cast<float>(head.r), static_cast<float>(head.g), static_cast<float>(head.b))));
    EXPECT_TRUE(w->close());
}

TEST_F(MainWindowTest, AClickPicksAnElementThroughOpenGLAndARectangleSelectsWhatItEncloses) {
    auto w = Open();
    RecordingGroupActions actions;
    w->SetGroupActions(&actions);
    // Elements are numbered through all chains: the line at y = 0 is 1 and the line at y = 5 is 2,
    // so the click at (3, 5) must report 2.
    Cgrp = {GroupChain{}, GroupChain{}};
    Cgrp[0].elements = {Line(-10, 0, 10, 0)};
    Cgrp[1].elements = {Line(-10, 5, 10, 5)};
    ShapeSlots[0].display = true;
    ShapeSlots[0].source = ssCAD;
    w->View()->PlotGroupNow(0);
    w->View()->Navigator().PickEnabled = true;
    w->View()->grabFramebuffer();
    MainViewWidget* v = w->View();

    Mouse(v, QEvent::MouseButtonPress, PixelOf(v, 3, 5), Qt::LeftButton, Qt::LeftButton);
    Mouse(v, QEvent::MouseButtonRelease, PixelOf(v, 3, 5), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(actions.toggled, (std::vector<int32_t>{2}));
    EXPECT_TRUE(v->Navigator().PickHit);

    // Empty space, then a drag around the lower line.
    Mouse(v, QEvent::MouseButtonPress, PixelOf(v, -12, 2), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(v->Navigator().PickHit);
    Mouse(v, QEvent::MouseMove, PixelOf(v, 12, -2), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(v->State().marquee.active);
    Mouse(v, QEvent::MouseButtonRelease, PixelOf(v, 12, -2), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(actions.toggled.size(), 1u);
    ASSERT_EQ(actions.marquees, 1);
    EXPECT_LT(actions.c1.x, -10);
    EXPECT_GT(actions.c1.y, 0);
    EXPECT_GT(actions.c2.x, 10);
    EXPECT_LT(actions.c2.y, 0);
    // The rectangle stays below y = 5, so the upper line is not enclosed.
    EXPECT_LT(actions.c1.y, 5);
    // The group operations themselves select the element clicked.
    w->SetGroupActions(nullptr);
    Mouse(v, QEvent::MouseButtonPress, PixelOf(v, -3, 0), Qt::LeftButton, Qt::LeftButton);
    Mouse(v, QEvent::MouseButtonRelease, PixelOf(v, -3, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(Cgrp[0].elements[0].selected);
    EXPECT_FALSE(Cgrp[1].elements[0].selected);
    EXPECT_EQ(ShapeSlots[0].selminx, -10);  // drawn again with the selection
    // Selecting alone does not count as a change to the project, unlike the click in Order mode
    // below.
    EXPECT_FALSE(ProjectChanged);
    // In Order mode a click changes the cut order: the project has changed.
    w->Choices().drawingMode = dmOrder;
    Mouse(v, QEvent::MouseButtonPress, PixelOf(v, 3, 5), Qt::LeftButton, Qt::LeftButton);
    Mouse(v, QEvent::MouseButtonRelease, PixelOf(v, 3, 5), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(ProjectChanged);
    EXPECT_EQ(w->windowTitle().toStdString(), ProjectCaption());
    // The flag is a global, and with it set the close below would ask about unsaved work.
    ProjectChanged = false;
    EXPECT_TRUE(w->close());
}

TEST_F(MainWindowTest, TheWheelZoomsAboutTheCursor) {
    auto w = Open();
    MainViewWidget* v = w->View();
    // Away from the centre on both axes, so that a zoom about the middle of the view would move
    // the point under the cursor.
    const QPoint at(v->width() / 4, v->height() / 3);
    const ViewState& shown = v->State();
    // A copy is needed, because shown refers to the live state and changes with the zoom.
    const ViewEdges before{shown.left, shown.right, shown.bottom, shown.top};
    const Point3 p0 = PixelToDrawing(at.x(), at.y(), v->width(), v->height(), before);
    const double scale0 = shown.scale;
    // An angle of -120 is one wheel notch towards the user and multiplies the scale by 0.98, so 4
    // would become 3.92.
    QWheelEvent e(QPointF(at), v->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(v, &e);
    v->grabFramebuffer();
    EXPECT_DOUBLE_EQ(shown.scale, scale0 * 0.98);
    // Zooming by hand ends automatic scaling, and the tool button has to follow.
    EXPECT_FALSE(shown.autoScale);
    EXPECT_FALSE(w->ToolButton("scale")->isChecked());
    const Point3 p1 =
        PixelToDrawing(at.x(), at.y(), v->width(), v->height(), {shown.left, shown.right, shown.bottom, shown.top});
    EXPECT_NEAR(p1.x, p0.x, 1e-9);
    EXPECT_NEAR(p1.y, p0.y, 1e-9);
    EXPECT_TRUE(w->close());
}

TEST_F(MainWindowTest, ClosingOverUnsavedWorkAsksAndStoresThePlacement) {
    settings.SaveSetting("Setup", "Top", "1500");
    settings.SaveSetting("Setup", "Left", "3000");
    auto w = Open();
    ProjectChanged = true;
    box.answers = {mb::No};
    // Answering No refuses the close, so the window stays open and its view must go on drawing.
    EXPECT_FALSE(w->close());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Unsaved work");
    // The second button, No, is the default, so a hasty Enter does not throw the work away.
    EXPECT_EQ(box.shown[0].style, mb::YesNo | mb::Question | mb::DefaultButton2);
    EXPECT_TRUE(w->View()->RenderingActive());
    w->resize(900, 700);
    // Lets the resize reach the window before its size is stored.
    Pump(50);
    box.answers = {mb::Yes};
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(w->View()->RenderingActive());
    // Sizes are stored at 15 units a pixel: 900 pixels become 13500 and 700 become 10500.
    EXPECT_EQ(settings.GetSetting("Setup", "Width"), std::to_string(900 * 15));
    EXPECT_EQ(settings.GetSetting("Setup", "Height"), std::to_string(700 * 15));
    EXPECT_EQ(settings.GetSetting("Setup", "WindowState"), "0");
}

// A long material name is shortened on its option: the window keeps its
// width, and a window larger than the screen is stored fitted to it, so the
// next start opens on the screen.
TEST_F(MainWindowTest, LongTextsNeitherWidenTheWindowNorAreStoredInItsSize) {
    settings.SaveSetting("Material", "Mat0Desc", std::string(500, 'M'));
    auto w = Open();
    const QRect screen = w->screen()->availableGeometry();
    EXPECT_LE(w->width(), screen.width());
    // The minimum width counts too: a layout that made room for 500 letters would force the window
    // wider than the screen.
    EXPECT_LE(w->minimumWidth(), screen.width());
    auto* material = w->findChild<QAbstractButton*>("radMat_0");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->toolTip().toStdString(), std::string(500, 'M'));
    w->resize(screen.width() * 3, screen.height() * 2);
    Pump(50);
    EXPECT_TRUE(w->close());
    EXPECT_LE(std::stoi(settings.GetSetting("Setup", "Width")), screen.width() * 15);
    EXPECT_LE(std::stoi(settings.GetSetting("Setup", "Height")), screen.height() * 15);
}

TEST_F(MainWindowTest, FlashingLeavesTheWindowResponsiveAndANewerMessageStanding) {
    auto w = Open();
    // Time passes only through Advance, so the flashing can be stopped at a chosen moment without
    // waiting.
    ManualTimers timers;
    w->SetFlashTimers(timers);
    w->SetMessage("Tool diameter missing");
    w->FlashCaption();  // returns at once
    timers.Advance(200);
    EXPECT_TRUE(w->Flashing());
    w->SetMessage("Newer message");
    // Together with the first 200 this makes 1400, by which time the flashing is over. Its end
    // must not bring the old message back.
    timers.Advance(1200);
    EXPECT_FALSE(w->Flashing());
    EXPECT_TRUE(timers.Idle());
    EXPECT_EQ(w->Message(), "Newer message");
    w->SetStatusText("Shape OK, enter a command...");
    w->FlashStatusCaption();
    EXPECT_TRUE(w->Flashing());
    timers.Advance(1400);
    EXPECT_FALSE(w->Flashing());
    EXPECT_TRUE(timers.Idle());    EXPECT_EQ(w->StatusText(), "Shape OK, enter a command...");
    EXPECT_TRUE(w->close());
}

TEST_F(MainWindowTest, AViewThatGetsANewContextBuildsItsListsAgain) {
    settings.SaveSetting("Color", "Draw", std::to_string(0x0000FF));  // red
    auto w = Open();
    ShapeSlots[0].display = true;
    ASSERT_EQ(ProcessCAD("D10", 0, w->ShapeHooks()), 0);
    EXPECT_TRUE(w->CheckViewContext());
    // Moving the view into another window gives it a new context.
    MainViewWidget* v = w->View();
    // Display lists belong to the context they were built in, so the slot's line shows here only
    // if the lists are built anew.
    QWidget other;
    other.resize(640, 480);
    v->setParent(&other);
    v->resize(640, 480);
    other.show();
    WaitFor([&] { return v->isValid(); });
    QImage img = v->grabFramebuffer();
    EXPECT_TRUE(Near(img, PixelOf(v, 0, 5), QColor(255, 0, 0)));
    // A Qt parent deletes its children, and other is destroyed before w. The view has to go back
    // first, or it would be deleted with other.
    v->setParent(w.get());
    w->close();
}

TEST_F(MainWindowTest, AModalViewStopsTheMainViewsDrawingUntilItCloses) {
    auto w = Open();
    w->SuspendView();
    EXPECT_FALSE(w->View()->RenderingActive());
    ShapeSlots[0].display = true;
    // The chain is set directly, without building the slot, so its extent can only come from the
    // rebuild in ResumeView.
    ShapeSlots[0].chain = {Line(0, 0, 0, 10)};
    w->ResumeView();
    EXPECT_TRUE(w->View()->RenderingActive());
    EXPECT_EQ(ShapeSlots[0].maxy, 10);  // the current slot was built again
    EXPECT_TRUE(w->close());
}
