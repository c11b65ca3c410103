// The renderer's fast path against its exact path: the same colour and depth
// buffers bit for bit, and the same procedure calls in the same order.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "csg_cases.h"
#include "csg_scene.h"
#include "gl_context.h"
#include "orvane/csg/csg_stencil.h"

using namespace orvane;
using namespace orvane::csgtest;

namespace {

constexpr int kW = 240, kH = 180;

// The ways a scene is drawn: flat colours, arbitrary stencil at entry, lit,
// and lit with the debug outlines.
std::vector<std::pair<const char*, RenderOptions>> Variants() {
    RenderOptions flat, scrambled, lit, debug;
    scrambled.scrambleStencil = true;
    scrambled.stencilSeed = 5;
    lit.lit = true;
    debug.lit = true;
    debug.debug = true;
    return {{"flat", flat}, {"scrambled stencil", scrambled}, {"lit", lit}, {"debug", debug}};
}

void ExpectSameBothPaths(const test::HeadlessGL& gl, const Scene& s, const View& v, const std::string& what) {
    for (auto [name, o] : Variants()) {
        o.fast = false;
        const Image exact = RenderScene(gl, s, v, o);
        o.fast = true;
        const Image fast = RenderScene(gl, s, v, o);
        EXPECT_EQ(Differences(exact, fast), 0) << what << ", " << name;
    }
}

TEST(CsgFastPath, EdgeCasesGiveTheExactImage) {
    test::HeadlessGL gl(kW, kH);
    for (const EdgeCase& c : EdgeCases()) ExpectSameBothPaths(gl, c.scene, c.view, c.name);
}

TEST(CsgFastPath, RandomScenesGiveTheExactImage) {
    test::HeadlessGL gl(kW, kH);
    const View views[] = {{10, 25, 0}, {10, 35, 70}, {11, 15, 160}, {10, 50, 250}, {10, -12, 320}};
    for (uint32_t seed : {11u, 22u, 33u, 44u})
        for (const View& v : views)
            ExpectSameBothPaths(gl, RandomScene(seed), v,
                                "seed " + std::to_string(seed) + " view " + std::to_string(int(v.rotY)));
}

Solid WithoutFace(Solid s, size_t face) {
    s.faces.erase(s.faces.begin() + static_cast<long>(face));
    return s;
}

// Scenes at the edges of what the steps see: solids cut by the far or the
// near plane (their front faces drawn where their back faces are not), open
// solids, and more steps than the stencil has tags for.
TEST(CsgFastPath, UnusualScenesGiveTheExactImage) {
    std::vector<EdgeCase> cases;
    {
        Scene s{{Box({0, 0, 0}, {4, 4, 4})}, {}, {Slab(-5)}};
        for (int i = 0; i < 6; ++i) s.B.push_back(Box({-3.0 + 1.2 * i, 0.4 * i - 1, 3.5}, {0.5, 0.7, 3.0}, 15 * i));
        cases.push_back({"solids cut by the far plane", s, {96.5, 10, 20}});
        cases.push_back({"solids cut by the near plane", s, {4.3, 0, 5}});
    }
    {
        const Solid a = Box({0, 0, 0}, {1.5, 1.5, 1.5});
        Scene s{{a},
                {WithoutFace(Box({-0.6, 0, 1.5}, {0.5, 0.5, 1.0}), 0), WithoutFace(Box({0.6, 0, 1.5}, {0.5, 0.5, 1.0}), 1),
                 WithoutFace(Box({0, 0.9, 0}, {0.4, 0.4, 2.5}), 3)},
                {Slab(-4)}};
        cases.push_back({"open cut-away solids", s, {9, 15, 20}});
    }
    {
        // 60 cuts: 180 steps, more than 128 tags.
        Scene s{{Box({0, 0, 0}, {3, 2, 1})}, {}, {Slab(-4)}};
        for (int i = 0; i < 60; ++i)
            s.B.push_back(Box({-2.7 + 0.45 * (i % 12), -1.6 + 0.8 * (i / 12), 0.6 + 0.25 * (i % 3)},
                              {0.2, 0.3, 0.5 + 0.1 * (i % 4)}, 7.0 * i, {1, 1, 1}));
        cases.push_back({"more steps than tags", s, {9, 20, -25}});
    }
    {
        // A stamp is overwritten by its own solid's next step, so tags start
        // again on a live stamp only with more than 128 cuts: here the first
        // cut's stamp still covers its hole when the 129th cut, lying wholly
        // behind that hole's floor, gets the same tag.
        Scene s{{Box({0, 0, 0}, {1.5, 1.5, 1.5})}, {Box({0, 0, 1.5}, {0.5, 0.5, 0.6})}, {Slab(-4)}};
        for (int i = 1; i < 128; ++i) s.B.push_back(Box({20 + 0.1 * i, 0, 0}, {0.02, 0.02, 0.02}));
        s.B.push_back(Box({0, 0, 0}, {0.3, 0.3, 0.4}));
        cases.push_back({"more than 128 cuts", s, {8, 5, 5}});
    }
    {
        // Cuts chained along the view: later passes still move the surface.
        Scene s{{Box({0, 0, -2.25}, {2, 2, 3.75})}, {}, {}};
        for (int i = 0; i < 5; ++i) s.B.push_back(Box({0.05 * i, 0, 1.5 - 1.45 * i}, {1.0 - 0.12 * i, 0.9, 0.9}));
        std::reverse(s.B.begin(), s.B.end());
        cases.push_back({"five chained cuts", s, {8, 5, 8}});
    }
    test::HeadlessGL gl(kW, kH);
    for (EdgeCase& c : cases) {
        PaintDistinct(c.scene);
        ExpectSameBothPaths(gl, c.scene, c.view, c.name);
    }
}

TEST(CsgFastPath, SameCallsInTheSameOrder) {
    test::HeadlessGL gl(64, 48);
    const Scene s = RandomScene(7);
    for (bool debug : {false, true}) {
        std::vector<int> calls[2];
        for (bool fast : {false, true}) {
            g_callHook = [&](int slot) { calls[fast].push_back(slot); };
            RenderOptions o;
            o.debug = debug;
            o.lit = true;
            o.fast = fast;
            RenderScene(gl, s, View{10, 25, 30}, o);
            g_callHook = nullptr;
        }
        EXPECT_EQ(calls[0].size(), s.A.size() * 3 + s.B.size() * (debug ? 10 : 7) + s.C.size() * 4);
        EXPECT_EQ(calls[0], calls[1]) << (debug ? "debug" : "plain");
    }
}

}  // namespace
