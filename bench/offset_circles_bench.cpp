// The offsetting engine on circles drawn as many equal lines, as DXF
// drawings often carry them: a circle of radius 50 pocketed with a 5 mm tool
// at 50 % stepover and offset inwards by a 99.9 mm tool, and a 10 mm hole
// offset inwards by a 9.9 mm tool, for 1,000 to 20,000 lines; and the
// pocket of 20,000 lines about (5000, 5000), as a drawing's sheet places it.
// Every run is made in a child process under a 4 GB limit on its address
// space, which reports the offset's time and the process's peak resident
// memory (a run that fails is reported as an error). Targets: a few seconds
// for the largest, memory a small multiple of what the passes hold.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>

#include "core/globals.h"
#include "core/records.h"
#include "core/tracer.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_shapes.h"

using namespace morv;

namespace {

// What the child reports: the seconds the offset took, the peak resident
// memory in kilobytes, the number of elements the result holds and whether
// it succeeded.
struct Report {
    double seconds = 0;
    long peakKb = 0;
    long elements = 0;
    int ok = 0;
};

// The circle about (c, c) of radius r as n equal lines.
GroupChain LineCircle(int n, double r, double c) {
    GroupChain chain;
    chain.closed = true;
    const auto at = [&](int k) {
        const double a = 2 * test::kTestPi * (k % n) / n;
        return Point3{c + r * std::cos(a), c + r * std::sin(a), 0};
    };
    for (int k = 0; k < n; ++k) {
        const Point3 a = at(k), b = at(k + 1);
        chain.elements.push_back(test::Line(a.x, a.y, b.x, b.y));
    }
    return chain;
}

// Offsets the circle in a child process and returns its report.
Report RunInChild(int n, double r, double c, double tool, int16_t side) {
    const GroupChain circle = LineCircle(n, r, c);
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const rlimit limit{4'000'000'000, 4'000'000'000};
        setrlimit(RLIMIT_AS, &limit);
        Report report;
        Cgrp = {circle};
        const auto start = std::chrono::steady_clock::now();
        try {
            OffsetEngine en;
            bool firstPass = true;
            en.OffsetChosenChains(Decimal(tool), side, firstPass, Decimal(50), false, false);
            report.ok = 1;
            for (const GroupChain& c : Cgrp) report.elements += static_cast<long>(c.elements.size());
        } catch (const MorvError&) {
        } catch (const std::bad_alloc&) {
        }
        report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        report.peakKb = usage.ru_maxrss;
        const ssize_t written = write(fds[1], &report, sizeof report);
        _exit(written == sizeof report ? 0 : 1);
    }
    close(fds[1]);
    Report report;
    if (read(fds[0], &report, sizeof report) != sizeof report) report = {};
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return report;
}

void Circle(benchmark::State& state, double r, double tool, int16_t side, double c = 0) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const Report report = RunInChild(n, r, c, tool, side);
        if (!report.ok) {
            state.SkipWithError("the offset failed or ran out of memory");
            break;
        }
        state.SetIterationTime(report.seconds);
        state.counters["peak_MB"] = static_cast<double>(report.peakKb) / 1024;
        state.counters["elements"] = static_cast<double>(report.elements);
    }
    state.SetComplexityN(n);
}

void BM_PocketLineCircle(benchmark::State& state) { Circle(state, 50, 5, csPocket); }
void BM_InwardLineCircle(benchmark::State& state) { Circle(state, 50, 99.9, csIn); }
void BM_InwardLineHole(benchmark::State& state) { Circle(state, 5, 9.9, csIn); }
// The pocket's circle placed on a drawing's sheet, about (5000, 5000): the
// engine offsets it moved near the origin and moves its passes back.
void BM_PocketLineCircleOnSheet(benchmark::State& state) { Circle(state, 50, 5, csPocket, 5000); }

// One run of each size (each is a process of its own).
void Sizes(benchmark::internal::Benchmark* b) {
    for (const int n : {1000, 2000, 5000, 10000, 20000}) b->Arg(n);
    b->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_PocketLineCircle)->Apply(Sizes);
BENCHMARK(BM_InwardLineCircle)->Apply(Sizes);
BENCHMARK(BM_InwardLineHole)->Apply(Sizes);
BENCHMARK(BM_PocketLineCircleOnSheet)->Arg(20000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
