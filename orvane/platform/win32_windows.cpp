// Windows: classes, windows, properties, painting, capture, cursors, system
// metrics and message boxes are the system's own (user32). The library's
// window procedures take 32-bit parameters; one native procedure shared by
// all the library's classes hands each message on (win32_messages.cpp).
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "orvane/platform/win32_native.h"

namespace orvane::platform {

namespace win32 {

::LRESULT CALLBACK NativeProc(::HWND, UINT, ::WPARAM, ::LPARAM);  // win32_messages.cpp

namespace {

struct WindowsState {
    std::map<std::string, WNDCLASS> classes;  // what the library registered, by name
    std::map<::ATOM, WNDPROC> procs;
    bool hidden = false;
    std::string lastError;
    MessageBoxHook boxHook = nullptr;
};
WindowsState state;

}  // namespace

::HINSTANCE Instance() { return ::GetModuleHandleA(nullptr); }

WNDPROC ClassProc(::ATOM atom) {
    auto it = state.procs.find(atom);
    return it == state.procs.end() ? nullptr : it->second;
}

bool HiddenWindows() { return state.hidden; }

void SetLastFailure(const char* what) {
    const DWORD code = ::GetLastError();
    char text[256] = {};
    ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                     sizeof text - 1, nullptr);
    for (char* p = text; *p; ++p)
        if (*p == '\r' || *p == '\n') *p = ' ';
    state.lastError = std::string(what) + ": error " + std::to_string(code) + (text[0] ? " " : "") + text;
}

}  // namespace win32

using namespace win32;

void UseBackend(BackendKind kind, int, int) {
    // Headless on Windows: windows that are never shown, whose GL context
    // still renders into their back buffer.
    state.hidden = kind == BackendKind::Headless;
}

const std::string& LastBackendError() { return state.lastError; }

// ---- classes ------------------------------------------------------------------------------

ATOM RegisterClass(const WNDCLASS& wc) {
    if (wc.lpszClassName.empty() || !wc.lpfnWndProc || state.classes.count(wc.lpszClassName)) return 0;
    ::WNDCLASSA native{};
    native.style = wc.style;
    native.lpfnWndProc = NativeProc;
    native.hInstance = Instance();
    native.hIcon = Native<::HICON>(wc.hIcon);
    native.hCursor = Native<::HCURSOR>(wc.hCursor);
    native.lpszClassName = wc.lpszClassName.c_str();
    const ::ATOM atom = ::RegisterClassA(&native);
    if (!atom) {
        SetLastFailure("RegisterClass");
        return 0;
    }
    state.classes[wc.lpszClassName] = wc;
    state.procs[atom] = wc.lpfnWndProc;
    return atom;
}

// The classes the library registered itself; the system's own classes are
// not handed out, as their window procedures are not the library's kind.
bool GetClassInfo(const char* className, WNDCLASS* out) {
    auto it = state.classes.find(className ? className : "");
    if (it == state.classes.end()) return false;
    if (out) *out = it->second;
    return true;
}

bool UnregisterClass(const char* className) {
    auto it = state.classes.find(className ? className : "");
    if (it == state.classes.end()) return false;
    // The atom of a registered class is what GetClassInfoEx returns.
    ::WNDCLASSEXA native{};
    native.cbSize = sizeof native;
    const ::ATOM atom = static_cast<::ATOM>(::GetClassInfoExA(Instance(), it->first.c_str(), &native));
    if (!::UnregisterClassA(it->first.c_str(), Instance())) return false;
    state.procs.erase(atom);
    state.classes.erase(it);
    return true;
}

// ---- windows ---------------------------------------------------------------------------------

