// A small window-system layer with the message model the library was designed
// around: numbered messages with WPARAM/LPARAM, a per-thread queue, window
// classes with window procedures, capture, properties and regions.
// Backends (SDL2 for the desktop, EGL surfaceless for headless use) feed
// native events into the queue and provide the GL context.
#pragma once

#include <cstddef>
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
constexpr uint32_t WM_MOUSEFIRST = 0x0200;
constexpr uint32_t WM_MOUSELAST = 0x020E;
constexpr uint32_t WM_USER = 0x0400;

constexpr uint32_t SB_SETPARTS = WM_USER + 4;  // LPARAM: a ParamHandle to the parts' right edges
constexpr uint32_t SB_GETPARTS = WM_USER + 6;  // LPARAM: a ParamHandle to room for WPARAM edges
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
// Last failure reported by a backend, for error messages.
const std::string& LastBackendError();

// ---- windows ------------------------------------------------------------------------------
HWND CreateWindow(uint32_t exStyle, const char* className, const char* title, uint32_t style, int32_t x,
                  int32_t y, int32_t width, int32_t height, HWND parent, uint32_t menuOrId);
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);
bool IsWindowVisible(HWND hwnd);
bool ShowWindow(HWND hwnd, int cmd);
bool UpdateWindow(HWND hwnd);
HWND GetParent(HWND hwnd);
uint32_t GetDlgCtrlID(HWND hwnd);
uint32_t GetWindowStyle(HWND hwnd);
std::string GetWindowText(HWND hwnd);
// An LPARAM holds 32 bits on every system, so a message that carries an
// address carries a handle to it: ParamHandle gives the same handle for the
// same address for the life of the process, ParamPointer gives the address
// back (nullptr for 0 or a handle never given).
LPARAM ParamHandle(const void* pointer);
const void* ParamPointer(LPARAM handle);
bool SetWindowText(HWND hwnd, const char* title);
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
// A WM_MOUSEMOVE joins the window's pending one, if no other mouse message
// for that window was posted since (see PostKeyMessage).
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
// Every OK box (a report, not a question) also writes "caption: text" to
// standard error, so that a user without a display still learns what happened.
int MessageBox(HWND owner, const char* text, const char* caption, uint32_t style);
// Tests install a hook to see and answer boxes; nullptr restores the backend's box.
using MessageBoxHook = int (*)(const char* text, const char* caption, uint32_t style);
void SetMessageBoxHook(MessageBoxHook hook);

// ---- regions (sorted rectangle sets) ----------------------------------------------------------
// A region is kept in y-x banded form: bands that do not overlap, ordered by
// top, each holding disjoint spans ordered by left (regions.cpp).
constexpr int RGN_OR = 2;
constexpr int RGN_COPY = 5;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_ERROR = 0;
constexpr uint32_t RDH_RECTANGLES = 1;
// The 32-byte header of rectangle-list region data; nCount RECTs follow it.
struct RGNDATAHEADER {
    uint32_t dwSize = 0;
    uint32_t iType = 0;
    uint32_t nCount = 0;
    uint32_t nRgnSize = 0;
    RECT rcBound;
};
struct RGNDATA {
    RGNDATAHEADER rdh;  // followed in memory by rdh.nCount rectangles
};
static_assert(sizeof(RGNDATAHEADER) == 32 && sizeof(RECT) == 16, "region data layout");
HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
HRGN ExtCreateRegion(const std::vector<RECT>& rects);
// `size` is the byte size of the data: header plus rectangles. No transform is
// supported (xform must be null); inconsistent data gives 0.
HRGN ExtCreateRegion(const void* xform, uint32_t size, const RGNDATA* data);
// RGN_OR and RGN_COPY. Returns NULLREGION, SIMPLEREGION, COMPLEXREGION or RGN_ERROR.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
bool PtInRegion(HRGN rgn, int32_t x, int32_t y);
int GetRgnBox(HRGN rgn, RECT* out);
bool DeleteObjectRgn(HRGN rgn);
bool IsRegion(HRGN rgn);
size_t RegionCount();  // live regions, for leak checks
const std::vector<RECT>* RegionRects(HRGN rgn);
// The window takes ownership of the region; 0 restores the rectangular shape.
int SetWindowRgn(HWND hwnd, HRGN rgn, bool redraw);
HRGN GetWindowRgnHandle(HWND hwnd);

