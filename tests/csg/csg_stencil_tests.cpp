// The stencil CSG renderer against the CPU reference, its call sequence, and
// the state it leaves.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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

struct Probe {
    Vec3 world;  // a point whose pixel must show...
    List list;   // ...this list's solid (None: the clear colour)
    int index;
};

struct EdgeCase {
    const char* name;
    Scene scene;
    View view;
    std::vector<Probe> probes;
};

Solid Slab(double z) { return Box({0, 0, z}, {6, 6, 0.2}); }

std::vector<EdgeCase> EdgeCases() {
    const Solid bigA = Box({0, 0, 0}, {1.5, 1.5, 1.5});
    const View front{8, 0, 0};
    const View turned{9, 15, 20};
    std::vector<EdgeCase> cases;

    cases.push_back({"empty B: A and C depth-tested", {{bigA}, {}, {Slab(-4)}}, turned,
                     {{{0, 0, 1.5}, List::A, 0}, {{3, 3, -3.8}, List::C, 0}}});
    cases.push_back({"empty A: C alone, B leaves no trace",
                     {{}, {Box({0, 0, -3.9}, {1, 1, 0.5}), Box({1, 0, 0}, {0.5, 0.5, 0.5})}, {Slab(-4)}},
                     turned,
                     {{{0, 0, -3.8}, List::C, 0}}});
    cases.push_back({"empty C: cut right through shows the clear colour",
                     {{bigA}, {Box({0, 0, 0}, {0.6, 0.6, 2.5})}, {}}, front,
                     {{{0, 0, 1.5}, List::None, -1}, {{1.2, 0, 1.5}, List::A, 0}}});
    cases.push_back({"empty C, turned: walls of a through cut",
                     {{bigA}, {Box({0, 0, 0}, {0.6, 0.6, 2.5})}, {}}, turned,
                     {{{0, 0, 1.5}, List::B, 0}}});
    cases.push_back({"B wholly inside A: unchanged",
                     {{bigA}, {Box({0, 0, 0}, {0.7, 0.7, 0.7})}, {Slab(-4)}}, turned,
                     {{{0, 0, 1.5}, List::A, 0}}});
    cases.push_back({"B cuts into A's front and ends inside",
                     {{bigA}, {Box({0, 0, 1.5}, {0.7, 0.6, 1.0})}, {Slab(-4)}}, turned,
                     {{{0, 0, 0.5}, List::B, 0}, {{1.2, 1.2, 1.5}, List::A, 0}}});
    cases.push_back({"B through A with a C plane behind",
                     {{bigA}, {Box({0, 0, 0}, {0.6, 0.6, 2.5})}, {Slab(-4)}}, front,
                     {{{0, 0, -3.8}, List::C, 0}}});
    cases.push_back({"C partly inside A, exposed by a cut",
                     {{bigA},
                      {Box({0.75, 0, 1.6}, {0.7, 0.5, 1.3})},
                      {Box({1.5, 0, 0.5}, {0.5, 0.3, 0.5})}},
                     front,
                     {{{1.2, 0, 1.0}, List::C, 0}, {{1.75, 0, 1.0}, List::C, 0}, {{0.3, 0, 0.3}, List::B, 0}}});
    cases.push_back({"second A behind a through cut stays hidden",
                     {{bigA, Box({0, 0, -4}, {4, 4, 0.5})}, {Box({0, 0, 0}, {0.6, 0.6, 2.0})}, {}}, front,
                     {{{0, 0, -3.5}, List::None, -1}, {{3.5, 0, -3.5}, List::A, 1}}});
    // Boxes chained along the view direction, listed from the farthest.
    const Solid deepA = Box({0, 0, -2.25}, {2, 2, 3.75});
    const Solid b1 = Box({0, 0, 1.5}, {1.0, 1.0, 1.0});     // z 0.5 .. 2.5, cuts A's front
    const Solid b2 = Box({0, 0, -0.1}, {0.85, 0.85, 0.9});  // z -1.0 .. 0.8
    const Solid b3 = Box({0, 0, -1.6}, {0.7, 0.7, 0.9});    // z -2.5 .. -0.7
    const Solid b4 = Box({0, 0, -3.1}, {0.55, 0.55, 0.9});  // z -4.0 .. -2.2
    cases.push_back({"three chained B listed farthest first: all removed", {{deepA}, {b3, b2, b1}, {}}, front,
                     {{{0, 0, -2.5}, List::B, 0}}});
    cases.push_back({"four chained B listed farthest first: farthest kept", {{deepA}, {b4, b3, b2, b1}, {}}, front,
                     {{{0, 0, -2.5}, List::B, 1}}});
    cases.push_back({"a prism cut (convex, not a box)",
                     {{bigA}, {Prism({0.2, -0.1, 1.2}, 1.0, 1.0, 10, {1, 1, 0})}, {Slab(-4)}}, front,
                     {{{0.2, -0.1, 0.25}, List::B, 0}}});
    for (auto& c : cases) PaintDistinct(c.scene);
    return cases;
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
