// The robust path against true CSG (the regularised set operations on the
// solids exactly as their primitives tessellate them), beside the exact and
// fast paths on the same scenes; how it is chosen; and what it leaves.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "csg_cases.h"
#include "csg_truth.h"
#include "demo/castle.h"
#include "gl_context.h"
#include "orvane/Orvane.h"

using namespace orvane;
using namespace orvane::csgtest;

namespace {

constexpr int kW = 240, kH = 180;
constexpr CsgPath kPaths[] = {CsgPath::Exact, CsgPath::Fast, CsgPath::Robust, CsgPath::Tree};

// Renders the scene through all four paths (the tree path with boxes) and
// checks the robust and tree ones: no wrong pixel the reference does not flag, and fewer flagged than
// one pixel in `flaggedShare`. Prints a row of wrong pixels per path and
// returns them.
std::array<int, 4> CheckAgainstTruth(const test::HeadlessGL& gl, const std::string& what, const ShapeProcs& p,
                                     const TruthScene& truthScene, const View& v, int flaggedShare = 12) {
    const Truth t = TrueCsg(gl.width(), gl.height(), truthScene, v);
    std::array<int, 4> wrong{};
    for (int i = 0; i < 4; ++i) {
        // The tree path as the demo calls it, with boxes (an open solid, the
        // castle's roof, needs its box: see csg_tree.h).
        const Image img = kPaths[i] == CsgPath::Tree ? RenderBounded(gl, WithBounds(p), v, CsgPath::Tree)
                                                     : RenderShapes(gl, p, v, kPaths[i]);
        const TruthComparison c = CompareWithTruth(t, truthScene, img);
        wrong[i] = c.wrong;
        if (kPaths[i] == CsgPath::Robust || kPaths[i] == CsgPath::Tree) {
            const char* path = kPaths[i] == CsgPath::Tree ? "tree" : "robust";
            EXPECT_EQ(c.wrong, 0) << what << ", " << path << " path: " << c.firstWrong;
            EXPECT_EQ(c.uncapped, 0) << what << ": the near plane inside a kept solid";
            EXPECT_LT(c.flagged, c.pixels / flaggedShare) << what;
        }
    }
    std::printf("  | %-58s | %6d | %6d | %6d | %6d |\n", what.c_str(), wrong[0], wrong[1], wrong[2], wrong[3]);
    return wrong;
}

TEST(CsgRobust, ClassicCasesAgreeWithTrueCsg) {
    test::HeadlessGL gl(kW, kH);
    std::printf("  | case | exact | fast | robust | tree |\n");
    for (const TruthCase& c : TruthCases()) {
        const ShapeProcs p = BindShapes(c.scene);
        const TruthScene ts = Capture(c.scene);
        const std::array<int, 4> wrong = CheckAgainstTruth(gl, c.name, p, ts, c.view);
        if (c.olderPathsWrong) {
            EXPECT_GT(wrong[0], 100) << c.name << ": the exact path should go wrong here";
        }
        // The case shows what it is about: the reference sees inner walls of cuts.
        if (c.walls) {
            const Truth t = TrueCsg(kW, kH, ts, c.view);
            int walls = 0;
            for (const TruthPixel& px : t.px) walls += px.wall && !px.flagged;
            EXPECT_GT(walls, 30) << c.name;
        }
    }
}

TEST(CsgRobust, GridScenesAgreeWithTrueCsg) {
    test::HeadlessGL gl(kW, kH);
    const View views[] = {{14, -55, 0, 0, 0, 30}, {14, -35, 0, 0, 0, 200}, {13, -70, 0, 0, 0, 110}};
    int coplanarWrong = 0;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        const ShapeScene s = GridScene(seed);
        const ShapeProcs p = BindShapes(s);
        const TruthScene ts = Capture(s);
        for (const View& v : views)
            coplanarWrong += CheckAgainstTruth(
                gl, "grid seed " + std::to_string(seed) + " turned " + std::to_string(int(v.rotZ)), p, ts, v)[0];
    }
    // The grid makes shared faces common: the exact path goes wrong on them.
    EXPECT_GT(coplanarWrong, 1000);
}

// More steps in one layer than the stencil has tags (255): 140 cuts, the
// first lying under the last, so a second round is needed.
TEST(CsgRobust, MoreStepsThanTagsAgreeWithTrueCsg) {
    test::HeadlessGL gl(kW, kH);
    ShapeScene s{{BoxShape(-4, -4, -2, 4, 4, 0)}, {BoxShape(-0.75, -0.75, -1.5, 0.75, 0.75, -0.25)}, {}};
    for (int i = 0; i < 138; ++i) {
        const double x = -3.75 + 0.5 * (i % 14), y = -3.75 + 0.75 * (i / 14);
        s.B.push_back(BoxShape(x, y, -0.5 - 0.25 * (i % 3), x + 0.25, y + 0.5, 0));
    }
    s.B.push_back(BoxShape(-0.5, -0.5, -0.5, 0.5, 0.5, 0.5));  // over the first, flush into it
    PaintDistinct(s);
    const ShapeProcs p = BindShapes(s);
    const TruthScene ts = Capture(s);
    for (const View& v : {View{9, -50, 0, 0, 0, 20}, View{8, -20, 0, 0, 0, 75}})
        CheckAgainstTruth(gl, "140 cuts, turned " + std::to_string(int(v.rotZ)), p, ts, v, 5);  // many edges
}

