// The stencil CSG renderer against the CPU reference, its call sequence, and
// the state it leaves.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "csg_cases.h"
#include "csg_scene.h"
#include "gl_context.h"
#include "orvane/csg/csg_stencil.h"
#include "orvane/geometry/view.h"

using namespace orvane;
using namespace orvane::csgtest;

namespace {

constexpr int kW = 240, kH = 180;
// Window depths of the renderer and the reference may differ by this much
// away from edges (a 24-bit buffer step is 6e-8).
constexpr double kDepthTol = 1e-6;

bool SameBuffers(const Image& a, const Image& b) {
    return a.rgba == b.rgba &&
           std::memcmp(a.depth.data(), b.depth.data(), a.depth.size() * sizeof(float)) == 0;
}

// Runs the comparison and checks the agreement: no difference at a pixel
// that no edge or depth tie crosses, and few pixels crossed at all.
void ExpectMatchesReference(const Scene& s, const View& v, const Image& img, const std::string& what,
                            bool colours = true) {
    const Reference ref = RayCast(img.w, img.h, s, v);
    const Comparison c = Compare(s, ref, img, kDepthTol, colours);
    EXPECT_EQ(c.mismatchOutsideEdges, 0) << what << ": " << c.firstBad;
    // Edges cover a thin band: a few hundredths of a pixel each side.
    EXPECT_LT(c.ambiguous, c.pixels / 100) << what;
    EXPECT_LE(c.colourMismatch, c.ambiguous) << what;
    EXPECT_LE(c.depthMismatch, c.ambiguous) << what;
    std::printf("  %-44s edge pixels %4d, differing colour %3d depth %3d, max depth error %.2g\n", what.c_str(),
                c.ambiguous, c.colourMismatch, c.depthMismatch, c.maxDepthErrorClear);
}

TEST(CsgStencil, EdgeCasesMatchTheReference) {
    test::HeadlessGL gl(kW, kH);
    for (const EdgeCase& c : EdgeCases()) {
        SCOPED_TRACE(c.name);
        const Image img = RenderScene(gl, c.scene, c.view);
        ExpectMatchesReference(c.scene, c.view, img, c.name);

        // The case's own statement holds, in the reference and in the image.
        const Reference ref = RayCast(kW, kH, c.scene, c.view);
        for (const Probe& p : c.probes) {
            int x, y;
            PixelOf(kW, kH, c.view, p.world, x, y);
            ASSERT_TRUE(x >= 0 && y >= 0 && x < kW && y < kH);
            const size_t i = static_cast<size_t>(y) * kW + x;
            EXPECT_FALSE(ref.px[i].ambiguous) << "probe on an edge at " << x << "," << y;
            EXPECT_EQ(ref.px[i].shownList, p.list) << "reference at " << x << "," << y;
            EXPECT_EQ(ref.px[i].shownIndex, p.index) << "reference at " << x << "," << y;
            const RefPixel got = Identify(c.scene, &img.rgba[i * 4]);
            EXPECT_EQ(got.shownList, p.list) << "image at " << x << "," << y;
            EXPECT_EQ(got.shownIndex, p.index) << "image at " << x << "," << y;
        }

        // Whatever the stencil holds at entry, and through either entry point,
        // the buffers come out the same.
        for (uint32_t seed : {1u, 77u}) {
            RenderOptions o;
            o.scrambleStencil = true;
            o.stencilSeed = seed;
            EXPECT_TRUE(SameBuffers(img, RenderScene(gl, c.scene, c.view, o))) << "stencil seed " << seed;
        }
        RenderOptions ptr;
        ptr.pointerForm = true;
        EXPECT_TRUE(SameBuffers(img, RenderScene(gl, c.scene, c.view, ptr))) << "pointer form";
    }
}

}  // namespace

namespace {

TEST(CsgStencil, RandomScenesMatchTheReferenceFromSeveralViews) {
    test::HeadlessGL gl(kW, kH);
    const View views[] = {{10, 25, 0}, {10, 35, 70}, {11, 15, 160}, {10, 50, 250}, {10, -12, 320}};
    for (uint32_t seed : {11u, 22u, 33u}) {
        const Scene s = RandomScene(seed);
        int wallsAllViews = 0;
        for (const View& v : views) {
            const std::string what = "seed " + std::to_string(seed) + " view " + std::to_string(int(v.rotX)) + "/" +
                                     std::to_string(int(v.rotY));
            SCOPED_TRACE(what);
            const Image img = RenderScene(gl, s, v);
            ExpectMatchesReference(s, v, img, what);
            // The scene must exercise the renderer: inner walls of cuts, kept
            // and uncut solids all in view.
            const Reference ref = RayCast(kW, kH, s, v);
            int shown[4] = {};
            for (const RefPixel& p : ref.px) ++shown[static_cast<int>(p.shownList)];
            EXPECT_GT(shown[int(List::A)], 0);
            EXPECT_GT(shown[int(List::B)], 0);
            EXPECT_GT(shown[int(List::C)], 0);
            wallsAllViews += shown[int(List::B)];
        }
        EXPECT_GT(wallsAllViews, std::size(views) * kW * kH / 100) << "seed " << seed;
    }
}

}  // namespace

