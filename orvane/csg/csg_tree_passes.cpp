// The tree path's GL passes over one band of rows: count each pixel's
// fragments, scan the counts into list starts, fill the lists, resolve each
// pixel's list into the surface shown (the shaders are the tree_*.glsl files
// beside this one), and colour the resolved surface leaf by leaf. The frame's
// loop over bands is in csg_tree_room.cpp.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "orvane/csg/csg_gl.h"
#include "orvane/csg/csg_shaders.h"
#include "orvane/csg/csg_tree_internal.h"
#include "orvane/geometry/view.h"

namespace orvane::csgtree {

using csggl::Gl43;
using csggl::Gl43Calls;

namespace {

// Every fragment shader of the tree path reads the same inputs, the position
// (x, y and z) and the facing (the fill needs all of them). llvmpipe compiles
// a function to set up triangles for each set of inputs it meets, down to the
// components read, anew in every process (its shader cache keeps the shaders,
// not these), about 7 ms each on a first frame. A shader with no use for an
// input reads it in a test that never passes: belowAnyDepth is never set.

// llvmpipe ends every loop of a fragment shader invocation, silently, once
// all of them together have stepped 65535 times; an invocation shades a 4 x 4
// block of pixels, a vector of them (as many as its vector width holds) after
// another, all against that one count. So the resolve pass's pixels may take
// 65535 / (vectors a block) steps, less a margin. Other drivers set no such
// limit here.
uint64_t StepBudget() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer || !std::strstr(renderer, "llvmpipe")) return uint64_t{1} << 31;
    int bits = 128;  // "llvmpipe (LLVM 15.0.6, 256 bits)"; the narrowest if not said
    if (const char* b = std::strstr(renderer, " bits")) {
        const char* start = b;
        while (start > renderer && start[-1] >= '0' && start[-1] <= '9') --start;
        if (start < b) bits = std::max(32, std::atoi(start));
    }
    const int vectors = std::max(1, 16 / std::max(1, bits / 32));
    return 65535 / vectors - 1000;
}

// The fill: by the stencil where the driver can, else (and for bands whose
// stencil counts saturated) by atomics, built when first needed.
// Called every band: strings are made only when a program is built.
GLuint FillProgram(TreeGl& t, bool byStencil, std::string& log) {
    constexpr const char* kHead = "#version 430 compatibility\n#define STENCIL_FILL ";
    if (byStencil && !t.triedFillStencil) {
        std::string ignored;  // optional: without it the fill counts with atomics
        t.fillStencil = csggl::Link(GL_FRAGMENT_SHADER, std::string(kHead) + "1\n" + shaders::kTreeFillFrag, ignored);
        t.triedFillStencil = true;
    }
    if (byStencil && t.fillStencil) return t.fillStencil;
    if (!t.fill) t.fill = csggl::Link(GL_FRAGMENT_SHADER, std::string(kHead) + "0\n" + shaders::kTreeFillFrag, log);
    return t.fill;
}

}  // namespace

bool MakePrograms(TreeGl& t, std::string* why) {
    std::string log;
    // Each program costs a compilation on the first frame of a process, so
    // the fall-backs (counting and filling by atomics, the stencil a bit at a
    // time) are built only when a frame needs them.
    if (!t.stepBudget) t.stepBudget = StepBudget();
    if (!t.stencilCount) t.stencilCount = csggl::Link(GL_FRAGMENT_SHADER, shaders::kTreeStencilCountFrag, log);
    if (t.stencilCount && !t.scanRows) t.scanRows = csggl::Link(GL_COMPUTE_SHADER, shaders::kTreeScanRowsComp, log);
    if (t.scanRows && !t.scanBand) t.scanBand = csggl::Link(GL_COMPUTE_SHADER, shaders::kTreeScanBandComp, log);
    const GLuint fill = t.scanBand ? FillProgram(t, t.stencilCounts && g_room.stencilFetch, log) : 0;
    if (fill && !t.triedStencilExport) {
        // Optional: without it the stencil is written a bit at a time.
        std::string ignored;
        t.stencilExport = csggl::Link(GL_FRAGMENT_SHADER, shaders::kTreeStencilExportFrag, ignored);
        t.triedStencilExport = true;
    }
    const bool exporting = t.stencilExport && g_room.stencilExport;
    if (fill && !exporting && !t.stencilBit) t.stencilBit = csggl::Link(GL_FRAGMENT_SHADER, shaders::kTreeStencilBitFrag, log);
    if (!fill || (!exporting && !t.stencilBit)) {
        Say(why, "the tree path's shaders did not build: " + log);
        return false;
    }
    return true;
}

