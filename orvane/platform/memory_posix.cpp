// Process memory on Linux: glibc's allocator settings and getrusage.
#include <sys/resource.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "orvane/platform/platform.h"

namespace orvane::platform {

void KeepFreedMemory() {
#if defined(__GLIBC__)
    // Free memory at the top of the heap is given back only beyond this much.
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeBytes));
    // Setting the trim threshold stops glibc from raising the mmap threshold
    // as blocks are freed, so blocks of up to 32 MB (the most it allows) are
    // taken from the heap, where freeing keeps them, not mapped and unmapped
    // each time.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

uint64_t PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_minflt);
}

}  // namespace orvane::platform
