// The tree path: the lists' expression through it against true CSG on the
// robust path's reference scenes, and trees of concave, self-overlapping and
// many-shelled leaves against the tree reference.
#include <cstring>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "csg_tree_truth.h"
#include "csg_truth.h"
#include "gl_context.h"
#include "orvane/Orvane.h"

using namespace orvane;
using namespace orvane::csgtest;

namespace {

constexpr int kW = 240, kH = 180;

TEST(CsgTree, ListsAgreeWithTrueCsgOnTheReferenceScenes) {
    test::HeadlessGL gl(kW, kH);
    for (const TruthCase& c : TruthCases()) {
        const ShapeProcs p = BindShapes(c.scene);
        const TruthScene ts = Capture(c.scene);
        const Truth t = TrueCsg(kW, kH, ts, c.view);
        const Image img = RenderShapes(gl, p, c.view, CsgPath::Tree);
        const TruthComparison got = CompareWithTruth(t, ts, img);
        std::printf("  | %-58s | %6d wrong (colour %d, depth %d) | flagged %5d of %d\n", c.name.c_str(), got.wrong,
                    got.wrongColour, got.wrongDepth, got.flagged, got.pixels);
        EXPECT_EQ(got.wrong, 0) << c.name << ": " << got.firstWrong;
    }
}

// The case's tree as one part of a larger model whose other parts lie
// out of view: sixteen blocks, each with a cut of its own, 32 counters
// that no pixel meets. The tree then has more counters than the resolve pass
// has slots, however far its room grows for what a pixel meets, and takes
// the pass that finds each crossing's slot and starts the windings at the
// near plane its own way. The case's leaves keep their indices (the others
// come after them), and with them its reference.
struct LargerModel {
    std::vector<TreeShape> parts;
    CsgTree tree;
};
constexpr int kHiddenCounters = 32;

std::unique_ptr<LargerModel> InLargerModel(const CsgTree& tree, const View& v) {
    auto m = std::make_unique<LargerModel>();
    m->tree = tree;
    // World from eye space: EyeOf is R p + t, so p = R^T (q - t).
    const Vec3 t = EyeOf(v, {0, 0, 0});
    const Vec3 axes[3] = {EyeOf(v, {1, 0, 0}), EyeOf(v, {0, 1, 0}), EyeOf(v, {0, 0, 1})};
    auto world = [&](Vec3 q) {
        const Vec3 d{q.x - t.x, q.y - t.y, q.z - t.z};
        double w[3];
        for (int j = 0; j < 3; ++j)
            w[j] = (axes[j].x - t.x) * d.x + (axes[j].y - t.y) * d.y + (axes[j].z - t.z) * d.z;
        return Vec3{w[0], w[1], w[2]};
    };
    m->parts.reserve(kHiddenCounters);
    for (int k = 0; k < kHiddenCounters / 2; ++k) {
        // Far to the right of the window (its half-width is 0.56 times the
        // depth), as deep as the point looked at.
        const Vec3 p = world({40.0 + 0.6 * v.dist + 2 * (k % 4), 2.0 * (k / 4) - 3, -v.dist});
        m->parts.push_back(BoxTree(p.x - 0.5, p.y - 0.5, p.z - 0.5, p.x + 0.5, p.y + 0.5, p.z + 0.5));
        m->parts.push_back(BoxTree(p.x - 0.25, p.y - 0.25, p.z, p.x + 0.25, p.y + 0.25, p.z + 1));
    }
    std::vector<uint32_t> top{tree.root};
    for (size_t k = 0; k < m->parts.size(); k += 2) {
        const uint32_t block = AddShapeLeaf(m->tree, m->parts[k]), cut = AddShapeLeaf(m->tree, m->parts[k + 1]);
        top.push_back(AddTreeNode(m->tree, CsgOp::Difference, {block, cut}));
    }
    m->tree.root = AddTreeNode(m->tree, CsgOp::Union, top);
    return m;
}

// Trees of concave, many-shelled and self-overlapping leaves, nested
// operations, shared faces, the eye inside, 64 surfaces on a ray and seeded
// random trees: no wrong pixel the tree reference does not flag. Each is
// drawn twice: alone, and as part of a larger model (above) with room for
// one distinct leaf a pixel at first.
TEST(CsgTree, TreesAgreeWithTrueCsg) {
    test::HeadlessGL gl(kW, kH);
    int shown = 0;
    auto check = [&](const TreeCase& c, const View& v, const std::string& name) {
        const TruthTree tt = CaptureTree(c.tree);
        const TreeTruth truth = TrueTree(kW, kH, tt, v);
        const std::unique_ptr<LargerModel> larger = InLargerModel(c.tree, v);
        for (const bool inLarger : {false, true}) {
            const std::string what = inLarger ? name + ", in a larger model" : name;
            SetCsgTreeRoom(inLarger ? CsgTreeRoom{.distinctLeaves = 1} : CsgTreeRoom{});
            CsgTreeStatus status = CsgTreeStatus::BadTree;
            std::string why;
            const Image img = RenderTree(gl, inLarger ? larger->tree : c.tree, v, &status, &why);
            SetCsgTreeRoom({});
            ASSERT_EQ(status, CsgTreeStatus::Drawn) << what << ": " << why;
            const TreeComparison got = CompareTreeWithTruth(truth, tt, img);
            std::printf("  | %-76s | %6d wrong (colour %d, depth %d) | shown %5d, flagged %5d of %d | room %d\n",
                        what.c_str(), got.wrong, got.wrongColour, got.wrongDepth, got.shown, got.flagged, got.pixels,
                        LastCsgTreeStats().distinctLeaves);
            EXPECT_EQ(got.wrong, 0) << what << ": " << got.firstWrong;
            if (inLarger) {
                EXPECT_LE(LastCsgTreeStats().distinctLeaves, kHiddenCounters)
                    << what << ": the room should have stayed below the tree's counters";
            }
            shown += got.shown;
        }
    };
    for (const TreeCase& c : TreeCases()) check(c, c.view, c.name);
    {
        // Ten boxes turned 9 degrees apart, intersected: an operation over
        // many leaves, which the shader tests a word of bits at a time.
        std::vector<TreeShape> boxes;
        for (int k = 0; k < 10; ++k) boxes.push_back(Transformed(BoxTree(-2, -2, -1, 2, 2, 1), 9.0 * k, {0, 0, 1}));
        const TreeCase c = OneNodeCase("ten boxes intersected", std::move(boxes), CsgOp::Intersection, View{9, -40, 0});
        check(c, c.view, c.name);
    }
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        const TreeCase c = RandomTreeCase(seed);
        check(c, c.view, "random tree, seed " + std::to_string(seed));
        View turned = c.view;
        turned.rotY += 70;
        check(c, turned, "random tree, seed " + std::to_string(seed) + ", turned");
    }
    EXPECT_GT(shown, 10000);
}

