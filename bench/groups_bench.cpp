// The group model on large drawings: every operation is one pass (or n log n)
// over the elements, and the undo stack's cost does not grow with its depth.
#include <benchmark/benchmark.h>

#include "core/editing_choices.h"
#include "core/globals.h"
#include "groups/groups.h"
#include "test_chains.h"

using namespace morv;

namespace {

// A flat list of n cutting elements: closed loops of ten elements (eight
// lines and two half arcs), a jump between loops.
ElementList Drawing(int64_t n) {
    ElementList flat;
    flat.reserve(static_cast<std::size_t>(n + n / 10));
    for (int64_t k = 0; flat.size() < static_cast<std::size_t>(n + n / 10); ++k) {
        const double x = static_cast<double>(k % 300) * 20, y = static_cast<double>(k / 300) * 20;
        if (k > 0) flat.push_back(test::Line(x - 20, y, x, y, false));
        double px = x;
        for (int i = 0; i < 4; ++i, px += 2) flat.push_back(test::Line(px, y, px + 2, y, true));
        flat.push_back(test::Arc(px, y, px, y + 4, px, y + 2, -180));
        for (int i = 0; i < 4; ++i, px -= 2) flat.push_back(test::Line(px, y + 4, px - 2, y + 4, true));
        flat.push_back(test::Arc(px, y + 4, x, y, px, y + 2, -180));
    }
    return flat;
}

void LoadGroup(int64_t n) {
    ShapeSlots[0].chain = Drawing(n);
    ExplodeChain(0, false, false);
    GroupRoller(0, dmNone);
}

void BM_Explode(benchmark::State& state) {
    ShapeSlots[0].chain = Drawing(state.range(0));
    for (auto _ : state) {
        ExplodeChain(0, false, false);
        benchmark::DoNotOptimize(Cgrp.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Explode)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

void BM_Flatten(benchmark::State& state) {
    LoadGroup(state.range(0));
    for (auto _ : state) {
        ChainfromGroup(0, dmNone);
        benchmark::DoNotOptimize(WorkChain.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Flatten)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

void BM_Recompute(benchmark::State& state) {
    LoadGroup(state.range(0));
    for (auto _ : state) {
        GroupRoller(0, dmOrder);
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Recompute)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

void BM_UpdateGroupShape(benchmark::State& state) {
    LoadGroup(100000);
    for (auto _ : state) UpdateGroupShape(0, dmNone);
}
BENCHMARK(BM_UpdateGroupShape);

void BM_SelectAll(benchmark::State& state) {
    LoadGroup(state.range(0));
    for (auto _ : state) {
        GroupSelect(smAll);
        GroupSelect(smNone);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SelectAll)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

void BM_MarqueeSelect(benchmark::State& state) {
    LoadGroup(state.range(0));
    for (auto _ : state) {
        GroupMarqueeSelect({0, 0, 0}, {3000, 1000, 0});
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MarqueeSelect)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

void BM_SortCutOrder(benchmark::State& state) {
    LoadGroup(100000);
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < Cgrp.size(); ++i) Cgrp[i].cutorder = static_cast<int16_t>(3 - i % 3);
        state.ResumeTiming();
        GroupSortCutOrder();
    }
}
BENCHMARK(BM_SortCutOrder);

// Pruning a single long chain of which every third element is selected:
// each run becomes a chain in one pass, however long the chain.
void BM_RemoveSelectionLongChain(benchmark::State& state) {
    const int64_t n = state.range(0);
    GroupChain chain;
    chain.closed = true;
    for (int64_t k = 0; k < n; ++k) {
        ChainElement e = test::Line(static_cast<double>(k), 0, static_cast<double>(k + 1), 0, true);
        e.selected = k % 3 == 1;
        chain.elements.push_back(e);
    }
    for (auto _ : state) {
        state.PauseTiming();
        Cgrp = {chain};
        state.ResumeTiming();
        GroupRemoveSelection();
        benchmark::DoNotOptimize(Cgrp.data());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_RemoveSelectionLongChain)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

void BM_KeepSelection(benchmark::State& state) {
    LoadGroup(state.range(0));
    GroupMarqueeSelect({0, 0, 0}, {3000, 1000, 0});
    const Group start = Cgrp;
    for (auto _ : state) {
        state.PauseTiming();
        Cgrp = start;
        state.ResumeTiming();
        GroupKeepSelection();
        benchmark::DoNotOptimize(Cgrp.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_KeepSelection)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

// Centre points of the arcs of a large drawing (two in every loop of ten
// elements): one pass with a hash of the centres, no search over pairs.
void BM_AddPointsToArcs(benchmark::State& state) {
    LoadGroup(state.range(0));
    const Group start = Cgrp;
    for (auto _ : state) {
        state.PauseTiming();
        Cgrp = start;
        state.ResumeTiming();
        GroupAddPointsToArcs(false);
        benchmark::DoNotOptimize(Cgrp.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AddPointsToArcs)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

void BM_Rotate(benchmark::State& state) {
    LoadGroup(100000);
    for (auto _ : state) GroupMatrix(0.6, 0.8, -0.8, 0.6, 1, 2, false);
}
BENCHMARK(BM_Rotate);

// One push and one pop of a 100,000-element group.
void BM_UndoPushPop(benchmark::State& state) {
    LoadGroup(100000);
    UndoStack.Clear();
    for (auto _ : state) {
        PushUndo("Rotate CW");
        PopUndo(0, dmNone);
    }
}
BENCHMARK(BM_UndoPushPop);

// The same on a small group above stacks of growing depth: flat.
void BM_UndoPushPopAtDepth(benchmark::State& state) {
    LoadGroup(100);
    UndoStack.Clear();
    for (int64_t i = 0; i < state.range(0); ++i) PushUndo("Move");
    for (auto _ : state) {
        PushUndo("Rotate CW");
        PopUndo(0, dmNone);
    }
    UndoStack.Clear();
}
BENCHMARK(BM_UndoPushPopAtDepth)->Arg(1)->Arg(1000)->Arg(20000);

}  // namespace
