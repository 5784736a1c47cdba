// The G-code window over a program of 100,000 to 1,000,000 lines: the time
// to put the program into its box, whole (as a short program goes in) and
// in pieces with the progress asked after each (as Show G-Code puts a long
// one in), and the time of its first frame shown. Needs a display
// (scripts/bench.sh runs the benchmarks under xvfb-run).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>

#include "core/shared_state.h"
#include "mainwin/qt/gcode_window.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/path_queue.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"

using namespace morv;

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "gcode_window_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

std::string Program(long lines) {
    std::string t;
    char line[96];
    for (long i = 0; i < lines; ++i) {
        std::snprintf(line, sizeof line, "G03 X%ld.1250 Y%ld.5000 I0.2000 J0.0000\r\n", i % 1000, i / 1000);
        t += line;
    }
    return t;
}

void Open(benchmark::State& state, bool inPieces) {
    App();
    ResetSharedState();
    MemorySettingsStore settings;
    ScriptedMessageBox box;
    MainWindow w(settings, box);
    const std::string program = Program(state.range(0));
    std::size_t pieces = 0;
    for (auto _ : state) {
        pieces = 0;
        GcodeWindow::LoadProgress progress;
        if (inPieces) progress = [&](std::size_t, std::size_t) { return ++pieces > 0; };
        GcodeWindow window(program, w.PathPanel()->Output(), &w, progress);
        window.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.Loaded());
    }
    state.counters["pieces"] = static_cast<double>(pieces);
}

void BM_GcodeWindowWhole(benchmark::State& state) { Open(state, false); }
void BM_GcodeWindowInPieces(benchmark::State& state) { Open(state, true); }
BENCHMARK(BM_GcodeWindowWhole)->Arg(100000)->Arg(400000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GcodeWindowInPieces)->Arg(100000)->Arg(400000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
