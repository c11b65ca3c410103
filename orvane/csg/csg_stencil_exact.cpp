// The exact path's steps: sequenced convex subtraction, one solid at a time,
// counting front faces in the stencil from a cleared buffer. The stage order
// that calls them is in csg_stencil.cpp.
#include <GL/gl.h>

#include <cstdint>

#include "orvane/csg/csg_gl.h"
#include "orvane/csg/csg_stencil.h"
#include "orvane/geometry/view.h"

namespace orvane {

using csggl::Draw;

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

}  // namespace orvane
