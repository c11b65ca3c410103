#include "orvane/geometry/primitives.h"

#include <GL/gl.h>

#include <cmath>
#include <numbers>

namespace orvane {

REAL FNORMAL[4] = {0.0, 0.0, 0.0, 0.0};

namespace {

// Scales the first three elements to unit length. The length is taken in
// single precision on purpose: the normal handed to GL is single anyway.
void REDUCETOUNIT(REAL* VECTOR) {
    float length = static_cast<float>(std::sqrt(VECTOR[1] * VECTOR[1] + VECTOR[2] * VECTOR[2] + VECTOR[3] * VECTOR[3]));
    if (length == 0.0f) length = 1.0f;
    VECTOR[1] /= length;
    VECTOR[2] /= length;
    VECTOR[3] /= length;
}

}  // namespace

void FINDNORMAL(REAL V1X, REAL V1Y, REAL V1Z, REAL V2X, REAL V2Y, REAL V2Z, REAL V3X, REAL V3Y, REAL V3Z) {
    const REAL TEMP_V1[4] = {0.0, V1X - V2X, V1Y - V2Y, V1Z - V2Z};
    const REAL TEMP_V2[4] = {0.0, V2X - V3X, V2Y - V3Y, V2Z - V3Z};
    FNORMAL[1] = TEMP_V1[2] * TEMP_V2[3] - TEMP_V1[3] * TEMP_V2[2];
    FNORMAL[2] = TEMP_V1[3] * TEMP_V2[1] - TEMP_V1[1] * TEMP_V2[3];
    FNORMAL[3] = TEMP_V1[1] * TEMP_V2[2] - TEMP_V1[2] * TEMP_V2[1];
    REAL length = std::sqrt(FNORMAL[1] * FNORMAL[1] + FNORMAL[2] * FNORMAL[2] + FNORMAL[3] * FNORMAL[3]);
    // Collinear or coincident points span no plane: leave (0, 0, 0).
    if (length == 0.0) length = 1.0;
    FNORMAL[1] /= length;
    FNORMAL[2] /= length;
    FNORMAL[3] /= length;
    REDUCETOUNIT(FNORMAL);
}

void LINEFREE(float TX1, float TY1, float TX2, float TY2, float X1, float Y1, float Z1, float X2, float Y2,
              float Z2, bool TEXTURE) {
    if (TEXTURE) glTexCoord2f(TX1, TY1);
    glVertex3f(X1, Y1, Z1);
    if (TEXTURE) glTexCoord2f(TX2, TY2);
    glVertex3f(X2, Y2, Z2);
}

namespace {

struct BoxCorner {
    float x, y, z, s, t;
};

// One quadrilateral of the box: normal from its first three corners, then two edges.
void BoxFace(const BoxCorner (&c)[4]) {
    FINDNORMAL(c[0].x, c[0].y, c[0].z, c[1].x, c[1].y, c[1].z, c[2].x, c[2].y, c[2].z);
    glNormal3f(static_cast<float>(FNORMAL[1]), static_cast<float>(FNORMAL[2]), static_cast<float>(FNORMAL[3]));
    LINEFREE(c[0].s, c[0].t, c[1].s, c[1].t, c[0].x, c[0].y, c[0].z, c[1].x, c[1].y, c[1].z, true);
    LINEFREE(c[2].s, c[2].t, c[3].s, c[3].t, c[2].x, c[2].y, c[2].z, c[3].x, c[3].y, c[3].z, true);
}

}  // namespace

void CUBO(float X, float Y, float Z, float X1, float Y1, float Z1, float X2, float Y2, float Z2, float TSIZE) {
    const float T = TSIZE;
    glPushMatrix();
    glTranslatef(X, Y, Z);
    glBegin(GL_QUADS);
    // Each face counter-clockwise seen from outside when X1 < X2, Y1 < Y2, Z1 < Z2.
    BoxFace({{X1, Y1, Z2, 0, 0}, {X2, Y1, Z2, T, 0}, {X2, Y2, Z2, T, T}, {X1, Y2, Z2, 0, T}});  // +z
    BoxFace({{X1, Y1, Z1, T, 0}, {X1, Y2, Z1, T, T}, {X2, Y2, Z1, 0, T}, {X2, Y1, Z1, 0, 0}});  // -z
    BoxFace({{X1, Y2, Z1, 0, T}, {X1, Y2, Z2, 0, 0}, {X2, Y2, Z2, T, 0}, {X2, Y2, Z1, T, T}});  // +y
    BoxFace({{X1, Y1, Z1, T, T}, {X2, Y1, Z1, 0, T}, {X2, Y1, Z2, 0, 0}, {X1, Y1, Z2, T, 0}});  // -y
    BoxFace({{X2, Y1, Z1, T, 0}, {X2, Y2, Z1, T, T}, {X2, Y2, Z2, 0, T}, {X2, Y1, Z2, 0, 0}});  // +x
    BoxFace({{X1, Y1, Z1, 0, 0}, {X1, Y1, Z2, T, 0}, {X1, Y2, Z2, T, T}, {X1, Y2, Z1, 0, T}});  // -x
    glEnd();
    glPopMatrix();
}

void CONOTRONCO(float X, float Y, float Z, int32_t NUMPOINTS, float RIN, float ROUT, float H) {
    constexpr double PI = std::numbers::pi;
    glBegin(GL_QUAD_STRIP);
    // Fewer than one step has no angular step to divide by: the strip stays empty.
    if (NUMPOINTS >= 1) {
        const float DA = static_cast<float>((PI * 2.0 / NUMPOINTS) / 4.0);
        const float top = Z + H;
        // 64-bit counter: the inclusive bound may be the largest 32-bit value.
        for (int64_t I = 0; I <= NUMPOINTS; ++I) {
            const float ANGLE = static_cast<float>((2.0 * static_cast<double>(I) * PI) / (NUMPOINTS + 0.1));
            const double a0 = ANGLE;
            const double a1 = ANGLE + DA / 2.0;
            const double a2 = ANGLE + 5.0 * DA / 2.0;
            const double a3 = ANGLE + 3.0 * DA;
            const float bx0 = static_cast<float>(X + ROUT * std::cos(a0));
            const float by0 = static_cast<float>(Y + ROUT * std::sin(a0));
            const float bx3 = static_cast<float>(X + ROUT * std::cos(a3));
            const float by3 = static_cast<float>(Y + ROUT * std::sin(a3));
            // The normal is the bottom ring point itself, not unit length; GL_NORMALIZE scales it.
            glNormal3f(bx0, by0, 0.0f);
            LINEFREE(static_cast<float>(X + 2.0 * a1), top + 1.0f, static_cast<float>(X + 2.0 * a0), Z,
                     static_cast<float>(X + RIN * std::cos(a1)), static_cast<float>(Y + RIN * std::sin(a1)), top, bx0,
                     by0, Z, true);
            glNormal3f(bx3, by3, 0.0f);
            LINEFREE(static_cast<float>(X + 2.0 * a2), top + 1.0f, static_cast<float>(X + 2.0 * a3), Z,
                     static_cast<float>(X + RIN * std::cos(a2)), static_cast<float>(Y + RIN * std::sin(a2)), top, bx3,
                     by3, Z, true);
        }
    }
    glEnd();
}

}  // namespace orvane
