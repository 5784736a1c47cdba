// The offsetting engine side by side with the double-precision offsetting
// peer, in one run: the peer's benchmark profiles (tests/data/toolpath),
// offset at every distance of the profile, in and out, and random closed
// shapes of 1,000, 5,000 and 20,000 vertices that do not cross themselves,
// in and out, outlines of as many vertices a third of whose edges are flat
// arcs (as a smooth drawing's outline has), each side alone, and smooth
// polygons of 1,000 to 100,000 lines; outlines as users give them: smooth
// blobs of arcs typed as shape programs (through the shape language and the
// group, which round every number to 10 decimals), lines inward, smooth arcs
// at a distance of 10, and offsets each made by a fresh engine, as the
// drawing editor makes them. Each case times
// both on the same converted input, made before the timing starts (the
// peer's polyline, the program's group for every offset), and reports
// program_ms, peer_ms (the fastest of the iterations) and their ratio,
// and measure_share: the time the program's fastest iteration spent
// measuring its results against their sources (offset_measure.h) beside
// the rest of its time. Targets: ratio at most 3, measure_share at most
// 0.1.
//
// The peer's part is built when its headers are found (the CMake option
// MORV_OFFSET_PEER_INCLUDE); without them the program is timed alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/editing_choices.h"
#include "core/globals.h"
#include "core/tracer.h"
#include "groups/group_explode.h"
#include "groups/group_roller.h"
#include "sdl/process_cad.h"
#include "toolpath/offset_checks.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_measure.h"
#include "toolpath/offset_shapes.h"
#include "toolpath/peer_profiles.h"

#ifdef MORV_OFFSET_PEER
#include "cavc/polylineoffset.hpp"
#endif

using namespace morv;

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
    ElementList source;
    std::vector<double> distances;             // each offset to every side
    std::vector<CompSideCode> sides{csOut, csIn};  // the sides offset to
    bool freshEngine = false;                  // a new engine for every offset
};

// Every offset of the case through the group driver, as the operation
// panel's preview runs it: a chain that leaves nothing is answered with its
// message, as the peer answers with no loop. An offset that fails is
// counted and its message kept: the run goes on, and the report shows it
// (a failed offset's time is no measure of the engine).
struct Failures {
    int count = 0;
    std::string first;
};

// The group each offset starts from, made before the timing starts, as the
// peer's polyline is: one for every offset (each takes its group over and
// leaves its result there).
[[gnu::noinline]] std::vector<Group> ProgramInputs(const Case& c) {
    return std::vector<Group>(c.sides.size() * c.distances.size(), Group{test::Chain(c.source, true)});
}

// Returns the time spent measuring the results, in milliseconds.
double ProgramOffsets(const Case& c, std::vector<Group>& inputs, Failures& failures) {
    failures = {};
    offset_measure::MeasureClock& clock = offset_measure::ThisThreadsMeasureClock();
    clock = {true, 0};
    std::size_t k = 0;
    // One engine for the case, as a preview keeps one: it keeps what it
    // knows of the outline from one offset to the next; or a fresh one for
    // every offset, as the drawing editor's command makes.
    std::optional<OffsetEngine> kept;
    if (!c.freshEngine) kept.emplace();
    for (double d : c.distances) {
        for (CompSideCode side : c.sides) {
            try {
                std::optional<OffsetEngine> fresh;
                OffsetEngine& en = kept ? *kept : fresh.emplace();
                OffsetOutcome out = en.Offset(std::move(inputs[k++]), {Decimal(2 * d), side, 50});
                benchmark::DoNotOptimize(out.nothingLeft);
                benchmark::DoNotOptimize(out.chains.data());
            } catch (const MorvError& e) {
                if (failures.count++ == 0) failures.first = e.Description();
            }
        }
    }
    const double measured = clock.seconds * 1000;
    clock = {};
    return measured;
}

#ifdef MORV_OFFSET_PEER
// The chain as the peer's polyline: each vertex a start point and the bulge
// tan(sweep / 4) of the way to the next, counter-clockwise positive.
cavc::Polyline<double> PeerPolyline(const ElementList& chain) {
    cavc::Polyline<double> p;
    p.isClosed() = true;
    for (const ChainElement& e : chain)
        p.addVertex(e.p1.x, e.p1.y, e.isline ? 0.0 : std::tan(-e.sweep * test::kTestPi / 180 / 4));
    return p;
}

