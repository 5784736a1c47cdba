// The back plot's reader against the RS274/NGC interpreter `rs274` (Debian's
// linuxcnc-uspace, unpacked by scripts/rs274.sh) on the same generated
// programs: 1,000,000 lines of G1 moves and 200,000 lines of alternating G2
// and G3 arcs. Our side builds the whole move model from the program's text;
// the interpreter's is `rs274 -g FILE > /dev/null`. After the runs the ratios
// (interpreter time / reader time, the target being at least 20) are
// printed. The counter model_bytes_per_line shows the model's memory per
// line (its text included) at three sizes of the G1 program and of one of
// the shortest lines ("X123"): equal figures mean linear growth, and the
// bound on lines (kMaxBackPlotLines) times the figure is what the back plot
// and the probe can take at most.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "view/backplot_program.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using morv::BackPlotProgram;
using morv::ReadBackPlot;

const fs::path& Folder() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("morv-backplot-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// 1,000,000 (or n) lines: a header, then G1 moves over a grid.
fs::path LinesProgram(long n) {
    const fs::path path = Folder() / ("g1_" + std::to_string(n) + ".ngc");
    if (fs::exists(path)) return path;
    std::ofstream f(path, std::ios::binary);
    f << "G21 G17 G90 G91.1\r\nG00 X0 Y0 Z1\r\nG01 Z-1 F500\r\n";
    char line[64];
    for (long i = 3; i < n - 1; ++i) {
        std::snprintf(line, sizeof line, "G01 X%.4f Y%.4f\r\n", static_cast<double>(i % 1000) * 0.01,
                      static_cast<double>(i / 1000) * 0.01 + static_cast<double>(i % 7) * 0.001);
        f << line;
    }
    f << "M30\r\n";
    return path;
}

// n lines of half circles, G2 and G3 in turn, along rows.
fs::path ArcsProgram(long n) {
    const fs::path path = Folder() / ("arcs_" + std::to_string(n) + ".ngc");
    if (fs::exists(path)) return path;
    std::ofstream f(path, std::ios::binary);
    f << "G21 G17 G90 G91.1\r\nG00 X0 Y0 Z1\r\nG01 Z-1 F500\r\n";
    char line[64];
    for (long i = 3; i < n - 1; ++i) {
        const long k = i - 3;
        const double y = static_cast<double>(k / 500) * 5;
        const double x = static_cast<double>(k % 500) * 2;
        if (k % 500 == 0) {
            std::snprintf(line, sizeof line, "G01 X0 Y%.4f\r\n", y);
        } else {
            std::snprintf(line, sizeof line, "G0%d X%.4f Y%.4f I1.0000 J0\r\n", k % 2 == 0 ? 2 : 3, x, y);
        }
        f << line;
    }
    f << "M30\r\n";
    return path;
}

// n lines of the shortest moves ("X123\n" after a G1 line), the program
// that costs the model most for its size.
fs::path ShortLinesProgram(long n) {
    const fs::path path = Folder() / ("short_" + std::to_string(n) + ".ngc");
    if (fs::exists(path)) return path;
    std::ofstream f(path, std::ios::binary);
    f << "G1 F100\n";
    for (long i = 1; i < n; ++i) f << 'X' << i % 1000 << '\n';
    return path;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::string text(static_cast<std::size_t>(fs::file_size(p)), '\0');
    f.read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

void Read(benchmark::State& state, const fs::path& file) {
    std::size_t bytes = 0, lines = 0;
    const std::string text = ReadAll(file);
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = text;
        state.ResumeTiming();
        BackPlotProgram p = ReadBackPlot(std::move(copy));
        bytes = p.MemoryBytes();
        lines = p.LineCount();
        benchmark::DoNotOptimize(p.Moves().data());
    }
    state.counters["model_bytes_per_line"] = static_cast<double>(bytes) / static_cast<double>(lines);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines));
}

