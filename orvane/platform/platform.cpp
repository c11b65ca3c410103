// Platform core: message queue, window table, classes, properties, capture
// routing, regions and GL context handles. Backend-independent.
#include "platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <thread>
#include <unordered_map>

#include "backend.h"

namespace orvane::platform {

namespace {

// The core's record of one window. native is true only for top-level windows that the backend
// created. The window owns region and deletes it when it is destroyed or given a new region.
// invalid means a WM_PAINT is still owed.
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

// Ties a public HGLRC to the window it was created for and to the backend's own context id.
struct Context {
    HWND window = 0;
    uintptr_t native = 0;
};

// All module state of the platform core.
struct Core {
    // Chosen lazily by B(), and reset to null by UseBackend so that the next call chooses again.
    const detail::Backend* backend = nullptr;
    BackendKind kind = BackendKind::Sdl;
    int headlessScreenW = 1024, headlessScreenH = 768;
    std::string lastError;
    std::map<std::string, WNDCLASS> classes;
    std::unordered_map<HWND, Window> windows;
    // Window handles start at 1 and are never reused, so 0 can mean "no window".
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
    // Handles of file images start here, so a system cursor id passed to LoadCursor cannot collide
    // with a file image in FileImage.
    uint32_t nextFileImage = 0x10000;
};

Core core;

// Picks the backend for core.kind on first use. The SDL backend is used for BackendKind::Sdl and
// the headless backend for anything else.
const detail::Backend& B() {
    if (!core.backend) {
        core.backend = core.kind == BackendKind::Sdl ? &detail::SdlBackend() : &detail::HeadlessBackend();
    }
    return *core.backend;
}

// The pointer stays valid until that window is erased. Because window procedures can destroy
// windows, callers look the window up again after calling into them.
Window* Find(HWND h) {
    auto it = core.windows.find(h);
    return it == core.windows.end() ? nullptr : &it->second;
}

const CursorImage* FileImage(uint32_t handle) {
    auto it = core.fileImages.find(handle);
    return it == core.fileImages.end() ? nullptr : &it->second;
}

// Follows parent links to the window with no parent. It returns 0 if the start, or any window on
// the chain, is unknown.
HWND TopLevelOf(HWND h) {
    for (Window* w = Find(h); w; w = Find(h)) {
        if (!w->parent) return h;
        h = w->parent;
    }
    return 0;
}

// Milliseconds since the first call, which returns 0. As a uint32_t, the value wraps after about
// 49.7 days.
uint32_t Now() {
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

}  // namespace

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
// The capture window, if set, takes every mouse message. Otherwise the deepest visible child under
// the point does, or topLevel if there is none. The point is made local by subtracting each
// window's offset on the way up. For example, (100,50) in the top level, over a child at (20,10)
// holding a grandchild at (5,5), reaches the grandchild as (75,35).
void PostMouseMessage(HWND topLevel, uint32_t msg, WPARAM keys, int32_t cx, int32_t cy) {
    HWND target = core.capture ? core.capture : ChildWindowFromPoint(topLevel, cx, cy);
    if (!target) target = topLevel;
    // Positions relative to the target's client area.
    int32_t x = cx, y = cy;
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

// ---- classes ------------------------------------------------------------------------------------------

ATOM RegisterClass(const WNDCLASS& wc) {
    // Rejects an empty name, a missing procedure or a name already registered. The atom is 0xC000
    // plus the number of classes, so the first registration returns 0xC001.
    if (wc.lpszClassName.empty() || !wc.lpfnWndProc || core.classes.count(wc.lpszClassName)) return 0;
    core.classes[wc.lpszClassName] = wc;
    return static_cast<ATOM>(0xC000 + core.classes.size());
}

bool GetClassInfo(const char* className, WNDCLASS* out) {
    auto it = core.classes.find(className ? className : "");
    if (it == core.classes.end()) return false;
    if (out) *out = it->second;
    return true;
}

bool UnregisterClass(const char* className) { return core.classes.erase(className ? className : "") > 0; }

// ---- windows ---------------------------------------------------------------------------------------------

HWND CreateWindow(uint32_t /*exStyle*/, const char* className, const char* title, uint32_t style, int32_t x,
                  int32_t y, int32_t width, int32_t height, HWND parent, uint32_t menuOrId) {
    // The class's procedure is copied into the window when it is created. The handle is taken
    // before the later checks, so a failed creation still uses up a number.
    auto cls = core.classes.find(className ? className : "");
    if (cls == core.classes.end()) {
        core.lastError = std::string("unknown window class ") + (className ? className : "(null)");
        return 0;
    }
    if (parent && !Find(parent)) return 0;
    HWND h = core.nextWindow++;
    Window w;
    w.className = cls->first;
    w.proc = cls->second.lpfnWndProc;
    w.title = title ? title : "";
    w.style = style;
    // A top-level window placed with CW_USEDEFAULT lands at the screen origin.
    w.x = x == CW_USEDEFAULT ? 0 : x;
    w.y = y == CW_USEDEFAULT ? 0 : y;
    w.w = width == CW_USEDEFAULT ? 0 : width;
    w.h = height == CW_USEDEFAULT ? 0 : height;
    w.parent = parent;
    w.id = parent ? menuOrId : 0;
    w.visible = (style & WS_VISIBLE) != 0;
    w.invalid = w.visible;  // a window that appears has yet to be painted
    // The window enters the table before the backend is called, because the backend reports the
    // position through NoteWindowMoved, which looks the window up here.
    core.windows[h] = w;
    if (!parent) {
        // A pop-up without a caption covers the screen without decorations.
        const bool captioned = (style & WS_CAPTION) == WS_CAPTION;
        if (!B().createWindow(h, w.title.c_str(), w.x, w.y, w.w, w.h, !captioned, captioned)) {
            core.windows.erase(h);
            return 0;
        }
        // This writes through the table, not the local copy w, which is not kept.
        core.windows[h].native = true;
        // A system cursor id has no file image, so FileImage gives null for it.
        if (cls->second.hCursor) B().setCursor(cls->second.hCursor, FileImage(cls->second.hCursor));
        if (const CursorImage* icon = FileImage(cls->second.hIcon)) B().setIcon(h, icon);
        if (style & WS_VISIBLE) B().showWindow(h, true);
    }
    // A result of -1 from WM_CREATE undoes the creation. The procedure may also destroy the window
    // itself, so the result is checked against the table.
    if (w.proc(h, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(h);
        return 0;
    }
    return Find(h) ? h : 0;
}

// Capture is released only if it is held by this window or one of its descendants. WM_DESTROY
// reaches the window before its children are destroyed. The window is then looked up again, since
// its procedure may already have destroyed it. The backend window is destroyed only after the
// table entry is erased.
bool DestroyWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return false;
    if (core.capture && TopLevelOf(core.capture) == TopLevelOf(hwnd)) {
        // Capture held by this window or one of its children goes with it.
        for (HWND c = core.capture; c; c = Find(c) ? Find(c)->parent : 0) {
            if (c == hwnd) {
                ReleaseCapture();
                break;
            }
        }
    }
    w->proc(hwnd, WM_DESTROY, 0, 0);
    // GetChildren returns a copy, so children erased during the loop do not change the list being
    // walked.
    for (HWND child : GetChildren(hwnd)) DestroyWindow(child);
    w = Find(hwnd);
    if (!w) return true;
    if (w->region) DeleteObjectRgn(w->region);
    const bool native = w->native;
    core.windows.erase(hwnd);
    if (native) B().destroyWindow(hwnd);
    return true;
}

bool IsWindow(HWND hwnd) { return Find(hwnd) != nullptr; }

bool IsWindowVisible(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && w->visible;
}

// Returns the previous visibility. Any nonzero command shows the window, and a window that becomes
// visible is marked for painting.
bool ShowWindow(HWND hwnd, int cmd) {
    Window* w = Find(hwnd);
    if (!w) return false;
    const bool was = w->visible;
    w->visible = cmd != 0;
    if (w->visible && !was) w->invalid = true;
    if (w->native) B().showWindow(hwnd, w->visible);
    return was;
}

// Sends WM_PAINT at once, bypassing the queue, and only if the window is marked invalid.
bool UpdateWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return false;
    if (w->invalid) SendMessage(hwnd, WM_PAINT, 0, 0);
    return true;
}

HWND GetParent(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->parent : 0;
}

uint32_t GetDlgCtrlID(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->id : 0;
}

uint32_t GetWindowStyle(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->style : 0;
}

std::string GetWindowText(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->title : std::string();
}

bool SetWindowText(HWND hwnd, const char* title) {
    Window* w = Find(hwnd);
    if (!w) return false;
    w->title = title ? title : "";
    if (!w->parent) B().setWindowText(hwnd, w->title.c_str());
    return true;
}

// Adds each ancestor's offset to reach screen coordinates. For example, a 50 by 30 child at
// (10,20) in a top level at (100,100) gives {110,120,160,150}.
bool GetWindowRect(HWND hwnd, RECT* out) {
    Window* w = Find(hwnd);
    if (!w || !out) return false;
    int32_t x = w->x, y = w->y;
    for (Window* p = Find(w->parent); p; p = Find(p->parent)) {
        x += p->x;
        y += p->y;
    }
    *out = RECT{x, y, x + w->w, y + w->h};
    return true;
}

// Windows have no non-client area, so the client size equals the window size.
bool GetClientRect(HWND hwnd, RECT* out) {
    Window* w = Find(hwnd);
    if (!w || !out) return false;
    *out = RECT{0, 0, w->w, w->h};
    return true;
}

// Only the recorded geometry changes, and repaint marks the window as needing a paint.
bool MoveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
    Window* w = Find(hwnd);
    if (!w) return false;
    w->x = x;
    w->y = y;
    w->w = width;
    w->h = height;
    if (repaint) w->invalid = true;
    return true;
}

// Sorting by handle gives creation order, because handles only increase.
std::vector<HWND> GetChildren(HWND parent) {
    std::vector<HWND> out;
    for (auto& [h, w] : core.windows)
        if (w.parent == parent) out.push_back(h);
    std::sort(out.begin(), out.end());
    return out;
}

// Searches the children from newest to oldest, skips hidden ones, and tests regions in the child's
// local coordinates. The search recurses to return the deepest hit. It returns 0 when no child
// contains the point, never parent itself.
HWND ChildWindowFromPoint(HWND parent, int32_t x, int32_t y) {
    // Later children lie on top.
    auto children = GetChildren(parent);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Window* w = Find(*it);
        if (!w || !w->visible) continue;
        const int32_t lx = x - w->x, ly = y - w->y;
        if (lx < 0 || ly < 0 || lx >= w->w || ly >= w->h) continue;
        if (w->region && !PtInRegion(w->region, lx, ly)) continue;
        HWND deeper = ChildWindowFromPoint(*it, lx, ly);
        return deeper ? deeper : *it;
    }
    return 0;
}

