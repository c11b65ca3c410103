// Process memory on Windows: the system heap keeps its own policy; page
// faults come from the process's memory counters (kernel32's K32 entry).
#include "orvane/platform/win32_native.h"

#include <psapi.h>

namespace orvane::platform {

void KeepFreedMemory() {}

void AskForLargePages() {}

void PrefaultHeap(size_t) {}

uint64_t PageFaults() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.PageFaultCount;
}

}  // namespace orvane::platform
