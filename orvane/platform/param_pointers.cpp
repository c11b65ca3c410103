// Addresses carried in a message's LPARAM. The library's LPARAM is 32 bits on
// every system, so a message whose parameter is an address (SB_SETPARTS's part
// edges) carries a small handle to it instead, resolved where the address is
// read: by the receiving window procedure, or by the Windows layer before it
// hands the message to a window of the system's own classes.
#include <mutex>
#include <vector>

#include "orvane/platform/platform.h"

namespace orvane::platform {

namespace {

struct ParamTable {
    std::mutex lock;
    std::vector<const void*> pointers;  // handle k is pointers[k - 1]
};
ParamTable params;

}  // namespace

LPARAM ParamHandle(const void* pointer) {
    if (!pointer) return 0;
    std::lock_guard<std::mutex> hold(params.lock);
    for (size_t i = 0; i < params.pointers.size(); ++i)
        if (params.pointers[i] == pointer) return static_cast<LPARAM>(i + 1);
    params.pointers.push_back(pointer);
    return static_cast<LPARAM>(params.pointers.size());
}

const void* ParamPointer(LPARAM handle) {
    std::lock_guard<std::mutex> hold(params.lock);
    if (handle <= 0 || static_cast<size_t>(handle) > params.pointers.size()) return nullptr;
    return params.pointers[static_cast<size_t>(handle) - 1];
}

}  // namespace orvane::platform
