// Solid primitives: the vertex streams they send, captured with GL feedback,
// and their winding, checked by rendering with back faces culled.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#include "feedback.h"
#include "gl_context.h"
#include "orvane/geometry/primitives.h"
#include "orvane/geometry/view.h"

using namespace orvane;
using orvane::test::FbVertex;
using orvane::test::HeadlessGL;

namespace {

using Vec3 = std::array<double, 3>;
using Quad = std::array<FbVertex, 4>;

// Tolerance for comparing captured floats with values computed in double.
constexpr float kTol = 1e-4f;

// Arguments in the order position x y z, texture s t, normal x y z.
FbVertex V(float x, float y, float z, float s, float t, float nx, float ny, float nz) {
    return FbVertex{{x, y, z}, {s, t}, {nx, ny, nz}};
}

double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 ToVec(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }

Vec3 Centre(const Quad& q) {
    Vec3 c{0, 0, 0};
    for (const auto& v : q)
        for (int i = 0; i < 3; ++i) c[i] += v.pos[i] / 4.0;
    return c;
}

// Area normal of a polygon by Newell's method: points to the side from which
// the vertices run counter-clockwise.
Vec3 WindingNormal(const Quad& q) {
    // Example: the square (0,0,0), (1,0,0), (1,1,0), (0,1,0) gives n = (0, 0, 2), twice its area
    // along +z.
    Vec3 n{0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        const auto& a = q[k].pos;
        const auto& b = q[(k + 1) % 4].pos;
        n[0] += (double(a[1]) - b[1]) * (double(a[2]) + b[2]);
        n[1] += (double(a[2]) - b[2]) * (double(a[0]) + b[0]);
        n[2] += (double(a[0]) - b[0]) * (double(a[1]) + b[1]);
    }
    return n;
}

// Distinct by exact equality of all eight floats, so a corner shared by faces with different
// normals counts once per face.
size_t DistinctVertices(const std::vector<Quad>& quads) {
    std::vector<FbVertex> seen;
    for (const auto& q : quads)
        for (const auto& v : q)
            if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(v);
    return seen.size();
}

// ASSERT_EQ returns only from this function on a size mismatch; each quad that differs is printed
// with both cycles.
void ExpectQuads(const std::vector<Quad>& actual, const std::vector<Quad>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        if (test::SameCycle(actual[i], expected[i], kTol)) continue;
        std::string got, want;
        for (const auto& v : actual[i]) got += "\n  " + test::ToString(v);
        for (const auto& v : expected[i]) want += "\n  " + test::ToString(v);
        ADD_FAILURE() << "quad " << i << " got" << got << "\nwant" << want;
    }
}

// Feedback capture followed by pairing its triangles back into quadrilaterals.
std::vector<Quad> CaptureQuads(const std::function<void()>& draw) {
    return test::QuadsFromTriangles(test::CaptureFeedback(draw).triangles);
}

// Bitwise comparison, stricter than ==: it tells 0 from -0 and distinguishes NaN bit patterns.
bool SameBits(const std::vector<GLfloat>& a, const std::vector<GLfloat>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(GLfloat)) == 0;
}

}  // namespace

