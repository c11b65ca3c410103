// Windows: device contexts, pixel formats and GL contexts are the system's
// (gdi32 and opengl32 with WGL).
#include <vector>

#include "orvane/platform/win32_native.h"

namespace orvane::platform {

using namespace win32;

namespace {

// The hooks SwapBuffers calls, in the order they were added, each at most once.
struct WglState {
    std::vector<PresentHook> hooks;
};
WglState wgl;

::PIXELFORMATDESCRIPTOR ToNative(const PIXELFORMATDESCRIPTOR& p) {
    ::PIXELFORMATDESCRIPTOR n{};
    // Size and version are set here, not taken from the caller; the fields listed are copied and
    // all the others stay zero.
    n.nSize = sizeof n;
    n.nVersion = 1;
    n.dwFlags = p.dwFlags;
    n.iPixelType = p.iPixelType;
    n.cColorBits = p.cColorBits;
    n.cAlphaBits = p.cAlphaBits;
    n.cAccumBits = p.cAccumBits;
    n.cDepthBits = p.cDepthBits;
    n.cStencilBits = p.cStencilBits;
    n.cAuxBuffers = p.cAuxBuffers;
    n.iLayerType = p.iLayerType;
    return n;
}

// Format 0, ChoosePixelFormat's failure answer, fails here, as does a format that cannot be
// described or lacks depth, stencil or GL support.
bool HasDepthAndStencil(::HDC dc, int format) {
    ::PIXELFORMATDESCRIPTOR d{};
    return format > 0 && ::DescribePixelFormat(dc, format, sizeof d, &d) && d.cDepthBits > 0 && d.cStencilBits > 0 &&
           (d.dwFlags & PFD_SUPPORT_OPENGL);
}

}  // namespace

HDC GetDC(HWND hwnd) { return Handle(::GetDC(Wnd(hwnd))); }
int ReleaseDC(HWND hwnd, HDC dc) { return ::ReleaseDC(Wnd(hwnd), Dc(dc)); }

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
    // Without a descriptor no format is chosen.
    if (!pfd) return 0;
    const ::HDC h = Dc(dc);
    ::PIXELFORMATDESCRIPTOR n = ToNative(*pfd);
    int format = ::ChoosePixelFormat(h, &n);
    if (HasDepthAndStencil(h, format)) return format;
    // The system's closest match may lack what the CSG renderer cannot do
    // without: ask again for a plain double-buffered format with depth and
    // stencil (the other requests are optional).
    n = ::PIXELFORMATDESCRIPTOR{};
    n.nSize = sizeof n;
    n.nVersion = 1;
    n.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    n.iPixelType = PFD_TYPE_RGBA;
    n.cColorBits = 32;
    n.cDepthBits = 24;
    n.cStencilBits = 8;
    format = ::ChoosePixelFormat(h, &n);
    if (HasDepthAndStencil(h, format)) return format;
    // SetLastFailure also records the system's last error code and text.
    win32::SetLastFailure("ChoosePixelFormat: no format with depth and stencil");
    return 0;
}

bool SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd) {
    ::PIXELFORMATDESCRIPTOR n{};
    // A null descriptor sends the system a zeroed one.
    if (pfd) n = ToNative(*pfd);
    if (::SetPixelFormat(Dc(dc), format, &n)) return true;
    win32::SetLastFailure("SetPixelFormat");
    return false;
}

bool DescribeChosenFormat(HDC dc, PixelFormatInfo* out) {
    const ::HDC h = Dc(dc);
    // 0 means no format has been set on this context yet, so there is nothing to describe.
    const int format = ::GetPixelFormat(h);
    ::PIXELFORMATDESCRIPTOR d{};
    if (format <= 0 || !out || !::DescribePixelFormat(h, format, sizeof d, &d)) return false;
    out->colorBits = d.cColorBits;
    out->alphaBits = d.cAlphaBits;
    out->depthBits = d.cDepthBits;
    out->stencilBits = d.cStencilBits;
    out->accumBits = d.cAccumBits;
    out->auxBuffers = d.cAuxBuffers;
    out->doubleBuffer = (d.dwFlags & PFD_DOUBLEBUFFER) != 0;
    out->stereo = (d.dwFlags & PFD_STEREO) != 0;
    return true;
}

HGLRC wglCreateContext(HDC dc) {
    const ::HGLRC rc = ::wglCreateContext(Dc(dc));
    // On failure the handle returned is 0, and the reason is kept for LastBackendError.
    if (!rc) win32::SetLastFailure("wglCreateContext");
    return Handle(rc);
}

bool wglMakeCurrent(HDC dc, HGLRC rc) { return ::wglMakeCurrent(Dc(dc), Native<::HGLRC>(rc)) != FALSE; }
// A null context gives false without a call.
bool wglDeleteContext(HGLRC rc) { return rc && ::wglDeleteContext(Native<::HGLRC>(rc)) != FALSE; }
HGLRC wglGetCurrentContext() { return Handle(::wglGetCurrentContext()); }

void* wglGetProcAddress(const char* name) {
    const PROC p = ::wglGetProcAddress(name);
    // Some drivers answer "none" with small values rather than null.
    const auto v = reinterpret_cast<intptr_t>(p);
    // Values 0 to 3 and -1 all count as "none".
    if (v == 0 || v == 1 || v == 2 || v == 3 || v == -1) return nullptr;
    return reinterpret_cast<void*>(p);
}

bool SwapBuffers(HDC dc) {
    const ::HDC h = Dc(dc);
    // The hooks run before the swap and are given the top-level ancestor of the context's window.
    // A context with no window runs no hooks.
    if (const ::HWND w = ::WindowFromDC(h)) {
        const HWND top = Handle(::GetAncestor(w, GA_ROOT));
        for (PresentHook hook : wgl.hooks) hook(top);
    }
    return ::SwapBuffers(h) != FALSE;
}

void AddPresentHook(PresentHook hook) {
    for (PresentHook h : wgl.hooks)
        if (h == hook) return;
    wgl.hooks.push_back(hook);
}

}  // namespace orvane::platform
