// A large drawing in the main window: opened from a DXF file it is drawn,
// panned and picked in the view, and the window stays up in bounded memory.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "child_process.h"
#include "core/globals.h"
#include "core/settings.h"
#include "dxf/dxf_model.h"
#include "gui_support.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/shape_page_widget.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "view/qt/main_view_widget.h"
#include "view/view_state.h"

namespace morv {
namespace {

// An R12 drawing of n ARCs, half circles 0.5 across on a square grid of
// unit steps.
void WriteArcs(const std::filesystem::path& path, std::size_t n) {
    const auto columns = static_cast<std::size_t>(std::sqrt(static_cast<double>(n)));
    std::string s = "0\nSECTION\n2\nENTITIES\n";
    s.reserve(n * 64);
    char buf[128];
    for (std::size_t k = 0; k < n; ++k) {
        std::snprintf(buf, sizeof buf, "0\nARC\n8\n0\n10\n%zu.25\n20\n%zu\n40\n0.25\n50\n0\n51\n180\n", k % columns,
                      k / columns);
        s += buf;
    }
    s += "0\nENDSEC\n0\nEOF\n";
    std::ofstream(path, std::ios::binary) << s;
}

// Bytes of the C library's heap in use.
long long HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long long>(m.uordblks + m.hblkhd);
}

// Pixels of the frame that are not the background's colour.
int DrawnPixels(const QImage& img) {
    const QColor background = img.pixelColor(0, 0);
    int n = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) n += img.pixelColor(x, y) != background;
    return n;
}

// 200,000 arcs: their lists took 6 KB an arc (a vertex per degree in a
// display list of primitives per element), 1.2 GB for this drawing, and
// larger drawings ended the program inside the OpenGL driver. Now the
// whole window grows by the import's few hundred bytes an arc and the
// view's few dozen.
TEST(LargeDrawingGui, ADrawingOf200000ArcsOpensDrawsPansAndPicks) {
    constexpr std::size_t kArcs = 200000;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("morv-large-drawing-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    WriteArcs(dir / "arcs.dxf", kArcs);

    ResetViewColours();
    ResetProjectState();
    ResetDxfState();
    CurSlot = 0;
    MemorySettingsStore settings;
    SetupReg(settings, (dir / "program.tap").string());
    ScriptedMessageBox box;
    auto w = std::make_unique<MainWindow>(settings, box);
    w->show();
    test::WaitFor([&] { return w->View()->isValid(); });
    MainViewWidget* v = w->View();
    v->grabFramebuffer();

    const long long heap = HeapInUse();
    w->OpenDXFfile((dir / "arcs.dxf").string());
    EXPECT_TRUE(box.shown.empty()) << box.shown.front().text;
    EXPECT_EQ(w->MainView().maxElementId, static_cast<int32_t>(kArcs));  // every arc is in the view's lists
    // The address-space limit stands for "not under AddressSanitizer", whose
    // heap the C library does not count.
    if (test::kAddressSpaceLimited) {
        EXPECT_LT(HeapInUse() - heap, 1500LL * static_cast<long long>(kArcs));
    }

    // The first frame shows the arcs filling the view.
    const QImage fitted = v->grabFramebuffer();
    EXPECT_GT(DrawnPixels(fitted), fitted.width() * fitted.height() / 4 / 10);
    EXPECT_TRUE(v->isValid());

    // Zoomed in on a corner and panned, the frame shows arcs there too.
    ViewState& view = v->State();
    view.autoScale = false;
    view.scale = 10;
    view.centerX = 5;
    view.centerY = 5;
    view.panX = 40;
    const QImage zoomed = v->grabFramebuffer();
    EXPECT_GT(DrawnPixels(zoomed), 100);

    // A pick on the top of the arc about (5.25, 5) hits it (at the whole
    // drawing's size a pick hits more arcs than the selection buffer holds,
    // which counts as a click on nothing).
    const double px = (5.25 - view.left) / (view.right - view.left) * v->width();
    const double py = (view.top - 5.25) / (view.top - view.bottom) * v->height();
    const PickHits hits = v->PickAt(px, py);
    EXPECT_FALSE(hits.overflow);
    ASSERT_EQ(hits.records.size(), 1u);
    EXPECT_EQ(hits.records.front().names.size(), 2u);
    EXPECT_EQ(hits.records.front().names[0], 0u);
    EXPECT_GE(hits.records.front().names[1], 1u);
    EXPECT_TRUE(w->isVisible());

    ProjectChanged = false;
    w->close();
    w.reset();
    ResetProjectState();
    ResetDxfState();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace morv
