// Windows: classes, windows, properties, painting, capture, cursors, system
// metrics and message boxes are the system's own (user32). The library's
// window procedures take 32-bit parameters; one native procedure shared by
// all the library's classes hands each message on (win32_messages.cpp).
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "orvane/platform/win32_native.h"

#include <commctrl.h>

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
    if (it != state.classes.end()) {
        if (out) *out = it->second;
        return true;
    }
    // The system's own classes, the common controls' (the status bar) among
    // them; they have no procedure of the library's.
    static const bool controls = [] {
        ::INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
        return ::InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)controls;
    ::WNDCLASSEXA native{};
    native.cbSize = sizeof native;
    if (!className || !::GetClassInfoExA(nullptr, className, &native)) return false;
    if (out) {
        *out = WNDCLASS{};
        out->style = native.style;
        out->lpszClassName = className;
    }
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
    // A window that appears has yet to be painted, seen or not.
    if (style & WS_VISIBLE) MarkUnseenInvalid(Handle(h), true);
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

bool UpdateWindow(HWND hwnd) {
    if (!hwnd || !::IsWindow(Wnd(hwnd))) return false;
    // The system paints only what can be seen; a headless window is painted here.
    if (InvalidUnseen(hwnd)) ::SendMessageA(Wnd(hwnd), WM_PAINT, 0, 0);
    return ::UpdateWindow(Wnd(hwnd)) != FALSE;
}
HWND GetParent(HWND hwnd) { return Handle(::GetParent(Wnd(hwnd))); }
uint32_t GetDlgCtrlID(HWND hwnd) { return static_cast<uint32_t>(::GetDlgCtrlID(Wnd(hwnd))); }
uint32_t GetWindowStyle(HWND hwnd) { return static_cast<uint32_t>(::GetWindowLongA(Wnd(hwnd), GWL_STYLE)); }

std::string GetWindowText(HWND hwnd) {
    char text[512] = {};
    ::GetWindowTextA(Wnd(hwnd), text, sizeof text);
    return text;
}

bool SetWindowText(HWND hwnd, const char* title) {
    return ::SetWindowTextA(Wnd(hwnd), title ? title : "") != FALSE;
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
    if (!::MoveWindow(Wnd(hwnd), x, y, width, height, repaint)) return false;
    if (repaint) MarkUnseenInvalid(hwnd, true);
    return true;
}

std::vector<HWND> GetChildren(HWND parent) {
    std::vector<HWND> out;
    for (::HWND c = ::GetWindow(Wnd(parent), GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) out.push_back(Handle(c));
    return out;
}

HWND ChildWindowFromPoint(HWND parent, int32_t x, int32_t y) {
    // The system's own search looks at rectangles only; the library's buttons
    // are shaped.
    return Handle(ChildUnder(Wnd(parent), ::POINT{x, y}));
}

bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase) {
    ::RECT r;
    if (rect) r = ::RECT{rect->left, rect->top, rect->right, rect->bottom};
    if (!::InvalidateRect(Wnd(hwnd), rect ? &r : nullptr, erase)) return false;
    MarkUnseenInvalid(hwnd, true);
    return true;
}

bool ValidateRect(HWND hwnd, const RECT* rect) {
    ::RECT r;
    if (rect) r = ::RECT{rect->left, rect->top, rect->right, rect->bottom};
    MarkUnseenInvalid(hwnd, false);
    return ::ValidateRect(Wnd(hwnd), rect ? &r : nullptr) != FALSE;
}

bool IsInvalid(HWND hwnd) {
    if (InvalidUnseen(hwnd)) return true;
    ::RECT r;
    return ::GetUpdateRect(Wnd(hwnd), &r, FALSE) != FALSE;
}