namespace {

bool MakeResolve(TreeGl& t, int cap, int group, int window, int stack, int words, bool direct, std::string* why) {
    const bool inlined = t.program.code.size() <= g_room.inlineSteps;
    // One program kept for each window, so frames that change between
    // short and long lists build nothing.
    ResolveProgram& r = t.resolves[window > 1];
    t.resolve = r.program;
    if (r.program && r.cap == cap && r.group == group && r.window == window && r.stack >= stack && r.words >= words &&
        r.direct == direct &&
        (inlined ? r.code == t.program.code : r.code.empty()))
        return true;
    const Gl43Calls& gl = Gl43();
    if (r.program) gl.DeleteProgram(r.program);
    r.program = t.resolve = 0;
    // Room is rounded up so that small changes of the tree make no new shader.
    int s = 8;
    while (s < stack) s *= 2;
    int w = 1;
    while (w < words) w *= 2;
    std::vector<uint32_t> masks;
    const std::string expression = inlined ? Expression(t.program.code, w, masks) : "false";
    std::string maskWords;
    for (size_t i = 0; i < masks.size(); ++i) {
        if (i) maskWords += ',';
        maskWords += std::to_string(masks[i]);
        maskWords += 'u';
    }
    const std::string source = "#version 430 compatibility\n#define CAP " + std::to_string(cap) +
                               "\n#define DIRECT " + (direct ? "1" : "0") +
                               "\n#define STACK " + std::to_string(s) + "\n#define WORDS " + std::to_string(w) +
                               "\n#define GROUP " + std::to_string(group) + "\n#define WINDOW " +
                               std::to_string(window) +
                               "\n#define STEP_BUDGET " + std::to_string(t.stepBudget) + "u" +
                               "\n#define INLINE_TREE " + (inlined ? "1" : "0") +
                               "\n#define TREE_EXPRESSION " + expression + "\n#define MASK_COUNT " +
                               std::to_string(masks.size() / size_t(w)) + "\n#define MASK_WORDS " + maskWords +
                               "\n" + shaders::kTreeResolveFrag;
    std::string log;
    r.program = t.resolve = csggl::Link(GL_FRAGMENT_SHADER, source, log);
    if (!r.program) {
        Say(why, "the tree path's resolve shader did not build: " + log);
        return false;
    }
    r.cap = cap;
    r.direct = direct;
    r.group = group;
    r.window = window;
    r.stack = s;
    r.words = w;
    if (inlined) r.code = t.program.code;
    else r.code.clear();
    return true;
}

}  // namespace

// A buffer of at least `bytes`, with a buffer texture of `format` over it.
void Reserve(GLuint& buffer, GLuint& view, size_t& size, size_t bytes, GLenum format) {
    const Gl43Calls& gl = Gl43();
    if (!buffer) gl.GenBuffers(1, &buffer);
    if (!view) glGenTextures(1, &view);
    if (size >= bytes && size > 0) return;
    size = std::max<size_t>(bytes, 64);
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
    gl.BufferData(GL_SHADER_STORAGE_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    glBindTexture(GL_TEXTURE_BUFFER, view);
    gl.TexBuffer(GL_TEXTURE_BUFFER, format, buffer);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
}

void Image2D(GLuint& tex, int w, int h) {
    const Gl43Calls& gl = Gl43();
    if (tex) glDeleteTextures(1, &tex);
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    gl.TexStorage2D(GL_TEXTURE_2D, 1, GL_R32UI, w, h);
    // Read with texelFetch too: an integer texture that filters is incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void BindView(GLuint unit, GLuint view) {
    const Gl43Calls& gl = Gl43();
    gl.ActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_BUFFER, view);
}

void DrawLeaves(const CsgTree& tree, GLint leafUniform) {
    const Gl43Calls& gl = Gl43();
    for (size_t i = 0; i < tree.leaves.size(); ++i) {
        if (leafUniform >= 0) gl.Uniform1ui(leafUniform, static_cast<GLuint>(i));
        tree.leaves[i].draw(tree.leaves[i].arg);
    }
}

