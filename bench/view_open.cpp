// view_open view|window|start lines|arcs|layers|randomlines|randompolylines N:
// opens a drawing of N separate lines or N half circles (layers: N lines,
// each on a layer of its own; randomlines, randompolylines: N lines or N
// polylines of two segments laid at random) in a fresh process and prints
// one line of figures.
// Needs a display (scripts/bench.sh runs the benchmarks under xvfb-run).
//
//   view    the main view alone, 1366 x 768, showing a slot that holds the
//           drawing as a group (as a drawing being filtered is held),
//           after a drawing of 100 such elements has been drawn, panned
//           and picked in it (so that what any drawing costs once, the
//           driver's code for its kind of drawing included, is spent):
//           prints N, the seconds from building the slot's lists to the
//           first frame drawn, the resident memory the process has grown
//           by then, the heap it holds beyond what it held before (blocks
//           of the C library's heap), its resident peak, and the seconds
//           of a frame that pans, of one zoomed in on a corner and of a
//           pick.
//   window  the main window, 1366 x 768, opening a generated DXF file of
//           the drawing as a user does: prints N, the seconds from the
//           open to the first frame drawn after it, the resident memory of
//           the whole process then and at its peak, the seconds of a
//           frame that pans, the elements of the slot and the seconds of
//           CPU the main thread spent from the open to the first frame.
//   start   the program started as a user starts it with the drawing's
//           file on its command line (N 0: with none), settings and data
//           in a fresh folder: prints N, the seconds from the start of
//           main to the window's first paint, the seconds and the main
//           thread's CPU seconds from the start of main to the first
//           frame of the main view after the start-up, the resident
//           memory then and at its peak, and the elements of the slot.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <QElapsedTimer>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/globals.h"
#include "core/settings.h"
#include "core/shared_state.h"
#include "core/tracer.h"
#include "mainwin/qt/app_setup.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/single_instance.h"
#include "platform/memory_reuse.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "view/qt/gl_api_sink.h"
#include "view/qt/main_view_widget.h"
#include "view/view_state.h"
#include "dxf_drawings.h"

using namespace morv;

namespace {

constexpr int kWidth = 1366, kHeight = 768;

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Bytes of the C library's heap in use (all arenas, mapped blocks too).
long long HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long long>(m.uordblks + m.hblkhd);
}

// The resident memory of this process now, and its peak so far, in bytes.
long long Resident() {
    long long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}
long long ResidentPeak() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return std::max(static_cast<long long>(use.ru_maxrss) * 1024, Resident());
}

void WaitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 600000) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Draws one frame at once and waits for it.
double TimedFrame(MainViewWidget& v) {
    const auto t0 = std::chrono::steady_clock::now();
    const int frames = v.FrameCount();
    v.repaint();
    WaitFor([&] { return v.FrameCount() > frames; });
    return Since(t0);
}

// Element k of the drawing: a line 0.5 long or a half circle 0.5 across,
// on a square grid of unit steps.
ChainElement Element(bool arcs, std::size_t k, std::size_t columns) {
    const auto x = static_cast<double>(k % columns), y = static_cast<double>(k / columns);
    ChainElement e;
    e.cut = true;
    e.isline = !arcs;
    e.p1 = {x, y, 0};
    e.p2 = {x + 0.5, y, 0};
    if (arcs) {
        e.center = {x + 0.25, y, 0};
        e.sweep = 180;
    }
    return e;
}

std::size_t Columns(std::size_t n) {
    return static_cast<std::size_t>(std::max(1.0, std::sqrt(static_cast<double>(n))));
}

