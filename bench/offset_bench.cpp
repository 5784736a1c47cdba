// The offsetting engine: offsets in and out of a star of lines and arcs with
// 100, 1,000 and 5,000 elements, and the pocket of a 200 x 150 outline with a
// 6 mm tool at 40 % stepover. Targets: 1,000 elements in under 50 ms, 5,000
// in under 0.5 s, growing close to n log n.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/records.h"
#include "toolpath/offset_engine.h"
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

}  // namespace
