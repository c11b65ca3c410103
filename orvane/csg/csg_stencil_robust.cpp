// The robust path: every kept solid resolved in a layer of its own against
// the cutters, settled by occlusion queries, the nearest layer winning in the
// frame. Chosen by csg_stencil.cpp for CsgPath::Robust, for the tree path's
// convex A - B trees, and where the tree path lacks GL 4.3.
//
// Each kept solid gets a layer of its own: its nearest front face, pushed by
// the cut-away solids until every one has been applied since the last push
// that moved a pixel (occlusion queries), then dropped where a back face of
// the solid lies in front of it (it has left the solid).
// The first layer is made in the frame's buffers; later ones in an
// off-screen depth and stencil buffer, from which only face numbers travel
// to the frame (see ResolveRobust), so every depth in the frame is one its
// own faces drew, never a converted copy.
//
// A step tests "is the surface inside B" by looking behind the surface, not
// in front of it: the surface is inside a convex B where B's back face lies
// behind it and its front face does not. Faces the eye or the near plane
// lies beyond are then never needed, and depth clamping keeps back faces
// beyond the far plane. Polygon offsets settle coplanar faces the way the
// regularised set operations do: B's front faces are pulled towards the eye
// by two steps (a flush face of B counts as in front of the surface, so the
// surface is inside B), B's back faces by one (a B touching the surface from
// outside does not push it, while a chain of B sharing faces does), and the
// kept solid's back faces by two (a surface pushed onto a B back face flush
// with the solid's back face has left the solid). The slope terms are small:
// a large one would pull a steep back face in front of its own front face.

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "orvane/csg/csg_bounds.h"
#include "orvane/csg/csg_gl.h"
#include "orvane/csg/csg_shaders.h"
#include "orvane/csg/csg_stencil_internal.h"
#include "orvane/geometry/view.h"

namespace orvane::csgpaths {

namespace {

using csggl::Draw;
using csggl::Stage;
using csggl::Gl3;

constexpr GLfloat kWallOffset[2] = {-1.0f / 64, -4.0f};  // B back faces: pushes and the walls' colour
constexpr GLfloat kProbeOffset[2] = {-1.0f / 32, -8.0f};  // B front faces and A back faces, as tests

// The off-screen depth and stencil buffer for the second and later layers,
// kept from frame to frame (module state): made again when the viewport's
// size changes or when the current context does not know it. Where the
// context can (GL 4.3 and shader stencil export), a texture whose stencil a
// shader of ours copies into the frame (`copy`); else a renderbuffer, whose
// stencil is blitted.
struct LayerBuffer {
    GLuint fbo = 0, depthStencil = 0;
    GLuint copy = 0;  // the copy program, with a texture; 0 with a renderbuffer
    GLsizei w = 0, h = 0;
};

// Per-call scratch, kept to spare the allocations every frame.
struct RobustScratch {
    std::vector<csgbounds::PixelRect> aRects, bRects;
    std::vector<char> moved, out;
    std::vector<size_t> movers, order;
    std::vector<double> nearest;
};

struct RobustState {
    LayerBuffer layer;
    RobustScratch scratch;
};
RobustState g_robust;

// Binds a framebuffer for a query and puts both bindings back when it ends.
struct BindingsKept {
    GLint draw = 0, read = 0;
    BindingsKept() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    }
    ~BindingsKept() {
        Gl3().BindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
        Gl3().BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    }
};

bool Ours(const LayerBuffer& r) {
    if (!r.fbo || !Gl3().IsFramebuffer(r.fbo)) return false;
    const BindingsKept kept;
    GLint name = 0;
    Gl3().BindFramebuffer(GL_FRAMEBUFFER, r.fbo);
    Gl3().GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &name);
    GLint type = 0;
    Gl3().GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &type);
    return static_cast<GLuint>(name) == r.depthStencil && type == (r.copy ? GL_TEXTURE : GL_RENDERBUFFER);
}