// The whole window is marked. The rectangle and the erase flag are ignored.
bool InvalidateRect(HWND hwnd, const RECT*, bool) {
    Window* w = Find(hwnd);
    if (!w) return false;
    w->invalid = true;
    return true;
}

bool ValidateRect(HWND hwnd, const RECT*) {
    Window* w = Find(hwnd);
    if (!w) return false;
    w->invalid = false;
    return true;
}

bool IsInvalid(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && w->invalid;
}

// The window handle serves as the device context, and the paint area is always the whole client
// area.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    w->invalid = false;
    if (ps) {
        ps->hdc = hwnd;
        ps->rcPaint = RECT{0, 0, w->w, w->h};
    }
    return hwnd;
}

bool EndPaint(HWND hwnd, const PAINTSTRUCT*) { return Find(hwnd) != nullptr; }

// ---- properties ----------------------------------------------------------------------------------------------

bool SetProp(HWND hwnd, const char* name, uintptr_t value) {
    Window* w = Find(hwnd);
    if (!w || !name) return false;
    w->props[name] = value;
    return true;
}

uintptr_t GetProp(HWND hwnd, const char* name) {
    Window* w = Find(hwnd);
    if (!w || !name) return 0;
    auto it = w->props.find(name);
    return it == w->props.end() ? 0 : it->second;
}

