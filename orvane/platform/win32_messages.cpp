// Windows: the thread's message queue is the system's. Messages reach the
// library's window procedures through one native procedure, which narrows
// WPARAM and LPARAM to the library's 32 bits; for messages whose LPARAM is a
// pointer, DefWindowProc is given back the original values.
#include <vector>

#include "orvane/platform/backend.h"
#include "orvane/platform/win32_native.h"

namespace orvane::platform {

namespace win32 {

namespace {

struct InFlight {
    ::HWND hwnd;
    UINT message;
    ::WPARAM wParam;
    ::LPARAM lParam;
};

struct MessagesState {
    std::vector<InFlight> inFlight;  // messages being handled, innermost last
    ::MSG last{};                    // the last message fetched from the queue
};
thread_local MessagesState msgs;

MSG FromNative(const ::MSG& m) {
    MSG out;
    out.hwnd = Handle(m.hwnd);
    out.message = m.message;
    out.wParam = static_cast<WPARAM>(m.wParam);
    out.lParam = static_cast<LPARAM>(m.lParam);
    out.time = static_cast<uint32_t>(m.time);
    out.pt = POINT{m.pt.x, m.pt.y};
    return out;
}

// The native message for one of the library's: the one fetched last when it
// is that one, else one rebuilt from the narrowed values.
::MSG ToNative(const MSG& m) {
    const ::MSG& l = msgs.last;
    if (Handle(l.hwnd) == m.hwnd && l.message == m.message && static_cast<WPARAM>(l.wParam) == m.wParam &&
        static_cast<LPARAM>(l.lParam) == m.lParam && l.time == m.time)
        return l;
    ::MSG n{};
    n.hwnd = Wnd(m.hwnd);
    n.message = m.message;
    n.wParam = m.wParam;
    n.lParam = m.lParam;
    n.time = m.time;
    n.pt = ::POINT{m.pt.x, m.pt.y};
    return n;
}

}  // namespace

::LRESULT CALLBACK NativeProc(::HWND h, UINT m, ::WPARAM w, ::LPARAM l) {
    const WNDPROC proc = ClassProc(static_cast<::ATOM>(::GetClassWord(h, GCW_ATOM)));
    if (!proc) return ::DefWindowProcA(h, m, w, l);
    msgs.inFlight.push_back(InFlight{h, m, w, l});
    const platform::LRESULT r = proc(Handle(h), m, static_cast<WPARAM>(w), static_cast<LPARAM>(l));
    msgs.inFlight.pop_back();
    if (m == WM_NCDESTROY) WindowGone(Handle(h));
    return r;
}

}  // namespace win32

using namespace win32;

bool PostMessage(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageA(Wnd(hwnd), msg, wParam, lParam) != FALSE;
}

// The system's TranslateMessage derives characters from the keyboard state
// itself, so the character is not carried along.
bool PostKeyMessage(HWND hwnd, uint32_t msg, WPARAM vk, LPARAM lParam, uint32_t) {
    return PostMessage(hwnd, msg, vk, lParam);
}

LRESULT SendMessage(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
    const ::HWND h = Wnd(hwnd);
    ::LPARAM native = lParam;
    // A window of the system's own classes reads the address itself, not the
    // library's handle to it.
    if ((msg == SB_SETPARTS || msg == SB_GETPARTS) && !ClassProc(static_cast<::ATOM>(::GetClassLongPtrA(h, GCW_ATOM))))
        native = reinterpret_cast<::LPARAM>(ParamPointer(lParam));
    return static_cast<LRESULT>(::SendMessageA(h, msg, wParam, native));
}

void PostQuitMessage(int exitCode) { ::PostQuitMessage(exitCode); }

bool PeekMessage(MSG* msg, HWND hwnd, uint32_t lo, uint32_t hi, uint32_t remove) {
    ::MSG n{};
    if (!::PeekMessageA(&n, Wnd(hwnd), lo, hi, remove)) return false;
    msgs.last = n;
    if (msg) *msg = FromNative(n);
    return true;
}

bool GetMessage(MSG* msg, HWND hwnd, uint32_t lo, uint32_t hi) {
    ::MSG n{};
    const BOOL r = ::GetMessageA(&n, Wnd(hwnd), lo, hi);
    msgs.last = n;
    if (msg) *msg = FromNative(n);
    return r > 0;
}

bool TranslateMessage(const MSG* msg) {
    if (!msg) return false;
    const ::MSG n = ToNative(*msg);
    return ::TranslateMessage(&n) != FALSE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    const ::MSG n = ToNative(*msg);
    return static_cast<LRESULT>(::DispatchMessageA(&n));
}

LRESULT DefWindowProc(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
    const ::HWND h = Wnd(hwnd);
    for (auto it = msgs.inFlight.rbegin(); it != msgs.inFlight.rend(); ++it) {
        if (it->hwnd == h && it->message == msg && static_cast<WPARAM>(it->wParam) == wParam &&
            static_cast<LPARAM>(it->lParam) == lParam)
            return static_cast<LRESULT>(::DefWindowProcA(h, msg, it->wParam, it->lParam));
    }
    return static_cast<LRESULT>(::DefWindowProcA(h, msg, wParam, lParam));
}

size_t QueuedMessageCount() {
    // The system does not count its queue; the posted messages are taken out
    // and put back in order.
    std::vector<::MSG> taken;
    ::MSG n;
    while (::PeekMessageA(&n, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
        if (n.message == WM_QUIT) {
            taken.push_back(n);
            break;
        }
        taken.push_back(n);
    }
    for (const ::MSG& m : taken) {
        if (m.message == WM_QUIT)
            ::PostQuitMessage(static_cast<int>(m.wParam));
        else
            ::PostMessageA(m.hwnd, m.message, m.wParam, m.lParam);
    }
    return taken.size();
}

void ClearMessageQueue() {
    ::MSG n;
    while (::PeekMessageA(&n, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
    }
}

// The visible child of `parent` under the client point, its shape considered
// (later siblings lie on top), searched down to the innermost one.
::HWND win32::ChildUnder(::HWND parent, ::POINT p) {
    ::HWND found = nullptr;
    for (::HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        // Its own visibility: the top-level window may be a hidden (headless) one.
        if (!(::GetWindowLongA(c, GWL_STYLE) & WS_VISIBLE)) continue;
        ::POINT local = p;
        ::MapWindowPoints(parent, c, &local, 1);
        ::RECT r;
        ::GetClientRect(c, &r);
        if (!::PtInRect(&r, local)) continue;
        const ::HRGN shape = ::CreateRectRgn(0, 0, 0, 0);
        const bool shaped = ::GetWindowRgn(c, shape) != ERROR;
        const bool inside = !shaped || ::PtInRegion(shape, local.x, local.y);
        ::DeleteObject(shape);
        if (inside && !found) found = c;  // the first in the list is on top
    }
    if (!found) return nullptr;
    ::POINT local = p;
    ::MapWindowPoints(parent, found, &local, 1);
    const ::HWND deeper = ChildUnder(found, local);
    return deeper ? deeper : found;
}
namespace detail {

// Input for tests: a mouse message at a client point of a top-level window,
// routed as the system routes real input (capture, else the window under the
// point), with the position made relative to the receiver.
void PostMouseMessage(HWND topLevel, uint32_t msg, WPARAM keys, int32_t cx, int32_t cy) {
    const ::HWND top = Wnd(topLevel);
    ::HWND target = ::GetCapture();
    if (!target) target = ChildUnder(top, ::POINT{cx, cy});
    if (!target) target = top;
    ::POINT p{cx, cy};
    ::MapWindowPoints(top, target, &p, 1);
    ::PostMessageA(target, msg, keys, MAKELPARAM(p.x, p.y));
}

}  // namespace detail

}  // namespace orvane::platform
