// The smallest plain Win32 program with what the image buttons do: a GL
// window (WS_CLIPCHILDREN | WS_CLIPSIBLINGS, a WGL context, SwapBuffers every
// frame, cleared blue) with a child window that paints a bitmap (red left
// half, green right half) on WM_PAINT. Nothing of the library is used.
//
//   child_bitmap_probe [--no-gl | --repaint]
//
// --no-gl: the top-level window paints itself blue with GDI, no GL context.
// --repaint: the child is repainted after every SwapBuffers.
// Prints "child X Y W H" (client coordinates); Escape ends it with 0.
#include <windows.h>
#include <GL/gl.h>
#include <stdio.h>
#include <string.h>

static const int kChildX = 50, kChildY = 60, kChildW = 120, kChildH = 80;

static LRESULT CALLBACK ChildProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bmp = CreateCompatibleBitmap(dc, kChildW, kChildH);
        HGDIOBJ old = SelectObject(mem, bmp);
        RECT left = {0, 0, kChildW / 2, kChildH}, right = {kChildW / 2, 0, kChildW, kChildH};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), green = CreateSolidBrush(RGB(0, 255, 0));
        FillRect(mem, &left, red);
        FillRect(mem, &right, green);
        BitBlt(dc, 0, 0, kChildW, kChildH, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(red);
        DeleteObject(green);
        DeleteObject(bmp);
        DeleteDC(mem);
        EndPaint(w, &ps);
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

static int running = 1;

static LRESULT CALLBACK TopProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_KEYDOWN:
        if (wp == VK_ESCAPE) DestroyWindow(w);
        return 0;
    case WM_DESTROY:
        running = 0;
        PostQuitMessage(0);
        return 0;
    case WM_PAINT: {
        // Without GL the window paints itself blue with GDI.
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &ps.rcPaint, blue);
        DeleteObject(blue);
        EndPaint(w, &ps);
        return 0;
    }
    }
    return DefWindowProcA(w, msg, wp, lp);
}

int main(int argc, char** argv) {
    const int gl = !(argc > 1 && strcmp(argv[1], "--no-gl") == 0);
    const int repaint = argc > 1 && strcmp(argv[1], "--repaint") == 0;
    HWND kid = NULL;
    HINSTANCE inst = GetModuleHandleA(NULL);
    WNDCLASSA top = {0};
    top.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    top.lpfnWndProc = TopProc;
    top.hInstance = inst;
    top.hCursor = LoadCursor(NULL, IDC_ARROW);
    top.lpszClassName = "ProbeTop";
    WNDCLASSA child = {0};
    child.lpfnWndProc = ChildProc;
    child.hInstance = inst;
    child.hCursor = LoadCursor(NULL, IDC_ARROW);
    child.lpszClassName = "ProbeChild";
    if (!RegisterClassA(&top) || !RegisterClassA(&child)) return 1;
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    RECT r = {0, 0, 400, 300};
    AdjustWindowRect(&r, style, FALSE);
    HWND w = CreateWindowExA(0, "ProbeTop", "Child bitmap probe", style, 0, 0, r.right - r.left, r.bottom - r.top,
                             NULL, NULL, inst, NULL);
    if (!w) return 1;
    HDC dc = GetDC(w);
    HGLRC rc = NULL;
    if (gl) {
        PIXELFORMATDESCRIPTOR pfd = {0};
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = 32;
        pfd.cDepthBits = 24;
        pfd.cStencilBits = 8;
        const int format = ChoosePixelFormat(dc, &pfd);
        if (!format || !SetPixelFormat(dc, format, &pfd)) return 2;
        rc = wglCreateContext(dc);
        if (!rc || !wglMakeCurrent(dc, rc)) return 3;
    }
    kid = CreateWindowExA(0, "ProbeChild", "", WS_CHILD | WS_VISIBLE, kChildX, kChildY, kChildW, kChildH, w, NULL, inst,
                    NULL);
    ShowWindow(w, SW_SHOW);
    UpdateWindow(w);
    printf("child %d %d %d %d\n", kChildX, kChildY, kChildW, kChildH);
    fflush(stdout);
    while (running) {
        MSG m;
        while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) running = 0;
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        if (!running) break;
        if (gl) {
            glClearColor(0, 0, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            SwapBuffers(dc);
            if (repaint) RedrawWindow(kid, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
        }
        Sleep(10);
    }
    if (rc) {
        wglMakeCurrent(NULL, NULL);
        wglDeleteContext(rc);
    }
    return 0;
}