HWND CreateWindow(uint32_t exStyle, const char* className, const char* title, uint32_t style, int32_t x,
                  int32_t y, int32_t width, int32_t height, HWND parent, uint32_t menuOrId) {
    const bool child = parent != 0 && (style & WS_CHILD);
    DWORD nativeStyle = style;
    if (!child && state.hidden) nativeStyle &= ~static_cast<DWORD>(WS_VISIBLE);
    int32_t outerW = width, outerH = height, left = x, top = y;
    if (!child) {
        // The size asked for is the client area's, on both systems: the
        // library sizes its viewport from it.
        ::RECT frame{0, 0, width, height};
        ::AdjustWindowRectEx(&frame, nativeStyle, FALSE, exStyle);
        outerW = frame.right - frame.left;
        outerH = frame.bottom - frame.top;
        // A top-level window placed by default lands at the screen's corner.
        if (x == static_cast<int32_t>(CW_USEDEFAULT)) left = 0;
        if (y == static_cast<int32_t>(CW_USEDEFAULT)) top = 0;
    }
    const ::HWND h = ::CreateWindowExA(exStyle, className, title, nativeStyle, left, top, outerW, outerH,
                                       Wnd(parent), child ? reinterpret_cast<::HMENU>(static_cast<uintptr_t>(menuOrId)) : nullptr,
                                       Instance(), nullptr);
    if (!h) {
        SetLastFailure("CreateWindowEx");
        return 0;
    }
    return Handle(h);
}

bool DestroyWindow(HWND hwnd) { return ::DestroyWindow(Wnd(hwnd)) != FALSE; }
bool IsWindow(HWND hwnd) { return hwnd && ::IsWindow(Wnd(hwnd)) != FALSE; }
bool IsWindowVisible(HWND hwnd) { return ::IsWindowVisible(Wnd(hwnd)) != FALSE; }

bool ShowWindow(HWND hwnd, int cmd) {
    const ::HWND h = Wnd(hwnd);
    if (state.hidden && !::GetParent(h)) return false;
    return ::ShowWindow(h, cmd) != FALSE;
}

bool UpdateWindow(HWND hwnd) { return hwnd && ::UpdateWindow(Wnd(hwnd)) != FALSE; }
HWND GetParent(HWND hwnd) { return Handle(::GetParent(Wnd(hwnd))); }
uint32_t GetDlgCtrlID(HWND hwnd) { return static_cast<uint32_t>(::GetDlgCtrlID(Wnd(hwnd))); }
uint32_t GetWindowStyle(HWND hwnd) { return static_cast<uint32_t>(::GetWindowLongA(Wnd(hwnd), GWL_STYLE)); }

std::string GetWindowText(HWND hwnd) {
    char text[512] = {};
    ::GetWindowTextA(Wnd(hwnd), text, sizeof text);
    return text;
}

namespace {
RECT FromNative(const ::RECT& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
}  // namespace

bool GetWindowRect(HWND hwnd, RECT* out) {
    ::RECT r;
    if (!out || !::GetWindowRect(Wnd(hwnd), &r)) return false;
    *out = FromNative(r);
    return true;
}

bool GetClientRect(HWND hwnd, RECT* out) {
    ::RECT r;
    if (!out || !::GetClientRect(Wnd(hwnd), &r)) return false;
    *out = FromNative(r);
    return true;
}

bool MoveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
    return ::MoveWindow(Wnd(hwnd), x, y, width, height, repaint) != FALSE;
}

std::vector<HWND> GetChildren(HWND parent) {
    std::vector<HWND> out;
    for (::HWND c = ::GetWindow(Wnd(parent), GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) out.push_back(Handle(c));
    return out;
}

HWND ChildWindowFromPoint(HWND parent, int32_t x, int32_t y) {
    const ::HWND h = ::ChildWindowFromPointEx(Wnd(parent), ::POINT{x, y}, CWP_SKIPINVISIBLE);
    return h && h != Wnd(parent) ? Handle(h) : 0;
}

bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase) {
    ::RECT r;
    if (rect) r = ::RECT{rect->left, rect->top, rect->right, rect->bottom};
    return ::InvalidateRect(Wnd(hwnd), rect ? &r : nullptr, erase) != FALSE;
}

bool ValidateRect(HWND hwnd, const RECT* rect) {
    ::RECT r;
    if (rect) r = ::RECT{rect->left, rect->top, rect->right, rect->bottom};
    return ::ValidateRect(Wnd(hwnd), rect ? &r : nullptr) != FALSE;
}

bool IsInvalid(HWND hwnd) {
    ::RECT r;
    return ::GetUpdateRect(Wnd(hwnd), &r, FALSE) != FALSE;
}

