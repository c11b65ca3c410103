// AskForLargePages: the probe program touches 64 MB of fresh heap in far
// fewer faults once it has asked; a hugetlb tunable already given is left to
// glibc. Its own program, so that the heap is fresh and no test has moved the
// allocator's settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct ProbeRun {
    std::string tunables;
    unsigned long long faults = 0;
    long resident = -1;  // pages of the blocks' 64 MB resident before the first was cut; -1: not told
};

// Runs the probe with GLIBC_TUNABLES set to `tunables` (unset when null).
ProbeRun RunProbe(const char* tunables, const char* argument = "") {
    std::string command = tunables ? std::string("env GLIBC_TUNABLES='") + tunables + "' "
                                   : std::string("env -u GLIBC_TUNABLES ");
    command += LARGE_PAGES_PROBE;
    command += std::string(" ") + argument;
    ProbeRun run;
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return run;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        line[std::strcspn(line, "\n")] = 0;
        if (!std::strncmp(line, "tunables=", 9)) run.tunables = line + 9;
        else if (!std::strncmp(line, "faults=", 7)) run.faults = std::strtoull(line + 7, nullptr, 10);
        else if (!std::strncmp(line, "resident=", 9)) run.resident = std::strtol(line + 9, nullptr, 10);
    }
    EXPECT_EQ(pclose(p), 0) << command;
    return run;
}

// Large pages only where asked for: the case the call is for.
bool OnRequestOnly() {
    std::FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!f) return false;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    return read && std::strstr(line, "[madvise]");
}

constexpr unsigned long long kSmallPages = (64ull << 20) / 4096;

TEST(AskForLargePages, TouchesFreshHeapInFewerFaults) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator keeps its own heap";
#endif
    if (!OnRequestOnly()) GTEST_SKIP() << "huge pages are not given on request here";
    const ProbeRun asked = RunProbe(nullptr);
    EXPECT_EQ(asked.tunables, "");  // asked in the process, not by restarting it
    EXPECT_LT(asked.faults, kSmallPages / 4);
    // Other tunables do not stop it.
    const ProbeRun other = RunProbe("glibc.malloc.check=0");
    EXPECT_LT(other.faults, kSmallPages / 4);
}

TEST(AskForLargePages, LeavesAGivenSettingToGlibc) {
    // Told not to: small pages, a fault each (the kernel may map a few around each).
    const ProbeRun told = RunProbe("glibc.malloc.hugetlb=0");
    EXPECT_EQ(told.tunables, "glibc.malloc.hugetlb=0");
    EXPECT_GT(told.faults, kSmallPages / 2);
}

// PrefaultHeap: the same blocks, cut from the room AskForLargePages made at
// the heap's top, take next to no faults when that room was had beforehand.
// The room is checked page by page before the first block is cut: all of it
// resident when prefaulted, hardly any of it otherwise (the check itself).
// Faults of the plain run are no such check: the allocator's headers,
// written as blocks are cut, fault in whole large pages, and how many small
// pages are left to fault depends on where the heap starts (from 0 to about
// 500 over runs). A busy machine can only add faults to a run (pages moved
// while compacting memory), never take them away: the fewest of up to three
// prefaulted runs is what is checked.
TEST(PrefaultHeap, BlocksCutFromItTakeNoFaults) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator keeps its own heap";
#endif
    if (!OnRequestOnly()) GTEST_SKIP() << "huge pages are not given on request here";
    const ProbeRun plain = RunProbe(nullptr);
    ASSERT_GE(plain.resident, 0) << "the probe could not tell which pages were resident";
    EXPECT_LT(static_cast<unsigned long long>(plain.resident), kSmallPages / 4)
        << "the check itself: without prefaulting, the room is not there yet";
    ProbeRun prefaulted;
    for (int run = 0; run < 3 && (run == 0 || prefaulted.faults >= 8); ++run) {
        prefaulted = RunProbe(nullptr, "prefault");
        EXPECT_EQ(static_cast<unsigned long long>(prefaulted.resident), kSmallPages) << "run " << run;
    }
    EXPECT_LT(prefaulted.faults, 8u);
}

}  // namespace
