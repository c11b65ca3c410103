// A client of the installed library: a headless window, a box with a square
// hole cut through it by the stencil CSG renderer, and a look at two pixels.
#include <GL/gl.h>

#include <cstdio>

#include "orvane/Orvane.h"

namespace {
void Box() { orvane::CUBO(0, 0, 0, -1, -1, -1, 1, 1, 1, 1); }
void Bore() { orvane::CUBO(0, 0, 0, -0.3f, -0.3f, -3, 0.3f, 0.3f, 3, 1); }

bool IsRed(int x, int y) {
    unsigned char px[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return px[0] > 200 && px[1] < 50 && px[2] < 50;
}
}  // namespace

int main() {
    using namespace orvane;
    platform::UseBackend(platform::BackendKind::Headless);
    CREATEOGLWINDOW("package client", 64, 64, 32, false);
    OPENGL_INIT(100.0, 0.0, 0.0, 0.0, 0.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glColor3f(1, 0, 0);
    glTranslatef(0, 0, -6);
    const ORVANEPROCEDURE a[] = {Box};
    const ORVANEPROCEDURE b[] = {Bore};
    COMPILECSG(a, b, {});
    glFinish();
    const bool holeOpen = !IsRed(32, 32);
    const bool wallStands = IsRed(42, 32);
    DELETEOGLWINDOW();
    std::printf("hole at the centre: %s; wall beside it: %s\n", holeOpen ? "yes" : "no", wallStands ? "yes" : "no");
    return holeOpen && wallStands ? 0 : 1;
}
