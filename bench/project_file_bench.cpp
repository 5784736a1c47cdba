// Saving and opening a project whose groups hold 100,000 elements: each must
// stay well under a second. And the largest drawing an import makes
// (5,000,000 lines, each a chain of its own) saved and opened again, with
// the time and the memory each takes beyond what the process held before.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/globals.h"
#include "core/project_file.h"
#include "core/queue_list.h"
#include "core/shared_state.h"

using namespace morv;

namespace {

constexpr int kElements = 100000;

// Ten slots and ten queue entries, each with a group of 5,000 elements in
// chains of 100 arcs and lines with awkward coordinates.
void FillLargeProject() {
    ResetSharedState();
    auto group = [](int seed) {
        Group g;
        for (int c = 0; c < 50; ++c) {
            GroupChain ch;
            ch.chainlen = 123.456789 * c + seed;
            ch.tabs = {1.5, 2.25};
            for (int k = 0; k < 100; ++k) {
                ChainElement e;
                e.cut = true;
                e.isline = k % 2 == 0;
                double t = seed + c * 0.37 + k * 0.013;
                e.p1 = {t / 3.0, -t / 7.0, 0};
                e.p2 = {t / 3.0 + 0.1, -t / 7.0 + 1e-6, 0};
                e.center = {t * 1.000001, t / 11.0, 0};
                e.sweep = e.isline ? 0 : -89.999999;
                e.elelen = 0.1000000000000003 * k;
                ch.elements.push_back(e);
            }
            g.push_back(std::move(ch));
        }
        return g;
    };
    for (int s = 0; s < kUserSlotCount; ++s) {
        ShapeSlots[s].active = true;
        ShapeSlots[s].source = ssCAD;
        ShapeSlots[s].grp = group(s);
    }
    for (int i = 0; i < 10; ++i) {
        MQ[i].selop = opContour;
        MQ[i].GeomSrc = true;
        MQ[i].grp = group(100 + i);
        MQList.lines.push_back({"Contour       SL T1", true});
    }
}

std::string BenchPath() {
    return (std::filesystem::temp_directory_path() / ("morv_bench_" + std::to_string(::getpid()) + ".mvj")).string();
}

void BM_WriteProject100k(benchmark::State& state) {
    FillLargeProject();
    ProjectPath = BenchPath();
    ProjectEnv env;
    for (auto _ : state) {
        if (!WriteMvjFile(env)) state.SkipWithError("write failed");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(ProjectPath));
    state.SetItemsProcessed(state.iterations() * kElements);
    std::filesystem::remove(ProjectPath);
}
BENCHMARK(BM_WriteProject100k)->Unit(benchmark::kMillisecond);

void BM_ReadProject100k(benchmark::State& state) {
    FillLargeProject();
    const std::string path = BenchPath();
    ProjectPath = path;
    ProjectEnv env;
    WriteMvjFile(env);
    for (auto _ : state) {
        if (ReadMorvFile(path, env).status != ProjectOpenResult::Loaded) state.SkipWithError("read failed");
    }
    state.SetItemsProcessed(state.iterations() * kElements);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadProject100k)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

constexpr int kLargestDrawing = 5000000;

// One line of a drawing: a chain of its own, as an import of separate lines
// makes it, at coordinates with the digits a drawing's have.
GroupChain DrawingLine(int i) {
    GroupChain c;
    const double x = (i % 2500) * 1.27 + 0.0123456789 * (i % 97);
    const double y = (i / 2500) * 0.635 - 0.001 * (i % 13);
    ChainElement e;
    e.cut = e.isline = true;
    e.p1 = {x, y, 0};
    e.p2 = {x + 1.1 + 0.01 * (i % 7), y + 0.3, 0};
    e.elelen = std::hypot(e.p2.x - e.p1.x, e.p2.y - e.p1.y);
    c.pt1 = e.p1;
    c.pt2 = e.p2;
    c.chainlen = e.elelen;
    c.minx = std::min(e.p1.x, e.p2.x);
    c.miny = std::min(e.p1.y, e.p2.y);
    c.maxx = std::max(e.p1.x, e.p2.x);
    c.maxy = std::max(e.p1.y, e.p2.y);
    c.hand = 1;
    c.cutorder = 2;
    c.elements = {e};
    return c;
}

void FillLargestDrawing() {
    ResetSharedState();
    ShapeSlot& s = ShapeSlots[0];
    s.source = ssCAD;
    s.active = s.hasgeom = true;
    s.grp.reserve(kLargestDrawing);
    for (int i = 0; i < kLargestDrawing; ++i) s.grp.push_back(DrawingLine(i));
}

// A "VmRSS:" or "VmHWM:" figure of this process, in bytes.
double StatusBytes(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size())) * 1024.0;
    return 0;
}

// Memory given back and the peak set to what is resident now.
double ResidentFromHere() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return StatusBytes("VmRSS:");
}

const std::string& LargestPath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("morv_bench_largest_" + std::to_string(::getpid()) + ".mvj"))
            .string();
    return path;
}

// The peak resident memory beyond `before`, and the heap still held, in MB.
void MemoryCounters(benchmark::State& state, double before) {
    state.counters["peak_MB_beyond_start"] = (StatusBytes("VmHWM:") - before) / 1e6;
    const struct mallinfo2 m = mallinfo2();
    state.counters["heap_held_MB"] = static_cast<double>(m.uordblks + m.hblkhd) / 1e6;
}

void BM_SaveLargestDrawing(benchmark::State& state) {
    FillLargestDrawing();
    ProjectPath = LargestPath();
    ProjectEnv env;
    for (auto _ : state) {
        const double before = ResidentFromHere();
        const auto start = std::chrono::steady_clock::now();
        if (!WriteMvjFile(env)) state.SkipWithError("the save failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        MemoryCounters(state, before);
    }
    const double bytes = static_cast<double>(std::filesystem::file_size(ProjectPath));
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["bytes_per_element"] = bytes / kLargestDrawing;
    state.counters["limit_MB"] = static_cast<double>(kMaxProjectBytes) / 1e6;
    ResetSharedState();
}
BENCHMARK(BM_SaveLargestDrawing)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_OpenLargestDrawing(benchmark::State& state) {
    if (!std::filesystem::exists(LargestPath())) {
        FillLargestDrawing();
        ProjectPath = LargestPath();
        if (!WriteMvjFile(ProjectEnv{})) state.SkipWithError("the save failed");
    }
    for (auto _ : state) {
        ResetSharedState();
        const double before = ResidentFromHere();
        const auto start = std::chrono::steady_clock::now();
        if (ReadMorvFile(LargestPath(), ProjectEnv{}).status != ProjectOpenResult::Loaded)
            state.SkipWithError("the open failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        MemoryCounters(state, before);
        std::size_t elements = 0;
        for (const GroupChain& c : ShapeSlots[0].grp) elements += c.elements.size();
        if (elements != static_cast<std::size_t>(kLargestDrawing)) state.SkipWithError("elements lost");
    }
    ResetSharedState();
    std::filesystem::remove(LargestPath());
}
BENCHMARK(BM_OpenLargestDrawing)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace
