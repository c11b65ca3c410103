// The castle's solids: each leaves the matrix stack as it found it, sets its
// own colour, and a solid that selects a texture leaves BMP slot 0 bound.
// CILINDRO is a closed solid with outward faces, as the CSG renderer needs.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "demo/castle.h"
#include "demo_run.h"
#include "orvane/Orvane.h"

namespace csgdemo::test {
namespace {

using namespace orvane;

// The texture a solid draws with: one it selects itself, or whatever is bound.
enum class Slot { Bound, Bmp1, Bmp2, Bmp3, Tga0 };

// Where a solid lies in scene coordinates. A box: corners origin + lo and
// origin + hi. A round solid (cylinder, cone): upright about the axis at
// (origin x, origin z), radius hi.x, from origin y + lo.y to origin y + hi.y.
struct Extent {
    bool round;
    std::array<float, 3> origin, lo, hi;
};

constexpr Extent BoxAt(std::array<float, 3> o, std::array<float, 3> lo, std::array<float, 3> hi) {
    return {false, o, lo, hi};
}
constexpr Extent Upright(float x, float y0, float y1, float radius) {
    return {true, {x, 0, 0}, {0, y0, 0}, {radius, y1, 0}};
}

struct Solid {
    const char* name;
    void (*draw)();
    std::array<float, 3> colour;
    Slot texture;
    Extent extent;
};

constexpr std::array<float, 3> kRed{1, 0, 0}, kGreen{0, 1, 0}, kCut{1, 0.5f, 0.25f}, kTeal{0, 0.5f, 0.5f},
    kOlive{0.5f, 0.5f, 0};

// The castle's table: colour, texture and placement of every solid.
const Solid kSolids[] = {
    {"MUROENST", MUROENST, kRed, Slot::Bound, BoxAt({0, 0, 0}, {-7.5f, 0, -7.5f}, {7.5f, 8.25f, 7.5f})},
    {"MUROINT1", MUROINT1, kGreen, Slot::Tga0, BoxAt({0, 0, 0}, {-7, -1, -7}, {7, 6.25f, 7})},
    {"MUROINT2", MUROINT2, kGreen, Slot::Bmp1, BoxAt({0, 6.75f, 0}, {-7, 0, -7}, {7, 4, 7})},
    {"MERLI1", MERLI1, kCut, Slot::Bound, BoxAt({0, 8.5f, -6}, {-8, -1, -0.4f}, {8, 2, 0.4f})},
    {"MERLI2", MERLI2, kCut, Slot::Bound, BoxAt({0, 8.5f, -4}, {-8, -1, -0.4f}, {8, 2, 0.4f})},
    {"MERLI3", MERLI3, kCut, Slot::Bound, BoxAt({0, 8.5f, -2}, {-8, -1, -0.4f}, {7.5625f, 2, 0.4f})},
    {"MERLI4", MERLI4, kCut, Slot::Bound, BoxAt({0, 8.5f, 0}, {-8, -1, -0.4f}, {-5, 2, 0.4f})},
    {"MERLI5", MERLI5, kCut, Slot::Bound, BoxAt({0, 8.5f, 2}, {-8, -1, -0.4f}, {7.5625f, 2, 0.4f})},
    {"MERLI6", MERLI6, kCut, Slot::Bound, BoxAt({0, 8.5f, 4}, {-8, -1, -0.4f}, {8, 2, 0.4f})},
    {"MERLI7", MERLI7, kCut, Slot::Bound, BoxAt({0, 8.5f, 6}, {-8, -1, -0.4f}, {8, 2, 0.4f})},
    {"MERLI1_", MERLI1_, kCut, Slot::Bound, BoxAt({-6, 8.5f, 0}, {-0.3f, -1, -8}, {0.3f, 2, 8})},
    {"MERLI2_", MERLI2_, kCut, Slot::Bound, BoxAt({-4, 8.5f, 0}, {-0.3f, -1, -8}, {0.3f, 2, 8})},
    {"MERLI3_", MERLI3_, kCut, Slot::Bound, BoxAt({-2, 8.5f, 0}, {-0.3f, -1, -8}, {0.3f, 2, 8})},
    {"MERLI4_", MERLI4_, kCut, Slot::Bound, BoxAt({0, 8.5f, 0}, {-0.3f, -1, -8}, {0.3f, 2, 8})},
    {"MERLI5_", MERLI5_, kCut, Slot::Bound, BoxAt({2, 8.5f, 0}, {-0.3f, -1, -8}, {0.3f, 2, 8})},
    {"MERLI6_", MERLI6_, kCut, Slot::Bound, BoxAt({4, 8.5f, 0}, {-0.3f, -1, -8}, {0.3f, 2, 8})},
    {"MERLI7_", MERLI7_, kCut, Slot::Bound, BoxAt({6, 8.5f, 0}, {-0.4f, -1, -8}, {0.4f, 2, 8})},
    {"FINESTRE1", FINESTRE1, kCut, Slot::Bound, BoxAt({0, 3.75f, -4}, {-8, 0, -0.6f}, {8, 2, 0.6f})},
    {"FINESTRE2", FINESTRE2, kCut, Slot::Bound, BoxAt({0, 3.75f, 0}, {-8, 0, -0.6f}, {-5, 2, 0.6f})},
    {"FINESTRE3", FINESTRE3, kCut, Slot::Bound, BoxAt({0, 3.75f, 4}, {-8, 0, -0.6f}, {8, 2, 0.6f})},
    {"FINESTRE1_", FINESTRE1_, kCut, Slot::Bound, BoxAt({-3, 3.75f, 0}, {-0.6f, 0, -8}, {0.6f, 2, 8})},
    {"FINESTRE3_", FINESTRE3_, kCut, Slot::Bound, BoxAt({3, 3.75f, 0}, {-0.6f, 0, -8}, {0.6f, 2, 8})},
    {"INGRESSO", INGRESSO, kCut, Slot::Bound, BoxAt({0, 0, 7.25f}, {-1, -1, -0.5f}, {1, 2.5f, 0.5f})},
    {"TORREFINESTRE1", TORREFINESTRE1, kCut, Slot::Bound,
     BoxAt({9.51f, 3.75f, 0}, {-0.6f, 0, -2.6f}, {0.6f, 2, 2.6f})},
    {"TORREFINESTRE2", TORREFINESTRE2, kCut, Slot::Bound,
     BoxAt({9.51f, 9.375f, 0}, {-0.6f, 0, -2.6f}, {0.6f, 2, 2.6f})},
    {"TORREEST", TORREEST, kRed, Slot::Bound, Upright(9.51f, 0, 13, 2.5f)},
    {"TORREINT", TORREINT, kGreen, Slot::Tga0, Upright(9.51f, -0.1f, 13.1f, 2.25f)},
    {"TORRETETTO", TORRETETTO, kTeal, Slot::Bmp3, Upright(9.51f, 12.9f, 16.9f, 3)},
    {"TERRENO", TERRENO, kOlive, Slot::Bmp2, BoxAt({0, 0, 0}, {-15, 0, -15}, {15, 0, 15})},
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
        EXPECT_EQ(static_cast<GLuint>(bound), s.texture != Slot::Bound ? TEXTUREID2[0] : sentinel);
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

GLuint OnePixelTexture(uint8_t r, uint8_t g, uint8_t b) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const uint8_t texel[4] = {r, g, b, 255};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return name;
}

TEST_F(CastleSolid, EachSolidDrawsWithTheTextureOfItsSlot) {
    // A texture of its own colour in each slot the castle uses, and one more
    // standing for whatever was bound before the solid; unlit and replaced by
    // the texel, every pixel a solid covers shows the texture it drew with.
    using Rgb = std::array<uint8_t, 3>;
    const std::pair<Slot, Rgb> colours[] = {{Slot::Bound, {200, 0, 200}}, {Slot::Bmp1, {0, 200, 0}},
                                            {Slot::Bmp2, {0, 0, 200}},    {Slot::Bmp3, {200, 200, 0}},
                                            {Slot::Tga0, {0, 200, 200}}};
    auto colourOf = [&](Slot slot) {
        for (const auto& [s, rgb] : colours)
            if (s == slot) return rgb;
        return Rgb{};
    };
    const uint32_t savedBmp[4] = {TEXTUREID2[0], TEXTUREID2[1], TEXTUREID2[2], TEXTUREID2[3]};
    const uint32_t savedTga = TEXTURETGA2[0].TEXID;
    TEXTUREID2[0] = OnePixelTexture(255, 255, 255);  // slot 0: what a selecting solid leaves bound
    TEXTUREID2[1] = OnePixelTexture(0, 200, 0);
    TEXTUREID2[2] = OnePixelTexture(0, 0, 200);
    TEXTUREID2[3] = OnePixelTexture(200, 200, 0);
    TEXTURETGA2[0].TEXID = OnePixelTexture(0, 200, 200);
    const GLuint before = OnePixelTexture(200, 0, 200);

    // Seen from above, every solid covers some pixels.
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-16, 16, -16, 16, -32, 32);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(90, 1, 0, 0);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glClearColor(0, 0, 0, 1);
    std::vector<uint8_t> px(64 * 64 * 4);
    for (const Solid& s : kSolids) {
        SCOPED_TRACE(s.name);
        glBindTexture(GL_TEXTURE_2D, before);
        glClear(GL_COLOR_BUFFER_BIT);
        s.draw();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        const Rgb want = colourOf(s.texture);
        int covered = 0, other = 0;
        Rgb seen{};
        for (size_t i = 0; i < px.size(); i += 4) {
            const Rgb got{px[i], px[i + 1], px[i + 2]};
            if (got == Rgb{0, 0, 0}) continue;
            ++covered;
            if (got != want) {
                ++other;
                seen = got;
            }
        }
        EXPECT_GT(covered, 0);
        EXPECT_EQ(other, 0) << "e.g. colour " << int(seen[0]) << "," << int(seen[1]) << "," << int(seen[2])
                            << " where the texture's is " << int(want[0]) << "," << int(want[1]) << ","
                            << int(want[2]);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (int i = 0; i < 4; ++i) TEXTUREID2[i] = savedBmp[i];
    TEXTURETGA2[0].TEXID = savedTga;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The vertices a drawing procedure sends, in scene coordinates, read back
// through feedback mode with an orthographic view that maps the scene 1:1.
std::vector<std::array<float, 3>> Vertices(void (*draw)()) {
    constexpr float kHalf = 32;
    glViewport(0, 0, 64, 64);
    glDepthRange(0, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-kHalf, kHalf, -kHalf, kHalf, -kHalf, kHalf);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
    std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint n = glRenderMode(GL_RENDER);
    std::vector<std::array<float, 3>> out;
    EXPECT_GT(n, 0) << "feedback buffer overflow or nothing drawn";
    // Window x, y are scene x + 32, y + 32; window depth 0..1 is scene z from 32 to -32.
    auto vertex = [&](GLint i) {
        out.push_back({buffer[i] - kHalf, buffer[i + 1] - kHalf, kHalf * (1 - 2 * buffer[i + 2])});
    };
    for (GLint i = 0; i < n;) {
        const auto token = static_cast<GLenum>(buffer[i++]);
        if (token == GL_POLYGON_TOKEN) {
            const auto count = static_cast<GLint>(buffer[i++]);
            for (GLint k = 0; k < count; ++k, i += 3) vertex(i);
        } else {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
    }
    return out;
}

TEST_F(CastleSolid, EverySolidLiesWhereTheCastleTablePutsIt) {
    constexpr float kTol = 0.002f;
    for (const Solid& s : kSolids) {
        SCOPED_TRACE(s.name);
        const auto vertices = Vertices(s.draw);
        ASSERT_FALSE(vertices.empty());
        std::array<float, 3> lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        float radius = 0;
        for (const auto& v : vertices) {
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], v[a]);
                hi[a] = std::max(hi[a], v[a]);
            }
            radius = std::max(radius, std::hypot(v[0] - s.extent.origin[0], v[2] - s.extent.origin[2]));
        }
        const Extent& e = s.extent;
        if (e.round) {
            EXPECT_NEAR(radius, e.hi[0], kTol) << "radius about the axis";
            EXPECT_NEAR(lo[1], e.lo[1], kTol) << "bottom";
            EXPECT_NEAR(hi[1], e.hi[1], kTol) << "top";
            // Centred on the axis: as far out on each side (within the polygon's facets).
            EXPECT_NEAR(hi[0] + lo[0], 2 * e.origin[0], 0.05f * e.hi[0]);
            EXPECT_NEAR(hi[2] + lo[2], 0, 0.05f * e.hi[0]);
        } else {
            static const char* const axis[] = {"x", "y", "z"};
            for (int a = 0; a < 3; ++a) {
                EXPECT_NEAR(lo[a], e.origin[a] + e.lo[a], kTol) << "least " << axis[a];
                EXPECT_NEAR(hi[a], e.origin[a] + e.hi[a], kTol) << "greatest " << axis[a];
            }
        }
    }
}

// The boxes the frame gives the renderer hold every vertex of their solid
// (scene coordinates are those of the frame's call), and list the solids in
// the frame's order.
TEST_F(CastleSolid, EveryBoxHoldsItsSolid) {
    constexpr float kTol = 1e-4f;
    const std::span<const CSGSOLID> lists[] = {CASTLE_A, CASTLE_B, CASTLE_C};
    std::vector<void (*)()> order;
    for (const auto& list : lists)
        for (const CSGSOLID& s : list) {
            order.push_back(s.PROC);
            const CSGBOX& b = s.BOX;
            int outside = 0;
            for (const auto& v : Vertices(s.PROC))
                if (v[0] < b.X0 - kTol || v[0] > b.X1 + kTol || v[1] < b.Y0 - kTol || v[1] > b.Y1 + kTol ||
                    v[2] < b.Z0 - kTol || v[2] > b.Z1 + kTol)
                    ++outside;
            const auto named = std::find_if(std::begin(kSolids), std::end(kSolids),
                                            [&](const Solid& k) { return k.draw == s.PROC; });
            EXPECT_EQ(outside, 0) << (named != std::end(kSolids) ? named->name : "?");
        }
    const std::vector<void (*)()> want = {MUROENST, TORREEST,  TORRETETTO, MUROINT1,  MUROINT2,   TORREINT,
                                          MERLI1,   MERLI2,    MERLI3,     MERLI4,    MERLI5,     MERLI6,
                                          MERLI7,   MERLI1_,   MERLI2_,    MERLI3_,   MERLI4_,    MERLI5_,
                                          MERLI6_,  MERLI7_,   FINESTRE1,  FINESTRE2, FINESTRE3,  FINESTRE1_,
                                          FINESTRE3_, TORREFINESTRE1, TORREFINESTRE2, INGRESSO, TERRENO};
    EXPECT_TRUE(order == want);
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