// The peer offsets a counter-clockwise polyline outwards by a negative
// distance, a clockwise one by a positive one.
void PeerOffsets(const cavc::Polyline<double>& pline, const Case& c) {
    const double outwards = cavc::getArea(pline) > 0 ? -1.0 : 1.0;
    for (double d : c.distances) {
        for (int16_t side : c.sides) {
            auto result = cavc::parallelOffset(pline, (side == csOut ? outwards : -outwards) * d);
            benchmark::DoNotOptimize(result.data());
        }
    }
}

// The peer's offsets of a case, timed right after the program's in the same
// iteration, and their ratio.
class PeerRun {
public:
    explicit PeerRun(const Case& c) : case_(c), pline_(PeerPolyline(c.source)) {}
    void Time() {
        const auto t0 = Clock::now();
        PeerOffsets(pline_, case_);
        best_ = std::min(best_, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    void Report(benchmark::State& state, double programBest) const {
        state.counters["peer_ms"] = best_;
        state.counters["ratio"] = programBest / best_;
    }

private:
    const Case& case_;
    cavc::Polyline<double> pline_;
    double best_ = 1e300;
};
#else
// Without the peer's headers the program is timed alone.
class PeerRun {
public:
    explicit PeerRun(const Case&) {}
    void Time() {}
    void Report(benchmark::State&, double) const {}
};
#endif

void SideBySide(benchmark::State& state, const Case& c, std::string label = {}) {
    double best = 1e300, measuredInBest = 0;
    PeerRun peer(c);
    Failures failures;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Group> inputs = ProgramInputs(c);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        const double measured = ProgramOffsets(c, inputs, failures);
        const double took = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (took < best) best = took, measuredInBest = measured;
        peer.Time();
    }
    state.counters["vertices"] = static_cast<double>(c.source.size());
    state.counters["program_ms"] = best;
    state.counters["measure_share"] = measuredInBest / std::max(best - measuredInBest, 1e-9);
    if (failures.count > 0) {
        state.counters["failed"] = failures.count;
        label += (label.empty() ? "" : " ") + std::string("FAILED: ") + failures.first;
    }
    if (!label.empty()) state.SetLabel(label);
    peer.Report(state, best);
}

const std::vector<test::PeerProfile>& Profiles() {
    static const std::vector<test::PeerProfile> profiles = test::ReadPeerProfiles();
    return profiles;
}

void BM_PeerProfile(benchmark::State& state) {
    const test::PeerProfile& p = Profiles()[static_cast<std::size_t>(state.range(0))];
    Case c{p.ccw, {}};
    for (int i = 1; i <= p.offsetCount; ++i) c.distances.push_back(i * p.offsetDelta);
    SideBySide(state, c, p.name);
}
BENCHMARK(BM_PeerProfile)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same profiles, each offset by a fresh engine, as the drawing editor's
// Offset makes one for every command (nothing known of the outline before).
void BM_PeerFreshProfile(benchmark::State& state) {
    const test::PeerProfile& p = Profiles()[static_cast<std::size_t>(state.range(0))];
    Case c{p.ccw, {}};
    c.freshEngine = true;
    for (int i = 1; i <= p.offsetCount; ++i) c.distances.push_back(i * p.offsetDelta);
    SideBySide(state, c, p.name);
}
BENCHMARK(BM_PeerFreshProfile)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->Iterations(5);

// A circle of radius 40 drawn as 1,000 lines, offset out and in by 1, each
// by a fresh engine.
void BM_PeerFreshCircle(benchmark::State& state) {
    std::vector<Point3> pts;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        const double a = 2 * test::kTestPi * i / n;
        pts.push_back({40 * std::cos(a), 40 * std::sin(a), 0});
    }
    Case c{test::Polygon(pts), {1.0}};
    c.freshEngine = true;
    SideBySide(state, c);
}
BENCHMARK(BM_PeerFreshCircle)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first shape of `make` (given a generator of the seeds from 5 up) that
// does not cross itself. (With many vertices the generator's spikes are
// narrow enough for an arc to bulge across its neighbour; the engine
// refuses such a source, and a refusal's time measures nothing.)
template <class Make>
ElementList SimpleShape(int n, Make make) {
    for (unsigned seed = 5; seed < 105; ++seed) {
        std::mt19937 rng(seed);
        ElementList shape = make(rng);
        if (!test::PolylinesCross({test::Flatten(shape, 1e-3)}, 1e-9)) return shape;
    }
    std::fprintf(stderr, "no random shape of %d vertices that does not cross itself\n", n);
    std::abort();
}

