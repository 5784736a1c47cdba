// dxf_cold_import FILE: imports the drawing once in a fresh process, as
// opening it in the drawing editor does (read, every layer shown, lines,
// arcs, points and circles converted, normalised, the group built and held
// by the slot alone, as while the drawing is filtered), and
// prints one line: entities, elements placed, seconds, the peak of memory
// added through reading, conversion and ordering (up to the end of the
// walk), and the peak added by the whole import, in bytes. The DXF
// benchmark runs it for its cold figures.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "core/globals.h"
#include "dxf/dxf_convert.h"
#include "dxf/dxf_import.h"
#include "dxf/dxf_reader.h"
#include "platform/memory_reuse.h"

using namespace morv;

namespace {

// A "VmRSS:" or "VmHWM:" figure of this process, in bytes.
long long StatusBytes(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string word;
    while (in >> word) {
        if (word == key) {
            long long kb = 0;
            in >> kb;
            return kb * 1024;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: dxf_cold_import FILE\n", stderr);
        return 2;
    }
    KeepFreedMemoryForReuse();
    const long long base = StatusBytes("VmRSS:");
    long long ordered = 0;
    const auto t0 = std::chrono::steady_clock::now();
    auto since = [&t0] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
    DxfReport report = ImportDXF(argv[1], DXFData);
    const double read = since();
    ShowAllLayers(DXFData);
    DXFEntityMask = 15;
    DxfImportHooks hooks;
    double walked = 0;
    hooks.progress = [&](std::size_t placed, std::size_t total) {
        if (placed != total) return;
        ordered = StatusBytes("VmHWM:");
        walked = since();
    };
    report.Merge(ProcessDXF(0, DXFData, "1", hooks));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const long long peak = StatusBytes("VmHWM:");
    std::size_t entities = DXFData.entities.size();
    for (const DxfBlock& b : DXFData.blocks) entities += b.entities.size();
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    const double cpu = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                       static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    std::printf("%zu %d %.6f %lld %lld %.6f %.6f %.6f\n", entities, ShapeSlots[0].nsegs, seconds, ordered - base,
                peak - base, cpu, read, walked);
    return 0;
}