namespace {

// The state a procedure finds when it is called.
struct CallState {
    int slot = -1;
    bool colour = false, depthMask = false, cull = false, stencil = false, twoSide = false, lighting = false;
    bool lines = false;
    GLenum depthFunc = 0, cullFace = 0, stencilFunc = 0, stencilPass = 0;
    GLint stencilRef = 0, stencilMask = 0;  // value mask, low 8 bits
    bool operator==(const CallState&) const = default;
};

CallState Snapshot(int slot) {
    CallState s;
    s.slot = slot;
    GLboolean cm[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, cm);
    s.colour = cm[0] && cm[1] && cm[2] && cm[3];
    GLboolean dm;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &dm);
    s.depthMask = dm;
    s.cull = glIsEnabled(GL_CULL_FACE);
    s.stencil = glIsEnabled(GL_STENCIL_TEST);
    s.lighting = glIsEnabled(GL_LIGHTING);
    GLint v[2];
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, v);
    s.twoSide = v[0] != 0;
    glGetIntegerv(GL_POLYGON_MODE, v);
    s.lines = v[0] == GL_LINE && v[1] == GL_LINE;
    glGetIntegerv(GL_DEPTH_FUNC, v);
    s.depthFunc = v[0];
    glGetIntegerv(GL_CULL_FACE_MODE, v);
    s.cullFace = v[0];
    if (s.stencil) {  // the stencil settings matter only while the test is on
        glGetIntegerv(GL_STENCIL_FUNC, v);
        s.stencilFunc = v[0];
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, v);
        s.stencilPass = v[0];
        glGetIntegerv(GL_STENCIL_REF, v);
        s.stencilRef = v[0];
        glGetIntegerv(GL_STENCIL_VALUE_MASK, v);
        s.stencilMask = v[0] & 0xFF;
    }
    return s;
}

// The calls a frame must make, stage by stage, with the state each call sees.
// The paths differ only in the subtraction steps: the exact path counts front
// faces from a cleared stencil and pushes where the count is odd; the fast
// path stamps step i's front faces with (i << 1) | 1 and pushes where the
// stencil holds exactly that stamp.
std::vector<CallState> ExpectedCalls(const Procs& p, bool debug, bool fast) {
    std::vector<CallState> out;
    auto add = [&](const std::vector<int>& slots, CallState st) {
        for (int slot : slots) {
            st.slot = slot;
            out.push_back(st);
        }
    };
    auto slots = [](int first, size_t n) {
        std::vector<int> v;
        for (size_t i = 0; i < n; ++i) v.push_back(first + static_cast<int>(i));
        return v;
    };
    const std::vector<int> A = slots(0, p.A.size()), B = slots(p.firstB, p.B.size()), C = slots(p.firstC, p.C.size());
    std::vector<int> AC = A;
    AC.insert(AC.end(), C.begin(), C.end());
    // colour, depthMask, cull, stencil, twoSide, lighting, lines, depthFunc, cullFace, stencilFunc, stencilPass
    const CallState plain{-1, true, true, true, false, false, true, false, GL_LESS, GL_BACK, 0, 0};
    // Stage 1: C in colour; debug outlines of B.
    add(C, plain);
    CallState outline = plain;
    outline.lighting = false;
    outline.lines = true;
    if (debug) add(B, outline);
    // Stage 2: depth of A and C.
    CallState depthOnly = plain;
    depthOnly.colour = false;
    depthOnly.twoSide = true;
    add(AC, depthOnly);
    // Stage 3: two calls per subtraction step, three passes.
    CallState count = depthOnly;
    count.depthMask = false;
    count.stencil = true;
    count.stencilFunc = GL_ALWAYS;
    count.stencilPass = fast ? GL_REPLACE : GL_INCR;
    count.stencilMask = fast ? 0xFF : 0;
    CallState push = depthOnly;
    push.stencil = true;
    push.stencilFunc = fast ? GL_EQUAL : GL_NOTEQUAL;
    push.stencilPass = GL_KEEP;
    push.stencilMask = fast ? 0xFF : 1;
    push.depthFunc = GL_GREATER;
    push.cullFace = GL_FRONT;
    int step = 0;
    for (int pass = 0; pass < 3; ++pass)
        for (int b : B) {
            if (fast) count.stencilRef = push.stencilRef = (step++ << 1) | 1;
            add({b}, count);
            add({b}, push);
        }
    // Stage 4: clip to A's back faces, unclip to C's front faces.
    CallState clip = depthOnly;
    clip.cullFace = GL_FRONT;
    add(A, clip);
    add(C, depthOnly);
    CallState hiddenOutline = outline;
    hiddenOutline.colour = false;
    hiddenOutline.cullFace = C.empty() ? GL_BACK : GL_FRONT;
    if (debug) add(B, hiddenOutline);
    // Stage 5: colour at the resolved depth.
    CallState equal = depthOnly;
    equal.colour = true;
    equal.depthFunc = GL_EQUAL;
    add(AC, equal);
    CallState walls = equal;
    walls.cullFace = GL_FRONT;
    add(B, walls);
    CallState finalOutline = outline;
    finalOutline.cull = false;
    finalOutline.cullFace = GL_FRONT;
    if (debug) add(B, finalOutline);
    return out;
}