// Expected normals are the unit cross product of p2 - p1 and p3 - p1: for "scaled edges", (2,0,0)
// x (0,0,-3) = (0,6,0), normalised to (0,1,0).
TEST(FindNormal, UnitNormalOfThreePointsOrZero) {
    struct Case {
        const char* name;
        Vec3 p1, p2, p3;
        Vec3 expected;
    };
    const double h = std::sqrt(0.5);
    const Case cases[] = {
        {"counter-clockwise from +z", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}},
        {"clockwise from +z", {0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"scaled edges", {0, 0, 0}, {2, 0, 0}, {0, 0, -3}, {0, 1, 0}},
        {"slanted", {0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0, -h, h}},
        {"long and thin", {0, 0, 0}, {1000, 0, 0}, {1000, 0.001, 0}, {0, 0, 1}},
        {"collinear", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},
        {"coincident", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FNORMAL[1] = FNORMAL[2] = FNORMAL[3] = 9.0;  // a previous result must not survive
        FINDNORMAL(c.p1[0], c.p1[1], c.p1[2], c.p2[0], c.p2[1], c.p2[2], c.p3[0], c.p3[1], c.p3[2]);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(FNORMAL[i + 1], c.expected[i], 1e-12) << "component " << i + 1;
    }
}

// The last argument chooses whether the four texture coordinates are sent; the normal (0,0,1)
// expected in both lines is the current normal of a fresh context.
TEST(LineFree, SendsTwoVerticesWithTextureCoordinatesOnlyWhenAsked) {
    HeadlessGL gl(64, 64);
    const auto cap = test::CaptureFeedback([] {
        glTexCoord2f(7, 8);
        glBegin(GL_LINES);
        LINEFREE(0.25f, 0.5f, 0.75f, 1.0f, 1, 2, 3, 4, 5, 6, false);
        LINEFREE(0.25f, 0.5f, 0.75f, 1.0f, -1, -2, -3, -4, -5, -6, true);
        glEnd();
    });
    ASSERT_EQ(cap.lines.size(), 2u);
    EXPECT_TRUE(cap.triangles.empty() && cap.points.empty());
    const std::array<std::array<FbVertex, 2>, 2> expected{{
        {V(1, 2, 3, 7, 8, 0, 0, 1), V(4, 5, 6, 7, 8, 0, 0, 1)},  // the current coordinate stays
        {V(-1, -2, -3, 0.25f, 0.5f, 0, 0, 1), V(-4, -5, -6, 0.75f, 1.0f, 0, 0, 1)},
    }};
    for (int l = 0; l < 2; ++l)
        for (int k = 0; k < 2; ++k)
            EXPECT_TRUE(test::Near(cap.lines[l][k], expected[l][k], kTol))
                << "line " << l << " vertex " << k << ": " << test::ToString(cap.lines[l][k]);
}

// 24 vertices and 6 primitives mean four vertices per face and one primitive per face; feedback
// then shows 12 triangles.
TEST(Cubo, UnitBoxStreamMatchesFaceTable) {
    HeadlessGL gl(64, 64);
    // Faces in order +z, -z, +y, -y, +x, -x; each vertex with its texture coordinate, T = 2.
    const std::vector<Quad> expected = {
        {V(0, 0, 1, 0, 0, 0, 0, 1), V(1, 0, 1, 2, 0, 0, 0, 1), V(1, 1, 1, 2, 2, 0, 0, 1), V(0, 1, 1, 0, 2, 0, 0, 1)},
        {V(0, 0, 0, 2, 0, 0, 0, -1), V(0, 1, 0, 2, 2, 0, 0, -1), V(1, 1, 0, 0, 2, 0, 0, -1), V(1, 0, 0, 0, 0, 0, 0, -1)},
        {V(0, 1, 0, 0, 2, 0, 1, 0), V(0, 1, 1, 0, 0, 0, 1, 0), V(1, 1, 1, 2, 0, 0, 1, 0), V(1, 1, 0, 2, 2, 0, 1, 0)},
        {V(0, 0, 0, 2, 2, 0, -1, 0), V(1, 0, 0, 0, 2, 0, -1, 0), V(1, 0, 1, 0, 0, 0, -1, 0), V(0, 0, 1, 2, 0, 0, -1, 0)},
        {V(1, 0, 0, 2, 0, 1, 0, 0), V(1, 1, 0, 2, 2, 1, 0, 0), V(1, 1, 1, 0, 2, 1, 0, 0), V(1, 0, 1, 0, 0, 1, 0, 0)},
        {V(0, 0, 0, 0, 0, -1, 0, 0), V(0, 0, 1, 2, 0, -1, 0, 0), V(0, 1, 1, 2, 2, -1, 0, 0), V(0, 1, 0, 0, 2, -1, 0, 0)},
    };
    const auto draw = [] { CUBO(0, 0, 0, 0, 0, 0, 1, 1, 1, 2); };
    EXPECT_EQ(test::CountSubmitted(draw), (test::SubmitCount{24, 6}));
    const auto cap = test::CaptureFeedback(draw);
    EXPECT_EQ(cap.triangles.size(), 12u);
    const auto quads = test::QuadsFromTriangles(cap.triangles);
    ExpectQuads(quads, expected);
    // 24 distinct vertices: no face shares a corner vertex with another, since their normals
    // differ.
    EXPECT_EQ(DistinctVertices(quads), 24u);
    for (const auto& q : quads)
        for (const auto& v : q)
            for (float st : v.tex) EXPECT_TRUE(st == 0.0f || st == 2.0f) << test::ToString(v);
}

// The first three arguments are an offset added to every position; the same cube shifted by (1,
// -2, 3) must equal the base cube with that added.
TEST(Cubo, OffsetMovesTheBoxAndLeavesModelViewAsItWas) {
    HeadlessGL gl(64, 64);
    const auto base = CaptureQuads([] { CUBO(0, 0, 0, 0, 0, 0, 1, 1, 1, 1); });
    const std::array<float, 3> offsets[] = {{5, 0, 0}, {1, -2, 3}};
    for (const auto& o : offsets) {
        SCOPED_TRACE(testing::Message() << "offset " << o[0] << ", " << o[1] << ", " << o[2]);
        const auto moved = CaptureQuads([&o] { CUBO(o[0], o[1], o[2], 0, 0, 0, 1, 1, 1, 1); });
        std::vector<Quad> expected = base;
        for (auto& q : expected)
            for (auto& v : q)
                for (int i = 0; i < 3; ++i) v.pos[i] += o[i];
        ExpectQuads(moved, expected);

        // A non-identity model-view is set up so that a change to it, or an unbalanced push or pop
        // inside CUBO, would show in the matrix or the stack depth.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(30, 1, 2, 3);
        glTranslatef(4, 5, 6);
        std::array<float, 16> before, after;
        GLint depthBefore = 0, depthAfter = 0;
        glGetFloatv(GL_MODELVIEW_MATRIX, before.data());
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
        CUBO(o[0], o[1], o[2], 0, 0, 0, 1, 1, 1, 1);
        glGetFloatv(GL_MODELVIEW_MATRIX, after.data());
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
        EXPECT_EQ(after, before);
        EXPECT_EQ(depthAfter, depthBefore);
        // Also catches a stack error or misuse of glBegin left behind by CUBO.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// Reversing one coordinate range mirrors the box and turns normals and windings inward; two
// reversals cancel, as in "x and y reversed", and three act like one.
TEST(Cubo, ReversingAnOddNumberOfRangesTurnsTheBoxInsideOut) {
    HeadlessGL gl(64, 64);
    struct Case {
        const char* name;
        float x1, y1, z1, x2, y2, z2;
        bool outward;
    };
    const Case cases[] = {
        {"increasing", -1, -2, -3, 2, 1, 0.5f, true},
        {"x reversed", 2, -2, -3, -1, 1, 0.5f, false},
        {"y reversed", -1, 1, -3, 2, -2, 0.5f, false},
        {"z reversed", -1, -2, 0.5f, 2, 1, -3, false},
        {"x and y reversed", 2, 1, -3, -1, -2, 0.5f, true},
        {"all reversed", 2, 1, 0.5f, -1, -2, -3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto quads = CaptureQuads([&c] { CUBO(0, 0, 0, c.x1, c.y1, c.z1, c.x2, c.y2, c.z2, 1); });
        ASSERT_EQ(quads.size(), 6u);
        // faceOut points from the box centre to a face centre, so a dot product above zero means
        // outward.
        const Vec3 boxCentre{(c.x1 + c.x2) / 2.0, (c.y1 + c.y2) / 2.0, (c.z1 + c.z2) / 2.0};
        for (size_t f = 0; f < quads.size(); ++f) {
            const Quad& q = quads[f];
            const Vec3 fc = Centre(q);
            const Vec3 faceOut{fc[0] - boxCentre[0], fc[1] - boxCentre[1], fc[2] - boxCentre[2]};
            const Vec3 n = ToVec(q[0].normal);
            for (const auto& v : q) EXPECT_EQ(v.normal, q[0].normal) << "face " << f << ": one normal per face";
            // Every face normal must be of unit length, whatever the box's size or orientation.
            EXPECT_NEAR(Dot(n, n), 1.0, 1e-6) << "face " << f;
            EXPECT_EQ(Dot(n, faceOut) > 0, c.outward) << "face " << f << " normal";
            EXPECT_EQ(Dot(WindingNormal(q), faceOut) > 0, c.outward) << "face " << f << " winding";
        }
    }
}

namespace {

// Mirrors CONOTRONCO's parameters in the order it takes them.
struct ConeArgs {
    float x, y, z;
    int32_t n;
    float rin, rout, h;
};

// The strip the truncated cone is defined to send, computed in double.
std::vector<FbVertex> ConeStrip(const ConeArgs& c) {
    const double pi = std::numbers::pi;
    // da is a quarter of the step 2*pi/n: for n = 20, pi/40.
    const double da = (pi * 2.0 / c.n) / 4.0;
    std::vector<FbVertex> strip;
    // Texture s is c.x + 2a; the normal is an outer-ring point in absolute coordinates with z 0,
    // not a unit vector.
    auto ring = [&](double r, double a, double z, double t, double nx, double ny) {
        return FbVertex{{float(c.x + r * std::cos(a)), float(c.y + r * std::sin(a)), float(z)},
                        {float(c.x + 2.0 * a), float(t)},
                        {float(nx), float(ny), 0.0f}};
    };
    for (int i = 0; i <= c.n; ++i) {
        // Steps are 2*pi/(n + 0.1), so the last angle falls short of a full turn: for n = 20,
        // 40*pi/20.1, about 6.252 against 6.283.
        const double angle = (2.0 * i * pi) / (c.n + 0.1);
        // Top vertices sit at angle + da/2 and + 5da/2, bottom vertices at angle and angle + 3da.
        const double a0 = angle, a1 = angle + da / 2, a2 = angle + 5 * da / 2, a3 = angle + 3 * da;
        const double top = double(c.z) + c.h;
        const double n0x = c.x + c.rout * std::cos(a0), n0y = c.y + c.rout * std::sin(a0);
        const double n3x = c.x + c.rout * std::cos(a3), n3y = c.y + c.rout * std::sin(a3);
        // Each step sends top, bottom, top, bottom, which is two pairs of the quad strip.
        strip.push_back(ring(c.rin, a1, top, top + 1, n0x, n0y));
        strip.push_back(ring(c.rout, a0, c.z, c.z, n0x, n0y));
        strip.push_back(ring(c.rin, a2, top, top + 1, n3x, n3y));
        strip.push_back(ring(c.rout, a3, c.z, c.z, n3x, n3y));
    }
    return strip;
}

}  // namespace

TEST(Conotronco, StreamMatchesStripDefinition) {
    HeadlessGL gl(64, 64);
    const struct {
        const char* name;
        ConeArgs args;
    } cases[] = {
        {"roof", {0, 0, 0, 20, 0, 3, 4}},
        {"off-centre frustum", {1, 2, 0.5f, 4, 1, 3, 2}},
        {"wider at the top", {0, 0, -1, 3, 3, 1, 2}},
        {"single step", {0, 0, 0, 1, 1, 1, 1}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const ConeArgs c = tc.args;
        const auto draw = [&c] { CONOTRONCO(c.x, c.y, c.z, c.n, c.rin, c.rout, c.h); };
        // 2 * (n + 1) top/bottom pairs make 2n + 1 quadrilaterals.
        const GLuint n = static_cast<GLuint>(c.n);
        EXPECT_EQ(test::CountSubmitted(draw), (test::SubmitCount{4 * (n + 1), 2 * n + 1}));
        const auto cap = test::CaptureFeedback(draw);
        EXPECT_EQ(cap.triangles.size(), 2u * (2u * c.n + 1u));
        const auto quads = test::QuadsFromTriangles(cap.triangles);
        EXPECT_EQ(DistinctVertices(quads), 4u * (c.n + 1u));

        const auto strip = ConeStrip(c);
        std::vector<Quad> expected;
        // A quad strip's quad takes pairs i and i+2 as strip[i], strip[i+1], strip[i+3],
        // strip[i+2]; for strip indices 0..3 that is 0, 1, 3, 2.
        for (size_t i = 0; i + 3 < strip.size(); i += 2) expected.push_back({strip[i], strip[i + 1], strip[i + 3], strip[i + 2]});
        ExpectQuads(quads, expected);

        // Counter-clockwise seen from outside: the winding faces away from the axis.
        if (c.n >= 3) {
            for (size_t i = 0; i < quads.size(); ++i) {
                const Vec3 centre = Centre(quads[i]);
                const Vec3 radial{centre[0] - c.x, centre[1] - c.y, 0};
                // radial points from the axis to the quad's centre, so a positive dot product
                // means the quad winds counter-clockwise seen from outside.
                EXPECT_GT(Dot(WindingNormal(quads[i]), radial), 0) << "quad " << i;
            }
        }
    }
}

// With rin 0 the top vertex sits on the axis at z 4; its s is 2*(da/2) = pi/40 for n = 20, its t
// is 4 + 1 = 5, and its normal is the outer point at angle 0, (3, 0, 0), as is the bottom
// vertex's.
TEST(Conotronco, RoofFirstPair) {
    HeadlessGL gl(64, 64);
    const auto quads = CaptureQuads([] { CONOTRONCO(0, 0, 0, 20, 0, 3, 4); });
    ASSERT_FALSE(quads.empty());
    const float pi = std::numbers::pi_v<float>;
    const FbVertex top = V(0, 0, 4, pi / 40, 5, 3, 0, 0);
    const FbVertex bottom = V(3, 0, 0, 0, 0, 3, 0, 0);
    // The first quadrilateral runs top0, bottom0, bottom1, top1.
    bool found = false;
    // Looks for any position in the cycle where top is followed by bottom.
    for (int k = 0; k < 4; ++k)
        found = found || (test::Near(quads[0][k], top, kTol) && test::Near(quads[0][(k + 1) % 4], bottom, kTol));
    EXPECT_TRUE(found) << test::ToString(quads[0][0]) << " / " << test::ToString(quads[0][1]) << " / "
                       << test::ToString(quads[0][2]) << " / " << test::ToString(quads[0][3]);
}

TEST(Conotronco, FewerThanOneStepDrawsNothing) {
    HeadlessGL gl(64, 64);
    // Zero, negative and the most negative step count must all send nothing.
    for (int32_t n : {0, -1, INT32_MIN}) {
        SCOPED_TRACE(n);
        // Counted before clipping: vertices made of NaN would vanish from feedback but not from here.
        EXPECT_EQ(test::CountSubmitted([n] { CONOTRONCO(0, 0, 0, n, 1, 2, 3); }), (test::SubmitCount{0, 0}));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        glBegin(GL_POINTS);  // would be refused if the primitive had left its glBegin open
        glEnd();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// The second capture follows other normal and texture calls; identical raw buffers show that
// neither primitive takes anything from the state before it.
TEST(Primitives, RepeatedCallsSendBitIdenticalVertices) {
    HeadlessGL gl(64, 64);
    const struct {
        const char* name;
        std::function<void()> draw;
    } cases[] = {
        {"cube", [] { CUBO(0.3f, -1.7f, 2.1f, -1.1f, 0.2f, -0.9f, 1.3f, 2.9f, 0.7f, 3.0f); }},
        {"cone", [] { CONOTRONCO(0.5f, -0.25f, -2.0f, 17, 1.3f, 2.7f, 3.9f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto first = test::CaptureFeedback(c.draw);
        const auto second = test::CaptureFeedback([&c] {
            // Leftover state from other drawing must not leak into the stream.
            FINDNORMAL(0, 0, 0, 0, 1, 0, 1, 0, 0);
            glNormal3f(5, 6, 7);
            glTexCoord2f(8, 9);
            c.draw();
        });
        ASSERT_FALSE(first.raw.empty());
        EXPECT_TRUE(SameBits(first.raw, second.raw));
    }
}

namespace {

// Counts pixels whose first byte, red, is non-zero; this counts drawn pixels only if the clear
// colour has red 0.
int DrawnPixels(const HeadlessGL& gl) {
    const auto px = gl.ReadRGBA();
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4) n += px[i] != 0;
    return n;
}

}  // namespace

// From outside the solid must cover some pixels; from inside, with back faces culled, none; and
// with culling off the same inside view must show walls, which proves the camera really looks at
// the solid.
TEST(Winding, ClosedPrimitivesShowFromOutsideAndVanishFromInside) {
    struct Solid {
        const char* name;
        void (*draw)();
        void (*outside)();
        void (*inside)(int direction);  // camera inside the solid, one of several view directions
        int directions;
    };
    const Solid solids[] = {
        {"cube", [] { CUBO(0, 0, 0, -1, -1, -1, 1, 1, 1, 1); },
         [] {
             glTranslatef(0, 0, -6);
             glRotatef(30, 1, 0, 0);
             glRotatef(40, 0, 1, 0);
         },
         [](int d) {
             // Four turns about y and two about x look along each axis direction from the centre.
             const float turns[6][4] = {{0, 0, 1, 0}, {90, 0, 1, 0}, {180, 0, 1, 0}, {270, 0, 1, 0}, {90, 1, 0, 0}, {-90, 1, 0, 0}};
             glRotatef(turns[d][0], turns[d][1], turns[d][2], turns[d][3]);
         },
         6},
        {"roof cone", [] { CONOTRONCO(0, 0, 0, 20, 0, 3, 4); },
         [] {
             glTranslatef(0, -1, -14);
             glRotatef(-70, 1, 0, 0);
         },
         [](int d) {
             glRotatef(-90, 1, 0, 0);  // z up, looking along +y
             glRotatef(d * 90.0f, 0, 0, 1);
             glTranslatef(0, 0, -1);
         },
         4},
        {"cylinder", [] { CONOTRONCO(0, 0, 0, 16, 2, 2, 3); },
         [] {
             glTranslatef(0, -1, -12);
             glRotatef(-70, 1, 0, 0);
         },
         [](int d) {
             glRotatef(-90, 1, 0, 0);
             glRotatef(d * 90.0f + 45.0f, 0, 0, 1);
             glTranslatef(0, 0, -1.5f);
         },
         4},
    };
    for (const auto& s : solids) {
        SCOPED_TRACE(s.name);
        // A fresh context for each solid, so state left by one solid does not affect the next.
        HeadlessGL gl(64, 64);
        OPENGL_INIT(100, 0, 0, 0, 0);
        SETGLREFRACTIVE();
        // Loads identity into the current matrix, which must be the model-view for camera and draw
        // to act on the view, then returns the drawn pixel count.
        auto render = [&](auto camera) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glLoadIdentity();
            camera();
            s.draw();
            return DrawnPixels(gl);
        };
        EXPECT_GT(render(s.outside), 0) << "seen from outside";
        for (int d = 0; d < s.directions; ++d) {
            EXPECT_EQ(render([&] { s.inside(d); }), 0) << "seen from inside, direction " << d;
            glDisable(GL_CULL_FACE);
            EXPECT_GT(render([&] { s.inside(d); }), 0) << "without culling the walls are in view, direction " << d;
            // Culling is turned back on before the next direction's inside check.
            glEnable(GL_CULL_FACE);
        }
    }
}
