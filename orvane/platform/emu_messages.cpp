// Linux platform layer: the thread's message queue, dispatch and the default
// window procedure.
#include "emu_core.h"

#include <algorithm>
#include <thread>

namespace orvane::platform {

using namespace emu;

// ---- messages ---------------------------------------------------------------------------------------------------

bool PostMessage(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
    return PostKeyMessage(hwnd, msg, wParam, lParam, 0);
}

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

LRESULT SendMessage(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    return w->proc(hwnd, msg, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    MSG m;
    m.message = WM_QUIT;
    m.wParam = static_cast<WPARAM>(exitCode);
    m.time = Now();
    core.queue.push_back(m);
}

namespace {
bool Matches(const MSG& m, HWND hwnd, uint32_t lo, uint32_t hi) {
    if (hwnd && m.hwnd != hwnd) return false;
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}
}  // namespace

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

bool GetMessage(MSG* msg, HWND hwnd, uint32_t lo, uint32_t hi) {
    MSG m;
    while (!PeekMessage(&m, hwnd, lo, hi, PM_REMOVE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (msg) *msg = m;
    return m.message != WM_QUIT;
}

bool TranslateMessage(const MSG* msg) {
    if (!msg || !msg->character) return false;
    if (msg->message == WM_KEYDOWN) return PostMessage(msg->hwnd, WM_CHAR, msg->character, msg->lParam);
    if (msg->message == WM_SYSKEYDOWN) return PostMessage(msg->hwnd, WM_SYSCHAR, msg->character, msg->lParam);
    return false;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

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

}  // namespace orvane::platform
