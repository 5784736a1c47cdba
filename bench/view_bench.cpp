// The main view under Mesa: the time to rebuild a slot's display lists and
// the frame time of the main view for slots of 10,000 and 100,000 elements;
// and, each in a fresh process (view_open), a drawing of 10,000 to
// 1,000,000 lines or half circles opened in the main view and in the main
// window: the heap the view holds per element, the time to the first frame
// and of a frame that pans, and the whole window's memory. The targets: at
// most 200 bytes a line and 1 KB an arc in the view, and a 1,000,000-line
// drawing opened and drawn in under 3 s with the window under 1 GB.
// Needs a display (scripts/bench.sh runs the benchmarks under xvfb-run).
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/shared_state.h"
#include "view/display_lists.h"
#include "view/qt/gl_api_sink.h"
#include "view/qt/main_view_widget.h"
#include "view/renderer.h"
#include "view/view_state.h"

using namespace morv;

namespace {

constexpr int kWidth = 1000, kHeight = 700;

// One offscreen context with a frame buffer the size of a main view.
struct GlEnv {
    GlEnv() {
        static int argc = 1;
        static char name[] = "view_bench";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
        surface = std::make_unique<QOffscreenSurface>();
        surface->setFormat(ViewSurfaceFormat());
        surface->create();
        context = std::make_unique<QOpenGLContext>();
        context->setFormat(ViewSurfaceFormat());
        ok = context->create() && context->makeCurrent(surface.get());
        if (!ok) return;
        QOpenGLFramebufferObjectFormat f;
        f.setAttachment(QOpenGLFramebufferObject::Depth);
        fbo = std::make_unique<QOpenGLFramebufferObject>(kWidth, kHeight, f);
        fbo->bind();
        glViewport(0, 0, kWidth, kHeight);
    }
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    bool ok = false;
};

GlEnv& Env() {
    static GlEnv env;
    return env;
}

// A flat chain of n elements: short lines and 20-degree arcs in turn along
// a spiral, so the drawing fills the view.
ElementList Chain(int n) {
    ElementList c;
    c.reserve(static_cast<std::size_t>(n));
    Point3 at{0, 0, 0};
    for (int i = 0; i < n; ++i) {
        ChainElement e;
        e.cut = true;
        e.p1 = at;
        const double r = 1 + i * 0.001;
        const double a = i * 0.05;
        Point3 to{r * std::cos(a) * 10, r * std::sin(a) * 10, 0};
        if (i % 2 == 0) {
            e.isline = true;
        } else {
            e.isline = false;
            e.center = {(at.x + to.x) / 2 + 0.01, (at.y + to.y) / 2, 0};
            e.sweep = 20;
        }
        e.p2 = to;
        at = to;
        c.push_back(e);
    }
    return c;
}

// The state of the view drawn: fitted, with heading indicators.
ViewState Setup(int n) {
    ResetSharedState();
    ViewState view;
    view.autoScale = true;
    view.head = true;
    view.aspect = static_cast<double>(kWidth) / kHeight;
    WorkChain = Chain(n);
    return view;
}

void BM_RebuildSlotLists(benchmark::State& state) {
    if (!Env().ok) return state.SkipWithError("no OpenGL context");
    ViewState view = Setup(static_cast<int>(state.range(0)));
    GlApiSink gl;
    for (auto _ : state) {
        PlotChain(gl, view, 0);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RebuildSlotLists)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The builder's own work: the same build into a sink that draws nothing.
struct NullSink : NullGlSink {
    void Vertex(double x, double, double) override { benchmark::DoNotOptimize(x); }
};

void BM_RebuildSlotListsWithoutOpenGL(benchmark::State& state) {
    ViewState view = Setup(static_cast<int>(state.range(0)));
    NullSink gl;
    for (auto _ : state) PlotChain(gl, view, 0);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RebuildSlotListsWithoutOpenGL)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MainViewFrame(benchmark::State& state) {
    if (!Env().ok) return state.SkipWithError("no OpenGL context");
    ViewState view = Setup(static_cast<int>(state.range(0)));
    GlApiSink gl;
    BuildHeadingIndicator(gl);
    BuildOriginIndicator(gl);
    BuildSegArrows(gl);
    ShapeSlots[0].display = state.range(0) > 0;
    if (state.range(0) > 0) PlotChain(gl, view, 0);
    for (auto _ : state) {
        RenderMain(gl, view, dmNone, kWidth, kHeight);
        glFinish();
    }
}
BENCHMARK(BM_MainViewFrame)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Runs view_open with the arguments and reads its line of figures.
bool RunViewOpen(const std::string& args, std::vector<double>& figures, std::size_t count) {
    const std::string command = std::string(MORV_VIEW_OPEN) + " " + args;
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return false;
    figures.assign(count, 0);
    std::size_t read = 0;
    while (read < count && std::fscanf(p, "%lf", &figures[read]) == 1) ++read;
    return pclose(p) == 0 && read == count;
}

// Runs view_open in `mode` on the benchmark's drawing of `kind`, timed by
// its second figure (seconds to the first frame); false when it failed.
bool OpenRuns(benchmark::State& state, const char* mode, const char* kind, std::vector<double>& f,
              std::size_t count) {
    const std::string args = std::string(mode) + " " + kind + " " + std::to_string(state.range(0));
    for (auto _ : state) {
        if (!RunViewOpen(args, f, count)) {
            state.SkipWithError("view_open failed");
            return false;
        }
        state.SetIterationTime(f[1]);
    }
    return true;
}

// The main view alone: the memory it holds per element after its frames
// (view_B_per_element: heap blocks, its lists and arrows and what the
// OpenGL driver keeps), the process's resident growth per element (which
// counts, beside them, the driver's scratch of a frame of that many
// primitives, some tens of megabytes whatever the drawing, and memory freed
// on the way that the program keeps for reuse), the time from building the
// slot's lists to the first frame, and the frames that pan, zoom in on a
// corner and pick.
void ViewOpen(benchmark::State& state, const char* kind) {
    std::vector<double> f;
    if (!OpenRuns(state, "view", kind, f, 8)) return;
    state.counters["view_B_per_element"] = f[3] / f[0];
    state.counters["resident_B_per_element"] = f[2] / f[0];
    state.counters["first_frame_s"] = f[1];
    state.counters["pan_frame_s"] = f[5];
    state.counters["zoomed_frame_s"] = f[6];
    state.counters["pick_s"] = f[7];
    state.counters["peak_MB"] = f[4] / 1e6;
}
void BM_ViewOpen_Lines(benchmark::State& state) { ViewOpen(state, "lines"); }
void BM_ViewOpen_Arcs(benchmark::State& state) { ViewOpen(state, "arcs"); }
BENCHMARK(BM_ViewOpen_Lines)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(1)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_ViewOpen_Arcs)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(1)->Unit(
    benchmark::kMillisecond);

// The main window opening the drawing as a DXF file: the time from the
// open to the first frame after it and the main thread's CPU seconds by
// then (target: under 2 s for 1,000,000 lines), the whole process's
// resident memory then and at its peak, and a frame that pans. Layers:
// every line on a layer of its own, all of them listed by the import
// filter (target: 1,000,000 within a few seconds).
void WindowOpen(benchmark::State& state, const char* kind) {
    std::vector<double> f;
    if (!OpenRuns(state, "window", kind, f, 7)) return;
    state.counters["main_thread_cpu_s"] = f[6];
    state.counters["first_frame_s"] = f[1];
    state.counters["window_MB"] = f[2] / 1e6;
    state.counters["window_peak_MB"] = f[3] / 1e6;
    state.counters["pan_frame_s"] = f[4];
    state.counters["elements"] = f[5];
}
void BM_WindowOpen_Lines(benchmark::State& state) { WindowOpen(state, "lines"); }
void BM_WindowOpen_Arcs(benchmark::State& state) { WindowOpen(state, "arcs"); }
void BM_WindowOpen_Layers(benchmark::State& state) { WindowOpen(state, "layers"); }
BENCHMARK(BM_WindowOpen_Lines)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(1)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_WindowOpen_Arcs)->Arg(10000)->Arg(100000)->Arg(300000)->UseManualTime()->Iterations(1)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_WindowOpen_Layers)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(1)->Unit(
    benchmark::kMillisecond);

