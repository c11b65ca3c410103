// True CSG for the renderer's tests: the regularised
// (A1 u ... u An - (B1 u ... u Bm)) u C1 u ... u Ck of the solids exactly as
// their procedures draw them, ray cast per pixel, with pixels flagged where
// the answer changes within half a pixel (a silhouette or an intersection
// line) or depends on telling apart faces closer than a depth buffer can.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "csg_scene.h"
#include "orvane/csg/csg_stencil.h"
#include "orvane/csg/csg_tree.h"

namespace orvane::csgtest {

// Surfaces closer than this in window depth, plus a sixteenth of the steeper
// one's depth change per pixel, may be taken for one by the GPU (the robust
// path's offsets are a few steps of 2^-24 plus a fraction of the slope): a
// pixel whose answer depends on telling them apart is flagged.
inline constexpr double kDepthTie = 3e-6;

// Window depth change per pixel of the plane through `a` with normal `n`
// (eye space) where the ray along dir (eye z -1) meets it, in a w x h
// viewport under OPENGL_INIT's perspective: what the GPU calls the polygon's
// slope.
double WindowDepthSlope(Vec3 n, Vec3 a, Vec3 dir, int w, int h);

// The polygons a procedure sends, in world space (the model-view at the call
// being the identity), each counter-clockwise as sent.
struct Mesh {
    std::vector<std::vector<Vec3>> polys;
};
// Captured through GL feedback mode, so the procedure's own transforms and
// its primitives' tessellation are exactly what the renderer gets.
Mesh CaptureMesh(ORVANEPROCEDURE p);

// A solid of a test scene, drawn by the library's primitives in a flat colour.
struct Shape {
    enum Kind : uint8_t { Box, Cone } kind = Box;
    // Box: corners (p[0], p[1], p[2]) and (p[3], p[4], p[5]).
    // Cone along z: centre x, y, bottom z, top z, bottom radius, top radius.
    double p[6] = {};
    int segments = 24;  // cone
    uint8_t rgb[3] = {255, 255, 255};
};
Shape BoxShape(double x0, double y0, double z0, double x1, double y1, double z1);
Shape ConeShape(double x, double y, double z0, double z1, double r0, double r1, int segments = 24);

struct ShapeScene {
    std::vector<Shape> A, B, C;
};
void PaintDistinct(ShapeScene& s);

// Procedures for a scene's shapes: CUBO for boxes, CONOTRONCO and two caps
// for cones (the primitive draws no caps).
struct ShapeProcs {
    std::vector<ORVANEPROCEDURE> A, B, C;
};
ShapeProcs BindShapes(const ShapeScene& s);

// The solids the reference sees, with the colour each is drawn in.
struct TruthSolid {
    Mesh mesh;
    uint8_t rgb[3] = {0, 0, 0};
};
struct TruthScene {
    std::vector<TruthSolid> A, B, C;
};
TruthScene Capture(const ShapeScene& s);
// Each solid's colour is the first colour its procedure sends.
TruthScene Capture(std::span<const ORVANEPROCEDURE> A, std::span<const ORVANEPROCEDURE> B,
                   std::span<const ORVANEPROCEDURE> C);

struct TruthPixel {
    List list = List::None;
    int index = -1;
    bool wall = false;       // a B back face
    double depth = 1.0;      // window depth
    double slope = 0;        // window depth change per pixel
    bool flagged = false;    // within half a pixel of a change, or a near-tie
    bool uncapped = false;   // the near plane lies inside kept material
};
struct Truth {
    int w = 0, h = 0;
    std::vector<TruthPixel> px;  // row 0 at the bottom
};
Truth TrueCsg(int w, int h, const TruthScene& s, const View& v);

struct TruthComparison {
    int pixels = 0, flagged = 0, uncapped = 0;
    int wrong = 0;  // unflagged pixels with the wrong solid's colour or depth
    int wrongColour = 0, wrongDepth = 0;
    int shown[4] = {};  // unflagged pixels per list shown (None, A, B, C)
    std::string firstWrong;
};
// Colour must be the shown solid's (or the clear colour, black); depth within
// 1e-6 plus a thirty-second of the depth change per pixel (the walls' polygon
// offset on the robust path).
TruthComparison CompareWithTruth(const Truth& t, const TruthScene& s, const Image& img);

// The classic cases and seeded random scenes on a coarse grid.
struct TruthCase {
    std::string name;
    ShapeScene scene;
    View view;
    bool walls = true;        // inner walls of cuts are in view
    bool olderPathsWrong = true;  // the exact and fast paths get it wrong
};
std::vector<TruthCase> TruthCases();
ShapeScene GridScene(uint32_t seed);

// Draws a scene after a colour and depth clear, flat colours and lighting
// off, and reads both buffers back: through the span form with the path
// given, or (Switches) through the entry point the module switches steer,
// span or pointer form.
enum class Entry : uint8_t { Path, SwitchesSpan, SwitchesPointer };
Image RenderShapes(const test::HeadlessGL& gl, const ShapeProcs& p, const View& v, CsgPath path,
                   Entry entry = Entry::Path);

// The same procedures with boxes around what they draw (from their captured
// polygons, a thousandth larger for the capture's rounding), and a frame
// drawn through the bounds-aware entry point: with the path given, or
// (Entry::SwitchesSpan) the one the module switches choose.
struct BoundedProcs {
    std::vector<CSGSOLID> A, B, C;
};
BoundedProcs WithBounds(const ShapeProcs& p);
Image RenderBounded(const test::HeadlessGL& gl, const BoundedProcs& p, const View& v, CsgPath path,
                    Entry entry = Entry::Path);

// Draws a tree through COMPILECSGTREE after the same clears and set-up as
// RenderShapes (flat colours, lighting off) and reads both buffers back.
Image RenderTree(const test::HeadlessGL& gl, const CsgTree& tree, const View& v, CsgTreeStatus* status = nullptr,
                 std::string* why = nullptr);

}  // namespace orvane::csgtest