uintptr_t RemoveProp(HWND hwnd, const char* name) {
    Window* w = Find(hwnd);
    if (!w || !name) return 0;
    auto it = w->props.find(name);
    if (it == w->props.end()) return 0;
    uintptr_t v = it->second;
    w->props.erase(it);
    return v;
}

// ---- messages ---------------------------------------------------------------------------------------------------

bool PostMessage(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
    return PostKeyMessage(hwnd, msg, wParam, lParam, 0);
}

// A zero hwnd queues a message for no window, while an unknown window is refused. Moves are merged
// using the newest mouse message of the same window. With [move A, button down, move B] queued, a
// new move C overwrites B. With [move A, button down] queued, C is appended.
bool PostKeyMessage(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam, uint32_t character) {
    if (hwnd && !Find(hwnd)) return false;
    MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = Now();
    m.character = character;
    if (msg == WM_MOUSEMOVE && hwnd) {
        // As on Windows, a window has at most one pending mouse move: a new one
        // updates it in place, so a slow frame loop never falls behind the
        // pointer. A button message in between keeps the earlier move, so a
        // drag still ends where the button went up.
        for (auto it = core.queue.rbegin(); it != core.queue.rend(); ++it) {
            if (it->hwnd != hwnd || it->message < WM_MOUSEFIRST || it->message > WM_MOUSELAST) continue;
            if (it->message == WM_MOUSEMOVE) {
                it->wParam = wParam;
                it->lParam = lParam;
                it->time = m.time;
                return true;
            }
            break;
        }
    }
    core.queue.push_back(m);
    return true;
}

