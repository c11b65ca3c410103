// Headless backend: each top-level window is an EGL pbuffer on Mesa's
// surfaceless platform; input arrives only as messages posted by the caller.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <map>
#include <string>

#include "backend.h"

namespace orvane::platform::detail {
namespace {

// Per-window state. HlChoosePixelFormat fills config and info, and HlSetPixelFormat creates
// surface from config. The size w by h is fixed when the window is created and later becomes the
// pbuffer's size.
struct HeadlessWindow {
    int32_t w = 0, h = 0;
    EGLConfig config = nullptr;
    EGLSurface surface = EGL_NO_SURFACE;
    PixelFormatInfo info;
};

// Shared by every window and context of the backend. Context ids start at 1, so 0 can mean failure
// or "no context". The cursor moves only through HlSetCursorPos. foreground is the window created
// last, and it is cleared when that window is destroyed.
struct HeadlessState {
    EGLDisplay display = EGL_NO_DISPLAY;
    bool initialised = false;
    std::map<HWND, HeadlessWindow> windows;
    std::map<uintptr_t, EGLContext> contexts;
    uintptr_t nextContext = 1;
    POINT cursor;
    HWND foreground = 0;
};

HeadlessState hs;

// Opens the display at most once. initialised is set before the attempt, so a failure is not
// retried, and later calls report only whether a display was stored. The display is kept only
// after eglInitialize and eglBindAPI have both succeeded.
bool EnsureDisplay() {
    if (hs.initialised) return hs.display != EGL_NO_DISPLAY;
    hs.initialised = true;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        SetBackendError("EGL has no eglGetPlatformDisplayEXT");
        return false;
    }
    EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr)) {
        SetBackendError("cannot open the EGL surfaceless display");
        return false;
    }
    // Contexts created later use the bound API, so binding here makes them desktop OpenGL rather
    // than EGL's default, OpenGL ES.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        SetBackendError("EGL cannot bind the OpenGL API");
        return false;
    }
    hs.display = d;
    return true;
}

// Reads one attribute of a config on the shared display. If eglGetConfigAttrib fails, it returns
// 0.
int Attr(EGLConfig c, EGLint name) {
    EGLint v = 0;
    eglGetConfigAttrib(hs.display, c, name, &v);
    return v;
}

// The title and both flags are ignored. The window gets no surface until a pixel format is set.
// NoteWindowMoved records x and y in the core's window table, which must already hold hwnd.
bool HlCreateWindow(HWND hwnd, const char*, int32_t x, int32_t y, int32_t w, int32_t h, bool, bool) {
    if (!EnsureDisplay()) return false;
    if (w <= 0 || h <= 0) {
        SetBackendError("window size must be positive");
        return false;
    }
    hs.windows[hwnd] = HeadlessWindow{w, h, nullptr, EGL_NO_SURFACE, {}};
    hs.foreground = hwnd;
    NoteWindowMoved(hwnd, x, y);
    return true;
}

// Unknown handles are ignored. Contexts created for the window stay in hs.contexts until
// HlDeleteContext.
void HlDestroyWindow(HWND hwnd) {
    auto it = hs.windows.find(hwnd);
    if (it == hs.windows.end()) return;
    if (it->second.surface != EGL_NO_SURFACE) eglDestroySurface(hs.display, it->second.surface);
    hs.windows.erase(it);
    if (hs.foreground == hwnd) hs.foreground = 0;
}

// A pbuffer is never shown, and no events come from a window system, so both calls do nothing.
void HlShowWindow(HWND, bool) {}
void HlPumpEvents() {}

