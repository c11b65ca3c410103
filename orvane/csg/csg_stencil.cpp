// The stencil CSG renderer's entry points: A minus B, together with C,
// resolved per pixel in the depth and stencil buffers. COMPILECSG runs the
// stages in order and picks the path: the exact and fast paths share the
// stage order here and differ in stage 3 (csg_stencil_exact.cpp,
// csg_stencil_fast.cpp); the robust path (csg_stencil_robust.cpp) and the
// tree path (csg_tree.cpp) resolve A and B in stage 0 and draw C over them.
// Every list is walked first to last; the span form carries the one
// implementation and the pointer form only turns (first element, last index)
// into a span.
#include "orvane/csg/csg_stencil.h"

#include <GL/gl.h>

#include "orvane/csg/csg_bounds.h"
#include "orvane/csg/csg_gl.h"
#include "orvane/csg/csg_stencil_internal.h"
#include "orvane/geometry/view.h"

namespace orvane {

bool ENABLEDEBUGCSG = false;
bool ENABLEFASTCSG = true;
bool ENABLEROBUSTCSG = false;
bool ENABLETREECSG = false;
void (*CSGSTAGEHOOK)(int32_t STAGE) = nullptr;

namespace {

using csgpaths::List;
using csggl::Draw;
using csggl::Stage;
using csggl::Gl3;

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

}  // namespace

void DRAWDEBUGCSG(ORVANEPROCEDURE A) {
    glDisable(GL_LIGHTING);
    SETGLLINE(2.0f);
    Draw(A);
    SETGLFILL();
    glEnable(GL_LIGHTING);
}

void DEBUGCSGON() { ENABLEDEBUGCSG = true; }
void DEBUGCSGOFF() { ENABLEDEBUGCSG = false; }

namespace {

void Compile(List A, List B, List C, CsgPath path, std::span<const CSGSOLID> boundsA,
             std::span<const CSGSOLID> boundsB) {
    // Stage 0: set-up.
    Stage(0);
    glPushMatrix();
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDepthFunc(GL_LESS);

    GLint stencilBits = 0;
    if (path != CsgPath::Exact) glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    // The robust path resolves A and B first, in layers of their own, and
    // draws C over them, depth-tested, as stage 1. Without an 8-bit stencil
    // buffer or the off-screen buffer it falls back to the fast path.
    // The tree path resolves them the same way, by fragment lists; without
    // GL 4.3 it is the robust path.
    bool robust = path == CsgPath::Tree && stencilBits >= 8 && csgbounds::ResolveAsTree(A, B, boundsA, boundsB);
    if (!robust)
        robust = (path == CsgPath::Robust || path == CsgPath::Tree) && stencilBits >= 8 && Gl3().usable &&
                 csgpaths::ResolveRobust(A, B, boundsA, boundsB);

    // Stage 1: C in colour, the only colour that shows through a cut that
    // passes right through A.
    Stage(1);
    if (robust) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }
    DrawAll(C);
    if (ENABLEDEBUGCSG) DebugAll(B);

    if (!robust) {
        // Stage 2: the nearest front face of A and C, depth only.
        Stage(2);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        TWOSIDEON();
        DrawAll(A);
        DrawAll(C);
        TWOSIDEOFF();

        // Stage 3: three passes over B resolve up to three solids chained along a
        // ray whatever their order in the list.
        Stage(3);
        if (stencilBits > 0 && !B.empty()) {
            csgpaths::SubtractTagged(B, stencilBits);
        } else {
            for (int pass = 0; pass < 3; ++pass)
                for (ORVANEPROCEDURE b : B) COMPILESCS(b, GL_BACK, GL_NOTEQUAL);
        }

        // Stage 4: clip to A's back faces, then return to C's front faces.
        Stage(4);
        for (ORVANEPROCEDURE a : A) CLIP(a);
        for (ORVANEPROCEDURE c : C) UNCLIP(c);
    }
    if (ENABLEDEBUGCSG) {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        DebugAll(B);
    }

    // Stage 5: colour where a surface lies exactly at the resolved depth.
    Stage(5);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(GL_EQUAL);
    glCullFace(GL_BACK);
    if (!robust) {
        TWOSIDEON();
        DrawAll(A);
        DrawAll(C);
        TWOSIDEOFF();
        // The inner walls of the cuts, lit from inside through two-sided lighting.
        glCullFace(GL_FRONT);
        TWOSIDEON();
        DrawAll(B);
        TWOSIDEOFF();
    }
    glCullFace(GL_FRONT);  // the robust path leaves what the walls' drawing leaves
    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_LESS);
    if (ENABLEDEBUGCSG) DebugAll(B);
    glPopMatrix();
    Stage(7);
}

}  // namespace

void COMPILECSG(std::span<const ORVANEPROCEDURE> A, std::span<const ORVANEPROCEDURE> B,
                std::span<const ORVANEPROCEDURE> C, CsgPath path) {
    Compile(A, B, C, path, {}, {});
}

namespace csgbounds {

void CompileProcedures(std::span<const ORVANEPROCEDURE> A, std::span<const ORVANEPROCEDURE> B,
                       std::span<const ORVANEPROCEDURE> C, CsgPath path, std::span<const CSGSOLID> boundsA,
                       std::span<const CSGSOLID> boundsB) {
    Compile(A, B, C, path, boundsA, boundsB);
}

}  // namespace csgbounds

void COMPILECSG(std::span<const ORVANEPROCEDURE> A, std::span<const ORVANEPROCEDURE> B,
                std::span<const ORVANEPROCEDURE> C) {
    const CsgPath path = ENABLETREECSG ? CsgPath::Tree : ENABLEROBUSTCSG ? CsgPath::Robust : ENABLEFASTCSG ? CsgPath::Fast : CsgPath::Exact;
    COMPILECSG(A, B, C, path);
}

void COMPILECSG(const ORVANEPROCEDURE* A, int32_t lastA, const ORVANEPROCEDURE* B, int32_t lastB,
                const ORVANEPROCEDURE* C, int32_t lastC) {
    COMPILECSG(AsList(A, lastA), AsList(B, lastB), AsList(C, lastC));
}

}  // namespace orvane
