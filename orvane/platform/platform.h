// A small window-system layer with the message model the library was designed
// around: numbered messages with WPARAM/LPARAM, a per-thread queue, window
// classes with window procedures, capture, properties and regions.
// Backends (SDL2 for the desktop, EGL surfaceless for headless use) feed
// native events into the queue and provide the GL context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::platform {

using HWND = uint32_t;
using HDC = uint32_t;
using HGLRC = uint32_t;
using HRGN = uint32_t;
using HCURSOR = uint32_t;
using HICON = uint32_t;
using WPARAM = uint32_t;
using LPARAM = int32_t;
using LRESULT = int32_t;
using ATOM = uint16_t;
using WNDPROC = LRESULT (*)(HWND, uint32_t, WPARAM, LPARAM);

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
};

struct RECT {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct MSG {
    HWND hwnd = 0;
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    uint32_t time = 0;
    POINT pt;
    uint32_t character = 0;  // the WM_CHAR that TranslateMessage derives from a key-down; 0 for none
};

// ---- message numbers -----------------------------------------------------
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_CONTEXTMENU = 0x007B;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCHAR = 0x0106;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_USER = 0x0400;

constexpr uint32_t SB_SETPARTS = WM_USER + 4;
constexpr WPARAM SC_SCREENSAVE = 0xF140;
constexpr WPARAM SC_MONITORPOWER = 0xF170;

// ---- mouse-key flags in WPARAM of mouse messages -------------------------------
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// ---- virtual-key codes --------------------------------------------------------
constexpr WPARAM VK_BACK = 0x08;
constexpr WPARAM VK_TAB = 0x09;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_SHIFT = 0x10;
constexpr WPARAM VK_CONTROL = 0x11;
constexpr WPARAM VK_MENU = 0x12;
constexpr WPARAM VK_PAUSE = 0x13;
constexpr WPARAM VK_CAPITAL = 0x14;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_PRIOR = 0x21;
constexpr WPARAM VK_NEXT = 0x22;
constexpr WPARAM VK_END = 0x23;
constexpr WPARAM VK_HOME = 0x24;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;
constexpr WPARAM VK_INSERT = 0x2D;
constexpr WPARAM VK_DELETE = 0x2E;
constexpr WPARAM VK_F1 = 0x70;  // VK_F1 .. VK_F12 are consecutive
constexpr WPARAM VK_F10 = 0x79;
constexpr WPARAM VK_F12 = 0x7B;

// ---- LPARAM packing of positions ---------------------------------------------
constexpr LPARAM MAKELPARAM(int32_t x, int32_t y) {
    return static_cast<LPARAM>((static_cast<uint32_t>(x) & 0xFFFFu) |
                               ((static_cast<uint32_t>(y) & 0xFFFFu) << 16));
}
// Signed halves, so positions left of or above the client area under capture
// come out negative rather than near 65535.
constexpr int32_t GET_X_LPARAM(LPARAM l) {
    return static_cast<int16_t>(static_cast<uint32_t>(l) & 0xFFFFu);
}
constexpr int32_t GET_Y_LPARAM(LPARAM l) {
    return static_cast<int16_t>((static_cast<uint32_t>(l) >> 16) & 0xFFFFu);
}
constexpr WPARAM LOWORD(WPARAM w) { return w & 0xFFFFu; }
constexpr WPARAM HIWORD(WPARAM w) { return (w >> 16) & 0xFFFFu; }

// ---- window styles ------------------------------------------------------------
constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_CHILD = 0x40000000u;
constexpr uint32_t WS_VISIBLE = 0x10000000u;
constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000u;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000u;
constexpr uint32_t WS_CAPTION = 0x00C00000u;
constexpr uint32_t WS_BORDER = 0x00800000u;
constexpr uint32_t WS_SYSMENU = 0x00080000u;
constexpr uint32_t WS_THICKFRAME = 0x00040000u;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000u;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000u;
constexpr int32_t CW_USEDEFAULT = static_cast<int32_t>(0x80000000u);

constexpr uint32_t CS_VREDRAW = 0x0001;
constexpr uint32_t CS_HREDRAW = 0x0002;

// ---- message boxes ----------------------------------------------------------------
constexpr uint32_t MB_OK = 0x00000000;
constexpr uint32_t MB_YESNO = 0x00000004;
constexpr uint32_t MB_ICONQUESTION = 0x00000020;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// ---- system metrics, cursors, icons ----------------------------------------------
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr uint32_t IDC_ARROW = 32512;
constexpr uint32_t IDC_IBEAM = 32513;
constexpr uint32_t IDC_WAIT = 32514;
constexpr uint32_t IDC_CROSS = 32515;
constexpr uint32_t IDC_UPARROW = 32516;
constexpr uint32_t IDC_SIZE = 32640;
constexpr uint32_t IDC_SIZENWSE = 32642;
constexpr uint32_t IDC_SIZENESW = 32643;
constexpr uint32_t IDC_SIZEWE = 32644;
constexpr uint32_t IDC_SIZENS = 32645;
constexpr uint32_t IDC_SIZEALL = 32646;
constexpr uint32_t IDC_NO = 32648;
constexpr uint32_t IDC_HAND = 32649;
constexpr uint32_t IDC_APPSTARTING = 32650;
constexpr uint32_t IDC_HELP = 32651;
constexpr uint32_t IDI_APPLICATION = 32512;

// ---- pixel formats ------------------------------------------------------------------
constexpr uint32_t PFD_DOUBLEBUFFER = 0x00000001;
constexpr uint32_t PFD_STEREO = 0x00000002;
constexpr uint32_t PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr uint32_t PFD_SUPPORT_OPENGL = 0x00000020;
constexpr uint32_t PFD_GENERIC_FORMAT = 0x00000040;
constexpr uint32_t PFD_GENERIC_ACCELERATED = 0x00001000;
constexpr uint32_t PFD_SUPPORT_DIRECTDRAW = 0x00002000;
constexpr uint8_t PFD_TYPE_RGBA = 0;

struct PIXELFORMATDESCRIPTOR {
    uint16_t nSize = 0;
    uint16_t nVersion = 0;
    uint32_t dwFlags = 0;
    uint8_t iPixelType = 0;
    uint8_t cColorBits = 0;
    uint8_t cRedBits = 0, cRedShift = 0, cGreenBits = 0, cGreenShift = 0, cBlueBits = 0, cBlueShift = 0;
    uint8_t cAlphaBits = 0, cAlphaShift = 0;
    uint8_t cAccumBits = 0, cAccumRedBits = 0, cAccumGreenBits = 0, cAccumBlueBits = 0, cAccumAlphaBits = 0;
    uint8_t cDepthBits = 0;
    uint8_t cStencilBits = 0;
    uint8_t cAuxBuffers = 0;
    uint8_t iLayerType = 0;
    uint8_t bReserved = 0;
    uint32_t dwLayerMask = 0, dwVisibleMask = 0, dwDamageMask = 0;
};

// What a chosen format actually delivers, for tests and diagnostics.
struct PixelFormatInfo {
    int colorBits = 0, alphaBits = 0, depthBits = 0, stencilBits = 0, accumBits = 0, auxBuffers = 0;
    bool doubleBuffer = false, stereo = false;
};

// ---- window classes ------------------------------------------------------------------
struct WNDCLASS {
    uint32_t style = 0;
    WNDPROC lpfnWndProc = nullptr;
    HICON hIcon = 0;
    HCURSOR hCursor = 0;
    std::string lpszClassName;
};

ATOM RegisterClass(const WNDCLASS& wc);
bool GetClassInfo(const char* className, WNDCLASS* out);
bool UnregisterClass(const char* className);

// ---- backends ---------------------------------------------------------------------------
enum class BackendKind { Sdl, Headless };
// Chooses the backend for windows created afterwards. The default is SDL.
// Headless windows are EGL pbuffers of the window's size; their screen is
// screenWidth x screenHeight for full-screen windows.
void UseBackend(BackendKind kind, int screenWidth = 1024, int screenHeight = 768);
BackendKind CurrentBackend();
// Last failure reported by a backend, for error messages.
const std::string& LastBackendError();

// ---- windows ------------------------------------------------------------------------------
HWND CreateWindow(uint32_t exStyle, const char* className, const char* title, uint32_t style, int32_t x,
                  int32_t y, int32_t width, int32_t height, HWND parent, uint32_t menuOrId);
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);
bool ShowWindow(HWND hwnd, int cmd);
bool UpdateWindow(HWND hwnd);
HWND GetParent(HWND hwnd);
uint32_t GetDlgCtrlID(HWND hwnd);
uint32_t GetWindowStyle(HWND hwnd);
std::string GetWindowText(HWND hwnd);
// Window rectangle in screen coordinates (children: parent's origin plus their position).
bool GetWindowRect(HWND hwnd, RECT* out);
bool GetClientRect(HWND hwnd, RECT* out);
bool MoveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
std::vector<HWND> GetChildren(HWND parent);
// The child of `parent` whose shape contains the parent-client point, or 0.
HWND ChildWindowFromPoint(HWND parent, int32_t x, int32_t y);

bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase);
bool ValidateRect(HWND hwnd, const RECT* rect);
bool IsInvalid(HWND hwnd);
struct PAINTSTRUCT {
    HDC hdc = 0;
    RECT rcPaint;
};
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
bool EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// ---- properties ----------------------------------------------------------------------------
bool SetProp(HWND hwnd, const char* name, uintptr_t value);
uintptr_t GetProp(HWND hwnd, const char* name);
uintptr_t RemoveProp(HWND hwnd, const char* name);

// ---- messages --------------------------------------------------------------------------------
bool PostMessage(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam);
// Posts a key message with the character TranslateMessage should derive from it.
bool PostKeyMessage(HWND hwnd, uint32_t msg, WPARAM vk, LPARAM lParam, uint32_t character);
LRESULT SendMessage(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
constexpr uint32_t PM_NOREMOVE = 0;
constexpr uint32_t PM_REMOVE = 1;
// Never blocks. Gathers native events first.
bool PeekMessage(MSG* msg, HWND hwnd, uint32_t filterMin, uint32_t filterMax, uint32_t removeFlags);
// Blocks until a message is available; returns false for WM_QUIT.
bool GetMessage(MSG* msg, HWND hwnd, uint32_t filterMin, uint32_t filterMax);
bool TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
LRESULT DefWindowProc(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam);
size_t QueuedMessageCount();
void ClearMessageQueue();

// ---- mouse, cursor, focus -------------------------------------------------------------------
HWND SetCapture(HWND hwnd);
bool ReleaseCapture();
HWND GetCapture();
bool GetCursorPos(POINT* out);
bool SetCursorPos(int32_t x, int32_t y);
HWND GetForegroundWindow();
int GetSystemMetrics(int index);
HCURSOR LoadCursor(uint32_t systemId);
HCURSOR LoadCursorFromFile(const char* fileName);
HICON LoadIcon(uint32_t systemId);

// ---- message boxes ------------------------------------------------------------------------------
// Every box also writes "caption: text" to standard error, so that a user
// without a display still learns what happened.
int MessageBox(HWND owner, const char* text, const char* caption, uint32_t style);
// Tests install a hook to see and answer boxes; nullptr restores the backend's box.
using MessageBoxHook = int (*)(const char* text, const char* caption, uint32_t style);
void SetMessageBoxHook(MessageBoxHook hook);

// ---- regions (sorted rectangle sets) ----------------------------------------------------------
constexpr int RGN_OR = 2;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_ERROR = 0;
HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
HRGN ExtCreateRegion(const std::vector<RECT>& rects);
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
bool PtInRegion(HRGN rgn, int32_t x, int32_t y);
bool DeleteObjectRgn(HRGN rgn);
bool IsRegion(HRGN rgn);
const std::vector<RECT>* RegionRects(HRGN rgn);
// The window takes ownership of the region; 0 restores the rectangular shape.
int SetWindowRgn(HWND hwnd, HRGN rgn, bool redraw);
HRGN GetWindowRgnHandle(HWND hwnd);

// ---- device and rendering contexts --------------------------------------------------------------
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd);
bool SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd);
bool DescribeChosenFormat(HDC dc, PixelFormatInfo* out);
HGLRC wglCreateContext(HDC dc);
bool wglMakeCurrent(HDC dc, HGLRC rc);
bool wglDeleteContext(HGLRC rc);
HGLRC wglGetCurrentContext();
bool SwapBuffers(HDC dc);

// Called with the top-level window just before each frame is presented, with
// its GL context current; overlays (status bar, child windows) draw here.
using PresentHook = void (*)(HWND topLevel);
void AddPresentHook(PresentHook hook);

uint32_t GetTickCount();

}  // namespace orvane::platform
