#include "demo/app.h"

#include <GL/gl.h>

#include "orvane/Orvane.h"

namespace csgdemo {

using namespace orvane;

int RUNDEMO() {
    const int answer = platform::MessageBox(0, "Settare lo schermo intero?  ", "Video!",
                                            platform::MB_YESNO | platform::MB_ICONQUESTION);
    FULLSCREEN = answer != platform::IDNO;
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    CREATEOGLWINDOW("Esempio di csg stencil", 800, 600, 32, FULLSCREEN);
    OPENGL_INIT(100.0, 0.0, 0.0, 0.0, 0.0);
    SETGLREFRACTIVE();
    SETGLLIGHT(GL_LIGHT0, 0.0f, 0.0f, 0.0f, 0.1f);
    do {
        glClear(GL_COLOR_BUFFER_BIT);
        SETGLMSG();
        platform::SwapBuffers(DCWINDOW);
    } while (ACTIVE);
    DELETEOGLWINDOW();
    return 0;
}

}  // namespace csgdemo
