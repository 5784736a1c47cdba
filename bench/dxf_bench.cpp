// DXF import speed. A generated R2000 drawing of 100,000 entities (lines,
// arcs and bulged lightweight polylines, gen_r2000_dxf.py) is read by the
// program's reader and, in the same run, by dxflib, each counting the same
// entities; then the whole import (conversion, normalisation, group build)
// runs on it, and on growing parts of it to show how it scales.
#include <benchmark/benchmark.h>

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <cmath>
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

using namespace morv;

namespace {

const std::string& DrawingText() {
    static const std::string text = ReadWholeFile(MORV_BENCH_DXF);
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
    state.counters["entities"] = static_cast<double>(DrawingText().empty() ? 0 : 100000);
}
BENCHMARK(BM_ReadDxf_Dxflib)->Unit(benchmark::kMillisecond);

// The first `elements` / 2 entities of the drawing (five entities make one
// part of ten elements).
DxfFile Part(std::size_t entities) {
    DxfReport report;
    DxfFile f = ReadDxf(DrawingText(), report);
    if (f.entities.size() > entities) f.entities.resize(entities);
    ShowAllLayers(f);
    return f;
}

void RunImport(benchmark::State& state, const DxfFile& f) {
    DXFEntityMask = 15;
    std::size_t elements = 0;
    for (auto _ : state) {
        ProcessDXF(0, f, "1");
        elements = static_cast<std::size_t>(ShapeSlots[0].nsegs);
    }
    state.counters["elements"] = static_cast<double>(elements);
    ResetSharedState();
}

void BM_ProcessDxf(benchmark::State& state) { RunImport(state, Part(SIZE_MAX)); }
BENCHMARK(BM_ProcessDxf)->Unit(benchmark::kMillisecond);

// Conversion and normalisation alone, without the group build.
void BM_ConvertNormalize(benchmark::State& state) {
    const DxfFile f = Part(SIZE_MAX);
    DXFEntityMask = 15;
    for (auto _ : state) {
        WorkChain.clear();
        for (std::size_t i = 0; i < f.entities.size(); ++i) DXFtoChain(0, f.entities, i);
        NormalizeChain(WorkChain, NormalizeOptions{});
    }
    state.counters["elements"] = static_cast<double>(WorkChain.size());
    ResetSharedState();
}
BENCHMARK(BM_ConvertNormalize)->Unit(benchmark::kMillisecond);

void BM_ProcessDxfScaling(benchmark::State& state) {
    RunImport(state, Part(static_cast<std::size_t>(state.range(0)) / 2));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ProcessDxfScaling)->RangeMultiplier(2)->Range(10000, 80000)->Complexity()->Unit(benchmark::kMillisecond);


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

// The normalisation alone on the converted elements of growing parts of the
// drawing: the nearest-end walk without conversion and group build.
void BM_NormalizeScaling(benchmark::State& state) {
    const DxfFile f = Part(static_cast<std::size_t>(state.range(0)) / 2);
    DXFEntityMask = 15;
    WorkChain.clear();
    for (std::size_t i = 0; i < f.entities.size(); ++i) DXFtoChain(0, f.entities, i);
    const ElementList elements = std::move(WorkChain);
    RunNormalize(state, elements);
    ResetSharedState();
}
BENCHMARK(BM_NormalizeScaling)->RangeMultiplier(2)->Range(10000, 80000)->Complexity()->Unit(benchmark::kMillisecond);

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