// ---- bitmaps, palettes, memory device contexts (gdi.cpp) ---------------------------------------
// Bitmaps hold 32-bit blue, green, red, unused pixels; a bitmap made from a
// paletted image keeps its colour table and reports its original depth.
// Palettes are kept as objects but the display is true-colour, so selecting
// and realising them changes no pixel. Memory device contexts have handles
// apart from windows; a window's device context is its handle, and BitBlt
// into it paints the window's image, which is drawn over the frame when the
// top-level window is presented.
using HBITMAP = uint32_t;
using HPALETTE = uint32_t;
using HGDIOBJ = uint32_t;

struct BITMAP {
    int32_t bmType = 0;
    int32_t bmWidth = 0;
    int32_t bmHeight = 0;
    int32_t bmWidthBytes = 0;
    uint16_t bmPlanes = 0;
    uint16_t bmBitsPixel = 0;
    void* bmBits = nullptr;  // DIB sections only
};
struct RGBQUAD {
    uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};
struct PALETTEENTRY {
    uint8_t peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
};
struct LOGPALETTE {
    uint16_t palVersion = 0x300;
    uint16_t palNumEntries = 0;
    PALETTEENTRY palPalEntry[256];
};
struct BITMAPINFOHEADER {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0, biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0, biClrImportant = 0;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t DIB_RGB_COLORS = 0;
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t OBJ_PAL = 5;
constexpr uint32_t OBJ_BITMAP = 7;
constexpr uint32_t IMAGE_BITMAP = 0;
constexpr uint32_t LR_LOADFROMFILE = 0x0010;
constexpr uint32_t LR_CREATEDIBSECTION = 0x2000;

// A bitmap made from a decoded image (what loading an image file gives):
// `pixels` are width*height blue, green, red, x quadruples, top row first;
// `bitsPixel` is the depth of the source and `colorTable` its colour table.
HBITMAP CreateImageBitmap(int32_t width, int32_t height, uint16_t bitsPixel, const uint8_t* pixels,
                          const RGBQUAD* colorTable, uint32_t colorCount);
// Only 32-bit BI_RGB sections; positive heights store rows bottom-up. `bits`
// receives the pixel memory, owned by the bitmap.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, uint32_t usage, void** bits, uintptr_t section,
                         uint32_t offset);
int GetObject(HGDIOBJ obj, int size, BITMAP* out);
HDC CreateCompatibleDC(HDC dc);
bool DeleteDC(HDC dc);
// Selects a bitmap (or a region: not offered, gives 0); returns the previous bitmap.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
HGDIOBJ GetCurrentObject(HDC dc, uint32_t type);
HPALETTE SelectPalette(HDC dc, HPALETTE pal, bool forceBackground);
uint32_t RealizePalette(HDC dc);
uint32_t GetDIBColorTable(HDC dc, uint32_t start, uint32_t count, RGBQUAD* out);
HPALETTE CreatePalette(const LOGPALETTE* lp);
HPALETTE CreateHalftonePalette(HDC dc);
uint32_t GetPaletteEntries(HPALETTE pal, uint32_t start, uint32_t count, PALETTEENTRY* out);
// Deletes a bitmap, palette or region. A bitmap still selected into a device context is not deleted.
bool DeleteObject(HGDIOBJ obj);
// Copies from a memory device context into another or into a window. Only SRCCOPY.
bool BitBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t sx, int32_t sy,
            uint32_t rop);
// The pixel of a window's painted image at window position (x, y) as 0x00RRGGBB,
// or -1 where nothing was painted or outside the window.
int64_t GetWindowImagePixel(HWND hwnd, int32_t x, int32_t y);
// Live bitmaps, palettes and memory device contexts, for leak checks.
size_t GdiObjectCount();
// Screen position of a client-area point (no frames in this window system).
bool ClientToScreen(HWND hwnd, POINT* pt);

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
// An OpenGL entry point past what the system's GL library exports, for the
// current context's driver; null when it has none.
void* wglGetProcAddress(const char* name);
bool SwapBuffers(HDC dc);

