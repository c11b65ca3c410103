// SDL2 backend: desktop windows with a GL context; SDL events become queued messages.
#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <map>
#include <string>
#include <vector>

#include "backend.h"
#include "sdl_keys.h"

namespace orvane::platform::detail {
namespace {

// SDL2 is opened when the backend is first used, not linked: a program that
// draws only off-screen (csgsnap) then starts without it and the forty or so
// libraries it brings (sound, X11, Wayland, D-Bus), about 15 ms a start. Its
// functions are looked up in the global scope, as linking would resolve them,
// so that a library preloaded in front of SDL still sees the calls.
#define ORVANE_SDL_CALLS(X) \
    X(SDL_CaptureMouse) \
    X(SDL_CreateColorCursor) \
    X(SDL_CreateRGBSurfaceWithFormatFrom) \
    X(SDL_CreateSystemCursor) \
    X(SDL_CreateWindow) \
    X(SDL_DestroyWindow) \
    X(SDL_FreeSurface) \
    X(SDL_GL_CreateContext) \
    X(SDL_GL_DeleteContext) \
    X(SDL_GL_GetAttribute) \
    X(SDL_GL_MakeCurrent) \
    X(SDL_GL_ResetAttributes) \
    X(SDL_GL_SetAttribute) \
    X(SDL_GL_SwapWindow) \
    X(SDL_GetDesktopDisplayMode) \
    X(SDL_GetError) \
    X(SDL_GetGlobalMouseState) \
    X(SDL_GetKeyboardFocus) \
    X(SDL_GetModState) \
    X(SDL_GetMouseState) \
    X(SDL_GetWindowID) \
    X(SDL_HideWindow) \
    X(SDL_InitSubSystem) \
    X(SDL_PollEvent) \
    X(SDL_RaiseWindow) \
    X(SDL_SetCursor) \
    X(SDL_SetHint) \
    X(SDL_SetWindowIcon) \
    X(SDL_SetWindowResizable) \
    X(SDL_SetWindowTitle) \
    X(SDL_ShowMessageBox) \
    X(SDL_ShowWindow) \
    X(SDL_WarpMouseGlobal) \
    X(SDL_getenv)

struct SdlCalls {
#define ORVANE_SDL_POINTER(name) decltype(&::name) name = nullptr;
    ORVANE_SDL_CALLS(ORVANE_SDL_POINTER)
#undef ORVANE_SDL_POINTER
    bool tried = false, loaded = false;
    std::string error;
};
SdlCalls sdl;

bool LoadSdl() {
    if (sdl.tried) return sdl.loaded;
    sdl.tried = true;
    constexpr const char* kLibrary = "libSDL2-2.0.so.0";
    if (!dlopen(kLibrary, RTLD_NOW | RTLD_GLOBAL)) {
        const char* why = dlerror();
        sdl.error = std::string("cannot load SDL2 (") + kLibrary + "): " + (why ? why : "not found");
        return false;
    }
#define ORVANE_SDL_LOOKUP(name)                                                          \
    sdl.name = reinterpret_cast<decltype(sdl.name)>(dlsym(RTLD_DEFAULT, #name));        \
    if (!sdl.name) {                                                                     \
        sdl.error = std::string("the SDL2 library found has no ") + #name;                \
        return false;                                                                    \
    }
    ORVANE_SDL_CALLS(ORVANE_SDL_LOOKUP)
#undef ORVANE_SDL_LOOKUP
    sdl.loaded = true;
    return true;
}

struct GlRequest {
    int red = 8, green = 8, blue = 8, alpha = 0, depth = 24, stencil = 8;
    int accum = 0;
    bool doubleBuffer = true, stereo = false;
};

struct SdlWindow {
    SDL_Window* window = nullptr;
    std::string title;
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool fullscreen = false, decorated = true, shown = false;
    bool mapped = false;  // shown on the screen (a show waits for the pixel format, see SdlShowWindow)
    GlRequest chosen;
    bool formatChosen = false, formatSet = false;
    bool withoutGl = false;  // the display offers no OpenGL: no format can be chosen
    PixelFormatInfo info;
};

struct SdlState {
    bool videoUp = false;
    std::map<HWND, SdlWindow> windows;
    std::map<uintptr_t, SDL_GLContext> contexts;
    uintptr_t nextContext = 1;
    std::map<uint32_t, SDL_Cursor*> cursors;
};

SdlState ss;

bool EnsureVideo() {
    if (ss.videoUp) return true;
    if (!LoadSdl()) {
        SetBackendError(sdl.error);
        return false;
    }
    sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl.SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    sdl.SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Only a desktop the user can see; SDL would otherwise fall back to an
    // invisible off-screen driver and the program would run unseen. Wayland
    // only where a compositor's socket can exist: without XDG_RUNTIME_DIR or
    // WAYLAND_DISPLAY the Wayland library finds none and prints its own
    // complaint before our message. An explicit SDL_VIDEODRIVER still wins.
    if (!sdl.SDL_getenv("SDL_VIDEODRIVER")) {
        const bool wayland = sdl.SDL_getenv("WAYLAND_DISPLAY") || sdl.SDL_getenv("XDG_RUNTIME_DIR");
        sdl.SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland ? "x11,wayland" : "x11");
    }
    if (sdl.SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        SetBackendError(std::string("cannot open the display: ") + sdl.SDL_GetError());
        return false;
    }
    ss.videoUp = true;
    return true;
}

HWND FromSdlId(uint32_t id) {
    for (auto& [h, w] : ss.windows)
        if (w.window && sdl.SDL_GetWindowID(w.window) == id) return h;
    return 0;
}

void ApplyRequest(const GlRequest& r) {
    sdl.SDL_GL_ResetAttributes();
    sdl.SDL_GL_SetAttribute(SDL_GL_RED_SIZE, r.red);
    sdl.SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, r.green);
    sdl.SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, r.blue);
    sdl.SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, r.alpha);
    sdl.SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, r.depth);
    sdl.SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, r.stencil);
    sdl.SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, r.accum);
    sdl.SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, r.accum);
    sdl.SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, r.accum);
    sdl.SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, r.accum);
    sdl.SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, r.doubleBuffer ? 1 : 0);
    sdl.SDL_GL_SetAttribute(SDL_GL_STEREO, r.stereo ? 1 : 0);
}

