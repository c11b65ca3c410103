// Window and input layer: the one OpenGL window, its window procedure, the
// one-message pump, the key table, mouse state and the mouse camera.
#pragma once

#include <cstdint>

#include "orvane/platform/platform.h"

namespace orvane {

using platform::HDC;
using platform::HGLRC;
using platform::HWND;
using platform::LPARAM;
using platform::LRESULT;
using platform::WPARAM;

constexpr const char* ORVANEVERSION = "1.0";

// ---- window and context state ----------------------------------------------------------
extern HWND HWINDOW;
extern HDC DCWINDOW;
extern HGLRC RCWINDOW;
extern int32_t WIDTH;
extern int32_t HEIGHT;
extern int32_t BITS;
extern bool FULLSCREEN;
extern bool ACTIVE;
extern int32_t PIXEL_FORMAT_FLAGS;
extern int32_t SETTYPECURSOR;
extern int32_t SETTYPEICON;
extern const char* CURSORFILE;
extern const char* ICONFILE;
extern platform::WNDCLASS WINDOWCLASSEX;  // the image-button class record

// ---- menu and status-bar switches and hooks -----------------------------------------------
using MenuProc = void (*)();
extern bool SHOWMENUBAR;
extern MenuProc CREATEMENUBAR;
extern MenuProc CREATEMOUSEMENU;
extern platform::WNDPROC GETINPUTCOMMAND;
extern bool SHOWSTATUSBAR;
extern int32_t STATUSITEM[21];  // indices 1..20 used
extern int32_t MAXSTATUSITEM;
extern int32_t EDGES[21];       // indices 1..20 used
using TFILENAME = char[261];
extern TFILENAME FILENAME;
extern HWND AWND;
extern HWND HSTATUS;

// ---- other module state -----------------------------------------------------------------------
extern uint32_t START;
extern bool FOGONOFF;
extern uint32_t OBJNULL;

// ---- cursor and icon types ---------------------------------------------------------------------
constexpr int32_t ARROW = 1, IBEAM = 2, WAIT = 3, CROSS = 4, UPARROW = 5, SIZE = 6, FILECURSOR = 7,
                  SIZENWSE = 8, SIZENESW = 9, SIZEWE = 10, SIZENS = 11, SIZEALL = 12, NOCURSOR = 13,
                  HAND = 14, APPSTARTING = 15, HELP = 16;
constexpr int32_t GENERIC = 1, FILEICON = 2;
constexpr int32_t ORVANE_ACCELERATION = 8231;  // 0x2027

// ---- window operations ----------------------------------------------------------------------------
[[noreturn]] void THROWERROR(const char* PCERRORMESSAGE);
void OGLWINDOWSETTING(int32_t TYPECURSOR, const char* CURFILE, int32_t TYPEICON, const char* ICOFILE);
bool CREATEOGLWINDOW(const char* APPNAME, int32_t APPWIDTH, int32_t APPHEIGHT, int32_t APPBITS,
                     bool APPFULLSCREEN);
bool WINDOWREGISTER();
HWND WINDOWCREATE(const char* PCAPPLICATIONNAME);
bool WINDOWINIT(HWND HPARENT);
HWND CREATESTATUSBAR(HWND PARENT);
void DELETEOGLWINDOW();

// ---- window procedure, pump, keys ---------------------------------------------------------------------
extern int32_t SETKEY[501];
extern platform::MSG MSG_;
extern bool LEFTMOUSEDOWN, LEFTMOUSEDOWN2, RIGHTMOUSEDOWN, RIGHTMOUSEDOWN2, MOUSEFREE;
extern int32_t XCOORD, YCOORD, ZCOORD, SETMX, SETMY, SETOMX, SETOMY;
extern platform::POINT MPOS;
extern float XROT, YROT, DEPTH, XROT2, YROT2, DEPTH2;
extern int32_t MSPEED;

LRESULT GLWNDPROC(HWND WINDOW, uint32_t AMESSAGE, WPARAM WPARAM_, LPARAM LPARAM_);
void SETGLMSG();
bool SETGLKEY(char KEY);

// ---- mouse camera ------------------------------------------------------------------------------------------
struct TGLVERTEX {
    float X = 0, Y = 0, Z = 0;
};
extern TGLVERTEX MY;
constexpr int32_t GL_M0 = 0, GL_MX = 1, GL_MY = 2, GL_MZ = 3;
constexpr int32_t GL_ML = 1, GL_MR = 2, GL_MOFF = 3;

// The camera update the window procedure runs on each WM_MOUSEMOVE at (x, y).
void MOUSEUPDATE(int32_t x, int32_t y);
void SETGLMOUSEMOVE(int32_t XYZ, int32_t SPEED);

// Resets every item of window-layer state to its initial value (tests).
void RESETWINDOWSTATE();

}  // namespace orvane
