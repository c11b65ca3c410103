// Linux platform layer: device contexts, pixel formats, GL contexts and the
// hooks run before a frame is presented.
#include "emu_core.h"

#include <EGL/egl.h>

#include <algorithm>

namespace orvane::platform {

using namespace emu;

// ---- device and rendering contexts --------------------------------------------------------------------------------------

HDC GetDC(HWND hwnd) { return Find(hwnd) ? hwnd : 0; }
// GetDC hands back the window handle itself as its device context, so a release succeeds only when
// dc is that same handle and the window still exists.
int ReleaseDC(HWND hwnd, HDC dc) { return (Find(hwnd) && dc == hwnd) ? 1 : 0; }

// Only windows with a native backend window, which CreateWindow gives to top-level windows alone,
// can take a pixel format; child windows and unknown handles get 0.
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

// The returned handle comes from a counter starting at 1, so 0 stays free as the failure value,
// and it maps to the window and the backend's native context.
HGLRC wglCreateContext(HDC dc) {
    Window* w = Find(dc);
    if (!w || !w->native) return 0;
    uintptr_t native = B().createContext(dc);
    if (!native) return 0;
    HGLRC h = core.nextContext++;
    core.contexts[h] = Context{dc, native};
    return h;
}

bool wglMakeCurrent(HDC dc, HGLRC rc) {
    // A null rc detaches: the backend is told only if the recorded current context is still in the
    // table, but the record is cleared and true returned either way.
    if (!rc) {
        if (core.currentContext) {
            auto it = core.contexts.find(core.currentContext);
            if (it != core.contexts.end()) B().makeCurrent(0, 0);
        }
        core.currentContext = 0;
        return true;
    }
    auto it = core.contexts.find(rc);
    // dc only has to be a live window; it need not be the one the context was made for.
    if (it == core.contexts.end() || !Find(dc)) return false;
    if (!B().makeCurrent(dc, it->second.native)) return false;
    // The current context changes only after the backend succeeds, so a failed switch leaves the
    // old one recorded.
    core.currentContext = rc;
    return true;
}

bool wglDeleteContext(HGLRC rc) {
    auto it = core.contexts.find(rc);
    if (it == core.contexts.end()) return false;
    // Detaching first keeps the backend from deleting a context that is still current.
    if (core.currentContext == rc) wglMakeCurrent(0, 0);
    B().deleteContext(it->second.native);
    core.contexts.erase(it);
    return true;
}

HGLRC wglGetCurrentContext() { return core.currentContext; }

// Mesa hands out the same entry points whichever window system made the context.
void* wglGetProcAddress(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

bool SwapBuffers(HDC dc) {
    Window* w = Find(dc);
    if (!w || !w->native) return false;
    // Hooks run before the swap, so whatever they draw, such as child window images, lands in the
    // frame being shown; they run in the order they were added.
    for (PresentHook hook : core.presentHooks) hook(dc);
    B().swapBuffers(dc);
    return true;
}

void AddPresentHook(PresentHook hook) {
    // A hook already in the list is not added again, so it runs at most once per frame.
    if (std::find(core.presentHooks.begin(), core.presentHooks.end(), hook) == core.presentHooks.end())
        core.presentHooks.push_back(hook);
}

}  // namespace orvane::platform