SDL_Window* MakeSdlWindow(const SdlWindow& w) {
    Uint32 flags = (w.withoutGl ? 0 : SDL_WINDOW_OPENGL) | SDL_WINDOW_HIDDEN;
    if (w.fullscreen || !w.decorated) flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* win = sdl.SDL_CreateWindow(w.title.c_str(), w.x, w.y, w.w, w.h, flags);
    if (win) sdl.SDL_SetWindowResizable(win, SDL_FALSE);
    return win;
}

bool SdlCreateWindow(HWND hwnd, const char* title, int32_t x, int32_t y, int32_t w, int32_t h, bool fullscreen,
                     bool decorated) {
    if (!EnsureVideo()) return false;
    if (w <= 0 || h <= 0) {
        SetBackendError("window size must be positive");
        return false;
    }
    SdlWindow sw;
    sw.title = title ? title : "";
    sw.x = x;
    sw.y = y;
    sw.w = w;
    sw.h = h;
    sw.fullscreen = fullscreen;
    sw.decorated = decorated;
    ApplyRequest(GlRequest{});
    sw.window = MakeSdlWindow(sw);
    if (!sw.window) {
        // A display without OpenGL (an X server without GLX) still gives a
        // plain window; the failure then shows where it lies, at the pixel
        // format and context.
        const std::string why = sdl.SDL_GetError();
        sw.withoutGl = true;
        sw.window = MakeSdlWindow(sw);
        if (!sw.window) {
            SetBackendError("cannot create the window: " + why);
            return false;
        }
        SetBackendError("no OpenGL on this display: " + why);
    }
    ss.windows[hwnd] = sw;
    return true;
}

void SdlDestroyWindow(HWND hwnd) {
    auto it = ss.windows.find(hwnd);
    if (it == ss.windows.end()) return;
    if (it->second.window) sdl.SDL_DestroyWindow(it->second.window);
    ss.windows.erase(it);
}

