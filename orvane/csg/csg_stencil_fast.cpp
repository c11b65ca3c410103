// The fast path: the exact path's stage order (csg_stencil.cpp) with its
// subtraction steps stamped with stencil tags, so the stencil is cleared once
// per frame rather than once per step. Same pixels as the exact path for
// convex cutters.
#include <GL/gl.h>

#include <cstdint>

#include "orvane/csg/csg_gl.h"
#include "orvane/csg/csg_stencil_internal.h"
#include "orvane/geometry/view.h"

namespace orvane::csgpaths {

using csggl::Draw;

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

}  // namespace orvane::csgpaths
