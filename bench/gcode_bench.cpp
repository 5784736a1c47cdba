// A large profile program: ten chains of 2,000 elements cut in 20 passes
// write about 400,000 lines. A contour entry of one closed chain of 5,000
// elements with 20 holding tabs and ramps, cut in 10 passes, is planned and
// written in under 100 ms.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/globals.h"
#include "core/settings.h"
#include "core/shared_state.h"
#include "gcode/contour_profile.h"
#include "gcode/gcode_blocks.h"
#include "gcode/gcode_driver.h"
#include "gcode/program_measure.h"
#include "platform/memory_settings_store.h"
#include "toolpath/leads.h"

using namespace morv;

namespace {

// A closed polygon of n elements around (cx, cy), every other one an arc,
// clockwise.
GroupChain Ring(double cx, double cy, int n) {
    GroupChain c;
    const double r = 10;
    auto at = [&](int i) {
        const double a = 2 * 3.14159265358979 * i / n;
        return Point3{cx + r * std::cos(a), cy - r * std::sin(a), 0};
    };
    for (int i = 0; i < n; ++i) {
        ChainElement e;
        e.cut = true;
        e.p1 = at(i);
        e.p2 = at(i + 1 == n ? 0 : i + 1);
        e.isline = i % 2 == 0;
        if (!e.isline) {
            e.center = {cx, cy, 0};
            e.sweep = 360.0 / n;
        }
        c.elements.push_back(e);
    }
    c.closed = true;
    return c;
}

// Queue entry 0: a contour of one pass, 0.1 deep, along the chain.
MQEntry& ContourEntry(const GroupChain& chain) {
    MQEntry& e = MQ[0];
    e.selected = true;
    e.selop = opContour;
    e.GeomSrc = true;
    e.grp = {chain};
    e.toolnr = 1;
    e.tooldia = 0.25;
    e.speed = 10000;
    e.feed = 30;
    e.Plunge = 10;
    e.depth = 0.1;
    e.CLnsteps = 1;
    e.CLstepsize = 0.1;
    return e;
}

// Queue entry i: an outside profile of the ring in slot i, in passes of 0.1
// down to 0.2.
MQEntry& ProfileEntry(int i, const GroupChain& ring) {
    ShapeSlot& slot = ShapeSlots[static_cast<std::size_t>(i)];
    slot.grp = {ring};
    slot.hand = 1;  // the rings run clockwise
    MQEntry& e = MQ[static_cast<std::size_t>(i)];
    e.selected = true;
    e.selop = opOffsetOut;
    e.pshape = static_cast<int16_t>(i);
    e.toolnr = 1;
    e.tooldia = 0.25;
    e.speed = 10000;
    e.feed = 30;
    e.Plunge = 10;
    e.depth = 0.2;
    e.step = 0.1;
    e.liloseg = 1;
    e.lilocompstrat = 2;
    e.lilopos = 50;
    return e;
}

// Generates the program of the queue at every iteration and counts its lines.
void GenerateAll(benchmark::State& state, const MemorySettingsStore& settings) {
    std::size_t lines = 0;
    for (auto _ : state) {
        GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
        if (!r.ok) state.SkipWithError(r.message.c_str());
        lines = 0;
        for (char c : r.program) lines += c == '\n';
    }
    state.counters["lines"] = static_cast<double>(lines);
}

}  // namespace

static void BM_GenerateLargeProfile(benchmark::State& state) {
    ResetSharedState();
    MemorySettingsStore settings;
    SetupReg(settings, "/tmp/Morv.tap");
    // A profile cuts one closed chain: each ring in a slot and an entry of its own.
    for (int i = 0; i < 10; ++i) ProfileEntry(i, Ring(30.0 * i, 0, 2000)).depth = 2;
    GenerateAll(state, settings);
}
BENCHMARK(BM_GenerateLargeProfile)->Unit(benchmark::kMillisecond);

