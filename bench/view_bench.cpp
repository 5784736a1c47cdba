// The main view under Mesa: the time to rebuild a slot's display lists and
// the frame time of the main view for slots of 10,000 and 100,000 elements.
// Needs a display (scripts/bench.sh runs the benchmarks under xvfb-run).
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <cmath>
#include <memory>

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

void Setup(int n) {
    ResetSharedState();
    ViewAutoScale = true;
    ViewHead = true;
    GLAspect = static_cast<double>(kWidth) / kHeight;
    WorkChain = Chain(n);
}

void BM_RebuildSlotLists(benchmark::State& state) {
    if (!Env().ok) return state.SkipWithError("no OpenGL context");
    Setup(static_cast<int>(state.range(0)));
    GlApiSink gl;
    for (auto _ : state) {
        PlotChain(gl, 0);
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
    Setup(static_cast<int>(state.range(0)));
    NullSink gl;
    for (auto _ : state) PlotChain(gl, 0);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RebuildSlotListsWithoutOpenGL)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MainViewFrame(benchmark::State& state) {
    if (!Env().ok) return state.SkipWithError("no OpenGL context");
    Setup(static_cast<int>(state.range(0)));
    GlApiSink gl;
    BuildHeadingIndicator(gl);
    BuildOriginIndicator(gl);
    BuildSegArrows(gl);
    ShapeSlots[0].display = state.range(0) > 0;
    if (state.range(0) > 0) PlotChain(gl, 0);
    for (auto _ : state) {
        RenderMain(gl, kWidth, kHeight);
        glFinish();
    }
}
BENCHMARK(BM_MainViewFrame)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
