// The mouse navigation camera: drags turn and move the scene.
#include <GL/gl.h>

#include "orvane/window/window.h"

namespace orvane {

using namespace platform;

// Set by SETGLMOUSEMOVE to the translation it last applied.
TGLVERTEX MY;

void MOUSEUPDATE(int32_t x, int32_t y) {
    // A left drag turns both angle pairs by half the pixel movement times MSPEED: 10 pixels down
    // at MSPEED 2 adds 10 to XROT and XROT2. Storing the position makes the next call measure from
    // here.
    if (LEFTMOUSEDOWN) {
        const double dy = static_cast<double>(y) - YCOORD;
        const double dx = static_cast<double>(x) - XCOORD;
        XROT = static_cast<float>(XROT + dy / 2 * MSPEED);
        YROT = static_cast<float>(YROT + dx / 2 * MSPEED);
        XROT2 = static_cast<float>(XROT2 + dy / 2 * MSPEED);
        YROT2 = static_cast<float>(YROT2 + dx / 2 * MSPEED);
        XCOORD = x;
        YCOORD = y;
    }
    // A right drag moves DEPTH by a tenth of the vertical movement times MSPEED, and does nothing
    // in free-mouse mode.
    if (RIGHTMOUSEDOWN && !MOUSEFREE) {
        const double dz = static_cast<double>(y) - ZCOORD;
        DEPTH = static_cast<float>(DEPTH - dz / 10 * MSPEED);
        DEPTH2 = static_cast<float>(DEPTH2 - dz / 10 * MSPEED);
        ZCOORD = y;
    }
    // In free-mouse mode the cursor goes back to the centre on each call, so its offset is the
    // movement. Here horizontal offset turns XROT and vertical offset turns YROT, which is clamped
    // to ±60. At MSPEED 2, 50 pixels right adds 1.
    if (MOUSEFREE && GetForegroundWindow() == HWINDOW) {
        GetCursorPos(&MPOS);
        const int32_t cx = WIDTH / 2, cy = HEIGHT / 2;
        SetCursorPos(cx, cy);
        const double ddx = static_cast<double>(MPOS.x) - cx;
        const double ddy = static_cast<double>(MPOS.y) - cy;
        auto clamp60 = [](float v) { return v > 60 ? 60.0f : (v < -60 ? -60.0f : v); };
        XROT = static_cast<float>(XROT + ddx / 100 * MSPEED);
        YROT = clamp60(static_cast<float>(YROT + ddy / 100 * MSPEED));
        XROT2 = static_cast<float>(XROT2 + ddx / 100 * MSPEED);
        YROT2 = clamp60(static_cast<float>(YROT2 + ddy / 100 * MSPEED));
    }
}

// Stores SPEED for MOUSEUPDATE, then multiplies the current matrix by a -DEPTH translation and two
// rotations whose axes depend on XYZ. Any other XYZ applies nothing.
void SETGLMOUSEMOVE(int32_t XYZ, int32_t SPEED) {
    MSPEED = SPEED;
    switch (XYZ) {
    case GL_M0:
        MY = TGLVERTEX{0, 0, -DEPTH};
        glTranslatef(MY.X, MY.Y, MY.Z);
        glRotatef(XROT, 1, 0, 0);
        glRotatef(YROT, 0, 1, 0);
        break;
    case GL_MX:
        MY = TGLVERTEX{0, -DEPTH, 0};
        glTranslatef(MY.X, MY.Y, MY.Z);
        glRotatef(XROT, 1, 0, 0);
        glRotatef(YROT, 0, 0, 1);
        break;
    case GL_MY:
        MY = TGLVERTEX{-DEPTH, 0, 0};
        glTranslatef(MY.X, MY.Y, MY.Z);
        glRotatef(XROT, 0, 0, -1);
        glRotatef(YROT, 0, 1, 0);
        break;
    case GL_MZ:
        MY = TGLVERTEX{0, 0, -DEPTH};
        glTranslatef(MY.X, MY.Y, MY.Z);
        glRotatef(XROT, 0, 1, 0);
        glRotatef(YROT, 1, 0, 0);
        break;
    default:
        break;
    }
}

}  // namespace orvane
