// True CSG for trees: the regularised solid a CsgTree describes, of its
// leaves exactly as their procedures draw them, ray cast per pixel with
// inside-ness by winding; and the leaf shapes the tree tests draw.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "csg_scene.h"
#include "csg_truth.h"
#include "orvane/csg/csg_tree.h"

namespace orvane::csgtest {

// ---- leaf shapes ------------------------------------------------------------

// What one leaf draws: polygons in world space, each convex and
// counter-clockwise seen from outside the solid, in one flat colour. Any
// number of closed shells; they may overlap.
struct TreeShape {
    std::vector<std::vector<Vec3>> polys;
    uint8_t rgb[3] = {255, 255, 255};
};

// A leaf procedure: arg is a const TreeShape*. Sends the colour, then each
// polygon with its face normal.
void DrawTreeShape(uintptr_t arg);

struct Vec2 {
    double x = 0, y = 0;
};

// Builders; points are rounded to float, as GL gets them.
TreeShape BoxTree(double x0, double y0, double z0, double x1, double y1, double z1);
// Along z, centre (cx, cy), radius r0 at z0 and r1 at z1 (a cone when one is
// 0), both ends capped, points at angles 360 * i / segments.
TreeShape CylinderTree(double cx, double cy, double z0, double z1, double r0, double r1, int segments = 24);
// A simple outline, counter-clockwise in x, y, concave or not, from z0 to z1;
// concave caps are cut into triangles.
TreeShape PrismTree(const std::vector<Vec2>& outline, double z0, double z1);
// A star of `points` tips at radius rOut, notches at rIn, the first tip along +y.
TreeShape StarPrism(double cx, double cy, double z0, double z1, double rIn, double rOut, int points);
// The rectangle (x0, y0)-(x1, y1) without its corner (xm, ym)-(x1, y1).
TreeShape LPrism(double x0, double y0, double x1, double y1, double xm, double ym, double z0, double z1);
// A tube as one leaf of two shells: the outer cylinder, and the inner one
// with every face turned inwards, so that windings cancel in the hole.
TreeShape RingTree(double cx, double cy, double z0, double z1, double rIn, double rOut, int segments = 32);
// Turned by angleDeg about `axis` through the origin, then moved.
TreeShape Transformed(TreeShape s, double angleDeg, Vec3 axis, Vec3 translation = {});
// Both shapes' polygons as one (b's colour is dropped).
TreeShape Joined(TreeShape a, const TreeShape& b);

// The i-th of 64 distinct flat colours, none black.
void PaintTreeShape(TreeShape& s, int i);

// Adds a leaf drawing `s` (which must outlive the tree: the leaf holds its
// address), its box that of the points grown by a thousandth, and returns its
// node. The tree's vectors are filled directly, so that the reference does
// not rest on the building helpers it is there to check.
uint32_t AddShapeLeaf(CsgTree& tree, const TreeShape& s);
// A node of `op` over existing nodes; returns its index.
uint32_t AddTreeNode(CsgTree& tree, CsgOp op, std::span<const uint32_t> children);
uint32_t AddTreeNode(CsgTree& tree, CsgOp op, std::initializer_list<uint32_t> children);

// ---- the reference ------------------------------------------------------------

// The leaves as the reference sees them (TruthSolid: the polygons in world
// space, with the first colour the procedure sends), and the tree's shape.
struct TruthTree {
    std::vector<TruthSolid> leaves;
    std::vector<CsgNode> nodes;
    std::vector<uint32_t> children;
    uint32_t root = 0;
};
// Calls every leaf's procedure under GL feedback with the model-view the
// identity (needs a current context); what lies more than 64 from the origin
// is clipped away. Throws std::invalid_argument on an index out of range, a
// cycle, an operation without children or a leaf without procedure.
TruthTree CaptureTree(const CsgTree& t);

struct TreeTruthPixel {
    int leaf = -1;          // the leaf whose surface shows; -1: nothing
    bool back = false;      // that surface faces away from the eye (a cut's inner wall)
    double depth = 1.0;     // window depth
    double slope = 0;       // window depth change per pixel of that surface
    bool flagged = false;   // the answer changes within half a pixel, or rests on a near-tie
    bool uncapped = false;  // the near plane lies inside the result
};
struct TreeTruth {
    int w = 0, h = 0;
    std::vector<TreeTruthPixel> px;  // row 0 at the bottom
};

// Per pixel centre, along the ray from the eye (in the view's camera, a w x h
// viewport):
//  - crossings are those of every leaf's polygons from the near plane on
//    (beyond the far plane too: they count for windings but never show); a
//    polygon facing the eye adds +1, one facing away -1;
//  - a leaf's winding at a point is minus the sum of its crossings beyond
//    it, and the leaf is inside where that is not 0 (so the eye inside a
//    leaf is handled, and a leaf's overlapping pieces are one solid);
//  - f, the tree's value over the leaves' states: Union any child,
//    Intersection all, Difference the first and none of the others;
//  - crossings are walked in depth order in groups: a crossing joins the
//    group of the one before it when their window depths differ by less than
//    four steps of a float window depth near 1 (2^-22, the tree path's tie)
//    plus a sixteenth of the steeper one's slope (coplanar faces);
//    S0 is the states before a group, S1 after;
//  - the first group with f(S0) = 0 and f(S1) = 1 shows. Its candidates are
//    the crossings of the leaves responsible for it (f(S1 with that leaf's
//    state put back to S0's) = 0), or, when none is, all its crossings.
//    Among them: front before back, then the nearest (depths within the
//    grouping tolerance of the nearest count as equal: their order is the
//    capture's rounding), then the lowest leaf index. Its window depth and
//    slope are the pixel's; if it lies at or beyond the far plane nothing
//    shows;
//  - uncapped when f is 1 at the near plane (what shows is still the first
//    group where the ray enters the result again).
// Flagged where the leaf, facing or uncapped state differs at a corner of the
// pixel; where halving or doubling the grouping tolerance changes the
// answer (faces closer than a depth buffer tells apart but not coplanar:
// the GPU's depths are off by far less than half the tolerance); where a
// crossing lies at the near plane or the shown one at the far plane; and
// where a polygon is met edge on.
TreeTruth TrueTree(int w, int h, const TruthTree& t, const View& v);

struct TreeComparison {
    int pixels = 0;
    int flagged = 0;  // skipped: flagged or uncapped
    int wrong = 0;    // unflagged pixels with a wrong colour or depth
    int wrongColour = 0, wrongDepth = 0;
    int shown = 0;  // unflagged pixels showing a leaf
    std::string firstWrong;
};
// Colour must be the shown leaf's (within 1 per channel), or the clear
// colour, black, where none shows; depth within 1e-6 plus a thirty-second of
// the slope where a leaf shows, and the clear depth, 1, where none does.
TreeComparison CompareTreeWithTruth(const TreeTruth& t, const TruthTree& tree, const Image& img);

// A test tree over its own shapes. The leaves hold the shapes' addresses, so
// the shapes live behind unique_ptr: a case moves without dangling and
// cannot be copied.
struct TreeCase {
    std::string name;
    std::vector<std::unique_ptr<TreeShape>> shapes;
    CsgTree tree;
    View view;

    // Keeps `s`, painted in the palette's next colour, and adds its leaf;
    // returns the leaf's node.
    uint32_t Leaf(TreeShape s);
};

// One node of `op` over the shapes as leaves, in order (for a Difference the
// first minus the rest).
TreeCase OneNodeCase(std::string name, std::vector<TreeShape> shapes, CsgOp op, const View& view);

// Concave, many-shelled and self-overlapping leaves, coplanar faces, the eye
// inside a leaf and 64 surfaces along one ray.
std::vector<TreeCase> TreeCases();
// 2 to 40 leaves (boxes, cylinders, cones, concave prisms, rings) turned and
// moved at random, up to 6 levels of operations, some nodes used twice, and a
// view that sees them.
TreeCase RandomTreeCase(uint32_t seed);

}  // namespace orvane::csgtest
