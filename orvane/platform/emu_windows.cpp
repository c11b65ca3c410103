// Linux platform layer: window classes, the window table with child windows,
// painting state, properties and window shapes.
#include "emu_core.h"

#include <algorithm>

namespace orvane::platform {

using namespace emu;

// ---- classes ------------------------------------------------------------------------------------------

ATOM RegisterClass(const WNDCLASS& wc) {
    // Empty names, a missing window procedure and names already registered give 0. The atom is
    // 0xC000 plus the class count after insertion, so the third class registered gets 0xC003.
    if (wc.lpszClassName.empty() || !wc.lpfnWndProc || core.classes.count(wc.lpszClassName)) return 0;
    core.classes[wc.lpszClassName] = wc;
    return static_cast<ATOM>(0xC000 + core.classes.size());
}

bool GetClassInfo(const char* className, WNDCLASS* out) {
    // A null name is looked up as the empty string, which RegisterClass never stores, so it fails.
    auto it = core.classes.find(className ? className : "");
    if (it == core.classes.end()) return false;
    if (out) *out = it->second;
    return true;
}

bool UnregisterClass(const char* className) { return core.classes.erase(className ? className : "") > 0; }

// ---- windows ---------------------------------------------------------------------------------------------

HWND CreateWindow(uint32_t /*exStyle*/, const char* className, const char* title, uint32_t style, int32_t x,
                  int32_t y, int32_t width, int32_t height, HWND parent, uint32_t menuOrId) {
    auto cls = core.classes.find(className ? className : "");
    if (cls == core.classes.end()) {
        core.lastError = std::string("unknown window class ") + (className ? className : "(null)");
        return 0;
    }
    // A parent that is not a live window fails without setting lastError.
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
    // A CW_USEDEFAULT size becomes 0.
    w.w = width == CW_USEDEFAULT ? 0 : width;
    w.h = height == CW_USEDEFAULT ? 0 : height;
    w.parent = parent;
    // Only child windows keep an id; for top-level windows menuOrId is ignored.
    w.id = parent ? menuOrId : 0;
    w.visible = (style & WS_VISIBLE) != 0;
    w.invalid = w.visible;  // a window that appears has yet to be painted
    // The entry is stored before the backend call and WM_CREATE so Find works from within the
    // window procedure.
    core.windows[h] = w;
    if (!parent) {
        // A pop-up without a caption covers the screen without decorations.
        const bool captioned = (style & WS_CAPTION) == WS_CAPTION;
        // Only top-level windows get a native window; if the backend fails the entry is removed
        // again.
        if (!B().createWindow(h, w.title.c_str(), w.x, w.y, w.w, w.h, !captioned, captioned)) {
            core.windows.erase(h);
            return 0;
        }
        // w is a local copy, so the flag must be written through the table.
        core.windows[h].native = true;
        // FileImage gives null for system cursor ids, so the backend gets either the id alone or
        // the id with its loaded image.
        if (cls->second.hCursor) B().setCursor(cls->second.hCursor, FileImage(cls->second.hCursor));
        if (const CursorImage* icon = FileImage(cls->second.hIcon)) B().setIcon(h, icon);
        if (style & WS_VISIBLE) B().showWindow(h, true);
    }
    // A WM_CREATE result of -1 aborts creation and DestroyWindow then sends WM_DESTROY; the final
    // Find also catches a procedure that destroyed the window itself during WM_CREATE.
    if (w.proc(h, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(h);
        return 0;
    }
    return Find(h) ? h : 0;
}

bool DestroyWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return false;
    // Comparing top-level windows first skips the parent walk when capture lies in another window
    // tree.
    if (core.capture && TopLevelOf(core.capture) == TopLevelOf(hwnd)) {
        // Capture held by this window or one of its children goes with it.
        for (HWND c = core.capture; c; c = Find(c) ? Find(c)->parent : 0) {
            if (c == hwnd) {
                ReleaseCapture();
                break;
            }
        }
    }
    // The window gets WM_DESTROY before its children are destroyed, so children receive theirs
    // after the parent.
    w->proc(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : GetChildren(hwnd)) DestroyWindow(child);
    // Looked up again because the procedure may already have destroyed the window re-entrantly.
    w = Find(hwnd);
    if (!w) return true;
    // The window owns its region, so the region goes with it.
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

bool ShowWindow(HWND hwnd, int cmd) {
    Window* w = Find(hwnd);
    if (!w) return false;
    const bool was = w->visible;
    // Any nonzero cmd shows and 0 hides; the result is the earlier visibility, and a window that
    // becomes visible is marked for painting.
    w->visible = cmd != 0;
    if (w->visible && !was) w->invalid = true;
    if (w->native) B().showWindow(hwnd, w->visible);
    return was;
}

bool UpdateWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return false;
    // WM_PAINT is sent at once, only when invalid; the flag stays set until the procedure calls
    // BeginPaint or ValidateRect, as DefWindowProc does.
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
    // Only top-level windows carry a native title.
    if (!w->parent) B().setWindowText(hwnd, w->title.c_str());
    return true;
}

bool GetWindowRect(HWND hwnd, RECT* out) {
    Window* w = Find(hwnd);
    if (!w || !out) return false;
    // Parent offsets are added up the chain: a child at (10, 20) in a top-level window at (100,
    // 50) gets left 110, top 70. The client origin is taken as the window origin, with no frame.
    int32_t x = w->x, y = w->y;
    for (Window* p = Find(w->parent); p; p = Find(p->parent)) {
        x += p->x;
        y += p->y;
    }
    *out = RECT{x, y, x + w->w, y + w->h};
    return true;
}

bool GetClientRect(HWND hwnd, RECT* out) {
    Window* w = Find(hwnd);
    if (!w || !out) return false;
    *out = RECT{0, 0, w->w, w->h};
    return true;
}

bool MoveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
    Window* w = Find(hwnd);
    if (!w) return false;
    // Only the stored geometry changes; no backend call and no message follow, and repaint just
    // marks the window invalid.
    w->x = x;
    w->y = y;
    w->w = width;
    w->h = height;
    if (repaint) w->invalid = true;
    return true;
}