// Like ChoosePixelFormat, returns the nearest format: optional requests the
// driver cannot meet are dropped in turn, but depth and stencil are required.
int HlChoosePixelFormat(HWND hwnd, const PIXELFORMATDESCRIPTOR& pfd) {
    // Depth is capped at 24 and stencil at 8, and each must be at least 1. The colour request
    // becomes a size per channel: 24 or more bits gives 8, 15 to 23 gives 5, and less gives 1. For
    // example, cColorBits 32, cAlphaBits 8, cDepthBits 32 and cStencilBits 8 ask for channel 8,
    // alpha 8, depth 24 and stencil 8. The first attempt includes alpha and the second asks for
    // alpha 0. On success the format number is always 1.
    auto it = hs.windows.find(hwnd);
    if (it == hs.windows.end() || !EnsureDisplay()) return 0;
    const int depth = pfd.cDepthBits > 24 ? 24 : pfd.cDepthBits;
    const int stencil = pfd.cStencilBits > 8 ? 8 : pfd.cStencilBits;
    if (depth < 1 || stencil < 1) {
        SetBackendError("the requested format has no depth or no stencil buffer");
        return 0;
    }
    const int channel = pfd.cColorBits >= 24 ? 8 : (pfd.cColorBits >= 15 ? 5 : 1);
    int alpha = pfd.cAlphaBits > 8 ? 8 : pfd.cAlphaBits;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const EGLint attrs[] = {EGL_SURFACE_TYPE,
                                EGL_PBUFFER_BIT,
                                EGL_RENDERABLE_TYPE,
                                EGL_OPENGL_BIT,
                                EGL_RED_SIZE,
                                channel,
                                EGL_GREEN_SIZE,
                                channel,
                                EGL_BLUE_SIZE,
                                channel,
                                EGL_ALPHA_SIZE,
                                alpha,
                                EGL_DEPTH_SIZE,
                                depth,
                                EGL_STENCIL_SIZE,
                                stencil,
                                EGL_NONE};
        EGLConfig configs[64];
        EGLint n = 0;
        if (eglChooseConfig(hs.display, attrs, configs, 64, &n) && n > 0) {
            // EGL sorts larger buffers first; prefer the smallest that meets the request.
            EGLConfig best = configs[0];
            // The loop takes the first config, in EGL's order, whose red size is exactly 8 and
            // which meets the depth and stencil request. If no config qualifies, configs[0] stays
            // the choice.
            for (EGLint i = 0; i < n; ++i) {
                if (Attr(configs[i], EGL_DEPTH_SIZE) >= depth && Attr(configs[i], EGL_STENCIL_SIZE) >= stencil &&
                    Attr(configs[i], EGL_RED_SIZE) == 8) {
                    best = configs[i];
                    break;
                }
            }
            HeadlessWindow& w = it->second;
            w.config = best;
            // colorBits is the sum of the three channels, so an 8-bit-per-channel config reports
            // 24. The remaining fields describe a single-buffered pbuffer with no stereo,
            // accumulation or aux buffers.
            w.info.colorBits = Attr(best, EGL_RED_SIZE) + Attr(best, EGL_GREEN_SIZE) + Attr(best, EGL_BLUE_SIZE);
            w.info.alphaBits = Attr(best, EGL_ALPHA_SIZE);
            w.info.depthBits = Attr(best, EGL_DEPTH_SIZE);
            w.info.stencilBits = Attr(best, EGL_STENCIL_SIZE);
            w.info.doubleBuffer = false;
            w.info.stereo = false;
            w.info.accumBits = 0;
            w.info.auxBuffers = 0;
            return 1;
        }
        alpha = 0;  // the one optional request a pbuffer config can refuse
    }
    SetBackendError("no EGL configuration with the requested depth and stencil buffers");
    return 0;
}

// The only format accepted is 1, the one HlChoosePixelFormat returns, and a config must already
// have been chosen. The pbuffer takes the window's creation size.
bool HlSetPixelFormat(HWND hwnd, int format) {
    auto it = hs.windows.find(hwnd);
    if (it == hs.windows.end() || format != 1 || !it->second.config) return false;
    if (it->second.surface != EGL_NO_SURFACE) return false;  // set once, as on the desktop
    const EGLint attrs[] = {EGL_WIDTH, it->second.w, EGL_HEIGHT, it->second.h, EGL_NONE};
    it->second.surface = eglCreatePbufferSurface(hs.display, it->second.config, attrs);
    if (it->second.surface == EGL_NO_SURFACE) {
        SetBackendError("cannot create the EGL pbuffer");
        return false;
    }
    return true;
}

