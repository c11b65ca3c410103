// What the library allocated, released and closed during a stretch of a test (see
// alloc_recorder.cpp; the test executable links with --wrap for calloc, free and fclose).
#pragma once

#include <cstddef>
#include <vector>

namespace texturetest {

struct AllocEvent {
    enum Kind { Calloc, Free, Fclose } kind;
    size_t size;  // bytes asked for, for Calloc
    const void* ptr;
};

void StartRecording();
std::vector<AllocEvent> StopRecording();
size_t LargestAllocation(const std::vector<AllocEvent>& events);

}  // namespace texturetest