class CsgCalls : public ::testing::TestWithParam<std::tuple<bool, bool, bool>> {};

TEST_P(CsgCalls, EveryProcedureInStageOrderUnderItsStageState) {
    const auto [debug, withC, fast] = GetParam();
    test::HeadlessGL gl(64, 48);
    const Scene s = SmallScene(withC);
    std::vector<CallState> calls;
    g_callHook = [&](int slot) { calls.push_back(Snapshot(slot)); };
    RenderOptions o;
    o.debug = debug;
    o.lit = true;  // the debug drawing switches lighting off and on again
    o.fast = fast;
    RenderScene(gl, s, View{8, 10, 10}, o);
    g_callHook = nullptr;

    const Procs p = BindScene(s);
    // 3 calls per A, 7 per B (10 with the debug drawing), 4 per C.
    std::vector<int> perSlot(kMaxSlots, 0);
    for (const CallState& c : calls) ++perSlot[c.slot];
    for (size_t i = 0; i < p.A.size(); ++i) EXPECT_EQ(perSlot[i], 3) << "A" << i;
    for (size_t i = 0; i < p.B.size(); ++i) EXPECT_EQ(perSlot[p.firstB + i], debug ? 10 : 7) << "B" << i;
    for (size_t i = 0; i < p.C.size(); ++i) EXPECT_EQ(perSlot[p.firstC + i], 4) << "C" << i;

    const std::vector<CallState> want = ExpectedCalls(p, debug, fast);
    ASSERT_EQ(calls.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const CallState &g = calls[i], &w = want[i];
        EXPECT_EQ(g, w) << "call " << i << ": slot " << g.slot << "/" << w.slot << ", colour " << g.colour << "/"
                        << w.colour << ", depth mask " << g.depthMask << "/" << w.depthMask << ", depth func 0x"
                        << std::hex << g.depthFunc << "/0x" << w.depthFunc << ", cull " << g.cull << "/" << w.cull
                        << " face 0x" << g.cullFace << "/0x" << w.cullFace << ", stencil " << g.stencil << "/"
                        << w.stencil << " func 0x" << g.stencilFunc << "/0x" << w.stencilFunc << " pass 0x"
                        << g.stencilPass << "/0x" << w.stencilPass << std::dec << " ref " << g.stencilRef << "/"
                        << w.stencilRef << " mask " << g.stencilMask << "/" << w.stencilMask << ", two-side " << g.twoSide << "/"
                        << w.twoSide << ", lighting " << g.lighting << "/" << w.lighting << ", lines " << g.lines
                        << "/" << w.lines;
    }
}

INSTANTIATE_TEST_SUITE_P(DebugAndCOnBothPaths, CsgCalls,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Debug" : "Plain") +
                                    (std::get<1>(info.param) ? "WithC" : "NoC") +
                                    (std::get<2>(info.param) ? "Fast" : "Exact");
                         });

// ---- the four procedures COMPILECSG is made of, called on their own ------