// A tree too long to be written into the shader is run from its program, a
// driver without the shader's stencil export has the stencil written a bit
// at a time, and one whose shaders cannot read the stencil fills the lists
// by atomics: the same pictures.
TEST(CsgTree, TreesRunFromTheProgramDrawTheSame) {
    test::HeadlessGL gl(kW, kH);
    std::vector<TreeCase> cases = TreeCases();
    cases.push_back(RandomTreeCase(3));
    bool stencilFilled = false;
    for (const TreeCase& c : cases) {
        const Image written = RenderTree(gl, c.tree, c.view);
        stencilFilled = stencilFilled || LastCsgTreeStats().stencilFill;
        SetCsgTreeRoom({.inlineSteps = 0});
        const Image run = RenderTree(gl, c.tree, c.view);
        SetCsgTreeRoom({.stencilExport = false});
        const Image bits = RenderTree(gl, c.tree, c.view);
        SetCsgTreeRoom({.stencilFetch = false});
        const Image atomics = RenderTree(gl, c.tree, c.view);
        SetCsgTreeRoom({});
        EXPECT_EQ(Differences(written, run), 0) << c.name;
        EXPECT_EQ(Differences(written, bits), 0) << c.name << ", stencil a bit at a time";
        EXPECT_EQ(Differences(written, atomics), 0) << c.name << ", lists filled by atomics";
        EXPECT_FALSE(LastCsgTreeStats().stencilFill) << c.name;
    }
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions && std::strstr(extensions, "GL_ARM_shader_framebuffer_fetch_depth_stencil")) {
        EXPECT_TRUE(stencilFilled) << "the driver lets shaders read the stencil: the fill should use it";
    }
}

void CallProcedure(uintptr_t p) { reinterpret_cast<ORVANEPROCEDURE>(p)(); }

