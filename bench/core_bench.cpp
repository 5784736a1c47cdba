// The tracer and the geometry helpers run at nearly every procedure call.
#include <benchmark/benchmark.h>

#include "core/math_functions.h"
#include "core/numtext.h"
#include "core/string_builder.h"
#include "core/tracer.h"

using namespace morv;

// Times small core helpers one by one, each in its own loop on fixed or steadily changing inputs,
// with results or memory writes kept observable so the optimiser can't drop the work.
static void BM_TracerPushPop(benchmark::State& state) {
    for (auto _ : state) {
        MORV_TRACE("Outer");
        MORV_TRACE("Inner");
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TracerPushPop);

static void BM_GetAbsAngle(benchmark::State& state) {
    Point3 o{1, 2, 0};
    double x = 0;
    for (auto _ : state) {
        // Moving the point along y = 3 gives each call a new angle; it passes straight above o
        // when x reaches 1, after about 1000 iterations.
        x += 0.001;
        benchmark::DoNotOptimize(GetAbsAngle(Point3{x, 3, 0}, o));
    }
}
BENCHMARK(BM_GetAbsAngle);

static void BM_PointOnArc(benchmark::State& state) {
    // p lies on the unit circle (0.36 + 0.64 = 1) and between s and e, so neither the radius nor
    // the sweep rules it out.
    Point3 c{0, 0, 0}, s{1, 0, 0}, e{0, -1, 0}, p{0.6, -0.8, 0};
    for (auto _ : state) benchmark::DoNotOptimize(PointOnArc(c, s, e, 90, p));
}
BENCHMARK(BM_PointOnArc);

static void BM_SegmentsIntersect(benchmark::State& state) {
    Point3 out;
    // The diagonals cross at (5, 5), inside both segments.
    for (auto _ : state) benchmark::DoNotOptimize(SegmentsIntersect(0, 0, 10, 10, 0, 10, 10, 0, out));
}
BENCHMARK(BM_SegmentsIntersect);

static void BM_FindLineArcIntersects(benchmark::State& state) {
    Point3 a, b;
    // The line y = 0.3 cuts the full unit circle twice, at x = ±0.954, so there is a point for
    // both a and b.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            FindLineArcIntersects({0, 0, 0}, {1, 0, 0}, {1, 0, 0}, 360, {-2, 0.3, 0}, {2, 0.3, 0}, a, b));
}
BENCHMARK(BM_FindLineArcIntersects);

static void BM_FixedText(benchmark::State& state) {
    double x = 0.1;
    for (auto _ : state) {
        x += 1.25;
        benchmark::DoNotOptimize(FixedText(x, 4));
    }
}
BENCHMARK(BM_FixedText);

static void BM_StringBuilderLines(benchmark::State& state) {
    for (auto _ : state) {
        // Built afresh in each iteration, so growth from empty to 2,000,000 characters (100,000
        // lines of 20) is timed too.
        StringBuilder b;
        for (int i = 0; i < 100000; ++i) b.Append("G1 X1.2345 Y2.3456\r\n");
        benchmark::DoNotOptimize(b.StringLength());
    }
}
BENCHMARK(BM_StringBuilderLines);
