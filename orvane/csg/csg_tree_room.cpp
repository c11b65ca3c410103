// The tree path's frame: the rectangle the result can cover, the program
// and per-leaf data uploaded, then the window resolved band by band
// (csg_tree_passes.cpp), a band split where its fragments overflow the
// storage and done again with more room (distinct counters, coplanar
// crossings, a wider window) where a pixel needs it, up to the limits in
// csg_tree_internal.h; then the colour pass.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "orvane/csg/csg_bounds.h"
#include "orvane/csg/csg_gl.h"
#include "orvane/csg/csg_tree_internal.h"

namespace orvane::csgtree {

using csggl::Gl43;
using csggl::Gl43Calls;

namespace {

// The pixels the result can cover: a union within the hull of its children's
// rectangles, an intersection within their common part, a difference within
// its first child's; a leaf within its box's rectangle (the part in front of
// the near plane included). Fragments of leaves elsewhere cannot show.
csgbounds::PixelRect SupportRect(TreeGl& t, const CsgTree& tree, const csgbounds::Camera& cam) {
    std::vector<csgbounds::PixelRect>& leafRects = t.leafRects;
    std::vector<csgbounds::PixelRect>& stack = t.rectStack;
    leafRects.clear();
    for (const CsgLeaf& leaf : tree.leaves) leafRects.push_back(csgbounds::ScreenRect(cam, leaf.box));
    stack.clear();
    for (uint32_t ins : t.program.code) {
        const uint32_t op = ins >> kOpShift, arg = ins & kArgMask;
        if (op == kPushLeaf) {
            stack.push_back(leafRects[arg]);
            continue;
        }
        const size_t base = stack.size() - arg;
        csgbounds::PixelRect r = stack[base];
        for (size_t k = base + 1; k < stack.size(); ++k)
            r = op == kAny ? csgbounds::Hull(r, stack[k]) : op == kAll ? csgbounds::Intersect(r, stack[k]) : r;
        stack.resize(base);
        stack.push_back(r);
    }
    return stack.empty() ? csgbounds::PixelRect{} : stack.back();
}

}  // namespace

// Draws a tree Prepare has compiled.
CsgTreeStatus Resolve(const CsgTree& tree, std::string* why, bool whole) {
    TreeGl& t = g_tree;
    const Gl43Calls& gl = Gl43();
    if (tree.leaves.size() > kMostLeaves) {
        Say(why, "the tree path takes at most " + std::to_string(kMostLeaves) + " leaves, not " +
                     std::to_string(tree.leaves.size()));
        return CsgTreeStatus::TooComplex;
    }
    if (!gl.usable) {
        Say(why, "the tree path needs OpenGL 4.3 (shader storage, image atomics, compute shaders)");
        return CsgTreeStatus::Unsupported;
    }
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    t.stencilCounts = stencilBits >= 8;
    if (!MakePrograms(t, why)) return CsgTreeStatus::Unsupported;
    // Where the result can be (before the program is rewritten over counters).
    csgbounds::Camera cam = csgbounds::CurrentCamera();
    cam.depthClip = false;
    csgbounds::PixelRect area = SupportRect(t, tree, cam);
    Group(tree, t.program);
    if (!t.flags) gl.GenBuffers(1, &t.flags);

    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    if (vp[2] <= 0 || vp[3] <= 0) return CsgTreeStatus::Drawn;
    if (vp[2] != t.texW || vp[3] != t.texH) {
        Image2D(t.countsTex, vp[2], vp[3]);
        Image2D(t.winnerTex, vp[2], vp[3]);
        t.texW = vp[2];
        t.texH = vp[3];
    }
    if (whole) csggl::Stage(0);
    double proj[16];
    glGetDoublev(GL_PROJECTION_MATRIX, proj);

    // The near plane as a clip plane in eye space (rows z + w of the projection),
    // given with the model-view at identity.
    const double nearPlane[4] = {proj[2] + proj[3], proj[6] + proj[7], proj[10] + proj[11], proj[14] + proj[15]};
    GLint activeTexture = GL_TEXTURE0, program = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_COLOR_BUFFER_BIT |
                 GL_POLYGON_BIT | GL_SCISSOR_BIT | GL_TRANSFORM_BIT | GL_LIGHTING_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glClipPlane(GL_CLIP_PLANE0, nearPlane);
    glPopMatrix();
    // The program, and after it each leaf's flag: whether its box reaches the
    // near plane (not all its corners beyond it), through a buffer texture.
    {
        double mv[16], m[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                double sum = 0;
                for (int k = 0; k < 4; ++k) sum += proj[k * 4 + r] * mv[c * 4 + k];
                m[c * 4 + r] = sum;
            }
        std::vector<uint32_t>& words = t.scratch;
        t.anyNear = false;
        words.assign(t.program.code.begin(), t.program.code.end());
        words.reserve(words.size() + 2 * tree.leaves.size() + t.program.counters);
        for (const CsgLeaf& leaf : tree.leaves) {
            const CSGBOX& b = leaf.box;
            bool beyond = true;
            for (int i = 0; i < 8 && beyond; ++i) {
                const double p[3] = {i & 1 ? b.X1 : b.X0, i & 2 ? b.Y1 : b.Y0, i & 4 ? b.Z1 : b.Z0};
                double z = m[14], w = m[15];
                for (int k = 0; k < 3; ++k) z += m[k * 4 + 2] * p[k], w += m[k * 4 + 3] * p[k];
                beyond = std::isfinite(z + w) && z + w > 0;
            }
            words.push_back(beyond ? 0u : 1u);
            t.anyNear = t.anyNear || !beyond;
        }
        words.insert(words.end(), t.program.counterOf.begin(), t.program.counterOf.end());
        words.insert(words.end(), t.program.threshold.begin(), t.program.threshold.end());
        Reserve(t.code, t.codeView, t.codeSize, words.size() * 4, GL_R32UI);
        gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, t.code);
        gl.BufferSubData(GL_SHADER_STORAGE_BUFFER, 0, static_cast<GLsizeiptr>(words.size() * 4), words.data());
        gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    }