// The demo's castle (its own procedures, lists and colours; untextured and
// unlit) from seven views.
TEST(CsgRobust, CastleFromSevenViewsAgreesWithTrueCsg) {
    using namespace csgdemo;
    const ORVANEPROCEDURE A[] = {MUROENST, TORREEST, TORRETETTO};
    const ORVANEPROCEDURE B[] = {MUROINT1,   MUROINT2,   TORREINT,   MERLI1,         MERLI2,         MERLI3,   MERLI4,
                                 MERLI5,     MERLI6,     MERLI7,     MERLI1_,        MERLI2_,        MERLI3_,  MERLI4_,
                                 MERLI5_,    MERLI6_,    MERLI7_,    FINESTRE1,      FINESTRE2,      FINESTRE3,
                                 FINESTRE1_, FINESTRE3_, TORREFINESTRE1, TORREFINESTRE2, INGRESSO};
    const ORVANEPROCEDURE C[] = {TERRENO};
    const ShapeProcs p{{std::begin(A), std::end(A)}, {std::begin(B), std::end(B)}, {std::begin(C), std::end(C)}};
    test::HeadlessGL gl(400, 300);
    const TruthScene ts = Capture(p.A, p.B, p.C);
    const View views[] = {{40, 25, 0, 0, -3},   {40, 25, 60, 0, -3},  {38, 35, 135, 0, -4}, {42, 15, 200, 0, -3},
                          {36, 45, 250, -2, -4}, {40, 10, 300, 0, -4}, {30, 60, 20, 0, -2}};
    int exactWrong = 0;
    for (const View& v : views)
        exactWrong += CheckAgainstTruth(gl, "castle turned " + std::to_string(int(v.rotY)) + ", tilted " +
                                                std::to_string(int(v.rotX)),
                                        p, ts, v)[0];
    // The exact path misses the tower seen through crenels and windows.
    EXPECT_GT(exactWrong, 0);
}

// The switch and the span API choose the same path; the switch takes
// precedence over ENABLEFASTCSG; the pointer form follows the switch.
TEST(CsgRobust, SwitchAndSpanChoiceAgree) {
    EXPECT_FALSE(ENABLEROBUSTCSG) << "off by default";
    test::HeadlessGL gl(kW, kH);
    const TruthCase c = TruthCases()[1];  // the flush cut: the paths differ
    const ShapeProcs p = BindShapes(c.scene);
    const Image want = RenderShapes(gl, p, c.view, CsgPath::Robust);
    ASSERT_NE(want.rgba, RenderShapes(gl, p, c.view, CsgPath::Exact).rgba);
    ASSERT_NE(want.rgba, RenderShapes(gl, p, c.view, CsgPath::Fast).rgba);
    const bool wasFast = ENABLEFASTCSG;
    for (Entry entry : {Entry::SwitchesSpan, Entry::SwitchesPointer})
        for (bool fast : {false, true}) {
            ENABLEROBUSTCSG = true;
            ENABLEFASTCSG = fast;
            const Image got = RenderShapes(gl, p, c.view, CsgPath::Exact, entry);
            ENABLEROBUSTCSG = false;
            EXPECT_TRUE(got.rgba == want.rgba && got.depth == want.depth)
                << "pointer form " << (entry == Entry::SwitchesPointer) << ", fast " << fast;
            // Off, the switches give the path ENABLEFASTCSG names.
            EXPECT_TRUE(RenderShapes(gl, p, c.view, CsgPath::Robust, entry).rgba ==
                        RenderShapes(gl, p, c.view, fast ? CsgPath::Fast : CsgPath::Exact).rgba);
        }
    ENABLEFASTCSG = wasFast;
}

// The frame's stencil carries the robust path's marks: whatever it holds at
// entry, the buffers come out the same, lit or not, through either form.
TEST(CsgRobust, StencilAtEntryDoesNotMatter) {
    test::HeadlessGL gl(kW, kH);
    for (const EdgeCase& c : EdgeCases()) {
        for (bool lit : {false, true}) {
            RenderOptions o;
            o.robust = true;
            o.lit = lit;
            const Image want = RenderScene(gl, c.scene, c.view, o);
            o.scrambleStencil = true;
            o.stencilSeed = 9;
            o.pointerForm = true;
            const Image got = RenderScene(gl, c.scene, c.view, o);
            EXPECT_TRUE(got.rgba == want.rgba && got.depth == want.depth) << c.name << (lit ? ", lit" : "");
        }
    }
}

}  // namespace
