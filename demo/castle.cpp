/*
 * Draws the castle's solids in immediate-mode OpenGL, one procedure per solid: boxes through Box
 * and CUBO, the towers through CILINDRO, the roof through CONOTRONCO and the ground through QUAD.
 * CASTLE_A, CASTLE_B and CASTLE_C pair each procedure with its axis-aligned bounds for the CSG
 * renderer. Procedures that select a texture pick it by the IDs OPENGL_CREATELIST loads and set ID
 * 0 back when done.
 */
#include "demo/castle.h"

#include <GL/gl.h>

#include <cmath>
#include <numbers>

#include "orvane/Orvane.h"

namespace csgdemo {

using namespace orvane;

void QUAD(float X1, float Y1, float Z1, float X2, float Y2, float Z2, float X3, float Y3, float Z3, float X4, float Y4,
          float Z4) {
    TWOSIDEON();
    glBegin(GL_QUADS);
    // The normal comes from corners 2, 1 and 3 in that order, read from FNORMAL's elements 1 to 3.
    FINDNORMAL(X2, Y2, Z2, X1, Y1, Z1, X3, Y3, Z3);
    glNormal3f(static_cast<float>(FNORMAL[1]), static_cast<float>(FNORMAL[2]), static_cast<float>(FNORMAL[3]));
    LINEFREE(5, 5, 0, 5, X2, Y2, Z2, X1, Y1, Z1, true);
    LINEFREE(0, 0, 5, 0, X3, Y3, Z3, X4, Y4, Z4, true);
    glEnd();
    TWOSIDEOFF();
}

void CILINDRO(float X, float Y, float Z, int32_t NUMCIRCLE, int32_t NUMLINE, float R, float H, float TSIZE) {
    // Zero bands or segments would divide by zero and send NaN vertices: draw nothing.
    if (NUMCIRCLE < 1 || NUMLINE < 1) return;
    // Bands stack from Z + H down to Z; for TORREEST, 13 over 5 bands is 2.6 each, and 20 segments
    // are 2π/20 ≈ 0.314 rad.
    const float MAJORSTEP = H / static_cast<float>(NUMCIRCLE);
    const float MINORSTEP = static_cast<float>(2 * std::numbers::pi / NUMLINE);
    // The rim points of the side and of both caps come from this one
    // expression, so the solid closes without cracks (the stencil counts rely on that).
    auto angle = [&](int32_t J) { return static_cast<double>(J) * MINORSTEP; };
    auto rimX = [&](double A) { return static_cast<float>(X + std::cos(A) * R); };
    auto rimY = [&](double A) { return static_cast<float>(Y + std::sin(A) * R); };

    for (int32_t I = 0; I < NUMCIRCLE; ++I) {
        const float Z0 = H - static_cast<float>(I) * MAJORSTEP;
        const float Z1 = Z0 - MAJORSTEP;
        glBegin(GL_TRIANGLE_STRIP);
        // J runs to NUMLINE inclusive so the last vertex pair comes back round after a full turn,
        // closing the side.
        for (int32_t J = 0; J <= NUMLINE; ++J) {
            const double A = angle(J);
            const float NX = static_cast<float>(std::cos(A)), NY = static_cast<float>(std::sin(A));
            // s grows with arc length A × R over TSIZE, so the texture repeats round the side; t
            // spans 0 to H / (3 TSIZE) in every band, 13/9 for TORREEST.
            const float S = static_cast<float>((H + A) * R / TSIZE);
            glNormal3f(NX, NY, 0);
            glTexCoord2f(S, H / (3 * TSIZE));
            glVertex3f(rimX(A), rimY(A), Z + Z0);
            glNormal3f(NX, NY, 0);
            glTexCoord2f(S, 0);
            glVertex3f(rimX(A), rimY(A), Z + Z1);
        }
        glEnd();
    }

    // The rim maps to a circle of radius 1 / (TSIZE + 2) about the texture's centre, 0.2 for TSIZE
    // 3.
    auto capTexture = [&](double A) {
        glTexCoord2f(static_cast<float>(0.5 + std::cos(A) / (TSIZE + 2)),
                     static_cast<float>(0.5 + std::sin(A) / (TSIZE + 2)));
    };
    // Angles increase, so the top fan is counter-clockwise seen from above, matching its +z
    // normal.
    glBegin(GL_TRIANGLE_FAN);
    glNormal3f(0, 0, 1);
    glTexCoord2f(0.5f, 0.5f);
    glVertex3f(X, Y, Z + H);
    for (int32_t J = 0; J <= NUMLINE; ++J) {
        const double A = angle(J);
        capTexture(A);
        glVertex3f(rimX(A), rimY(A), Z + H);
    }
    glEnd();

    // The bottom cap faces down, away from the solid, like every other face.
    glBegin(GL_TRIANGLE_FAN);
    glNormal3f(0, 0, -1);
    glTexCoord2f(0.5f, 0.5f);
    glVertex3f(X, Y, Z);
    // Walking J downward reverses the rim so this fan is counter-clockwise seen from below.
    for (int32_t J = NUMLINE; J >= 0; --J) {
        const double A = angle(J);
        capTexture(A);
        glVertex3f(rimX(A), rimY(A), Z);
    }
    glEnd();
}

namespace {

constexpr float kCut[3] = {1.0f, 0.5f, 0.25f};  // crenels, windows and gateway

// The pattern of every box solid: push, colour, box, pop.
void Box(const float (&colour)[3], float X, float Y, float Z, float X1, float Y1, float Z1, float X2, float Y2,
         float Z2, float TSIZE) {
    glPushMatrix();
    glColor3f(colour[0], colour[1], colour[2]);
    CUBO(X, Y, Z, X1, Y1, Z1, X2, Y2, Z2, TSIZE);
    glPopMatrix();
}

}  // namespace

// Origin plus offsets gives the CASTLE_A box: x and z -7.5 to 7.5, y 0 to 8.25.
void MUROENST() { Box({1, 0, 0}, 0, 0, 0, -7.5f, 0, -7.5f, 7.5f, 8.25f, 7.5f, 4); }

// Uses the TGA image 0, reaches y = -1, below the outer wall's base at 0, then restores bitmap
// texture 0.
void MUROINT1() {
    TEXTURETGASELECTID(0);
    Box({0, 1, 0}, 0, 0, 0, -7, -1, -7, 7, 6.25f, 7, 4);
    TEXTURESELECTID(0);
}

// Origin y 6.75 plus offsets 0 to 4 spans 6.75 to 10.75, past the outer wall's top at 8.25.
void MUROINT2() {
    TEXTURESELECTID(1);
    Box({0, 1, 0}, 0, 6.75f, 0, -7, 0, -7, 7, 4, 7, 5);
    TEXTURESELECTID(0);
}

// MERLI1: origin (0, 8.5, -6) gives x -8 to 8, y 7.5 to 10.5, z -6.4 to -5.6; MERLI3 and MERLI5
// stop at x 7.5625, MERLI4 at -5.
void MERLI1() { Box(kCut, 0, 8.5f, -6, -8, -1, -0.4f, 8, 2, 0.4f, 1); }
void MERLI2() { Box(kCut, 0, 8.5f, -4, -8, -1, -0.4f, 8, 2, 0.4f, 1); }
void MERLI3() { Box(kCut, 0, 8.5f, -2, -8, -1, -0.4f, 7.5625f, 2, 0.4f, 1); }
void MERLI4() { Box(kCut, 0, 8.5f, 0, -8, -1, -0.4f, -5, 2, 0.4f, 1); }
void MERLI5() { Box(kCut, 0, 8.5f, 2, -8, -1, -0.4f, 7.5625f, 2, 0.4f, 1); }
void MERLI6() { Box(kCut, 0, 8.5f, 4, -8, -1, -0.4f, 8, 2, 0.4f, 1); }
void MERLI7() { Box(kCut, 0, 8.5f, 6, -8, -1, -0.4f, 8, 2, 0.4f, 1); }

// The same crenels along z at x -6 to 6; MERLI7_ is 0.8 wide, the rest 0.6.
void MERLI1_() { Box(kCut, -6, 8.5f, 0, -0.3f, -1, -8, 0.3f, 2, 8, 1); }
void MERLI2_() { Box(kCut, -4, 8.5f, 0, -0.3f, -1, -8, 0.3f, 2, 8, 1); }
void MERLI3_() { Box(kCut, -2, 8.5f, 0, -0.3f, -1, -8, 0.3f, 2, 8, 1); }
void MERLI4_() { Box(kCut, 0, 8.5f, 0, -0.3f, -1, -8, 0.3f, 2, 8, 1); }
void MERLI5_() { Box(kCut, 2, 8.5f, 0, -0.3f, -1, -8, 0.3f, 2, 8, 1); }
void MERLI6_() { Box(kCut, 4, 8.5f, 0, -0.3f, -1, -8, 0.3f, 2, 8, 1); }
void MERLI7_() { Box(kCut, 6, 8.5f, 0, -0.4f, -1, -8, 0.4f, 2, 8, 1); }

void FINESTRE1() { Box(kCut, 0, 3.75f, -4, -8, 0, -0.6f, 8, 2, 0.6f, 1); }
void FINESTRE2() { Box(kCut, 0, 3.75f, 0, -8, 0, -0.6f, -5, 2, 0.6f, 1); }
void FINESTRE3() { Box(kCut, 0, 3.75f, 4, -8, 0, -0.6f, 8, 2, 0.6f, 1); }
void FINESTRE1_() { Box(kCut, -3, 3.75f, 0, -0.6f, 0, -8, 0.6f, 2, 8, 1); }
void FINESTRE3_() { Box(kCut, 3, 3.75f, 0, -0.6f, 0, -8, 0.6f, 2, 8, 1); }

// z 6.75 to 7.75 straddles the outer wall's face at 7.5; y runs from -1 to 2.5.
void INGRESSO() { Box(kCut, 0, 0, 7.25f, -1, -1, -0.5f, 1, 2.5f, 0.5f, 1); }

// Centred on the tower axis x 9.51 and 5.2 deep in z, wider than the tower's 2.5 radius on each
// side, so each crosses both sides of the tower.
void TORREFINESTRE1() { Box(kCut, 9.51f, 3.75f, 0, -0.6f, 0, -2.6f, 0.6f, 2, 2.6f, 1); }
void TORREFINESTRE2() { Box(kCut, 9.51f, 9.375f, 0, -0.6f, 0, -2.6f, 0.6f, 2, 2.6f, 1); }

// Rotating 90 degrees about -x turns CILINDRO's z axis to +y, so the tower stands from y 0 to 13
// with radius 2.5.
void TORREEST() {
    glColor3f(1, 0, 0);
    glPushMatrix();
    glTranslatef(9.51f, 0, 0);
    glRotatef(90, -1, 0, 0);
    CILINDRO(0, 0, 0, 5, 20, 2.5f, 13, 3);
    glPopMatrix();
}

// Radius 2.25, spanning y -0.1 to 13.1, past both ends of the outer tower's 0 to 13.
void TORREINT() {
    TEXTURETGASELECTID(0);
    glColor3f(0, 1, 0);
    glPushMatrix();
    glTranslatef(9.51f, -0.1f, 0);
    glRotatef(90, -1, 0, 0);
    CILINDRO(0, 0, 0, 5, 20, 2.25f, 13.2f, 3);
    glPopMatrix();
    TEXTURESELECTID(0);
}

// Set at y 12.9, overlapping the tower's top at 13 by 0.1.
void TORRETETTO() {
    TEXTURESELECTID(3);
    glColor3f(0, 0.5f, 0.5f);
    glPushMatrix();
    glTranslatef(9.51f, 12.9f, 0);
    glRotatef(90, -1, 0, 0);
    CONOTRONCO(0, 0, 0, 20, 0, 3, 4);
    glPopMatrix();
    TEXTURESELECTID(0);
}

// A 30 by 30 quad at y = 0, so its CASTLE_C box has no thickness in y.
void TERRENO() {
    TEXTURESELECTID(2);
    glColor3f(0.5f, 0.5f, 0);
    glPushMatrix();
    QUAD(-15, 0, -15, 15, 0, -15, -15, 0, 15, 15, 0, 15);
    glPopMatrix();
    TEXTURESELECTID(0);
}

// The boxes follow the placements above: a box solid's corners are its
// origin plus its two corner offsets; the round ones stand upright on their
// axis, their boxes a hundredth wider than the radius for the rounding of
// the rim points.
const CSGSOLID CASTLE_A[3] = {
    {MUROENST, {-7.5f, 0, -7.5f, 7.5f, 8.25f, 7.5f}},
    {TORREEST, {9.51f - 2.51f, 0, -2.51f, 9.51f + 2.51f, 13, 2.51f}},
    {TORRETETTO, {9.51f - 3.01f, 12.9f, -3.01f, 9.51f + 3.01f, 16.9f, 3.01f}},
};

const CSGSOLID CASTLE_B[25] = {
    {MUROINT1, {-7, -1, -7, 7, 6.25f, 7}},
    {MUROINT2, {-7, 6.75f, -7, 7, 10.75f, 7}},
    {TORREINT, {9.51f - 2.26f, -0.1f, -2.26f, 9.51f + 2.26f, 13.1f, 2.26f}},
    {MERLI1, {-8, 7.5f, -6.4f, 8, 10.5f, -5.6f}},
    {MERLI2, {-8, 7.5f, -4.4f, 8, 10.5f, -3.6f}},
    {MERLI3, {-8, 7.5f, -2.4f, 7.5625f, 10.5f, -1.6f}},
    {MERLI4, {-8, 7.5f, -0.4f, -5, 10.5f, 0.4f}},
    {MERLI5, {-8, 7.5f, 1.6f, 7.5625f, 10.5f, 2.4f}},
    {MERLI6, {-8, 7.5f, 3.6f, 8, 10.5f, 4.4f}},
    {MERLI7, {-8, 7.5f, 5.6f, 8, 10.5f, 6.4f}},
    {MERLI1_, {-6.3f, 7.5f, -8, -5.7f, 10.5f, 8}},
    {MERLI2_, {-4.3f, 7.5f, -8, -3.7f, 10.5f, 8}},
    {MERLI3_, {-2.3f, 7.5f, -8, -1.7f, 10.5f, 8}},
    {MERLI4_, {-0.3f, 7.5f, -8, 0.3f, 10.5f, 8}},
    {MERLI5_, {1.7f, 7.5f, -8, 2.3f, 10.5f, 8}},
    {MERLI6_, {3.7f, 7.5f, -8, 4.3f, 10.5f, 8}},
    {MERLI7_, {5.6f, 7.5f, -8, 6.4f, 10.5f, 8}},
    {FINESTRE1, {-8, 3.75f, -4.6f, 8, 5.75f, -3.4f}},
    {FINESTRE2, {-8, 3.75f, -0.6f, -5, 5.75f, 0.6f}},
    {FINESTRE3, {-8, 3.75f, 3.4f, 8, 5.75f, 4.6f}},
    {FINESTRE1_, {-3.6f, 3.75f, -8, -2.4f, 5.75f, 8}},
    {FINESTRE3_, {2.4f, 3.75f, -8, 3.6f, 5.75f, 8}},
    {TORREFINESTRE1, {8.91f, 3.75f, -2.6f, 10.11f, 5.75f, 2.6f}},
    {TORREFINESTRE2, {8.91f, 9.375f, -2.6f, 10.11f, 11.375f, 2.6f}},
    {INGRESSO, {-1, -1, 6.75f, 1, 2.5f, 7.75f}},
};

const CSGSOLID CASTLE_C[1] = {{TERRENO, {-15, 0, -15, 15, 0, 15}}};

void OPENGL_CREATELIST() {
    // Only the texture loads; nothing is compiled into a display list.
    auto OPENGL_TEXTURE = [] {
        // Bitmap IDs: 0 is what every procedure restores, 1 is MUROINT2's, 2 TERRENO's, 3
        // TORRETETTO's.
        TEXTURELOADID("stoneblocks.bmp", 0);
        TEXTURELOADID("pietre.bmp", 1);
        TEXTURELOADID("Floor04.bmp", 2);
        TEXTURELOADID("TILE_RED.bmp", 3);
        TEXTURELOADTGAID("rock.tga", 0);
    };
    OPENGL_TEXTURE();
}

}  // namespace csgdemo