// The frame's depth and stencil buffers must have the layer buffer's format,
// and the frame one sample per pixel, for the stencil copy between them.
bool FrameIsDepth24Stencil8(GLint frameDraw) {
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    if (sampleBuffers != 0) return false;
    const BindingsKept kept;
    GLint depth = 0, stencil = 0;
    Gl3().BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(frameDraw));
    const GLenum depthName = frameDraw ? GL_DEPTH_ATTACHMENT : GL_DEPTH;
    const GLenum stencilName = frameDraw ? GL_STENCIL_ATTACHMENT : GL_STENCIL;
    Gl3().GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, depthName, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth);
    Gl3().GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, stencilName, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                          &stencil);
    return depth == 24 && stencil == 8;
}

void DeleteLayerBuffer(const LayerBuffer& r) {
    if (r.copy) {
        glDeleteTextures(1, &r.depthStencil);
        csggl::Gl43().DeleteProgram(r.copy);
    } else {
        Gl3().DeleteRenderbuffers(1, &r.depthStencil);
    }
    Gl3().DeleteFramebuffers(1, &r.fbo);
}

// The layer buffer for a viewport, or none (fbo 0) when it cannot be made.
// Leaves the framebuffer bindings as they were.
LayerBuffer LayerBufferFor(const GLint vp[4]) {
    LayerBuffer& r = g_robust.layer;
    const GLsizei w = vp[0] + vp[2], h = vp[1] + vp[3];
    const bool ours = Ours(r);
    if (ours && r.w == w && r.h == h) return r;
    if (ours) DeleteLayerBuffer(r);
    r = {};
    if (w <= 0 || h <= 0) return r;
    const BindingsKept kept;
    // Mesa's blit of a stencil draws with shaders of its own, four LLVM
    // compilations in every process on llvmpipe; ours is one at most.
    const csggl::Gl43Calls& gl = csggl::Gl43();
    if (gl.usable) {
        std::string ignored;  // optional: without it the stencil is blitted
        r.copy = csggl::Link(GL_FRAGMENT_SHADER, shaders::kStencilCopyFrag, ignored);
    }
    Gl3().GenFramebuffers(1, &r.fbo);
    Gl3().BindFramebuffer(GL_FRAMEBUFFER, r.fbo);
    if (r.copy) {
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGenTextures(1, &r.depthStencil);
        glBindTexture(GL_TEXTURE_2D, r.depthStencil);
        gl.TexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH24_STENCIL8, w, h);
        glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_STENCIL_TEXTURE_MODE, GL_STENCIL_INDEX);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, r.depthStencil, 0);
    } else {
        Gl3().GenRenderbuffers(1, &r.depthStencil);
        Gl3().BindRenderbuffer(GL_RENDERBUFFER, r.depthStencil);
        Gl3().RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        Gl3().BindRenderbuffer(GL_RENDERBUFFER, 0);
        Gl3().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, r.depthStencil);
    }
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool complete = Gl3().CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete) {
        DeleteLayerBuffer(r);
        r = {};
        return r;
    }
    r.w = w;
    r.h = h;
    return r;
}

// Covers the viewport at the far depth.
void FarQuad() {
    glDisable(GL_CULL_FACE);
    csggl::ViewportQuad(1);
    glEnable(GL_CULL_FACE);
}

using Rect = csgbounds::PixelRect;
using csgbounds::Intersect;

// Stencil tags: every use marks with a value of its own, so marks of earlier
// uses never match; the buffer is cleared when the 8 bits run out.
struct Tags {
    GLint last = 0;
    GLint Next() {
        if (last == 255) {
            csggl::ClearWhole(GL_STENCIL_BUFFER_BIT);
            last = 0;
        }
        return ++last;
    }
};

void ScissorTo(const Rect& r) { glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0); }

// The layer buffer's stencil (bound for reading) in `area` into the draw
// framebuffer's, at the same place; the scissor test is on and holds `area`.
// Leaves the GL state as it was.
void CopyStencil(const LayerBuffer& buf, const Rect& area) {
    if (!buf.copy) {
        Gl3().BlitFramebuffer(area.x0, area.y0, area.x1, area.y1, area.x0, area.y0, area.x1, area.y1,
                              GL_STENCIL_BUFFER_BIT, GL_NEAREST);
        return;
    }
    const csggl::Gl43Calls& gl = csggl::Gl43();
    GLint program = 0, maxPlanes = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_MAX_CLIP_PLANES, &maxPlanes);
    // As a blit would: every pixel of the area, whatever the tests, the
    // stencil's every bit and nothing else.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT |
                 GL_TEXTURE_BIT | GL_POLYGON_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    for (GLint i = 0; i < maxPlanes; ++i) glDisable(static_cast<GLenum>(GL_CLIP_PLANE0 + i));
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    gl.ActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, buf.depthStencil);
    gl.UseProgram(buf.copy);
    csggl::ViewportQuad(0);
    gl.UseProgram(static_cast<GLuint>(program));
    glPopAttrib();
}