// A random closed shape of n vertices that does not cross itself.
ElementList SimpleRandomShape(int n) {
    return SimpleShape(n, [n](std::mt19937& rng) { return test::RandomClosedShape(rng, n); });
}

void BM_PeerRandomShape(benchmark::State& state) {
    const Case c{SimpleRandomShape(static_cast<int>(state.range(0))), {1.0}};
    SideBySide(state, c);
}
// The best of a few runs: the first pays for the process's first use of
// its memory, which is no part of either offset.
BENCHMARK(BM_PeerRandomShape)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PeerRandomShape)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeerRandomShape)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

// A smooth star-shaped polygon of n lines (radii 80 + 15 sin(3a)), offset in
// and out by 2: the size a drawing's spline flattened into lines reaches.
void BM_PeerSmoothPolygon(benchmark::State& state) {
    std::mt19937 rng(1);
    const Case c{test::Polygon(test::WavePoints(rng, static_cast<int>(state.range(0)), 3, 0.5, 0, false)), {2.0}};
    SideBySide(state, c);
}
BENCHMARK(BM_PeerSmoothPolygon)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PeerSmoothPolygon)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeerSmoothPolygon)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeerSmoothPolygon)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A smooth outline of n vertices, a share `arcShare` of whose edges are
// arcs following its bend (as a drawing's smooth outline has: flat arcs,
// turning by a tenth of a degree or so at 5,000 vertices, that meet their
// neighbours nearly tangent; none: lines only).
ElementList FlatArcOutline(int n, double arcShare) {
    return SimpleShape(n, [n, arcShare](std::mt19937& rng) { return test::SmoothArcShape(rng, n, arcShare); });
}

// Such outlines a third of whose edges are arcs, offset by 1, out and in
// each timed alone.
void BM_PeerFlatArcs(benchmark::State& state) {
    const auto side = static_cast<CompSideCode>(state.range(1));
    const Case c{FlatArcOutline(static_cast<int>(state.range(0)), 0.3), {1.0}, {side}};
    SideBySide(state, c, side == csOut ? "out" : "in");
}
BENCHMARK(BM_PeerFlatArcs)->Args({1000, csOut})->Args({1000, csIn})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PeerFlatArcs)->Args({5000, csOut})->Args({5000, csIn})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeerFlatArcs)->Args({20000, csOut})->Args({20000, csIn})->Unit(benchmark::kMillisecond)->Iterations(2);

// BM_OffsetGrowth's outline of lines alone, offset inwards by 1: every
// corner folds.
void BM_PeerLinesIn(benchmark::State& state) {
    const Case c{FlatArcOutline(static_cast<int>(state.range(0)), 0), {1.0}, {csIn}};
    SideBySide(state, c, "in");
}
BENCHMARK(BM_PeerLinesIn)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PeerLinesIn)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeerLinesIn)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

