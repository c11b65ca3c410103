// Sequenced convex subtraction in the depth and stencil buffers. Every list
// is walked first to last; the span form carries the one implementation and
// the pointer form only turns (first element, last index) into a span.
#include "orvane/csg/csg_stencil.h"

#include <GL/gl.h>

#include "orvane/geometry/view.h"

namespace orvane {

bool ENABLEDEBUGCSG = false;
bool ENABLEFASTCSG = true;
bool ENABLEROBUSTCSG = false;

namespace {

using List = std::span<const ORVANEPROCEDURE>;

// A null entry draws nothing instead of jumping to address 0.
void Draw(ORVANEPROCEDURE p) {
    if (p) p();
}

void DrawAll(List list) {
    for (ORVANEPROCEDURE p : list) Draw(p);
}

void DebugAll(List list) {
    for (ORVANEPROCEDURE p : list) DRAWDEBUGCSG(p);
}

// A negative last index (or a missing array) is an empty list.
List AsList(const ORVANEPROCEDURE* first, int32_t last) {
    if (!first || last < 0) return {};
    return List(first, static_cast<size_t>(last) + 1);
}

// Stage 3 on the fast path. Instead of clearing the stencil for every step
// and counting a solid's front faces from zero, each step stamps the pixels
// its solid's front faces pass at with its own tag and "inside" bit, (tag << 1) | 1,
// and its back faces test for exactly that value. Values left by earlier steps
// carry other tags and never match, so the buffer needs clearing only when
// the tags run out: once per frame for up to 128 steps with 8 stencil bits.
// For a convex solid (at most one front face per pixel) the stamp is set
// exactly where the exact path's count is odd, so the same pixels move.
void SubtractTagged(List B, int stencilBits) {
    const int tagBits = (stencilBits > 16 ? 16 : stencilBits) - 1;
    const uint32_t tags = 1u << tagBits;
    TWOSIDEON();  // as around every exact step; colour writes are off, so nothing lit shows
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    uint32_t tag = 0;
    for (int pass = 0; pass < 3; ++pass)
        for (ORVANEPROCEDURE b : B) {
            if (tag == 0) glClear(GL_STENCIL_BUFFER_BIT);
            const GLint stamp = static_cast<GLint>((tag << 1) | 1u);
            tag = (tag + 1) % tags;
            // Front faces in front of the surface stamp the pixel.
            glDepthMask(GL_FALSE);
            glDepthFunc(GL_LESS);
            glCullFace(GL_BACK);
            glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
            glStencilFunc(GL_ALWAYS, stamp, ~0u);
            Draw(b);
            // Back faces behind the surface push it where the stamp is this step's.
            glCullFace(GL_FRONT);
            glDepthMask(GL_TRUE);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            glStencilFunc(GL_EQUAL, stamp, ~0u);
            glDepthFunc(GL_GREATER);
            Draw(b);
        }
    // The state the exact steps leave.
    glStencilFunc(GL_NOTEQUAL, 0, 1);
    glDisable(GL_STENCIL_TEST);
    glDepthFunc(GL_LESS);
    glCullFace(GL_BACK);
    TWOSIDEOFF();
}

}  // namespace

void COMPILESCS(ORVANEPROCEDURE OBJECTS, uint32_t FACE, uint32_t TEST) {
    TWOSIDEON();
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glCullFace(GL_BACK);
    // Count the solid's front faces lying in front of the current surface.
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glStencilFunc(GL_ALWAYS, 0, 0);
    glEnable(GL_STENCIL_TEST);
    Draw(OBJECTS);
    // Where the count says the surface is inside the solid, push it back to
    // the solid's far wall.
    glCullFace(GL_FRONT);
    glDepthMask(GL_TRUE);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilFunc(TEST, 0, 1);
    glDepthFunc(GL_GREATER);
    Draw(OBJECTS);
    glDisable(GL_STENCIL_TEST);
    glDepthFunc(GL_LESS);
    glCullFace(FACE);
    TWOSIDEOFF();
}

void CLIP(ORVANEPROCEDURE OBJECTS) {
    TWOSIDEON();
    glCullFace(GL_FRONT);
    Draw(OBJECTS);
    glCullFace(GL_BACK);
    TWOSIDEOFF();
}

void UNCLIP(ORVANEPROCEDURE OBJECTS) {
    TWOSIDEON();
    glCullFace(GL_BACK);
    Draw(OBJECTS);
    glCullFace(GL_FRONT);
    TWOSIDEOFF();
}

void DRAWDEBUGCSG(ORVANEPROCEDURE A) {
    glDisable(GL_LIGHTING);
    SETGLLINE(2.0f);
    Draw(A);
    SETGLFILL();
    glEnable(GL_LIGHTING);
}

void DEBUGCSGON() { ENABLEDEBUGCSG = true; }
void DEBUGCSGOFF() { ENABLEDEBUGCSG = false; }

void COMPILECSG(std::span<const ORVANEPROCEDURE> A, std::span<const ORVANEPROCEDURE> B,
                std::span<const ORVANEPROCEDURE> C) {
    // Stage 0: set-up.
    glPushMatrix();
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDepthFunc(GL_LESS);

    // Stage 1: C in colour, the only colour that shows through a cut that
    // passes right through A.
    DrawAll(C);
    if (ENABLEDEBUGCSG) DebugAll(B);

    // Stage 2: the nearest front face of A and C, depth only.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    TWOSIDEON();
    DrawAll(A);
    DrawAll(C);
    TWOSIDEOFF();

    // Stage 3: three passes over B resolve up to three solids chained along a
    // ray whatever their order in the list.
    GLint stencilBits = 0;
    if (ENABLEFASTCSG && !B.empty()) glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    if (stencilBits > 0) {
        SubtractTagged(B, stencilBits);
    } else {
        for (int pass = 0; pass < 3; ++pass)
            for (ORVANEPROCEDURE b : B) COMPILESCS(b, GL_BACK, GL_NOTEQUAL);
    }

    // Stage 4: clip to A's back faces, then return to C's front faces.
    for (ORVANEPROCEDURE a : A) CLIP(a);
    for (ORVANEPROCEDURE c : C) UNCLIP(c);
    if (ENABLEDEBUGCSG) DebugAll(B);

    // Stage 5: colour where a surface lies exactly at the resolved depth.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(GL_EQUAL);
    glCullFace(GL_BACK);
    TWOSIDEON();
    DrawAll(A);
    DrawAll(C);
    TWOSIDEOFF();
    // The inner walls of the cuts, lit from inside through two-sided lighting.
    glCullFace(GL_FRONT);
    TWOSIDEON();
    DrawAll(B);
    TWOSIDEOFF();
    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_LESS);
    if (ENABLEDEBUGCSG) DebugAll(B);
    glPopMatrix();
}

void COMPILECSG(const ORVANEPROCEDURE* A, int32_t lastA, const ORVANEPROCEDURE* B, int32_t lastB,
                const ORVANEPROCEDURE* C, int32_t lastC) {
    COMPILECSG(AsList(A, lastA), AsList(B, lastB), AsList(C, lastC));
}

}  // namespace orvane
