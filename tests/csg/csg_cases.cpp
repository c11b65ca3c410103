/*
 * Builds the scenes that the CSG renderer tests draw, each made of three solid lists: A for kept
 * solids, B for cuts, and C for solids drawn alongside them. EdgeCases pairs small fixed scenes
 * with a view and probe points, each naming the list and index expected to show there. RandomScene
 * and SmallScene return a scene without probes. Every builder passes its scenes through
 * PaintDistinct before returning them. For one standard library, the same seed always gives the
 * same RandomScene, because every random value comes from one generator drawn in a fixed order.
 */
#include "csg_cases.h"

#include <random>

namespace orvane::csgtest {

namespace {

// A new distribution is made on each call, but the values come from the shared generator, so the
// order of calls fixes every random scene.
double Uniform(std::mt19937& rng, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

}  // namespace

Solid Slab(double z) { return Box({0, 0, z}, {6, 6, 0.2}); }

std::vector<EdgeCase> EdgeCases() {
    // Half-extents of 1.5 give a cube from -1.5 to 1.5, so probes at z 1.5 lie on its front face.
    const Solid bigA = Box({0, 0, 0}, {1.5, 1.5, 1.5});
    const View front{8, 0, 0};
    const View turned{9, 15, 20};
    std::vector<EdgeCase> cases;

    // Each probe gives a point, the list whose solid should show there and that solid's index in
    // the list; List::None with -1 marks a point where the clear colour shows.
    cases.push_back({"empty B: A and C depth-tested", {{bigA}, {}, {Slab(-4)}}, turned,
                     {{{0, 0, 1.5}, List::A, 0}, {{3, 3, -3.8}, List::C, 0}}});
    cases.push_back({"empty A: C alone, B leaves no trace",
                     {{}, {Box({0, 0, -3.9}, {1, 1, 0.5}), Box({1, 0, 0}, {0.5, 0.5, 0.5})}, {Slab(-4)}},
                     turned,
                     {{{0, 0, -3.8}, List::C, 0}}});
    // The cut's z half-extent of 2.5 is larger than the cube's 1.5, so it passes right through;
    // (1.2, 0, 1.5) lies outside the 0.6-wide hole, on A's front face.
    cases.push_back({"empty C: cut right through shows the clear colour",
                     {{bigA}, {Box({0, 0, 0}, {0.6, 0.6, 2.5})}, {}}, front,
                     {{{0, 0, 1.5}, List::None, -1}, {{1.2, 0, 1.5}, List::A, 0}}});
    cases.push_back({"empty C, turned: walls of a through cut",
                     {{bigA}, {Box({0, 0, 0}, {0.6, 0.6, 2.5})}, {}}, turned,
                     {{{0, 0, 1.5}, List::B, 0}}});
    cases.push_back({"B wholly inside A: unchanged",
                     {{bigA}, {Box({0, 0, 0}, {0.7, 0.7, 0.7})}, {Slab(-4)}}, turned,
                     {{{0, 0, 1.5}, List::A, 0}}});
    // The cut spans z 0.5 to 2.5, so the hole's floor at z 0.5 shows B, while the corner at (1.2,
    // 1.2) is untouched.
    cases.push_back({"B cuts into A's front and ends inside",
                     {{bigA}, {Box({0, 0, 1.5}, {0.7, 0.6, 1.0})}, {Slab(-4)}}, turned,
                     {{{0, 0, 0.5}, List::B, 0}, {{1.2, 1.2, 1.5}, List::A, 0}}});
    cases.push_back({"B through A with a C plane behind",
                     {{bigA}, {Box({0, 0, 0}, {0.6, 0.6, 2.5})}, {Slab(-4)}}, front,
                     {{{0, 0, -3.8}, List::C, 0}}});
    // C spans x 1.0 to 2.0 across A's face at x 1.5, and the cut spans x 0.05 to 1.45 and z 0.3 to
    // 2.9. C therefore shows inside the hole at x 1.2 and outside A at x 1.75, and the cut's floor
    // at z 0.3 shows B.
    cases.push_back({"C partly inside A, exposed by a cut",
                     {{bigA},
                      {Box({0.75, 0, 1.6}, {0.7, 0.5, 1.3})},
                      {Box({1.5, 0, 0.5}, {0.5, 0.3, 0.5})}},
                     front,
                     {{{1.2, 0, 1.0}, List::C, 0}, {{1.75, 0, 1.0}, List::C, 0}, {{0.3, 0, 0.3}, List::B, 0}}});
    // The plate spans z -4.5 to -3.5, beyond the cut's far end at z -2. Its face is expected to
    // stay unseen through the hole, yet to show as A index 1 at x 3.5, outside the cube.
    cases.push_back({"second A behind a through cut stays hidden",
                     {{bigA, Box({0, 0, -4}, {4, 4, 0.5})}, {Box({0, 0, 0}, {0.6, 0.6, 2.0})}, {}}, front,
                     {{{0, 0, -3.5}, List::None, -1}, {{3.5, 0, -3.5}, List::A, 1}}});
    // Boxes chained along the view direction, listed from the farthest.
    const Solid deepA = Box({0, 0, -2.25}, {2, 2, 3.75});
    const Solid b1 = Box({0, 0, 1.5}, {1.0, 1.0, 1.0});     // z 0.5 .. 2.5, cuts A's front
    const Solid b2 = Box({0, 0, -0.1}, {0.85, 0.85, 0.9});  // z -1.0 .. 0.8
    const Solid b3 = Box({0, 0, -1.6}, {0.7, 0.7, 0.9});    // z -2.5 .. -0.7
    const Solid b4 = Box({0, 0, -3.1}, {0.55, 0.55, 0.9});  // z -4.0 .. -2.2
    // Together b1, b2 and b3 hollow the block down to b3's far face at z -2.5, which is B index 0
    // in this ordering.
    cases.push_back({"three chained B listed farthest first: all removed", {{deepA}, {b3, b2, b1}, {}}, front,
                     {{{0, 0, -2.5}, List::B, 0}}});
    // With b4 listed first, the expected surface at z -2.5 is still b3's face, now B index 1, and
    // b4's deeper span to -4.0 is not shown.
    cases.push_back({"four chained B listed farthest first: farthest kept", {{deepA}, {b4, b3, b2, b1}, {}}, front,
                     {{{0, 0, -2.5}, List::B, 1}}});
    cases.push_back({"a prism cut (convex, not a box)",
                     {{bigA}, {Prism({0.2, -0.1, 1.2}, 1.0, 1.0, 10, {1, 1, 0})}, {Slab(-4)}}, front,
                     {{{0.2, -0.1, 0.25}, List::B, 0}}});
    for (auto& c : cases) PaintDistinct(c.scene);
    return cases;
}

Scene RandomScene(uint32_t seed) {
    std::mt19937 rng(seed);
    Scene s;
    // A ground plate spanning y -1.4 to -1.2, below every A box, which reaches down to at most y
    // -1.7.
    s.C.push_back(Box({0, -1.3, 0}, {4, 0.1, 4}));
    for (int i = 0; i < 4; ++i)
        s.A.push_back(Box({Uniform(rng, -2, 2), Uniform(rng, -0.6, 0.4), Uniform(rng, -2, 2)},
                          {Uniform(rng, 0.5, 1.3), Uniform(rng, 0.5, 1.1), Uniform(rng, 0.5, 1.3)},
                          Uniform(rng, 0, 90)));
    for (int k = 0; k < 20; ++k) {
        // The 20 cuts cycle over the four A boxes, five cuts each.
        const Solid& a = s.A[k % s.A.size()];
        Vec3 c;
        // Dividing each corner by 8 and summing gives the mean of a box's eight corners, its
        // centre; this relies on c starting at zero.
        for (const Vec3& v : a.verts) c = {c.x + v.x / 8, c.y + v.y / 8, c.z + v.z / 8};
        // The jitter is about as large as the boxes, so some cuts miss their box entirely.
        c = {c.x + Uniform(rng, -1.4, 1.4), c.y + Uniform(rng, -1.2, 1.2), c.z + Uniform(rng, -1.4, 1.4)};
        const Vec3 axis{Uniform(rng, -1, 1), Uniform(rng, -1, 1), Uniform(rng, -1, 1)};
        const double angle = Uniform(rng, 0, 180);
        // Cuts with k equal to 4, 9, 14 and 19 are prisms, four of the 20, and the rest are boxes.
        if (k % 5 == 4)
            s.B.push_back(Prism(c, Uniform(rng, 0.3, 0.8), Uniform(rng, 0.3, 0.9), angle, axis));
        else
            s.B.push_back(Box(c, {Uniform(rng, 0.15, 0.7), Uniform(rng, 0.15, 0.7), Uniform(rng, 0.15, 0.7)}, angle,
                              axis));
    }
    // This second C is drawn after all the cut values, so changing the loop moves it too.
    s.C.push_back(Box({Uniform(rng, -1.5, 1.5), Uniform(rng, -0.5, 0.5), Uniform(rng, -1.5, 1.5)},
                      {0.4, 0.6, 0.4}, Uniform(rng, 0, 90)));
    PaintDistinct(s);
    return s;
}

// Two kept boxes and two cuts; withC adds the slab behind them.
Scene SmallScene(bool withC) {
    Scene s;
    s.A = {Box({0, 0, 0}, {1.5, 1.5, 1.5}), Box({2, 0, -1}, {0.5, 0.5, 0.5})};
    s.B = {Box({0, 0, 1.5}, {0.7, 0.6, 1.0}), Box({-1, -1, 0}, {0.4, 0.4, 2.5})};
    if (withC) s.C = {Slab(-4)};
    PaintDistinct(s);
    return s;
}


}  // namespace orvane::csgtest
