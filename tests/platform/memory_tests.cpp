// KeepFreedMemory: a burst of blocks like those a software GL driver takes
// and frees every frame, freed and taken again, costs no new pages. Its own
// program, so that no earlier test has moved the allocator's thresholds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "orvane/platform/platform.h"

using namespace orvane;

namespace {

// Takes `count` blocks of `size` bytes, writes them all, frees them all.
void Burst(size_t count, size_t size) {
    std::vector<void*> blocks(count);
    for (void*& b : blocks) {
        b = std::malloc(size);
        ASSERT_NE(b, nullptr);
        std::memset(b, 1, size);
    }
    for (void* b : blocks) std::free(b);
}

TEST(KeepFreedMemory, ABurstTakenAgainCostsNoNewPages) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine and takes new pages by design";
#endif
    platform::KeepFreedMemory();
    // 8 MB in blocks of the sizes the castle frame makes the driver take:
    // 512 KB ones (mapped on their own by default) and 64 KB ones (from the
    // heap's top). The larger first: freed heap would serve them.
    struct Case {
        size_t count, size;
    };
    for (const Case c : {Case{16, 524336}, Case{128, 65552}}) {
        Burst(c.count, c.size);
        const uint64_t before = platform::PageFaults();
        for (int frame = 0; frame < 4; ++frame) Burst(c.count, c.size);
        const uint64_t pages = c.count * c.size / 4096;
        // Without the setting each burst maps its 2048 pages anew.
        EXPECT_LT(platform::PageFaults() - before, pages / 8) << "blocks of " << c.size << " bytes";
    }
}

TEST(PageFaults, CountsPagesTouchedForTheFirstTime) {
    const uint64_t before = platform::PageFaults();
    constexpr size_t kBytes = 64 << 20;  // above any threshold: mapped on its own, touched page by page
    char* fresh = static_cast<char*>(std::malloc(kBytes));
    ASSERT_NE(fresh, nullptr);
    for (size_t i = 0; i < kBytes; i += 4096) fresh[i] = 1;
    const uint64_t took = platform::PageFaults() - before;
    std::free(fresh);
    // Huge pages, where the system gives them, need fewer faults than 4 KB ones.
    EXPECT_GE(took, 16u);
}

}  // namespace
