// The shape parser re-runs after every pause in typing: a full parse of a
// program that expands to thousands of groups, or of a 50 KB program, must
// stay well under 10 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "core/records.h"
#include "sdl/evaluator.h"
#include "sdl/sdl_parser.h"
#include "sdl/wizard.h"

using namespace morv;

namespace {

void ParseLoop(benchmark::State& state, const std::string& program) {
    for (auto _ : state) {
        ShapeSlot slot;
        TokenList tokens;
        int16_t r = ParseShape(program, slot, tokens);
        if (r != 0) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(tokens.data());
    }
}

// A 50 KB program: commands, definitions, formulas, ifs and blocks, line
// by line as a user would type them.
std::string LargeProgram() {
    std::string p = "/ a long program\r\n<X=0><W=2.5>\r\n";
    int k = 0;
    while (p.size() < 50000) {
        std::string n = std::to_string(k % 97);
        p += "D10." + n + ",45 A90,5 J3@ W-45,2!\r\n";
        p += "<X=X+1> D(X*W/2),(SIN(DTR(" + n + "))*10) H=" + n + "\r\n";
        p += ":X>" + n + ";E(X),0;M0,(X);\r\n";
        p += "' comment " + n + "\r\n";
        if (k % 20 == 0) p += "R{D1H90}4\r\n";
        ++k;
    }
    return p;
}

// n variables defined one after the other, then used once.
std::string ManyVariables(int n) {
    std::string p;
    for (int i = 0; i < n; ++i) p += "<V" + std::to_string(i) + "=" + std::to_string(i) + ">";
    return p + "D(V" + std::to_string(n - 1) + ")";
}

// n structured ifs, each in the true branch of the one before.
std::string NestedIfs(int n) {
    std::string p;
    for (int i = 0; i < n; ++i) p += ":1=1;D1";
    for (int i = 0; i < n; ++i) p += ";D2;";
    return p;
}

}  // namespace

// Long generated programs take time in proportion to their length.
static void BM_ParseManyVariables(benchmark::State& state) {
    ParseLoop(state, ManyVariables(static_cast<int>(state.range(0))));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseManyVariables)->Arg(12500)->Arg(50000)->Complexity()->Unit(benchmark::kMillisecond);

static void BM_ParseNestedIfs(benchmark::State& state) {
    ParseLoop(state, NestedIfs(static_cast<int>(state.range(0))));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseNestedIfs)->Arg(25000)->Arg(100000)->Complexity()->Unit(benchmark::kMillisecond);

static void BM_ParseBoltCircle(benchmark::State& state) {
    ParseLoop(state, "<N=2000>B1{D(0.1)H(1)}(N)");
}
BENCHMARK(BM_ParseBoltCircle)->Unit(benchmark::kMillisecond);

static void BM_ParseBoltCircleFormulas(benchmark::State& state) {
    ParseLoop(state,
              "<N=2000><R=50><DIA=3>\r\n"
              "B1{J(R),(360/2000*N) C(DIA/2),(DIA/2)! J(-R),(360/2000*N) :N>1000;H=0;H=180;}(N)");
}
BENCHMARK(BM_ParseBoltCircleFormulas)->Unit(benchmark::kMillisecond);

static void BM_ParseRepeatedBody(benchmark::State& state) {
    ParseLoop(state, "N1{D(0.1)H(1)}R1,2000");
}
BENCHMARK(BM_ParseRepeatedBody)->Unit(benchmark::kMillisecond);

static void BM_Parse50KB(benchmark::State& state) {
    static const std::string program = LargeProgram();
    ParseLoop(state, program);
}
BENCHMARK(BM_Parse50KB)->Unit(benchmark::kMillisecond);

static void BM_Evaluate(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(SolveMathString2("(SIN(DTR(30))*2+3^2)/(4-1)"));
}
BENCHMARK(BM_Evaluate);

// A wizard shape of n lines becomes a slot's text in time linear in n.
static void BM_WizardSlotTexts(benchmark::State& state) {
    WizardForm form;
    std::string shape;
    for (int64_t i = 0; i < state.range(0); ++i) shape += "D1\n";
    form.shapes.push_back(shape);
    for (auto _ : state) benchmark::DoNotOptimize(WizardSlotTexts(form).front().size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WizardSlotTexts)->Arg(400000)->Arg(800000)->Arg(1600000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