// One kept solid's layer, in the bound framebuffer's depth: the first point
// of the solid outside every B (the far depth where there is none); `moved`
// says which B moved the surface. The depth is cleared first unless
// `clearDepth` is false (the frame's own, clear at the call). All of it is
// cut to `area` (the scissor test is on), each step to its B's rectangle
// within that.
void ResolveLayer(ORVANEPROCEDURE a, List B, std::vector<char>& moved, std::vector<char>& out, bool clearDepth,
                  const Rect& area, const std::vector<Rect>& bRects, const std::vector<size_t>& order) {
    Stage(2);
    ScissorTo(area);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_TRUE);
    // Whole (csggl::ClearWhole): the frame's depth is never cleared here.
    csggl::ClearWhole(clearDepth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_STENCIL_BUFFER_BIT);
    Tags tags;
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_DEPTH_CLAMP);
    glCullFace(GL_BACK);
    glDepthFunc(GL_LESS);
    Draw(a);

    Stage(3);
    glEnable(GL_DEPTH_CLAMP);
    glEnable(GL_STENCIL_TEST);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glDepthFunc(GL_GREATER);
    std::fill(moved.begin(), moved.end(), 0);
    // Steps go round the list until every B has been applied since the last
    // step that moved a pixel (its own step cannot move them again): that is
    // the fixed point, whatever the order. Steps are issued in batches, each
    // as long as what is still owed, and a batch's occlusion queries are read
    // at its end. A chain of n convex B along a ray needs at most n rounds.
    // A B whose front faces nowhere lie behind the surface and whose back
    // faces push nothing has no back face behind it anywhere; the surface only
    // ever moves away, so that B can be left out of the layer from then on.
    const size_t n = B.size();
    out.assign(n, 0);
    for (size_t k = 0; k < n; ++k) out[k] = Intersect(bRects[k], area).Empty();
    size_t next = 0, quiet = 0, batch = n, done = 0;
    while (batch > 0 && done < n * (n + 1)) {
        for (size_t i = 0; i < batch; ++i) {
            const size_t k = order[(next + i) % n];
            if (out[k]) continue;
            const GLint tag = tags.Next();
            ScissorTo(Intersect(bRects[k], area));
            // Front faces behind the surface: the surface is not inside this B.
            glCullFace(GL_BACK);
            glDepthMask(GL_FALSE);
            glPolygonOffset(kProbeOffset[0], kProbeOffset[1]);
            glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
            glStencilFunc(GL_ALWAYS, tag, 0xFF);
            Gl3().BeginQuery(GL_SAMPLES_PASSED, csggl::Query(2 * i));
            Draw(B[k]);
            Gl3().EndQuery(GL_SAMPLES_PASSED);
            // Elsewhere its back faces behind the surface push it there.
            glCullFace(GL_FRONT);
            glDepthMask(GL_TRUE);
            glPolygonOffset(kWallOffset[0], kWallOffset[1]);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            glStencilFunc(GL_NOTEQUAL, tag, 0xFF);
            Gl3().BeginQuery(GL_SAMPLES_PASSED, csggl::Query(2 * i + 1));
            Draw(B[k]);
            Gl3().EndQuery(GL_SAMPLES_PASSED);
        }
        size_t lastMover = batch;
        for (size_t i = 0; i < batch; ++i) {
            const size_t k = order[(next + i) % n];
            if (out[k]) continue;
            GLuint behind = 0, pushed = 0;
            Gl3().GetQueryObjectuiv(csggl::Query(2 * i), GL_QUERY_RESULT, &behind);
            Gl3().GetQueryObjectuiv(csggl::Query(2 * i + 1), GL_QUERY_RESULT, &pushed);
            if (pushed > 0) moved[k] = 1, lastMover = i;
            if (behind == 0 && pushed == 0) out[k] = 1;
        }
        quiet = lastMover == batch ? quiet + batch : batch - 1 - lastMover;
        next = (next + batch) % n;
        done += batch;
        batch = quiet + 1 >= n ? 0 : n - 1 - quiet;
    }

    // Drop the surface where it has left the solid: where a back face of the
    // solid lies in front of it. (Where the solid sends no back face at all,
    // an open solid such as a cone without its base, the surface stays, as on
    // the other paths.)
    Stage(4);
    ScissorTo(area);
    const GLint left = tags.Next();
    glCullFace(GL_FRONT);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glPolygonOffset(kProbeOffset[0], kProbeOffset[1]);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glStencilFunc(GL_ALWAYS, left, 0xFF);
    Draw(a);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_ALWAYS);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilFunc(GL_EQUAL, left, 0xFF);
    FarQuad();

    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_CLAMP);
}

