// The shape pipeline re-runs after every pause in typing: building a slot
// and finishing its chain must stay linear in the number of elements.
#include <benchmark/benchmark.h>

#include "core/globals.h"
#include "sdl/coordinator.h"
#include "sdl/process_cad.h"
#include "sdl/sdl_parser.h"
#include "toolpath/optimize_path.h"

using namespace morv;

namespace {

// A chain of n elements: lines and arcs, with pen-up runs now and then.
ElementList MixedChain(int n) {
    ElementList c;
    c.reserve(static_cast<std::size_t>(n));
    double x = 0;
    for (int i = 0; i < n; ++i) {
        ChainElement e;
        e.p1 = {x, 0, 0};
        x += 1;
        e.p2 = {x, 0, 0};
        switch (i % 7) {
            case 3:
            case 4: e.isline = true; break;  // two pen-up moves in a row
            case 5:
                e.cut = true;
                e.center = {x - 0.5, 0, 0};
                e.sweep = 180;
                break;
            default:
                e.cut = true;
                e.isline = true;
        }
        c.push_back(e);
    }
    return c;
}

// Tokens of a program of n drawing commands, lines and arcs alternating.
std::vector<std::string> ProgramTokens(int n) {
    std::vector<std::string> t;
    for (int i = 0; i < n; ++i) {
        if (i % 2 == 0) t.push_back("TRA1" + ArgSep + "10");
        else t.push_back("ARC30" + ArgSep + "2");
    }
    return t;
}

}  // namespace

static void BM_OptimizePath(benchmark::State& state) {
    const ElementList chain = MixedChain(static_cast<int>(state.range(0)));
    ShapeSlot slot;
    for (auto _ : state) {
        ElementList c = chain;
        OptimizePath(c, slot, 0.0003);
        benchmark::DoNotOptimize(c.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OptimizePath)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// Building a slot from the tokens of a program (parse excluded).
static void BM_BuildFromTokens(benchmark::State& state) {
    const auto tokens = ProgramTokens(static_cast<int>(state.range(0)));
    CadHooks hooks;
    hooks.parse = [&](std::string_view, ShapeSlot& slot, std::vector<std::string>& out) -> int16_t {
        out = tokens;
        slot.active = true;
        return 0;
    };
    for (auto _ : state) benchmark::DoNotOptimize(ProcessCAD("", 1, hooks));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildFromTokens)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// The whole pipeline, parse included, on a typed program of n commands.
static void BM_ProcessCAD(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < state.range(0); ++i) text += i % 2 == 0 ? "D1,10 " : "A30,2\r\n";
    CadHooks hooks;
    for (auto _ : state) {
        if (ProcessCAD(text, 1, hooks) != 0) state.SkipWithError("program failed");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ProcessCAD)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// Mirrors that double a chain again and again, up to the element bound: a
// 50-character program that builds 786,478 elements must build in well under
// a second (each copy appends only the sub-chain it copies, and finishing
// the chain again takes no memory). Timed as it runs again after each pause
// in typing, on memory the first build mapped.
static void BM_MirrorsToTheBound(benchmark::State& state) {
    const std::string text = "&*&&&&m1,0 e1&0,&&^^^^^^^^^^^^^^^^^^]&m6,0 e1&0^^^^";
    CadHooks hooks;
    // The first two builds map the memory every later one reuses (the
    // slot keeps the last shape while the next is built).
    for (int i = 0; i < 2; ++i) ProcessCAD(text, 1, hooks);
    std::size_t elements = 0;
    for (auto _ : state) {
        if (ProcessCAD(text, 1, hooks) != 0) state.SkipWithError("program failed");
        elements = ShapeSlots[1].chain.size();
    }
    state.counters["elements"] = static_cast<double>(elements);
}
BENCHMARK(BM_MirrorsToTheBound)->MinTime(3)->Unit(benchmark::kMillisecond);

namespace {

// Runs the turtle over the tokens of a program, parsed once beforehand.
void CoordinateLoop(benchmark::State& state, const std::string& program) {
    ShapeSlot slot;
    TokenList tokens;
    if (ParseShape(program, slot, tokens) != 0) {
        state.SkipWithError("parse failed");
        return;
    }
    for (auto _ : state) {
        Coordinator turtle;
        turtle.Coordinate(tokens);
        benchmark::DoNotOptimize(turtle.WorkChain.data());
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

// A long chain, the pen back at the origin, then a mirror for every fifteen
// elements that copies nothing: each costs what it copies, not the chain.
static void BM_MirrorsAfterLongChain(benchmark::State& state) {
    const int64_t n = state.range(0);
    CoordinateLoop(state, "R{D1H1}," + std::to_string(n) + "M0,0R{^}," + std::to_string(n / 15));
}
BENCHMARK(BM_MirrorsAfterLongChain)->Arg(75000)->Arg(150000)->Arg(300000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// Mirrors of one element each after a long chain.
static void BM_SmallMirrorsAfterLongChain(benchmark::State& state) {
    const int64_t n = state.range(0);
    CoordinateLoop(state, "R{D1H1}," + std::to_string(n) + "R{J1D1^}," + std::to_string(n / 75));
}
BENCHMARK(BM_SmallMirrorsAfterLongChain)->Arg(75000)->Arg(150000)->Arg(300000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
