/*
 * Looks up the GL entry points past 1.1 through the platform layer and keeps them in
 * function-local statics, with flags saying which CSG paths can run. It also holds two drawing
 * helpers for the stencil paths and a pool of occlusion query names tied to the context that made
 * them. BeginQueryUse checks that the pool still belongs to the current context and drops it if
 * not. Query then hands out names by index, growing the pool in batches.
 */
#include "orvane/csg/csg_gl.h"

#include <algorithm>
#include <vector>

#include "orvane/platform/platform.h"

namespace orvane::csggl {

// The lookup runs only on the first call; every later call returns the same struct, whichever
// context is current then.
const Gl3Calls& Gl3() {
    static Gl3Calls q;
    if (!q.looked) {
        q.looked = true;
        auto get = [](const char* name) { return platform::wglGetProcAddress(name); };
        q.BeginQuery = reinterpret_cast<PFNGLBEGINQUERYPROC>(get("glBeginQuery"));
        q.BindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(get("glBindFramebuffer"));
        q.BindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(get("glBindRenderbuffer"));
        q.BlitFramebuffer = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(get("glBlitFramebuffer"));
        q.CheckFramebufferStatus = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(get("glCheckFramebufferStatus"));
        q.DeleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(get("glDeleteFramebuffers"));
        q.DeleteRenderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(get("glDeleteRenderbuffers"));
        q.EndQuery = reinterpret_cast<PFNGLENDQUERYPROC>(get("glEndQuery"));
        q.FramebufferRenderbuffer = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(get("glFramebufferRenderbuffer"));
        q.GenFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(get("glGenFramebuffers"));
        q.GenQueries = reinterpret_cast<PFNGLGENQUERIESPROC>(get("glGenQueries"));
        q.GenRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(get("glGenRenderbuffers"));
        q.GetFramebufferAttachmentParameteriv = reinterpret_cast<PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC>(get("glGetFramebufferAttachmentParameteriv"));
        q.GetQueryObjectuiv = reinterpret_cast<PFNGLGETQUERYOBJECTUIVPROC>(get("glGetQueryObjectuiv"));
        q.IsFramebuffer = reinterpret_cast<PFNGLISFRAMEBUFFERPROC>(get("glIsFramebuffer"));
        q.IsQuery = reinterpret_cast<PFNGLISQUERYPROC>(get("glIsQuery"));
        q.RenderbufferStorage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(get("glRenderbufferStorage"));
        // Only the five query calls are needed here, so occlusion counting can still work when a
        // framebuffer call is missing and usable is false.
        q.queries = q.BeginQuery && q.EndQuery && q.GenQueries && q.GetQueryObjectuiv && q.IsQuery;
        // All seventeen pointers must be found; a single null one keeps the robust path from being
        // taken.
        q.usable = q.BeginQuery && q.BindFramebuffer && q.BindRenderbuffer && q.BlitFramebuffer && q.CheckFramebufferStatus && q.DeleteFramebuffers && q.DeleteRenderbuffers && q.EndQuery && q.FramebufferRenderbuffer && q.GenFramebuffers && q.GenQueries && q.GenRenderbuffers && q.GetFramebufferAttachmentParameteriv && q.GetQueryObjectuiv && q.IsFramebuffer && q.IsQuery && q.RenderbufferStorage;
    }
    return q;
}

const Gl43Calls& Gl43() {
    static Gl43Calls g;
    if (!g.looked) {
        g.looked = true;
        auto get = [](const char* name) { return platform::wglGetProcAddress(name); };
// Each use stores the pointer and folds its presence into ok through the comma operator, so one
// missing entry point makes ok false while the remaining ones are still looked up.
#define ORVANE_GL43(field, type, name) g.field = reinterpret_cast<type>(get(name)), ok = ok && g.field != nullptr
        bool ok = true;
        ORVANE_GL43(ActiveTexture, PFNGLACTIVETEXTUREPROC, "glActiveTexture");
        ORVANE_GL43(AttachShader, PFNGLATTACHSHADERPROC, "glAttachShader");
        ORVANE_GL43(BindBuffer, PFNGLBINDBUFFERPROC, "glBindBuffer");
        ORVANE_GL43(BindBufferBase, PFNGLBINDBUFFERBASEPROC, "glBindBufferBase");
        ORVANE_GL43(BindImageTexture, PFNGLBINDIMAGETEXTUREPROC, "glBindImageTexture");
        ORVANE_GL43(BufferData, PFNGLBUFFERDATAPROC, "glBufferData");
        ORVANE_GL43(BufferSubData, PFNGLBUFFERSUBDATAPROC, "glBufferSubData");
        ORVANE_GL43(ClearTexImage, PFNGLCLEARTEXIMAGEPROC, "glClearTexImage");
        ORVANE_GL43(CompileShader, PFNGLCOMPILESHADERPROC, "glCompileShader");
        ORVANE_GL43(CreateProgram, PFNGLCREATEPROGRAMPROC, "glCreateProgram");
        ORVANE_GL43(CreateShader, PFNGLCREATESHADERPROC, "glCreateShader");
        ORVANE_GL43(DeleteBuffers, PFNGLDELETEBUFFERSPROC, "glDeleteBuffers");
        ORVANE_GL43(DeleteProgram, PFNGLDELETEPROGRAMPROC, "glDeleteProgram");
        ORVANE_GL43(DeleteShader, PFNGLDELETESHADERPROC, "glDeleteShader");
        ORVANE_GL43(DispatchCompute, PFNGLDISPATCHCOMPUTEPROC, "glDispatchCompute");
        ORVANE_GL43(FramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC, "glFramebufferTexture2D");
        ORVANE_GL43(GenBuffers, PFNGLGENBUFFERSPROC, "glGenBuffers");
        ORVANE_GL43(GetBufferSubData, PFNGLGETBUFFERSUBDATAPROC, "glGetBufferSubData");
        ORVANE_GL43(GetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC, "glGetProgramInfoLog");
        ORVANE_GL43(GetProgramiv, PFNGLGETPROGRAMIVPROC, "glGetProgramiv");
        ORVANE_GL43(GetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC, "glGetShaderInfoLog");
        ORVANE_GL43(GetShaderiv, PFNGLGETSHADERIVPROC, "glGetShaderiv");
        ORVANE_GL43(GetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC, "glGetUniformLocation");
        ORVANE_GL43(IsBuffer, PFNGLISBUFFERPROC, "glIsBuffer");
        ORVANE_GL43(IsProgram, PFNGLISPROGRAMPROC, "glIsProgram");
        ORVANE_GL43(LinkProgram, PFNGLLINKPROGRAMPROC, "glLinkProgram");
        ORVANE_GL43(MemoryBarrier, PFNGLMEMORYBARRIERPROC, "glMemoryBarrier");
        ORVANE_GL43(ShaderSource, PFNGLSHADERSOURCEPROC, "glShaderSource");
        ORVANE_GL43(StencilFuncSeparate, PFNGLSTENCILFUNCSEPARATEPROC, "glStencilFuncSeparate");
        ORVANE_GL43(TexBuffer, PFNGLTEXBUFFERPROC, "glTexBuffer");
        ORVANE_GL43(TexStorage2D, PFNGLTEXSTORAGE2DPROC, "glTexStorage2D");
        ORVANE_GL43(Uniform1i, PFNGLUNIFORM1IPROC, "glUniform1i");
        ORVANE_GL43(Uniform1ui, PFNGLUNIFORM1UIPROC, "glUniform1ui");
        ORVANE_GL43(Uniform2i, PFNGLUNIFORM2IPROC, "glUniform2i");
        ORVANE_GL43(Uniform1f, PFNGLUNIFORM1FPROC, "glUniform1f");
        ORVANE_GL43(UseProgram, PFNGLUSEPROGRAMPROC, "glUseProgram");
#undef ORVANE_GL43
        // Finding every pointer is not enough: the context itself must report 4.3 or later. On a
        // context older than 3.0 these queries fail and leave major at 0, so usable stays false.
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        // For example, 4.2 fails (major 4, minor 2 < 3), while 4.3, 4.6 and 5.0 pass.
        g.usable = ok && (major > 4 || (major == 4 && minor >= 3));
    }
    return g;
}

void ClearWhole(GLbitfield buffers) {
    glDisable(GL_SCISSOR_TEST);
    glClear(buffers);
    // The scissor test is switched back on unconditionally, so this is only right for callers that
    // had it on.
    glEnable(GL_SCISSOR_TEST);
}

// With both matrices set to identity, the vertices are already clip coordinates, so the quad
// covers the whole viewport at depth z.
void ViewportQuad(float z) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, z);
    glVertex3f(1, -1, z);
    glVertex3f(1, 1, z);
    glVertex3f(-1, 1, z);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // Leaves the matrix mode as GL_MODELVIEW, whatever mode was current before the call.
    glMatrixMode(GL_MODELVIEW);
}

