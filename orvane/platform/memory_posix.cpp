// Process memory on Linux: glibc's allocator settings and getrusage.
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// Asked only where large pages are asked for at all (see AskForLargePages).
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
namespace {

// The kernel gives huge pages only where asked ("[madvise]" marked).
bool HugePagesOnRequest() {
    std::FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!f) return false;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    return read && std::strstr(line, "[madvise]") != nullptr;
}

}  // namespace
#endif

void AskForLargePages() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    // glibc asks for the pages itself, or was told not to.
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables && std::strstr(tunables, "glibc.malloc.hugetlb")) return;
    if (!HugePagesOnRequest()) return;
    // Freed memory must stay, or the heap would shrink below the part that
    // asked and grow again without asking.
    KeepFreedMemory();
    // One block larger than the free room at the top of the heap makes
    // glibc extend it, and by the padding too, in one piece.
    const struct mallinfo2 info = mallinfo2();
    char* const before = static_cast<char*>(sbrk(0));
    mallopt(M_TOP_PAD, static_cast<int>(kLargePagesHeap));
    void* block = std::malloc(info.keepcost + 4096);
    mallopt(M_TOP_PAD, 128 * 1024);  // glibc's default again
    char* const after = static_cast<char*>(sbrk(0));
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(before) + page - 1) & ~(page - 1);
    // Only where the heap grew as expected (not mapped elsewhere, not
    // refused by the system).
    if (block && before != reinterpret_cast<char*>(-1) && after > before &&
        reinterpret_cast<uintptr_t>(after) - from >= kLargePagesHeap / 2)
        madvise(reinterpret_cast<void*>(from), reinterpret_cast<uintptr_t>(after) - from, MADV_HUGEPAGE);
    std::free(block);
#endif
}

void PrefaultHeap(size_t bytes) {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    // The free room at the top of the heap, from which the next blocks are cut.
    const struct mallinfo2 info = mallinfo2();
    char* const end = static_cast<char*>(sbrk(0));
    if (end == reinterpret_cast<char*>(-1) || info.keepcost == 0) return;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t top = reinterpret_cast<uintptr_t>(end);
    const uintptr_t from = (top - info.keepcost) & ~(page - 1);
    const uintptr_t to = std::min(top, (from + bytes + page - 1) & ~(page - 1));
    // Linux 5.14 and later (MADV_POPULATE_WRITE); earlier ones refuse it.
    // Pages already there, in use by another thread, are left as they are.
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, 23);
#else
    (void)bytes;
#endif
}

uint64_t PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_minflt);
}

}  // namespace orvane::platform
