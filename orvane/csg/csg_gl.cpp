#include "orvane/csg/csg_gl.h"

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
        q.DeleteQueries = reinterpret_cast<PFNGLDELETEQUERIESPROC>(get("glDeleteQueries"));
        q.DeleteRenderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(get("glDeleteRenderbuffers"));
        q.EndQuery = reinterpret_cast<PFNGLENDQUERYPROC>(get("glEndQuery"));
        q.FramebufferRenderbuffer = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(get("glFramebufferRenderbuffer"));
        q.GenFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(get("glGenFramebuffers"));
        q.GenQueries = reinterpret_cast<PFNGLGENQUERIESPROC>(get("glGenQueries"));
        q.GenRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(get("glGenRenderbuffers"));
        q.GetFramebufferAttachmentParameteriv = reinterpret_cast<PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC>(get("glGetFramebufferAttachmentParameteriv"));
        q.GetQueryObjectuiv = reinterpret_cast<PFNGLGETQUERYOBJECTUIVPROC>(get("glGetQueryObjectuiv"));
        q.IsFramebuffer = reinterpret_cast<PFNGLISFRAMEBUFFERPROC>(get("glIsFramebuffer"));
        q.RenderbufferStorage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(get("glRenderbufferStorage"));
        q.queries = q.BeginQuery && q.DeleteQueries && q.EndQuery && q.GenQueries && q.GetQueryObjectuiv;
        q.usable = q.BeginQuery && q.BindFramebuffer && q.BindRenderbuffer && q.BlitFramebuffer && q.CheckFramebufferStatus && q.DeleteFramebuffers && q.DeleteQueries && q.DeleteRenderbuffers && q.EndQuery && q.FramebufferRenderbuffer && q.GenFramebuffers && q.GenQueries && q.GenRenderbuffers && q.GetFramebufferAttachmentParameteriv && q.GetQueryObjectuiv && q.IsFramebuffer && q.RenderbufferStorage;
    }
    return q;
}

}  // namespace orvane::csggl