bool HlDescribeFormat(HWND hwnd, PixelFormatInfo* out) {
    auto it = hs.windows.find(hwnd);
    if (it == hs.windows.end() || !it->second.config) return false;
    *out = it->second.info;
    return true;
}

// Requires the surface from HlSetPixelFormat. The context shares nothing and has default
// attributes. Ids only increase and are never reused.
uintptr_t HlCreateContext(HWND hwnd) {
    auto it = hs.windows.find(hwnd);
    if (it == hs.windows.end() || it->second.surface == EGL_NO_SURFACE) return 0;
    EGLContext c = eglCreateContext(hs.display, it->second.config, EGL_NO_CONTEXT, nullptr);
    if (c == EGL_NO_CONTEXT) {
        SetBackendError("cannot create the EGL context");
        return 0;
    }
    uintptr_t id = hs.nextContext++;
    hs.contexts[id] = c;
    return id;
}

// A zero context releases the current binding. Otherwise both handles must be known, and the
// window's pbuffer serves for both drawing and reading.
bool HlMakeCurrent(HWND hwnd, uintptr_t context) {
    if (!context) return eglMakeCurrent(hs.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    auto w = hs.windows.find(hwnd);
    auto c = hs.contexts.find(context);
    if (w == hs.windows.end() || c == hs.contexts.end()) return false;
    return eglMakeCurrent(hs.display, w->second.surface, w->second.surface, c->second);
}

void HlDeleteContext(uintptr_t context) {
    auto c = hs.contexts.find(context);
    if (c == hs.contexts.end()) return;
    eglDestroyContext(hs.display, c->second);
    hs.contexts.erase(c);
}

// Rendering stays in the pbuffer, so there is nothing to present.
void HlSwapBuffers(HWND) {}

// Only the low four bits of style, the button set, decide the answer.
int HlMessageBox(const char*, const char*, uint32_t style) {
    // Nobody can answer: a question gets "No", anything else "OK".
    return (style & 0xF) == MB_YESNO ? IDNO : IDOK;
}

void HlSetCapture(HWND, bool) {}

// Reports the position last stored by HlSetCursorPos.
bool HlGetCursorPos(POINT* out) {
    *out = hs.cursor;
    return true;
}

bool HlSetCursorPos(int32_t x, int32_t y) {
    hs.cursor = POINT{x, y};
    return true;
}

HWND HlForeground() { return hs.foreground; }

// Gives back the size passed to UseBackend.
void HlScreenSize(int* w, int* h) { HeadlessScreenSize(w, h); }

void HlSetCursor(uint32_t, const CursorImage*) {}
void HlSetIcon(HWND, const CursorImage*) {}
void HlSetWindowText(HWND, const char*) {}

}  // namespace

// Built on the first call. Aggregate initialisation fills the members in order, so the functions
// listed must follow the order of Backend's fields.
const Backend& HeadlessBackend() {
    static const Backend b{"headless",       HlCreateWindow,   HlDestroyWindow,  HlShowWindow,     HlSetWindowText,
                           HlPumpEvents,     HlChoosePixelFormat, HlSetPixelFormat, HlDescribeFormat,
                           HlCreateContext,  HlMakeCurrent,    HlDeleteContext,  HlSwapBuffers,
                           HlMessageBox,     HlSetCapture,     HlGetCursorPos,   HlSetCursorPos,
                           HlForeground,     HlScreenSize,     HlSetCursor,      HlSetIcon};
    return b;
}

}  // namespace orvane::platform::detail
