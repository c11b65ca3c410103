// The one OpenGL window: classes, creation, pixel format and context, status
// bar, tear-down and the fatal set-up error.
#include "orvane/window/window.h"
#include "orvane/window/bitmap_font.h"
#include "orvane/window/imagebutton.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace orvane {

using namespace platform;

HWND HWINDOW = 0;
HDC DCWINDOW = 0;
HGLRC RCWINDOW = 0;
int32_t WIDTH = 0;
int32_t HEIGHT = 0;
int32_t BITS = 0;
bool FULLSCREEN = false;
bool ACTIVE = false;
int32_t PIXEL_FORMAT_FLAGS = 0;
int32_t SETTYPECURSOR = 0;
int32_t SETTYPEICON = 0;
const char* CURSORFILE = nullptr;
const char* ICONFILE = nullptr;
WNDCLASS WINDOWCLASSEX;

bool SHOWMENUBAR = false;
MenuProc CREATEMENUBAR = nullptr;
MenuProc CREATEMOUSEMENU = nullptr;
WNDPROC GETINPUTCOMMAND = nullptr;
bool SHOWSTATUSBAR = false;
int32_t STATUSITEM[21] = {};
int32_t MAXSTATUSITEM = 0;
int32_t EDGES[21] = {};
TFILENAME FILENAME = {};
HWND AWND = 0;
HWND HSTATUS = 0;

uint32_t START = 0;
bool FOGONOFF = false;
uint32_t OBJNULL = 0;