// A frame's state with the view's model-view, lighting off, colour cleared to
// a value no solid uses and the stencil full of noise.
void BeginDirect(const test::HeadlessGL& gl, const View& v) {
    OPENGL_INIT(100, 0, 0, 0, 0);
    SETGLREFRACTIVE();
    SETGLFILL();
    glLineWidth(1);
    glDisable(GL_LIGHTING);
    glClearColor(0.0f, 0.0f, 0.2f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ScrambleStencil(gl, 3);
    glTranslatef(static_cast<float>(v.tx), static_cast<float>(v.ty), static_cast<float>(-v.dist));
    glRotatef(static_cast<float>(v.rotX), 1, 0, 0);
    glRotatef(static_cast<float>(v.rotY), 0, 1, 0);
}

// Window depth of a point on the axis of the head-on view {8, 0, 0}.
double DepthAtZ(double z) {
    const double n = 0.1, f = 100, s = 8 - z;
    return 0.5 * ((f + n) / (f - n) - 2 * f * n / ((f - n) * s) + 1);
}

// Two boxes in one solid: one procedure may draw several convex pieces.
Solid TwoBoxes(const Solid& a, const Solid& b) {
    Solid s = a;
    const int base = static_cast<int>(s.verts.size());
    s.verts.insert(s.verts.end(), b.verts.begin(), b.verts.end());
    for (auto f : b.faces) {
        for (int& i : f) i += base;
        s.faces.push_back(f);
    }
    return s;
}

float DepthAt(const test::HeadlessGL& gl, const View& v, Vec3 world) {
    int x, y;
    PixelOf(gl.width(), gl.height(), v, world, x, y);
    return gl.ReadDepth()[static_cast<size_t>(y) * gl.width() + x];
}

// One subtraction step over a kept surface at z = 0. Its one procedure
// draws a box straddling the surface (left) and one wholly behind it
// (right); FACE is the cull mode left at the end and TEST picks the pixels
// whose front-face count makes the back faces push the surface.
TEST(CsgProcedures, SubtractionStepUsesItsFaceAndTestArguments) {
    struct Case {
        GLenum face, test;
        double left, right;  // z of the surface afterwards
    };
    const Case cases[] = {
        {GL_BACK, GL_NOTEQUAL, -1, 0},       // what COMPILECSG passes: odd counts, inside the box
        {GL_FRONT, GL_EQUAL, 0, -3},         // even counts: the box behind the surface
        {GL_FRONT_AND_BACK, GL_ALWAYS, -1, -3},
        {GL_BACK, GL_NEVER, 0, 0},
    };
    test::HeadlessGL gl(96, 72);
    const View v{8, 0, 0};
    Scene s{{Box({0, 0, -1}, {3, 3, 1})},
            {TwoBoxes(Box({-1.25, 0, 0}, {0.75, 0.75, 1}), Box({1.25, 0, -2.5}, {0.75, 0.75, 0.5}))},
            {}};
    PaintDistinct(s);
    const Procs p = BindScene(s);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "FACE 0x" << std::hex << c.face << " TEST 0x" << c.test);
        BeginDirect(gl, v);
        glDepthFunc(GL_LESS);
        p.A[0]();
        const std::vector<uint8_t> colourBefore = gl.ReadRGBA();
        std::vector<CallState> calls;
        g_callHook = [&](int slot) { calls.push_back(Snapshot(slot)); };
        COMPILESCS(p.B[0], c.face, c.test);
        g_callHook = nullptr;

        // The step's two calls: front faces counted, then back faces pushing
        // where the count passes TEST.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].cullFace, static_cast<GLenum>(GL_BACK));
        EXPECT_EQ(calls[0].stencilPass, static_cast<GLenum>(GL_INCR));
        EXPECT_FALSE(calls[0].depthMask);
        EXPECT_EQ(calls[1].cullFace, static_cast<GLenum>(GL_FRONT));
        EXPECT_EQ(calls[1].stencilFunc, c.test);
        EXPECT_EQ(calls[1].depthFunc, static_cast<GLenum>(GL_GREATER));
        EXPECT_TRUE(calls[1].depthMask);
        for (const CallState& cs : calls) {
            EXPECT_FALSE(cs.colour);
            EXPECT_TRUE(cs.twoSide);
            EXPECT_TRUE(cs.stencil);
        }

        // What it leaves: the stencil set-up of its back-face pass with the
        // test off, depth writes on, colour writes off, culling FACE.
        GLint v4[4];
        glGetIntegerv(GL_CULL_FACE_MODE, v4);
        EXPECT_EQ(static_cast<GLenum>(v4[0]), c.face);
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
        glGetIntegerv(GL_DEPTH_FUNC, v4);
        EXPECT_EQ(v4[0], GL_LESS);
        glGetIntegerv(GL_STENCIL_FUNC, v4);
        EXPECT_EQ(static_cast<GLenum>(v4[0]), c.test);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, v4);
        EXPECT_EQ(v4[0] & 0xFF, 1);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, v4);
        EXPECT_EQ(v4[0], GL_KEEP);
        GLboolean cm[4], dm;
        glGetBooleanv(GL_COLOR_WRITEMASK, cm);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &dm);
        EXPECT_FALSE(cm[0] || cm[1] || cm[2] || cm[3]);
        EXPECT_TRUE(dm);
        glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, v4);
        EXPECT_EQ(v4[0], 0);

        // The surface moved where TEST says, whatever the stencil held before.
        const float tol = 1e-6f;
        EXPECT_NEAR(DepthAt(gl, v, {-1.25, 0, 0}), DepthAtZ(c.left), tol) << "straddling box";
        EXPECT_NEAR(DepthAt(gl, v, {1.25, 0, 0}), DepthAtZ(c.right), tol) << "box behind";
        EXPECT_NEAR(DepthAt(gl, v, {0, 0, 0}), DepthAtZ(0), tol) << "between the boxes";
        EXPECT_TRUE(gl.ReadRGBA() == colourBefore) << "colour written";
    }
}