// Opens a drawing of n elements in the view's slot 0: the seconds to its
// first frame, and those of a frame that pans, of one zoomed in on a
// corner and of a pick.
struct Opened {
    double first = 0, pan = 0, zoomed = 0, pick = 0;
};
Group Drawing(bool arcs, std::size_t n) {
    const std::size_t columns = Columns(n);
    Group g(n);
    for (std::size_t k = 0; k < n; ++k) g[k].elements.assign(1, Element(arcs, k, columns));
    return g;
}
Opened Open(MainViewWidget& view) {
    Opened o;
    ViewState& v = view.State();
    v.autoScale = true;
    const auto t0 = std::chrono::steady_clock::now();
    view.PlotSlot(0);
    TimedFrame(view);
    o.first = Since(t0);
    v.autoScale = false;
    v.panX = 100;
    o.pan = TimedFrame(view);
    v.scale /= 50;
    v.centerX = v.left + v.scale;
    v.centerY = v.bottom + v.scale;
    o.zoomed = TimedFrame(view);
    const auto p0 = std::chrono::steady_clock::now();
    (void)view.PickAt(kWidth / 2.0, kHeight / 2.0);
    o.pick = Since(p0);
    return o;
}

int ViewRun(bool arcs, std::size_t n) {
    ShapeSlot& s = ShapeSlots[0];
    s.source = ssCAD;
    s.active = s.display = true;
    EditingChoices choices;
    MainViewWidget view(choices);
    view.resize(kWidth, kHeight);
    view.show();
    WaitFor([&] { return view.isValid() && view.FrameCount() > 0; });
    s.grp = Drawing(arcs, 100);
    Open(view);
    Group drawing = Drawing(arcs, n);
    const long long rss = Resident(), heap = HeapInUse();
    s.grp.swap(drawing);
    const Opened o = Open(view);
    std::printf("%zu %.6f %lld %lld %lld %.6f %.6f %.6f\n", n, o.first, Resident() - rss,
                HeapInUse() - heap, ResidentPeak(), o.pan, o.zoomed, o.pick);
    return 0;
}

std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// The CPU time this thread has used, in seconds.
double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// An R12 drawing of n LINEs or n ARCs (half circles, open downwards); with
// ownLayers each on a layer of its own ("L0", "L1", ...).
std::string DxfDrawing(bool arcs, std::size_t n, bool ownLayers) {
    const std::size_t columns = Columns(n);
    std::string s = "0\nSECTION\n2\nENTITIES\n";
    s.reserve(n * 60);
    for (std::size_t k = 0; k < n; ++k) {
        const auto x = static_cast<double>(k % columns), y = static_cast<double>(k / columns);
        if (arcs)
            s += "0\nARC\n8\n" + (ownLayers ? "L" + std::to_string(k) : "0") + "\n10\n" + Num(x + 0.25) + "\n20\n" + Num(y) + "\n40\n0.25\n50\n0\n51\n180\n";
        else
            s += "0\nLINE\n8\n" + (ownLayers ? "L" + std::to_string(k) : "0") + "\n10\n" + Num(x) + "\n20\n" + Num(y) + "\n11\n" + Num(x + 0.5) + "\n21\n" + Num(y) + "\n";
    }
    s += "0\nENDSEC\n0\nEOF\n";
    return s;
}

int WindowRun(bool arcs, std::size_t n, bool ownLayers) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("morv-view-open-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "drawing.dxf").string();
    std::ofstream(path, std::ios::binary) << DxfDrawing(arcs, n, ownLayers);
    MemorySettingsStore settings;
    SetupReg(settings, (dir / "cnc/program.tap").string());
    ScriptedMessageBox box;
    ErrH.SetMessageBox(&box);
    ErrH.SetDestination((dir / "error.log").string());
    int rc = 0;
    {
        MainWindow w(settings, box);
        w.resize(kWidth, kHeight);
        w.show();
        MainViewWidget& v = *w.View();
        WaitFor([&] { return v.isValid() && v.FrameCount() > 0; });
        const int frames = v.FrameCount();
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = ThreadCpu();
        w.OpenDXFfile(path);
        WaitFor([&] { return v.FrameCount() > frames; });
        const double seconds = Since(t0);
        const double cpu = ThreadCpu() - cpu0;
        const long long rss = Resident();
        v.State().autoScale = false;
        v.State().panX = 100;
        const double pan = TimedFrame(v);
        const long long peak = ResidentPeak();
        std::printf("%zu %.6f %lld %lld %.6f %d %.6f\n", n, seconds, rss, peak, pan, ShapeSlots[0].nsegs, cpu);
        if (!box.shown.empty()) rc = 1;
        ProjectChanged = false;
        w.close();
    }
    ErrH.SetMessageBox(nullptr);
    std::filesystem::remove_all(dir);
    return rc;
}

