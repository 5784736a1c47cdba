// The offsetting engine: offsets in and out of a star of lines and arcs with
// 100, 1,000 and 5,000 elements, and the pocket of a 200 x 150 outline with a
// 6 mm tool at 40 % stepover. Targets: 1,000 elements in under 50 ms, 5,000
// in under 0.5 s, growing close to n log n. And pockets of outlines whose
// arcs miss their ends, refused within seconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "core/records.h"
#include "core/tracer.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_measure.h"
#include "toolpath/offset_shapes.h"

using namespace morv;

namespace {

using test::Arc;
using test::ArcBetween;
using test::kTestPi;
using test::Line;

// A clockwise star (a gear) of n elements, four to a tooth: a radial flank
// out, an arc along the radius 100, a radial flank in and an arc along the
// radius 100 - depth, both arcs about the origin and half a pitch long.
ProfileList Star(int n, double depth) {
    ProfileList list;
    const int teeth = n / 4;
    const double half = 180.0 / teeth;  // degrees
    auto at = [](double r, double deg, double& x, double& y) {
        x = r * std::cos(-deg * kTestPi / 180);
        y = r * std::sin(-deg * kTestPi / 180);
    };
    const double outer = 100, inner = 100 - depth;
    for (int t = 0; t < teeth; ++t) {
        const double a0 = 2 * half * t, a1 = a0 + half, a2 = a1 + half;
        double x0, y0, x1, y1, x2, y2, x3, y3, x4, y4;
        at(inner, a0, x0, y0);
        at(outer, a0, x1, y1);
        at(outer, a1, x2, y2);
        at(inner, a1, x3, y3);
        at(inner, a2, x4, y4);
        list.push_back(ToProfileElement(Line(x0, y0, x1, y1)));
        list.push_back(ToProfileElement(Arc(x1, y1, x2, y2, 0, 0, half)));
        list.push_back(ToProfileElement(Line(x2, y2, x3, y3)));
        list.push_back(ToProfileElement(Arc(x3, y3, x4, y4, 0, 0, half)));
    }
    // The last root arc ends exactly where the first flank starts.
    list.back().seg.p2 = list.front().seg.p1;
    return list;
}

// Teeth 5 deep whatever their number (5,000 elements make a pitch of 0.5).
void OffsetStar(benchmark::State& state, int16_t side, double sign) {
    const int n = static_cast<int>(state.range(0));
    const double pitch = 2 * kTestPi * 100 / (n / 4);
    const ProfileList star = Star(n, 5);
    // An eighth of the pitch: the teeth stay apart.
    const double d = pitch / 8;
    for (auto _ : state) {
        OffsetEngine en;
        ProfileList chain = en.OffsetPath(star, side, Decimal(sign * d));
        benchmark::DoNotOptimize(chain.data());
    }
    state.SetComplexityN(n);
}

void BM_OffsetStarOut(benchmark::State& state) { OffsetStar(state, osOut, -1); }
void BM_OffsetStarIn(benchmark::State& state) { OffsetStar(state, osIn, 1); }
BENCHMARK(BM_OffsetStarOut)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
BENCHMARK(BM_OffsetStarIn)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

// The measure every result is held to before it is given back, alone: the
// source held (its elements in double, the boxes of their runs) and the
// result measured, for the stars above; beside BM_OffsetStar, its share of
// an offset's cost.
void MeasureStar(benchmark::State& state, int16_t side, double sign) {
    const int n = static_cast<int>(state.range(0));
    const double d = 2 * kTestPi * 100 / (n / 4) / 8;
    const ProfileList star = Star(n, 5);
    OffsetEngine en;
    const ProfileList result = en.OffsetPath(star, side, Decimal(sign * d));
    using offset_measure::Side;
    for (auto _ : state) {
        const offset_measure::SourceMeasure measure(offset_measure::ElementsOf(star));
        const auto fault = measure.FirstFault(offset_measure::ElementsOf(result), d,
                                              side == osOut ? Side::Outside : Side::Inside);
        if (fault) state.SkipWithError("the offset is refused");
        benchmark::DoNotOptimize(fault);
    }
    state.SetComplexityN(n);
}
void BM_MeasureStarOut(benchmark::State& state) { MeasureStar(state, osOut, -1); }
void BM_MeasureStarIn(benchmark::State& state) { MeasureStar(state, osIn, 1); }
BENCHMARK(BM_MeasureStarOut)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
BENCHMARK(BM_MeasureStarIn)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

// The 200 x 150 outline with corners rounded by 10, pocketed through the
// group driver.
void BM_PocketOutline(benchmark::State& state) {
    GroupChain outline;
    outline.closed = true;
    const double r = 10;
    outline.elements = {Line(0, r, 0, 150 - r),     ArcBetween({0, 150 - r, 0}, {r, 150, 0}, 90),
                        Line(r, 150, 200 - r, 150), ArcBetween({200 - r, 150, 0}, {200, 150 - r, 0}, 90),
                        Line(200, 150 - r, 200, r), ArcBetween({200, r, 0}, {200 - r, 0, 0}, 90),
                        Line(200 - r, 0, r, 0),     ArcBetween({r, 0, 0}, {0, r, 0}, 90)};
    // One engine, as a preview keeps one: it keeps what it knows of the
    // outline from one offset to the next.
    OffsetEngine en;
    for (auto _ : state) {
        OffsetOutcome out = en.Offset({outline}, {6, csPocket, 40});
        benchmark::DoNotOptimize(out.chains.data());
    }
}
BENCHMARK(BM_PocketOutline)->Unit(benchmark::kMillisecond);

// The pocket of two round lobes of radius 10 joined by a neck exactly the
// 2 tool wide, of n lines, at 40 %: each lobe's last passes shrink to a
// near-circle of many short lines, whose next pass leaves nothing. Made as
// an offset, every line of such a pass crossed nearly every other: 5,000
// lines ran out of memory after 12 s. Target: growing close to n log n.
void BM_PocketOfLobesAtANeck(benchmark::State& state) {
    const GroupChain outline = test::Chain(test::TwoLobes(static_cast<int>(state.range(0)), 2), true);
    OffsetEngine en;
    for (auto _ : state) {
        OffsetOutcome out = en.Offset({outline}, {2, csPocket, 40});
        benchmark::DoNotOptimize(out.chains.data());
    }
}
BENCHMARK(BM_PocketOfLobesAtANeck)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Pockets of outlines whose arcs miss their own ends (a centre moved aside,
// as a broken drawing or a project's raw values may have), found by the
// offset fuzz target: their passes grow into clouds of slivers until the
// pocket is refused. Each is timed once and must end in seconds (they took
// 95 to 280 s, most of it in bridging the gaps of tens of thousands of
// pieces within a hair of one another). Reports the seconds and whether
// the pocket was refused.
void BM_PocketOfArcsMissingTheirEnds(benchmark::State& state) {
    using test::Arc;
    struct Case {
        ElementList outline;
        double dia, step;
    };
    const Case cases[] = {
        {{Arc(0, 0, 0, 7, -1145.6620268788743, 3.5, -0.34999999999999998),
          Arc(0, 7, 7, 7, 3.75, 7.0106925076615942, 180.35007637457957),
          Arc(7, 7, 7, 0, 1071.0790249589591, 3.5, -0.37700513909065103),
          Arc(7, 0, 0, 0, 3.75, -0.01151230285783768, 180.37691656427367),
          Arc(0, 0, 7, 0, 3.75, -0.010744816000648657, -180.35178895683831), Line(7, 0, 0, 0)},
         0.25,
         45},
        {{Arc(0, 0, 0, 3, -554.22393297964391, 1.5, -0.31),
          Arc(0, 3, 0, 0, -553.97393297956228, 1.5, -359.68986016550889), Line(0, 0, -8, 7), Line(-8, 7, -8, -8),
          Line(-8, -8, -8, 3), Line(-8, 3, 0, 0)},
         7.25,
         60},
        {{Arc(0, 0, 0, 4, -739.04857730619187, 2, -0.31), Arc(0, 4, 0, 0, -738.79857730618494, 2, -359.68989513595716),
          Line(0, 0, -8, 7), Line(-8, 7, -8, 5), Line(-8, 5, -8, -8), Line(-8, -8, -8, -8), Line(-8, -8, -8, 1),
          Line(-8, 1, -8, -8), Line(-8, -8, -8, 7), Line(-8, 7, -1, -8), Line(-1, -8, -8, -8), Line(-8, -8, -8, -8),
          Arc(-8, -8, -8, 3, -7.75, -2.5, 180), Line(-8, 3, 0, 0)},
         5.25,
         90},
    };
    const Case& c = cases[state.range(0)];
    for (auto _ : state) {
        OffsetEngine en;
        bool refused = false;
        const auto t0 = std::chrono::steady_clock::now();
        try {
            en.Offset({test::Chain(c.outline, true)}, {Decimal(c.dia), csPocket, Decimal(c.step)});
        } catch (const MorvError&) {
            refused = true;
        }
        state.counters["seconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["refused"] = refused;
    }
}
BENCHMARK(BM_PocketOfArcsMissingTheirEnds)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
