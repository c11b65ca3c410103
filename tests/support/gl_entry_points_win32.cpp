// The OpenGL entry points past 1.1 that the tests call, looked up from the
// current context's driver on first use (opengl32 exports only 1.1).
#include "gl_win32.h"

#include <cstdio>
#include <cstdlib>

// opengl32's look-up of driver entry points.
extern "C" __declspec(dllimport) void* __stdcall wglGetProcAddress(const char* name);

namespace {

template <typename F>
F Lookup(F& slot, const char* name) {
    if (!slot) {
        slot = reinterpret_cast<F>(wglGetProcAddress(name));
        if (!slot) {
            std::fprintf(stderr, "the GL driver has no %s\n", name);
            std::abort();
        }
    }
    return slot;
}

struct EntryPoints {
    PFNGLWINDOWPOS2IPROC windowPos2i = nullptr;
    PFNGLGENQUERIESPROC genQueries = nullptr;
    PFNGLDELETEQUERIESPROC deleteQueries = nullptr;
    PFNGLBEGINQUERYPROC beginQuery = nullptr;
    PFNGLENDQUERYPROC endQuery = nullptr;
    PFNGLGETQUERYOBJECTUIVPROC getQueryObjectuiv = nullptr;
};
EntryPoints gl;

}  // namespace

extern "C" {

void APIENTRY glWindowPos2i(GLint x, GLint y) { Lookup(gl.windowPos2i, "glWindowPos2i")(x, y); }
void APIENTRY glGenQueries(GLsizei n, GLuint* ids) { Lookup(gl.genQueries, "glGenQueries")(n, ids); }
void APIENTRY glDeleteQueries(GLsizei n, const GLuint* ids) { Lookup(gl.deleteQueries, "glDeleteQueries")(n, ids); }
void APIENTRY glBeginQuery(GLenum target, GLuint id) { Lookup(gl.beginQuery, "glBeginQuery")(target, id); }
void APIENTRY glEndQuery(GLenum target) { Lookup(gl.endQuery, "glEndQuery")(target); }
void APIENTRY glGetQueryObjectuiv(GLuint id, GLenum pname, GLuint* params) {
    Lookup(gl.getQueryObjectuiv, "glGetQueryObjectuiv")(id, pname, params);
}

}  // extern "C"
