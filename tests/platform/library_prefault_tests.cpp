// BeginLibraryPrefault / EndLibraryPrefault: a library loaded between the two
// calls has its written part made the process's own, so that writing to it
// takes no page faults; one loaded without them takes one a page. Its own
// program per case (fork), so each loads the fixture for the first time.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "orvane/platform/platform.h"

namespace {

constexpr size_t kPages = (4u << 20) / 4096;

long MinorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// A byte to each page, unchecked by AddressSanitizer, whose checks would
// fault in pages of its own.
__attribute__((no_sanitize("address"))) void WriteEachPage(volatile uint8_t* data) {
    for (size_t i = 0; i < kPages; ++i) data[i * 4096] = static_cast<uint8_t>(i);
}

// In a child: loads the fixture, with or without the calls around the load,
// writes a byte to each of its data pages and exits with the faults taken
// (capped to fit an exit code, in units of 16).
int FaultsWritingFixture(bool prefault) {
    const pid_t child = fork();
    if (child == 0) {
        if (prefault) orvane::platform::BeginLibraryPrefault();
        void* lib = dlopen(PREFAULT_FIXTURE, RTLD_NOW | RTLD_LOCAL);
        if (prefault) orvane::platform::EndLibraryPrefault();
        if (!lib) _exit(255);
        auto* data = static_cast<volatile uint8_t*>(dlsym(lib, "prefault_fixture_data"));
        if (!data) _exit(255);
        const long before = MinorFaults();
        WriteEachPage(data);
        const long faults = MinorFaults() - before;
        _exit(static_cast<int>(std::min<long>(faults / 16, 254)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 255) << "the fixture did not load";
    return WEXITSTATUS(status) * 16;
}

TEST(LibraryPrefault, WritesToALibraryLoadedMeanwhileTakeNoFaults) {
    const int without = FaultsWritingFixture(false);
    const int with = FaultsWritingFixture(true);
    EXPECT_GE(without, int(kPages) / 2) << "the check itself: a fresh library's data faults at each page";
    EXPECT_LT(with, int(kPages) / 16);
}

}  // namespace
