// Libraries loaded while a GL driver starts, their writable pages made
// private ahead of the dynamic loader (Linux).
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "orvane/platform/platform.h"

namespace orvane::platform {

namespace {

// Linux 5.14 and later; older kernels refuse it, which costs nothing.
constexpr int kPopulateWrite = 23;  // MADV_POPULATE_WRITE
// A library's zero-initialised data larger than this is left to be touched
// as used: it may be a buffer that is never filled.
constexpr size_t kMostZeroed = size_t{4} << 20;

struct Range {
    uintptr_t from, to;
};

struct LibraryPrefault {
    std::thread helper;
    std::atomic<bool> stop{false};
    std::vector<uintptr_t> seen;  // load addresses of the objects already handled
    std::vector<Range> pending;   // parts of the libraries just found, to be had
    bool populate = false;        // false while the libraries already there are listed
    // A program that exits between the calls must not end on a joinable thread.
    ~LibraryPrefault() {
        stop = true;
        if (helper.joinable()) helper.join();
    }
};
LibraryPrefault g_prefault;

int Visit(dl_phdr_info* info, size_t, void* data) {
    auto& s = *static_cast<LibraryPrefault*>(data);
    if (std::find(s.seen.begin(), s.seen.end(), info->dlpi_addr) != s.seen.end()) return 0;
    s.seen.push_back(info->dlpi_addr);
    if (!s.populate) return 0;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    auto down = [page](uintptr_t a) { return a & ~(page - 1); };
    auto up = [page](uintptr_t a) { return (a + page - 1) & ~(page - 1); };
    // The part that turns read-only once relocated: asked for apart, as a
    // call over a range that is partly read-only does nothing.
    uintptr_t relroFrom = 0, relroTo = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& p = info->dlpi_phdr[i];
        if (p.p_type != PT_GNU_RELRO) continue;
        relroFrom = down(info->dlpi_addr + p.p_vaddr);
        relroTo = down(info->dlpi_addr + p.p_vaddr + p.p_memsz);
    }
    auto populate = [&s](uintptr_t from, uintptr_t to) {
        if (to > from) s.pending.push_back({from, to});
    };
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& p = info->dlpi_phdr[i];
        if (p.p_type != PT_LOAD || !(p.p_flags & PF_W) || p.p_filesz == 0) continue;
        // The part read from the file, where the relocations are written,
        // and the zeroed rest, which the library's constructors write
        // (LLVM's: half a megabyte), unless that is uncommonly large.
        const uintptr_t from = down(info->dlpi_addr + p.p_vaddr);
        const size_t zeroed = p.p_memsz > p.p_filesz ? p.p_memsz - p.p_filesz : 0;
        const uintptr_t to = up(info->dlpi_addr + p.p_vaddr + (zeroed <= kMostZeroed ? p.p_memsz : p.p_filesz));
        if (relroTo > from && relroFrom < to) {
            populate(from, relroFrom);
            populate(std::max(from, relroFrom), std::min(to, relroTo));
            populate(relroTo, to);
        } else {
            populate(from, to);
        }
    }
    return 0;
}

// One look at the loaded libraries. The pages are asked for after it, as
// the look holds a lock that the loader takes to add a library.
void Look(LibraryPrefault& s) {
    s.pending.clear();
    dl_iterate_phdr(Visit, &s);
    for (const Range& r : s.pending) madvise(reinterpret_cast<void*>(r.from), r.to - r.from, kPopulateWrite);
}

}  // namespace

void BeginLibraryPrefault() {
    LibraryPrefault& s = g_prefault;
    if (s.helper.joinable()) return;
    s.seen.clear();
    s.seen.reserve(1024);
    s.pending.reserve(64);
    s.populate = false;
    Look(s);
    s.populate = true;
    s.stop = false;
    s.helper = std::thread([&s] {
        while (!s.stop.load(std::memory_order_relaxed)) {
            Look(s);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
}

void EndLibraryPrefault() {
    LibraryPrefault& s = g_prefault;
    if (!s.helper.joinable()) return;
    s.stop = true;
    s.helper.join();
    // Whatever was loaded since the helper's last look.
    Look(s);
}

}  // namespace orvane::platform
