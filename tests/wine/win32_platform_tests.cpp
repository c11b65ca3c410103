// The platform layer on Windows, where its names resolve to the system's:
// what the library relies on that the system does not give as such (client
// sizes, 32-bit message parameters, formats with depth and stencil).
#include <gtest/gtest.h>

#include <vector>

#include "orvane/Orvane.h"

using namespace orvane::platform;

namespace {

std::vector<MSG> seen;

LRESULT RecordingProc(HWND h, uint32_t m, WPARAM w, LPARAM l) {
    if (m == WM_USER || m == WM_MOUSEMOVE) {
        MSG msg;
        msg.hwnd = h;
        msg.message = m;
        msg.wParam = w;
        msg.lParam = l;
        seen.push_back(msg);
    }
    if (m == WM_USER + 1) return -7;
    return DefWindowProc(h, m, w, l);
}

class Win32Platform : public testing::Test {
protected:
    void SetUp() override {
        UseBackend(BackendKind::Headless);
        if (!GetClassInfo("Win32PlatformTest", nullptr)) {
            WNDCLASS wc;
            wc.lpfnWndProc = RecordingProc;
            wc.lpszClassName = "Win32PlatformTest";
            ASSERT_NE(RegisterClass(wc), 0) << LastBackendError();
        }
        window = CreateWindow(0, "Win32PlatformTest", "first title", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
                              CW_USEDEFAULT, CW_USEDEFAULT, 320, 200, 0, 0);
        ASSERT_NE(window, 0u) << LastBackendError();
        seen.clear();
    }
    void TearDown() override {
        DestroyWindow(window);
        ClearMessageQueue();
    }
    void Pump() {
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }
    HWND window = 0;
};

TEST_F(Win32Platform, TheSizeAskedForIsTheClientArea) {
    RECT client, outer;
    ASSERT_TRUE(GetClientRect(window, &client));
    ASSERT_TRUE(GetWindowRect(window, &outer));
    EXPECT_EQ(client.right - client.left, 320);
    EXPECT_EQ(client.bottom - client.top, 200);
    // The caption is outside it.
    EXPECT_GT(outer.bottom - outer.top, 200);
}

TEST_F(Win32Platform, MessagesReachTheProcedureWithTheirValues) {
    ASSERT_TRUE(PostMessage(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-5, 7)));
    ASSERT_TRUE(PostMessage(window, WM_USER, 0xFFFFFFFFu, -123456));
    Pump();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].hwnd, window);
    EXPECT_EQ(seen[0].wParam, MK_LBUTTON);
    EXPECT_EQ(GET_X_LPARAM(seen[0].lParam), -5);
    EXPECT_EQ(GET_Y_LPARAM(seen[0].lParam), 7);
    EXPECT_EQ(seen[1].wParam, 0xFFFFFFFFu);
    EXPECT_EQ(seen[1].lParam, -123456);
    EXPECT_EQ(SendMessage(window, WM_USER + 1, 0, 0), -7);
}

// The title travels in messages whose LPARAM is a pointer (WM_NCCREATE,
// WM_SETTEXT, WM_GETTEXT): DefWindowProc, reached through the library's
// procedure with 32-bit parameters, must be given the whole pointer.
TEST_F(Win32Platform, TitlesAndHandlesRoundTrip) {
    EXPECT_EQ(GetWindowText(window), "first title");
    ASSERT_TRUE(SetWindowText(window, "second title"));
    EXPECT_EQ(GetWindowText(window), "second title");
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(GetParent(window), 0u);
}

TEST_F(Win32Platform, TheChosenFormatHasDepthAndStencilWhateverElseIsAsked) {
    // What the library's window asks for: 32 bits of everything, stereo, a layer type.
    PIXELFORMATDESCRIPTOR pfd;
    pfd.nSize = 40;
    pfd.nVersion = 1;
    pfd.dwFlags = 0x1067;
    pfd.cColorBits = pfd.cAlphaBits = pfd.cAccumBits = pfd.cDepthBits = pfd.cStencilBits = pfd.cAuxBuffers = 32;
    pfd.iLayerType = 1;
    const HDC dc = GetDC(window);
    const int format = ChoosePixelFormat(dc, &pfd);
    ASSERT_GT(format, 0) << LastBackendError();
    ASSERT_TRUE(SetPixelFormat(dc, format, &pfd));
    PixelFormatInfo info;
    ASSERT_TRUE(DescribeChosenFormat(dc, &info));
    EXPECT_GE(info.depthBits, 16);
    EXPECT_GE(info.stencilBits, 8);
    EXPECT_TRUE(info.doubleBuffer);
    const HGLRC rc = wglCreateContext(dc);
    ASSERT_NE(rc, 0u) << LastBackendError();
    EXPECT_TRUE(wglMakeCurrent(dc, rc));
    EXPECT_EQ(wglGetCurrentContext(), rc);
    wglMakeCurrent(0, 0);
    EXPECT_TRUE(wglDeleteContext(rc));
    ReleaseDC(window, dc);
}

// The library's status bar is the common controls' own: the system's class,
// holding the library's text and the parts it was given.
TEST(Win32StatusBar, IsTheSystemsControlWithTheLibrarysTextAndParts) {
    UseBackend(BackendKind::Headless);
    orvane::SHOWSTATUSBAR = true;
    orvane::MAXSTATUSITEM = 2;
    orvane::STATUSITEM[1] = 100;
    orvane::STATUSITEM[2] = -1;
    ASSERT_TRUE(orvane::CREATEOGLWINDOW("status bar test", 320, 240, 32, false));
    orvane::SHOWSTATUSBAR = false;
    ASSERT_NE(orvane::HSTATUS, 0u);
    WNDCLASS wc;
    ASSERT_TRUE(GetClassInfo("msctls_statusbar32", &wc));
    EXPECT_EQ(wc.lpfnWndProc, nullptr);  // no procedure of the library's: the system's class
    EXPECT_EQ(GetParent(orvane::HSTATUS), orvane::HWINDOW);
    EXPECT_EQ(GetWindowText(orvane::HSTATUS), "Percorso file");
    int32_t parts[20] = {};
    EXPECT_EQ(SendMessage(orvane::HSTATUS, SB_GETPARTS, 20, ParamHandle(parts)), 2);
    EXPECT_EQ(parts[0], 100);
    EXPECT_EQ(parts[1], -1);
    orvane::DELETEOGLWINDOW();
    ClearMessageQueue();
}

}  // namespace