void MapWindow(SdlWindow& w) {
    if (w.mapped || !w.shown) return;
    sdl.SDL_ShowWindow(w.window);
    sdl.SDL_RaiseWindow(w.window);
    w.mapped = true;
}

// The native window is made again when its pixel format is set, so showing
// it waits until then (or until events are next gathered, for a window that
// never gets one): a user never sees a window that is about to be replaced.
void SdlSetWindowText(HWND hwnd, const char* title) {
    auto it = ss.windows.find(hwnd);
    if (it == ss.windows.end()) return;
    it->second.title = title;
    if (it->second.window) sdl.SDL_SetWindowTitle(it->second.window, title);
}

void SdlShowWindow(HWND hwnd, bool show) {
    auto it = ss.windows.find(hwnd);
    if (it == ss.windows.end()) return;
    it->second.shown = show;
    if (show) {
        if (it->second.formatSet) MapWindow(it->second);
    } else {
        sdl.SDL_HideWindow(it->second.window);
        it->second.mapped = false;
    }
}

void MapPendingWindows() {
    for (auto& [h, w] : ss.windows) MapWindow(w);
}

WPARAM VirtualKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<WPARAM>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<WPARAM>('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + static_cast<WPARAM>(k - SDLK_F1);
    switch (k) {
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    default: return 0;
    }
}

// The character TranslateMessage derives from a key press, 0 for none.
uint32_t CharacterOf(SDL_Keycode k, Uint16 mod) {
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const bool caps = (mod & KMOD_CAPS) != 0;
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<uint32_t>((shift != caps ? 'A' : 'a') + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9 && !shift) return static_cast<uint32_t>(k);
    switch (k) {
    case SDLK_ESCAPE: return 27;
    case SDLK_RETURN: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_SPACE: return 32;
    default: return 0;
    }
}

}  // namespace

SdlKeyTranslation TranslateSdlKey(int32_t keycode, uint16_t modifiers) {
    const auto k = static_cast<SDL_Keycode>(keycode);
    return SdlKeyTranslation{VirtualKey(k), CharacterOf(k, modifiers)};
}

namespace {

WPARAM MouseKeys(Uint32 state) {
    WPARAM keys = 0;
    if (state & SDL_BUTTON_LMASK) keys |= MK_LBUTTON;
    if (state & SDL_BUTTON_RMASK) keys |= MK_RBUTTON;
    if (state & SDL_BUTTON_MMASK) keys |= MK_MBUTTON;
    const SDL_Keymod mod = sdl.SDL_GetModState();
    if (mod & KMOD_SHIFT) keys |= MK_SHIFT;
    if (mod & KMOD_CTRL) keys |= MK_CONTROL;
    return keys;
}

void SdlPumpEvents() {
    if (!ss.videoUp) return;
    MapPendingWindows();
    SDL_Event e;
    while (sdl.SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            HWND h = FromSdlId(e.key.windowID);
            const SdlKeyTranslation key = TranslateSdlKey(e.key.keysym.sym, e.key.keysym.mod);
            const WPARAM vk = key.virtualKey;
            if (!h || !vk) break;
            const bool down = e.type == SDL_KEYDOWN;
            const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            const bool sys = alt || vk == VK_F10;
            uint32_t lp = 1u | (static_cast<uint32_t>(e.key.keysym.scancode & 0xFF) << 16);
            if (alt) lp |= 1u << 29;
            if (!down || e.key.repeat) lp |= 1u << 30;
            if (!down) lp |= 1u << 31;
            const uint32_t msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
            PostKeyMessage(h, msg, vk, static_cast<LPARAM>(lp), down ? key.character : 0);
            break;
        }
        case SDL_MOUSEMOTION: {
            HWND h = FromSdlId(e.motion.windowID);
            if (h) PostMouseMessage(h, WM_MOUSEMOVE, MouseKeys(e.motion.state), e.motion.x, e.motion.y);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            HWND h = FromSdlId(e.button.windowID);
            if (!h) break;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            uint32_t msg = 0;
            if (e.button.button == SDL_BUTTON_LEFT) msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            if (e.button.button == SDL_BUTTON_RIGHT) msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            if (e.button.button == SDL_BUTTON_MIDDLE) msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            if (msg) PostMouseMessage(h, msg, MouseKeys(sdl.SDL_GetMouseState(nullptr, nullptr)), e.button.x, e.button.y);
            break;
        }
        case SDL_WINDOWEVENT: {
            HWND h = FromSdlId(e.window.windowID);
            if (!h) break;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) PostMessage(h, WM_CLOSE, 0, 0);
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) InvalidateRect(h, nullptr, false);
            if (e.window.event == SDL_WINDOWEVENT_MOVED) {
                NoteWindowMoved(h, e.window.data1, e.window.data2);
                auto it = ss.windows.find(h);
                if (it != ss.windows.end()) {
                    it->second.x = e.window.data1;
                    it->second.y = e.window.data2;
                }
            }
            break;
        }
        default:
            break;
        }
    }
}

