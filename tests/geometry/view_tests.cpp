// View, light and raster state set-ups, checked by reading the state back
// from a real context.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "feedback.h"
#include "gl_context.h"
#include "orvane/geometry/view.h"
#include "orvane/window/window.h"

using namespace orvane;
using orvane::test::HeadlessGL;

namespace {

using Mat = std::array<float, 16>;  // column-major, as GL hands it back

// Fills all 16 floats in the column-major order GL returns, so index 12 to 14 is the translation
// column and index 11 is row 3 of column 2.
Mat GetMatrix(GLenum which) {
    Mat m;
    glGetFloatv(which, m.data());
    return m;
}

// The identity is symmetric, so its layout reads the same in row-major and column-major order; the
// model-view checks compare it exactly, with no tolerance.
Mat Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// The matrix gluPerspective documents for these arguments.
Mat Perspective(double fovyDeg, double aspect, double zNear, double zFar) {
    // fovyDeg * pi / 360 is half the angle in radians, so f is the cotangent of half the field of
    // view: 45 degrees gives tan(22.5°) ≈ 0.4142 and f ≈ 2.4142, and with aspect 800/600 m[0] ≈
    // 1.8107.
    const double f = 1.0 / std::tan(fovyDeg * std::numbers::pi / 360.0);
    Mat m{};
    m[0] = static_cast<float>(f / aspect);
    m[5] = static_cast<float>(f);
    // With near 0.1 and far 100, m[10] = 100.1 / -99.9 ≈ -1.002 and m[14] = 20 / -99.9 ≈ -0.2002;
    // m[11] = -1 copies -z into w.
    m[10] = static_cast<float>((zFar + zNear) / (zNear - zFar));
    m[11] = -1.0f;
    m[14] = static_cast<float>(2.0 * zFar * zNear / (zNear - zFar));
    return m;
}

// The matrix glOrtho documents for these arguments.
Mat Ortho(double l, double r, double b, double t, double n, double f) {
    Mat m{};
    // With the I2D arguments l = -2, r = 2, n = -2, f = 2, this gives m[0] = 0.5, m[10] = -0.5 and
    // zero for m[12] and m[14].
    m[0] = static_cast<float>(2.0 / (r - l));
    m[5] = static_cast<float>(2.0 / (t - b));
    m[10] = static_cast<float>(-2.0 / (f - n));
    m[12] = static_cast<float>(-(r + l) / (r - l));
    m[13] = static_cast<float>(-(t + b) / (t - b));
    m[14] = static_cast<float>(-(f + n) / (f - n));
    m[15] = 1.0f;
    return m;
}

// The finiteness check uses ASSERT, so a NaN or infinity stops this helper at that element instead
// of reporting all 16.
void ExpectMatrixNear(const Mat& actual, const Mat& expected) {
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(std::isfinite(actual[i])) << "element " << i;
        // The tolerance is relative above magnitude 1 and absolute below it: expected -0.2002
        // allows 1e-5, expected 2000 allows 0.02.
        EXPECT_NEAR(actual[i], expected[i], 1e-5 * std::max(1.0f, std::fabs(expected[i]))) << "element " << i;
    }
}

std::array<float, 4> GetFloat4(GLenum what) {
    std::array<float, 4> v;
    glGetFloatv(what, v.data());
    return v;
}

std::array<float, 4> GetLight4(GLenum light, GLenum what) {
    std::array<float, 4> v;
    glGetLightfv(light, what, v.data());
    return v;
}

// Starting at 0 means a query that raises a GL error reads back as 0, since a failing GL command
// leaves its output untouched.
GLint GetInt(GLenum what) {
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

// The 1e-6 default suits colours stored exactly; light positions that pass through the model-view
// matrix are compared at 1e-5.
void ExpectFloat4Near(const std::array<float, 4>& actual, const std::array<float, 4>& expected, float tol = 1e-6f) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], tol) << "component " << i;
}

// State that the set-ups must overwrite, so a check cannot pass on GL's defaults.
void DirtyViewState() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScalef(3, 3, 3);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    // Leaving the texture stack current makes the later GL_MATRIX_MODE check prove that the set-up
    // switches back to GL_MODELVIEW itself.
    glMatrixMode(GL_TEXTURE);
    glViewport(1, 2, 3, 4);
    glClearColor(0.9f, 0.9f, 0.9f, 0.9f);
    glClearDepth(0.25);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDisable(GL_NORMALIZE);
    glDisable(GL_AUTO_NORMAL);
    // Each value here differs from what the checks expect afterwards, e.g. the current colour must
    // end as (1, 1, 1, 0.5) and the depth function as GL_LEQUAL.
    glColor4f(0, 0, 0, 1);
    glBlendFunc(GL_ONE, GL_ZERO);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
    glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
}

