// The bounds-aware fast path against the exact path: the same colour and
// depth buffers bit for bit over the renderer's scenes, boxes crossing the
// near plane, off screen or covering the window among them, and over the
// castle; procedure calls skipped only where a box is out of view.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "csg_cases.h"
#include "csg_scene.h"
#include "csg_truth.h"
#include "demo/castle.h"
#include "gl_context.h"
#include "orvane/Orvane.h"

using namespace orvane;
using namespace orvane::csgtest;

namespace {

constexpr int kW = 240, kH = 180;

CsgSolid Bounded(ORVANEPROCEDURE p, const std::vector<Vec3>& verts) {
    CsgSolid s;
    s.draw = p;
    for (int i = 0; i < 3; ++i) s.lo[i] = 1e30f, s.hi[i] = -1e30f;
    for (const Vec3& v : verts) {
        const double c[3] = {v.x, v.y, v.z};
        for (int i = 0; i < 3; ++i)
            s.lo[i] = std::min(s.lo[i], static_cast<float>(c[i])), s.hi[i] = std::max(s.hi[i], static_cast<float>(c[i]));
    }
    return s;
}

std::vector<CsgSolid> BoundedList(std::span<const ORVANEPROCEDURE> procs, const std::vector<Solid>& solids) {
    std::vector<CsgSolid> out;
    for (size_t i = 0; i < procs.size(); ++i) out.push_back(Bounded(procs[i], solids[i].verts));
    return out;
}

int Differences(const Image& a, const Image& b) {
    int n = 0;
    for (size_t i = 0; i < a.depth.size(); ++i)
        if (std::memcmp(&a.rgba[i * 4], &b.rgba[i * 4], 4) != 0 ||
            std::memcmp(&a.depth[i], &b.depth[i], sizeof(float)) != 0)
            ++n;
    return n;
}

// Renders through the bounds-aware fast path and through the exact path,
// flat, lit and lit with the debug outlines, and expects the same buffers.
void ExpectExactImage(const test::HeadlessGL& gl, const Scene& s, const View& v, const std::string& what) {
    const Renderer bounded = [&s](std::span<const ORVANEPROCEDURE> A, std::span<const ORVANEPROCEDURE> B,
                                  std::span<const ORVANEPROCEDURE> C, bool) {
        const std::vector<CsgSolid> a = BoundedList(A, s.A), b = BoundedList(B, s.B), c = BoundedList(C, s.C);
        COMPILECSG(a, b, c, CsgPath::Fast);
    };
    RenderOptions flat, lit, debug;
    lit.lit = true;
    debug.lit = debug.debug = true;
    for (const RenderOptions& o : {flat, lit, debug}) {
        const Image exact = RenderScene(gl, s, v, o);
        EXPECT_EQ(Differences(exact, RenderScene(gl, s, v, o, bounded)), 0)
            << what << (o.lit ? ", lit" : "") << (o.debug ? ", debug" : "");
    }
}

TEST(CsgBounds, RendererScenesGiveTheExactImage) {
    test::HeadlessGL gl(kW, kH);
    for (const EdgeCase& c : EdgeCases()) ExpectExactImage(gl, c.scene, c.view, c.name);
    const View views[] = {{10, 25, 0}, {10, 35, 70}, {11, 15, 160}, {10, 50, 250}};
    for (uint32_t seed : {11u, 22u, 33u})
        for (const View& v : views)
            ExpectExactImage(gl, RandomScene(seed), v,
                             "seed " + std::to_string(seed) + " view " + std::to_string(int(v.rotY)));
}

// Boxes that reach in front of the near plane or behind the eye, lie off
// screen or wholly behind the far plane, or cover the whole window.
TEST(CsgBounds, BoxesAtTheEdgesOfTheViewGiveTheExactImage) {
    test::HeadlessGL gl(kW, kH);
    const View v{6, 10, 15};
    Scene s{{Box({0, 0, 0}, {2, 2, 2}), Box({0, 0, -30}, {40, 40, 1})}, {}, {Slab(-40)}};
    s.B.push_back(Box({0.5, 0, 4}, {0.6, 0.6, 3.0}));    // from inside the kept box to behind the eye
    s.B.push_back(Box({0, 0, 5.95}, {0.3, 0.3, 0.2}));   // around the near plane on the axis
    s.B.push_back(Box({30, 0, 0}, {1, 1, 1}));           // off screen to the right
    s.B.push_back(Box({0, 0, 20}, {1, 1, 1}));           // behind the eye
    s.B.push_back(Box({0, 0, -200}, {5, 5, 5}));         // beyond the far plane
    s.B.push_back(Box({0, 0, -28}, {60, 60, 1.5}));      // covers the window, cuts the back wall
    s.B.push_back(Box({-1.2, 0.8, 1.5}, {0.5, 0.5, 1}));  // an ordinary cut
    PaintDistinct(s);
    ExpectExactImage(gl, s, v, "edges of the view");
}

// A step whose box is out of view makes no calls; in view, every procedure
// is called; the exact and fast paths still call everything.
TEST(CsgBounds, CallsSkippedOnlyForBoxesOutOfView) {
    test::HeadlessGL gl(64, 48);
    Scene s{{Box({0, 0, 0}, {1.5, 1.5, 1.5})}, {Box({0, 0, 1.5}, {0.7, 0.6, 1.0}), Box({30, 0, 0}, {1, 1, 1})}, {}};
    PaintDistinct(s);
    const View v{8, 10, 10};
    std::vector<int> calls;
    g_callHook = [&](int slot) { calls.push_back(slot); };
    const Renderer bounded = [&s](std::span<const ORVANEPROCEDURE> A, std::span<const ORVANEPROCEDURE> B,
                                  std::span<const ORVANEPROCEDURE> C, bool) {
        const std::vector<CsgSolid> a = BoundedList(A, s.A), b = BoundedList(B, s.B), c = BoundedList(C, s.C);
        COMPILECSG(a, b, c, CsgPath::Fast);
    };
    RenderScene(gl, s, v, {}, bounded);
    std::vector<int> perSlot(3);
    for (int c : calls) ++perSlot[c];
    // The cut in view: one step of 2 calls (it moves the surface; the other
    // cut, out of view, moves nothing, so nothing is left that could move),
    // and its walls; the kept box 3 calls.
    EXPECT_EQ(perSlot[0], 3);
    EXPECT_EQ(perSlot[1], 2 + 1);
    EXPECT_EQ(perSlot[2], 1) << "the cut out of view is drawn only for its walls";
    calls.clear();
    RenderOptions fast;
    fast.fast = true;
    RenderScene(gl, s, v, fast);
    g_callHook = nullptr;
    std::fill(perSlot.begin(), perSlot.end(), 0);
    for (int c : calls) ++perSlot[c];
    EXPECT_EQ(perSlot[1], 7);
    EXPECT_EQ(perSlot[2], 7);
}

// The castle, with boxes from its own solids (their drawn vertices), from
// several views, lit and coloured as the demo draws it (untextured).
TEST(CsgBounds, CastleGivesTheExactImage) {
    using namespace csgdemo;
    const ORVANEPROCEDURE A[] = {MUROENST, TORREEST, TORRETETTO};
    const ORVANEPROCEDURE B[] = {MUROINT1,   MUROINT2,   TORREINT,   MERLI1,         MERLI2,         MERLI3,   MERLI4,
                                 MERLI5,     MERLI6,     MERLI7,     MERLI1_,        MERLI2_,        MERLI3_,  MERLI4_,
                                 MERLI5_,    MERLI6_,    MERLI7_,    FINESTRE1,      FINESTRE2,      FINESTRE3,
                                 FINESTRE1_, FINESTRE3_, TORREFINESTRE1, TORREFINESTRE2, INGRESSO};
    const ORVANEPROCEDURE C[] = {TERRENO};
    test::HeadlessGL gl(400, 300);
    auto bounded = [](std::span<const ORVANEPROCEDURE> l) {
        std::vector<CsgSolid> out;
        for (ORVANEPROCEDURE p : l) {
            std::vector<Vec3> verts;
            for (const auto& poly : CaptureMesh(p).polys) verts.insert(verts.end(), poly.begin(), poly.end());
            CsgSolid s = Bounded(p, verts);
            for (int i = 0; i < 3; ++i) s.lo[i] -= 1e-3f, s.hi[i] += 1e-3f;  // the capture's rounding
            out.push_back(s);
        }
        return out;
    };
    const std::vector<CsgSolid> bA = bounded(A), bB = bounded(B), bC = bounded(C);
    const View views[] = {{40, 25, 0, 0, -3}, {40, 25, 60, 0, -3}, {38, 35, 135, 0, -4},
                          {42, 15, 200, 0, -3}, {20, 30, 250, 0, -6}, {12, 5, 300, 0, -4}};
    for (const View& v : views) {
        Image img[2];
        for (int k = 0; k < 2; ++k) {
            OPENGL_INIT(100, 0, 0, 0, 0);
            SETGLREFRACTIVE();
            SETGLLIGHT(GL_LIGHT0, 0, 0, 0, 1);
            glEnable(GL_COLOR_MATERIAL);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            glTranslatef(static_cast<float>(v.tx), static_cast<float>(v.ty), static_cast<float>(-v.dist));
            glRotatef(static_cast<float>(v.rotX), 1, 0, 0);
            glRotatef(static_cast<float>(v.rotY), 0, 1, 0);
            if (k == 0)
                COMPILECSG(A, B, C, CsgPath::Exact);
            else
                COMPILECSG(bA, bB, bC, CsgPath::Fast);
            glFinish();
            img[k] = {gl.width(), gl.height(), gl.ReadRGBA(), gl.ReadDepth()};
        }
        int drawn = 0;
        for (float d : img[0].depth) drawn += d < 1.0f;
        EXPECT_GT(drawn, 5000) << "view " << v.rotY;
        EXPECT_EQ(Differences(img[0], img[1]), 0) << "view " << v.rotY;
    }
    glDisable(GL_COLOR_MATERIAL);
}

// The robust path with boxes gives its own result without them, over its
// reference scenes (the classic cases, grid scenes) and the castle, and the
// fast path with boxes gives the exact path's there too.
TEST(CsgBounds, RobustPathWithBoxesGivesItsOwnImage) {
    test::HeadlessGL gl(kW, kH);
    auto check = [&](const ShapeProcs& p, const View& v, const std::string& what) {
        const BoundedProcs b = WithBounds(p);
        EXPECT_EQ(Differences(RenderShapes(gl, p, v, CsgPath::Robust), RenderBounded(gl, b, v, CsgPath::Robust)), 0)
            << what << ", robust";
        EXPECT_EQ(Differences(RenderShapes(gl, p, v, CsgPath::Exact), RenderBounded(gl, b, v, CsgPath::Fast)), 0)
            << what << ", fast";
    };
    for (const TruthCase& c : TruthCases()) check(BindShapes(c.scene), c.view, c.name);
    for (uint32_t seed : {1u, 2u, 3u}) {
        const ShapeScene s = GridScene(seed);
        check(BindShapes(s), View{14, -55, 0, 0, 0, 30.0 * seed}, "grid seed " + std::to_string(seed));
    }
    using namespace csgdemo;
    const ShapeProcs castle{{MUROENST, TORREEST, TORRETETTO},
                            {MUROINT1, MUROINT2, TORREINT, MERLI1, MERLI2, MERLI3, MERLI4, MERLI5, MERLI6, MERLI7,
                             MERLI1_, MERLI2_, MERLI3_, MERLI4_, MERLI5_, MERLI6_, MERLI7_, FINESTRE1, FINESTRE2,
                             FINESTRE3, FINESTRE1_, FINESTRE3_, TORREFINESTRE1, TORREFINESTRE2, INGRESSO},
                            {TERRENO}};
    for (const View& v : {View{40, 25, 0, 0, -3}, View{30, 35, 135, 0, -4}, View{14, 10, 250, 0, -5}})
        check(castle, v, "castle turned " + std::to_string(int(v.rotY)));
}

}  // namespace