// Tries a request on a hidden probe window; fills `info` with what the driver gave.
bool TryRequest(const GlRequest& r, PixelFormatInfo* info) {
    ApplyRequest(r);
    SDL_Window* probe = sdl.SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) return false;
    SDL_GLContext c = sdl.SDL_GL_CreateContext(probe);
    bool ok = false;
    if (c) {
        int v = 0, rr = 0, g = 0, b = 0;
        sdl.SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &rr);
        sdl.SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &g);
        sdl.SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &b);
        info->colorBits = rr + g + b;
        sdl.SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &info->alphaBits);
        sdl.SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &info->depthBits);
        sdl.SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &info->stencilBits);
        sdl.SDL_GL_GetAttribute(SDL_GL_ACCUM_RED_SIZE, &v);
        info->accumBits = 4 * v;
        sdl.SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &v);
        info->doubleBuffer = v != 0;
        sdl.SDL_GL_GetAttribute(SDL_GL_STEREO, &v);
        info->stereo = v != 0;
        info->auxBuffers = 0;
        ok = info->depthBits >= 1 && info->stencilBits >= 1;
        sdl.SDL_GL_MakeCurrent(probe, nullptr);
        sdl.SDL_GL_DeleteContext(c);
    }
    sdl.SDL_DestroyWindow(probe);
    return ok;
}

// The nearest format: optional requests (stereo, accumulation, alpha, double
// buffering) are dropped one by one until the driver accepts; depth and
// stencil are never given up.
int SdlChoosePixelFormat(HWND hwnd, const PIXELFORMATDESCRIPTOR& pfd) {
    auto it = ss.windows.find(hwnd);
    if (it == ss.windows.end()) return 0;
    if (it->second.withoutGl) return 0;  // the reason was noted when the window was made
    GlRequest r;
    const int channel = pfd.cColorBits >= 24 ? 8 : (pfd.cColorBits >= 15 ? 5 : 1);
    r.red = r.green = r.blue = channel;
    r.alpha = pfd.cAlphaBits > 8 ? 8 : pfd.cAlphaBits;
    r.depth = pfd.cDepthBits > 24 ? 24 : pfd.cDepthBits;
    r.stencil = pfd.cStencilBits > 8 ? 8 : pfd.cStencilBits;
    r.accum = pfd.cAccumBits > 0 ? (pfd.cAccumBits >= 64 ? 16 : 8) : 0;
    r.doubleBuffer = (pfd.dwFlags & PFD_DOUBLEBUFFER) != 0;
    r.stereo = (pfd.dwFlags & PFD_STEREO) != 0;
    if (r.depth < 1 || r.stencil < 1) {
        SetBackendError("the requested format has no depth or no stencil buffer");
        return 0;
    }
    PixelFormatInfo info;
    for (int step = 0; step < 5; ++step) {
        if (TryRequest(r, &info)) {
            it->second.chosen = r;
            it->second.info = info;
            it->second.formatChosen = true;
            return 1;
        }
        switch (step) {
        case 0: r.stereo = false; break;
        case 1: r.accum = 0; break;
        case 2: r.alpha = 0; break;
        case 3: r.doubleBuffer = !r.doubleBuffer; break;
        default: break;
        }
    }
    SetBackendError(std::string("no GL format with depth and stencil buffers: ") + sdl.SDL_GetError());
    return 0;
}