static void BM_ContourTabsRampsPasses(benchmark::State& state) {
    ResetSharedState();
    MemorySettingsStore settings;
    SetupReg(settings, "/tmp/Morv.tap");
    GroupChain ring = Ring(0, 0, 5000);
    const double length = 2 * 3.14159265358979 * 10;
    for (int k = 0; k < 20; ++k) ring.tabs.push_back((k + 0.5) * length / 20);
    MQEntry& e = ContourEntry(ring);
    e.depth = 1;
    e.CLnsteps = 10;
    e.CLactiveramp = true;
    e.CLrampdist = 2;
    e.CLactivetabs = true;
    e.CLtablen = 0.5;
    e.CLtabheight = 0.25;
    GenerateAll(state, settings);
}
BENCHMARK(BM_ContourTabsRampsPasses)->Unit(benchmark::kMillisecond);

// Show G-Code's generation on a contour of one closed chain of n elements
// (half of them arcs), one pass: the program a drawing of many small arcs
// makes (200,000 took seconds, with no sign of life in the window).
static void BM_ContourOfManyArcs(benchmark::State& state) {
    ResetSharedState();
    MemorySettingsStore settings;
    SetupReg(settings, "/tmp/Morv.tap");
    ContourEntry(Ring(0, 0, static_cast<int>(state.range(0))));
    GenerateAll(state, settings);
}
BENCHMARK(BM_ContourOfManyArcs)->Arg(20000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);