// Draws the faces that may hold a resolved layer's depth: the kept solid's
// front faces (when `withA`) and the back faces of the B numbered in `chunk`.
// The stencil function `func` compares with the face's number: 1 for the kept
// solid, 2, 3, ... for the B in the chunk's order.
void DrawLayerFaces(ORVANEPROCEDURE a, List B, std::span<const size_t> chunk, bool withA, GLenum func) {
    if (withA) {
        glStencilFunc(func, 1, 0xFF);
        glCullFace(GL_BACK);
        Draw(a);
    }
    glCullFace(GL_FRONT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(kWallOffset[0], kWallOffset[1]);
    for (size_t j = 0; j < chunk.size(); ++j) {
        glStencilFunc(func, static_cast<GLint>(2 + j), 0xFF);
        Draw(B[chunk[j]]);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// The smallest clip-space z of the box's corners: it grows with the distance
// along the view, in a perspective or an orthographic projection alike.
double NearestClipZ(const csgbounds::Camera& cam, const CSGBOX& b) {
    double nearest = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 8; ++i) {
        const double p[3] = {i & 1 ? b.X1 : b.X0, i & 2 ? b.Y1 : b.Y0, i & 4 ? b.Z1 : b.Z0};
        double z = cam.m[14];
        for (int c = 0; c < 3; ++c) z += cam.m[c * 4 + 2] * p[c];
        nearest = std::min(nearest, z);
    }
    return std::isnan(nearest) ? 0.0 : nearest;
}

}  // namespace

// Stages 2 to 6 of the robust path, for A and B. The first layer is made in
// the frame's own buffers (their depth is clear at the call) and coloured
// there. The others are made in the layer buffer; there each pixel's stencil
// is set to the number of the face that holds the layer's depth, the numbers
// are copied into the frame's stencil, and those faces are drawn into the
// frame where their number is, depth-tested against what is there: the
// nearest layer wins, with the depth and colour its own faces give.
// False, with nothing drawn, when there are several kept solids and the
// layer buffer cannot be made.
bool ResolveRobust(List A, List B, std::span<const CSGSOLID> boundsA, std::span<const CSGSOLID> boundsB) {
    GLint vp[4], frameDraw = 0, frameRead = 0;
    glGetIntegerv(GL_VIEWPORT, vp);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &frameDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &frameRead);
    LayerBuffer buf;
    if (A.size() > 1) {
        if (!FrameIsDepth24Stencil8(frameDraw)) return false;
        buf = LayerBufferFor(vp);
        if (!buf.fbo) return false;
    }
    GLfloat offsetFactor = 0, offsetUnits = 0, clearDepth = 1;
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &offsetFactor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &offsetUnits);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    // The enables (polygon offset and depth clamp among them) and the whole
    // stencil state come back as they were; with B not empty the stencil
    // settings are then those the other paths leave.
    glPushAttrib(GL_ENABLE_BIT | GL_STENCIL_BUFFER_BIT | GL_SCISSOR_BIT);
    glClearDepth(1.0);
    // Where each solid can be: its box's rectangle, or the whole viewport.
    // The steps draw with depth clamping, so the near and far planes clip nothing.
    csgbounds::Camera cam = csgbounds::CurrentCamera();
    cam.depthClip = false;
    const Rect whole{vp[0], vp[1], vp[0] + vp[2], vp[1] + vp[3]};
    RobustScratch& sc = g_robust.scratch;
    std::vector<Rect>& aRects = sc.aRects;
    std::vector<Rect>& bRects = sc.bRects;
    aRects.assign(A.size(), whole);
    bRects.assign(B.size(), whole);
    for (size_t i = 0; i < boundsA.size() && i < A.size(); ++i) aRects[i] = csgbounds::ScreenRect(cam, boundsA[i].BOX);
    for (size_t k = 0; k < boundsB.size() && k < B.size(); ++k) bRects[k] = csgbounds::ScreenRect(cam, boundsB[k].BOX);
    // The steps in the order of their boxes' nearest points: a surface pushed
    // through cuts one behind the other then settles in one round, not a
    // round per cut (the fixed point is the same in any order).
    sc.order.resize(B.size());
    sc.nearest.assign(B.size(), 0.0);
    for (size_t k = 0; k < B.size(); ++k) {
        sc.order[k] = k;
        if (k < boundsB.size()) sc.nearest[k] = NearestClipZ(cam, boundsB[k].BOX);
    }
    // std::sort, not stable_sort, which takes a buffer each call; ties go by index.
    std::sort(sc.order.begin(), sc.order.end(), [&](size_t x, size_t y) {
        return sc.nearest[x] < sc.nearest[y] || (sc.nearest[x] == sc.nearest[y] && x < y);
    });
    glEnable(GL_SCISSOR_TEST);
    glClearStencil(0);

    sc.moved.assign(B.size(), 0);
    csggl::BeginQueryUse();
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    TWOSIDEON();
    bool inFrame = true;  // the first layer in view is made in the frame
    for (size_t i = 0; i < A.size(); ++i) {
        const Rect& area = aRects[i];
        if (area.Empty()) continue;
        if (!inFrame) Gl3().BindFramebuffer(GL_FRAMEBUFFER, buf.fbo);
        ResolveLayer(A[i], B, sc.moved, sc.out, !inFrame, area, bRects, sc.order);
        // The B that moved the surface, in chunks of as many as the stencil can number.
        sc.movers.clear();
        for (size_t k = 0; k < B.size(); ++k)
            if (sc.moved[k]) sc.movers.push_back(k);
        constexpr size_t kChunk = 254;
        const size_t chunkCount = std::max<size_t>(1, (sc.movers.size() + kChunk - 1) / kChunk);
        auto chunk = [&](size_t c) {
            const size_t first = c * kChunk;
            return std::span<const size_t>(sc.movers).subspan(first, std::min(kChunk, sc.movers.size() - first));
        };

        Stage(5);
        ScissorTo(area);
        if (inFrame) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glDepthMask(GL_FALSE);
            glDepthFunc(GL_EQUAL);
            for (size_t c = 0; c < chunkCount; ++c) DrawLayerFaces(A[i], B, chunk(c), c == 0, GL_ALWAYS);
            inFrame = false;
            continue;
        }
        for (size_t c = 0; c < chunkCount; ++c) {
            // Number the faces at the layer's depth...
            Gl3().BindFramebuffer(GL_FRAMEBUFFER, buf.fbo);
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            csggl::ClearWhole(GL_STENCIL_BUFFER_BIT);
            glEnable(GL_STENCIL_TEST);
            glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
            glDepthMask(GL_FALSE);
            glDepthFunc(GL_EQUAL);
            DrawLayerFaces(A[i], B, chunk(c), c == 0, GL_ALWAYS);
            // ...copy the numbers into the frame...
            Stage(6);
            Gl3().BindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(frameDraw));
            CopyStencil(buf, area);
            // ...and draw each face where its number is, nearest first.
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glDepthMask(GL_TRUE);
            glDepthFunc(GL_LESS);
            DrawLayerFaces(A[i], B, chunk(c), c == 0, GL_EQUAL);
            glDisable(GL_STENCIL_TEST);
        }
    }
    TWOSIDEOFF();
    Gl3().BindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(frameDraw));
    Gl3().BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(frameRead));
    glPopAttrib();

    if (!B.empty()) {
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilFunc(GL_NOTEQUAL, 0, 1);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glCullFace(GL_BACK);
    glPolygonOffset(offsetFactor, offsetUnits);
    glClearDepth(clearDepth);
    return true;
}

}  // namespace orvane::csgpaths
