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
// over ENABLEFASTCSG).
extern bool ENABLEROBUSTCSG;

constexpr int32_t GL_CSG_A = 1, GL_CSG_B = 2, GL_CSG_OR = 3, GL_CSG_AND = 4, GL_CSG_SUB = 5, GL_CSG_CUT = 7;

// Each list is given by its first element and the index of its last element (-1 when empty).
void COMPILECSG(const ORVANEPROCEDURE* A, int32_t lastA, const ORVANEPROCEDURE* B, int32_t lastB,
                const ORVANEPROCEDURE* C, int32_t lastC);
void COMPILECSG(std::span<const ORVANEPROCEDURE> A, std::span<const ORVANEPROCEDURE> B,
                std::span<const ORVANEPROCEDURE> C);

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

// The bounds-aware form: on the fast path it projects every box with the
// current matrices and viewport, leaves out the calls of solids out of view,
// cuts each subtraction step's draws and stencil clears to where its box
// meets a kept solid's box on screen (with a pixel of margin), skips steps
// with nothing there, does a step again in a later pass only where another
// has since moved the depth (occlusion queries), and ends the passes over B
// once one moves nothing. Colour and depth are those of the exact path bit
// for bit. With ENABLEFASTCSG off, or on the robust path, the boxes are
// ignored and every call is made.
void COMPILECSG(std::span<const CSGSOLID> A, std::span<const CSGSOLID> B, std::span<const CSGSOLID> C);

void COMPILESCS(ORVANEPROCEDURE OBJECTS, uint32_t FACE, uint32_t TEST);
void CLIP(ORVANEPROCEDURE OBJECTS);
void UNCLIP(ORVANEPROCEDURE OBJECTS);
void DRAWDEBUGCSG(ORVANEPROCEDURE A);
void DEBUGCSGON();
void DEBUGCSGOFF();

}  // namespace orvane
