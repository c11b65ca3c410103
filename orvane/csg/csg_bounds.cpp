// The bounds-aware fast path: the fast path's stages, with every draw that
// can only touch pixels outside the view skipped, each subtraction step cut
// to the rectangle where it can change the result, and the passes over B
// stopped once one of them moves nothing.
#include "orvane/csg/csg_bounds.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "orvane/csg/csg_gl.h"
#include "orvane/geometry/view.h"

namespace orvane {

namespace csgbounds {

PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

PixelRect Hull(const PixelRect& a, const PixelRect& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

Camera CurrentCamera() {
    Camera cam;
    double p[16], mv[16];
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += p[k * 4 + r] * mv[c * 4 + k];
            cam.m[c * 4 + r] = s;
        }
    glGetIntegerv(GL_VIEWPORT, cam.viewport);
    cam.depthClip = !glIsEnabled(GL_DEPTH_CLAMP);
    return cam;
}

namespace {

struct Clip4 {
    double v[4];  // x, y, z, w
};

// The half-spaces that bound what GL rasterises, each a little loose (by
// kGuard of w) so that rounding never trims a drawn pixel.
constexpr double kGuard = 1e-3;
constexpr double kMinW = 1e-7;

// A plane a . (x, y, z, w) + b >= 0, as {a, b}.
using Plane = double[5];

double Side(const Plane& plane, const Clip4& p) {
    return plane[0] * p.v[0] + plane[1] * p.v[1] + plane[2] * p.v[2] + plane[3] * p.v[3] + plane[4];
}

// A face of the box clipped by the planes: at most one corner more per plane.
struct Polygon {
    Clip4 v[4 + 7];
    int n = 0;
};

// Sutherland-Hodgman: the part of a convex polygon on the inside of a plane.
void ClipPolygon(Polygon& poly, const Plane& plane) {
    Polygon out;
    for (int i = 0; i < poly.n; ++i) {
        const Clip4& a = poly.v[i];
        const Clip4& b = poly.v[(i + 1) % poly.n];
        const double da = Side(plane, a), db = Side(plane, b);
        if (da >= 0) out.v[out.n++] = a;
        if ((da >= 0) != (db >= 0)) {
            const double t = da / (da - db);
            Clip4& m = out.v[out.n++];
            for (int k = 0; k < 4; ++k) m.v[k] = a.v[k] + t * (b.v[k] - a.v[k]);
        }
    }
    poly = out;
}

}  // namespace

PixelRect ScreenRect(const Camera& cam, const CSGBOX& box) {
    Clip4 corner[8];
    for (int i = 0; i < 8; ++i) {
        const double p[3] = {i & 1 ? box.X1 : box.X0, i & 2 ? box.Y1 : box.Y0, i & 4 ? box.Z1 : box.Z0};
        for (int r = 0; r < 4; ++r)
            corner[i].v[r] = cam.m[r] * p[0] + cam.m[4 + r] * p[1] + cam.m[8 + r] * p[2] + cam.m[12 + r];
    }
    static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    const double g = 1 + kGuard;
    const Plane planes[7] = {
        {0, 0, 0, 1, -kMinW},  // in front of the eye
        {-1, 0, 0, g, 0}, {1, 0, 0, g, 0}, {0, -1, 0, g, 0}, {0, 1, 0, g, 0},
        {0, 0, 1, g, 0},   // near
        {0, 0, -1, g, 0},  // far
    };
    const int planeCount = cam.depthClip ? 7 : 5;
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    auto take = [&](const Clip4& p) {
        for (int a = 0; a < 2; ++a) {
            const double ndc = std::clamp(p.v[a] / p.v[3], -2.0, 2.0);
            lo[a] = std::min(lo[a], ndc);
            hi[a] = std::max(hi[a], ndc);
        }
    };
    // Most boxes lie wholly inside every plane: their corners are the bounds.
    bool inside = true;
    for (int i = 0; i < 8 && inside; ++i)
        for (int k = 0; k < planeCount && inside; ++k) inside = Side(planes[k], corner[i]) >= 0;
    if (inside) {
        for (const Clip4& c : corner) take(c);
    } else {
        for (const auto& f : kFaces) {
            Polygon poly;
            for (int c : f) poly.v[poly.n++] = corner[c];
            for (int k = 0; k < planeCount && poly.n > 0; ++k) ClipPolygon(poly, planes[k]);
            for (int i = 0; i < poly.n; ++i) take(poly.v[i]);
        }
    }
    if (!(lo[0] <= hi[0])) return {};
    const int* vp = cam.viewport;
    auto toPixel = [&](double ndc, int a) { return vp[a] + (ndc + 1) * 0.5 * vp[a + 2]; };
    // A pixel is drawn when its centre is covered, so one on each side is margin enough.
    const PixelRect r{static_cast<int>(std::floor(toPixel(lo[0], 0))) - 1,
                      static_cast<int>(std::floor(toPixel(lo[1], 1))) - 1,
                      static_cast<int>(std::floor(toPixel(hi[0], 0))) + 2,
                      static_cast<int>(std::floor(toPixel(hi[1], 1))) + 2};
    return Intersect(r, {vp[0], vp[1], vp[0] + vp[2], vp[1] + vp[3]});
}

}  // namespace csgbounds

namespace {

using csgbounds::PixelRect;
using csggl::Draw;
using csggl::Stage;
using Solids = std::span<const CSGSOLID>;

// One subtraction step done: which step, the rectangle it was cut to, its
// query (-1 for none), and whether it moved the depth (-1 until asked).
struct Run {
    size_t step;
    PixelRect rect;
    int query;
    int moved;
};

// Per-call scratch, kept to spare the allocations every frame.
struct BoundsState {
    std::vector<PixelRect> a, b, c, step, tagArea, redo;
    std::vector<Run> runs;
    std::vector<size_t> lastRun;
    std::vector<char> partnered;
    std::vector<ORVANEPROCEDURE> procs[3];
};
BoundsState g_bounds;

void Scissor(const PixelRect& r) { glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0); }

// Draws each solid whose box is in view.
void DrawVisible(Solids list, const std::vector<PixelRect>& rects) {
    for (size_t i = 0; i < list.size(); ++i)
        if (!rects[i].Empty()) Draw(list[i].PROC);
}

// Boxes that only touch still count as meeting (coplanar faces tie), so one
// of the two is grown a little first.
CSGBOX Grown(const CSGBOX& b) {
    const float gx = 1e-4f * (b.X1 - b.X0) + 1e-6f, gy = 1e-4f * (b.Y1 - b.Y0) + 1e-6f,
                gz = 1e-4f * (b.Z1 - b.Z0) + 1e-6f;
    return {b.X0 - gx, b.Y0 - gy, b.Z0 - gz, b.X1 + gx, b.Y1 + gy, b.Z1 + gz};
}

bool Meet(const CSGBOX& a, const CSGBOX& b, CSGBOX& both) {
    both = {std::max(a.X0, b.X0), std::max(a.Y0, b.Y0), std::max(a.Z0, b.Z0),
            std::min(a.X1, b.X1), std::min(a.Y1, b.Y1), std::min(a.Z1, b.Z1)};
    return both.X0 <= both.X1 && both.Y0 <= both.Y1 && both.Z0 <= both.Z1;
}

// Where a subtraction step can change the image. The surface a step pushes
// starts on a front face of A or C. Where it is C's, stage 4 puts it back
// whatever the steps did. Where it is A's, it only moves back along the ray,
// and once it has left every A box it lies behind an A back face, which is
// where stage 4's clipping brings it however much further it is pushed. So a
// step matters only where its box meets an A box. The debug outlines of
// stage 1 write depth too, so with them a step matters wherever its box is.
//
// In stage 5 a cut's inner wall shows where the resolved depth lies on it:
// its wall where a push left the surface within an A solid (in front of that
// solid's back face), or where it happens to tie with a face of A or C. So
// it can show only where its box meets an A or a C box.
struct Where {
    const csgbounds::Camera& cam;
    Solids A, C;
    bool anywhere;  // the outlines are on