// The viewport covered, whatever the caller's matrices.
void FullScreenQuad() { csggl::ViewportQuad(0); }

// The whole stencil cleared to 0, all bits (see csggl::ClearWhole); it is
// the tree path's scratch everywhere.
void ClearStencil() {
    glStencilMask(0xFF);
    glClearStencil(0);
    csggl::ClearWhole(GL_STENCIL_BUFFER_BIT);
}

void Barrier() {
    Gl43().MemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT |
                         GL_TEXTURE_FETCH_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT);
}

// Counts, scans, fills and resolves one band of rows. The clip plane, depth
// clamp and the rest of the drawing state are set by the caller.
BandResult ResolveBand(TreeGl& t, const CsgTree& tree, const GLint vp[4], const csgbounds::PixelRect& area, Band band,
                       size_t& bandFragments, GLuint& overflow, int cap, int group, int& windowUsed,
                       std::string* why) {
    const Gl43Calls& gl = Gl43();
    const int w = vp[2], h = band.y1 - band.y0;
    glScissor(vp[0] + area.x0, vp[1] + band.y0, area.x1 - area.x0, h);

    // Count and scan: by the stencil, which counts with fixed-function
    // increments (far cheaper on a software rasteriser than image atomics),
    // up to 254 a pixel; where a pixel reaches 255, by atomics instead.
    Reserve(t.rows, t.rowsView, t.rowsSize, size_t(h + 2) * 4, GL_R32UI);
    GLuint sums[2] = {0, 0};  // the band's total, and whether a stencil count saturated
    bool stencilCounted = false;
    for (bool byStencil : {t.stencilCounts, false}) {
        stencilCounted = byStencil;
        if (byStencil) {
            glEnable(GL_STENCIL_TEST);
            ClearStencil();  // the whole width is read back
            glStencilFunc(GL_ALWAYS, 0, 0xFF);
            glStencilOp(GL_INCR, GL_INCR, GL_INCR);
            gl.UseProgram(t.stencilCount);
            DrawLeaves(tree, -1);
            glDisable(GL_STENCIL_TEST);
            Reserve(t.stencilBytes, t.stencilBytesView, t.stencilBytesSize, (size_t(w) * h + 3) / 4 * 4, GL_R32UI);
            glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glPixelStorei(GL_PACK_ROW_LENGTH, 0);
            glPixelStorei(GL_PACK_SKIP_ROWS, 0);
            glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
            gl.BindBuffer(GL_PIXEL_PACK_BUFFER, t.stencilBytes);
            glReadPixels(vp[0], vp[1] + band.y0, w, h, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, nullptr);
            gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
            glPopClientAttrib();
            gl.BindBufferBase(GL_SHADER_STORAGE_BUFFER, 5, t.stencilBytes);
        } else {
            if (!t.count) {
                std::string log;
                t.count = csggl::Link(GL_FRAGMENT_SHADER, shaders::kTreeCountFrag, log);
                if (!t.count) {
                    Say(why, "the tree path's counting shader did not build: " + log);
                    return BandResult::NoShader;
                }
            }
            const GLuint zero = 0;
            gl.ClearTexImage(t.countsTex, 0, GL_RED_INTEGER, GL_UNSIGNED_INT, &zero);
            gl.BindImageTexture(0, t.countsTex, 0, GL_FALSE, 0, GL_READ_WRITE, GL_R32UI);
            gl.UseProgram(t.count);
            gl.Uniform2i(gl.GetUniformLocation(t.count, "origin"), vp[0], vp[1]);
            DrawLeaves(tree, -1);
        }
        Barrier();
        const GLuint clear[2] = {0, 0};
        gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, t.rows);
        gl.BufferSubData(GL_SHADER_STORAGE_BUFFER, GLintptr(h) * 4, 8, clear);
        gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        gl.BindImageTexture(0, t.countsTex, 0, GL_FALSE, 0, GL_READ_WRITE, GL_R32UI);
        gl.BindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, t.rows);
        gl.UseProgram(t.scanRows);
        gl.Uniform2i(gl.GetUniformLocation(t.scanRows, "size"), w, h);
        gl.Uniform1i(gl.GetUniformLocation(t.scanRows, "band0"), band.y0);
        gl.Uniform1i(gl.GetUniformLocation(t.scanRows, "fromStencil"), byStencil);
        gl.Uniform1i(gl.GetUniformLocation(t.scanRows, "ends"), GL_FALSE);
        gl.DispatchCompute(static_cast<GLuint>((h + 63) / 64), 1, 1);
        Barrier();
        gl.UseProgram(t.scanBand);
        gl.Uniform2i(gl.GetUniformLocation(t.scanBand, "size"), w, h);
        gl.DispatchCompute(1, 1, 1);
        Barrier();
        gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, t.rows);
        gl.GetBufferSubData(GL_SHADER_STORAGE_BUFFER, GLintptr(h) * 4, 8, sums);
        gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        if (!sums[1]) break;
    }
    // Each pixel's end, from the counts the rows were summed from.
    gl.UseProgram(t.scanRows);
    gl.Uniform1i(gl.GetUniformLocation(t.scanRows, "ends"), GL_TRUE);
    gl.DispatchCompute(static_cast<GLuint>((h + 63) / 64), 1, 1);
    Barrier();
    const GLuint total = sums[0];
    bandFragments = total;
    if (size_t(total) * 8 > g_room.fragmentBytes) return BandResult::TooMany;
    // Pixels with many crossings are walked a window of them at a time;
    // where lists are short on the whole, once per group is cheaper.
    const double mean = double(total) / std::max(1.0, double(area.x1 - area.x0) * h);
    const int window = std::max(mean > kLongLists ? kWindow : 1, t.nextWindow);
    windowUsed = window;
    // A tree with no more counters than the room gives each its own slot:
    // no search for a crossing's counter, no overflow.
    const bool direct = t.program.counters <= uint32_t(cap);
    if (!MakeResolve(t, cap, group, window, t.program.stack, static_cast<int>((t.program.counters + 31) / 32), direct,
                     why))
        return BandResult::NoShader;

    // Fill.
    Reserve(t.frags, t.fragsView, t.fragsSize, size_t(total) * 8 + 8, GL_RG32UI);
    gl.BindBufferBase(GL_SHADER_STORAGE_BUFFER, 3, t.frags);
    std::string log;
    const GLuint fill = FillProgram(t, stencilCounted && g_room.stencilFetch, log);
    if (!fill) {
        Say(why, "the tree path's fill shader did not build: " + log);
        return BandResult::NoShader;
    }
    const bool endsLeft = fill == t.fillStencil;
    if (endsLeft) {
        glEnable(GL_STENCIL_TEST);
        glStencilMask(0xFF);
        glStencilFunc(GL_ALWAYS, 0, 0xFF);
        ClearStencil();
        glStencilOp(GL_INCR, GL_INCR, GL_INCR);
        gl.BindImageTexture(0, t.countsTex, 0, GL_FALSE, 0, GL_READ_ONLY, GL_R32UI);
    }
    gl.UseProgram(fill);
    gl.Uniform2i(gl.GetUniformLocation(fill, "origin"), vp[0], vp[1]);
    gl.Uniform1ui(gl.GetUniformLocation(fill, "capacity"), total);
    DrawLeaves(tree, gl.GetUniformLocation(fill, "leaf"));
    if (endsLeft) glDisable(GL_STENCIL_TEST);
    g_stats.stencilFill = g_stats.stencilFill || endsLeft;
    Barrier();

    // Resolve: depth written where the band has a surface, nearer than what is there.
    csggl::Stage(9);
    const GLuint noOverflow = 0;
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, t.flags);
    gl.BufferData(GL_SHADER_STORAGE_BUFFER, 4, &noOverflow, GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    gl.BindBufferBase(GL_SHADER_STORAGE_BUFFER, 4, t.flags);
    gl.BindBufferBase(GL_SHADER_STORAGE_BUFFER, 6, t.shown);
    gl.BindImageTexture(1, t.winnerTex, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_R32UI);
    BindView(5, t.fragsView);
    BindView(4, t.codeView);
    BindView(7, t.rowsView);
    gl.ActiveTexture(GL_TEXTURE6);
    glBindTexture(GL_TEXTURE_2D, t.countsTex);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.UseProgram(t.resolve);
    gl.Uniform2i(gl.GetUniformLocation(t.resolve, "origin"), vp[0], vp[1]);
    gl.Uniform2i(gl.GetUniformLocation(t.resolve, "size"), w, h);
    gl.Uniform1i(gl.GetUniformLocation(t.resolve, "band0"), band.y0);
    gl.Uniform1i(gl.GetUniformLocation(t.resolve, "codeLength"), static_cast<GLint>(t.program.code.size()));
    gl.Uniform1i(gl.GetUniformLocation(t.resolve, "leafCount"), static_cast<GLint>(tree.leaves.size()));
    gl.Uniform1f(gl.GetUniformLocation(t.resolve, "tie"), kCoplanarDepth);
    gl.Uniform1i(gl.GetUniformLocation(t.resolve, "anyNear"), t.anyNear);
    gl.Uniform1i(gl.GetUniformLocation(t.resolve, "counterCount"), static_cast<GLint>(t.program.counters));
    gl.Uniform1i(gl.GetUniformLocation(t.resolve, "endsLeft"), endsLeft);
    glDisable(GL_CLIP_PLANE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    FullScreenQuad();
    glEnable(GL_CLIP_PLANE0);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    Barrier();
    overflow = 0;
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, t.flags);
    gl.GetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, 4, &overflow);
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    return overflow ? BandResult::Overflow : BandResult::Done;
}

