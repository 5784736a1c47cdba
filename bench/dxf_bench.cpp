// DXF import speed and memory. Generated drawings (dxf_drawings.h): the
// reader on a 100,000-entity R2000 drawing against dxflib, each counting the
// same entities; the whole import (read, convert, normalise, group build)
// of 10,000, 100,000 and 1,000,000 entities, each in a fresh process (cold),
// with its peak memory per entity and per element placed (resident memory
// through ordering and for the whole import, and the heap held through
// ordering), on parts, separate lines, separate polylines (on a grid and
// at random) and one long polyline; opening drawings of many layers; and the normalisation alone on
// drawings whose ends crowd onto one point.
#include <benchmark/benchmark.h>

#include <dl_creationadapter.h>
#include <dl_dxf.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "core/file_io.h"
#include "core/globals.h"
#include "core/shared_state.h"
#include "dxf/dxf_convert.h"
#include "dxf/dxf_import.h"
#include "dxf/dxf_reader.h"
#include "dxf/normalize.h"
#include "dxf_drawings.h"

extern char** environ;

using namespace morv;

namespace {

const std::string& DrawingText() {
    static const std::string text = ReadWholeFile(bench::BenchDrawing("r2000", 100000));
    return text;
}

std::map<std::string, int64_t> MorvCounts(const DxfFile& f) {
    std::map<std::string, int64_t> n;
    for (const DxfEntity& e : f.entities) ++n[DxfTypeName(e.type)];
    return n;
}

struct DxflibCounter : DL_CreationAdapter {
    std::map<std::string, int64_t> n;
    void addLine(const DL_LineData&) override { ++n["LINE"]; }
    void addArc(const DL_ArcData&) override { ++n["ARC"]; }
    void addCircle(const DL_CircleData&) override { ++n["CIRCLE"]; }
    void addPoint(const DL_PointData&) override { ++n["POINT"]; }
    void addPolyline(const DL_PolylineData&) override { ++n["LWPOLYLINE"]; }
    void addInsert(const DL_InsertData&) override { ++n["INSERT"]; }
};

void BM_ReadDxf_Morv(benchmark::State& state) {
    DrawingText();
    std::size_t count = 0;
    for (auto _ : state) {
        DxfReport report;
        DxfFile f = ReadDxf(DrawingText(), report);
        count = f.entities.size();
        benchmark::DoNotOptimize(f);
    }
    state.counters["entities"] = static_cast<double>(count);
}
BENCHMARK(BM_ReadDxf_Morv)->Unit(benchmark::kMillisecond);

void BM_ReadDxf_Dxflib(benchmark::State& state) {
    DxfReport report;
    const auto expected = MorvCounts(ReadDxf(DrawingText(), report));
    for (auto _ : state) {
        // dxflib reads from a stream; it is built outside the timing.
        state.PauseTiming();
        std::istringstream in(DrawingText());
        DxflibCounter counter;
        DL_Dxf dxf;
        state.ResumeTiming();
        dxf.in(in, &counter);
        if (counter.n != expected) state.SkipWithError("dxflib counted other entities");
    }
    state.counters["entities"] = 100000;
}
BENCHMARK(BM_ReadDxf_Dxflib)->Unit(benchmark::kMillisecond);

// The whole import in this process, again and again (warm).
void BM_ProcessDxf(benchmark::State& state) {
    DxfReport report;
    DxfFile f = ReadDxf(DrawingText(), report);
    ShowAllLayers(f);
    DXFEntityMask = 15;
    for (auto _ : state) ProcessDXF(0, f, "1");
    state.counters["elements"] = ShapeSlots[0].nsegs;
    ResetSharedState();
}
BENCHMARK(BM_ProcessDxf)->Unit(benchmark::kMillisecond);

// The import without its group build: conversion, duplicates and the
// ordered walk, its pieces dropped.
class DropPieces : public INormalizedSink {
public:
    void Begin(std::size_t) override {}
    void Piece(ElementList& piece) override { elements += piece.size(); }
    std::size_t elements = 0;
};
class ToLoose : public IElementSink {
public:
    explicit ToLoose(LooseElements& l) : loose(l) {}
    void Add(const ChainElement& e) override { loose.Add(e); }
    LooseElements& loose;
};
void BM_OrderDxf(benchmark::State& state) {
    DxfReport report;
    DxfFile f = ReadDxf(DrawingText(), report);
    ShowAllLayers(f);
    DXFEntityMask = 15;
    DropPieces sink;
    for (auto _ : state) {
        PrepareBlocks(f);
        LooseElements loose;
        ToLoose to(loose);
        DxfConvertRun run;
        for (std::size_t i = 0; i < f.entities.size(); ++i) ConvertEntity(f, f.entities, i, run, to);
        loose.DropDuplicates();
        sink.elements = 0;
        NormalizeElements(loose, NormalizeOptions{}, {}, sink);
    }
    state.counters["elements"] = static_cast<double>(sink.elements);
    ResetSharedState();
}
BENCHMARK(BM_OrderDxf)->Unit(benchmark::kMillisecond);

// One cold import by dxf_cold_import: entities, elements, seconds, the two
// peaks of resident memory (through ordering, whole import), processor
// seconds, the peak of heap blocks through ordering and the main thread's
// processor seconds (to the end of reading, of the walk, of the import).
// False when it failed.
struct ColdRun {
    double entities = 0, elements = 0, seconds = 0, ordered = 0, peak = 0, cpu = 0, read = 0, walked = 0, heap = 0;
    double readCpu = 0, walkedCpu = 0, importCpu = 0;
};
bool RunCold(const std::string& path, ColdRun& out) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string tool = MORV_COLD_IMPORT;
    char* args[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    return std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &out.entities, &out.elements,
                       &out.seconds, &out.ordered, &out.peak, &out.cpu, &out.read, &out.walked, &out.heap, &out.readCpu,
                       &out.walkedCpu, &out.importCpu) == 12;
}

