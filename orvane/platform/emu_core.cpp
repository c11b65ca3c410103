// Linux platform layer: the shared state, the choice of backend and the
// services backends call.
#include "emu_core.h"

#include <chrono>

namespace orvane::platform {

namespace emu {

// The single shared state that every function here reads and writes.
Core core;

// The backend is picked on first use from core.kind; UseBackend clears the pointer so the next
// call picks again.
const detail::Backend& B() {
    if (!core.backend) {
        core.backend = core.kind == BackendKind::Sdl ? &detail::SdlBackend() : &detail::HeadlessBackend();
    }
    return *core.backend;
}

Window* Find(HWND h) {
    auto it = core.windows.find(h);
    return it == core.windows.end() ? nullptr : &it->second;
}

const CursorImage* FileImage(uint32_t handle) {
    auto it = core.fileImages.find(handle);
    return it == core.fileImages.end() ? nullptr : &it->second;
}

// Follows parent links to the window that has none; returns 0 when h or any ancestor is not a
// known window.
HWND TopLevelOf(HWND h) {
    for (Window* w = Find(h); w; w = Find(h)) {
        if (!w->parent) return h;
        h = w->parent;
    }
    return 0;
}

// Milliseconds since the first call, since start is set then; the 32-bit value wraps after about
// 49.7 days.
uint32_t Now() {
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

}  // namespace emu

using namespace emu;

// ---- backends -------------------------------------------------------------------------------------

void UseBackend(BackendKind kind, int screenWidth, int screenHeight) {
    core.kind = kind;
    core.backend = nullptr;
    core.headlessScreenW = screenWidth;
    core.headlessScreenH = screenHeight;
}

const std::string& LastBackendError() { return core.lastError; }

namespace detail {
void SetBackendError(const std::string& text) { core.lastError = text; }
void HeadlessScreenSize(int* w, int* h) {
    *w = core.headlessScreenW;
    *h = core.headlessScreenH;
}
void NoteWindowMoved(HWND hwnd, int32_t x, int32_t y) {
    if (Window* w = Find(hwnd)) {
        w->x = x;
        w->y = y;
    }
}
void PostMouseMessage(HWND topLevel, uint32_t msg, WPARAM keys, int32_t cx, int32_t cy) {
    // Mouse capture takes precedence; otherwise the child under the point, falling back to the
    // top-level window.
    HWND target = core.capture ? core.capture : ChildWindowFromPoint(topLevel, cx, cy);
    if (!target) target = topLevel;
    // Positions relative to the target's client area.
    int32_t x = cx, y = cy;
    // Subtracts each ancestor's offset up to the top-level window; an unknown window ends the walk
    // with the offsets so far.
    for (HWND h = target; h && h != topLevel;) {
        Window* w = Find(h);
        if (!w) break;
        x -= w->x;
        y -= w->y;
        h = w->parent;
    }
    PostMessage(target, msg, keys, MAKELPARAM(x, y));
}
}  // namespace detail

uint32_t GetTickCount() { return Now(); }

}  // namespace orvane::platform