// A − B of leaves promised convex takes the robust path (with boxes), whose
// picture it then is; without the promise the same tree takes fragment
// lists; both agree with true CSG.
TEST(CsgTree, ConvexDifferenceTreesTakeTheRobustPath) {
    test::HeadlessGL gl(kW, kH);
    for (int which : {1, 4, 6}) {  // flush cut, overlapping cuts, the eye inside a cut
        TruthCase c = TruthCases()[which];
        c.scene.C.clear();
        const ShapeProcs p = BindShapes(c.scene);
        const BoundedProcs bounded = WithBounds(p);
        const TruthScene ts = Capture(c.scene);
        const Truth truth = TrueCsg(kW, kH, ts, c.view);
        const Image robust = RenderBounded(gl, bounded, c.view, CsgPath::Robust);
        for (bool convex : {true, false}) {
            CsgTree t;
            std::vector<uint32_t> cuts;
            const uint32_t kept =
                CsgAddLeaf(t, CallProcedure, reinterpret_cast<uintptr_t>(bounded.A[0].PROC), bounded.A[0].BOX, convex);
            cuts.push_back(kept);
            for (const CSGSOLID& b : bounded.B)
                cuts.push_back(CsgAddLeaf(t, CallProcedure, reinterpret_cast<uintptr_t>(b.PROC), b.BOX, convex));
            t.root = CsgAddNode(t, CsgOp::Difference, cuts);
            CsgTreeStatus status = CsgTreeStatus::BadTree;
            const Image img = RenderTree(gl, t, c.view, &status);
            ASSERT_EQ(status, CsgTreeStatus::Drawn) << c.name;
            EXPECT_EQ(LastCsgTreeStats().robust, convex) << c.name;
            if (convex) {
                EXPECT_EQ(Differences(img, robust), 0) << c.name;
            }
            const TruthComparison got = CompareWithTruth(truth, ts, img);
            EXPECT_EQ(got.wrong, 0) << c.name << (convex ? ", convex" : "") << ": " << got.firstWrong;
        }
    }
}

// Which convex trees go to the robust path: unions nested to any depth on
// either side of the difference, while kept times cutting leaves stays at
// most 1024 and the leaves number at most 1024; anything else takes the
// lists. The nested one agrees with true CSG.
TEST(CsgTree, ConvexTreesAreRoutedByShapeAndSize) {
    test::HeadlessGL gl(kW, kH);
    const TreeShape kept = BoxTree(-2, -2, -2, 2, 2, 2);
    std::vector<TreeShape> cuts;
    for (int k = 0; k < 1024; ++k) {
        const double x = -1.8 + 3.6 * (k % 32) / 32, y = -1.8 + 3.6 * (k / 32) / 33;
        cuts.push_back(BoxTree(x, y, -3, x + 0.05, y + 0.05, 3));
    }
    struct Case {
        const char* name;
        int kept, cuts;  // leaves
        bool nested;     // the cuts in unions of unions, three deep
        bool intersected;  // the kept leaves intersected, not united
        bool robust;
    };
    const Case cases[] = {
        {"one minus nested unions", 1, 12, true, false, true},
        {"one minus 1023", 1, 1023, false, false, true},
        {"two minus 513 (1026 pairs)", 2, 513, false, false, false},
        {"one minus 1024 (more leaves than the route has room for)", 1, 1024, false, false, false},
        {"an intersection minus cuts", 2, 4, false, true, false},
    };
    for (const Case& c : cases) {
        CsgTree t;
        std::vector<uint32_t> a, b;
        for (int i = 0; i < c.kept; ++i) a.push_back(AddShapeLeaf(t, kept));
        for (int k = 0; k < c.cuts; ++k) b.push_back(AddShapeLeaf(t, cuts[size_t(k)]));
        for (CsgLeaf& leaf : t.leaves) leaf.convex = true;
        if (c.nested) {
            std::vector<uint32_t> inner;
            for (size_t k = 0; k < b.size(); k += 4) {
                const uint32_t pair = AddTreeNode(t, CsgOp::Union, {b[k], b[k + 1]});
                inner.push_back(AddTreeNode(t, CsgOp::Union, {pair, AddTreeNode(t, CsgOp::Union, {b[k + 2], b[k + 3]})}));
            }
            b = inner;
        }
        std::vector<uint32_t> children{a.size() > 1 ? AddTreeNode(t, c.intersected ? CsgOp::Intersection : CsgOp::Union, a)
                                                    : a[0]};
        children.insert(children.end(), b.begin(), b.end());
        t.root = AddTreeNode(t, CsgOp::Difference, children);
        const View view{8, -30, 20};
        CsgTreeStatus status = CsgTreeStatus::BadTree;
        const Image img = RenderTree(gl, t, view, &status);
        ASSERT_EQ(status, CsgTreeStatus::Drawn) << c.name;
        EXPECT_EQ(LastCsgTreeStats().robust, c.robust) << c.name;
        if (c.nested) {
            const TruthTree tt = CaptureTree(t);
            const TreeComparison got = CompareTreeWithTruth(TrueTree(kW, kH, tt, view), tt, img);
            EXPECT_EQ(got.wrong, 0) << c.name << ": " << got.firstWrong;
            EXPECT_GT(got.shown, 1000) << c.name;
        }
    }
}

