// The tree path: CSG trees of any leaves resolved per pixel from fragment
// lists.
//
// 1. Count: every leaf is drawn (culling, depth test and all writes off) with
//    a fragment shader that counts its fragments per pixel (image atomics).
// 2. Scan: two compute passes turn the counts into each pixel's first slot in
//    one fragment buffer sized to the frame's own total.
// 3. Fill: every leaf is drawn again; each fragment stores its window depth
//    and its leaf and facing in its pixel's slots, from the last one down
//    (counted by the stencil where shaders can read it, else by atomics).
// 4. Resolve: a full-screen pass walks each pixel's fragments in depth order,
//    in groups of equal depth (coplanar faces), keeping each leaf's winding
//    (front faces enter, back faces leave; a leaf's winding at the near plane
//    is minus the sum of all its crossings, which are all drawn: depth
//    clamping keeps those beyond the far plane and a clip plane stands in for
//    the near one), and evaluates the tree before and after each group; the
//    first group where the result is entered holds the surface. It writes that
//    fragment's depth, and its leaf and facing to an image.
// 5. Colour: the leaf and facing go to the stencil (a bit at a time), and each
//    leaf is drawn with its own colour, texture and lighting where the stencil
//    names it and the depth is the resolved one.
// Capacities (distinct leaves per pixel, the evaluation stack, the fragment
// buffer) grow when a frame needs more: the shader is made again, the frame
// is drawn again, or the window is resolved in bands.
//
// Files: the program (csg_tree_program.cpp), the passes
// (csg_tree_passes.cpp), the frame's bands and room (csg_tree_room.cpp), and
// here the public calls, with the convex A - B trees routed to the robust
// path.
#include "orvane/csg/csg_tree.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "orvane/csg/csg_bounds.h"
#include "orvane/csg/csg_gl.h"
#include "orvane/csg/csg_tree_internal.h"
#include "orvane/platform/platform.h"