std::vector<HWND> GetChildren(HWND parent) {
    // The whole table is scanned; sorting by handle gives creation order, since handles come from
    // a growing counter. A parent of 0 yields the top-level windows.
    std::vector<HWND> out;
    for (auto& [h, w] : core.windows)
        if (w.parent == parent) out.push_back(h);
    std::sort(out.begin(), out.end());
    return out;
}

HWND ChildWindowFromPoint(HWND parent, int32_t x, int32_t y) {
    // Later children lie on top.
    auto children = GetChildren(parent);
    // x and y are in the parent's client space and become child-local for the bounds and region
    // tests; recursion returns the deepest child, and 0 when no visible child holds the point.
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

bool InvalidateRect(HWND hwnd, const RECT*, bool) {
    Window* w = Find(hwnd);
    if (!w) return false;
    // The rectangle and erase flag are ignored; the whole window becomes invalid.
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

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    // Validation happens on entry, so a WM_PAINT handler that draws nothing still clears the flag;
    // the paint rectangle is always the whole client area.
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
    // An existing property of the same name is overwritten.
    w->props[name] = value;
    return true;
}

uintptr_t GetProp(HWND hwnd, const char* name) {
    Window* w = Find(hwnd);
    if (!w || !name) return 0;
    auto it = w->props.find(name);
    return it == w->props.end() ? 0 : it->second;
}

// Returns the removed value, or 0 when absent, which a stored 0 cannot be told apart from.
uintptr_t RemoveProp(HWND hwnd, const char* name) {
    Window* w = Find(hwnd);
    if (!w || !name) return 0;
    auto it = w->props.find(name);
    if (it == w->props.end()) return 0;
    uintptr_t v = it->second;
    w->props.erase(it);
    return v;
}

// ---- regions ------------------------------------------------------------------------------------------------------------

// Region storage and set operations live in regions.cpp.

int SetWindowRgn(HWND hwnd, HRGN rgn, bool redraw) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    // The window owns its region: the old one is deleted unless the same handle is set again, and
    // passing 0 removes the shape.
    if (w->region && w->region != rgn) DeleteObjectRgn(w->region);
    w->region = rgn;
    if (redraw) w->invalid = true;
    return 1;
}

HRGN GetWindowRgnHandle(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->region : 0;
}

}  // namespace orvane::platform