// CLIP draws the back faces, UNCLIP the front faces, both with two-sided
// lighting on, into whatever masks and tests are in force; each leaves the
// other's cull mode.
TEST(CsgProcedures, ClipDrawsBackFacesAndUnclipFrontFaces) {
    struct Case {
        const char* name;
        void (*proc)(ORVANEPROCEDURE);
        GLenum seen, left;
        double z;  // of the face drawn on the axis
    };
    const Case cases[] = {{"CLIP", CLIP, GL_FRONT, GL_BACK, -1}, {"UNCLIP", UNCLIP, GL_BACK, GL_FRONT, 1}};
    test::HeadlessGL gl(96, 72);
    const View v{8, 0, 0};
    Scene s{{Box({0, 0, 0}, {1, 1, 1})}, {}, {}};
    PaintDistinct(s);
    const Procs p = BindScene(s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool colourWrites : {true, false}) {
            BeginDirect(gl, v);
            glEnable(GL_CULL_FACE);
            glCullFace(c.left == GL_BACK ? GL_FRONT_AND_BACK : GL_BACK);
            glDepthFunc(GL_LESS);
            glColorMask(colourWrites, colourWrites, colourWrites, colourWrites);
            std::vector<CallState> calls;
            g_callHook = [&](int slot) { calls.push_back(Snapshot(slot)); };
            c.proc(p.A[0]);
            g_callHook = nullptr;
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].cullFace, c.seen);
            EXPECT_TRUE(calls[0].twoSide);
            EXPECT_EQ(calls[0].colour, colourWrites);

            GLint v4[4];
            glGetIntegerv(GL_CULL_FACE_MODE, v4);
            EXPECT_EQ(static_cast<GLenum>(v4[0]), c.left);
            glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, v4);
            EXPECT_EQ(v4[0], 0);
            EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

            EXPECT_NEAR(DepthAt(gl, v, {0, 0, 0}), DepthAtZ(c.z), 1e-6);
            int x, y;
            PixelOf(gl.width(), gl.height(), v, {0, 0, 0}, x, y);
            const std::vector<uint8_t> rgba = gl.ReadRGBA();
            const uint8_t* px = &rgba[(static_cast<size_t>(y) * gl.width() + x) * 4];
            if (colourWrites)
                EXPECT_TRUE(std::equal(s.A[0].rgb, s.A[0].rgb + 3, px));
            else
                EXPECT_EQ(px[2], 51) << "colour written with colour writes off";
        }
    }
}

