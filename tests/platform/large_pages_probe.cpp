// Run by large_pages_tests: says it started (before and after any restart),
// asks for large pages, then touches 64 MB of fresh memory and prints the
// GLIBC_TUNABLES it ran with and the page faults the touching took.
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "orvane/platform/platform.h"

int main(int, char** argv) {
    // Unbuffered, so that a restart cannot drop or repeat it.
    static const char kStarted[] = "started\n";
    if (write(STDOUT_FILENO, kStarted, sizeof kStarted - 1) < 0) return 1;
    orvane::platform::AskForLargePages(argv);
    constexpr size_t kBytes = size_t{64} << 20;
    char* block = static_cast<char*>(std::malloc(kBytes));
    if (!block) return 1;
    const uint64_t before = orvane::platform::PageFaults();
    for (size_t i = 0; i < kBytes; i += 4096) block[i] = 1;
    const uint64_t faults = orvane::platform::PageFaults() - before;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    char name[17] = {};
    prctl(PR_GET_NAME, name);
    std::printf("tunables=%s\nfaults=%llu\nname=%s\n", tunables ? tunables : "",
                static_cast<unsigned long long>(faults), name);
    std::free(block);
    return 0;
}