namespace {
// The native paint records of BeginPaint calls not yet ended, by window.
std::map<HWND, ::PAINTSTRUCT> painting;
}  // namespace

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    ::PAINTSTRUCT native{};
    const ::HDC dc = ::BeginPaint(Wnd(hwnd), &native);
    if (!dc) return 0;
    painting[hwnd] = native;
    if (ps) {
        ps->hdc = Handle(dc);
        ps->rcPaint = FromNative(native.rcPaint);
    }
    return Handle(dc);
}

bool EndPaint(HWND hwnd, const PAINTSTRUCT*) {
    auto it = painting.find(hwnd);
    if (it == painting.end()) return false;
    ::EndPaint(Wnd(hwnd), &it->second);
    painting.erase(it);
    return true;
}

bool ClientToScreen(HWND hwnd, POINT* pt) {
    if (!pt) return false;
    ::POINT p{pt->x, pt->y};
    if (!::ClientToScreen(Wnd(hwnd), &p)) return false;
    *pt = POINT{p.x, p.y};
    return true;
}

// ---- properties ---------------------------------------------------------------------------

bool SetProp(HWND hwnd, const char* name, uintptr_t value) {
    return ::SetPropA(Wnd(hwnd), name, reinterpret_cast<HANDLE>(value)) != FALSE;
}
uintptr_t GetProp(HWND hwnd, const char* name) { return reinterpret_cast<uintptr_t>(::GetPropA(Wnd(hwnd), name)); }
uintptr_t RemoveProp(HWND hwnd, const char* name) {
    return reinterpret_cast<uintptr_t>(::RemovePropA(Wnd(hwnd), name));
}

// ---- mouse, cursor, focus ------------------------------------------------------------------

HWND SetCapture(HWND hwnd) { return Handle(::SetCapture(Wnd(hwnd))); }
bool ReleaseCapture() { return ::ReleaseCapture() != FALSE; }
HWND GetCapture() { return Handle(::GetCapture()); }

bool GetCursorPos(POINT* out) {
    ::POINT p;
    if (!out || !::GetCursorPos(&p)) return false;
    *out = POINT{p.x, p.y};
    return true;
}

bool SetCursorPos(int32_t x, int32_t y) { return ::SetCursorPos(x, y) != FALSE; }
HWND GetForegroundWindow() { return Handle(::GetForegroundWindow()); }
int GetSystemMetrics(int index) { return ::GetSystemMetrics(index); }

HCURSOR LoadCursor(uint32_t systemId) {
    return Handle(::LoadCursorA(nullptr, MAKEINTRESOURCEA(systemId)));
}
HCURSOR LoadCursorFromFile(const char* fileName) {
    return fileName ? Handle(::LoadCursorFromFileA(fileName)) : 0;
}
HICON LoadIcon(uint32_t systemId) { return Handle(::LoadIconA(nullptr, MAKEINTRESOURCEA(systemId))); }

uint32_t GetTickCount() { return ::GetTickCount(); }

// ---- message boxes ------------------------------------------------------------------------------

int MessageBox(HWND owner, const char* text, const char* caption, uint32_t style) {
    if ((style & 0xF) == MB_OK) {
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
        std::fflush(stderr);
    }
    if (state.boxHook) return state.boxHook(text ? text : "", caption ? caption : "", style);
    return ::MessageBoxA(Wnd(owner), text ? text : "", caption ? caption : "", style);
}

void SetMessageBoxHook(MessageBoxHook hook) { state.boxHook = hook; }

// ---- window regions -----------------------------------------------------------------------

int SetWindowRgn(HWND hwnd, HRGN rgn, bool redraw) {
    return ::SetWindowRgn(Wnd(hwnd), Native<::HRGN>(rgn), redraw);
}

HRGN GetWindowRgnHandle(HWND hwnd) {
    // The system keeps the window's region to itself; a copy is handed out.
    const ::HRGN copy = ::CreateRectRgn(0, 0, 0, 0);
    if (::GetWindowRgn(Wnd(hwnd), copy) == ERROR) {
        ::DeleteObject(copy);
        return 0;
    }
    return Handle(copy);
}

}  // namespace orvane::platform