// The window's visual is fixed when the native window is made, so the window
// is made again with the chosen attributes.
bool SdlSetPixelFormat(HWND hwnd, int format) {
    auto it = ss.windows.find(hwnd);
    if (it == ss.windows.end() || format != 1 || !it->second.formatChosen || it->second.formatSet) return false;
    ApplyRequest(it->second.chosen);
    SDL_Window* fresh = MakeSdlWindow(it->second);
    if (!fresh) return false;
    sdl.SDL_DestroyWindow(it->second.window);
    it->second.window = fresh;
    it->second.formatSet = true;
    it->second.mapped = false;
    MapWindow(it->second);
    return true;
}

bool SdlDescribeFormat(HWND hwnd, PixelFormatInfo* out) {
    auto it = ss.windows.find(hwnd);
    if (it == ss.windows.end() || !it->second.formatChosen) return false;
    *out = it->second.info;
    return true;
}

uintptr_t SdlCreateContext(HWND hwnd) {
    auto it = ss.windows.find(hwnd);
    if (it == ss.windows.end() || !it->second.formatSet) return 0;
    ApplyRequest(it->second.chosen);
    SDL_GLContext c = sdl.SDL_GL_CreateContext(it->second.window);
    if (!c) {
        SetBackendError(std::string("cannot create the GL context: ") + sdl.SDL_GetError());
        return 0;
    }
    int stencil = 0;
    sdl.SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    if (stencil < 1) {
        sdl.SDL_GL_DeleteContext(c);
        SetBackendError("the GL context has no stencil buffer");
        return 0;
    }
    // The driver's default swap interval stays: on a typical desktop it paces
    // the loop at the display's refresh rate, so keys counted in frames take
    // the same time on any machine.
    uintptr_t id = ss.nextContext++;
    ss.contexts[id] = c;
    return id;
}

bool SdlMakeCurrent(HWND hwnd, uintptr_t context) {
    if (!context) {
        for (auto& [h, w] : ss.windows) sdl.SDL_GL_MakeCurrent(w.window, nullptr);
        return true;
    }
    auto w = ss.windows.find(hwnd);
    auto c = ss.contexts.find(context);
    if (w == ss.windows.end() || c == ss.contexts.end()) return false;
    return sdl.SDL_GL_MakeCurrent(w->second.window, c->second) == 0;
}

void SdlDeleteContext(uintptr_t context) {
    auto c = ss.contexts.find(context);
    if (c == ss.contexts.end()) return;
    sdl.SDL_GL_DeleteContext(c->second);
    ss.contexts.erase(c);
}

void SdlSwapBuffers(HWND hwnd) {
    auto it = ss.windows.find(hwnd);
    if (it == ss.windows.end()) return;
    MapWindow(it->second);
    sdl.SDL_GL_SwapWindow(it->second.window);
}

