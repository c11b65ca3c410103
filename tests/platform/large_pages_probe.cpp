// Run by large_pages_tests: asks for large pages (and with "prefault" has
// the heap's next 66 MB given at once), then takes 64 MB of fresh memory in
// blocks of 1 MB, touches it and prints the page faults the touching took
// and the GLIBC_TUNABLES it ran with. It does not call
// KeepFreedMemory itself: asking does, and only then are blocks of 1 MB taken
// from the heap rather than mapped apart.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "orvane/platform/platform.h"

int main(int argc, char** argv) {
    orvane::platform::AskForLargePages();
    // "prefault": the heap the blocks take is had from the system first.
    if (argc > 1 && std::string(argv[1]) == "prefault") orvane::platform::PrefaultHeap(size_t{66} << 20);
    constexpr size_t kBlock = size_t{1} << 20, kBlocks = 64;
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
    std::printf("tunables=%s\nfaults=%llu\n", tunables ? tunables : "", static_cast<unsigned long long>(faults));
    for (char* b : blocks) std::free(b);
    return 0;
}