void BM_BackPlotRead_G1(benchmark::State& state) { Read(state, LinesProgram(state.range(0))); }
void BM_BackPlotRead_Arcs(benchmark::State& state) { Read(state, ArcsProgram(state.range(0))); }
void BM_BackPlotRead_ShortLines(benchmark::State& state) { Read(state, ShortLinesProgram(state.range(0))); }
BENCHMARK(BM_BackPlotRead_G1)->Arg(100000)->Arg(1000000)->Arg(4000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackPlotRead_ShortLines)->Arg(100000)->Arg(1000000)->Arg(8000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackPlotRead_Arcs)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// n arcs of 0.4 mm, three quarters of a circle each, joined by lines (the
// contour of a drawing of small arcs): the model read and every vertex the
// window's list draws walked. drawn_vertices_per_arc was 275 while arcs
// were drawn a vertex a degree (200,000 such arcs made more than the
// 40,000,000 vertices the window draws); divided by their size it is 28.
void BM_BackPlotDraw_SmallArcs(benchmark::State& state) {
    const long n = state.range(0);
    std::string text = "G21 G17 G90 G91.1\nG0 X0 Y0 Z1\nG1 Z-1 F500\n";
    char line[96];
    for (long i = 0; i < n; ++i) {
        const double x = 1.2 * static_cast<double>(i % 1000), y = 1.2 * static_cast<double>(i / 1000);
        std::snprintf(line, sizeof line, "G1 X%.4f Y%.4f\nG3 X%.4f Y%.4f I0.2 J0\n", x, y, x + 0.2, y + 0.2);
        text += line;
    }
    std::size_t vertices = 0;
    for (auto _ : state) {
        const BackPlotProgram p = ReadBackPlot(text);
        vertices = 0;
        for (std::size_t i = 0; i < p.Moves().size(); ++i)
            morv::ForEachVertex(p, i, [&](const morv::DrawnPoint& d) {
                benchmark::DoNotOptimize(d.x);
                ++vertices;
            });
    }
    state.counters["drawn_vertices_per_arc"] = static_cast<double>(vertices) / static_cast<double>(n);
    state.counters["within_window_bound"] = vertices <= morv::kMaxBackPlotVertices ? 1 : 0;
}
BENCHMARK(BM_BackPlotDraw_SmallArcs)->Arg(20000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// n arcs given by their radius, short and long way and of radii of 20 to
// 300 digits in turn, as a user's G-code block may write them: the model
// read and drawn; nonfinite_vertices counts vertices of NaN or infinity
// (radii above 1.3e154 gave a centre of NaN when the radius was squared).
void BM_BackPlotRead_RadiusArcs(benchmark::State& state) {
    const long n = state.range(0);
    std::string text = "G20 G17 G90\nG0 X0 Y0 Z.1\n";
    for (long i = 0; i < n; ++i) {
        const std::string r = i % 4 == 3 ? "1" + std::string(static_cast<std::size_t>(20 + i % 281), '0') : "0.6";
        text += std::string(i % 2 ? "G3" : "G2") + " X" + std::to_string((i + 1) % 1000) + " Y" +
                std::to_string(i / 1000) + " R" + (i % 3 ? "" : "-") + r + "\n";
    }
    std::size_t nonfinite = 0;
    for (auto _ : state) {
        const BackPlotProgram p = ReadBackPlot(text);
        nonfinite = 0;
        for (std::size_t i = 0; i < p.Moves().size(); ++i)
            morv::ForEachVertex(p, i, [&](const morv::DrawnPoint& d) {
                nonfinite += !(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z));
            });
    }
    state.counters["nonfinite_vertices"] = static_cast<double>(nonfinite);
}
BENCHMARK(BM_BackPlotRead_RadiusArcs)->Arg(20000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One line of n blanks and n/2 block-delete marks, each after a blank
// (240 KB at n = 80,000): the reader must stay linear on it.
void BM_BackPlotRead_MarksLine(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::string text(n, ' ');
    for (std::size_t i = 0; i < n / 2; ++i) text += "/ ";
    for (auto _ : state) benchmark::DoNotOptimize(ReadBackPlot(text).SkippedCount());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BackPlotRead_MarksLine)->Arg(20000)->Arg(80000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

const std::string kRs274Dir = MORV_RS274_DIR;

// rs274 -g FILE > /dev/null, started without a shell; false when it could
// not be run.
bool RunRs274(const fs::path& file) {
    const std::string bin = kRs274Dir + "/usr/bin/rs274";
    const fs::path table = Folder() / "tool.tbl";
    if (!fs::exists(table)) std::ofstream(table) << "T1 P1 D0.125 Z0 ;bench\n";
    const std::string lib = "LD_LIBRARY_PATH=" + kRs274Dir + "/usr/lib";
    const std::string home = "HOME=" + Folder().string();
    std::vector<std::string> envText = {lib, home};
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("LD_LIBRARY_PATH=", 0) != 0 && v.rfind("HOME=", 0) != 0) envText.push_back(v);
    }
    std::vector<char*> env;
    for (std::string& v : envText) env.push_back(v.data());
    env.push_back(nullptr);
    std::string a0 = bin, a1 = "-t", a2 = table.string(), a3 = "-g", a4 = file.string();
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Interpreter(benchmark::State& state, const fs::path& file) {
    if (!fs::exists(kRs274Dir + "/usr/bin/rs274")) {
        state.SkipWithError("rs274 is not unpacked (scripts/rs274.sh)");
        return;
    }
    for (auto _ : state) {
        if (!RunRs274(file)) {
            state.SkipWithError("rs274 failed on the program");
            return;
        }
    }
}

void BM_Rs274_G1(benchmark::State& state) { Interpreter(state, LinesProgram(state.range(0))); }
void BM_Rs274_Arcs(benchmark::State& state) { Interpreter(state, ArcsProgram(state.range(0))); }
BENCHMARK(BM_Rs274_G1)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rs274_Arcs)->Arg(200000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's best time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            const double t = r.GetAdjustedRealTime();
            auto it = times.find(r.run_name.str());
            if (it == times.end() || t < it->second) times[r.run_name.str()] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

void PrintRatio(const std::map<std::string, double>& t, const char* ours, const char* theirs, const char* what) {
    auto a = t.find(ours), b = t.find(theirs);
    if (a == t.end() || b == t.end() || a->second <= 0) return;
    std::printf("%s: rs274 %.0f ms, reader %.1f ms, ratio %.1f (target >= 20)\n", what, b->second, a->second,
                b->second / a->second);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatio(reporter.times, "BM_BackPlotRead_G1/1000000", "BM_Rs274_G1/1000000/iterations:1",
               "1,000,000 lines of G1");
    PrintRatio(reporter.times, "BM_BackPlotRead_Arcs/200000", "BM_Rs274_Arcs/200000/iterations:1",
               "200,000 lines of G2/G3");
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    benchmark::Shutdown();
    return 0;
}
