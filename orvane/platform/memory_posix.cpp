// Process memory on Linux: glibc's allocator settings and getrusage.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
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

namespace {

constexpr char kHugeTlb[] = "glibc.malloc.hugetlb";

// glibc 2.35 or later, which knows the hugetlb tunable.
bool GlibcAsksForHugePages() {
#if defined(__GLIBC__)
    int major = 0, minor = 0;
    if (std::sscanf(gnu_get_libc_version(), "%d.%d", &major, &minor) != 2) return false;
    return major > 2 || (major == 2 && minor >= 35);
#else
    return false;
#endif
}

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

void AskForLargePages(char** argv) {
#if defined(__SANITIZE_ADDRESS__)
    (void)argv;
#else
    if (!argv || !argv[0]) return;
    const char* had = std::getenv("GLIBC_TUNABLES");
    if (had && std::strstr(had, kHugeTlb)) return;  // asked already, or told not to
    if (!GlibcAsksForHugePages() || !HugePagesOnRequest()) return;
    const std::string before = had ? had : "";
    const std::string tunables = (before.empty() ? "" : before + ":") + kHugeTlb + "=1";
    // The program's own path, not /proc/self/exe, so that the process keeps
    // its name (ps, pkill, the desktop's task list).
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof self)) return;  // none, or cut short
    self[length] = 0;
    if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) return;
    execv(self, argv);
    // Still here: go on as started.
    if (had) setenv("GLIBC_TUNABLES", before.c_str(), 1);
    else unsetenv("GLIBC_TUNABLES");
#endif
}

uint64_t PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_minflt);
}

}  // namespace orvane::platform