// Called with the top-level window just before each frame is presented, with
// its GL context current; overlays (status bar, child windows) draw here.
using PresentHook = void (*)(HWND topLevel);
void AddPresentHook(PresentHook hook);

uint32_t GetTickCount();

// ---- process memory -----------------------------------------------------------------------------
// Asks the C library's allocator to keep memory the process frees for reuse
// rather than hand it back to the system at once. A GL driver that renders
// in software can allocate and free megabytes every frame (Mesa's llvmpipe
// copies its fragment state, about 40 KB, into 64 KB blocks for every draw
// whose state differs from the one before, and frees the blocks once the
// frame is drawn); by default glibc returns that memory, and the next frame
// takes it again at the cost of a page fault per 4 KB. After this call, up to
// kKeptFreeBytes stay with the process. Process-wide, so the programs call
// it at start, not the library. Does nothing where the allocator gives no
// such setting (Windows' heap keeps its own policy).
constexpr size_t kKeptFreeBytes = size_t{256} << 20;
void KeepFreedMemory();

// Where the system gives large (2 MB) pages only to memory that asks for
// them (Linux's "madvise" mode of transparent huge pages, Debian's default),
// grows glibc's heap by kLargePagesHeap at once, untouched, and asks for
// large pages there, as glibc does itself when told to
// (GLIBC_TUNABLES=glibc.malloc.hugetlb=1). A software GL driver's first frame
// touches tens of megabytes of fresh memory: in 4 KB pages that is a page
// fault each, dear on a virtual machine, in 2 MB pages one in 512. The heap
// beyond that part, and blocks glibc maps apart (32 MB and larger), keep
// small pages. Calls KeepFreedMemory, so that the part stays. Does nothing
// when a hugetlb tunable is given (=0 keeps small pages, =1 has glibc ask),
// when the system has no such mode, under AddressSanitizer (its own
// allocator), or on Windows. Process-wide: a program calls it first thing in
// main, before any thread; the library never does.
constexpr size_t kLargePagesHeap = size_t{128} << 20;
static_assert(kLargePagesHeap < kKeptFreeBytes, "freeing it all must not give it back");
void AskForLargePages();

// Has the system give the process the next `bytes` of the free room at the
// top of its heap now (the room AskForLargePages made, in large pages):
// zeroed pages, so that the blocks later cut from them take no page faults.
// Where the heap has no such room, only what little there is. Contents are
// left as they are, so it may run on a thread of its own while others
// allocate: the programs run it while the GL driver loads on the main
// thread (80 ms of one core's work on llvmpipe) for the memory the first
// frame will take, about kFirstFrameHeap for a small model at 800 x 600.
// Returns when done. Does nothing on Windows or under AddressSanitizer.
constexpr size_t kFirstFrameHeap = size_t{32} << 20;
void PrefaultHeap(size_t bytes);

// Page faults of the process so far, all threads: minor ones (no disk
// read) on Linux, all on Windows. For benchmarks and tests.
uint64_t PageFaults();

// ---- libraries loaded with the GL driver -------------------------------------------------------
// A software GL driver brings tens of megabytes of libraries (Mesa's
// llvmpipe: LLVM, 8 MB of it written by the dynamic loader's relocations).
// The loader makes each of those pages the process's own at its first
// write, one page fault at a time; on a virtual machine a fault costs about
// 12 microseconds, some 2 000 of them for LLVM alone. Between the two calls
// a helper thread watches for libraries as they are mapped and has the
// system copy each one's written part in one call, so that the loader finds
// its pages ready; EndLibraryPrefault stops the helper and handles what it
// has not yet seen. A program calls BeginLibraryPrefault just before its
// first GL context is made and EndLibraryPrefault once it is; the library
// never does. Nothing on Windows.
void BeginLibraryPrefault();
void EndLibraryPrefault();

// ---- the user's directories ---------------------------------------------------------------------
// Where a program keeps data it can make again (XDG_CACHE_HOME or ~/.cache;
// %LOCALAPPDATA% on Windows); empty when the environment names none.
std::string UserCacheDirectory();

}  // namespace orvane::platform
