// The renderer's bounds-aware form against its exact path: the same colour
// and depth buffers bit for bit, whatever the boxes' place on screen; calls
// left out only for solids out of view and passes that would change nothing;
// the robust path with boxes against itself without them; and the screen
// rectangles the boxes project to.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "csg_cases.h"
#include "csg_scene.h"
#include "csg_truth.h"
#include "demo/castle.h"
#include "gl_context.h"
#include "orvane/csg/csg_bounds.h"
#include "orvane/csg/csg_stencil.h"

using namespace orvane;
using namespace orvane::csgtest;

namespace {

constexpr int kW = 240, kH = 180;

// The smallest axis-aligned box round the solid, grown by `pad` on every side.
CSGBOX BoxOf(const Solid& s, double pad) {
    CSGBOX b{1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
    for (const Vec3& v : s.verts) {
        b.X0 = std::min(b.X0, float(v.x)), b.Y0 = std::min(b.Y0, float(v.y)), b.Z0 = std::min(b.Z0, float(v.z));
        b.X1 = std::max(b.X1, float(v.x)), b.Y1 = std::max(b.Y1, float(v.y)), b.Z1 = std::max(b.Z1, float(v.z));
    }
    const float p = static_cast<float>(pad);
    return {b.X0 - p, b.Y0 - p, b.Z0 - p, b.X1 + p, b.Y1 + p, b.Z1 + p};
}

// A renderer that hands the scene's procedures over with their boxes.
Renderer Bounded(const Scene& s, double pad) {
    return [&s, pad](std::span<const ORVANEPROCEDURE> A, std::span<const ORVANEPROCEDURE> B,
                     std::span<const ORVANEPROCEDURE> C, bool) {
        auto pair = [pad](std::span<const ORVANEPROCEDURE> procs, const std::vector<Solid>& solids) {
            std::vector<CSGSOLID> out;
            for (size_t i = 0; i < procs.size(); ++i) out.push_back({procs[i], BoxOf(solids[i], pad)});
            return out;
        };
        const auto a = pair(A, s.A), b = pair(B, s.B), c = pair(C, s.C);
        COMPILECSG(std::span<const CSGSOLID>(a), std::span<const CSGSOLID>(b), std::span<const CSGSOLID>(c));
    };
}

std::vector<std::pair<const char*, RenderOptions>> Variants() {
    RenderOptions flat, scrambled, lit, debug;
    scrambled.scrambleStencil = true;
    scrambled.stencilSeed = 9;
    lit.lit = true;
    debug.lit = true;
    debug.debug = true;
    return {{"flat", flat}, {"scrambled stencil", scrambled}, {"lit", lit}, {"debug", debug}};
}

void ExpectExactImage(const test::HeadlessGL& gl, const Scene& s, const View& v, const std::string& what,
                      double pad = 0) {
    for (auto [name, o] : Variants()) {
        o.fast = false;
        const Image exact = RenderScene(gl, s, v, o);
        o.fast = true;
        const Image bounded = RenderScene(gl, s, v, o, Bounded(s, pad));
        EXPECT_EQ(Differences(exact, bounded), 0) << what << ", " << name << ", boxes grown by " << pad;
    }
}

// The robust path with boxes against itself without them, flat and lit.
void ExpectRobustImage(const test::HeadlessGL& gl, const Scene& s, const View& v, const std::string& what) {
    RenderOptions flat, lit;
    lit.lit = true;
    for (RenderOptions o : {flat, lit}) {
        o.robust = true;
        const Image unbounded = RenderScene(gl, s, v, o);
        EXPECT_EQ(Differences(unbounded, RenderScene(gl, s, v, o, Bounded(s, 0))), 0)
            << what << ", robust" << (o.lit ? ", lit" : "");
    }
}

// World position of a point given in the eye's frame (x right, y up, z
// towards the viewer), for View's camera without a sideways shift.
Vec3 FromEye(const View& v, Vec3 e) {
    const double a = v.rotX * std::numbers::pi / 180, b = v.rotY * std::numbers::pi / 180;
    e.z += v.dist;
    // Undo Rx(a), then Ry(b).
    const Vec3 r{e.x, std::cos(a) * e.y + std::sin(a) * e.z, -std::sin(a) * e.y + std::cos(a) * e.z};
    return {std::cos(b) * r.x - std::sin(b) * r.z, r.y, std::sin(b) * r.x + std::cos(b) * r.z};
}

// A random scene with solids placed round the eye: one holding the eye (it
// covers the whole window), ones crossing the near plane, one behind the eye,
// ones off to the sides.
Scene AroundTheEye(uint32_t seed, const View& v) {
    Scene s = RandomScene(seed);
    std::mt19937 rng(seed * 7 + 1);
    auto u = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto at = [&](Vec3 e) { return FromEye(v, e); };
    s.B.push_back(Box(at({u(-0.2, 0.2), u(-0.2, 0.2), 0}), {u(0.5, 1), u(0.5, 1), u(0.5, 1)}, u(0, 90), {1, 2, 3}));
    s.B.push_back(Box(at({u(0.3, 0.6), u(-0.3, 0.3), -0.1}), {0.2, 0.25, 0.4}, u(0, 60)));
    s.A.push_back(Box(at({u(-0.7, -0.4), u(-0.4, -0.2), -0.2}), {0.15, 0.2, 0.3}, u(0, 60)));
    s.B.push_back(Box(at({0, 0, u(2, 4)}), {1, 1, 1}));
    s.B.push_back(Box(at({u(25, 40), 0, -v.dist}), {1, 2, 1}));
    s.A.push_back(Box(at({0, u(-40, -25), -v.dist}), {1, 1, 1}));
    s.C.push_back(Box(at({u(-40, -25), u(25, 40), -v.dist}), {1, 1, 1}));
    PaintDistinct(s);
    return s;
}

TEST(CsgBounds, EdgeCasesGiveTheExactImage) {
    test::HeadlessGL gl(kW, kH);
    for (const EdgeCase& c : EdgeCases()) {
        ExpectExactImage(gl, c.scene, c.view, c.name);
        ExpectExactImage(gl, c.scene, c.view, c.name, 0.7);
    }
}

TEST(CsgBounds, RandomScenesGiveTheExactImage) {
    test::HeadlessGL gl(kW, kH);
    const View views[] = {{10, 25, 0}, {10, 35, 70}, {11, 15, 160}, {10, 50, 250}, {10, -12, 320}, {3, 20, 40}};
    for (uint32_t seed : {11u, 22u, 33u, 44u})
        for (const View& v : views)
            ExpectExactImage(gl, RandomScene(seed), v,
                             "seed " + std::to_string(seed) + " view " + std::to_string(int(v.rotY)),
                             seed == 22 ? 0.3 : 0);
}

TEST(CsgBounds, SolidsRoundTheEyeGiveTheExactImage) {
    test::HeadlessGL gl(kW, kH);
    const View views[] = {{6, 10, 30}, {4, -20, 200}, {7, 40, 300}};
    for (uint32_t seed : {5u, 6u, 7u})
        for (const View& v : views)
            ExpectExactImage(gl, AroundTheEye(seed, v), v,
                             "seed " + std::to_string(seed) + " view " + std::to_string(int(v.rotY)));
}

// Boxes that reach from a kept solid to behind the eye, lie round the near
// plane, off screen, behind the eye or beyond the far plane, or cover the
// whole window, on the fast and the robust path (whose steps clamp depth, so
// beyond the far plane is not out of view there).
TEST(CsgBounds, BoxesAtTheEdgesOfTheView) {
    test::HeadlessGL gl(kW, kH);
    const View v{6, 10, 15};
    Scene s{{Box({0, 0, 0}, {2, 2, 2}), Box({0, 0, -30}, {40, 40, 1})}, {}, {Slab(-40)}};
    s.B.push_back(Box({0.5, 0, 4}, {0.6, 0.6, 3.0}));     // from inside the kept box to behind the eye
    s.B.push_back(Box({0, 0, 5.95}, {0.3, 0.3, 0.2}));    // round the near plane on the axis
    s.B.push_back(Box({30, 0, 0}, {1, 1, 1}));            // off screen to the right
    s.B.push_back(Box({0, 0, 20}, {1, 1, 1}));            // behind the eye
    s.B.push_back(Box({0, 0, -200}, {5, 5, 5}));          // beyond the far plane
    s.B.push_back(Box({0, 0, -28}, {60, 60, 1.5}));       // covers the window, cuts the back wall
    s.B.push_back(Box({-1.2, 0.8, 1.5}, {0.5, 0.5, 1}));  // an ordinary cut
    PaintDistinct(s);
    ExpectExactImage(gl, s, v, "edges of the view");
    ExpectRobustImage(gl, s, v, "edges of the view");
}

// Scenes where the stencil's tags are reused: rectangles of steps with the
// same tag overlap, so stale stamps must be cleared where they meet; the
// only C solid out of view, which leaves the cull mode the debug outlines use;
// and a cut whose far wall lies on the uncut slab's face beside the kept
// solid, where the two faces tie.
TEST(CsgBounds, ReusedTagsSkippedSolidsAndFlushFacesGiveTheExactImage) {
    std::vector<EdgeCase> cases;
    {
        Scene s{{Box({0, 0, 0}, {3, 2, 1})}, {}, {Slab(-4)}};
        for (int i = 0; i < 60; ++i)
            s.B.push_back(Box({-2.7 + 0.45 * (i % 12), -1.6 + 0.8 * (i / 12), 0.6 + 0.25 * (i % 3)},
                              {0.2, 0.3, 0.5 + 0.1 * (i % 4)}, 7.0 * i));
        cases.push_back({"180 steps over one wall", s, {9, 20, -25}});
    }
    {
        // The first cut's tag comes back at the 129th, which lies in the
        // first cut's rectangle, wholly behind the floor of its hole.
        Scene s{{Box({0, 0, 0}, {1.5, 1.5, 1.5})}, {Box({0, 0, 1.5}, {0.5, 0.5, 0.6})}, {Slab(-4)}};
        for (int i = 1; i < 128; ++i) s.B.push_back(Box({0.6 + 0.004 * i, 0.8, -1.2}, {0.05, 0.05, 0.05}));
        s.B.push_back(Box({0, 0, 0}, {0.3, 0.3, 0.4}));
        cases.push_back({"a tag reused over a live stamp", s, {8, 5, 5}});
    }
    {
        Scene s{{Box({0, 0, 0}, {1.5, 1.5, 1.5})}, {Box({0, 0, 1.5}, {0.5, 0.5, 0.6})}, {Box({0, 50, 0}, {1, 1, 1})}};
        cases.push_back({"the only C out of view", s, {8, 15, 20}});
    }
    {
        Scene s{{Box({0, 0, 0}, {1.5, 1.5, 1.5})}, {Box({0.9, 0.9, -1.3}, {1.2, 1.2, 2.5})}, {Slab(-4)}};
        ASSERT_EQ(s.B[0].verts[0].z, s.C[0].verts[4].z) << "the cut's far wall and the slab's face";
        cases.push_back({"a cut's far wall on the slab's face", s, {9, 30, 35}});
        cases.push_back({"a cut's far wall on the slab's face, turned", s, {9, -25, 140}});
    }
    test::HeadlessGL gl(kW, kH);
    for (EdgeCase& c : cases) {
        PaintDistinct(c.scene);
        ExpectExactImage(gl, c.scene, c.view, c.name);
    }
}

// C's colour from the frame's start shows where the depth ends on a kept
// solid's back face (here inside a box left open towards the eye, away from
// any cut), under blending everywhere C is drawn again, and without depth
// writes wherever C is.
TEST(CsgBounds, ColourOfCSeenThroughOpenSolidsBlendedOrUnwrittenIsTheExactOne) {
    Solid open = Box({-1.4, 0, 0}, {0.8, 0.8, 0.8});
    std::erase_if(open.faces, [&](const std::vector<int>& f) {
        return std::all_of(f.begin(), f.end(), [&](int i) { return open.verts[i].z > 0.7; });
    });
    ASSERT_EQ(open.faces.size(), 5u);
    Scene s{{open, Box({1.4, 0, 0}, {0.8, 0.8, 0.8})}, {Box({1.4, 0, 0.8}, {0.3, 0.3, 0.4})}, {Slab(-4)}};
    PaintDistinct(s);
    const View v{8, 10, 12};
    test::HeadlessGL gl(kW, kH);
    ExpectExactImage(gl, s, v, "an open kept solid");

    auto blended = [](Renderer inner) -> Renderer {
        return [inner](std::span<const ORVANEPROCEDURE> A, std::span<const ORVANEPROCEDURE> B,
                       std::span<const ORVANEPROCEDURE> C, bool pointerForm) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            inner(A, B, C, pointerForm);
            glDisable(GL_BLEND);
        };
    };
    RenderOptions o;
    const Image exact = RenderScene(gl, s, v, o, blended(DefaultRenderer));
    o.fast = true;
    EXPECT_EQ(Differences(exact, RenderScene(gl, s, v, o, blended(Bounded(s, 0)))), 0) << "blending";

    // Without depth writes at the call, the first colour of C is what lasts.
    auto unwritten = [](Renderer inner) -> Renderer {
        return [inner](std::span<const ORVANEPROCEDURE> A, std::span<const ORVANEPROCEDURE> B,
                       std::span<const ORVANEPROCEDURE> C, bool pointerForm) {
            glDepthMask(GL_FALSE);
            inner(A, B, C, pointerForm);
            glDepthMask(GL_TRUE);
        };
    };
    Scene uncut = s;
    uncut.B.clear();
    for (const Scene* scene : {&s, &uncut}) {
        o.fast = false;
        const Image exactUnwritten = RenderScene(gl, *scene, v, o, unwritten(DefaultRenderer));
        o.fast = true;
        EXPECT_EQ(Differences(exactUnwritten, RenderScene(gl, *scene, v, o, unwritten(Bounded(*scene, 0)))), 0)
            << "depth writes off, " << scene->B.size() << " cuts";
    }
}

// Calls per slot when one scene is drawn.
std::map<int, int> CountCalls(const test::HeadlessGL& gl, const Scene& s, const View& v, bool fast, bool debug,
                              bool robust = false) {
    std::map<int, int> calls;
    g_callHook = [&](int slot) { ++calls[slot]; };
    RenderOptions o;
    o.fast = fast;
    o.robust = robust;
    o.debug = debug;
    RenderScene(gl, s, v, o, Bounded(s, 0));
    g_callHook = nullptr;
    return calls;
}

TEST(CsgBounds, CallsAreLeftOutOnlyOnTheBoundsAwarePath) {
    test::HeadlessGL gl(64, 48);
    const View v{8, 0, 0};
    // A: one in view, one far to the left. B: a cut into the first, one off
    // screen, one behind the eye. C: the slab behind.
    Scene s{{Box({0, 0, 0}, {1.5, 1.5, 1.5}), Box({-40, 0, 0}, {1, 1, 1})},
            {Box({0, 0, 1.5}, {0.6, 0.6, 0.8}), Box({0, 30, 0}, {1, 1, 1}), Box({0, 0, 12}, {1, 1, 1})},
            {Slab(-4)}};
    PaintDistinct(s);
    struct Case {
        bool fast, debug, robust;
        std::vector<int> want;  // calls per slot: A0 A1 B0 B1 B2 C0
    };
    const Case cases[] = {
        // The exact path calls everything; the boxes change nothing there.
        {false, false, false, {3, 3, 7, 7, 7, 4}},
        {false, true, false, {3, 3, 10, 10, 10, 4}},
        // Bounds: solids out of view are never called; nothing but the one
        // cut itself moves the surface where it lies, so it is done once.
        {true, false, false, {3, 0, 3, 0, 0, 4}},
        // The outlines are drawn for every cut, in view or not.
        {true, true, false, {3, 0, 6, 3, 3, 4}},
        // Robust, through the switches: the kept solid out of view has no
        // layer; the cut's one step (two calls) moves the surface, nothing is
        // left owing, and its far wall is drawn; C is drawn once, over the layer.
        {true, false, true, {3, 0, 3, 0, 0, 1}},
        {true, true, true, {3, 0, 6, 3, 3, 1}},
    };
    for (const Case& c : cases) {
        const auto calls = CountCalls(gl, s, v, c.fast, c.debug, c.robust);
        std::vector<int> got;
        for (int slot = 0; slot < 6; ++slot) got.push_back(calls.count(slot) ? calls.at(slot) : 0);
        EXPECT_EQ(got, c.want) << (c.robust ? "robust" : c.fast ? "bounds" : "exact") << (c.debug ? ", debug" : "");
    }
}

TEST(CsgBounds, ChainedCutsTakeEveryPassTheyNeed) {
    // Three cuts chained along the view, listed farthest first (b3, b2, b1):
    // b1 moves the surface in the first pass, b2 in the second, b3 in the
    // third. A step is done again only after a step whose box meets its own
    // moved the surface, or may have (a step earlier in the same pass, whose
    // query is not waited for): b2 (meeting both) in every pass, b3 (meeting
    // only b2) in the first and third, b1 (meeting only b2) in every pass, the
    // third after b2's step of that pass. A fourth cut, at a corner away from
    // them, is done once.
    const EdgeCase* chain = nullptr;
    const auto cases = EdgeCases();
    for (const EdgeCase& c : cases)
        if (std::string(c.name).rfind("three chained", 0) == 0) chain = &c;
    ASSERT_NE(chain, nullptr);
    Scene s = chain->scene;
    s.B.push_back(Box({1.7, 1.7, 1.55}, {0.2, 0.2, 0.25}));
    PaintDistinct(s);
    test::HeadlessGL gl(kW, kH);
    const auto calls = CountCalls(gl, s, chain->view, true, false);
    EXPECT_EQ(calls.at(1), 5) << "b3";
    EXPECT_EQ(calls.at(2), 7) << "b2";
    EXPECT_EQ(calls.at(3), 7) << "b1";
    EXPECT_EQ(calls.at(4), 3) << "the cut at the corner";
    ExpectExactImage(gl, s, chain->view, "three chained cuts and one at a corner");
}

// A hidden cut (listed first) is reached in two far-apart places by two
// cuts that end inside it: it is done again in each place, as two pieces,
// not over the rectangle round both.
TEST(CsgBounds, AStepOwedInTwoPlacesIsDoneInBoth) {
    Scene s{{Box({0, 0, 0}, {3, 1.5, 1})},
            {Box({0, 0, 0}, {2.8, 1.2, 0.3}), Box({-2.2, -0.8, 0.7}, {0.3, 0.3, 0.6}),
             Box({2.2, 0.8, 0.7}, {0.3, 0.3, 0.6})},
            {Slab(-4)}};
    PaintDistinct(s);
    const View v{8, 0, 0};
    test::HeadlessGL gl(kW, kH);
    const auto calls = CountCalls(gl, s, v, true, false);
    EXPECT_EQ(calls.at(1), 7) << "the hidden cut: once, twice again, and its wall";
    EXPECT_EQ(calls.at(2), 5) << "a cut reaching it: once, again after the hidden one moved, and its wall";
    ExpectExactImage(gl, s, v, "a hidden cut owed in two places");
}

// The stage hook sees the bounds-aware path's second pass (8) only when a
// step is owed one, between the subtraction (3) and the clipping (4).
std::vector<int> g_stages;
TEST(CsgBounds, StageHookMarksTheStepsDoneAgain) {
    const auto cases = EdgeCases();
    const auto chain = std::find_if(cases.begin(), cases.end(), [](const EdgeCase& c) {
        return std::string(c.name).rfind("three chained", 0) == 0;
    });
    ASSERT_NE(chain, cases.end());
    Scene chained = chain->scene;
    PaintDistinct(chained);
    Scene single{{Box({0, 0, 0}, {1.5, 1.5, 1.5})}, {Box({0, 0, 1.5}, {0.6, 0.6, 0.8})}, {Slab(-4)}};
    PaintDistinct(single);
    struct Case {
        const char* name;
        const Scene& scene;
        View view;
        bool fast;
        std::vector<int> want;
    };
    const Case table[] = {
        {"chained, exact", chained, chain->view, false, {0, 1, 2, 3, 4, 5, 7}},
        {"chained, bounds", chained, chain->view, true, {0, 1, 2, 3, 8, 4, 5, 7}},
        {"one cut, bounds", single, {8, 0, 0}, true, {0, 1, 2, 3, 4, 5, 7}},
    };
    test::HeadlessGL gl(kW, kH);
    for (const Case& c : table) {
        g_stages.clear();
        CSGSTAGEHOOK = [](int32_t stage) { g_stages.push_back(stage); };
        RenderOptions o;
        o.fast = c.fast;
        RenderScene(gl, c.scene, c.view, o, Bounded(c.scene, 0));
        CSGSTAGEHOOK = nullptr;
        EXPECT_EQ(g_stages, c.want) << c.name;
    }
}

// The robust path with boxes gives its own image without them, over its
// reference scenes (the classic cases, grid scenes) and the castle, through
// the path form and through the switches with ENABLEROBUSTCSG on; among them
// cases where the fast path's image differs, so the boxes cannot have sent
// the frame down the fast path.
TEST(CsgBounds, RobustPathWithBoxesGivesItsOwnImage) {
    test::HeadlessGL gl(kW, kH);
    int unlikeFast = 0;
    auto check = [&](const ShapeProcs& p, const View& v, const std::string& what) {
        const BoundedProcs b = WithBounds(p);
        const Image robust = RenderShapes(gl, p, v, CsgPath::Robust);
        unlikeFast += Differences(robust, RenderShapes(gl, p, v, CsgPath::Fast)) != 0;
        EXPECT_EQ(Differences(robust, RenderBounded(gl, b, v, CsgPath::Robust)), 0) << what;
        const bool was = ENABLEROBUSTCSG;
        ENABLEROBUSTCSG = true;
        EXPECT_EQ(Differences(robust, RenderBounded(gl, b, v, CsgPath::Exact, Entry::SwitchesSpan)), 0)
            << what << ", through the switches";
        ENABLEROBUSTCSG = was;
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
    EXPECT_GE(unlikeFast, 3);
}

TEST(CsgBounds, ScreenRectangles) {
    // A 200 x 100 viewport at (10, 20), 90 degrees of vertical field, near 1, far 10.
    csgbounds::Camera cam{};
    const double aspect = 2, n = 1, f = 10;
    double p[16] = {};
    p[0] = 1 / aspect, p[5] = 1, p[10] = -(f + n) / (f - n), p[11] = -1, p[14] = -2 * f * n / (f - n);
    std::copy(p, p + 16, cam.m);
    const int vp[4] = {10, 20, 200, 100};
    std::copy(vp, vp + 4, cam.viewport);
    const csgbounds::PixelRect whole{10, 20, 210, 120};
    struct Case {
        const char* name;
        CSGBOX box;
        bool depthClip;
        csgbounds::PixelRect want;
    };
    // At distance 5 the view spans x -10..10, y -5..5: 10 pixels per unit,
    // pixel x 110 + 10 x, y 70 + 10 y; each rectangle has a pixel of margin.
    const Case cases[] = {
        {"in view", {-1, -1, -6, 2, 0.5f, -5}, true, {99, 59, 132, 77}},
        {"behind the eye", {-1, -1, 0.5f, 1, 1, 3}, true, {}},
        {"beyond the far plane", {-1, -1, -30, 1, 1, -10.5f}, true, {}},
        {"beyond the far plane, depth clamped", {-1, -1, -30, 1, 1, -10.5f}, false, {104, 64, 116, 76}},
        {"off to the right", {10.5f, -1, -5.2f, 12, 1, -5}, true, {}},
        {"holding the eye", {-3, -3, -3, 3, 3, 3}, true, whole},
        // Only its part between distance 1 (the near plane) and 2 is drawn:
        // x from 0.5 at distance 2 to 1 at distance 1, y within 0.25 at distance 1.
        {"crossing the near plane", {0.5f, -0.25f, -2, 1, 0.25f, 1}, true, {121, 56, 162, 84}},
        // Clamping keeps what lies between the eye and the near plane, which
        // spreads to the top, bottom and right edges of the view.
        {"crossing the near plane, depth clamped", {0.5f, -0.25f, -2, 1, 0.25f, 1}, false, {121, 20, 210, 120}},
        {"larger than the view", {-100, -100, -8, 100, 100, -2}, true, whole},
    };
    for (const Case& c : cases) {
        cam.depthClip = c.depthClip;
        const csgbounds::PixelRect r = csgbounds::ScreenRect(cam, c.box);
        if (c.want.Empty()) {
            EXPECT_TRUE(r.Empty()) << c.name << ": " << r.x0 << "," << r.y0 << " .. " << r.x1 << "," << r.y1;
        } else {
            EXPECT_EQ(std::vector<int>({r.x0, r.y0, r.x1, r.y1}),
                      std::vector<int>({c.want.x0, c.want.y0, c.want.x1, c.want.y1}))
                << c.name;
        }
    }
}

}  // namespace