// Notes when the first widget of the window is painted.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::chrono::steady_clock::time_point t0) : t0_(t0) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (seconds < 0 && e->type() == QEvent::Paint) seconds = Since(t0_);
        return QObject::eventFilter(watched, e);
    }
    double seconds = -1;

private:
    std::chrono::steady_clock::time_point t0_;
};

int StartRun(const std::filesystem::path& dir, std::size_t n, std::chrono::steady_clock::time_point t0,
             double cpu0) {
    std::filesystem::create_directories(dir);
    StartupOptions options;
    if (n > 0) options.args.push_back((dir / "drawing.dxf").string());
    MemorySettingsStore settings;
    settings.SaveSetting("Options", "Reload", "0");
    ScriptedMessageBox box;
    SingleInstance instance(QString::fromStdString((dir / "instance").string()));
    FirstPaint painted(t0);
    QApplication::instance()->installEventFilter(&painted);
    const AppPaths paths{dir.string(), dir.string(), dir.string()};
    std::unique_ptr<MainWindow> w = StartMorv(paths, settings, box, instance, options);
    if (!w) return 1;
    MainViewWidget& v = *w->View();
    // The first frame (without a drawing), else the first after the
    // start-up: the drawing's.
    const int frames = n > 0 ? v.FrameCount() : 0;
    WaitFor([&] { return v.FrameCount() > frames; });
    const double seconds = Since(t0), cpu = ThreadCpu() - cpu0;
    const long long rss = Resident(), peak = ResidentPeak();
    QApplication::instance()->removeEventFilter(&painted);
    std::printf("%zu %.6f %.6f %.6f %lld %lld %d\n", n, painted.seconds, seconds, cpu, rss, peak, ShapeSlots[0].nsegs);
    int rc = box.shown.empty() ? 0 : 1;
    for (const auto& m : box.shown) std::fprintf(stderr, "%s: %s\n", m.title.c_str(), m.text.c_str());
    ProjectChanged = false;
    w->close();
    w.reset();
    ErrH.SetMessageBox(nullptr);
    std::filesystem::remove_all(dir);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: view_open view|window|start lines|arcs|layers|randomlines|randompolylines N\n", stderr);
        return 2;
    }
    const std::string mode = argv[1], kind = argv[2];
    const bool arcs = kind == "arcs";
    const auto n = static_cast<std::size_t>(std::strtoull(argv[3], nullptr, 10));
    // A start is timed from here, as main is, its drawing written before.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("morv-view-open-" + std::to_string(::getpid()));
    if (mode == "start" && n > 0) {
        std::filesystem::create_directories(dir);
        const bool grid = kind == "lines" || arcs;
        std::ofstream(dir / "drawing.dxf", std::ios::binary) << (grid ? DxfDrawing(arcs, n, false) : bench::DrawingOf(kind, n));
    }
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = ThreadCpu();
    KeepFreedMemoryForReuse();
    QSurfaceFormat::setDefaultFormat(ViewSurfaceFormat());
    QApplication app(argc, argv);
    ResetSharedState();
    if (mode == "start") {
        InitGlut(&argc, argv);
        return StartRun(dir, n, t0, cpu0);
    }
    const bool layers = kind == "layers";
    return mode == "window" ? WindowRun(arcs, n, layers) : ViewRun(arcs, n);
}
