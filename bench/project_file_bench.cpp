// Saving and opening a project whose groups hold 100,000 elements: each must
// stay well under a second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "core/globals.h"
#include "core/project_file.h"
#include "core/queue_list.h"
#include "core/shared_state.h"

using namespace morv;

namespace {

constexpr int kElements = 100000;

// Ten slots and ten queue entries, each with a group of 5,000 elements in
// chains of 100 arcs and lines with awkward coordinates.
void FillLargeProject() {
    ResetSharedState();
    auto group = [](int seed) {
        Group g;
        for (int c = 0; c < 50; ++c) {
            GroupChain ch;
            ch.chainlen = 123.456789 * c + seed;
            ch.tabs = {1.5, 2.25};
            for (int k = 0; k < 100; ++k) {
                ChainElement e;
                e.cut = true;
                e.isline = k % 2 == 0;
                double t = seed + c * 0.37 + k * 0.013;
                e.p1 = {t / 3.0, -t / 7.0, 0};
                e.p2 = {t / 3.0 + 0.1, -t / 7.0 + 1e-6, 0};
                e.center = {t * 1.000001, t / 11.0, 0};
                e.sweep = e.isline ? 0 : -89.999999;
                e.elelen = 0.1000000000000003 * k;
                ch.elements.push_back(e);
            }
            g.push_back(std::move(ch));
        }
        return g;
    };
    for (int s = 0; s < kUserSlotCount; ++s) {
        ShapeSlots[s].active = true;
        ShapeSlots[s].source = ssCAD;
        ShapeSlots[s].grp = group(s);
    }
    for (int i = 0; i < 10; ++i) {
        MQ[i].selop = opContour;
        MQ[i].GeomSrc = true;
        MQ[i].grp = group(100 + i);
        MQList.lines.push_back({"Contour       SL T1", true});
    }
}

std::string BenchPath() {
    return (std::filesystem::temp_directory_path() / ("morv_bench_" + std::to_string(::getpid()) + ".mvj")).string();
}

void BM_WriteProject100k(benchmark::State& state) {
    FillLargeProject();
    ProjectPath = BenchPath();
    ProjectEnv env;
    for (auto _ : state) {
        if (!WriteMvjFile(env)) state.SkipWithError("write failed");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(ProjectPath));
    state.SetItemsProcessed(state.iterations() * kElements);
    std::filesystem::remove(ProjectPath);
}
BENCHMARK(BM_WriteProject100k)->Unit(benchmark::kMillisecond);

void BM_ReadProject100k(benchmark::State& state) {
    FillLargeProject();
    const std::string path = BenchPath();
    ProjectPath = path;
    ProjectEnv env;
    WriteMvjFile(env);
    for (auto _ : state) {
        if (ReadMorvFile(path, env).status != ProjectOpenResult::Loaded) state.SkipWithError("read failed");
    }
    state.SetItemsProcessed(state.iterations() * kElements);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadProject100k)->Unit(benchmark::kMillisecond);

}  // namespace
