// The main window as a new user meets it: default settings, a new job, a
// shape typed, the pages visited, a project opened.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QFontMetrics>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cmath>
#include <map>

#include "core/globals.h"
#include "core/project_file.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "gui_support.h"
#include "layout_check.h"
#include "mainwin/qt/app_setup.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/shape_page_widget.h"
#include "mainwin/qt/single_instance.h"
#include "mainwin/qt/path_queue.h"
#include "ops/qt/queue_frame.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "view/display_lists.h"
#include "view/qt/main_view_widget.h"
#include "view/view_state.h"

using namespace morv;
using namespace morv::test;

namespace {

class FirstUseTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetupReg(settings, "/tmp/Morv.tap");  // every default, as at a first start
        w = std::make_unique<MainWindow>(settings, box);
        w->show();
        WaitFor([&] { return w->View()->isValid(); });
        w->NewProject();
        page = w->ShapePanel();
    }
    void TearDown() override {
        ProjectChanged = false;
        w->close();
        w.reset();
    }
    // Types a program into the shape box, key by key, and lets it build.
    void Type(const QString& text) {
        for (QChar c : text) {
            const int key = c.toUpper().unicode();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(page->TextBox(), &press);
            QApplication::sendEvent(page->TextBox(), &release);
        }
        WaitFor([&] { return !page->Timer().isActive(); });
        QApplication::processEvents();
    }
    // Whether the view's last frame shows the drawing colour near a point.
    bool Drawn(double x, double y) {
        MainViewWidget* v = w->View();
        const QImage img = v->grabFramebuffer();
        const ViewState& shown = v->State();
        const int px = static_cast<int>((x - shown.left) / (shown.right - shown.left) * v->width());
        const int py = static_cast<int>((shown.top - y) / (shown.top - shown.bottom) * v->height());
        const Rgb c = LongToRGB(ColDraw);
        const QColor draw = QColor::fromRgbF(static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (img.pixelColor(px + dx, py + dy) == draw) return true;
        return false;
    }
    template <class T>
    T* Child(const char* name) {
        T* c = w->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    MemorySettingsStore settings;
    ScriptedMessageBox box;
    std::unique_ptr<MainWindow> w;
    ShapePage* page = nullptr;
};

// A square whose left side runs from (0, 0) to (0, 10).
const QString kSquare = "D10 H90 D10 H90 D10 H90 D10";

TEST_F(FirstUseTest, TheFirstShapeTypedIsDrawnAndStaysDrawnAfterAPanelIsCancelled) {
    EXPECT_TRUE(ShapeSlots[0].display) << "the current slot is shown after New";
    Type(kSquare);
    EXPECT_EQ(ShapeSlots[0].nclosed, 1);
    EXPECT_TRUE(Drawn(0, 5)) << "drawn as soon as it builds";

    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    QApplication::processEvents();
    EXPECT_TRUE(Drawn(0, 5)) << "the slot chosen for an operation";
    Child<QPushButton>("butSelOp_1")->click();  // an operation panel opens
    QApplication::processEvents();
    Child<QPushButton>("butCanOP")->click();
    QApplication::processEvents();
    EXPECT_TRUE(Drawn(0, 5)) << "Cancel shows what was shown before";
}

TEST_F(FirstUseTest, TheViewIsNotDrawnAgainWhileNothingChanges) {
    Type(kSquare);
    const int before = w->View()->FrameCount();
    // Wall-clock by nature: the old view drew every 33 ms, 30 frames here.
    Pump(1000);
    EXPECT_EQ(w->View()->FrameCount(), before);
    // A change is drawn.
    w->ToolButton("grid")->trigger();
    WaitFor([&] { return w->View()->FrameCount() > before; });
    EXPECT_GT(w->View()->FrameCount(), before);
}

// Relative luminance contrast of two colours (1 to 21).
double Contrast(const QColor& a, const QColor& b) {
    auto lum = [](const QColor& c) {
        auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
    };
    const double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(FirstUseTest, TheFlashedMessageStaysReadableAndTheShapesStatusStaysOnItsPage) {
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    Child<QPushButton>("butSelOp_1")->click();
    auto* msg = Child<QLabel>("MsgPath");
    const QString text = msg->text();
    ASSERT_FALSE(text.isEmpty());
    w->FlashCaption();
    int alertFrames = 0;
    QElapsedTimer t;
    t.start();
    while (w->Flashing() && t.elapsed() < 5000) {
        EXPECT_EQ(msg->text(), text) << "the text never goes";
        // Two colours make the label while it flashes: its text must stand
        // out from its ground.
        const QImage img = msg->grab().toImage();
        std::map<QRgb, int> counts;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) ++counts[img.pixel(x, y)];
        QRgb ground = 0;
        int most = 0;
        for (auto [c, n] : counts)
            if (n > most) most = n, ground = c;
        if (QColor(ground).red() > 100 && QColor(ground).green() < 50) {
            ++alertFrames;
            double best = 0;
            for (auto [c, n] : counts)
                if (n > 20) best = std::max(best, Contrast(QColor(c), QColor(ground)));
            EXPECT_GE(best, 4.5) << "text on the warning colour";
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_FALSE(w->Flashing());
    EXPECT_GT(alertFrames, 0);
    EXPECT_EQ(msg->text(), text);

    // A shape error belongs to the Shape page.
    Child<QPushButton>("butCanOP")->click();
    w->Tabs()->setCurrentIndex(MainWindow::pgShape);
    Type("D10 Q");
    const std::string error = w->StatusText();
    ASSERT_NE(error, "Shape OK, enter a command...");
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    EXPECT_EQ(w->StatusText(), "");
    w->Tabs()->setCurrentIndex(MainWindow::pgConstraint);
    EXPECT_EQ(w->StatusText(), "");
    w->Tabs()->setCurrentIndex(MainWindow::pgShape);
    EXPECT_EQ(w->StatusText(), error);
    // The status bar's own flash gives its text back.
    w->FlashStatusCaption();
    WaitFor([&] { return !w->Flashing(); });
    EXPECT_EQ(w->StatusText(), error);
}

TEST_F(FirstUseTest, EveryPageFitsTheWindowAtItsDefaultSize) {
    // The size the settings give a new user, laid out for the screen: wider
    // (up to 1280 pixels) so that the status bar's messages read whole, and
    // never smaller than the stored size, as the screen allows, nor than
    // the window's minimum.
    const QSize stored(std::stoi(settings.GetSetting("Setup", "Width")) / 15,
                       std::stoi(settings.GetSetting("Setup", "Height")) / 15);
    const QRect screen = w->screen()->availableGeometry();
    EXPECT_GE(w->width(), std::min(1280, screen.width() - 100));
    EXPECT_GE(w->height(), std::min(stored.height(), screen.height() - 100));
    EXPECT_GE(w->width(), w->minimumWidth());
    EXPECT_GE(w->height(), w->minimumHeight());
    EXPECT_GE(w->minimumWidth(), 673);
    EXPECT_GE(w->minimumHeight(), 500);
    const QSize defaultSize = w->size();
    Type(kSquare);  // every operation button enabled
    // A page or panel wider than the window widens it, within the screen,
    // so that nothing is left to scroll to sideways; it never shrinks.
    auto check = [&](const std::string& what) {
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(w->height(), defaultSize.height()) << what;
        EXPECT_GE(w->width(), defaultSize.width()) << what;
        EXPECT_LE(w->frameGeometry().right(), w->screen()->availableGeometry().right()) << what;
        if (auto* page = qobject_cast<QScrollArea*>(w->Tabs()->currentWidget())) {
            EXPECT_FALSE(page->horizontalScrollBar()->isVisible()) << what << ": the page scrolls sideways";
        }
        for (const std::string& c : LayoutCheck(w.get()).Problems(false)) ADD_FAILURE() << what << ": " << c;
    };
    for (int p : {MainWindow::pgShape, MainWindow::pgConstraint, MainWindow::pgPath}) {
        w->Tabs()->setCurrentIndex(p);
        check("page " + w->Tabs()->tabText(p).toStdString());
    }
    for (int op = 0; op < kOpTypeCount; ++op) {
        auto* b = w->findChild<QPushButton*>(QString("butSelOp_%1").arg(op));
        if (!b || !b->isVisible() || !b->isEnabled()) continue;
        // An operation with a window of its own opens it modally: close it.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
        });
        closer.start(20);
        b->click();
        closer.stop();
        QApplication::processEvents();
        if (auto* cancel = w->findChild<QPushButton*>("butCanOP"); cancel && cancel->isVisible()) {
            check("operation " + b->text().toStdString());
            cancel->click();
        }
    }
    // At the smallest size too.
    w->resize(w->minimumSize());
    QApplication::processEvents();
    for (int p : {MainWindow::pgShape, MainWindow::pgConstraint, MainWindow::pgPath}) {
        w->Tabs()->setCurrentIndex(p);
        QApplication::processEvents();
        for (const std::string& c : LayoutCheck(w.get()).Problems(false)) ADD_FAILURE() << "smallest, page " << p << ": " << c;
    }
}

}  // namespace

