/*
 * Puts the current GL context into fixed states: a perspective or orthographic view sized from
 * WIDTH and HEIGHT, fill or line polygons, back-face culling, one- or two-sided lighting, and a
 * light with its colours and position. The four light arrays are shared state: SETGLLIGHT and
 * PUTGLPOINTLIGHT overwrite LIGHTPOSITION before passing it to GL, and SETGLLIGHT reads the three
 * colour arrays at each call, so changing them affects only later calls. Every call acts on
 * whichever context is current.
 */
#include "orvane/geometry/view.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "orvane/window/window.h"

namespace orvane {

float AMBIENTLIGHT[4] = {0.5f, 0.5f, 0.5f, 1.0f};
float DIFFUSELIGHT[4] = {1.0f, 1.0f, 1.0f, 1.0f};
float SPECULARLIGHT[4] = {1.0f, 1.0f, 1.0f, 1.0f};
float LIGHTPOSITION[4] = {0.0f, 0.0f, 0.0f, 0.0f};

namespace {
// A window size of 0 would divide by zero; such a window is drawn as if it
// were one pixel in that direction.
double Extent(int32_t v) { return v > 0 ? static_cast<double>(v) : 1.0; }
}  // namespace

void OPENGL_INIT(REAL DEPTH_, REAL A, REAL R, REAL G, REAL B) {
    glClearColor(static_cast<float>(R), static_cast<float>(G), static_cast<float>(B), static_cast<float>(A));
    glViewport(0, 0, WIDTH, HEIGHT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A 45 degree vertical field with the window's aspect, for example 800 by 600 giving 1.333;
    // the near plane is fixed at 0.1 and the far plane is DEPTH_.
    gluPerspective(45.0, Extent(WIDTH) / Extent(HEIGHT), 0.1, DEPTH_);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // GL clamps the clear depth to the range 0 to 1, so a DEPTH_ above 1 clears to 1.
    glClearDepth(DEPTH_);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_AUTO_NORMAL);
    glEnable(GL_NORMALIZE);
}

void OPENGL_I2D(REAL A, REAL R, REAL G, REAL B) {
    glClearColor(static_cast<float>(R), static_cast<float>(G), static_cast<float>(B), static_cast<float>(A));
    glViewport(0, 0, WIDTH, HEIGHT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A height of 0 would give an empty vertical range, which GL rejects and
    // leaves the identity in place; the products are exact in double for any
    // 32-bit height, so they cannot overflow.
    const double w = Extent(WIDTH);
    const double h = Extent(HEIGHT);
    // x always spans -2 to 2 and y is scaled by height over width so units stay square: 800 by 600
    // gives y from -1.5 to 1.5.
    glOrtho(-2.0, 2.0, (-2.0 * h) / w, (2.0 * h) / w, -2.0, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_NORMALIZE);
}

void TWOSIDEON() { glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1); }
void TWOSIDEOFF() { glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0); }

void SETGLREFRACTIVE() {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
}

void SETGLFILL() {
    glPolygonMode(GL_BACK, GL_FILL);
    glPolygonMode(GL_FRONT, GL_FILL);
}

void SETGLLINE(float SIZE_) {
    glLineWidth(SIZE_);
    glPolygonMode(GL_BACK, GL_LINE);
    glPolygonMode(GL_FRONT, GL_LINE);
}

// LVAL becomes the w of the position: 0 makes a directional light, any other value a positional
// one; a SIZE_ of 0 skips the marker point.
void PUTGLPOINTLIGHT(uint32_t NLIGHT, float SIZE_, float LX, float LY, float LZ, float LVAL) {
    LIGHTPOSITION[0] = LX;
    LIGHTPOSITION[1] = LY;
    LIGHTPOSITION[2] = LZ;
    LIGHTPOSITION[3] = LVAL;
    // GL transforms the position by the model-view matrix current at this call, so the caller's
    // matrix decides where the light sits.
    glLightfv(NLIGHT, GL_POSITION, LIGHTPOSITION);
    if (SIZE_ != 0.0f) {
        glPointSize(SIZE_);
        glBegin(GL_POINTS);
        glNormal3f(0.0f, 0.0f, 1.0f);
        glVertex3f(LX, LY, LZ);
        glEnd();
    }
}

// NLIGHT is passed both as the light to set and to glEnable, so it must be a light enum such as
// GL_LIGHT0.
void SETGLLIGHT(uint32_t NLIGHT, float L0, float L1, float L2, float L3) {
    glEnable(GL_LIGHTING);
    glLightfv(NLIGHT, GL_AMBIENT, AMBIENTLIGHT);
    glLightfv(NLIGHT, GL_DIFFUSE, DIFFUSELIGHT);
    glLightfv(NLIGHT, GL_SPECULAR, SPECULARLIGHT);
    glEnable(NLIGHT);
    LIGHTPOSITION[0] = L0;
    LIGHTPOSITION[1] = L1;
    LIGHTPOSITION[2] = L2;
    LIGHTPOSITION[3] = L3;
    glLightfv(NLIGHT, GL_POSITION, LIGHTPOSITION);
}

}  // namespace orvane