namespace orvane {

namespace csgtree {

TreeGl g_tree;
CsgTreeRoom g_room;
CsgTreeStats g_stats;

}  // namespace csgtree

using namespace csgtree;

uint32_t CsgAddLeaf(CsgTree& tree, CsgLeafProc draw, uintptr_t arg, const CSGBOX& box, bool convex) {
    tree.leaves.push_back({draw, arg, box, convex});
    tree.nodes.push_back({CsgOp::Leaf, static_cast<uint32_t>(tree.leaves.size() - 1), 0});
    return static_cast<uint32_t>(tree.nodes.size() - 1);
}

uint32_t CsgAddNode(CsgTree& tree, CsgOp op, std::span<const uint32_t> children) {
    const uint32_t first = static_cast<uint32_t>(tree.children.size());
    tree.children.insert(tree.children.end(), children.begin(), children.end());
    tree.nodes.push_back({op, first, static_cast<uint32_t>(children.size())});
    return static_cast<uint32_t>(tree.nodes.size() - 1);
}

CsgTreeStatus CheckCsgTree(const CsgTree& tree, std::string* why) {
    Program p;
    return Compile(tree, p, why);
}

namespace {

using csggl::Gl43;
using csggl::Gl43Calls;

void Forget(TreeGl& t) {
    // A new context: the names of the old one mean nothing here.
    t = TreeGl{};
}

// Forgets the names of another context and compiles the tree into
// g_tree.program, once per call, for the routing and the resolve alike.
CsgTreeStatus Prepare(const CsgTree& tree, std::string* why) {
    TreeGl& t = g_tree;
    const Gl43Calls& gl = Gl43();
    if (gl.usable && (t.context != platform::wglGetCurrentContext() || (t.scanRows && !gl.IsProgram(t.scanRows)))) {
        Forget(t);
        t.context = platform::wglGetCurrentContext();
    }
    return Compile(tree, t.program, why);
}

void CallProcedure(uintptr_t proc) { reinterpret_cast<ORVANEPROCEDURE>(proc)(); }

// Scratch for the lists drawn as a tree, kept to spare the allocations every frame.
CsgTree g_lists;

}  // namespace

// ---- convex A - B trees go to the robust path ------------------------------

namespace {

// The robust path takes argument-less procedures: this many trampolines, each
// calling the leaf in its slot.
constexpr size_t kRouteSlots = 1024;
CsgLeaf g_routed[kRouteSlots];

template <size_t K>
void RoutedLeaf() {
    g_routed[K].draw(g_routed[K].arg);
}

template <size_t... K>
constexpr std::array<ORVANEPROCEDURE, sizeof...(K)> RouteTable(std::index_sequence<K...>) {
    return {&RoutedLeaf<K>...};
}
constexpr auto kRouteProcs = RouteTable(std::make_index_sequence<kRouteSlots>{});

// The robust path's work grows with the kept leaves times the cutting ones
// (each kept leaf is cut by every cut in turn), the lists' with the
// fragments. Past this many pairs the lists were the faster on the models
// measured: a plate of 17 kept leaves and 213 cuts took 115 ms a frame by
// the robust path and 55 by the lists; a sponge of 1 kept leaf and 273 cuts
// 46 and 132; a cube minus 1000 boxes 200 and 240.
constexpr size_t kMostRobustPairs = 1024;

struct Routing {
    std::vector<uint32_t> a, b;  // leaf indices
    std::vector<uint32_t> stack;  // nodes still to visit
    std::vector<CSGSOLID> solidsA, solidsB;
};
Routing g_routing;

// Appends the leaves of a node that is a convex leaf or a union of them, at
// any depth (a model's groups nest). Iterative: the tree is checked, so
// acyclic, but may be deep.
bool ConvexLeaves(const CsgTree& t, uint32_t node, std::vector<uint32_t>& out, std::vector<uint32_t>& stack) {
    stack.assign(1, node);
    while (!stack.empty()) {
        const CsgNode& n = t.nodes[stack.back()];
        stack.pop_back();
        if (n.op == CsgOp::Leaf) {
            if (!t.leaves[n.first].convex) return false;
            out.push_back(n.first);
            if (out.size() > kRouteSlots) return false;
            continue;
        }
        if (n.op != CsgOp::Union) return false;
        for (uint32_t k = n.count; k-- > 0;) stack.push_back(t.children[n.first + k]);
    }
    return true;
}

// Whether a checked tree has the robust path's form; fills the routing.
bool RobustForm(const CsgTree& t, Routing& r) {
    r.a.clear();
    r.b.clear();
    const CsgNode& root = t.nodes[t.root];
    bool ok;
    if (root.op == CsgOp::Difference) {
        ok = ConvexLeaves(t, t.children[root.first], r.a, r.stack);
        for (uint32_t k = 1; k < root.count && ok; ++k) ok = ConvexLeaves(t, t.children[root.first + k], r.b, r.stack);
    } else {
        ok = ConvexLeaves(t, t.root, r.a, r.stack);
    }
    return ok && r.a.size() + r.b.size() <= kRouteSlots && r.a.size() * r.b.size() <= kMostRobustPairs;
}

}  // namespace

CsgTreeStatus COMPILECSGTREE(const CsgTree& tree, std::string* why) {
    Routing& r = g_routing;
    const CsgTreeStatus shape = Prepare(tree, why);
    if (shape != CsgTreeStatus::Drawn) return shape;
    if (RobustForm(tree, r)) {
        r.solidsA.clear();
        r.solidsB.clear();
        size_t slot = 0;
        for (uint32_t l : r.a) g_routed[slot] = tree.leaves[l], r.solidsA.push_back({kRouteProcs[slot++], tree.leaves[l].box});
        for (uint32_t l : r.b) g_routed[slot] = tree.leaves[l], r.solidsB.push_back({kRouteProcs[slot++], tree.leaves[l].box});
        COMPILECSG(std::span<const CSGSOLID>(r.solidsA), std::span<const CSGSOLID>(r.solidsB), std::span<const CSGSOLID>(),
                   CsgPath::Robust);
        g_stats = {};
        g_stats.robust = true;
        return CsgTreeStatus::Drawn;
    }
    return Resolve(tree, why, true);
}

void SetCsgTreeRoom(const CsgTreeRoom& room) {
    g_room = room;
    g_room.distinctLeaves = std::clamp(room.distinctLeaves, 1, kMostDistinctLeaves);
    g_room.fragmentBytes = std::max<size_t>(room.fragmentBytes, 64);
    g_tree.nextCap = 0;
    g_tree.nextGroup = 0;
    g_tree.nextWindow = 1;
}

CsgTreeStats LastCsgTreeStats() { return g_stats; }

namespace csgbounds {

bool ResolveAsTree(std::span<const ORVANEPROCEDURE> A, std::span<const ORVANEPROCEDURE> B,
                   std::span<const CSGSOLID> boundsA, std::span<const CSGSOLID> boundsB) {
    if (A.empty()) return true;
    CsgTree& t = g_lists;
    t.leaves.clear();
    t.nodes.clear();
    t.children.clear();
    constexpr float kAll = 3.0e38f;
    const CSGBOX everywhere{-kAll, -kAll, -kAll, kAll, kAll, kAll};
    auto box = [&](std::span<const CSGSOLID> bounds, size_t i) { return i < bounds.size() ? bounds[i].BOX : everywhere; };
    // Leaves first: nodes 0 .. n-1 are A's, n .. n+m-1 B's.
    for (size_t i = 0; i < A.size(); ++i) CsgAddLeaf(t, CallProcedure, reinterpret_cast<uintptr_t>(A[i]), box(boundsA, i));
    for (size_t k = 0; k < B.size(); ++k) CsgAddLeaf(t, CallProcedure, reinterpret_cast<uintptr_t>(B[k]), box(boundsB, k));
    const uint32_t n = static_cast<uint32_t>(A.size()), m = static_cast<uint32_t>(B.size());
    uint32_t kept = 0;
    if (n > 1) {
        t.children.reserve(2 * (n + m) + 1);
        const uint32_t first = static_cast<uint32_t>(t.children.size());
        for (uint32_t i = 0; i < n; ++i) t.children.push_back(i);
        t.nodes.push_back({CsgOp::Union, first, n});
        kept = static_cast<uint32_t>(t.nodes.size() - 1);
    }
    t.root = kept;
    if (m > 0) {
        const uint32_t first = static_cast<uint32_t>(t.children.size());
        t.children.push_back(kept);
        for (uint32_t k = 0; k < m; ++k) t.children.push_back(n + k);
        t.nodes.push_back({CsgOp::Difference, first, m + 1});
        t.root = static_cast<uint32_t>(t.nodes.size() - 1);
    }
    return Prepare(t, nullptr) == CsgTreeStatus::Drawn && Resolve(t, nullptr, false) == CsgTreeStatus::Drawn;
}

}  // namespace csgbounds

}  // namespace orvane