// Colours each pixel with the leaf and facing the resolve pass found there.
void Colour(TreeGl& t, const CsgTree& tree, const GLint vp[4], const csgbounds::PixelRect& area) {
    const Gl43Calls& gl = Gl43();
    // The leaves shown anywhere: only they are drawn.
    const size_t words = (tree.leaves.size() + 31) / 32;
    t.shownWords.resize(words);
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, t.shown);
    gl.GetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, static_cast<GLsizeiptr>(words * 4), t.shownWords.data());
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    auto shown = [&](size_t leaf) { return (t.shownWords[leaf >> 5] >> (leaf & 31)) & 1u; };
    glScissor(vp[0] + area.x0, vp[1] + area.y0, area.x1 - area.x0, area.y1 - area.y0);
    gl.BindImageTexture(1, t.winnerTex, 0, GL_FALSE, 0, GL_READ_ONLY, GL_R32UI);
    glEnable(GL_STENCIL_TEST);
    for (size_t base = 0; base < tree.leaves.size(); base += 127) {
        const size_t end = std::min(tree.leaves.size(), base + 127);
        bool any = false;
        for (size_t i = base; i < end && !any; ++i) any = shown(i);
        if (!any) continue;
        // The stencil value: the leaf and facing shown, relative to the group.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CLIP_PLANE0);
        ClearStencil();
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glStencilFunc(GL_ALWAYS, 0xFF, 0xFF);
        const GLuint exporting = g_room.stencilExport ? t.stencilExport : 0;
        const GLuint program = exporting ? exporting : t.stencilBit;
        gl.UseProgram(program);
        gl.Uniform2i(gl.GetUniformLocation(program, "origin"), vp[0], vp[1]);
        gl.Uniform1ui(gl.GetUniformLocation(program, "base"), static_cast<GLuint>(base));
        if (exporting) {
            FullScreenQuad();
        } else {
            // A bit at a time.
            const GLint bit = gl.GetUniformLocation(program, "bit");
            for (GLuint b = 0; b < 8; ++b) {
                glStencilMask(1u << b);
                gl.Uniform1ui(bit, b);
                FullScreenQuad();
            }
        }
        gl.UseProgram(0);
        // Each leaf where the stencil names it, at the resolved depth, with its
        // own colour and texture.
        glStencilMask(0);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_EQUAL);
        glEnable(GL_CLIP_PLANE0);
        // Two-sided lighting only here: the stencil quads above are then set
        // up as the resolve pass's are (see the shaders).
        TWOSIDEON();
        for (size_t i = base; i < end; ++i) {
            if (!shown(i)) continue;
            const GLint v = static_cast<GLint>((i - base) * 2 + 1);
            gl.StencilFuncSeparate(GL_FRONT, GL_EQUAL, v, 0xFF);
            gl.StencilFuncSeparate(GL_BACK, GL_EQUAL, v + 1, 0xFF);
            tree.leaves[i].draw(tree.leaves[i].arg);
        }
        TWOSIDEOFF();
    }
}

}  // namespace orvane::csgtree