    PixelRect Within(const CSGBOX& box, Solids list, PixelRect r) const {
        const CSGBOX g = Grown(box);
        CSGBOX both;
        for (const CSGSOLID& o : list)
            if (Meet(g, o.BOX, both)) r = csgbounds::Hull(r, csgbounds::ScreenRect(cam, both));
        return r;
    }
    PixelRect Of(const CSGBOX& box) const {
        return anywhere ? csgbounds::ScreenRect(cam, box) : Within(box, A, {});
    }
    PixelRect Shown(const CSGBOX& box) const {
        return anywhere ? csgbounds::ScreenRect(cam, box) : Within(box, C, Within(box, A, {}));
    }
    // After a step with box `moved` moved the depth, where a step with box
    // `box` may have to act again: the surface now lies on the mover's far wall.
    bool Meets(const CSGBOX& moved, const CSGBOX& box, CSGBOX& both) const {
        if (!Meet(Grown(moved), box, both)) return false;
        if (anywhere) return true;
        const CSGBOX g = Grown(both);
        CSGBOX inA;
        for (const CSGSOLID& a : A)
            if (Meet(g, a.BOX, inA)) return true;
        return false;
    }
    PixelRect Again(const CSGBOX& moved, const CSGBOX& box) const {
        CSGBOX both;
        return Meets(moved, box, both) ? Of(both) : PixelRect{};
    }
};

int64_t Area(const PixelRect& r) { return r.Empty() ? 0 : int64_t(r.x1 - r.x0) * (r.y1 - r.y0); }

// What cutting a step's rectangle in two costs (two more calls and a query),
// in pixels of rectangle: a split that saves fewer is not made.
constexpr int64_t kSplitPixels = 4096;

// Adds a rectangle to a list of disjoint ones, joining it with any it meets
// or whose joint rectangle wastes fewer pixels than a split costs.
void AddRect(std::vector<PixelRect>& list, PixelRect r) {
    for (size_t i = 0; i < list.size();) {
        const PixelRect h = csgbounds::Hull(list[i], r);
        if (!csgbounds::Intersect(list[i], r).Empty() || Area(h) <= Area(list[i]) + Area(r) + kSplitPixels) {
            r = h;
            list[i] = list.back();
            list.pop_back();
            i = 0;
        } else {
            ++i;
        }
    }
    list.push_back(r);
}

// Stage 3 with rectangles. As on the fast path each step stamps the pixels
// its solid's front faces pass with a tag of its own and pushes the surface
// back where its back faces find that stamp; here both draws are cut to a
// rectangle. Stale stamps matter only where a later step with the same tag
// looks, so the stencil is cleared once over all the steps' rectangles and
// after that only where a reused tag's earlier area meets its new rectangles.
//
// A step does at a pixel what the depth there tells it, and after it the
// depth is one it would leave as it is. So past the first pass a step needs
// doing again only where a later step has moved the depth since, and only
// where that step's solid meets its own: an occlusion query on each push-back
// draw says which steps moved any (asked only for steps whose boxes meet
// another's). Such a step is done in as many rectangles as there are
// separate places to do it in. A pass in which nothing moved ends the passes.
// Returns where the depth may have been moved.
PixelRect SubtractBounded(Solids B, const std::vector<PixelRect>& step, int stencilBits, const Where& where) {
    PixelRect all;
    for (const PixelRect& r : step) all = csgbounds::Hull(all, r);
    if (all.Empty()) return {};
    const int tagBits = (stencilBits > 16 ? 16 : stencilBits) - 1;
    const uint32_t tags = 1u << tagBits;
    BoundsState& st = g_bounds;
    const csggl::Gl3Calls& qc = csggl::Gl3();
    st.tagArea.assign(tags, PixelRect{});
    st.runs.clear();
    st.lastRun.assign(B.size(), 0);
    st.partnered.assign(B.size(), 0);
    CSGBOX both;
    for (size_t j = 0; j < B.size(); ++j)
        for (size_t k = j + 1; k < B.size(); ++k)
            if (!csgbounds::Intersect(step[j], step[k]).Empty() &&
                (where.Meets(B[j].BOX, B[k].BOX, both) || where.Meets(B[k].BOX, B[j].BOX, both)))
                st.partnered[j] = st.partnered[k] = 1;
    if (qc.queries) csggl::BeginQueryUse();
    int queries = 0;

    // Whether a run moved the depth, asking GL when not yet known.
    auto moved = [&](Run& r) {
        if (r.moved < 0) {
            GLuint samples = 0;
            qc.GetQueryObjectuiv(csggl::Query(r.query), GL_QUERY_RESULT, &samples);
            r.moved = samples != 0;
        }
        return r.moved == 1;
    };
    // Where step k must be done again: runs are numbered from 1 in order,
    // and lastRun[k] is past step k's latest. A run of the pass under way
    // counts as having moved the depth: asking would make the caller wait
    // for the GPU at every step, which costs more than the pixels saved.
    size_t passStart = 0;
    auto again = [&](size_t k, std::vector<PixelRect>& out) {
        out.clear();
        size_t mover = B.size();
        PixelRect reach;
        for (size_t i = st.lastRun[k]; i < st.runs.size(); ++i) {
            Run& run = st.runs[i];
            if (run.moved == 0) continue;
            const PixelRect shared = csgbounds::Intersect(run.rect, step[k]);
            if (shared.Empty() || (i < passStart && !moved(run))) continue;
            // The mover changed pixels of its own rectangle only.
            if (run.step != mover) mover = run.step, reach = where.Again(B[mover].BOX, B[k].BOX);
            const PixelRect m = csgbounds::Intersect(reach, shared);
            if (!m.Empty()) AddRect(out, m);
        }
    };

    TWOSIDEON();
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    Scissor(all);
    glClear(GL_STENCIL_BUFFER_BIT);
    uint32_t tag = 0;
    PixelRect touched;
    for (int pass = 0; pass < 3; ++pass) {
        passStart = st.runs.size();
        if (pass == 1) Stage(8);
        for (size_t k = 0; k < B.size(); ++k) {
            if (step[k].Empty()) continue;
            if (pass == 0) st.redo.assign(1, step[k]);
            else again(k, st.redo);
            if (st.redo.empty()) continue;
            PixelRect& area = st.tagArea[tag];
            for (const PixelRect& rect : st.redo) {
                const PixelRect stale = csgbounds::Intersect(area, rect);
                if (stale.Empty()) continue;
                Scissor(stale);
                glClear(GL_STENCIL_BUFFER_BIT);
            }
            for (const PixelRect& rect : st.redo) area = csgbounds::Hull(area, rect);
            const GLint stamp = static_cast<GLint>((tag << 1) | 1u);
            tag = (tag + 1) % tags;
            for (const PixelRect& rect : st.redo) {
                Scissor(rect);
                touched = csgbounds::Hull(touched, rect);
                glDepthMask(GL_FALSE);
                glDepthFunc(GL_LESS);
                glCullFace(GL_BACK);
                glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
                glStencilFunc(GL_ALWAYS, stamp, ~0u);
                Draw(B[k].PROC);
                glCullFace(GL_FRONT);
                glDepthMask(GL_TRUE);
                glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
                glStencilFunc(GL_EQUAL, stamp, ~0u);
                glDepthFunc(GL_GREATER);
                // Nothing reads the last pass's queries.
                const int query = pass < 2 && st.partnered[k] && qc.queries ? queries++ : -1;
                if (query >= 0) qc.BeginQuery(GL_SAMPLES_PASSED, csggl::Query(query));
                Draw(B[k].PROC);
                if (query >= 0) qc.EndQuery(GL_SAMPLES_PASSED);
                // A step no other step's box meets matters to none; without
                // queries a step that does counts as having moved the depth.
                st.runs.push_back({k, rect, query, query >= 0 ? -1 : st.partnered[k] ? 1 : 0});
            }
            st.lastRun[k] = st.runs.size();
        }
        if (pass == 2) break;
        bool any = false;
        for (size_t i = passStart; i < st.runs.size() && !any; ++i)
            any = st.runs[i].moved != 0 && moved(st.runs[i]);
        if (!any) break;
    }
    glDisable(GL_SCISSOR_TEST);
    glDepthFunc(GL_LESS);
    glCullFace(GL_BACK);
    TWOSIDEOFF();
    return touched;
}

void Project(const csgbounds::Camera& cam, Solids list, std::vector<PixelRect>& out) {
    out.clear();
    for (const CSGSOLID& s : list) out.push_back(csgbounds::ScreenRect(cam, s.BOX));
}

}  // namespace

