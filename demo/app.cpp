/*
 * DEMOSTARTUP opens the window, full screen or not as the user answers, and sets up view,
 * refraction, light and textures. DEMOITERATION clears, draws and swaps one frame. DEMOSHUTDOWN
 * deletes the window, and RUNDEMO runs the three in that order.
 */
#include "demo/app.h"

#include <GL/gl.h>

#include "demo/castle.h"
#include "demo/frame.h"
#include "orvane/Orvane.h"

namespace csgdemo {

using namespace orvane;

void DEMOSTARTUP(int32_t APPWIDTH, int32_t APPHEIGHT) {
    const int answer = platform::MessageBox(0, "Settare lo schermo intero?  ", "Video!",
                                            platform::MB_YESNO | platform::MB_ICONQUESTION);
    // Any answer other than No picks full screen.
    FULLSCREEN = answer != platform::IDNO;
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    CREATEOGLWINDOW("Esempio di csg stencil", APPWIDTH, APPHEIGHT, 32, FULLSCREEN);
    OPENGL_INIT(100.0, 0.0, 0.0, 0.0, 0.0);
    SETGLREFRACTIVE();
    SETGLLIGHT(GL_LIGHT0, 0.0f, 0.0f, 0.0f, 0.1f);
    OPENGL_CREATELIST();
}

void DEMOITERATION() {
    glClear(GL_COLOR_BUFFER_BIT);
    SETGLMSG();
    OPENGL_DRAW();
    platform::SwapBuffers(DCWINDOW);
}

void DEMOSHUTDOWN() { DELETEOGLWINDOW(); }

int RUNDEMO() {
    DEMOSTARTUP(800, 600);
    // A do-while, so one frame is drawn even if ACTIVE is already false.
    do {
        DEMOITERATION();
    } while (ACTIVE);
    DEMOSHUTDOWN();
    return 0;
}

}  // namespace csgdemo