// The cold import of a generated drawing: time per run (manual), and per
// entity and per element placed the peak memory through ordering and of
// the whole import (the group it builds is held once, by the slot, as a
// drawing is while it is filtered; "Next" copies it for editing). The
// peaks are resident memory, which counts whole pages and the program's
// code as it is first run, and beside them the heap blocks held through
// ordering (ordered_heap), counted exactly.
//
// With a target, the best run must take at most that many seconds: a
// benchmark that misses it ends with an error that says by how much.
void ColdImport(benchmark::State& state, const char* kind, double target = 0) {
    const std::string path = bench::BenchDrawing(kind, static_cast<std::size_t>(state.range(0)));
    ColdRun r;
    double best = 0;
    for (auto _ : state) {
        if (!RunCold(path, r)) {
            state.SkipWithError("dxf_cold_import failed");
            return;
        }
        state.SetIterationTime(r.seconds);
        best = best == 0 ? r.seconds : std::min(best, r.seconds);
    }
    state.counters["entities"] = r.entities;
    state.counters["elements"] = r.elements;
    state.counters["cpu_s"] = r.cpu;
    state.counters["main_cpu_s"] = r.importCpu;
    state.counters["main_cpu_read_s"] = r.readCpu;
    state.counters["main_cpu_ordered_s"] = r.walkedCpu - r.readCpu;
    state.counters["ordered_B_per_entity"] = r.ordered / r.entities;
    state.counters["ordered_B_per_element"] = r.ordered / r.elements;
    state.counters["ordered_heap_B_per_entity"] = r.heap / r.entities;
    state.counters["ordered_heap_B_per_element"] = r.heap / r.elements;
    state.counters["peak_B_per_entity"] = r.peak / r.entities;
    state.counters["peak_B_per_element"] = r.peak / r.elements;
    if (target > 0 && best > target) {
        char text[96];
        std::snprintf(text, sizeof text, "the best run took %.2f s, over the target of %.1f s", best, target);
        state.SkipWithError(text);
    }
}
void BM_ColdImport_R2000(benchmark::State& state) { ColdImport(state, "r2000"); }
BENCHMARK(BM_ColdImport_R2000)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(3)->Unit(
    benchmark::kMillisecond);
void BM_ColdImport_Lines(benchmark::State& state) { ColdImport(state, "lines"); }
BENCHMARK(BM_ColdImport_Lines)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(3)->Unit(
    benchmark::kMillisecond);