// Calls the procedure directly, bypassing the queue, and returns 0 for an unknown window.
LRESULT SendMessage(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    return w->proc(hwnd, msg, wParam, lParam);
}

// Queued behind any messages already waiting, with no window.
void PostQuitMessage(int exitCode) {
    MSG m;
    m.message = WM_QUIT;
    m.wParam = static_cast<WPARAM>(exitCode);
    m.time = Now();
    core.queue.push_back(m);
}

namespace {
// A zero hwnd matches every window, and lo and hi both 0 match every message.
bool Matches(const MSG& m, HWND hwnd, uint32_t lo, uint32_t hi) {
    if (hwnd && m.hwnd != hwnd) return false;
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}
}  // namespace

// The backend is pumped only once one has been chosen or a window exists, so an early peek does
// not start one. The first match in arrival order is returned, and without PM_REMOVE it stays
// queued.
bool PeekMessage(MSG* msg, HWND hwnd, uint32_t lo, uint32_t hi, uint32_t remove) {
    if (core.backend || !core.windows.empty()) B().pumpEvents();
    for (auto it = core.queue.begin(); it != core.queue.end(); ++it) {
        if (!Matches(*it, hwnd, lo, hi)) continue;
        if (msg) *msg = *it;
        if (remove & PM_REMOVE) core.queue.erase(it);
        return true;
    }
    return false;
}

// Polls every millisecond until a match arrives, so it waits indefinitely if none comes. It
// returns false only for WM_QUIT.
bool GetMessage(MSG* msg, HWND hwnd, uint32_t lo, uint32_t hi) {
    MSG m;
    while (!PeekMessage(&m, hwnd, lo, hi, PM_REMOVE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (msg) *msg = m;
    return m.message != WM_QUIT;
}

// Uses the character stored by PostKeyMessage. The resulting WM_CHAR or WM_SYSCHAR goes to the
// back of the queue.
bool TranslateMessage(const MSG* msg) {
    if (!msg || !msg->character) return false;
    if (msg->message == WM_KEYDOWN) return PostMessage(msg->hwnd, WM_CHAR, msg->character, msg->lParam);
    if (msg->message == WM_SYSKEYDOWN) return PostMessage(msg->hwnd, WM_SYSCHAR, msg->character, msg->lParam);
    return false;
}

// Messages with no window are not delivered to any procedure.
LRESULT DispatchMessage(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// WM_CLOSE destroys the window. WM_PAINT validates it, so UpdateWindow stops sending paints. Every
// other message gets 0.
LRESULT DefWindowProc(HWND hwnd, uint32_t msg, WPARAM, LPARAM) {
    switch (msg) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT:
        ValidateRect(hwnd, nullptr);
        return 0;
    default:
        return 0;
    }
}

size_t QueuedMessageCount() { return core.queue.size(); }
void ClearMessageQueue() { core.queue.clear(); }

// ---- mouse, cursor, focus ----------------------------------------------------------------------------------------

HWND SetCapture(HWND hwnd) {
    HWND previous = core.capture;
    if (!Find(hwnd)) return previous;
    core.capture = hwnd;
    B().setCapture(TopLevelOf(hwnd), true);
    return previous;
}

// The backend is told only if the previous capture window still exists.
bool ReleaseCapture() {
    HWND previous = core.capture;
    core.capture = 0;
    if (previous && Find(previous)) B().setCapture(TopLevelOf(previous), false);
    return true;
}

HWND GetCapture() { return core.capture; }

bool GetCursorPos(POINT* out) { return out && B().getCursorPos(out); }
bool SetCursorPos(int32_t x, int32_t y) { return B().setCursorPos(x, y); }
HWND GetForegroundWindow() { return B().foregroundWindow(); }

int GetSystemMetrics(int index) {
    int w = 0, h = 0;
    B().screenSize(&w, &h);
    if (index == SM_CXSCREEN) return w;
    if (index == SM_CYSCREEN) return h;
    return 0;
}

// System ids serve directly as handles, below the range of file-image handles.
HCURSOR LoadCursor(uint32_t systemId) { return systemId; }

// On success, a new handle above every system id is returned, and the image stays loaded.
HCURSOR LoadCursorFromFile(const char* fileName) {
    CursorImage image;
    std::string why;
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
    // MB_OK boxes are also printed to stderr. A hook set with SetMessageBoxHook answers instead of
    // the backend.
    if ((style & 0xF) == MB_OK) {
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
        std::fflush(stderr);
    }
    if (core.boxHook) return core.boxHook(text ? text : "", caption ? caption : "", style);
    return B().messageBox(text ? text : "", caption ? caption : "", style);
}

void SetMessageBoxHook(MessageBoxHook hook) { core.boxHook = hook; }

// ---- regions ------------------------------------------------------------------------------------------------------------

// Region storage and set operations live in regions.cpp.

int SetWindowRgn(HWND hwnd, HRGN rgn, bool redraw) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    if (w->region && w->region != rgn) DeleteObjectRgn(w->region);
    w->region = rgn;
    if (redraw) w->invalid = true;
    return 1;
}

HRGN GetWindowRgnHandle(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->region : 0;
}

// ---- device and rendering contexts --------------------------------------------------------------------------------------

HDC GetDC(HWND hwnd) { return Find(hwnd) ? hwnd : 0; }
// Succeeds only when dc is the handle that GetDC gave for this window.
int ReleaseDC(HWND hwnd, HDC dc) { return (Find(hwnd) && dc == hwnd) ? 1 : 0; }

// Only top-level windows created by the backend can take a pixel format.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
    Window* w = Find(dc);
    if (!w || !w->native || !pfd) return 0;
    return B().choosePixelFormat(dc, *pfd);
}

