#include "demo/frame.h"

#include <GL/gl.h>

#include <iterator>
#include <span>

#include "demo/castle.h"
#include "orvane/Orvane.h"

namespace csgdemo {

using namespace orvane;

bool ABILITATEXTURE = true;
bool ABILITACOLORE = false;
bool ABILITADEBUG = false;
bool ABILITACONFINI = true;
int32_t TIMER[11] = {};

namespace {

void OPENGL_DRAW2D() {
    // OPENGL_INIT sets again all that OPENGL_I2D sets; the pair leaves the
    // perspective view with the identity model-view matrix current.
    OPENGL_I2D(0.0, 0.0, 0.0, 0.0);
    OPENGL_INIT(100.0, 0.0, 0.0, 0.0, 0.0);
}

void OPENGL_MOUSE2D() {}

// A key held for 5 frames inverts its flag, and again every 10 frames while held.
void ToggleKey(char key, int32_t& counter, bool& flag) {
    if (SETGLKEY(key)) {
        counter += 1;
        if (counter == 5) flag = !flag;
        if (counter >= 10) counter = 0;
    } else {
        counter = 0;
    }
}

void OPENGL_KEYBOARD() {
    ToggleKey('T', TIMER[1], ABILITATEXTURE);
    ToggleKey('C', TIMER[2], ABILITACOLORE);
    ToggleKey('D', TIMER[3], ABILITADEBUG);
}

}  // namespace

void OPENGL_DRAW() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    OPENGL_DRAW2D();
    OPENGL_MOUSE2D();
    OPENGL_KEYBOARD();

    glTranslatef(0, 0, -40);
    glRotatef(25, 1, 0, 0);
    glTranslatef(0, -3, 0);
    SETGLMOUSEMOVE(GL_M0, 2);

    // Given after the camera, so the light stays put in the scene and turns with it.
    PUTGLPOINTLIGHT(GL_LIGHT0, 0.0f, -2.0f, 10.0f, 1.0f, 0.1f);

    if (ABILITATEXTURE) TEXTUREON();
    else TEXTUREOFF();
    if (ABILITACOLORE) glEnable(GL_COLOR_MATERIAL);
    else glDisable(GL_COLOR_MATERIAL);
    if (ABILITADEBUG) DEBUGCSGON();
    else DEBUGCSGOFF();

    if (ABILITACONFINI) {
        COMPILECSG(std::span(CASTLE_A), std::span(CASTLE_B), std::span(CASTLE_C));
        return;
    }
    ORVANEPROCEDURE A[std::size(CASTLE_A)], B[std::size(CASTLE_B)], C[std::size(CASTLE_C)];
    for (size_t i = 0; i < std::size(A); ++i) A[i] = CASTLE_A[i].PROC;
    for (size_t i = 0; i < std::size(B); ++i) B[i] = CASTLE_B[i].PROC;
    for (size_t i = 0; i < std::size(C); ++i) C[i] = CASTLE_C[i].PROC;
    COMPILECSG(A, std::ssize(A) - 1, B, std::ssize(B) - 1, C, std::ssize(C) - 1);
}

void RESETDEMOSTATE() {
    ABILITATEXTURE = true;
    ABILITACOLORE = false;
    ABILITADEBUG = false;
    ABILITACONFINI = true;
    for (int32_t& t : TIMER) t = 0;
}

}  // namespace csgdemo