namespace {

constexpr const char* kMainClass = "GLWindow";
constexpr const char* kStatusClass = "msctls_statusbar32";
constexpr uint32_t kStatusId = 30482;
constexpr int32_t kStatusHeight = 20;

uint32_t CursorId(int32_t type) {
    static const uint32_t table[] = {0,           IDC_ARROW,  IDC_IBEAM,  IDC_WAIT,        IDC_CROSS, IDC_UPARROW,
                                     IDC_SIZE,    0,          IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS,
                                     IDC_SIZEALL, IDC_NO,     IDC_HAND,   IDC_APPSTARTING, IDC_HELP};
    return (type >= 1 && type <= 16) ? table[type] : 0;
}

// Status bar: the system's status-bar control where it has one (Windows);
// elsewhere a child window of our own holding its text and part edges, drawn
// as a strip along the bottom of the frame when the frame is presented.
struct StatusBarState {
    int32_t parts[20] = {};
    int32_t count = 0;
};
StatusBarState statusBar;

LRESULT StatusProc(HWND h, uint32_t msg, WPARAM w, LPARAM l) {
    if (msg == SB_SETPARTS) {
        const auto* edges = static_cast<const int32_t*>(ParamPointer(l));
        statusBar.count = w > 20 ? 20 : static_cast<int32_t>(w);
        for (int32_t i = 0; i < statusBar.count; ++i) statusBar.parts[i] = edges ? edges[i] : 0;
        return 1;
    }
    return DefWindowProc(h, msg, w, l);
}

// The status bar's text in the built-in font, black, from the left end of
// the strip to the end of the first part. Drawn with glBitmap, so whatever
// the frame left enabled that could colour, test or discard the fragments is
// switched off here; the caller restores it.
void DrawStatusText(const std::string& text, int32_t width) {
    constexpr int32_t kLeft = 4, kBottom = 5;  // the glyphs' lowest row, inside the 20-pixel strip
    const int32_t right = statusBar.count > 0 && statusBar.parts[0] >= 0 ? statusBar.parts[0] : width;
    glScissor(0, 0, right > 2 ? right - 2 : 0, kStatusHeight);
    for (GLenum cap : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_LIGHTING, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST,
                       GL_BLEND, GL_FOG, GL_COLOR_LOGIC_OP, GL_CLIP_PLANE0, GL_CLIP_PLANE1, GL_CLIP_PLANE2,
                       GL_CLIP_PLANE3, GL_CLIP_PLANE4, GL_CLIP_PLANE5})
        glDisable(cap);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glViewport(0, 0, width, kStatusHeight);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, 0, kStatusHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor3f(0, 0, 0);  // the raster colour is taken at glRasterPos
    glRasterPos2i(kLeft, kBottom);
    for (char c : text) {
        // glBitmap rows run bottom to top, the leftmost pixel in the high bit.
        const uint8_t* rows = GlyphRows(c);
        GLubyte bitmap[kGlyphHeight];
        for (int r = 0; r < kGlyphHeight; ++r) bitmap[r] = static_cast<GLubyte>(rows[kGlyphHeight - 1 - r] << 3);
        glBitmap(kGlyphWidth, kGlyphHeight, 0, 0, kGlyphAdvance, 0, bitmap);
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopClientAttrib();
}

void DrawStatusBar(HWND top) {
    if (!HSTATUS || !IsWindow(HSTATUS) || GetParent(HSTATUS) != top) return;
    RECT rc;
    GetClientRect(top, &rc);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glScissor(0, 0, rc.right, kStatusHeight);
    glClearColor(0.83f, 0.82f, 0.78f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glScissor(0, kStatusHeight - 1, rc.right, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    for (int32_t i = 0; i < statusBar.count; ++i) {
        const int32_t x = statusBar.parts[i] < 0 ? rc.right - 1 : statusBar.parts[i];
        glScissor(x, 2, 1, kStatusHeight - 4);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    DrawStatusText(GetWindowText(HSTATUS), rc.right);
    glPopAttrib();
}

// The platform's own reason, for whoever reads standard error.
void ExplainFailure() {
    if (!LastBackendError().empty()) std::fprintf(stderr, "(%s)\n", LastBackendError().c_str());
}

}  // namespace

[[noreturn]] void THROWERROR(const char* PCERRORMESSAGE) {
    MessageBox(0, PCERRORMESSAGE, "Error", MB_OK);
    // A failure must not look like success to whoever started the program.
    std::exit(1);
}

void OGLWINDOWSETTING(int32_t TYPECURSOR, const char* CURFILE, int32_t TYPEICON, const char* ICOFILE) {
    if (MOUSEFREE) {
        START = GetTickCount();
        SetCursorPos(WIDTH / 2, HEIGHT / 2);
    }
    FOGONOFF = true;
    SETTYPECURSOR = TYPECURSOR;
    CURSORFILE = CURFILE;
    SETTYPEICON = TYPEICON;
    ICONFILE = ICOFILE;
    // Without a current context these three calls do nothing and OBJNULL stays 0.
    if (wglGetCurrentContext()) {
        OBJNULL = glGenLists(1);
        glNewList(OBJNULL, GL_COMPILE);
        glEndList();
    } else {
        OBJNULL = 0;
    }
}

bool WINDOWREGISTER() {
    WNDCLASS wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = GLWNDPROC;
    wc.hIcon = SETTYPEICON == FILEICON ? LoadCursorFromFile(ICONFILE) : LoadIcon(IDI_APPLICATION);
    if (!wc.hIcon) wc.hIcon = LoadIcon(IDI_APPLICATION);
    wc.hCursor = SETTYPECURSOR == FILECURSOR ? LoadCursorFromFile(CURSORFILE) : LoadCursor(CursorId(SETTYPECURSOR));
    if (!wc.hCursor) wc.hCursor = LoadCursor(IDC_ARROW);  // unknown type or unreadable file
    wc.lpszClassName = kMainClass;
    const bool registered = (RegisterClass(wc) & 0xFFFF) != 0;

    if (!GetClassInfo(kStatusClass, nullptr)) {
        WNDCLASS sc;
        sc.lpfnWndProc = StatusProc;
        sc.lpszClassName = kStatusClass;
        RegisterClass(sc);
    }

    // The image-button class, once; its registration does not decide the result.
    if (!GetClassInfo(SZHOVERCLASS, &WINDOWCLASSEX)) {
        WINDOWCLASSEX = WNDCLASS{};
        WINDOWCLASSEX.style = 0;
        WINDOWCLASSEX.lpfnWndProc = HOVERBUTTONHANDLER;
        WINDOWCLASSEX.hIcon = LoadIcon(IDI_APPLICATION);
        WINDOWCLASSEX.hCursor = LoadCursor(IDC_ARROW);
        WINDOWCLASSEX.lpszClassName = SZHOVERCLASS;
        RegisterClass(WINDOWCLASSEX);
    }
    return registered;
}

HWND WINDOWCREATE(const char* PCAPPLICATIONNAME) {
    uint32_t style = 0x96CA0000u;
    if (FULLSCREEN) {
        WIDTH = GetSystemMetrics(SM_CXSCREEN);
        HEIGHT = GetSystemMetrics(SM_CYSCREEN);
        style = 0x96880000u;
    }
    HWND h = CreateWindow(0, kMainClass, PCAPPLICATIONNAME, style, CW_USEDEFAULT, CW_USEDEFAULT, WIDTH, HEIGHT, 0, 0);
    if (h) {
        ShowWindow(h, 1);
        UpdateWindow(h);
    }
    return h;
}

bool WINDOWINIT(HWND HPARENT) {
    DCWINDOW = GetDC(HPARENT);
    PIXELFORMATDESCRIPTOR pfd{};
    const uint8_t bits = static_cast<uint8_t>(BITS < 0 ? 0 : (BITS > 255 ? 255 : BITS));
    pfd.nSize = 40;
    pfd.nVersion = 1;
    pfd.dwFlags = static_cast<uint32_t>(PIXEL_FORMAT_FLAGS) | 0x1067u;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = bits;
    pfd.cAlphaBits = bits;
    pfd.cAccumBits = bits;
    pfd.cDepthBits = bits;
    pfd.cStencilBits = bits;
    pfd.cAuxBuffers = bits;
    pfd.iLayerType = 1;
    bool failed = false;
    const int index = ChoosePixelFormat(DCWINDOW, &pfd);
    if (index == 0) failed = true;
    SetPixelFormat(DCWINDOW, index, &pfd);
    RCWINDOW = wglCreateContext(DCWINDOW);
    if (RCWINDOW == 0) failed = true;
    wglMakeCurrent(DCWINDOW, RCWINDOW);
    return !failed;
}

HWND CREATESTATUSBAR(HWND PARENT) {
    std::memset(FILENAME, 0, sizeof FILENAME);
    std::strcpy(FILENAME, "Percorso file");
    RECT rc;
    GetClientRect(PARENT, &rc);
    AWND = CreateWindow(0, kStatusClass, FILENAME, 0x50000000u, 0, rc.bottom - kStatusHeight, rc.right, kStatusHeight,
                        PARENT, kStatusId);
    if (AWND) {
        const int32_t count = MAXSTATUSITEM < 0 ? 0 : (MAXSTATUSITEM > 20 ? 20 : MAXSTATUSITEM);
        for (int32_t i = 1; i <= count; ++i) EDGES[i] = STATUSITEM[i];
        statusBar = StatusBarState{};
        // The count sent is the one copied: a control reading MAXSTATUSITEM edges
        // past the 20 in EDGES would read beyond it.
        SendMessage(AWND, SB_SETPARTS, static_cast<WPARAM>(count), ParamHandle(&EDGES[1]));
        // The system's control draws itself; ours is drawn over the frame.
        WNDCLASS wc;
        if (GetClassInfo(kStatusClass, &wc) && wc.lpfnWndProc == StatusProc) AddPresentHook(DrawStatusBar);
    }
    return AWND;
}

bool CREATEOGLWINDOW(const char* APPNAME, int32_t APPWIDTH, int32_t APPHEIGHT, int32_t APPBITS, bool APPFULLSCREEN) {
    WIDTH = APPWIDTH;
    HEIGHT = APPHEIGHT;
    BITS = APPBITS;
    FULLSCREEN = APPFULLSCREEN;
    if (!WINDOWREGISTER()) THROWERROR("Errore di registro per la rispettiva applicazione!");
    HWINDOW = WINDOWCREATE(APPNAME);
    if (SHOWMENUBAR && CREATEMENUBAR) CREATEMENUBAR();
    if (SHOWSTATUSBAR) HSTATUS = CREATESTATUSBAR(HWINDOW);
    if (HWINDOW == 0) {
        ExplainFailure();
        THROWERROR("Impossibile creare la finestra per la rispettiva applicazione!");
    }
    if (!WINDOWINIT(HWINDOW)) {
        ExplainFailure();
        THROWERROR("la rispettiva applicazione non \xC3\xA8 stata inizilizata!");
    }
    return true;
}

void DELETEOGLWINDOW() {
    wglMakeCurrent(DCWINDOW, 0);
    wglDeleteContext(RCWINDOW);
    ReleaseDC(HWINDOW, DCWINDOW);
    DestroyWindow(HWINDOW);
}

}  // namespace orvane
