// Opens a window through the SDL backend and prints every message its window
// procedure receives, so a desktop test can check how real input arrives.
#include <GL/gl.h>
#include <SDL2/SDL_video.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "orvane/platform/platform.h"

using namespace orvane::platform;

namespace {

// Cleared only by ProbeProc on WM_DESTROY, which ends main's message loop.
bool running = true;

// Returns a printable name for each message the probe reports, and nullptr for all others so
// ProbeProc prints nothing for them.
const char* Name(uint32_t m) {
    switch (m) {
    case WM_KEYDOWN: return "KEYDOWN";
    case WM_KEYUP: return "KEYUP";
    case WM_CHAR: return "CHAR";
    case WM_SYSKEYDOWN: return "SYSKEYDOWN";
    case WM_SYSKEYUP: return "SYSKEYUP";
    case WM_SYSCHAR: return "SYSCHAR";
    case WM_MOUSEMOVE: return "MOUSEMOVE";
    case WM_LBUTTONDOWN: return "LBUTTONDOWN";
    case WM_LBUTTONUP: return "LBUTTONUP";
    case WM_RBUTTONDOWN: return "RBUTTONDOWN";
    case WM_RBUTTONUP: return "RBUTTONUP";
    case WM_CLOSE: return "CLOSE";
    case WM_DESTROY: return "DESTROY";
    default: return nullptr;
    }
}

// Prints each named message, then acts on left-button capture, the 'F' query and destruction, and
// hands every message on to DefWindowProc whatever it did.
LRESULT ProbeProc(HWND h, uint32_t m, WPARAM w, LPARAM l) {
    if (const char* n = Name(m)) {
        // Named messages in this range print the cursor position unpacked from lParam before
        // wParam, e.g. "LBUTTONDOWN 12 40 1"; the rest print only wParam.
        if (m >= WM_MOUSEMOVE && m <= WM_RBUTTONUP)
            std::printf("%s %d %d %u\n", n, GET_X_LPARAM(l), GET_Y_LPARAM(l), w);
        else
            std::printf("%s %u\n", n, w);
        // Each line is flushed at once so a test reading the pipe sees it while the window is
        // still open.
        std::fflush(stdout);
    }
    // Left press takes the mouse capture and left release gives it back, so a drag that leaves the
    // window is still reported here.
    if (m == WM_LBUTTONDOWN) SetCapture(h);
    if (m == WM_LBUTTONUP) ReleaseCapture();
    // A key-down with wParam 'F' prints whether this window is in the foreground (1 or 0) and the
    // cursor position, so a test can query focus and pointer on demand.
    if (m == WM_KEYDOWN && w == 'F') {
        POINT p;
        GetCursorPos(&p);
        std::printf("FOREGROUND %d CURSOR %d %d\n", GetForegroundWindow() == h ? 1 : 0, p.x, p.y);
        std::fflush(stdout);
    }
    if (m == WM_DESTROY) running = false;
    return DefWindowProc(h, m, w, l);
}

}  // namespace

// Creates the window and its GL context, then either makes one swap-interval request and exits, or
// prints the FORMAT and READY lines and pumps messages until the window is destroyed.
int main(int argc, char** argv) {
    WNDCLASS wc;
    wc.lpfnWndProc = ProbeProc;
    wc.lpszClassName = "InputProbe";
    RegisterClass(wc);
    HWND h = CreateWindow(0, "InputProbe", "Input probe", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 200, 200,
                          400, 300, 0, 0);
    // Without a window nothing can be probed: the backend's error goes to stderr and the exit code
    // is 1.
    if (!h) {
        std::fprintf(stderr, "input_probe: %s\n", LastBackendError().c_str());
        return 1;
    }
    // The request the library's window makes: 32 bits of everything plus stereo.
    PIXELFORMATDESCRIPTOR pfd;
    pfd.nSize = 40;
    pfd.nVersion = 1;
    pfd.dwFlags = 0x1067;
    pfd.cColorBits = pfd.cAlphaBits = pfd.cAccumBits = pfd.cDepthBits = pfd.cStencilBits = pfd.cAuxBuffers = 32;
    const int format = ChoosePixelFormat(GetDC(h), &pfd);
    SetPixelFormat(GetDC(h), format, &pfd);
    HGLRC rc = wglCreateContext(GetDC(h));
    wglMakeCurrent(GetDC(h), rc);
    // For the swap-interval test: a request made on purpose, to show its spy sees one.
    if (argc == 3 && std::strcmp(argv[1], "--set-swap-interval") == 0) {
        SDL_GL_SetSwapInterval(std::atoi(argv[2]));
        return 0;
    }
    // The bits actually granted, read from GL, may differ from the request above.
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    PixelFormatInfo info;
    DescribeChosenFormat(GetDC(h), &info);
    std::printf("FORMAT %d depth %d stencil %d stereo %d\n", format, depth, stencil, info.stereo ? 1 : 0);
    std::printf("READY\n");
    std::fflush(stdout);
    while (running) {
        MSG m;
        // PeekMessage does not wait: every queued message is dispatched first, and only an empty
        // queue leads to a swap.
        if (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        } else {
            SwapBuffers(GetDC(h));
        }
    }
    // The context is released from the current thread before it is deleted.
    wglMakeCurrent(0, 0);
    wglDeleteContext(rc);
    return 0;
}
