#include "orvane/csg/csg_gl.h"

#include <algorithm>
#include <vector>

#include "orvane/platform/platform.h"

namespace orvane::csggl {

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
        q.queries = q.BeginQuery && q.EndQuery && q.GenQueries && q.GetQueryObjectuiv && q.IsQuery;
        q.usable = q.BeginQuery && q.BindFramebuffer && q.BindRenderbuffer && q.BlitFramebuffer && q.CheckFramebufferStatus && q.DeleteFramebuffers && q.DeleteRenderbuffers && q.EndQuery && q.FramebufferRenderbuffer && q.GenFramebuffers && q.GenQueries && q.GenRenderbuffers && q.GetFramebufferAttachmentParameteriv && q.GetQueryObjectuiv && q.IsFramebuffer && q.IsQuery && q.RenderbufferStorage;
    }
    return q;
}

namespace {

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
    pool.names.clear();
}

GLuint Query(size_t i) {
    QueryPool& pool = g_queries;
    if (i >= pool.names.size()) {
        const size_t had = pool.names.size();
        pool.names.resize(std::max<size_t>(2 * had, i + 16));
        const Gl3Calls& gl = Gl3();
        gl.GenQueries(static_cast<GLsizei>(pool.names.size() - had), pool.names.data() + had);
        // Until first begun a name is not yet a query object (glIsQuery says
        // false), which BeginQueryUse relies on; so each is begun once here.
        for (size_t k = had; k < pool.names.size(); ++k) {
            gl.BeginQuery(GL_SAMPLES_PASSED, pool.names[k]);
            gl.EndQuery(GL_SAMPLES_PASSED);
        }
    }
    return pool.names[i];
}

}  // namespace orvane::csggl
