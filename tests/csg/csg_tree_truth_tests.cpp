// The tree reference itself: pixels worked out by hand, agreement with the
// list reference on its scenes, its comparison, and that every test tree
// gives it something to check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "csg_tree_truth.h"
#include "csg_truth.h"
#include "gl_context.h"

using namespace orvane;
using namespace orvane::csgtest;

namespace {

constexpr int kW = 120, kH = 90;

// The shapes turned about x and the view turned back: straight down from
// z = 10 in the unturned frame, where a face at height z is at eye distance
// 10 - z at every pixel; the turn leaves rounding in the vertices, so that
// coplanar faces of different leaves are not exactly at one depth.
constexpr double kTilt = 30;
const View kTop{10, 0, 0, 0, 0, 0};
const View kTilted{10, -kTilt, 0, 0, 0, 0};
TreeShape Tilt(const TreeShape& s) { return Transformed(s, kTilt, {1, 0, 0}); }

struct Probe {
    Vec3 at;    // a point of the surface expected, away from every edge, unturned
    int leaf;   // -1: nothing
    bool back;  // the surface faces away from the eye
    double s;   // its eye distance
    bool uncapped = false;
};
struct HandCase {
    TreeCase c;
    std::vector<Probe> probes;
    std::vector<Vec3> edges;  // unturned points where what shows changes: their pixels are flagged
};

std::vector<HandCase> HandCases() {
    std::vector<HandCase> h;
    auto add = [&](std::string name, std::vector<TreeShape> shapes, CsgOp op, std::vector<Probe> probes,
                   std::vector<Vec3> edges = {}) {
        for (TreeShape& s : shapes) s = Tilt(s);
        h.push_back(
            {OneNodeCase(std::move(name), std::move(shapes), op, kTilted), std::move(probes), std::move(edges)});
    };
    // The hole shows the box below; the ring's top is at z = 1.
    add("ring of two shells over a box", {RingTree(0, 0, 0, 1, 1, 2, 32), BoxTree(-3, -3, -2, 3, 3, -1)}, CsgOp::Union,
        {{{0, 0, -1}, 1, false, 11}, {{1.5, 0.3, 1}, 0, false, 9}, {{2.8, 0, -1}, 1, false, 11}},
        {{2, 0, 1}, {3, 0.5, -1}});
    // The second box's top (z = 0.5) lies inside the first: the cut's floor
    // at z = 0.25 shows, not that face and not the first box's bottom.
    add("one leaf of two overlapping boxes, cut into the overlap",
        {Joined(BoxTree(-2, -2, -1, 2, 2, 1), BoxTree(-1, -1, -2, 1, 1, 0.5)), BoxTree(-0.5, -0.5, 0.25, 0.5, 0.5, 3)},
        CsgOp::Difference, {{{0, 0, 0.25}, 1, true, 9.75}, {{1.5, 1.5, 1}, 0, false, 9}});
    add("a cut flush with the top removes the face", {BoxTree(-2, -2, -1, 2, 2, 0), BoxTree(-1, -1, -0.5, 1, 1, 0)},
        CsgOp::Difference, {{{0, 0, -0.5}, 1, true, 10.5}, {{1.5, 1.5, 0}, 0, false, 10}},
        {{1, 0.3, 0}, {-0.2, -1, 0}});
    add("a cut touching the top from outside leaves it", {BoxTree(-2, -2, -1, 2, 2, 0), BoxTree(-1, -1, 0, 1, 1, 1)},
        CsgOp::Difference, {{{0, 0, 0}, 0, false, 10}});
    // Both tops bound the result: the lower leaf index shows.
    add("an intersection of boxes sharing their top", {BoxTree(-2, -2, -2, 2, 2, 0), BoxTree(-1, -1, -3, 1, 1, 0)},
        CsgOp::Intersection, {{{0, 0, 0}, 0, false, 10}, {{1.5, 1.5, 0}, -1, false, 0}});
    add("the eye inside a cut", {BoxTree(-2, -2, -2, 2, 2, 0), BoxTree(-1, -1, -1, 1, 1, 11)}, CsgOp::Difference,
        {{{0, 0, -1}, 1, true, 11}, {{1.5, 1.5, 0}, 0, false, 10}});
    add("the eye inside the result", {BoxTree(-3, -3, -3, 3, 3, 12), BoxTree(-5, -5, -6, 5, 5, -5)}, CsgOp::Union,
        {{{0, 0, -5}, 1, false, 15, true}});
    {
        // At the cut's floor a box also begins, but its part of the tree
        // stays empty there: the floor shows, not that box's top.
        TreeCase c;
        c.name = "a face entering a part that stays empty";
        c.view = kTilted;
        const uint32_t a = c.Leaf(Tilt(BoxTree(-2, -2, -1, 2, 2, 0))), b = c.Leaf(Tilt(BoxTree(-1, -1, -0.5, 1, 1, 3)));
        const uint32_t e = c.Leaf(Tilt(BoxTree(-0.5, -0.5, -3, 0.5, 0.5, -0.5))),
                       f = c.Leaf(Tilt(BoxTree(5, 5, -3, 6, 6, 3)));
        c.tree.root = AddTreeNode(
            c.tree, CsgOp::Union,
            {AddTreeNode(c.tree, CsgOp::Difference, {a, b}), AddTreeNode(c.tree, CsgOp::Intersection, {e, f})});
        h.push_back({std::move(c), {{{0, 0, -0.5}, 1, true, 10.5}}, {}});
    }
    {
        // 32 slabs, a cut from above down to the gap over the lowest: the
        // lowest slab's top shows, behind 64 other crossings.
        TreeCase c;
        c.name = "64 surfaces along one ray";
        c.view = kTilted;
        std::vector<uint32_t> slabs;
        for (int k = 0; k < 32; ++k) slabs.push_back(c.Leaf(Tilt(BoxTree(-2, -2, 0.1 * k, 2, 2, 0.1 * k + 0.05))));
        uint32_t u = AddTreeNode(c.tree, CsgOp::Union, {slabs[0], slabs[1]});
        for (int k = 2; k < 32; ++k) u = AddTreeNode(c.tree, CsgOp::Union, {u, slabs[k]});
        c.tree.root = AddTreeNode(c.tree, CsgOp::Difference, {u, c.Leaf(Tilt(CylinderTree(0, 0, 0.075, 5, 1, 1, 32)))});
        h.push_back({std::move(c), {{{0, 0, 0.05}, 0, false, 9.95}, {{1.5, 1.5, 3.15}, 31, false, 6.85}}, {}});
    }
    return h;
}

TEST(TreeTruth, HandWorkedPixels) {
    test::HeadlessGL gl(kW, kH);
    for (const HandCase& hc : HandCases()) {
        const TruthTree tt = CaptureTree(hc.c.tree);
        const TreeTruth t = TrueTree(kW, kH, tt, hc.c.view);
        for (const Probe& p : hc.probes) {
            int x, y;
            PixelOf(kW, kH, kTop, p.at, x, y);
            ASSERT_TRUE(x >= 0 && x < kW && y >= 0 && y < kH) << hc.c.name;
            const TreeTruthPixel& px = t.px[static_cast<size_t>(y) * kW + x];
            const std::string where = hc.c.name + ", pixel " + std::to_string(x) + ", " + std::to_string(y);
            EXPECT_FALSE(px.flagged) << where;
            EXPECT_EQ(px.uncapped, p.uncapped) << where;
            EXPECT_EQ(px.leaf, p.leaf) << where;
            EXPECT_EQ(px.back, p.back) << where;
            EXPECT_NEAR(px.depth, p.leaf < 0 ? 1.0 : WindowDepthAt(p.s), 1e-7) << where;
        }
        for (const Vec3& e : hc.edges) {
            int x, y;
            PixelOf(kW, kH, kTop, e, x, y);
            EXPECT_TRUE(t.px[static_cast<size_t>(y) * kW + x].flagged)
                << hc.c.name << ", edge pixel " << x << ", " << y;
        }
    }
}

// The list reference's scenes as the tree (A1 u ... - B1 - ...) u C1 u ...,
// its leaves the very same procedures: wherever neither reference flags a
// pixel they must show the same solid, facing and depth.
void CallProcedure(uintptr_t arg) { reinterpret_cast<ORVANEPROCEDURE>(arg)(); }

TEST(TreeTruth, AgreesWithTheListReference) {
    test::HeadlessGL gl(kW, kH);
    struct Scene {
        std::string name;
        ShapeScene s;
        View v;
    };
    std::vector<Scene> scenes;
    for (TruthCase& c : TruthCases()) scenes.push_back({c.name, std::move(c.scene), c.view});
    for (uint32_t seed : {1u, 2u, 3u})
        scenes.push_back({"grid scene " + std::to_string(seed), GridScene(seed), View{14, -55, 0, 0, 0, 70.0 * seed}});
    for (const Scene& sc : scenes) {
        const ShapeProcs p = BindShapes(sc.s);
        const TruthScene ts = Capture(p.A, p.B, p.C);
        const Truth lists = TrueCsg(kW, kH, ts, sc.v);

        CsgTree tree;
        std::vector<uint32_t> leaves[3];
        const std::vector<ORVANEPROCEDURE>* procs[3] = {&p.A, &p.B, &p.C};
        for (int l = 0; l < 3; ++l)
            for (ORVANEPROCEDURE proc : *procs[l]) {
                tree.leaves.push_back({&CallProcedure, reinterpret_cast<uintptr_t>(proc), {}});
                tree.nodes.push_back({CsgOp::Leaf, static_cast<uint32_t>(tree.leaves.size() - 1), 0});
                leaves[l].push_back(static_cast<uint32_t>(tree.nodes.size() - 1));
            }
        std::vector<uint32_t> cut{AddTreeNode(tree, CsgOp::Union, leaves[0])};
        cut.insert(cut.end(), leaves[1].begin(), leaves[1].end());
        std::vector<uint32_t> top{AddTreeNode(tree, CsgOp::Difference, cut)};
        top.insert(top.end(), leaves[2].begin(), leaves[2].end());
        tree.root = AddTreeNode(tree, CsgOp::Union, top);
        const TruthTree tt = CaptureTree(tree);
        const TreeTruth t = TrueTree(kW, kH, tt, sc.v);

        const int firstOf[4] = {0, 0, static_cast<int>(p.A.size()), static_cast<int>(p.A.size() + p.B.size())};
        int compared = 0, shown = 0, differ = 0;
        std::string first;
        for (size_t i = 0; i < t.px.size(); ++i) {
            const TruthPixel& a = lists.px[i];
            const TreeTruthPixel& b = t.px[i];
            if (a.flagged || a.uncapped || b.flagged || b.uncapped) continue;
            ++compared;
            const int leaf = a.list == List::None ? -1 : firstOf[static_cast<int>(a.list)] + a.index;
            shown += leaf >= 0;
            if (leaf == b.leaf && a.wall == b.back && std::abs(a.depth - b.depth) <= 1e-6 + b.slope / 32) continue;
            if (differ++ == 0)
                first = "pixel " + std::to_string(i % kW) + ", " + std::to_string(i / kW) + ": lists say leaf " +
                        std::to_string(leaf) + (a.wall ? " wall" : "") + " at " + std::to_string(a.depth) +
                        ", tree says " + std::to_string(b.leaf) + (b.back ? " back" : "") + " at " +
                        std::to_string(b.depth);
        }
        std::printf("  %-58s compared %5d, showing %5d, differing %d\n", sc.name.c_str(), compared, shown, differ);
        EXPECT_EQ(differ, 0) << sc.name << ": " << first;
        EXPECT_GT(shown, kW * kH / 10) << sc.name;
    }
}

// What the tests draw: every tree captures, in distinct colours, and leaves
// the reference pixels to check that it does not flag.
TEST(TreeTruth, EveryTestTreeLeavesUnflaggedPixelsToCheck) {
    test::HeadlessGL gl(kW, kH);
    std::vector<TreeCase> cases = TreeCases();
    for (uint32_t seed = 1; seed <= 6; ++seed) cases.push_back(RandomTreeCase(seed));
    for (const TreeCase& c : cases) {
        const TruthTree tt = CaptureTree(c.tree);
        ASSERT_EQ(tt.leaves.size(), c.tree.leaves.size()) << c.name;
        std::set<std::vector<int>> colours;
        for (const TruthSolid& leaf : tt.leaves) {
            EXPECT_GE(leaf.mesh.polys.size(), 4u) << c.name;
            EXPECT_GT(leaf.rgb[0] + leaf.rgb[1] + leaf.rgb[2], 0) << c.name;
            colours.insert({leaf.rgb[0], leaf.rgb[1], leaf.rgb[2]});
        }
        EXPECT_EQ(colours.size(), tt.leaves.size()) << c.name;
        const TreeTruth t = TrueTree(kW, kH, tt, c.view);
        int shown = 0, flagged = 0, uncapped = 0;
        std::set<int> leaves;
        for (const TreeTruthPixel& px : t.px) {
            flagged += px.flagged;
            uncapped += px.uncapped;
            if (!px.flagged && !px.uncapped && px.leaf >= 0) ++shown, leaves.insert(px.leaf);
        }
        std::printf("  %-62s %2zu leaves, %2zu shown; pixels shown %5d, flagged %5d, uncapped %d\n", c.name.c_str(),
                    tt.leaves.size(), leaves.size(), shown, flagged, uncapped);
        EXPECT_GT(shown, kW * kH / 50) << c.name;
        EXPECT_LT(flagged, kW * kH / 3) << c.name;
    }
}

// The comparison on an image made from the reference itself, then spoilt one
// pixel at a time.
TEST(TreeTruth, ComparisonCatchesWrongColourAndDepthOnly) {
    test::HeadlessGL gl(kW, kH);
    const TreeCase c =
        OneNodeCase("box minus a cylinder", {BoxTree(-2, -2, -1, 2, 2, 1), CylinderTree(0.5, 0, 0, 2, 1, 1, 24)},
                    CsgOp::Difference, View{9, -50, 0, 0, 0, 20});
    const TruthTree tt = CaptureTree(c.tree);
    const TreeTruth t = TrueTree(kW, kH, tt, c.view);
    Image exact;
    exact.w = kW;
    exact.h = kH;
    exact.rgba.assign(static_cast<size_t>(kW) * kH * 4, 0);
    exact.depth.assign(static_cast<size_t>(kW) * kH, 1.0f);
    size_t front = 0, wall = 0, empty = 0, flagged = 0;
    bool found[4] = {};
    for (size_t i = 0; i < t.px.size(); ++i) {
        const TreeTruthPixel& px = t.px[i];
        if (px.leaf >= 0) {
            std::copy(tt.leaves[px.leaf].rgb, tt.leaves[px.leaf].rgb + 3, &exact.rgba[i * 4]);
            exact.depth[i] = static_cast<float>(px.depth);
        }
        size_t* slot = px.flagged ? &flagged : px.leaf < 0 ? &empty : px.back ? &wall : &front;
        bool& f = found[px.flagged ? 3 : px.leaf < 0 ? 2 : px.back ? 1 : 0];
        if (!f) *slot = i, f = true;
    }
    ASSERT_TRUE(found[0] && found[1] && found[2] && found[3]);
    const uint8_t* other = tt.leaves[1 - t.px[front].leaf].rgb;

    struct Spoil {
        const char* what;
        size_t at;
        int dr, dg, db;        // added to the colour
        const uint8_t* paint;  // or this colour
        double ddepth;         // added to the depth, in units of the pixel's tolerance
        int wrongColour, wrongDepth;
    };
    const Spoil spoils[] = {
        {"nothing spoilt", front, 0, 0, 0, nullptr, 0, 0, 0},
        {"colour off by one", front, 1, -1, 1, nullptr, 0, 0, 0},
        {"colour off by two", wall, 0, 2, 0, nullptr, 0, 1, 0},
        {"the other leaf's colour", front, 0, 0, 0, other, 0, 1, 0},
        {"a face's colour on the cut's wall", wall, 0, 0, 0, tt.leaves[0].rgb, 0, 1, 0},
        {"colour where nothing shows", empty, 0, 0, 0, other, 0, 1, 0},
        {"depth within the tolerance", front, 0, 0, 0, nullptr, 0.5, 0, 0},
        {"depth beyond the tolerance", wall, 0, 0, 0, nullptr, 2, 0, 1},
        {"depth written where nothing shows", empty, 0, 0, 0, nullptr, -0.25 / 1e-6, 0, 1},
        {"anything at a flagged pixel", flagged, 0, 0, 0, other, -0.5 / 1e-6, 0, 0},
    };
    for (const Spoil& s : spoils) {
        Image img = exact;
        uint8_t* rgb = &img.rgba[s.at * 4];
        if (s.paint) std::copy(s.paint, s.paint + 3, rgb);
        rgb[0] = static_cast<uint8_t>(rgb[0] + s.dr), rgb[1] = static_cast<uint8_t>(rgb[1] + s.dg);
        rgb[2] = static_cast<uint8_t>(rgb[2] + s.db);
        img.depth[s.at] += static_cast<float>(s.ddepth * (1e-6 + t.px[s.at].slope / 32));
        const TreeComparison got = CompareTreeWithTruth(t, tt, img);
        EXPECT_EQ(got.wrongColour, s.wrongColour) << s.what;
        EXPECT_EQ(got.wrongDepth, s.wrongDepth) << s.what;
        EXPECT_EQ(got.wrong, std::max(s.wrongColour, s.wrongDepth)) << s.what;
        EXPECT_EQ(got.pixels, kW * kH) << s.what;
        EXPECT_GT(got.shown, 0) << s.what;
    }
}

}  // namespace
