#include "platform/memory_reuse.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>  // says which C library this is (__GLIBC__)
#include <fstream>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace morv {

namespace {

// A memory checker's allocator is not the C library's heap: leave it be.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define MORV_HUGE_PAGE_HEAP 1
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#undef MORV_HUGE_PAGE_HEAP
#endif
#endif
#endif

#if defined(MORV_HUGE_PAGE_HEAP)
// Sizes of the heap's reserve below.
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kHeapReserve = 1000 * 1024 * 1024;  // below the trim threshold: it stays
bool heapSetAside = false;  // the reserve below was made

// Grows the heap once by kHeapReserve of address space (nothing is touched,
// so nothing is used yet) and asks the system to back that range with huge
// pages where it can. A drawing of a million lines fills a few hundred
// megabytes; in 4 KiB pages each first touch of a page costs a fault, which
// on some machines took half of the import's time. Where the system
// refuses, nothing changes but the speed. Where it counts address space as
// memory in use (strict overcommit), nothing is reserved.
void ReserveHeapInHugePages() {
    int overcommit = 0;
    std::ifstream("/proc/sys/vm/overcommit_memory") >> overcommit;
    if (overcommit == 2) return;
    void* const before = sbrk(0);
    void* volatile block = std::malloc(kHeapReserve);  // volatile: the pair is kept
    if (block == nullptr) return;
    std::free(block);
    void* const after = sbrk(0);
    if (before == reinterpret_cast<void*>(-1) || after == reinterpret_cast<void*>(-1)) return;
    auto start = reinterpret_cast<std::uintptr_t>(before);
    const auto end = reinterpret_cast<std::uintptr_t>(after);
    start = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (end < start + kHugePage || end - start < kHeapReserve / 2) return;  // not the heap that grew
    madvise(reinterpret_cast<void*>(start), (end - start) & ~(kHugePage - 1), MADV_HUGEPAGE);
    heapSetAside = true;
}

#endif

}  // namespace

void PrepareHeap(std::size_t bytes) {
#if defined(MORV_HUGE_PAGE_HEAP) && defined(MADV_POPULATE_WRITE)
    if (!heapSetAside || bytes == 0) return;
    // The free top of the heap, where fresh blocks come from once the freed
    // ones are taken.
    const std::size_t top = mallinfo2().keepcost;
    void* const end = sbrk(0);
    if (end == reinterpret_cast<void*>(-1) || top < kHugePage) return;
    const auto hi = reinterpret_cast<std::uintptr_t>(end);
    const std::uintptr_t lo = (hi - top + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t stop = std::min(hi, lo + bytes) & ~(kHugePage - 1);
    if (stop <= lo) return;
    // A huge page at a time, from the bottom, where the work takes its
    // blocks first. The range is the heap's own and stays mapped (freed
    // memory up to the trim bound is kept); readying a page the work has
    // written meanwhile changes nothing.
    std::thread([lo, stop] {
        for (std::uintptr_t at = lo; at < stop; at += kHugePage)
            if (madvise(reinterpret_cast<void*>(at), kHugePage, MADV_POPULATE_WRITE) != 0) return;
    }).detach();
#else
    (void)bytes;
#endif
}

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Every block comes from the heap, however large (the library would map
    // blocks above 32 MiB afresh and hand them back when freed), and up to
    // 1 GiB of freed memory at its top stays mapped: the lists of one large
    // offset serve the next one.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    // Every thread takes its blocks from that one heap: a drawing read and
    // ordered beside the window fills the heap's prepared huge pages and is
    // freed into it, rather than into an arena of the thread's own (in
    // small pages, each faulted in, and beside the heap's pages kept
    // resident: a million polylines took 1.33 GB instead of 0.99).
    mallopt(M_ARENA_MAX, 1);
#endif
#if defined(MORV_HUGE_PAGE_HEAP)
    ReserveHeapInHugePages();
#endif
}

std::size_t MachineMemory() {
#if defined(__GLIBC__)
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    if (pages > 0 && size > 0) return static_cast<std::size_t>(pages) * static_cast<std::size_t>(size);
#endif
    return 0;
}

}  // namespace morv
