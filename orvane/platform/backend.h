// Internal: what a backend provides to the platform core. One backend per file.
#pragma once

#include "cursor_file.h"
#include "platform.h"

namespace orvane::platform::detail {

struct Backend {
    const char* name;
    // Native top-level window; returns false (with LastBackendError set) on failure.
    bool (*createWindow)(HWND hwnd, const char* title, int32_t x, int32_t y, int32_t w, int32_t h,
                         bool fullscreen, bool decorated);
    void (*destroyWindow)(HWND hwnd);
    void (*showWindow)(HWND hwnd, bool show);
    void (*setWindowText)(HWND hwnd, const char* title);
    // Turns pending native events into posted messages.
    void (*pumpEvents)();
    // Returns a format number > 0 or 0 when no format with depth and stencil exists.
    int (*choosePixelFormat)(HWND hwnd, const PIXELFORMATDESCRIPTOR& pfd);
    bool (*setPixelFormat)(HWND hwnd, int format);
    bool (*describeFormat)(HWND hwnd, PixelFormatInfo* out);
    // Returns an opaque context id > 0, or 0.
    uintptr_t (*createContext)(HWND hwnd);
    bool (*makeCurrent)(HWND hwnd, uintptr_t context);
    void (*deleteContext)(uintptr_t context);
    void (*swapBuffers)(HWND hwnd);
    int (*messageBox)(const char* text, const char* caption, uint32_t style);
    void (*setCapture)(HWND hwnd, bool on);
    bool (*getCursorPos)(POINT* out);
    bool (*setCursorPos)(int32_t x, int32_t y);
    HWND (*foregroundWindow)();
    void (*screenSize)(int* w, int* h);
    // A system cursor by its IDC_ number, or the image of a cursor file when `image` is set.
    void (*setCursor)(uint32_t systemId, const CursorImage* image);
    void (*setIcon)(HWND hwnd, const CursorImage* image);
};

const Backend& SdlBackend();
const Backend& HeadlessBackend();

// Core services for backends.
void SetBackendError(const std::string& text);
// Screen size the headless backend reports (set by UseBackend).
void HeadlessScreenSize(int* w, int* h);
// Top-level window position on the screen, kept by the core for GetWindowRect.
void NoteWindowMoved(HWND hwnd, int32_t x, int32_t y);
// Posts a mouse message at a client position of a top-level window: it goes to
// the capturing window, else the child under the pointer, else the top-level
// window, with the position made relative to the receiver.
void PostMouseMessage(HWND topLevel, uint32_t msg, WPARAM keys, int32_t clientX, int32_t clientY);

}  // namespace orvane::platform::detail