namespace {

// The context the names were generated in, and the names themselves; names[0] stands for all of
// them in the check BeginQueryUse makes.
struct QueryPool {
    platform::HGLRC context = 0;
    std::vector<GLuint> names;
};
QueryPool g_queries;

}  // namespace

void BeginQueryUse() {
    QueryPool& pool = g_queries;
    const platform::HGLRC now = platform::wglGetCurrentContext();
    // A context made after another was deleted may get its handle; names
    // this pool made are then unknown to it (each was begun once when made).
    if (pool.context == now && (pool.names.empty() || Gl3().IsQuery(pool.names[0]))) return;
    // The old names belong to another context, or to none: they are dropped,
    // not deleted, as here they may name another's queries.
    pool.context = now;
    // With the list empty, the next Query call generates names afresh in the current context,
    // starting from index 0.
    pool.names.clear();
}

GLuint Query(size_t i) {
    QueryPool& pool = g_queries;
    if (i >= pool.names.size()) {
        const size_t had = pool.names.size();
        // The pool at least doubles and always reaches past i. For example, Query(0) on an empty
        // pool makes 16 names; Query(16) with 16 makes max(32, 32) = 32, so 16 more; Query(40)
        // with 32 makes max(64, 56) = 64.
        pool.names.resize(std::max<size_t>(2 * had, i + 16));
        const Gl3Calls& gl = Gl3();
        // Only the new tail is generated, so names already handed out stay valid.
        gl.GenQueries(static_cast<GLsizei>(pool.names.size() - had), pool.names.data() + had);
        // Until first begun a name is not yet a query object (glIsQuery says
        // false), which BeginQueryUse relies on; so each is begun once here.
        for (size_t k = had; k < pool.names.size(); ++k) {
            gl.BeginQuery(GL_SAMPLES_PASSED, pool.names[k]);
            gl.EndQuery(GL_SAMPLES_PASSED);
        }
    }
    // The same index returns the same name until BeginQueryUse drops the pool.
    return pool.names[i];
}

}  // namespace orvane::csggl
