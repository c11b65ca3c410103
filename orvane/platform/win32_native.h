// Internal to the Win32 files: the system's headers beside the library's own
// declarations, and the conversions between the two.
//
// The library's handles are 32-bit values. Windows keeps window, GDI, cursor
// and GL context handles within 32 significant bits on 64-bit systems (so that
// 32-bit processes can share them), so a handle survives the round trip when
// it is sign-extended back.
#pragma once

#include "orvane/platform/platform.h"

// GL/gl.h's stand-ins for these are defined on the command line; <windows.h>
// brings the real ones.
#undef WINGDIAPI
#undef APIENTRY
#undef CALLBACK
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// <windows.h> maps these names to their A/W variants; the library's functions
// of the same names are defined here.
#undef CreateWindow
#undef DefWindowProc
#undef DispatchMessage
#undef GetClassInfo
#undef GetMessage
#undef GetObject
#undef GetProp
#undef GetWindowText
#undef LoadCursor
#undef LoadCursorFromFile
#undef LoadIcon
#undef MessageBox
#undef PeekMessage
#undef PostMessage
#undef RegisterClass
#undef RemoveProp
#undef SendMessage
#undef SetProp
#undef SetWindowText
#undef UnregisterClass
#undef WNDCLASS

namespace orvane::platform::win32 {

template <typename H>
inline H Native(uint32_t handle) {
    return reinterpret_cast<H>(static_cast<intptr_t>(static_cast<int32_t>(handle)));
}
inline uint32_t Handle(const void* native) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(native));
}
inline ::HWND Wnd(HWND h) { return Native<::HWND>(h); }
inline ::HDC Dc(HDC h) { return Native<::HDC>(h); }

// The module's instance, for classes and windows.
::HINSTANCE Instance();
// The window procedure the library gave a class, by the class atom.
WNDPROC ClassProc(::ATOM atom);
void SetLastFailure(const char* what);
// The innermost visible child under a client point of `parent`, its shape
// (window region) considered; null when there is none.
::HWND ChildUnder(::HWND parent, ::POINT p);
// A region the system now owns as the window's shape: it counts as live
// until the window is gone.
void RegionGivenToWindow(HRGN rgn, HWND owner);
// Paint state of windows that cannot be seen (headless ones), which the
// system does not keep.
void MarkUnseenInvalid(HWND hwnd, bool invalid);
bool InvalidUnseen(HWND hwnd);
// Drops what the platform layer kept for a window being destroyed.
void WindowGone(HWND hwnd);

}  // namespace orvane::platform::win32
