// Linux platform layer: capture, cursor position and images, focus, system
// metrics and message boxes.
#include "emu_core.h"

#include <cstdio>

namespace orvane::platform {

using namespace emu;

// ---- mouse, cursor, focus ----------------------------------------------------------------------------------------

HWND SetCapture(HWND hwnd) {
    HWND previous = core.capture;
    // An unknown window leaves capture unchanged and still returns the current holder.
    if (!Find(hwnd)) return previous;
    core.capture = hwnd;
    // The backend grabs input for the top-level window, the only kind with a native window, even
    // when a child holds capture.
    B().setCapture(TopLevelOf(hwnd), true);
    return previous;
}

bool ReleaseCapture() {
    HWND previous = core.capture;
    core.capture = 0;
    // The record is cleared first; the backend is told only if the former holder still exists,
    // since TopLevelOf needs a live parent chain.
    if (previous && Find(previous)) B().setCapture(TopLevelOf(previous), false);
    return true;
}

HWND GetCapture() { return core.capture; }

bool GetCursorPos(POINT* out) { return out && B().getCursorPos(out); }
bool SetCursorPos(int32_t x, int32_t y) { return B().setCursorPos(x, y); }
HWND GetForegroundWindow() { return B().foregroundWindow(); }

// The backend is asked for the screen size on each call; only the width and height indexes are
// answered, any other index gives 0.
int GetSystemMetrics(int index) {
    int w = 0, h = 0;
    B().screenSize(&w, &h);
    if (index == SM_CXSCREEN) return w;
    if (index == SM_CYSCREEN) return h;
    return 0;
}

// System cursors and icons use their id as handle; file-loaded ones are numbered from 0x10000
// upward.
HCURSOR LoadCursor(uint32_t systemId) { return systemId; }

HCURSOR LoadCursorFromFile(const char* fileName) {
    CursorImage image;
    std::string why;
    // On failure the reason goes to stderr and 0 is returned; on success the image is kept in
    // core.fileImages under the next file handle.
    if (!LoadCursorImage(fileName, &image, &why)) {
        std::fprintf(stderr, "cannot load cursor file %s: %s\n", fileName ? fileName : "(null)", why.c_str());
        return 0;
    }
    const uint32_t h = core.nextFileImage++;
    core.fileImages[h] = std::move(image);
    return h;
}

HICON LoadIcon(uint32_t systemId) { return systemId; }

// ---- message boxes ---------------------------------------------------------------------------------------------------

int MessageBox(HWND, const char* text, const char* caption, uint32_t style) {
    // The low four bits pick the button set; only plain OK boxes are echoed, flushed so the text
    // shows even if the program ends right after.
    if ((style & 0xF) == MB_OK) {
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
        std::fflush(stderr);
    }
    // An installed hook replaces the backend box entirely; null text or caption reach either one
    // as empty strings.
    if (core.boxHook) return core.boxHook(text ? text : "", caption ? caption : "", style);
    return B().messageBox(text ? text : "", caption ? caption : "", style);
}

void SetMessageBoxHook(MessageBoxHook hook) { core.boxHook = hook; }

}  // namespace orvane::platform
