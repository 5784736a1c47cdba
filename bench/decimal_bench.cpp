// The offset engine's Decimal against double and against GCC's decimal128 on
// the same loops and the same values. After the runs the ratios are printed;
// the target is Decimal at least 5 times faster than decimal128 on the
// multiply-add. Values:
// - MulAdd: 15-digit coordinates, as chains give them after arcs and
//   intersections (a product of two has 30 digits and must be rounded, and
//   so must every step of the running sum);
// - MulAddLong: the same with a 28-digit quotient as one factor;
// - MulAddShort: coordinates with 3 and 2 decimals, as typed in drawings
//   (products and sums stay exact);
// - MulSubDiv: the shape of the engine's intersection terms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <decimal/decimal>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "toolpath/decimal.h"

using namespace morv;
using std::decimal::decimal128;

namespace {

constexpr int kCount = 1000;

struct Inputs {
    std::vector<Decimal> a, b, c, t, a3, b2;
    std::vector<double> da, db, dc, dt, da3, db2;
    std::vector<decimal128> qa, qb, qc, qt, qa3, qb2;
};

// The same value as a decimal128 (exact: 29 digits fit its 34).
decimal128 ToDecimal128(const Decimal& d) {
    const UInt128 coef = d.Coefficient();
    constexpr unsigned long long kTen18 = 1000000000000000000ull;
    const auto high = static_cast<long long>(coef / kTen18), low = static_cast<long long>(coef % kTen18);
    decimal128 r = std::decimal::make_decimal128(high, 18 - d.Scale()) + std::decimal::make_decimal128(low, -d.Scale());
    return d.IsNegative() ? -r : r;
}

const Inputs& TheInputs() {
    static const Inputs in = [] {
        Inputs r;
        std::mt19937_64 rng(14);
        std::uniform_real_distribution<double> coord(-1000, 1000), positive(0.5, 100);
        for (int i = 0; i < kCount; ++i) {
            r.a.push_back(Decimal(coord(rng)));
            r.b.push_back(Decimal(coord(rng)));
            r.c.push_back(Decimal(positive(rng)));
            r.t.push_back(r.b.back() / r.c.back());  // a 28-digit quotient, as the engine makes
            r.a3.push_back(Round(r.a.back(), 3));
            r.b2.push_back(Round(r.b.back(), 2));
        }
        for (int i = 0; i < kCount; ++i) {
            r.da.push_back(r.a[i].ToDouble());
            r.db.push_back(r.b[i].ToDouble());
            r.dc.push_back(r.c[i].ToDouble());
            r.dt.push_back(r.t[i].ToDouble());
            r.qa.push_back(ToDecimal128(r.a[i]));
            r.qb.push_back(ToDecimal128(r.b[i]));
            r.qc.push_back(ToDecimal128(r.c[i]));
            r.qt.push_back(ToDecimal128(r.t[i]));
            r.da3.push_back(r.a3[i].ToDouble());
            r.db2.push_back(r.b2[i].ToDouble());
            r.qa3.push_back(ToDecimal128(r.a3[i]));
            r.qb2.push_back(ToDecimal128(r.b2[i]));
        }
        return r;
    }();
    return in;
}

// The loops are functions of their own, as in the engine: inlined into the
// benchmark's state loop, a loop over a struct type competes with the state
// loop for registers.

// acc = acc + a * b over the inputs.
template <class T>
[[gnu::noinline]] T MulAddLoop(const std::vector<T>& a, const std::vector<T>& b) {
    T acc = T(0);
    for (int i = 0; i < kCount; ++i) acc = acc + a[i] * b[i];
    return acc;
}

// acc = acc + (a * b - c) / c: the shape of the engine's intersection terms.
template <class T>
[[gnu::noinline]] T MulSubDivLoop(const std::vector<T>& a, const std::vector<T>& b, const std::vector<T>& c) {
    T acc = T(0);
    for (int i = 0; i < kCount; ++i) acc = acc + (a[i] * b[i] - c[i]) / c[i];
    return acc;
}

template <class T>
void MulAdd(benchmark::State& state, const std::vector<T>& a, const std::vector<T>& b) {
    for (auto _ : state) {
        T result = MulAddLoop(a, b);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

template <class T>
void MulSubDiv(benchmark::State& state, const std::vector<T>& a, const std::vector<T>& b, const std::vector<T>& c) {
    for (auto _ : state) {
        T result = MulSubDivLoop(a, b, c);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_MulAdd_Double(benchmark::State& s) { MulAdd(s, TheInputs().da, TheInputs().db); }
void BM_MulAdd_Decimal(benchmark::State& s) { MulAdd(s, TheInputs().a, TheInputs().b); }
void BM_MulAdd_Decimal128(benchmark::State& s) { MulAdd(s, TheInputs().qa, TheInputs().qb); }
void BM_MulAddLong_Double(benchmark::State& s) { MulAdd(s, TheInputs().da, TheInputs().dt); }
void BM_MulAddLong_Decimal(benchmark::State& s) { MulAdd(s, TheInputs().a, TheInputs().t); }
void BM_MulAddLong_Decimal128(benchmark::State& s) { MulAdd(s, TheInputs().qa, TheInputs().qt); }
void BM_MulAddShort_Double(benchmark::State& s) { MulAdd(s, TheInputs().da3, TheInputs().db2); }
void BM_MulAddShort_Decimal(benchmark::State& s) { MulAdd(s, TheInputs().a3, TheInputs().b2); }
void BM_MulAddShort_Decimal128(benchmark::State& s) { MulAdd(s, TheInputs().qa3, TheInputs().qb2); }
void BM_MulSubDiv_Double(benchmark::State& s) { MulSubDiv(s, TheInputs().da, TheInputs().db, TheInputs().dc); }
void BM_MulSubDiv_Decimal(benchmark::State& s) { MulSubDiv(s, TheInputs().a, TheInputs().b, TheInputs().c); }
void BM_MulSubDiv_Decimal128(benchmark::State& s) { MulSubDiv(s, TheInputs().qa, TheInputs().qb, TheInputs().qc); }

BENCHMARK(BM_MulAdd_Double);
BENCHMARK(BM_MulAdd_Decimal);
BENCHMARK(BM_MulAdd_Decimal128);
BENCHMARK(BM_MulAddLong_Double);
BENCHMARK(BM_MulAddLong_Decimal);
BENCHMARK(BM_MulAddLong_Decimal128);
BENCHMARK(BM_MulAddShort_Double);
BENCHMARK(BM_MulAddShort_Decimal);
BENCHMARK(BM_MulAddShort_Decimal128);
BENCHMARK(BM_MulSubDiv_Double);
BENCHMARK(BM_MulSubDiv_Decimal);
BENCHMARK(BM_MulSubDiv_Decimal128);

void BM_FromDouble(benchmark::State& state) {
    const auto& d = TheInputs().da;
    for (auto _ : state)
        for (double x : d) benchmark::DoNotOptimize(Decimal(x));
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_FromDouble);

void BM_ToDouble(benchmark::State& state) {
    std::vector<Decimal> q;
    for (int i = 0; i < kCount; ++i) q.push_back(TheInputs().a[i] / TheInputs().c[i]);  // 28-digit values
    for (auto _ : state)
        for (const Decimal& x : q) benchmark::DoNotOptimize(x.ToDouble());
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ToDouble);

void BM_Compare(benchmark::State& state) {
    const auto& a = TheInputs().a;
    const auto& b = TheInputs().b;
    for (auto _ : state) {
        int n = 0;
        for (int i = 0; i < kCount; ++i) n += a[i] < b[i];
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Compare);

// Keeps each benchmark's time per iteration for the ratios: the best of its
// repetitions (--benchmark_repetitions=N), as other work on the machine only
// ever slows a run down.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            const std::string name = r.run_name.function_name;
            const double t = r.GetAdjustedRealTime();
            auto it = times.find(name);
            if (it == times.end() || t < it->second) times[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

void PrintRatios(const std::map<std::string, double>& t, const std::string& loop) {
    auto get = [&](const std::string& kind) {
        auto it = t.find("BM_" + loop + "_" + kind);
        return it == t.end() ? 0.0 : it->second;
    };
    const double dbl = get("Double"), dec = get("Decimal"), q = get("Decimal128");
    if (dbl <= 0 || dec <= 0 || q <= 0) return;
    std::printf("%-11s Decimal is %.1fx faster than decimal128 (target 5x: %s) and %.1fx slower than double\n",
                loop.c_str(), q / dec, q / dec >= 5 ? "met" : "MISSED", dec / dbl);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintRatios(reporter.times, "MulAdd");
    PrintRatios(reporter.times, "MulAddLong");
    PrintRatios(reporter.times, "MulAddShort");
    PrintRatios(reporter.times, "MulSubDiv");
    return 0;
}
