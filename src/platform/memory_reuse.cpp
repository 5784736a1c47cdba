#include "platform/memory_reuse.h"

#include <cstdlib>  // says which C library this is (__GLIBC__)

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace morv {

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Every block comes from the heap, however large (the library would map
    // blocks above 32 MiB afresh and hand them back when freed), and up to
    // 1 GiB of freed memory at its top stays mapped: the lists of one large
    // offset serve the next one.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
#endif
}

}  // namespace morv