// Only where the result can be are fragments stored: within a difference's
// first child, within the common part of an intersection's children.
TEST(CsgTree, FragmentsAreStoredOnlyWhereTheResultCanBe) {
    test::HeadlessGL gl(kW, kH);
    const TreeShape near = BoxTree(-3, -1, -1, -1, 1, 1), far = BoxTree(1, -1, -1, 3, 1, 1);
    const View view{10, -20, 0};
    auto fragments = [&](CsgOp op, bool both) {
        CsgTree t;
        const uint32_t a = AddShapeLeaf(t, near);
        t.root = both ? AddTreeNode(t, op, {a, AddShapeLeaf(t, far)}) : a;
        CsgTreeStatus status = CsgTreeStatus::BadTree;
        RenderTree(gl, t, view, &status);
        EXPECT_EQ(status, CsgTreeStatus::Drawn);
        return LastCsgTreeStats().fragments;
    };
    const size_t alone = fragments(CsgOp::Union, false);
    EXPECT_GT(alone, 1000u);
    EXPECT_GT(fragments(CsgOp::Union, true), alone + 1000);
    EXPECT_EQ(fragments(CsgOp::Difference, true), alone) << "the cut lies wholly off the kept box";
    EXPECT_EQ(fragments(CsgOp::Intersection, true), 0u) << "the boxes do not meet on screen";
}

// A leaf of n thin slabs stacked along z and a cylinder cut down to the gap
// above the lowest: 2n crossings on the middle rays, the surface shown behind
// all of them. llvmpipe stops every loop of a shader invocation, silently,
// after 65535 steps in all; there the resolve pass counts its steps and, past
// its budget, walks the lists with a wider window, or refuses the frame.
TEST(CsgTree, PixelsNeedingManyStepsAreDrawnWithAWiderWindowOrRefused) {
    test::HeadlessGL gl(kW, kH);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const bool llvmpipe = renderer && std::strstr(renderer, "llvmpipe");  // the driver with the limit
    auto slabs = [](int n, double dist) {
        TreeCase c;
        c.view = View{dist, -10, 0, 0, 0, 20};
        TreeShape stack = BoxTree(-2, -2, 0, 2, 2, 0.00625);
        for (int k = 1; k < n; ++k)
            stack = Joined(std::move(stack), BoxTree(-2, -2, 0.0125 * k, 2, 2, 0.0125 * k + 0.00625));
        const uint32_t kept = c.Leaf(std::move(stack));
        const uint32_t cut = c.Leaf(CylinderTree(0, 0, 0.01, 0.0125 * n + 1, 1, 1, 32));
        c.tree.root = AddTreeNode(c.tree, CsgOp::Difference, {kept, cut});
        return c;
    };
    {
        // 500 crossings: past llvmpipe's budget with a window of 8, within it with 32.
        const TreeCase c = slabs(250, 8);
        const TruthTree tt = CaptureTree(c.tree);
        CsgTreeStatus status = CsgTreeStatus::BadTree;
        std::string why;
        const Image img = RenderTree(gl, c.tree, c.view, &status, &why);
        ASSERT_EQ(status, CsgTreeStatus::Drawn) << why;
        const TreeComparison got = CompareTreeWithTruth(TrueTree(kW, kH, tt, c.view), tt, img);
        EXPECT_EQ(got.wrong, 0) << got.firstWrong;
        EXPECT_GT(got.shown, 5000);
        if (llvmpipe) {
            EXPECT_GT(LastCsgTreeStats().resolves, LastCsgTreeStats().bands) << "the band should have been done again";
        }
    }
    if (llvmpipe) {
        // 2000 crossings: past the budget even with the widest window.
        const TreeCase c = slabs(1000, 24);
        CsgTreeStatus status = CsgTreeStatus::Drawn;
        std::string why;
        RenderTree(gl, c.tree, c.view, &status, &why);
        EXPECT_EQ(status, CsgTreeStatus::TooComplex);
        EXPECT_NE(why.find("steps"), std::string::npos) << why;
    }
    SetCsgTreeRoom({});
}

