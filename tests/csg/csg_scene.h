// Scenes of convex polyhedra for the CSG renderer's tests: the solids, the
// camera, the drawing procedures that send them, and a CPU ray caster that
// says per pixel what the renderer must leave in the colour and depth buffers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gl_context.h"
#include "orvane/csg/csg_stencil.h"

namespace orvane::csgtest {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

// A closed convex polyhedron; every face is listed counter-clockwise as seen
// from outside. Vertices are kept at float precision, exactly as GL gets them.
struct Solid {
    std::vector<Vec3> verts;
    std::vector<std::vector<int>> faces;
    uint8_t rgb[3] = {255, 255, 255};
};

// A box with the given centre and half sizes, turned by `angleDeg` about `axis`.
Solid Box(Vec3 centre, Vec3 half, double angleDeg = 0, Vec3 axis = {0, 1, 0});
// A triangular prism along z: a convex solid that is not a box.
Solid Prism(Vec3 centre, double radius, double halfDepth, double angleDeg = 0, Vec3 axis = {0, 1, 0});

struct Scene {
    std::vector<Solid> A, B, C;
};

// Gives every solid its own flat colour (and keeps them apart from the clear colour).
void PaintDistinct(Scene& s);

enum class List : int8_t { None = 0, A = 1, B = 2, C = 3 };

// Camera: the perspective of OPENGL_INIT (45 degrees, near 0.1, far 100) and a
// model-view of glTranslatef(tx, ty, -dist), glRotatef(rotX, 1,0,0),
// glRotatef(rotY, 0,1,0), glRotatef(rotZ, 0,0,1).
struct View {
    double dist = 8, rotX = 0, rotY = 0, tx = 0, ty = 0, rotZ = 0;
};

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;  // row 0 at the bottom
    std::vector<float> depth;
};

// Fills the stencil buffer with seeded noise: what a frame finds there must not matter.
void ScrambleStencil(const test::HeadlessGL& gl, uint32_t seed);

// Number of pixels whose colour or depth differ, bit for bit.
int Differences(const Image& a, const Image& b);

// How one frame is drawn through the renderer.
struct RenderOptions {
    bool debug = false;
    bool lit = false;              // light 0 at the eye; else lighting off and flat colours
    bool scrambleStencil = false;  // arbitrary stencil contents before the call
    uint32_t stencilSeed = 1;
    bool pointerForm = false;  // the (first element, last index) entry point instead of spans
    bool fast = false;         // the renderer's fast path instead of its exact one
    bool robust = false;       // the robust path (takes precedence over fast)
};

// The renderer under test, as a scene-to-buffers function, so that other
// paths can be checked against the same scenes.
using Renderer = std::function<void(std::span<const ORVANEPROCEDURE>, std::span<const ORVANEPROCEDURE>,
                                    std::span<const ORVANEPROCEDURE>, bool pointerForm)>;
void DefaultRenderer(std::span<const ORVANEPROCEDURE> A, std::span<const ORVANEPROCEDURE> B,
                     std::span<const ORVANEPROCEDURE> C, bool pointerForm);

// Draws the scene into the context's buffers after a fresh colour and depth
// clear, through the renderer given, and reads both buffers back.
Image RenderScene(const test::HeadlessGL& gl, const Scene& s, const View& v, const RenderOptions& o = {},
                  const Renderer& r = DefaultRenderer);

// Procedures of the slot table, for tests that look at the calls themselves.
// The hook, when set, is called with the slot number at every procedure call.
extern std::function<void(int)> g_callHook;
constexpr int kMaxSlots = 192;
struct Procs {
    std::vector<ORVANEPROCEDURE> A, B, C;
    int firstB = 0, firstC = 0;  // slot numbers of the first B and C procedure
};
Procs BindScene(const Scene& s);

// ---- the reference ------------------------------------------------------

struct RefPixel {
    List shownList = List::None;  // which solid's colour the pixel holds; None: the clear colour
    int shownIndex = -1;
    double depth = 1.0;      // window depth the renderer leaves
    bool ambiguous = false;  // an edge or a depth tie passes through the pixel
    double depthSlack = 0;   // depth change over a fiftieth of a pixel: the GPU's sampling error
};

struct Reference {
    int w = 0, h = 0;
    std::vector<RefPixel> px;  // row 0 at the bottom
};

Reference RayCast(int w, int h, const Scene& s, const View& v);

// Window coordinates of the projected edges of a list's solids.
struct Segment2 {
    double x0, y0, x1, y1;
};
std::vector<Segment2> ProjectedEdges(int w, int h, const std::vector<Solid>& solids, const View& v);
// The pixel a world point falls in (row 0 at the bottom).
void PixelOf(int w, int h, const View& v, Vec3 world, int& px, int& py);
double DistanceToSegments(double x, double y, const std::vector<Segment2>& segs);
// A world point in the view's eye space, and the window depth of a point at
// eye distance s in front of the eye.
Vec3 EyeOf(const View& v, Vec3 world);
double WindowDepthAt(double s);

// Which solid a flat-coloured pixel belongs to; List::None for the clear
// colour, and shownIndex -2 for a colour that belongs to nothing.
RefPixel Identify(const Scene& s, const uint8_t* rgba);

struct Comparison {
    int pixels = 0;
    int ambiguous = 0;           // pixels the reference flags as crossed by an edge or a tie
    int colourMismatch = 0;      // solid differs
    int depthMismatch = 0;       // depth differs by more than the tolerance
    int mismatchOutsideEdges = 0;  // either of the above at a pixel not flagged
    double maxDepthErrorClear = 0;  // largest depth difference at unflagged pixels
    std::string firstBad;        // description of the first unflagged mismatch
};

// With `colours` false only the depth is compared (lit images).
Comparison Compare(const Scene& s, const Reference& ref, const Image& img, double depthTol, bool colours = true);

}  // namespace orvane::csgtest