    glEnable(GL_CLIP_PLANE0);
    glEnable(GL_DEPTH_CLAMP);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);

    area = {area.x0 - vp[0], area.y0 - vp[1], area.x1 - vp[0], area.y1 - vp[1]};
    const GLuint none = 0xFFFFFFFFu;
    gl.ClearTexImage(t.winnerTex, 0, GL_RED_INTEGER, GL_UNSIGNED_INT, &none);

    CsgTreeStatus status = CsgTreeStatus::Drawn;
    std::vector<Band>& bands = t.bands;
    bands.assign(1, Band{area.y0, area.y1});
    if (area.Empty()) bands.clear();
    int cap = std::max(t.nextCap ? t.nextCap : g_room.distinctLeaves, 1);
    int group = t.nextGroup ? t.nextGroup : kFirstGroup;
    size_t fragments = 0;
    g_stats = {};
    // No leaf shown yet.
    t.shownWords.assign((tree.leaves.size() + 31) / 32, 0);
    if (!t.shown) gl.GenBuffers(1, &t.shown);
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, t.shown);
    if (t.shownSize < t.shownWords.size() * 4) {
        t.shownSize = std::max<size_t>(t.shownWords.size() * 4, 64);
        gl.BufferData(GL_SHADER_STORAGE_BUFFER, static_cast<GLsizeiptr>(t.shownSize), nullptr, GL_DYNAMIC_DRAW);
    }
    gl.BufferSubData(GL_SHADER_STORAGE_BUFFER, 0, static_cast<GLsizeiptr>(t.shownWords.size() * 4), t.shownWords.data());
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    for (size_t b = 0; b < bands.size();) {
        csggl::Stage(2);
        size_t bandFragments = 0;
        GLuint overflow = 0;
        int window = 1;
        const BandResult r =
            ResolveBand(t, tree, vp, area, bands[b], bandFragments, overflow, cap, group, window, why);
        if (r == BandResult::NoShader) {
            status = CsgTreeStatus::Unsupported;
            break;
        }
        ++g_stats.resolves;
        if (r == BandResult::TooMany) {
            if (bands[b].y1 - bands[b].y0 <= 1) {
                Say(why, "one row of the window holds more fragments than the tree path can store");
                status = CsgTreeStatus::TooComplex;
                break;
            }
            const int mid = (bands[b].y0 + bands[b].y1) / 2;
            const Band upper{mid, bands[b].y1};
            bands[b].y1 = mid;
            bands.insert(bands.begin() + static_cast<long>(b) + 1, upper);
            continue;
        }
        if (r == BandResult::Overflow) {
            if ((overflow & kTooManyCounters) && cap >= kMostDistinctLeaves) {
                Say(why, "a pixel meets more than " + std::to_string(kMostDistinctLeaves) + " distinct leaves");
                status = CsgTreeStatus::TooComplex;
                break;
            }
            if ((overflow & kTooManyCoplanar) && group >= kMostGroup) {
                Say(why, "a pixel's surface has more than " + std::to_string(kMostGroup) + " coplanar crossings");
                status = CsgTreeStatus::TooComplex;
                break;
            }
            if ((overflow & kTooManySteps) && window >= kMostWindow) {
                Say(why, "a pixel's fragments take more than " + std::to_string(t.stepBudget) +
                             " steps to resolve, more than the driver lets a shader take");
                status = CsgTreeStatus::TooComplex;
                break;
            }
            if (overflow & kTooManyCounters) cap *= 2;
            if (overflow & kTooManyCoplanar) group *= 2;
            if (overflow & kTooManySteps) t.nextWindow = window == 1 ? kWindow : kMostWindow;
            t.nextCap = cap;
            t.nextGroup = group;
            // The band is done again with more room; its depth writes were
            // of pixels that resolved, which resolve the same again.
            continue;
        }
        fragments += bandFragments;
        ++b;
    }
    g_stats.fragments = fragments;
    g_stats.storageBytes = t.fragsSize;
    g_stats.bands = static_cast<int>(bands.size());
    g_stats.distinctLeaves = cap;
    if (status == CsgTreeStatus::Drawn && !area.Empty()) {
        csggl::Stage(5);
        Colour(t, tree, vp, area);
    }
    gl.UseProgram(static_cast<GLuint>(program));
    for (GLuint unit : {4u, 5u, 6u, 7u}) BindView(unit, 0);
    gl.ActiveTexture(GL_TEXTURE6);
    glBindTexture(GL_TEXTURE_2D, 0);  // the starts
    gl.ActiveTexture(static_cast<GLenum>(activeTexture));
    glPopAttrib();
    // The pop gives back the caller's material, while the current colour
    // stays the last leaf's: with colour material on, Mesa makes the
    // material follow the colour only when the colour changes, so the next
    // frame's leaves, given the same colour again, would keep the old
    // material. Turning colour material on anew makes it take the colour.
    if (glIsEnabled(GL_COLOR_MATERIAL)) {
        glDisable(GL_COLOR_MATERIAL);
        glEnable(GL_COLOR_MATERIAL);
    }
    if (whole) csggl::Stage(7);
    return status;
}

}  // namespace orvane::csgtree
