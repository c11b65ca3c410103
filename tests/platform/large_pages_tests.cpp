// AskForLargePages: the probe program restarts once with glibc asking for
// huge pages, then touches 64 MB in far fewer faults; a setting already
// given is kept and nothing restarts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <gnu/libc-version.h>

namespace {

struct ProbeRun {
    int starts = 0;
    std::string tunables;
    unsigned long long faults = 0;
    std::string name;  // the process's, as ps shows it
};

// Runs the probe with GLIBC_TUNABLES set to `tunables` (unset when null).
ProbeRun RunProbe(const char* tunables) {
    std::string command = tunables ? std::string("env GLIBC_TUNABLES='") + tunables + "' "
                                   : std::string("env -u GLIBC_TUNABLES ");
    command += LARGE_PAGES_PROBE;
    ProbeRun run;
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return run;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        line[std::strcspn(line, "\n")] = 0;
        if (!std::strcmp(line, "started")) ++run.starts;
        else if (!std::strncmp(line, "tunables=", 9)) run.tunables = line + 9;
        else if (!std::strncmp(line, "faults=", 7)) run.faults = std::strtoull(line + 7, nullptr, 10);
        else if (!std::strncmp(line, "name=", 5)) run.name = line + 5;
    }
    EXPECT_EQ(pclose(p), 0) << command;
    return run;
}

bool OnRequestOnly() {
    std::FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!f) return false;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    int major = 0, minor = 0;
    std::sscanf(gnu_get_libc_version(), "%d.%d", &major, &minor);
    return read && std::strstr(line, "[madvise]") && (major > 2 || (major == 2 && minor >= 35));
}

constexpr unsigned long long kSmallPages = (64ull << 20) / 4096;

TEST(AskForLargePages, RestartsOnceAskingAndTouchesMemoryInFewerFaults) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator takes no glibc tunables";
#endif
    if (!OnRequestOnly()) GTEST_SKIP() << "huge pages are not given on request here (or glibc is older than 2.35)";
    const ProbeRun asked = RunProbe(nullptr);
    EXPECT_EQ(asked.starts, 2);
    EXPECT_EQ(asked.tunables, "glibc.malloc.hugetlb=1");
    EXPECT_LT(asked.faults, kSmallPages / 4);
    EXPECT_EQ(asked.name, "large_pages_pro");  // its own (cut to 15 characters), not "exe"
    // Other tunables stay, the setting is added after them.
    const ProbeRun kept = RunProbe("glibc.malloc.check=0");
    EXPECT_EQ(kept.starts, 2);
    EXPECT_EQ(kept.tunables, "glibc.malloc.check=0:glibc.malloc.hugetlb=1");
}

TEST(AskForLargePages, KeepsASettingAlreadyGiven) {
    const ProbeRun told = RunProbe("glibc.malloc.hugetlb=0");
    EXPECT_EQ(told.starts, 1);
    EXPECT_EQ(told.tunables, "glibc.malloc.hugetlb=0");
    // Small pages: a fault each (the kernel may map a few around each).
    EXPECT_GT(told.faults, kSmallPages / 2);
}

}  // namespace
