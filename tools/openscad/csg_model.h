// A CSG file's model: every primitive tessellated as OpenSCAD 2021.01 does it,
// into a leaf (a closed triangle mesh in the file's world coordinates, its
// colour and box), and the boolean tree over the leaves, in the shape of
// orvane::CsgTree (nodes in one vector, children as index ranges), so a tool
// can draw it with the tree path one to one. No GL here.
//
// Nodes understood: group, union, render (unions), difference (the first
// child minus the rest; an empty first child empties it, as in OpenSCAD),
// intersection, multmatrix, color; cube,
// sphere, cylinder, polyhedron; linear_extrude and rotate_extrude of 2D
// children (square, circle, polygon, and group/union/difference/intersection/
// multmatrix/color of 2D children: each 2D leaf is extruded alone and the 2D
// tree becomes the same tree of extruded leaves). Any other node is empty,
// with one warning naming it and its line; so are degenerate sizes.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "csg_file.h"

namespace orvane::openscad {

// A closed surface: triangles counter-clockwise seen from outside.
struct Mesh {
    std::vector<float> positions;     // x, y, z per vertex
    std::vector<uint32_t> triangles;  // three vertex indices per triangle
};

struct ModelLeaf {
    Mesh mesh;                     // in world coordinates (the transforms applied)
    float color[4] = {0, 0, 0, 1}; // the colour in force (the outermost color() wins)
    bool hasColor = false;         // false: no color() above it; the viewer picks one
    float lo[3] = {}, hi[3] = {};  // the mesh's box
    bool convex = false;           // a cube, sphere, cylinder or cone (one convex shell)
    int32_t line = 0;              // the primitive's line in the file
};

enum class ModelOp : uint8_t { Leaf, Union, Intersection, Difference };

struct ModelNode {
    ModelOp op = ModelOp::Leaf;
    uint32_t first = 0;  // Leaf: index into leaves; else first index into children
    uint32_t count = 0;  // children of an operation
};

struct Model {
    std::vector<ModelLeaf> leaves;
    std::vector<ModelNode> nodes;
    std::vector<uint32_t> children;
    uint32_t root = 0;
    bool empty = true;             // nothing to draw (no nodes then)
    float lo[3] = {}, hi[3] = {};  // the leaves' boxes together
};

struct ModelBuild {
    Model model;
    std::vector<std::string> warnings;  // "FILE:LINE: ..." for unknown nodes, degenerate sizes
    std::vector<std::string> errors;    // "FILE:LINE: ..." for arguments of the wrong kind; no model then
    bool ok() const { return errors.empty(); }
};

// What a file may make, so that a typo'd $fn or twist cannot eat the
// machine: a primitive (an extrusion counts as one) past `primitiveVertices`
// is left out with a warning, and so is one that would take the model's
// leaves past `modelVertices` in all. A primitive limit past what an int
// counts is taken as that.
struct ModelLimits {
    double primitiveVertices = 2e7;
    double modelVertices = std::numeric_limits<double>::infinity();
};

ModelBuild BuildModel(const CsgFile& file, std::string_view fileName, const ModelLimits& limits = {});

// The tessellation, for tests: OpenSCAD's fragment count for radius r.
int Fragments(double r, double fn, double fs, double fa);

// Single primitives in their own coordinates, as the model makes them.
Mesh CubeMesh(double sx, double sy, double sz, bool center);
Mesh SphereMesh(double r, double fn, double fs, double fa);
Mesh CylinderMesh(double h, double r1, double r2, bool center, double fn, double fs, double fa);

// The slices of a linear_extrude that gives none: from the twist, or from an
// uneven scale, the shape's farthest point from the axis (maxRadius) and the
// farthest any point moves between bottom and top in x and y (maxDelta).
// A whole number, which may be past any int (the vertex limit refuses it).
double LinearExtrudeSlices(double height, double twist, double sx, double sy, double maxRadius, double maxDelta,
                           double fn, double fs, double fa);
// The segments of a rotate_extrude of `angle` degrees (|angle| >= 360: a full
// turn; 0 makes nothing) of a shape reaching maxAbsX from the axis.
int RotateExtrudeSegments(double maxAbsX, double angle, double fn, double fs, double fa);

}  // namespace orvane::openscad