// Trees that cannot be drawn are refused with a reason, and nothing is drawn.
TEST(CsgTree, BadTreesAreRefusedWithAReason) {
    test::HeadlessGL gl(64, 48);
    TreeShape box = BoxTree(-1, -1, -1, 1, 1, 1);
    struct Case {
        const char* name;
        void (*spoil)(CsgTree&);
        const char* said;  // part of the reason
    };
    const Case cases[] = {
        {"root out of range", [](CsgTree& t) { t.root = 99; }, "root"},
        {"child out of range", [](CsgTree& t) { t.children[0] = 77; }, "child 77"},
        {"a cycle", [](CsgTree& t) { t.children[0] = t.root; }, "own descendant"},
        {"an operation without children", [](CsgTree& t) { t.nodes[t.root].count = 0; }, "no children"},
        {"children past the list", [](CsgTree& t) { t.nodes[t.root].count = 9; }, "out of range"},
        {"a leaf without procedure", [](CsgTree& t) { t.leaves[0].draw = nullptr; }, "no procedure"},
        {"a leaf node naming no leaf", [](CsgTree& t) { t.nodes[0].first = 5; }, "leaf 5"},
    };
    for (const Case& c : cases) {
        CsgTree t;
        const uint32_t a = AddShapeLeaf(t, box);
        const uint32_t b = AddShapeLeaf(t, box);
        t.root = AddTreeNode(t, CsgOp::Difference, {a, b});
        ASSERT_EQ(CheckCsgTree(t), CsgTreeStatus::Drawn) << c.name;
        c.spoil(t);
        std::string why;
        EXPECT_EQ(CheckCsgTree(t, &why), CsgTreeStatus::BadTree) << c.name;
        EXPECT_NE(why.find(c.said), std::string::npos) << c.name << ": " << why;
        CsgTreeStatus status = CsgTreeStatus::Drawn;
        const Image img = RenderTree(gl, t, View{6, -30, 20}, &status);
        EXPECT_EQ(status, CsgTreeStatus::BadTree) << c.name;
        int drawn = 0;
        for (float d : img.depth) drawn += d < 1;
        EXPECT_EQ(drawn, 0) << c.name;
    }
}

// A first allocation far too small: one distinct leaf per pixel and a few
// kilobytes of fragments. The frame is resolved again with more room and in
// bands of rows, and comes out the same as with the default room.
TEST(CsgTree, AFrameThatOverflowsASmallFirstRoomIsStillRight) {
    test::HeadlessGL gl(kW, kH);
    const TruthCase c = TruthCases()[4];  // two overlapping cuts with coplanar faces
    const ShapeProcs p = BindShapes(c.scene);
    const Image roomy = RenderShapes(gl, p, c.view, CsgPath::Tree);
    const CsgTreeStats usual = LastCsgTreeStats();
    SetCsgTreeRoom({1, 4096});
    const Image tight = RenderShapes(gl, p, c.view, CsgPath::Tree);
    const CsgTreeStats small = LastCsgTreeStats();
    SetCsgTreeRoom({});
    EXPECT_EQ(usual.bands, 1);
    EXPECT_GT(small.bands, 8) << "the fragments should not fit in 4 KB at once";
    EXPECT_GT(small.distinctLeaves, 1) << "the room for distinct leaves should have grown";
    EXPECT_GT(small.resolves, small.bands) << "some band should have been resolved again";
    EXPECT_EQ(small.fragments, usual.fragments);
    EXPECT_EQ(Differences(roomy, tight), 0);
    const TruthScene ts = Capture(c.scene);
    const TruthComparison got = CompareWithTruth(TrueCsg(kW, kH, ts, c.view), ts, tight);
    EXPECT_EQ(got.wrong, 0) << got.firstWrong;
}

}  // namespace