namespace {

// Headless windows are never shown, so the system keeps no pixels for them;
// what they paint goes into an image of their own (a 32-bit section the size
// of the client area), which GetWindowImagePixel reads.
struct Backing {
    ::HDC dc = nullptr;
    ::HBITMAP bitmap = nullptr;
    ::HGDIOBJ previous = nullptr;
    int32_t width = 0, height = 0;
    uint32_t* pixels = nullptr;
    bool painted = false;
};

struct PaintState {
    std::map<HWND, ::PAINTSTRUCT> painting;  // native records of BeginPaint calls not yet ended
    std::map<HWND, Backing> backing;
    // Windows that cannot be seen have no update region in the system; which
    // of them need painting is kept here.
    std::set<HWND> invalidHidden;
    std::map<HWND, ::HRGN> shapeCopies;  // what GetWindowRgnHandle handed out
};
PaintState paint;

bool Unseen(HWND hwnd) { return !::IsWindowVisible(Wnd(hwnd)); }

void FreeBacking(Backing& b) {
    if (b.dc) {
        ::SelectObject(b.dc, b.previous);
        ::DeleteDC(b.dc);
    }
    if (b.bitmap) ::DeleteObject(b.bitmap);
    b = Backing{};
}

// The window's own image, made or resized to its client area.
Backing* BackingOf(HWND hwnd) {
    ::RECT rc;
    if (!::GetClientRect(Wnd(hwnd), &rc)) return nullptr;
    Backing& b = paint.backing[hwnd];
    if (b.dc && b.width == rc.right && b.height == rc.bottom) return &b;
    FreeBacking(b);
    if (rc.right <= 0 || rc.bottom <= 0) return nullptr;
    ::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = rc.right;
    info.bmiHeader.biHeight = -rc.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    b.bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    b.dc = b.bitmap ? ::CreateCompatibleDC(nullptr) : nullptr;
    if (!b.dc) {
        FreeBacking(b);
        return nullptr;
    }
    b.previous = ::SelectObject(b.dc, b.bitmap);
    b.pixels = static_cast<uint32_t*>(bits);
    b.width = rc.right;
    b.height = rc.bottom;
    return &b;
}

}  // namespace

void win32::WindowGone(HWND hwnd) {
    auto it = paint.backing.find(hwnd);
    if (it != paint.backing.end()) {
        FreeBacking(it->second);
        paint.backing.erase(it);
    }
    paint.painting.erase(hwnd);
    paint.invalidHidden.erase(hwnd);
    if (auto shape = paint.shapeCopies.find(hwnd); shape != paint.shapeCopies.end()) {
        ::DeleteObject(shape->second);
        paint.shapeCopies.erase(shape);
    }
}

bool win32::InvalidUnseen(HWND hwnd) { return paint.invalidHidden.count(hwnd) && Unseen(hwnd); }

void win32::MarkUnseenInvalid(HWND hwnd, bool invalid) {
    if (invalid && Unseen(hwnd))
        paint.invalidHidden.insert(hwnd);
    else
        paint.invalidHidden.erase(hwnd);
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    ::PAINTSTRUCT native{};
    ::HDC dc = ::BeginPaint(Wnd(hwnd), &native);
    if (!dc) return 0;
    paint.painting[hwnd] = native;
    paint.invalidHidden.erase(hwnd);
    if (Unseen(hwnd)) {
        if (Backing* b = BackingOf(hwnd)) {
            b->painted = true;
            dc = b->dc;
        }
    }
    if (ps) {
        ps->hdc = Handle(dc);
        ps->rcPaint = FromNative(native.rcPaint);
    }
    return Handle(dc);
}

bool EndPaint(HWND hwnd, const PAINTSTRUCT*) {
    auto it = paint.painting.find(hwnd);
    if (it == paint.painting.end()) return false;
    ::GdiFlush();
    ::EndPaint(Wnd(hwnd), &it->second);
    paint.painting.erase(it);
    return true;
}

int64_t GetWindowImagePixel(HWND hwnd, int32_t x, int32_t y) {
    auto it = paint.backing.find(hwnd);
    if (it != paint.backing.end() && it->second.dc) {
        const Backing& b = it->second;
        if (!b.painted || x < 0 || y < 0 || x >= b.width || y >= b.height) return -1;
        ::GdiFlush();
        return b.pixels[static_cast<size_t>(y) * b.width + x] & 0xFFFFFF;
    }
    const ::HDC dc = ::GetDC(Wnd(hwnd));
    if (!dc) return -1;
    const COLORREF c = ::GetPixel(dc, x, y);
    ::ReleaseDC(Wnd(hwnd), dc);
    if (c == CLR_INVALID) return -1;
    return (int64_t{GetRValue(c)} << 16) | (int64_t{GetGValue(c)} << 8) | GetBValue(c);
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
    const int done = ::SetWindowRgn(Wnd(hwnd), Native<::HRGN>(rgn), redraw);
    if (done) win32::RegionGivenToWindow(rgn, hwnd);
    return done;
}

HRGN GetWindowRgnHandle(HWND hwnd) {
    // The system keeps the window's region to itself; a copy is handed out,
    // owned here like the window's own region: the next call replaces it and
    // it goes with the window.
    auto it = paint.shapeCopies.find(hwnd);
    if (it != paint.shapeCopies.end()) {
        ::DeleteObject(it->second);
        paint.shapeCopies.erase(it);
    }
    const ::HRGN copy = ::CreateRectRgn(0, 0, 0, 0);
    if (::GetWindowRgn(Wnd(hwnd), copy) == ERROR) {
        ::DeleteObject(copy);
        return 0;
    }
    paint.shapeCopies[hwnd] = copy;
    return Handle(copy);
}

}  // namespace orvane::platform