bool SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
    Window* w = Find(dc);
    if (!w || !w->native || format <= 0) return false;
    return B().setPixelFormat(dc, format);
}

bool DescribeChosenFormat(HDC dc, PixelFormatInfo* out) {
    Window* w = Find(dc);
    if (!w || !w->native || !out) return false;
    return B().describeFormat(dc, out);
}

// Wraps the backend's context id in a handle of the core's own, starting at 1.
HGLRC wglCreateContext(HDC dc) {
    Window* w = Find(dc);
    if (!w || !w->native) return 0;
    uintptr_t native = B().createContext(dc);
    if (!native) return 0;
    HGLRC h = core.nextContext++;
    core.contexts[h] = Context{dc, native};
    return h;
}

// A zero rc clears the current context, calling the backend only if the current handle is still
// known. Otherwise the backend must bind successfully before rc is recorded as current.
bool wglMakeCurrent(HDC dc, HGLRC rc) {
    if (!rc) {
        if (core.currentContext) {
            auto it = core.contexts.find(core.currentContext);
            if (it != core.contexts.end()) B().makeCurrent(0, 0);
        }
        core.currentContext = 0;
        return true;
    }
    auto it = core.contexts.find(rc);
    if (it == core.contexts.end() || !Find(dc)) return false;
    if (!B().makeCurrent(dc, it->second.native)) return false;
    core.currentContext = rc;
    return true;
}

// A context that is current is released before it is deleted.
bool wglDeleteContext(HGLRC rc) {
    auto it = core.contexts.find(rc);
    if (it == core.contexts.end()) return false;
    if (core.currentContext == rc) wglMakeCurrent(0, 0);
    B().deleteContext(it->second.native);
    core.contexts.erase(it);
    return true;
}

HGLRC wglGetCurrentContext() { return core.currentContext; }

// Hooks run before the backend's swap, in the order they were added.
bool SwapBuffers(HDC dc) {
    Window* w = Find(dc);
    if (!w || !w->native) return false;
    for (PresentHook hook : core.presentHooks) hook(dc);
    B().swapBuffers(dc);
    return true;
}

// A hook that is already registered is not added again.
void AddPresentHook(PresentHook hook) {
    if (std::find(core.presentHooks.begin(), core.presentHooks.end(), hook) == core.presentHooks.end())
        core.presentHooks.push_back(hook);
}

uint32_t GetTickCount() { return Now(); }

}  // namespace orvane::platform