// The outlines are drawn unlit and 2 pixels wide in line mode; afterwards the
// polygon mode is fill, lighting is on (even if it was off) and the width 2.
TEST(CsgProcedures, DebugDrawingIsUnlitLinesAndLeavesLightingOn) {
    test::HeadlessGL gl(96, 72);
    const View v{6, 20, 30};
    Scene s{{Box({0, 0, 0}, {1, 1, 1})}, {}, {}};
    PaintDistinct(s);
    const Procs p = BindScene(s);
    const std::vector<Segment2> edges = ProjectedEdges(gl.width(), gl.height(), s.A, v);
    for (bool lightingAtEntry : {true, false}) {
        SCOPED_TRACE(lightingAtEntry ? "lighting on at entry" : "lighting off at entry");
        BeginDirect(gl, v);
        if (lightingAtEntry) SETGLLIGHT(GL_LIGHT0, 0, 0, 0, 1);
        glDisable(GL_CULL_FACE);
        std::vector<CallState> calls;
        GLfloat widthSeen = 0;
        g_callHook = [&](int slot) {
            calls.push_back(Snapshot(slot));
            glGetFloatv(GL_LINE_WIDTH, &widthSeen);
        };
        DRAWDEBUGCSG(p.A[0]);
        g_callHook = nullptr;
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_FALSE(calls[0].lighting);
        EXPECT_TRUE(calls[0].lines);
        EXPECT_EQ(widthSeen, 2.0f);

        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        GLint mode[2];
        glGetIntegerv(GL_POLYGON_MODE, mode);
        EXPECT_EQ(mode[0], GL_FILL);
        EXPECT_EQ(mode[1], GL_FILL);
        GLfloat width = 0;
        glGetFloatv(GL_LINE_WIDTH, &width);
        EXPECT_EQ(width, 2.0f);

        // Unlit: the outline keeps the procedure's own colour; only near edges.
        const std::vector<uint8_t> rgba = gl.ReadRGBA();
        int outline = 0, stray = 0;
        for (int y = 0; y < gl.height(); ++y)
            for (int x = 0; x < gl.width(); ++x) {
                const uint8_t* px = &rgba[(static_cast<size_t>(y) * gl.width() + x) * 4];
                if (px[2] == 51) continue;
                ++outline;
                if (!std::equal(s.A[0].rgb, s.A[0].rgb + 3, px) || DistanceToSegments(x + 0.5, y + 0.5, edges) > 1.6)
                    ++stray;
            }
        EXPECT_GT(outline, 150);
        EXPECT_EQ(stray, 0);
    }
}

// The state on return, for lists empty and not, with and without debug
// drawing, from entry states that differ in what the renderer must reset;
// the same for the exact, fast and robust paths.
struct ReturnCase {
    const char* name;
    bool emptyB, emptyC, debug, lightingAtEntry, twoSideAtEntry;
};

TEST(CsgStencil, StateOnReturn) {
    const ReturnCase cases[] = {
        {"all lists", false, false, false, false, false},
        {"all lists, two-sided lighting on at entry", false, false, false, true, true},
        {"empty B keeps the entry stencil settings", true, false, false, false, false},
        {"empty C", false, true, false, false, false},
        {"debug", false, false, true, true, false},
        {"debug, lighting off at entry", false, false, true, false, false},
        {"nothing at all", true, true, false, false, false},
    };
    test::HeadlessGL gl(64, 48);
    const bool wasFast = ENABLEFASTCSG;
    for (int path = 0; path < 3; ++path)
    for (const ReturnCase& rc : cases) {
        SCOPED_TRACE(std::string(rc.name) + (path == 0 ? ", exact path" : path == 1 ? ", fast path" : ", robust path"));
        ENABLEFASTCSG = path == 1;
        ENABLEROBUSTCSG = path == 2;
        Scene s = SmallScene(!rc.emptyC);
        if (rc.emptyB) s.B.clear();
        const Procs p = BindScene(s);

        OPENGL_INIT(100, 0, 0, 0, 0);
        SETGLREFRACTIVE();
        if (rc.lightingAtEntry)
            SETGLLIGHT(GL_LIGHT0, 0, 0, 0, 1);
        else
            glDisable(GL_LIGHTING);
        rc.twoSideAtEntry ? TWOSIDEON() : TWOSIDEOFF();
        SETGLFILL();
        glLineWidth(1);
        // Unusual but allowed stencil settings at entry (the test itself is off).
        glStencilFunc(GL_LEQUAL, 5, 0x0F);
        glStencilOp(GL_ZERO, GL_INVERT, GL_REPLACE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glTranslatef(0.25f, 0, -8);
        glRotatef(12, 0, 1, 0);
        GLfloat before[16], after[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, before);
        GLint depthBefore = 0, depthAfter = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);

        if (rc.debug) DEBUGCSGON();
        COMPILECSG(p.A, p.B, p.C);
        DEBUGCSGOFF();

        glGetFloatv(GL_MODELVIEW_MATRIX, after);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
        EXPECT_EQ(0, std::memcmp(before, after, sizeof before)) << "model-view matrix";
        EXPECT_EQ(depthBefore, depthAfter);
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
        GLint v[4];
        glGetIntegerv(GL_CULL_FACE_MODE, v);
        EXPECT_EQ(v[0], GL_FRONT);
        glGetIntegerv(GL_DEPTH_FUNC, v);
        EXPECT_EQ(v[0], GL_LESS);
        GLboolean cm[4], dm;
        glGetBooleanv(GL_COLOR_WRITEMASK, cm);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &dm);
        EXPECT_TRUE(cm[0] && cm[1] && cm[2] && cm[3]);
        EXPECT_TRUE(dm);
        glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, v);
        EXPECT_EQ(v[0], 0);
        GLint func, ref, mask, fail, zfail, zpass;
        glGetIntegerv(GL_STENCIL_FUNC, &func);
        glGetIntegerv(GL_STENCIL_REF, &ref);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &mask);
        glGetIntegerv(GL_STENCIL_FAIL, &fail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &zfail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &zpass);
        if (rc.emptyB) {
            EXPECT_EQ(func, GL_LEQUAL);
            EXPECT_EQ(ref, 5);
            EXPECT_EQ(mask, 0x0F);
            EXPECT_EQ(fail, GL_ZERO);
            EXPECT_EQ(zfail, GL_INVERT);
            EXPECT_EQ(zpass, GL_REPLACE);
        } else {
            EXPECT_EQ(func, GL_NOTEQUAL);
            EXPECT_EQ(ref, 0);
            EXPECT_EQ(mask, 1);
            EXPECT_EQ(fail, GL_KEEP);
            EXPECT_EQ(zfail, GL_KEEP);
            EXPECT_EQ(zpass, GL_KEEP);
        }
        glGetIntegerv(GL_POLYGON_MODE, v);
        EXPECT_EQ(v[0], GL_FILL);
        EXPECT_EQ(v[1], GL_FILL);
        GLfloat width = 0;
        glGetFloatv(GL_LINE_WIDTH, &width);
        // The debug drawing leaves lighting on and the line width at 2;
        // without it both stay as they were.
        EXPECT_EQ(width, rc.debug ? 2.0f : 1.0f);
        EXPECT_EQ(glIsEnabled(GL_LIGHTING), rc.debug || rc.lightingAtEntry);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // Nothing else the robust path uses stays changed.
        GLint binding = -1, clearStencil = -1;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &binding);
        EXPECT_EQ(binding, 0);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &binding);
        EXPECT_EQ(binding, 0);
        EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_CLAMP));
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &clearStencil);
        EXPECT_EQ(clearStencil, 0);
        GLfloat offset[2] = {-1, -1};
        glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &offset[0]);
        glGetFloatv(GL_POLYGON_OFFSET_UNITS, &offset[1]);
        EXPECT_EQ(offset[0], 0.0f);
        EXPECT_EQ(offset[1], 0.0f);
    }
    ENABLEFASTCSG = wasFast;
    ENABLEROBUSTCSG = false;
}

}  // namespace