// Opening a project: its lowest slot that holds a valid shape becomes the
// current one and the only one shown, and the queue's last entry is shown
// with its buttons on.
TEST(FirstUseProject, OpeningAProjectChoosesItsSlotAndShowsItsLastEntry) {
    QTemporaryDir dir;
    const QString project = dir.filePath("job.mvj");
    std::array<ShapeSlot, kUserSlotCount> saved;
    saved[1].sdltext = "D10 Q";  // does not build
    saved[3].sdltext = "D10 H90 D10 H90 D10 H90 D10";
    saved[5].sdltext = "D20";
    for (ShapeSlot& s : saved) s.display = true;
    std::vector<MQEntry> entries(2);
    entries[0].selop = 0;
    entries[0].pshape = 3;
    entries[1].selop = 0;
    entries[1].pshape = 5;
    QFile f(project);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(ProjectFileText(saved, entries)));
    f.close();

    AppPaths paths{dir.path().toStdString(), dir.path().toStdString(), dir.path().toStdString()};
    MemorySettingsStore settings;
    ScriptedMessageBox box;
    SingleInstance one(QString("morv-test-%1-open").arg(QCoreApplication::applicationPid()));
    StartupOptions options;
    options.args = {project.toStdString()};
    auto window = StartMorv(paths, settings, box, one, options);
    ASSERT_TRUE(window);
    for (const auto& m : box.shown) ADD_FAILURE() << m.title << ": " << m.text;
    EXPECT_EQ(window->Choices().slot, 3);
    for (int s = 0; s < kUserSlotCount; ++s) EXPECT_EQ(ShapeSlots[s].display, s == 3) << "slot " << s;
    EXPECT_EQ(window->ShapePanel()->ShapeText(), saved[3].sdltext);
    EXPECT_NE(window->ShapePanel()->SlotButton(3)->styleSheet(), window->ShapePanel()->SlotButton(7)->styleSheet())
        << "slot 3 is the one selected";

    QueueFrame* queue = window->PathPanel()->Frame();
    EXPECT_EQ(queue->List()->currentRow(), 1);
    for (const char* b : {"butMQEdit", "butMQDel", "butMQView", "butMQup"})
        EXPECT_TRUE(queue->QueueButton(b)->isEnabled()) << b;
    window->close();
    ErrH.SetMessageBox(nullptr);
}
