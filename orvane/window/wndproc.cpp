// The window procedure of the library's window, the one-message pump and the key table.
#include <cstring>

#include "orvane/window/window.h"

namespace orvane {

using namespace platform;

int32_t SETKEY[501] = {};
platform::MSG MSG_;
bool LEFTMOUSEDOWN = false, LEFTMOUSEDOWN2 = false, RIGHTMOUSEDOWN = false, RIGHTMOUSEDOWN2 = false,
     MOUSEFREE = false;
int32_t XCOORD = 0, YCOORD = 0, ZCOORD = 0, SETMX = 0, SETMY = 0, SETOMX = 0, SETOMY = 0;
platform::POINT MPOS;
float XROT = 0, YROT = 0, DEPTH = 0, XROT2 = 0, YROT2 = 0, DEPTH2 = 0;
int32_t MSPEED = 0;

namespace {

LRESULT DefaultProcessing(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (wParam == 0) UpdateWindow(HSTATUS);
    return DefWindowProc(window, message, wParam, lParam);
}

// Key messages posted by other code may carry any code; only codes inside the table are recorded.
bool InKeyTable(WPARAM key) { return key < sizeof SETKEY / sizeof SETKEY[0]; }

}  // namespace

LRESULT GLWNDPROC(HWND WINDOW, uint32_t AMESSAGE, WPARAM WPARAM_, LPARAM LPARAM_) {
    // Sign-extended halves: under capture a drag past the left or top edge gives
    // small negative positions, not values near 65535.
    const int32_t x = GET_X_LPARAM(LPARAM_);
    const int32_t y = GET_Y_LPARAM(LPARAM_);
    switch (AMESSAGE) {
    case WM_CREATE:
        ACTIVE = true;
        return 0;
    case WM_DESTROY:
        ACTIVE = false;
        PostQuitMessage(0);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(WINDOW, &ps);
        UpdateWindow(HSTATUS);
        EndPaint(WINDOW, &ps);
        return 0;
    }
    case WM_CONTEXTMENU:
        if (SHOWMENUBAR && CREATEMOUSEMENU) CREATEMOUSEMENU();
        break;
    case WM_KEYDOWN:
        if (WPARAM_ == VK_ESCAPE) {
            SendMessage(HWINDOW, WM_DESTROY, 0, 0);
            return 0;
        }
        if (InKeyTable(WPARAM_)) SETKEY[WPARAM_] = -1;  // all bits set
        break;
    case WM_KEYUP:
        if (InKeyTable(WPARAM_)) SETKEY[WPARAM_] = 0;
        MOUSEFREE = false;
        break;
    case WM_COMMAND:
        if (SHOWMENUBAR && GETINPUTCOMMAND) GETINPUTCOMMAND(WINDOW, AMESSAGE, WPARAM_, LPARAM_);
        return 0;
    case WM_SYSCOMMAND:
        // The screen saver and monitor power-saving are not held off.
        break;
    case WM_MOUSEMOVE:
        SETOMX = x;
        SETOMY = y;
        MOUSEUPDATE(x, y);
        break;
    case WM_LBUTTONDOWN:
        ReleaseCapture();
        SetCapture(HWINDOW);
        LEFTMOUSEDOWN = true;
        LEFTMOUSEDOWN2 = true;
        XCOORD = x;
        YCOORD = y;
        SETMX = x;
        SETMY = y;
        break;
    case WM_LBUTTONUP:
        ReleaseCapture();
        LEFTMOUSEDOWN = false;
        LEFTMOUSEDOWN2 = false;
        XCOORD = YCOORD = SETMX = SETMY = 0;
        break;
    case WM_RBUTTONDOWN:
        ReleaseCapture();
        SetCapture(HWINDOW);
        RIGHTMOUSEDOWN = true;
        RIGHTMOUSEDOWN2 = true;
        ZCOORD = y;
        break;
    case WM_RBUTTONUP:
        ReleaseCapture();
        RIGHTMOUSEDOWN = false;
        RIGHTMOUSEDOWN2 = false;
        break;
    default:
        break;
    }
    return DefaultProcessing(WINDOW, AMESSAGE, WPARAM_, LPARAM_);
}

void SETGLMSG() {
    if (!PeekMessage(&MSG_, 0, 0, 0, PM_NOREMOVE)) return;
    GetMessage(&MSG_, 0, 0, 0);
    TranslateMessage(&MSG_);
    DispatchMessage(&MSG_);
}

bool SETGLKEY(char KEY) { return SETKEY[static_cast<unsigned char>(KEY)] != 0; }

void RESETWINDOWSTATE() {
    HWINDOW = 0;
    DCWINDOW = 0;
    RCWINDOW = 0;
    WIDTH = HEIGHT = BITS = 0;
    FULLSCREEN = ACTIVE = false;
    PIXEL_FORMAT_FLAGS = 0;
    SETTYPECURSOR = SETTYPEICON = 0;
    CURSORFILE = ICONFILE = nullptr;
    WINDOWCLASSEX = WNDCLASS{};
    SHOWMENUBAR = false;
    CREATEMENUBAR = CREATEMOUSEMENU = nullptr;
    GETINPUTCOMMAND = nullptr;
    SHOWSTATUSBAR = false;
    std::memset(STATUSITEM, 0, sizeof STATUSITEM);
    MAXSTATUSITEM = 0;
    std::memset(EDGES, 0, sizeof EDGES);
    std::memset(FILENAME, 0, sizeof FILENAME);
    AWND = HSTATUS = 0;
    START = 0;
    FOGONOFF = false;
    OBJNULL = 0;
    std::memset(SETKEY, 0, sizeof SETKEY);
    MSG_ = platform::MSG{};
    LEFTMOUSEDOWN = LEFTMOUSEDOWN2 = RIGHTMOUSEDOWN = RIGHTMOUSEDOWN2 = MOUSEFREE = false;
    XCOORD = YCOORD = ZCOORD = SETMX = SETMY = SETOMX = SETOMY = 0;
    MPOS = platform::POINT{};
    XROT = YROT = DEPTH = XROT2 = YROT2 = DEPTH2 = 0;
    MSPEED = 0;
    MY = TGLVERTEX{};
    // The classes are registered anew by the next window.
    UnregisterClass("GLWindow");
    UnregisterClass("IMAGEBUTTON");
    ClearMessageQueue();
}

}  // namespace orvane