// Separate polylines of two segments each: a million of them (two million
// elements) are to import within 3 s. On a machine shared with other work
// the time follows its load, and fresh memory (the kernel clears each page
// the import first touches) may cost more than the import's own work.
void BM_ColdImport_Polylines(benchmark::State& state) {
    ColdImport(state, "polylines", state.range(0) == 1000000 ? 3.0 : 0.0);
}
BENCHMARK(BM_ColdImport_Polylines)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(3)->Unit(
    benchmark::kMillisecond);
// The same lines and polylines laid at random, each turned a random way:
// the ordering's searches meet ends spread unevenly, neighbours in the file
// far apart in the plane (a million polylines, too, within 3 s).
void BM_ColdImport_RandomLines(benchmark::State& state) { ColdImport(state, "randomlines"); }
BENCHMARK(BM_ColdImport_RandomLines)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(3)->Unit(
    benchmark::kMillisecond);
void BM_ColdImport_RandomPolylines(benchmark::State& state) {
    ColdImport(state, "randompolylines", state.range(0) == 1000000 ? 3.0 : 0.0);
}
BENCHMARK(BM_ColdImport_RandomPolylines)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(3)->Unit(
    benchmark::kMillisecond);
// One long polyline: every element joins the next, in one chain.
void BM_ColdImport_Chain(benchmark::State& state) { ColdImport(state, "chain"); }
BENCHMARK(BM_ColdImport_Chain)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(3)->Unit(
    benchmark::kMillisecond);

// What opening a drawing of many layers, a point on each, does with its
// layers: the drawing read, every layer of the table shown (the import
// that follows looks at each entity's flag alone). The time per layer
// should stay flat as the layers grow (from 20,000 to 100,000 layers it
// grew with their square: 1.8, 6.7 and 57 s), but for the caches the
// larger drawings outgrow.
void BM_OpenManyLayers(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string text = bench::DrawingOf("layers", n);
    for (auto _ : state) {
        DxfReport report;
        DxfFile f = ReadDxf(text, report);
        ShowAllLayers(f);
        if (f.layers.size() != n || !f.entities.back().visible) state.SkipWithError("a layer was not shown");
    }
    state.counters["layers"] = static_cast<double>(n);
    state.counters["s_per_layer"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenManyLayers)->Arg(20000)->Arg(40000)->Arg(100000)->Complexity()->Unit(benchmark::kMillisecond);

// The normalisation alone, timed per element, on a copy of `elements` made
// outside the timing.
void RunNormalize(benchmark::State& state, const ElementList& elements) {
    for (auto _ : state) {
        state.PauseTiming();
        ElementList chain = elements;
        state.ResumeTiming();
        NormalizeChain(chain, NormalizeOptions{});
        benchmark::DoNotOptimize(chain.data());
    }
    state.counters["elements"] = static_cast<double>(elements.size());
    state.counters["s_per_element"] = benchmark::Counter(
        static_cast<double>(elements.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
}

// Drawings where thousands of ends lie on one point: lines radiating from one
// centre (every third drawn towards it), and one closed square drawn over
// and over. Every search from that point meets all of them at distance 0 and
// must still find the lowest-numbered end; the time per element should stay
// flat as the drawing grows.
ElementList Radiating(std::size_t n) {
    ElementList chain;
    const Point3 centre{20, 30, 0};
    for (std::size_t k = 0; k < n; ++k) {
        const double a = 2 * M_PI * static_cast<double>(k) / static_cast<double>(n);
        const Point3 out{centre.x + 50 * std::cos(a), centre.y + 50 * std::sin(a), 0};
        chain.push_back(k % 3 == 2 ? StraightElement(out, centre, true) : StraightElement(centre, out, true));
    }
    return chain;
}

ElementList RepeatedSquare(std::size_t n) {
    ElementList chain;
    const Point3 corners[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    for (std::size_t k = 0; k < n; ++k) chain.push_back(StraightElement(corners[k % 4], corners[(k + 1) % 4], true));
    return chain;
}

void BM_NormalizeRadiating(benchmark::State& state) {
    RunNormalize(state, Radiating(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_NormalizeRadiating)->Arg(20000)->Arg(40000)->Arg(80000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_NormalizeRepeatedSquare(benchmark::State& state) {
    RunNormalize(state, RepeatedSquare(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_NormalizeRepeatedSquare)->Arg(20000)->Arg(40000)->Arg(80000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
