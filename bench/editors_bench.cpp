// The contour dialog's holding tabs: placing 50 tabs on a chain of 5,000
// elements and building their tab group take one pass over the chain (the
// target is well under 50 ms for both).
#include <benchmark/benchmark.h>

#include "editors/contour_tabs.h"
#include "test_chains.h"

using namespace morv;

namespace {

// A closed chain of n elements around a 1000 x 1000 square: lines and
// quarter arcs in turn.
Group LongChain(int n) {
    ElementList els;
    els.reserve(static_cast<std::size_t>(n));
    const double side = 4000.0 / n;
    double x = 0;
    for (int i = 0; i < n; ++i, x += side) {
        ChainElement e = i % 2 == 0 ? test::Line(x, 0, x + side, 0)
                                    : test::Arc(x, 0, x + side, 0, x + side / 2, 0, 180);
        e.elelen = i % 2 == 0 ? side : side / 2 * 3.14159265358979;
        els.push_back(e);
    }
    GroupChain c = test::Chain(std::move(els), false);
    for (const ChainElement& e : c.elements) c.chainlen += e.elelen;
    return {c};
}

void BM_PlaceAndBuild50Tabs(benchmark::State& state) {
    Group g = LongChain(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PlaceTabs(g, 50);
        Group rows = BuildTabGroup(g, {2, 1, 3}, 0, 0);
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != 50) state.SkipWithError("the tab group does not hold 50 tabs");
    }
}
BENCHMARK(BM_PlaceAndBuild50Tabs)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
