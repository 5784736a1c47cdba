#pragma once
#include <cstddef>

namespace morv {

// Keeps memory that the program frees for its next use instead of handing
// it back to the system at once. The offset engine makes and drops lists of
// tens of megabytes several times per offset (its crossings and piece ends,
// and their sorted copies); by default the C library takes blocks that large
// fresh from the system and returns them when freed, so every list pays
// again for pages the system must clear and map, which on large shapes took
// more than half of an offset's time. Freed memory is now kept up to a
// bound (1 GiB; an offset of a random shape of 20,000 vertices holds about
// 700 MB at its peak), and every block comes from it. The heap's first
// gigabyte of address space is set aside at once and backed with huge pages
// where the system allows, so filling it (a drawing of a million lines)
// does not pay a fault for every 4 KiB page. Call once at start, before the
// first large allocation.
void KeepFreedMemoryForReuse();

// Work about to fill up to `bytes` of fresh memory (an import of a large
// drawing): another thread has the system ready the pages at the heap's
// free top meanwhile, so that the work does not stop at each first touch of
// a page while the system clears it (a third of the main thread's time to
// the first frame of a million lines). Pages the work never uses stay
// resident as kept memory. Does nothing where the system cannot, or when
// KeepFreedMemoryForReuse has not set the heap aside.
void PrepareHeap(std::size_t bytes);

// The memory the machine has, in bytes (0 where the system does not say).
std::size_t MachineMemory();

}  // namespace morv