// A smooth outline of arcs alone (each following the bend, nearly tangent
// to the next), offset out and in by 10.
void BM_PeerSmoothArcs(benchmark::State& state) {
    const Case c{FlatArcOutline(static_cast<int>(state.range(0)), 1), {10.0}};
    SideBySide(state, c);
}
BENCHMARK(BM_PeerSmoothArcs)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PeerSmoothArcs)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeerSmoothArcs)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The closed chain a shape program builds, as the group holds it (every
// coordinate, centre and sweep rounded to 10 decimals): the program's own
// run through the shape language, its chain exploded into the group.
ElementList ProgramOutline(const std::string& program) {
    CadHooks hooks;
    if (ProcessCAD(program, 1, hooks) != 0) {
        std::fprintf(stderr, "the shape program failed\n");
        std::abort();
    }
    ExplodeChain(1, false, false);
    GroupRoller(1, dmNone);
    if (Cgrp.size() != 1 || !Cgrp.front().closed) {
        std::fprintf(stderr, "the shape program made %zu chains, not one closed\n", Cgrp.size());
        std::abort();
    }
    return Cgrp.front().elements;
}

// A smooth blob of n arcs (a smooth outline of arcs alone) typed as a shape
// program: each arc drawn from where the last ended, its heading set, its
// sweep and radius given to 15 decimals. The language rounds them, so that
// the arcs' ends lie up to about 1e-10 off their own circles.
ElementList ShapeProgramBlob(int n) {
    const ElementList arcs = FlatArcOutline(n, 1);
    std::string program;
    char line[200];
    std::snprintf(line, sizeof line, "M%.15f,%.15f\n", arcs.front().p1.x, arcs.front().p1.y);
    program += line;
    for (const ChainElement& e : arcs) {
        const double dx = e.p1.x - e.center.x, dy = e.p1.y - e.center.y;
        // The way from the centre to the start is the heading turned left
        // for a clockwise arc (positive sweep), right for the other.
        double heading = std::atan2(dy, dx) * 180 / test::kTestPi + (e.sweep >= 0 ? -90 : 90);
        heading = std::fmod(heading + 720, 360);
        std::snprintf(line, sizeof line, "H=0 H%.15f A%.15f,%.15f\n", -heading, e.sweep, std::hypot(dx, dy));
        program += line;
    }
    return ProgramOutline(program);
}

// Such blobs of 1,000 and 5,000 arcs, offset by 2 and by 10, out and in
// each timed alone.
void BM_PeerShapeProgramBlob(benchmark::State& state) {
    static std::vector<std::pair<int, ElementList>> blobs;
    const int n = static_cast<int>(state.range(0));
    auto it = std::find_if(blobs.begin(), blobs.end(), [n](const auto& b) { return b.first == n; });
    if (it == blobs.end()) it = blobs.insert(blobs.end(), {n, ShapeProgramBlob(n)});
    const auto side = static_cast<CompSideCode>(state.range(1));
    const Case c{it->second, {static_cast<double>(state.range(2))}, {side}};
    SideBySide(state, c, side == csOut ? "out" : "in");
}
BENCHMARK(BM_PeerShapeProgramBlob)
    ->ArgsProduct({{1000}, {csOut, csIn}, {2, 10}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_PeerShapeProgramBlob)
    ->ArgsProduct({{5000}, {csOut, csIn}, {2, 10}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A drawing's smooth outline of 5,000 lines and flat arcs
// (tests/data/toolpath/flat_arc_blob.txt), offset by 1, out and in each
// timed alone.
void BM_PeerFlatArcBlob(benchmark::State& state) {
    static const std::vector<test::PeerProfile> blob = test::ReadPeerProfiles(test::PeerDataPath("flat_arc_blob.txt"));
    const auto side = static_cast<CompSideCode>(state.range(0));
    const Case c{blob.front().ccw, {1.0}, {side}};
    SideBySide(state, c, side == csOut ? "out" : "in");
}
BENCHMARK(BM_PeerFlatArcBlob)->Arg(csOut)->Arg(csIn)->Unit(benchmark::kMillisecond)->Iterations(3);

// How the engine's time grows with the outline: smooth outlines of 1,000,
// 10,000 and 100,000 vertices, lines only (arg 0), a third of their edges
// flat arcs (30) or arcs alone (100), offset out and in by 1 or 10, the best of a few runs for
// each size in processor time (the machine may be shared: waiting for a
// processor is no part of the growth). Reports each size's time and the
// exponent k of the growth n^k from 1,000 to 100,000 vertices. Target: k at
// most 1.2.
void BM_OffsetGrowth(benchmark::State& state) {
    const double arcShare = static_cast<double>(state.range(0)) / 100;
    const double distance = static_cast<double>(state.range(1));
    const int sizes[] = {1000, 10000, 100000};
    std::vector<Case> cases;
    for (int n : sizes) cases.push_back({FlatArcOutline(n, arcShare), {distance}});
    std::vector<double> best(cases.size(), 1e300);
    Failures failures;
    std::string failed;
    for (auto _ : state) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
            for (int run = 0; run < (sizes[k] < 100000 ? 3 : 2); ++run) {
                std::vector<Group> inputs = ProgramInputs(cases[k]);
                const std::clock_t t0 = std::clock();
                ProgramOffsets(cases[k], inputs, failures);
                best[k] = std::min(best[k], 1000.0 * static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC);
                if (failures.count > 0 && failed.empty()) failed = "FAILED: " + failures.first;
            }
        }
    }
    for (std::size_t k = 0; k < cases.size(); ++k) state.counters["ms_" + std::to_string(sizes[k] / 1000) + "k"] = best[k];
    state.counters["exponent"] = std::log(best.back() / best.front()) / std::log(100.0);
    const std::string family = arcShare >= 1 ? "smooth arcs" : arcShare > 0 ? "flat arcs" : "lines";
    state.SetLabel(family + (failed.empty() ? "" : " " + failed));
}
BENCHMARK(BM_OffsetGrowth)
    ->ArgsProduct({{0, 30, 100}, {1, 10}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
