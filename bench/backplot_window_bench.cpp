// The back-plot window on a program of 1,000,000 G1 lines: the time from
// the window's creation over the program's text to its first frame drawn
// (reading the program, the line list, the model's display list and one
// frame), and the time of a frame and of a new highlight after that. Needs
// a display (scripts/bench.sh runs the benchmarks under xvfb-run); the
// target for the opening is under 2 s. The window's memory per line is
// measured at three sizes.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/memory_settings_store.h"
#include "view/qt/backplot_window.h"
#include "view/qt/main_view_widget.h"

using namespace morv;

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "backplot_window_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// n lines of G1 moves over a grid.
std::string G1Program(long n) {
    std::string t = "G21 G17 G90 G91.1\r\nG00 X0 Y0 Z1\r\nG01 Z-1 F500\r\n";
    char line[64];
    for (long i = 3; i < n - 1; ++i) {
        std::snprintf(line, sizeof line, "G01 X%.4f Y%.4f\r\n", static_cast<double>(i % 1000) * 0.01,
                      static_cast<double>(i / 1000) * 0.01 + static_cast<double>(i % 7) * 0.001);
        t += line;
    }
    return t + "M30\r\n";
}

const std::string& Program() {
    static const std::string text = G1Program(1000000);
    return text;
}

// The resident memory of the process, in bytes.
double Resident() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    unsigned long size = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%lu %lu", &size, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

void Wait(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_BackPlotWindowOpen(benchmark::State& state) {
    App();
    MemorySettingsStore settings;
    const std::string& text = Program();
    for (auto _ : state) {
        auto w = std::make_unique<BackPlotWindow>(text, settings);
        w->show();
        Wait([&] { return w->Plot()->FrameCount() > 0; });
        state.PauseTiming();
        w.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BackPlotWindowOpen)->Iterations(3)->Unit(benchmark::kMillisecond);

// The model's display list alone, compiled in an offscreen context.
void BM_BackPlotModelList(benchmark::State& state) {
    App();
    QOffscreenSurface surface;
    surface.setFormat(ViewSurfaceFormat());
    surface.create();
    QOpenGLContext context;
    context.setFormat(ViewSurfaceFormat());
    if (!context.create() || !context.makeCurrent(&surface)) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    const BackPlotProgram program = ReadBackPlot(Program());
    BackPlotView view;
    GlApiSink gl;
    for (auto _ : state) {
        view.BuildModel(gl, program, BackPlotColours());
        glFinish();
    }
    context.doneCurrent();
}
BENCHMARK(BM_BackPlotModelList)->Unit(benchmark::kMillisecond);

// The window's own memory per line at three sizes: the growth of the
// resident memory from before the window to its first frame (the copy of
// the text, the model, the line list and the model's display list).
void BM_BackPlotWindowMemory(benchmark::State& state) {
    App();
    MemorySettingsStore settings;
    const long lines = static_cast<long>(state.range(0));
    const std::string text = G1Program(lines);
    double perLine = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const double before = Resident();
        auto w = std::make_unique<BackPlotWindow>(text, settings);
        w->show();
        Wait([&] { return w->Plot()->FrameCount() > 0; });
        perLine = (Resident() - before) / static_cast<double>(lines);
        w.reset();
        QApplication::processEvents();
    }
    state.counters["window_bytes_per_line"] = perLine;
}
BENCHMARK(BM_BackPlotWindowMemory)->Arg(200000)->Arg(1000000)->Arg(4000000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BackPlotWindowFrameAndHighlight(benchmark::State& state) {
    App();
    MemorySettingsStore settings;
    BackPlotWindow w(Program(), settings);
    w.show();
    Wait([&] { return w.Plot()->FrameCount() > 0; });
    long line = 10;
    for (auto _ : state) {
        const int frames = w.Plot()->FrameCount();
        w.SelectLine(line++);
        w.Plot()->repaint();
        Wait([&] { return w.Plot()->FrameCount() > frames; });
    }
}
BENCHMARK(BM_BackPlotWindowFrameAndHighlight)->Unit(benchmark::kMillisecond);

}  // namespace
