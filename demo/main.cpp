#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "demo/app.h"
#include "orvane/Orvane.h"

namespace {

// CSGDEMO_REPORT set: at exit the demo prints how many frames it drew, their
// median time (from one frame's end to the next's, the swap included) and
// the page faults per frame, both after the first kWarmFrames.
// CSGDEMO_SYSTEM_ALLOCATOR set: the allocator keeps the C library's settings,
// for comparison.
constexpr int kWarmFrames = 30;
constexpr size_t kMostFrames = size_t{1} << 16;  // recorded; later frames count only as faults

struct FrameReport {
    std::vector<double> ms;
    int frames = 0;
    uint64_t faultsAtWarm = 0;
    std::chrono::steady_clock::time_point last;
};
FrameReport g_report;

void OnStage(int32_t stage) {
    if (stage != 7) return;  // the end of a CSG frame
    FrameReport& r = g_report;
    const auto now = std::chrono::steady_clock::now();
    if (r.frames == kWarmFrames) r.faultsAtWarm = orvane::platform::PageFaults();
    if (r.frames > kWarmFrames && r.ms.size() < kMostFrames)
        r.ms.push_back(std::chrono::duration<double, std::milli>(now - r.last).count());
    r.last = now;
    ++r.frames;
}

void PrintReport() {
    FrameReport& r = g_report;
    if (r.ms.empty()) {
        std::printf("csgdemo: %d frames, too few to report after the first %d\n", r.frames, kWarmFrames);
        return;
    }
    const uint64_t faults = orvane::platform::PageFaults() - r.faultsAtWarm;
    std::sort(r.ms.begin(), r.ms.end());
    std::printf("csgdemo: %d frames, median frame time %.3f ms, page faults per frame %.1f (after the first %d)\n",
                r.frames, r.ms[r.ms.size() / 2], static_cast<double>(faults) / (r.frames - kWarmFrames),
                kWarmFrames);
}

}  // namespace

int main() {
    // The GL driver frees and takes again megabytes every frame; keep them.
    if (!std::getenv("CSGDEMO_SYSTEM_ALLOCATOR")) orvane::platform::KeepFreedMemory();
    const bool report = std::getenv("CSGDEMO_REPORT") != nullptr;
    if (report) {
        g_report.ms.reserve(kMostFrames);
        orvane::CSGSTAGEHOOK = OnStage;
    }
    const int code = csgdemo::RUNDEMO();
    if (report) PrintReport();
    return code;
}
