// Internal to the Linux implementation of the platform layer (emu_*.cpp):
// the window table, queue and other state they share, and small helpers.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend.h"
#include "platform.h"

namespace orvane::platform::emu {

struct Window {
    std::string className;
    WNDPROC proc = nullptr;
    std::string title;
    uint32_t style = 0;
    int32_t x = 0, y = 0, w = 0, h = 0;  // children: parent-client position; top-level: screen
    HWND parent = 0;
    uint32_t id = 0;
    std::map<std::string, uintptr_t> props;
    HRGN region = 0;
    bool visible = false;
    bool invalid = false;
    bool native = false;
};

struct Context {
    HWND window = 0;
    uintptr_t native = 0;
};

// All module state of the platform core.
struct Core {
    const detail::Backend* backend = nullptr;
    BackendKind kind = BackendKind::Sdl;
    int headlessScreenW = 1024, headlessScreenH = 768;
    std::string lastError;
    std::map<std::string, WNDCLASS> classes;
    std::unordered_map<HWND, Window> windows;
    HWND nextWindow = 1;
    std::deque<MSG> queue;
    HWND capture = 0;
    std::unordered_map<HGLRC, Context> contexts;
    HGLRC nextContext = 1;
    HGLRC currentContext = 0;
    std::vector<PresentHook> presentHooks;
    MessageBoxHook boxHook = nullptr;
    // Cursors and icons loaded from files; their handles lie above the system ids.
    std::map<uint32_t, CursorImage> fileImages;
    uint32_t nextFileImage = 0x10000;
};

extern Core core;

// The backend chosen by UseBackend (SDL unless told otherwise).
const detail::Backend& B();
Window* Find(HWND h);
// The image of a cursor or icon loaded from a file, by its handle, or null.
const CursorImage* FileImage(uint32_t handle);
HWND TopLevelOf(HWND h);
// Milliseconds since the first call (message times and GetTickCount).
uint32_t Now();

}  // namespace orvane::platform::emu