// One OPENGL_INIT call: depth and a, r, g, b are its arguments in call order, and the remaining
// fields are the state expected to be read back.
struct InitCase {
    const char* name;
    int32_t width, height;  // what the window layer reports
    double depth, a, r, g, b;
    std::array<float, 4> clearColor;  // as GL holds it: red, green, blue, alpha
    float clearDepth;
    double aspect;
    std::array<GLint, 4> viewport;
};

}  // namespace

TEST(ViewSetup, OpenglInitSetsPerspectiveViewAndRenderState) {
    const InitCase cases[] = {
        {"black far 100", 800, 600, 100.0, 0, 0, 0, 0, {0, 0, 0, 0}, 1.0f, 800.0 / 600.0, {0, 0, 800, 600}},
        {"alpha first", 800, 600, 10.0, 1, 0.2, 0.4, 0.6, {0.2f, 0.4f, 0.6f, 1.0f}, 1.0f, 800.0 / 600.0, {0, 0, 800, 600}},
        {"depth below 1 not clamped", 800, 600, 0.5, 0.25, 1, 0, 0, {1, 0, 0, 0.25f}, 0.5f, 800.0 / 600.0, {0, 0, 800, 600}},
        {"portrait", 300, 500, 100.0, 0, 0, 0, 0, {0, 0, 0, 0}, 1.0f, 300.0 / 500.0, {0, 0, 300, 500}},
        // A zero extent counts as one pixel instead of dividing by zero.
        {"zero height", 800, 0, 100.0, 0, 0, 0, 0, {0, 0, 0, 0}, 1.0f, 800.0, {0, 0, 800, 0}},
        {"zero width", 0, 600, 100.0, 0, 0, 0, 0, {0, 0, 0, 0}, 1.0f, 1.0 / 600.0, {0, 0, 0, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The surface is always 800x600; only WIDTH and HEIGHT vary, so the expected viewport and
        // aspect follow those globals, e.g. 300x500 for the portrait case.
        HeadlessGL gl(800, 600);
        WIDTH = c.width;
        HEIGHT = c.height;
        DirtyViewState();
        // Alpha is passed before red, green and blue: the "alpha first" case passes 1, 0.2, 0.4,
        // 0.6 and expects the clear colour (0.2, 0.4, 0.6, 1).
        OPENGL_INIT(c.depth, c.a, c.r, c.g, c.b);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        std::array<GLint, 4> vp;
        glGetIntegerv(GL_VIEWPORT, vp.data());
        EXPECT_EQ(vp, c.viewport);
        // The same depth argument is the far plane, so the 0.5 case expects a far plane of 0.5,
        // not one raised to 1.
        ExpectMatrixNear(GetMatrix(GL_PROJECTION_MATRIX), Perspective(45.0, c.aspect, 0.1, c.depth));
        EXPECT_EQ(GetInt(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_EQ(GetMatrix(GL_MODELVIEW_MATRIX), Identity());
        ExpectFloat4Near(GetFloat4(GL_COLOR_CLEAR_VALUE), c.clearColor);
        float clearDepth = 0;
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
        // GL clamps the clear depth to [0, 1], so a depth of 100 reads back as 1 while 0.5 reads
        // back unchanged.
        EXPECT_FLOAT_EQ(clearDepth, c.clearDepth);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_LEQUAL);
        ExpectFloat4Near(GetFloat4(GL_CURRENT_COLOR), {1, 1, 1, 0.5f});
        EXPECT_EQ(GetInt(GL_BLEND_SRC), GL_SRC_ALPHA);
        EXPECT_EQ(GetInt(GL_BLEND_DST), GL_ONE);
        // The blend factors are set, but blending itself must stay off.
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(GetInt(GL_LIGHT_MODEL_LOCAL_VIEWER), 1);
        EXPECT_EQ(GetInt(GL_LINE_SMOOTH_HINT), GL_NICEST);
        EXPECT_EQ(GetInt(GL_POLYGON_SMOOTH_HINT), GL_NICEST);
        EXPECT_EQ(GetInt(GL_PERSPECTIVE_CORRECTION_HINT), GL_NICEST);
        EXPECT_TRUE(glIsEnabled(GL_AUTO_NORMAL));
        EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    }
}

TEST(ViewSetup, OpenglI2dSetsOrthographicViewAndDisablesNothing) {
    struct Case {
        const char* name;
        int32_t width, height;
        double bottom, top;
        std::array<GLint, 4> viewport;  // -1 width: larger than GL keeps, not compared
    };
    // bottom and top are ±2·HEIGHT/WIDTH with a zero extent taken as 1: 800x600 gives ±1.5, 0x600
    // gives ±2·600/1 = ±1200, and 1x2000000000 gives ±4e9.
    const Case cases[] = {
        {"800x600", 800, 600, -1.5, 1.5, {0, 0, 800, 600}},
        {"portrait", 600, 800, -8.0 / 3.0, 8.0 / 3.0, {0, 0, 600, 800}},
        // A zero extent counts as one pixel: an empty range would be rejected by GL.
        {"zero height", 800, 0, -2.0 / 800.0, 2.0 / 800.0, {0, 0, 800, 0}},
        {"zero width", 0, 600, -1200.0, 1200.0, {0, 0, 0, 600}},
        // 2 * HEIGHT exceeds 32 bits here; the range must still be the true quotient.
        {"huge height", 1, 2000000000, -4.0e9, 4.0e9, {0, 0, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessGL gl(800, 600);
        WIDTH = c.width;
        HEIGHT = c.height;
        DirtyViewState();
        // These capabilities start on so that the final loop can show OPENGL_I2D leaves every one
        // of them on.
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_CULL_FACE);
        glEnable(GL_TEXTURE_2D);
        // As with OPENGL_INIT, alpha comes first, so 0.5, 0.1, 0.2, 0.3 should give the clear
        // colour (0.1, 0.2, 0.3, 0.5).
        OPENGL_I2D(0.5, 0.1, 0.2, 0.3);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        // The huge case is skipped here because GL clamps viewport sizes to its
        // GL_MAX_VIEWPORT_DIMS limit.
        if (c.viewport[2] >= 0) {
            std::array<GLint, 4> vp;
            glGetIntegerv(GL_VIEWPORT, vp.data());
            EXPECT_EQ(vp, c.viewport);
        }
        ExpectMatrixNear(GetMatrix(GL_PROJECTION_MATRIX), Ortho(-2, 2, c.bottom, c.top, -2, 2));
        EXPECT_EQ(GetInt(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_EQ(GetMatrix(GL_MODELVIEW_MATRIX), Identity());
        ExpectFloat4Near(GetFloat4(GL_COLOR_CLEAR_VALUE), {0.1f, 0.2f, 0.3f, 0.5f});
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_LEQUAL);
        EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
        for (GLenum cap : {GL_LIGHTING, GL_LIGHT0, GL_CULL_FACE, GL_TEXTURE_2D}) EXPECT_TRUE(glIsEnabled(cap)) << cap;
    }
}

TEST(RasterState, TwoSidedLightingAndCulling) {
    HeadlessGL gl(16, 16);
    TWOSIDEON();
    EXPECT_EQ(GetInt(GL_LIGHT_MODEL_TWO_SIDE), 1);
    TWOSIDEOFF();
    EXPECT_EQ(GetInt(GL_LIGHT_MODEL_TWO_SIDE), 0);

    // These three settings are the opposite of what SETGLREFRACTIVE must leave, so the checks
    // below cannot pass on whatever was there before.
    glDisable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glFrontFace(GL_CW);
    SETGLREFRACTIVE();
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(GetInt(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(GetInt(GL_FRONT_FACE), GL_CCW);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(RasterState, LineThenFillKeepsLineWidth) {
    HeadlessGL gl(32, 32);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With a 32x32 surface this maps one unit to one pixel.
    glOrtho(0, 32, 0, 32, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Starting in point mode makes the check below prove that SETGLLINE sets both faces to
    // GL_LINE.
    glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
    // A square with one front-facing and one back-facing half, so both modes show.
    auto drawSquare = [] {
        glBegin(GL_TRIANGLES);
        // Counter-clockwise, so front-facing.
        glVertex2f(4, 4);
        glVertex2f(28, 4);
        glVertex2f(28, 28);
        // Clockwise, so back-facing.
        glVertex2f(4, 4);
        glVertex2f(4, 28);
        glVertex2f(28, 28);
        glEnd();
    };
    auto centrePixels = [&gl] {
        auto px = gl.ReadRGBA();
        // This is the red byte of pixel (x, y) in a 32-pixel-wide RGBA buffer: (22, 10) is byte
        // (10·32 + 22)·4 = 1368.
        auto at = [&](int x, int y) { return px[(static_cast<size_t>(y) * 32 + x) * 4]; };
        return std::array<int, 2>{at(22, 10), at(10, 22)};  // inside the front half, inside the back half
    };

    SETGLLINE(2);
    std::array<GLint, 2> modes;
    glGetIntegerv(GL_POLYGON_MODE, modes.data());
    EXPECT_EQ(modes, (std::array<GLint, 2>{GL_LINE, GL_LINE}));
    float width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 2.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    drawSquare();
    // On a fresh context the clear colour is black and the current colour white, so unfilled
    // insides read 0 and filled ones read 255.
    EXPECT_EQ(centrePixels(), (std::array<int, 2>{0, 0})) << "outlines leave the inside empty";

    SETGLFILL();
    glGetIntegerv(GL_POLYGON_MODE, modes.data());
    EXPECT_EQ(modes, (std::array<GLint, 2>{GL_FILL, GL_FILL}));
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 2.0f) << "filling does not restore the line width";
    glClear(GL_COLOR_BUFFER_BIT);
    drawSquare();
    // Both halves read 255 only if the front and back faces are both filled.
    EXPECT_EQ(centrePixels(), (std::array<int, 2>{255, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(Light, SetGlLightEnablesLightWithFixedColoursAndEyePosition) {
    struct Case {
        const char* name;
        GLenum light;
        void (*modelview)();
        // The four numbers are passed to SETGLLIGHT in this order.
        std::array<float, 4> position;  // L0..L3
        std::array<float, 4> eye;       // what GL keeps: the position times the model-view matrix
    };
    // GL multiplies the position by the model-view matrix as it is set, so translating by (1, 2,
    // 3) at w = 0.1 adds (0.1, 0.2, 0.3).
    const Case cases[] = {
        {"light 0, identity", GL_LIGHT0, [] {}, {0, 0, 0, 0.1f}, {0, 0, 0, 0.1f}},
        {"light 1, translated positional", GL_LIGHT0 + 1, [] { glTranslatef(1, 2, 3); }, {0, 0, 0, 0.1f},
         {0.1f, 0.2f, 0.3f, 0.1f}},
        {"light 3, turned directional", GL_LIGHT0 + 3,
         [] {
             // At w = 0 the translation has no effect; only the 90° turn about z, which takes x to
             // y, changes (1, 0, 0, 0) into (0, 1, 0, 0).
             glTranslatef(5, 5, 5);
             glRotatef(90, 0, 0, 1);
         },
         {1, 0, 0, 0},
         {0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessGL gl(16, 16);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The matrix must be in place before SETGLLIGHT, because GL transforms the position when
        // it is set, not when it is drawn.
        c.modelview();
        SETGLLIGHT(c.light, c.position[0], c.position[1], c.position[2], c.position[3]);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        // Only the requested light among the first four is on; the others keep the fresh context's
        // off state.
        for (GLenum l = GL_LIGHT0; l < GL_LIGHT0 + 4; ++l) EXPECT_EQ(glIsEnabled(l), l == c.light) << l - GL_LIGHT0;
        ExpectFloat4Near(GetLight4(c.light, GL_AMBIENT), {0.5f, 0.5f, 0.5f, 1});
        ExpectFloat4Near(GetLight4(c.light, GL_DIFFUSE), {1, 1, 1, 1});
        ExpectFloat4Near(GetLight4(c.light, GL_SPECULAR), {1, 1, 1, 1});
        ExpectFloat4Near(GetLight4(c.light, GL_POSITION), c.eye, 1e-5f);
        // The global keeps the arguments as given, untransformed by the model-view matrix.
        EXPECT_EQ(std::to_array(LIGHTPOSITION), c.position);
    }
}

TEST(Light, SetGlLightTakesTheColourArraysAsTheyAreAtTheCall) {
    HeadlessGL gl(16, 16);
    const auto saved = std::to_array(AMBIENTLIGHT);
    AMBIENTLIGHT[0] = 0.25f;
    AMBIENTLIGHT[2] = 0.75f;
    SETGLLIGHT(GL_LIGHT0 + 2, 0, 0, 1, 0);
    // The array is restored before the check, so the modified values read back from the light show
    // that GL kept its own copy at the call.
    std::copy(saved.begin(), saved.end(), AMBIENTLIGHT);
    ExpectFloat4Near(GetLight4(GL_LIGHT0 + 2, GL_AMBIENT), {0.25f, 0.5f, 0.75f, 1});
}

TEST(Light, PutGlPointLightMovesLightAndDrawsMarkerOnlyForNonZeroSize) {
    HeadlessGL gl(64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel on the 64x64 surface, and the markers at z = 1 lie inside the -10..10
    // depth range.
    glOrtho(0, 64, 0, 64, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(10, 20, 0);
    glColor3f(1, 1, 1);
    auto lit = [&gl] {
        auto px = gl.ReadRGBA();
        // Returns the count of pixels with non-zero red, then their bounding box as minX, maxX,
        // minY, maxY.
        int n = 0, minX = 64, maxX = -1, minY = 64, maxY = -1;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (px[(static_cast<size_t>(y) * 64 + x) * 4] != 0) {
                    ++n;
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
        return std::array<int, 5>{n, minX, maxX, minY, maxY};
    };

    glClear(GL_COLOR_BUFFER_BIT);
    PUTGLPOINTLIGHT(GL_LIGHT0, 0.0f, 20.5f, 10.5f, 1.0f, 1.0f);
    EXPECT_EQ(lit()[0], 0) << "size 0 draws no marker";
    // With w = 1 the translation (10, 20) adds in full: 20.5 + 10 = 30.5 and 10.5 + 20 = 30.5.
    ExpectFloat4Near(GetLight4(GL_LIGHT0, GL_POSITION), {30.5f, 30.5f, 1.0f, 1.0f}, 1e-5f);
    EXPECT_EQ(std::to_array(LIGHTPOSITION), (std::array<float, 4>{20.5f, 10.5f, 1.0f, 1.0f}));
    float pointSize = 0;
    glGetFloatv(GL_POINT_SIZE, &pointSize);
    // Size 0 leaves the point size at GL's initial 1.
    EXPECT_EQ(pointSize, 1.0f);

    // The marker sits at (LX, LY, LZ) itself, not divided by LVAL = 0.1.
    glClear(GL_COLOR_BUFFER_BIT);
    PUTGLPOINTLIGHT(GL_LIGHT0, 5.0f, 20.5f, 10.5f, 1.0f, 0.1f);
    // The marker at (20.5, 10.5) plus the translation lands at (30.5, 30.5), the centre of pixel
    // (30, 30), so a 5-pixel point covers 28 to 32 on each axis: 25 pixels.
    EXPECT_EQ(lit(), (std::array<int, 5>{25, 28, 32, 28, 32})) << "one 5x5 point centred on pixel (30, 30)";
    glGetFloatv(GL_POINT_SIZE, &pointSize);
    EXPECT_EQ(pointSize, 5.0f);
    // At w = 0.1 the translation adds only a tenth: 20.5 + 1 = 21.5 and 10.5 + 2 = 12.5.
    ExpectFloat4Near(GetLight4(GL_LIGHT0, GL_POSITION), {21.5f, 12.5f, 1.0f, 0.1f}, 1e-5f);
    // Moving the light neither switches lighting nor the light on.
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(Light, PutGlPointLightMarkerStream) {
    HeadlessGL gl(64, 64);
    const auto none = [] { PUTGLPOINTLIGHT(GL_LIGHT0, 0.0f, 1.5f, -2.0f, 3.0f, 0.1f); };
    EXPECT_EQ(test::CountSubmitted(none), (test::SubmitCount{0, 0}));
    EXPECT_TRUE(test::CaptureFeedback(none).raw.empty());
    const auto marker = [] { PUTGLPOINTLIGHT(GL_LIGHT0, 5.0f, 1.5f, -2.0f, 3.0f, 0.1f); };
    // Size 0 submits nothing and feeds back nothing, while size 5 gives a count of {1, 1} and
    // exactly one fed-back point.
    EXPECT_EQ(test::CountSubmitted(marker), (test::SubmitCount{1, 1}));
    const auto one = test::CaptureFeedback(marker);
    ASSERT_EQ(one.points.size(), 1u);
    EXPECT_TRUE(one.triangles.empty() && one.lines.empty());
    // The fed-back point carries 1.5, -2, 3 as given, with w = 0.1 not applied.
    const test::FbVertex expected{{1.5f, -2.0f, 3.0f}, {0, 0}, {0, 0, 1}};
    EXPECT_TRUE(test::Near(one.points[0], expected, 1e-4f)) << test::ToString(one.points[0]);
}