// A queue entry whose start block holds n tool-number fields: filling them
// in is linear in n.
static void BM_EntryUserBlock(benchmark::State& state) {
    ResetSharedState();
    MemorySettingsStore settings;
    SetupReg(settings, "/tmp/Morv.tap");
    std::string block;
    for (int64_t i = 0; i < state.range(0); ++i) block += "<CTOOL>";
    settings.SaveSetting("Options", "GblkMQS", block);
    ContourEntry(Ring(0, 0, 8));
    GenerateAll(state, settings);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EntryUserBlock)->Arg(100000)->Arg(200000)->Arg(400000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// n holding tabs on a chain of n runs: raising the runs over them is linear
// in n.
static void BM_ManyTabs(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> lengths(n, 2.0);
    std::vector<double> tabs;
    tabs.reserve(n);
    for (std::size_t k = 0; k < n; ++k) tabs.push_back(2.0 * static_cast<double>(k) + 1);
    for (auto _ : state) {
        DepthProfile p = FlatProfile(lengths, -1);
        RaiseOverTabs(p, tabs, 0.5, 0.25, 0.25);
        benchmark::DoNotOptimize(p.runs.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ManyTabs)->Arg(100000)->Arg(200000)->Arg(400000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// The leads of a profile on a circle of n lines whose tool (19.95 in a
// circle of 20) fits beside it but leaves no lead room anywhere: every start
// tried before the refusal.
static void BM_LeadsThatFitNowhere(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    ElementList circle;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.14159265358979 * i / n, b = 2 * 3.14159265358979 * (i + 1) / n;
        ChainElement el;
        el.cut = el.isline = true;
        el.p1 = {10 * std::cos(a), 10 * std::sin(a), 0};
        el.p2 = {10 * std::cos(b), 10 * std::sin(b), 0};
        circle.push_back(el);
    }
    for (auto _ : state) {
        ElementList chain = circle;
        benchmark::DoNotOptimize(Addlilo(chain, 0, 19.95, 1, 0).fits);
    }
}
BENCHMARK(BM_LeadsThatFitNowhere)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// The measure every entry's program passes before it is written, on a
// profile of one closed chain of 20,000 elements (half of them arcs) cut
// in 2 passes: the whole generation with its measure, and the measure
// alone on the program it wrote. Goal: the measure at most a few tenths
// of the writing time.
namespace {

MQEntry& LargeProfileEntry() { return ProfileEntry(0, Ring(0, 0, 20000)); }

}  // namespace

static void BM_ProfileOf20000Written(benchmark::State& state) {
    ResetSharedState();
    MemorySettingsStore settings;
    SetupReg(settings, "/tmp/Morv.tap");
    LargeProfileEntry();
    GenerateAll(state, settings);
}
BENCHMARK(BM_ProfileOf20000Written)->Unit(benchmark::kMillisecond);

static void BM_ProfileOf20000Measured(benchmark::State& state) {
    ResetSharedState();
    MemorySettingsStore settings;
    SetupReg(settings, "/tmp/Morv.tap");
    const MQEntry& e = LargeProfileEntry();
    const GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    if (!r.ok) state.SkipWithError(r.message.c_str());
    for (auto _ : state) MeasureEntryProgram(r.program, e, ShapeSlots, false, false);
}
BENCHMARK(BM_ProfileOf20000Measured)->Unit(benchmark::kMillisecond);

static void BM_ContourOf20000Measured(benchmark::State& state) {
    ResetSharedState();
    MemorySettingsStore settings;
    SetupReg(settings, "/tmp/Morv.tap");
    const MQEntry& e = ContourEntry(Ring(0, 0, 20000));
    const GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    if (!r.ok) state.SkipWithError(r.message.c_str());
    for (auto _ : state) MeasureEntryProgram(r.program, e, ShapeSlots, false, false);
}
BENCHMARK(BM_ContourOf20000Measured)->Unit(benchmark::kMillisecond);

// The measure of the other writers at 20,000 elements: the generation with
// its measure, and the measure alone, of a contour of the ring (one pass,
// its feeds held to the ring's own elements), of 20,000 holes drilled (held
// to the holes' places) and of the ring wrapped round the rotary axis (its
// words taken back to the flat ring). Goal as for the profile.
namespace {

// Queue entry 0 of the operation on slot 0: 20,000 points in a square grid
// for the drilling, the ring for the wrap.
MQEntry& SlotEntry(int op) {
    ShapeSlot& slot = ShapeSlots[0];
    slot.grp.clear();
    if (op == opDrillStd) {
        for (int i = 0; i < 20000; ++i) {
            ChainElement p;
            p.cut = p.isline = true;
            p.p1 = p.p2 = {0.5 * (i % 142), 0.5 * (i / 142), 0};
            GroupChain c;
            c.elements = {p};
            slot.grp.push_back(c);
        }
    } else {
        slot.grp = {Ring(0, 0, 20000)};
    }
    slot.active = true;
    MQEntry& e = MQ[0];
    e.selected = true;
    e.selop = static_cast<int16_t>(op);
    e.pshape = 0;
    e.toolnr = 1;
    e.tooldia = 0.25;
    e.speed = 10000;
    e.feed = 30;
    e.Plunge = 10;
    e.depth = 0.1;
    e.step = 0.1;
    e.retract = 0.1;
    e.scaleaxisunits = 100;
    e.scaleratio2 = 1;
    return e;
}

void Setup(MemorySettingsStore& settings) {
    ResetSharedState();
    SetupReg(settings, "/tmp/Morv.tap");
    settings.SaveSetting("Options", "4thsetup", "0");
}

}  // namespace

static void BM_OtherWritersOf20000Written(benchmark::State& state) {
    MemorySettingsStore settings;
    Setup(settings);
    if (state.range(0) == opContour) {
        ContourEntry(Ring(0, 0, 20000));
    } else {
        SlotEntry(static_cast<int>(state.range(0)));
    }
    GenerateAll(state, settings);
}
BENCHMARK(BM_OtherWritersOf20000Written)
    ->Arg(opContour)
    ->Arg(opDrillStd)
    ->Arg(op4thAxis)
    ->Unit(benchmark::kMillisecond);

static void BM_OtherWritersOf20000Measured(benchmark::State& state) {
    MemorySettingsStore settings;
    Setup(settings);
    const MQEntry& e =
        state.range(0) == opContour ? ContourEntry(Ring(0, 0, 20000)) : SlotEntry(static_cast<int>(state.range(0)));
    const GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    if (!r.ok) state.SkipWithError(r.message.c_str());
    const MeasureSettings measured = MeasureSettingsOf(settings);
    for (auto _ : state) MeasureEntryProgram(r.program, e, ShapeSlots, measured);
}
BENCHMARK(BM_OtherWritersOf20000Measured)
    ->Arg(opContour)
    ->Arg(opDrillStd)
    ->Arg(op4thAxis)
    ->Unit(benchmark::kMillisecond);
