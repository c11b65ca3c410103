// The castle's solids: each leaves the matrix stack as it found it, sets its
// own colour, and a solid that selects a texture leaves BMP slot 0 bound.
// CILINDRO is a closed solid with outward faces, as the CSG renderer needs.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "demo/castle.h"
#include "demo_run.h"
#include "orvane/Orvane.h"

namespace csgdemo::test {
namespace {

using namespace orvane;

struct Solid {
    const char* name;
    void (*draw)();
    std::array<float, 3> colour;
    bool selectsTexture;
};

constexpr std::array<float, 3> kRed{1, 0, 0}, kGreen{0, 1, 0}, kCut{1, 0.5f, 0.25f}, kTeal{0, 0.5f, 0.5f},
    kOlive{0.5f, 0.5f, 0};

const Solid kSolids[] = {
    {"MUROENST", MUROENST, kRed, false},
    {"MUROINT1", MUROINT1, kGreen, true},
    {"MUROINT2", MUROINT2, kGreen, true},
    {"MERLI1", MERLI1, kCut, false},
    {"MERLI2", MERLI2, kCut, false},
    {"MERLI3", MERLI3, kCut, false},
    {"MERLI4", MERLI4, kCut, false},
    {"MERLI5", MERLI5, kCut, false},
    {"MERLI6", MERLI6, kCut, false},
    {"MERLI7", MERLI7, kCut, false},
    {"MERLI1_", MERLI1_, kCut, false},
    {"MERLI2_", MERLI2_, kCut, false},
    {"MERLI3_", MERLI3_, kCut, false},
    {"MERLI4_", MERLI4_, kCut, false},
    {"MERLI5_", MERLI5_, kCut, false},
    {"MERLI6_", MERLI6_, kCut, false},
    {"MERLI7_", MERLI7_, kCut, false},
    {"FINESTRE1", FINESTRE1, kCut, false},
    {"FINESTRE2", FINESTRE2, kCut, false},
    {"FINESTRE3", FINESTRE3, kCut, false},
    {"FINESTRE1_", FINESTRE1_, kCut, false},
    {"FINESTRE3_", FINESTRE3_, kCut, false},
    {"INGRESSO", INGRESSO, kCut, false},
    {"TORREFINESTRE1", TORREFINESTRE1, kCut, false},
    {"TORREFINESTRE2", TORREFINESTRE2, kCut, false},
    {"TORREEST", TORREEST, kRed, false},
    {"TORREINT", TORREINT, kGreen, true},
    {"TORRETETTO", TORRETETTO, kTeal, true},
    {"TERRENO", TERRENO, kOlive, true},
};

class CastleSolid : public DemoRun {
protected:
    int Width() const override { return 64; }
    int Height() const override { return 64; }
};

TEST_F(CastleSolid, EachSolidRestoresTheMatrixSetsItsColourAndRebindsSlot0) {
    ASSERT_NE(TEXTUREID2[0], 0u);
    GLuint sentinel = 0;
    glGenTextures(1, &sentinel);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    glRotatef(33, 0.2f, 1, 0.4f);
    glPushMatrix();
    glScalef(1, 1.5f, 0.5f);  // a matrix no solid could restore by chance
    const Mat4 before = CurrentMatrix(GL_MODELVIEW_MATRIX);
    for (const Solid& s : kSolids) {
        SCOPED_TRACE(s.name);
        glBindTexture(GL_TEXTURE_2D, sentinel);
        glColor3f(0.3f, 0.3f, 0.3f);
        s.draw();
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 2);
        const Mat4 after = CurrentMatrix(GL_MODELVIEW_MATRIX);
        for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(after[i], before[i]) << "element " << i;
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), s.selectsTexture ? TEXTUREID2[0] : sentinel);
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(colour[i], s.colour[i]) << "channel " << i;
        GLint twoSided = -1;
        glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
        EXPECT_EQ(twoSided, 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    glPopMatrix();
}

// Draws with an orthographic camera looking along `dir` (from outside) and
// counts the pixels covered, with back faces culled or with front faces culled.
struct Coverage {
    int front = 0, back = 0;
};

Coverage Cover(void (*draw)(), double ex, double ey, double ez, double ux, double uy, double uz, int size) {
    Coverage c;
    for (const GLenum cull : {GLenum(GL_BACK), GLenum(GL_FRONT)}) {
        glViewport(0, 0, size, size);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-4, 4, -4, 4, 1, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(ex, ey, ez, 0, 0, 0, ux, uy, uz);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(cull);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        draw();
        std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        int n = 0;
        for (size_t i = 0; i < px.size(); i += 4) n += px[i] > 0;
        (cull == GL_BACK ? c.front : c.back) = n;
    }
    return c;
}

void UnitCylinder() {
    glColor3f(1, 1, 1);
    CILINDRO(0, 0, 0, 5, 20, 2, 3, 1);
}

TEST_F(CastleSolid, CylinderIsClosedAndEveryFaceSeenFromOutsideIsFront) {
    // From each direction, a closed outward solid covers the same pixels with
    // its front faces as with its back faces, and its front faces alone cover it.
    struct View {
        const char* name;
        double ex, ey, ez, ux, uy, uz;
    };
    const View views[] = {{"from +z (top cap)", 0, 0, 20, 0, 1, 0},
                          {"from -z (bottom cap)", 0, 0, -20, 0, 1, 0},
                          {"from +x", 20, 0, 1.5, 0, 0, 1},
                          {"from -y", 0, -20, 1.5, 0, 0, 1},
                          {"oblique from below", 7, -5, -9, 0, 0, 1}};
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        const Coverage c = Cover(UnitCylinder, v.ex, v.ey, v.ez, v.ux, v.uy, v.uz, 64);
        EXPECT_GT(c.front, 300);
        EXPECT_EQ(c.front, c.back);
    }
}

