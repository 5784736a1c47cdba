// Large work in the windows, at two sizes each: a drawing whose every line
// lies on a layer of its own lists all its layers in the import filter (the
// list filled item by item took quadratic time: 15.6 s for 200,000 layers),
// the back plot of a program of small arcs opens and draws them (arcs
// divided a degree a vertex made 150,000 arcs of 0.4 mm more points than
// the window draws), and a long program goes into the G-code window in
// pieces, with its progress, and can be stopped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QImage>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/globals.h"
#include "core/settings.h"
#include "dxf/dxf_model.h"
#include "core/queue_list.h"
#include "gui_support.h"
#include "main_window_fixture.h"
#include "mainwin/qt/drawing_panel.h"
#include "mainwin/qt/gcode_window.h"
#include "mainwin/qt/path_queue.h"
#include "ops/qt/queue_frame.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/shape_page_widget.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "view/qt/backplot_window.h"
#include "view/qt/main_view_widget.h"

namespace morv {
namespace {

namespace fs = std::filesystem;

// An R12 drawing of n LINEs, line k on layer `prefix`k.
void WriteLayeredLines(const fs::path& path, std::size_t n, const char* prefix) {
    std::string s = "0\nSECTION\n2\nENTITIES\n";
    s.reserve(n * 72);
    char buf[160];
    for (std::size_t k = 0; k < n; ++k) {
        std::snprintf(buf, sizeof buf, "0\nLINE\n8\n%s%zu\n10\n%zu\n20\n%zu\n11\n%zu.5\n21\n%zu\n", prefix, k, k % 500,
                      k / 500, k % 500, k / 500);
        s += buf;
    }
    s += "0\nENDSEC\n0\nEOF\n";
    std::ofstream(path, std::ios::binary) << s;
}

class LargeWorkGui : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("morv-large-work-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        ResetViewColours();
        ResetProjectState();
        ResetDxfState();
        SetupReg(settings_, (dir_ / "program.tap").string());
    }
    void TearDown() override {
        ResetProjectState();
        ResetDxfState();
        fs::remove_all(dir_);
    }
    fs::path dir_;
    MemorySettingsStore settings_;
};

TEST_P(LargeWorkGui, EveryLayerIsListedAndANewDrawingsLayersReplaceTheOld) {
    const std::size_t n = GetParam();
    WriteLayeredLines(dir_ / "a.dxf", n, "A");
    WriteLayeredLines(dir_ / "b.dxf", n, "B");
    ScriptedMessageBox box;
    auto w = std::make_unique<MainWindow>(settings_, box);
    w->show();
    test::WaitFor([&] { return w->View()->isValid(); });

    w->OpenDXFfile((dir_ / "a.dxf").string());
    DrawingPanel* panel = w->ShapePanel()->Drawing();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(box.shown.empty()) << box.shown.front().text;
    auto* list = panel->findChild<QListView*>("listDXFlayer");
    ASSERT_NE(list, nullptr);
    QAbstractItemModel* layers = list->model();
    ASSERT_EQ(static_cast<std::size_t>(layers->rowCount()), n);
    const QModelIndex last = layers->index(static_cast<int>(n) - 1, 0);
    EXPECT_EQ(layers->data(layers->index(0, 0)).toString(), "A0");
    EXPECT_EQ(layers->data(last).toString(), QString("A%1").arg(n - 1));
    EXPECT_EQ(layers->data(last, Qt::CheckStateRole).toInt(), Qt::Checked);

    // Unticking the last layer's box takes its line out of the drawing.
    const int32_t before = w->MainView().maxElementId;
    ASSERT_TRUE(layers->setData(last, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(panel->Editor().layers.back().second);
    EXPECT_EQ(layers->data(last, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(w->MainView().maxElementId, before - 1);

    // Another drawing of as many layers shows its own names and ticks.
    panel->Restart();
    w->OpenDXFfile((dir_ / "b.dxf").string());
    ASSERT_EQ(static_cast<std::size_t>(layers->rowCount()), n);
    EXPECT_EQ(layers->data(layers->index(0, 0)).toString(), "B0");
    EXPECT_EQ(layers->data(last).toString(), QString("B%1").arg(n - 1));
    EXPECT_EQ(layers->data(last, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(box.shown.empty());

    ProjectChanged = false;
    w->close();
}

// A long program goes into the G-code window a piece of whole lines at a
// time, each piece reported, and comes out as it went in; told to stop, the
// window says it is not loaded.
TEST_P(LargeWorkGui, ALongProgramGoesIntoTheGcodeWindowInPiecesThatCanBeStopped) {
    const std::size_t n = 30000 + GetParam() / 2;  // lines: 1.8 and 5.8 MB
    std::string program;
    char line[96];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "G03 X%zu.1250 Y%zu.5000 I0.2000 J0.0000 (\xC3\xA9)\r\n", i % 1000, i / 1000);
        program += line;
    }
    ScriptedMessageBox box;
    auto w = std::make_unique<MainWindow>(settings_, box);
    std::vector<std::size_t> done;
    const auto record = [&](std::size_t at, std::size_t total) {
        EXPECT_EQ(total, program.size() - n);  // the CRs are not in the box
        done.push_back(at);
        return true;
    };
    {
        GcodeWindow window(program, w->PathPanel()->Output(), w.get(), record);
        EXPECT_TRUE(window.Loaded());
        EXPECT_EQ(window.Text(), program);
        ASSERT_GE(done.size(), std::max<std::size_t>(2, program.size() >> 20));
        EXPECT_EQ(done.back(), program.size() - n);
        EXPECT_FALSE(window.TextBox()->document()->isUndoAvailable());
    }
    int asked = 0;
    GcodeWindow stopped(program, w->PathPanel()->Output(), w.get(), [&](std::size_t, std::size_t) {
        return ++asked < 2;
    });
    EXPECT_FALSE(stopped.Loaded());
    EXPECT_EQ(asked, 2);
    ProjectChanged = false;
}

// Show G-Code of a program of over 4 MB (a contour of 200,000 elements): the
// progress dialog comes up while the window fills; Cancel there shows no
// window, and the next Show G-Code shows the whole program.
class LongProgramGui : public test::MainWindowFixture {
protected:
    void SetUp() override {
        Open("long-program-gui");
        GroupChain ring;
        constexpr int kElements = 200000;
        for (int i = 0; i < kElements; ++i) {
            const double a = 2 * 3.14159265358979 * i / kElements, b = 2 * 3.14159265358979 * (i + 1) / kElements;
            ChainElement e;
            e.cut = true;
            e.p1 = {10 * std::cos(a), -10 * std::sin(a), 0};
            e.p2 = i + 1 == kElements ? Point3{10, 0, 0} : Point3{10 * std::cos(b), -10 * std::sin(b), 0};
            e.isline = i % 2 == 0;
            if (!e.isline) e.sweep = 360.0 / kElements;
            ring.elements.push_back(e);
        }
        ring.closed = true;
        MQEntry& e = MQ[0];
        e.selected = true;
        e.selop = opContour;
        e.GeomSrc = true;
        e.grp = {ring};
        e.toolnr = 1;
        e.tooldia = 0.25;
        e.speed = 10000;
        e.feed = 30;
        e.Plunge = 10;
        e.depth = 0.1;
        e.CLnsteps = 1;
        e.CLstepsize = 0.1;
        MQList.lines.push_back({"Contour    S0 T1", true});
        w->PathPanel()->Queue().RebuildKeepMode();
    }
};

TEST_F(LongProgramGui, ShowGcodeShowsItsProgressAndCancelShowsNoWindow) {
    bool progressSeen = false, windowSeen = false;
    std::string shown;
    test::ModalScript cancel({[&](QWidget* m) {
        auto* wait = qobject_cast<QProgressDialog*>(m);
        if (auto* gcode = qobject_cast<GcodeWindow*>(m)) {
            windowSeen = true;
            gcode->CloseWindow();
            return true;
        }
        if (!wait) return false;
        progressSeen = true;
        wait->cancel();
        return true;
    }});
    w->PathPanel()->Frame()->QueueButton("butGcodeP")->click();
    EXPECT_TRUE(progressSeen);
    EXPECT_FALSE(windowSeen);
    EXPECT_TRUE(box.shown.empty());
    ASSERT_GT(w->PathPanel()->Output().Program().size(), std::size_t{4} << 20);

    test::ModalScript close({[&](QWidget* m) {
        auto* gcode = qobject_cast<GcodeWindow*>(m);
        if (!gcode) return false;
        shown = gcode->Text();
        gcode->CloseWindow();
        return true;
    }});
    w->PathPanel()->Frame()->QueueButton("butGcodeP")->click();
    EXPECT_TRUE(close.Done());
    EXPECT_EQ(shown + "\r\n", w->PathPanel()->Output().Program() + "\r\n");
    EXPECT_TRUE(box.shown.empty());
}

// A contour of n arcs of 0.4 mm, three quarters of a circle each, joined
// by lines.
std::string SmallArcs(std::size_t n) {
    std::string t = "G21 G17 G90 G91.1\nG0 X0 Y0 Z1\nG1 Z-1 F500\n";
    t.reserve(n * 48);
    char line[96];
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 1.2 * static_cast<double>(i % 1000), y = 1.2 * static_cast<double>(i / 1000);
        std::snprintf(line, sizeof line, "G1 X%.4f Y%.4f\nG3 X%.4f Y%.4f I0.2 J0\n", x, y, x + 0.2, y + 0.2);
        t += line;
    }
    return t + "M30\n";
}

TEST_P(LargeWorkGui, TheBackPlotOfAProgramOfSmallArcsOpensAndDrawsThem) {
    const std::size_t n = GetParam() * 3 / 4;  // 150,000 made 41 million vertices
    std::unique_ptr<BackPlotWindow> d;
    ASSERT_NO_THROW(d = std::make_unique<BackPlotWindow>(SmallArcs(n), settings_));
    const BackPlotProgram& p = d->Program();
    ASSERT_EQ(p.Moves().size(), 2 * n + 2);
    EXPECT_EQ(p.SkippedCount(), 0u);
    // Each arc of 270 degrees in 24 chords, within a thousandth of a millimetre.
    EXPECT_EQ(DrawnVertexCount(p), 2 * 2 + n * (2 + 26));
    d->show();
    test::WaitFor([&] { return d->Plot()->isValid() && d->Plot()->FrameCount() > 0; });
    const QImage frame = d->Plot()->grabFramebuffer();
    const QColor background = frame.pixelColor(0, 0);
    int drawn = 0;
    for (int y = 0; y < frame.height(); y += 2)
        for (int x = 0; x < frame.width(); x += 2) drawn += frame.pixelColor(x, y) != background;
    EXPECT_GT(drawn, 300);
    d->close();
}

INSTANTIATE_TEST_SUITE_P(TwoSizes, LargeWorkGui, ::testing::Values(std::size_t{20000}, std::size_t{200000}));

}  // namespace
}  // namespace morv
