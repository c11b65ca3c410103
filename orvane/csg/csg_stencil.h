// Orvane_CsgStencil: A minus B, together with C, resolved per pixel in the
// depth and stencil buffers by sequenced convex subtraction.
#pragma once

#include <cstdint>
#include <span>

namespace orvane {

using ORVANEPROCEDURE = void (*)();

extern bool ENABLEDEBUGCSG;

// On (the default), COMPILECSG takes its fast path: the same procedure calls
// in the same order and, for B solids that are convex as the renderer asks,
// the same colour and depth buffers, without a whole-window stencil clear per
// subtraction step (one per frame instead). Off, every subtraction step is
// exactly COMPILESCS. A B procedure that draws two front faces over one pixel
// (a non-convex solid) may give different wrong pixels on the two paths.
extern bool ENABLEFASTCSG;

// On, COMPILECSG takes the robust path (off by default; it takes precedence
// over ENABLEFASTCSG). The robust path draws the regularised
// (A1 u ... u An - (B1 u ... u Bm)) u C1 u ... u Ck of closed convex solids:
//  - a face of A lying on a face of B is removed where B's inside is on A's
//    inside (a flush cut, a through hole of the same height) and kept where B
//    only touches it from outside;
//  - it stays right with the eye or the near plane inside a B, and with B
//    reaching beyond the far plane;
//  - every A is resolved on its own, so one seen through a cut in another shows;
//  - any number of B chained along a ray, in any list order.
// Method: each A gets a layer: its front faces, then steps over B, each B
// pushing the surface to its back face where its back face lies behind the
// surface and its front face does not (so the eye or the near plane inside a
// B needs no front face; depth clamping keeps back faces beyond the far
// plane). Steps go round the list until every B has been applied since the
// last step that moved a pixel, as occlusion queries tell (read once per
// batch of steps, which waits for the GPU). Where a back face of the A lies
// in front of the surface, the surface has left the A and the layer is
// emptied there. The first layer is made in the frame's buffers; the
// others in an off-screen depth and stencil buffer (a framebuffer object of
// the viewport's size, kept from call to call and made again for a new size
// or context), from which the number of the face holding each pixel's depth
// goes to the frame's stencil, and those faces are drawn into the frame,
// depth-tested, so the nearest layer wins. C is drawn last, depth-tested.
// Coplanar faces are settled by polygon offsets of a few depth steps plus a
// small fraction of a face's depth slope: faces closer than that count as
// coplanar, and the inner walls of cuts are left that much nearer than their
// true depth. The frame's stencil buffer is overwritten.
// Limits: every A and B must be closed and convex (a non-convex B, or one
// procedure drawing several overlapping pieces, gives wrong pixels as on the
// other paths; an open A is kept wherever no back face of its own lies in
// front of the surface); the eye inside an A sees no cap. Cost: about two calls of
// every B per step, one round of steps per A plus what chains need, and
// for each A after the first a stencil copy and one more call of the A and of
// every B that moved its surface.
// It needs GL 3.0 (framebuffer objects, depth clamping, occlusion queries) and
// a 24-bit depth and 8-bit stencil buffer without multisampling; without them
// it falls back to the fast path.
extern bool ENABLEROBUSTCSG;

// On, COMPILECSG takes the tree path (off by default; it takes precedence over
// the two switches above): see CsgPath::Tree below.
extern bool ENABLETREECSG;

// The ways COMPILECSG can resolve the expression, for the span forms. Tree:
// (A1 u ... u An) - (B1 u ... u Bm) as a CSG tree through the tree path
// (csg_tree.h: any leaves, concave ones included, exact at coplanar faces),
// then C drawn depth-tested, as on the robust path; without OpenGL 4.3 it
// takes the robust path.
enum class CsgPath : uint8_t { Exact, Fast, Robust, Tree };

// Profiling: when set, COMPILECSG calls it with a stage number as each stage
// begins (0 set-up, 1 C in colour, 2 depth of the kept solids, 3 subtraction,
// 4 clipping, 5 colour, 6 merging a robust layer into the frame) and with 7
// at the end. The robust path goes through stages 2 to 6 once per kept solid.
// The bounds-aware fast path calls it with 8 when the subtraction's second
// pass begins (the steps done again), if there is one. The tree path (and
// COMPILECSGTREE) calls it with 2 as each band's fragments are counted and
// stored, 9 as they are resolved, and 5 as the leaves are coloured.
extern void (*CSGSTAGEHOOK)(int32_t STAGE);

constexpr int32_t GL_CSG_A = 1, GL_CSG_B = 2, GL_CSG_OR = 3, GL_CSG_AND = 4, GL_CSG_SUB = 5, GL_CSG_CUT = 7;

// Each list is given by its first element and the index of its last element (-1 when empty).
void COMPILECSG(const ORVANEPROCEDURE* A, int32_t lastA, const ORVANEPROCEDURE* B, int32_t lastB,
                const ORVANEPROCEDURE* C, int32_t lastC);
// Takes the path the switches above choose.
void COMPILECSG(std::span<const ORVANEPROCEDURE> A, std::span<const ORVANEPROCEDURE> B,
                std::span<const ORVANEPROCEDURE> C);
// Takes the path given, whatever the switches say.
void COMPILECSG(std::span<const ORVANEPROCEDURE> A, std::span<const ORVANEPROCEDURE> B,
                std::span<const ORVANEPROCEDURE> C, CsgPath path);

// A procedure with a box, axis-aligned in the coordinates in force when
// COMPILECSG is called (any transform the procedure makes itself included),
// that holds everything the procedure draws. A box smaller than its solid is
// the caller's error: the picture may then be wrong. The procedure of a solid
// whose box is out of view may not be called at all, so every procedure sets
// the colour and texture it draws with.
struct CSGBOX {
    float X0, Y0, Z0, X1, Y1, Z1;
};
struct CSGSOLID {
    ORVANEPROCEDURE PROC;
    CSGBOX BOX;
};

// The bounds-aware forms. Every box is projected with the current matrices
// and viewport (a pixel of margin; the part in front of the near plane is
// projected, so a box round the eye covers the whole viewport).
//  - Fast path: the calls of solids out of view are left out, each
//    subtraction step's draws and stencil clears are cut to where its box
//    meets a kept solid's box on screen, steps with nothing there are
//    skipped, a step is done again in a later pass only where another has
//    since moved the depth (occlusion queries), and the passes over B end
//    once one moves nothing. C's first colour is cut to the kept solids'
//    rectangles, and its return after the clipping to where steps pushed.
//    Colour and depth are the exact path's bit for bit when the depth buffer
//    holds nothing nearer than the solids at the call (as a clear leaves it):
//    what the boxes leave out is work that changes nothing on a surface that
//    starts on a kept or uncut solid.
//  - Robust path: each kept solid's layer is cut to its box's rectangle (a
//    layer out of view is skipped) and each step to its B's rectangle within
//    that, a B whose rectangle misses the layer's making no calls there. Colour
//    and depth are those of the robust path without boxes.
//  - Exact path: the boxes are ignored and every call is made.
// The first form takes the path the switches choose, the second the one given.
void COMPILECSG(std::span<const CSGSOLID> A, std::span<const CSGSOLID> B, std::span<const CSGSOLID> C);
void COMPILECSG(std::span<const CSGSOLID> A, std::span<const CSGSOLID> B, std::span<const CSGSOLID> C,
                CsgPath path);

void COMPILESCS(ORVANEPROCEDURE OBJECTS, uint32_t FACE, uint32_t TEST);
void CLIP(ORVANEPROCEDURE OBJECTS);
void UNCLIP(ORVANEPROCEDURE OBJECTS);
void DRAWDEBUGCSG(ORVANEPROCEDURE A);
void DEBUGCSGON();
void DEBUGCSGOFF();

}  // namespace orvane