// The program started with a drawing on its command line (0: none), as a
// user starts it: the seconds from the start of main to the window's first
// paint (the sign of life: within half a second, whatever the file), and to
// the first frame after the start-up, the main thread's CPU seconds by then
// (target: under 2 s for a million lines or random polylines), the
// resident memory then and at its peak. Lines lie on a grid; random
// polylines, two segments each, are laid and turned at random.
bool StartRuns(benchmark::State& state, const char* kind, std::vector<double>& f) {
    const std::string args = std::string("start ") + kind + " " + std::to_string(state.range(0));
    for (auto _ : state) {
        if (!RunViewOpen(args, f, 7)) {
            state.SkipWithError("view_open failed");
            return false;
        }
        state.SetIterationTime(f[2]);
    }
    state.counters["first_paint_s"] = f[1];
    state.counters["first_frame_s"] = f[2];
    state.counters["main_thread_cpu_s"] = f[3];
    state.counters["window_MB"] = f[4] / 1e6;
    state.counters["window_peak_MB"] = f[5] / 1e6;
    state.counters["elements"] = f[6];
    return true;
}
void BM_Start_Lines(benchmark::State& state) {
    std::vector<double> f;
    StartRuns(state, "lines", f);
}
void BM_Start_RandomPolylines(benchmark::State& state) {
    std::vector<double> f;
    StartRuns(state, "randompolylines", f);
}
BENCHMARK(BM_Start_Lines)->Arg(0)->Arg(1000000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Start_RandomPolylines)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(1)->Unit(
    benchmark::kMillisecond);

}  // namespace
