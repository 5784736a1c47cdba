// dxf_cold_import FILE: imports the drawing once in a fresh process, as
// opening it in the drawing editor does (read, every layer shown, lines,
// arcs, points and circles converted, normalised, the group built and held
// by the slot alone, as while the drawing is filtered), and
// prints one line: entities, elements placed, seconds, the peak of memory
// added through reading, conversion and ordering (up to the end of the
// walk), the peak added by the whole import, in bytes, the processor
// seconds, the seconds to the end of reading and of the walk, the
// peak of heap blocks held through reading, conversion and ordering beyond
// those held before, in bytes, and the processor seconds of the main
// thread to the end of reading, of the walk and of the import. The first two peaks are the process's
// resident memory: they count whole pages (huge pages of 2 MiB where the
// heap has them) and the program's own code as it is first run; the heap
// peak counts the blocks the import holds at once, exactly. The DXF
// benchmark runs it for its cold figures.
#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "core/globals.h"
#include "dxf/dxf_convert.h"
#include "dxf/dxf_import.h"
#include "dxf/dxf_reader.h"
#include "platform/memory_reuse.h"

using namespace morv;

namespace {

// Bytes of heap blocks held, and the most held since the last reset.
std::atomic<long long> heapHeld{0};
std::atomic<long long> heapPeak{0};

void* Allocate(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    const long long held = heapHeld += static_cast<long long>(malloc_usable_size(p));
    for (long long peak = heapPeak.load(); held > peak && !heapPeak.compare_exchange_weak(peak, held);) {
    }
    return p;
}

void Release(void* p) noexcept {
    if (p == nullptr) return;
    heapHeld -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

// Every block the program takes with new is counted.
void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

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

// The processor seconds this thread has used.
double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: dxf_cold_import FILE\n", stderr);
        return 2;
    }
    KeepFreedMemoryForReuse();
    const long long base = StatusBytes("VmRSS:");
    const long long heapBase = heapHeld.load();
    heapPeak = heapBase;
    long long ordered = 0, heapOrdered = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = ThreadCpu();
    auto since = [&t0] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
    DxfReport report = ImportDXF(argv[1], DXFData);
    const double read = since(), readCpu = ThreadCpu();
    ShowAllLayers(DXFData);
    DXFEntityMask = 15;
    DxfImportHooks hooks;
    double walked = 0, walkedCpu = 0;
    hooks.progress = [&](std::size_t placed, std::size_t total) {
        if (placed != total) return;
        ordered = StatusBytes("VmHWM:");
        heapOrdered = heapPeak.load();
        walked = since();
        walkedCpu = ThreadCpu();
    };
    report.Merge(ProcessDXF(0, DXFData, "1", hooks));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double importCpu = ThreadCpu();
    const long long peak = StatusBytes("VmHWM:");
    std::size_t entities = DXFData.entities.size();
    for (const DxfBlock& b : DXFData.blocks) entities += b.entities.size();
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    const double cpu = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                       static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    std::printf("%zu %d %.6f %lld %lld %.6f %.6f %.6f %lld %.6f %.6f %.6f\n", entities, ShapeSlots[0].nsegs, seconds,
                ordered - base, peak - base, cpu, read, walked, heapOrdered - heapBase, readCpu - cpu0, walkedCpu - cpu0,
                importCpu - cpu0);
    return 0;
}