void COMPILECSG(Solids A, Solids B, Solids C) {
    COMPILECSG(A, B, C, ENABLETREECSG ? CsgPath::Tree : ENABLEROBUSTCSG ? CsgPath::Robust : ENABLEFASTCSG ? CsgPath::Fast : CsgPath::Exact);
}

void COMPILECSG(Solids A, Solids B, Solids C, CsgPath path) {
    BoundsState& st = g_bounds;
    GLint stencilBits = 0;
    if (path == CsgPath::Fast) glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    if (stencilBits <= 0) {
        // The other paths take procedures; the robust and tree ones their boxes too.
        const Solids lists[3] = {A, B, C};
        for (int i = 0; i < 3; ++i) {
            st.procs[i].clear();
            for (const CSGSOLID& s : lists[i]) st.procs[i].push_back(s.PROC);
        }
        const bool robust = path == CsgPath::Robust || path == CsgPath::Tree;
        csgbounds::CompileProcedures(st.procs[0], st.procs[1], st.procs[2], path, robust ? A : Solids{},
                                     robust ? B : Solids{});
        return;
    }

    const GLboolean scissorWas = glIsEnabled(GL_SCISSOR_TEST);
    GLint scissorBox[4];
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    glDisable(GL_SCISSOR_TEST);

    // Stage 0: set-up, and where every solid can appear.
    Stage(0);
    glPushMatrix();
    const csgbounds::Camera cam = csgbounds::CurrentCamera();
    const Where where{cam, A, C, ENABLEDEBUGCSG};
    Project(cam, A, st.a);
    Project(cam, B, st.b);
    Project(cam, C, st.c);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDepthFunc(GL_LESS);

    // Stage 1: C in colour. Its colour lasts only where the resolved depth
    // is a face of A's (clipping) or one the steps pushed it to, all within
    // A's rectangles; elsewhere stage 5 draws C again over it. So it is cut
    // to those rectangles, unless earlier colour shows through (blending, a
    // logic op) or the stages write no depth for stage 5 to match. The
    // outlines are drawn whole, as they are wider than the solids.
    Stage(1);
    GLboolean depthMask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    const bool depthWritten = depthMask && glIsEnabled(GL_DEPTH_TEST);
    PixelRect kept;
    for (const PixelRect& r : st.a) kept = csgbounds::Hull(kept, r);
    const bool cutC =
        !ENABLEDEBUGCSG && depthWritten && !glIsEnabled(GL_BLEND) && !glIsEnabled(GL_COLOR_LOGIC_OP);
    if (cutC) {
        glEnable(GL_SCISSOR_TEST);
        Scissor(kept);
    }
    for (size_t i = 0; i < C.size(); ++i)
        if (!(cutC ? csgbounds::Intersect(st.c[i], kept) : st.c[i]).Empty()) Draw(C[i].PROC);
    glDisable(GL_SCISSOR_TEST);
    if (ENABLEDEBUGCSG)
        for (const CSGSOLID& b : B) DRAWDEBUGCSG(b.PROC);

    // Stage 2: the nearest front face of A and C.
    Stage(2);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    TWOSIDEON();
    DrawVisible(A, st.a);
    DrawVisible(C, st.c);
    TWOSIDEOFF();

    // Stage 3.
    Stage(3);
    PixelRect pushed;  // where the steps may have moved the depth
    if (!B.empty()) {
        st.step.clear();
        for (size_t k = 0; k < B.size(); ++k) st.step.push_back(st.b[k].Empty() ? st.b[k] : where.Of(B[k].BOX));
        pushed = SubtractBounded(B, st.step, stencilBits, where);
        // The state the exact steps leave.
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilFunc(GL_NOTEQUAL, 0, 1);
        glDisable(GL_STENCIL_TEST);
        glCullFace(GL_BACK);
    }

    // Stage 4: clip to A's back faces, then return to C's front faces. Once
    // stage 2 has written C's depth, only a push can leave the depth behind
    // C's front face (clipping brings it nearer), so C is then drawn only
    // where the steps pushed. The cull mode is what CLIP and UNCLIP leave,
    // called or not.
    Stage(4);
    for (size_t i = 0; i < A.size(); ++i)
        if (!st.a[i].Empty()) CLIP(A[i].PROC);
    const PixelRect back = depthWritten ? pushed : PixelRect{cam.viewport[0], cam.viewport[1],
                                                             cam.viewport[0] + cam.viewport[2],
                                                             cam.viewport[1] + cam.viewport[3]};
    glEnable(GL_SCISSOR_TEST);
    Scissor(back);
    for (size_t i = 0; i < C.size(); ++i)
        if (!csgbounds::Intersect(st.c[i], back).Empty()) UNCLIP(C[i].PROC);
    glDisable(GL_SCISSOR_TEST);
    glCullFace(C.empty() ? GL_BACK : GL_FRONT);
    if (ENABLEDEBUGCSG)
        for (const CSGSOLID& b : B) DRAWDEBUGCSG(b.PROC);

    // Stage 5: colour where a surface lies exactly at the resolved depth.
    Stage(5);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(GL_EQUAL);
    glCullFace(GL_BACK);
    TWOSIDEON();
    DrawVisible(A, st.a);
    DrawVisible(C, st.c);
    TWOSIDEOFF();
    glCullFace(GL_FRONT);
    TWOSIDEON();
    bool cut = false;
    for (size_t k = 0; k < B.size(); ++k) {
        const PixelRect r = st.b[k].Empty() ? st.b[k] : where.Shown(B[k].BOX);
        if (r.Empty()) continue;
        // A rectangle near the solid's own saves less than changing the scissor costs.
        const bool cutHere = Area(r) * 4 < Area(st.b[k]) * 3;
        if (cutHere != cut) {
            if (cutHere) glEnable(GL_SCISSOR_TEST);
            else glDisable(GL_SCISSOR_TEST);
            cut = cutHere;
        }
        if (cutHere) Scissor(r);
        Draw(B[k].PROC);
    }
    glDisable(GL_SCISSOR_TEST);
    TWOSIDEOFF();
    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_LESS);
    if (ENABLEDEBUGCSG)
        for (const CSGSOLID& b : B) DRAWDEBUGCSG(b.PROC);
    glPopMatrix();
    Stage(7);

    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    if (scissorWas) glEnable(GL_SCISSOR_TEST);
}

}  // namespace orvane