int degenerateBands = 0, degenerateSegments = 0;
void DegenerateCylinder() { CILINDRO(0, 0, 0, degenerateBands, degenerateSegments, 2, 3, 1); }

TEST_F(CastleSolid, CylinderWithoutBandsOrSegmentsDrawsNothing) {
    for (const auto& [bands, segments] : {std::pair{0, 20}, std::pair{5, 0}, std::pair{-1, -1}}) {
        SCOPED_TRACE(std::to_string(bands) + " bands, " + std::to_string(segments) + " segments");
        degenerateBands = bands;
        degenerateSegments = segments;
        const Coverage c = Cover(DegenerateCylinder, 0, 0, -20, 0, 1, 0, 64);
        EXPECT_EQ(c.front + c.back, 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(CastleSolid, CylinderCapNormalsFaceAwayFromTheSolid) {
    // The last normal sent is the bottom cap's; the top cap's precedes it.
    CILINDRO(0, 0, 0, 5, 20, 2.5f, 13, 3);
    GLfloat n[4];
    glGetFloatv(GL_CURRENT_NORMAL, n);
    EXPECT_FLOAT_EQ(n[0], 0);
    EXPECT_FLOAT_EQ(n[1], 0);
    EXPECT_FLOAT_EQ(n[2], -1);
}

TEST_F(CastleSolid, GroundQuadFacesUpAndIsTwoSidedOnlyWhileDrawn) {
    TERRENO();
    GLfloat n[4];
    glGetFloatv(GL_CURRENT_NORMAL, n);
    EXPECT_FLOAT_EQ(n[0], 0);
    EXPECT_FLOAT_EQ(n[1], 1);
    EXPECT_FLOAT_EQ(n[2], 0);
    // The texture coordinate of the last corner, P4: the texture repeats 5 times per side.
    GLfloat t[4];
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, t);
    EXPECT_FLOAT_EQ(t[0], 5);
    EXPECT_FLOAT_EQ(t[1], 0);
    // Seen from above, the ground's front face covers the square.
    const Coverage c = Cover(TERRENO, 0, 50, 0, 0, 0, -1, 64);
    EXPECT_EQ(c.front, 64 * 64);
    EXPECT_EQ(c.back, 0);
}

}  // namespace
}  // namespace csgdemo::test