namespace {

int Luminance(const uint8_t* px) { return (px[0] + px[1] + px[2]) / 3; }

// Lit by a light at the eye, the floor and walls of a cut that ends inside A
// are its back faces seen from inside: two-sided lighting turns their normals
// towards the viewer, so they get the light's diffuse share, not ambient alone.
TEST(CsgStencil, InnerWallsOfACutAreLitFromInside) {
    test::HeadlessGL gl(kW, kH);
    Scene s{{Box({0, 0, 0}, {1.5, 1.5, 1.5})}, {Box({0, 0, 1.5}, {0.7, 0.6, 1.0})}, {Slab(-4)}};
    PaintDistinct(s);
    const View v{9, 15, 20};
    for (bool robust : {false, true}) {
    SCOPED_TRACE(robust ? "robust path" : "exact path");
    RenderOptions o;
    o.lit = true;
    o.robust = robust;
    const Image img = RenderScene(gl, s, v, o);
    ExpectMatchesReference(s, v, img, "lit cut, depth only", false);

    const Reference ref = RayCast(kW, kH, s, v);
    int walls = 0, darkest = 255, frontSum = 0, fronts = 0;
    for (size_t i = 0; i < ref.px.size(); ++i) {
        if (ref.px[i].ambiguous) continue;
        const int lum = Luminance(&img.rgba[i * 4]);
        if (ref.px[i].shownList == List::B) {
            ++walls;
            darkest = std::min(darkest, lum);
        } else if (ref.px[i].shownList == List::A) {
            frontSum += lum;
            ++fronts;
        }
    }
    ASSERT_GT(walls, 500);
    ASSERT_GT(fronts, 0);
    // Default material: ambient 0.2 against the global ambient 0.2 and the light's ambient.
    const int ambientOnly = static_cast<int>(std::lround(255 * 0.2 * (0.2 + AMBIENTLIGHT[0])));
    std::printf("  inner wall pixels %d, darkest %d; A front mean %d; ambient alone %d\n", walls, darkest,
                frontSum / fronts, ambientOnly);
    EXPECT_GT(darkest, ambientOnly + 30);
    }
}

}  // namespace