int SdlMessageBox(const char* text, const char* caption, uint32_t style) {
    // Without SDL no box can be shown: 0, as with no display.
    if (!LoadSdl()) return 0;
    std::vector<SDL_MessageBoxButtonData> buttons;
    if ((style & 0xF) == MB_YESNO) {
        buttons.push_back({SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"});
        buttons.push_back({SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"});
    } else {
        buttons.push_back(
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"});
    }
    // SDL offers no question icon; the information icon is the nearest.
    const Uint32 flags = (style & MB_ICONQUESTION) ? SDL_MESSAGEBOX_INFORMATION : 0;
    SDL_MessageBoxData data{flags | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT, nullptr, caption, text, static_cast<int>(buttons.size()), buttons.data(), nullptr};
    int pressed = -1;
    // SDL draws the box in a child process, which now and then fails before
    // showing anything (on a loaded machine, a few times in a hundred
    // start-ups); another try shows it. With no display every try fails and,
    // as on Windows, the caller gets 0.
    for (int tries = 0; sdl.SDL_ShowMessageBox(&data, &pressed) != 0;)
        if (++tries == 3) return 0;
    return pressed < 0 ? IDCANCEL : pressed;
}

void SdlSetCapture(HWND, bool on) {
    if (ss.videoUp) sdl.SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

bool SdlGetCursorPos(POINT* out) {
    if (!EnsureVideo()) return false;
    int x = 0, y = 0;
    sdl.SDL_GetGlobalMouseState(&x, &y);
    *out = POINT{x, y};
    return true;
}

bool SdlSetCursorPos(int32_t x, int32_t y) {
    if (!EnsureVideo()) return false;
    return sdl.SDL_WarpMouseGlobal(x, y) == 0;
}

HWND SdlForeground() {
    if (!ss.videoUp) return 0;  // no window of ours, so none has the focus
    SDL_Window* focus = sdl.SDL_GetKeyboardFocus();
    return focus ? FromSdlId(sdl.SDL_GetWindowID(focus)) : 0;
}

void SdlScreenSize(int* w, int* h) {
    *w = *h = 0;
    if (!EnsureVideo()) return;
    SDL_DisplayMode mode;
    if (sdl.SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        *w = mode.w;
        *h = mode.h;
    }
}

SDL_Surface* SurfaceOf(const CursorImage& image) {
    return sdl.SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width, image.height, 32,
                                              image.width * 4, SDL_PIXELFORMAT_RGBA32);
}

void SdlSetIcon(HWND hwnd, const CursorImage* image) {
    auto it = ss.windows.find(hwnd);
    if (it == ss.windows.end() || !image) return;
    if (SDL_Surface* s = SurfaceOf(*image)) {
        sdl.SDL_SetWindowIcon(it->second.window, s);
        sdl.SDL_FreeSurface(s);
    }
}

void SdlSetCursor(uint32_t systemId, const CursorImage* image) {
    if (!ss.videoUp) return;
    if (image) {
        SDL_Cursor*& c = ss.cursors[systemId];
        if (!c) {
            if (SDL_Surface* s = SurfaceOf(*image)) {
                c = sdl.SDL_CreateColorCursor(s, image->hotX, image->hotY);
                sdl.SDL_FreeSurface(s);
            }
        }
        if (c) {
            sdl.SDL_SetCursor(c);
            return;
        }
    }
    SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
    switch (systemId) {
    case IDC_IBEAM: id = SDL_SYSTEM_CURSOR_IBEAM; break;
    case IDC_WAIT: id = SDL_SYSTEM_CURSOR_WAIT; break;
    case IDC_CROSS: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
    case IDC_SIZE: case IDC_SIZEALL: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
    case IDC_SIZENWSE: id = SDL_SYSTEM_CURSOR_SIZENWSE; break;
    case IDC_SIZENESW: id = SDL_SYSTEM_CURSOR_SIZENESW; break;
    case IDC_SIZEWE: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
    case IDC_SIZENS: id = SDL_SYSTEM_CURSOR_SIZENS; break;
    case IDC_NO: id = SDL_SYSTEM_CURSOR_NO; break;
    case IDC_HAND: id = SDL_SYSTEM_CURSOR_HAND; break;
    case IDC_APPSTARTING: id = SDL_SYSTEM_CURSOR_WAITARROW; break;
    default: break;  // arrow, up-arrow, help and file cursors
    }
    SDL_Cursor*& c = ss.cursors[static_cast<uint32_t>(id)];
    if (!c) c = sdl.SDL_CreateSystemCursor(id);
    if (c) sdl.SDL_SetCursor(c);
}

}  // namespace

const Backend& SdlBackend() {
    static const Backend b{"sdl2",          SdlCreateWindow,   SdlDestroyWindow,  SdlShowWindow,     SdlSetWindowText,
                           SdlPumpEvents,   SdlChoosePixelFormat, SdlSetPixelFormat, SdlDescribeFormat,
                           SdlCreateContext, SdlMakeCurrent,   SdlDeleteContext,  SdlSwapBuffers,
                           SdlMessageBox,   SdlSetCapture,     SdlGetCursorPos,   SdlSetCursorPos,
                           SdlForeground,   SdlScreenSize,     SdlSetCursor,      SdlSetIcon};
    return b;
}

}  // namespace orvane::platform::detail
