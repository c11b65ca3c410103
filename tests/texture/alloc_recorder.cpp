// Linked with -Wl,--wrap=calloc,--wrap=free,--wrap=fclose: records what the library's
// own code allocates, releases and closes, in order, while recording is on.
#include "alloc_recorder.h"

#include <cstdio>
#include <cstdlib>

extern "C" {
// Under the linker's --wrap, each __real_ name resolves to the C library's own function, so the
// wrappers below record an event and then pass every call through unchanged.
void* __real_calloc(size_t n, size_t size);
void __real_free(void* p);
int __real_fclose(std::FILE* f);
}

namespace texturetest {

namespace {
// Shared by the three wrappers: events are appended only while this is true, in the order the
// calls happen.
bool g_recording = false;
std::vector<AllocEvent> g_events;
}  // namespace

// Earlier events are cleared first, so each Start/Stop pair returns only what happened between
// them.
void StartRecording() {
    g_events.clear();
    g_recording = true;
}

// The events stay in g_events until the next StartRecording, and the caller gets its own copy.
std::vector<AllocEvent> StopRecording() {
    g_recording = false;
    return g_events;
}

size_t LargestAllocation(const std::vector<AllocEvent>& events) {
    size_t m = 0;
    for (const AllocEvent& e : events)
        if (e.kind == AllocEvent::Calloc && e.size > m) m = e.size;
    return m;
}

}  // namespace texturetest

extern "C" {

// The recorded size is n * size, and it is recorded even when calloc returns null.
void* __wrap_calloc(size_t n, size_t size) {
    void* p = __real_calloc(n, size);
    if (texturetest::g_recording)
        texturetest::g_events.push_back({texturetest::AllocEvent::Calloc, n * size, p});
    return p;
}

// A free of null is not recorded, but it is still passed on.
void __wrap_free(void* p) {
    if (texturetest::g_recording && p) texturetest::g_events.push_back({texturetest::AllocEvent::Free, 0, p});
    __real_free(p);
}

int __wrap_fclose(std::FILE* f) {
    if (texturetest::g_recording) texturetest::g_events.push_back({texturetest::AllocEvent::Fclose, 0, f});
    return __real_fclose(f);
}
}