namespace {

// With the debug drawing on, B's outlines appear unlit (in the procedure's
// own colour, which lighting would have replaced) and 2 pixels wide, and
// nothing changes away from them.
TEST(CsgStencil, DebugDrawsUnlitOutlinesTwoPixelsWide) {
    test::HeadlessGL gl(kW, kH);
    Scene s{{Box({0, 0, 0}, {1.5, 1.5, 1.5})}, {Box({0.2, 0, 1.6}, {0.9, 0.8, 1.0})}, {Slab(-4)}};
    PaintDistinct(s);
    const View v{9, 10, 15};
    RenderOptions o;
    o.lit = true;
    const Image plain = RenderScene(gl, s, v, o);
    o.debug = true;
    const Image debug = RenderScene(gl, s, v, o);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 2.0f);

    const uint8_t* outline = s.B[0].rgb;
    auto isOutline = [&](const Image& img, size_t i) { return std::equal(outline, outline + 3, &img.rgba[i * 4]); };
    const std::vector<Segment2> edges = ProjectedEdges(kW, kH, s.B, v);
    int outlinePixels = 0, strayOutline = 0, changedAway = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const size_t i = static_cast<size_t>(y) * kW + x;
            EXPECT_FALSE(isOutline(plain, i)) << "outline colour without debug at " << x << "," << y;
            const double dist = DistanceToSegments(x + 0.5, y + 0.5, edges);
            if (isOutline(debug, i)) {
                ++outlinePixels;
                if (dist > 1.6) ++strayOutline;
            }
            if (dist > 3 && (std::memcmp(&plain.rgba[i * 4], &debug.rgba[i * 4], 4) != 0 ||
                             plain.depth[i] != debug.depth[i]))
                ++changedAway;
        }
    EXPECT_GT(outlinePixels, 300);
    EXPECT_EQ(strayOutline, 0);
    EXPECT_EQ(changedAway, 0);

    // Across a steep edge, with no other edge near, a row holds exactly two
    // outline pixels where the edge is in view (none where it is hidden).
    int measured = 0;
    for (const Segment2& e : edges) {
        const double dx = e.x1 - e.x0, dy = e.y1 - e.y0;
        if (std::abs(dy) < 30 || std::abs(dx) > 0.3 * std::abs(dy)) continue;
        const double ym = (e.y0 + e.y1) / 2, xm = (e.x0 + e.x1) / 2;
        bool crowded = false;
        for (const Segment2& o2 : edges) {
            const bool same = (o2.x0 == e.x0 && o2.y0 == e.y0 && o2.x1 == e.x1 && o2.y1 == e.y1) ||
                              (o2.x0 == e.x1 && o2.y0 == e.y1 && o2.x1 == e.x0 && o2.y1 == e.y0);
            if (!same && DistanceToSegments(xm, ym, {o2}) < 8) crowded = true;
        }
        if (crowded) continue;
        const int y = static_cast<int>(ym);
        int run = 0;
        for (int x = static_cast<int>(xm) - 5; x <= static_cast<int>(xm) + 5; ++x)
            if (x >= 0 && x < kW && isOutline(debug, static_cast<size_t>(y) * kW + x)) ++run;
        EXPECT_TRUE(run == 0 || run == 2) << "edge at x " << xm << " row " << y << ": " << run << " pixels";
        if (run == 2) ++measured;
    }
    EXPECT_GT(measured, 0) << "no steep edge in view to measure";
    std::printf("  outline pixels %d, steep edges measured 2 pixels wide: %d\n", outlinePixels, measured);
}

// A null entry in a list draws nothing rather than crashing, in both forms.
TEST(CsgStencil, NullEntriesDrawNothing) {
    test::HeadlessGL gl(kW, kH);
    Scene s = SmallScene(true);
    const View v{8, 10, 10};
    const Image want = RenderScene(gl, s, v);
    for (bool pointerForm : {false, true}) {
        const Renderer withNulls = [](std::span<const ORVANEPROCEDURE> A, std::span<const ORVANEPROCEDURE> B,
                                      std::span<const ORVANEPROCEDURE> C, bool ptr) {
            auto padded = [](std::span<const ORVANEPROCEDURE> l) {
                std::vector<ORVANEPROCEDURE> v{nullptr};
                for (ORVANEPROCEDURE p : l) v.push_back(p), v.push_back(nullptr);
                return v;
            };
            DefaultRenderer(padded(A), padded(B), padded(C), ptr);
        };
        RenderOptions o;
        o.pointerForm = pointerForm;
        EXPECT_TRUE(SameBuffers(want, RenderScene(gl, s, v, o, withNulls))) << "pointer form " << pointerForm;
    }
}

}  // namespace
