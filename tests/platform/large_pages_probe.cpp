// Run by large_pages_tests: asks for large pages (and with "prefault" has
// the heap's next 66 MB given at once), then takes 64 MB of fresh memory in
// blocks of 1 MB, touches it and prints the page faults the touching took
// and the GLIBC_TUNABLES it ran with. It does not call
// KeepFreedMemory itself: asking does, and only then are blocks of 1 MB taken
// from the heap rather than mapped apart.
// It also prints how many of the 64 MB's pages at the top of the heap were
// resident before any block was cut (mincore): the allocator's own headers,
// written as blocks are cut, fault in whole large pages, so how many faults
// the touching takes without prefaulting depends on where the heap happens
// to start; what was resident before the first cut does not.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "orvane/platform/platform.h"

namespace {

constexpr size_t kBlock = size_t{1} << 20, kBlocks = 64;

// Resident pages of the next kBlock * kBlocks bytes at the top of the heap
// (where the blocks will be cut); -1 where that cannot be told.
long ResidentAtHeapTop() {
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    char* const end = static_cast<char*>(sbrk(0));
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(end) - info.keepcost) & ~(page - 1);
    const size_t bytes = kBlock * kBlocks;
    if (end == reinterpret_cast<char*>(-1) || info.keepcost < bytes) return -1;
    std::vector<unsigned char> in(bytes / page);
    if (mincore(reinterpret_cast<void*>(from), bytes, in.data()) != 0) return -1;
    long resident = 0;
    for (unsigned char c : in) resident += c & 1;
    return resident;
#else
    return -1;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    orvane::platform::AskForLargePages();
    // "prefault": the heap the blocks take is had from the system first.
    if (argc > 1 && std::string(argv[1]) == "prefault") orvane::platform::PrefaultHeap(size_t{66} << 20);
    const long resident = ResidentAtHeapTop();
    std::vector<char*> blocks;
    for (size_t i = 0; i < kBlocks; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
        if (!blocks.back()) return 1;
    }
    const uint64_t before = orvane::platform::PageFaults();
    for (char* b : blocks)
        for (size_t i = 0; i < kBlock; i += 4096) b[i] = 1;
    const uint64_t faults = orvane::platform::PageFaults() - before;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("tunables=%s\nfaults=%llu\nresident=%ld\n", tunables ? tunables : "",
                static_cast<unsigned long long>(faults), resident);
    for (char* b : blocks) std::free(b);
    return 0;
}
