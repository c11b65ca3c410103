// What the stencil CSG paths share: the GL entry points past 1.1 they call,
// the stage hook's call and the null-safe call of a procedure.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "orvane/csg/csg_stencil.h"

namespace orvane::csggl {

// Newer than what the system's GL library need export, so looked up (once,
// on first use) through the platform layer. Without the queries every
// bounds-aware step counts as having moved the depth (slower, the same
// picture); without all of them the robust path is not taken.
struct Gl3Calls {
    bool looked = false;
    bool queries = false;  // the occlusion queries
    bool usable = false;   // everything the robust path needs
    PFNGLBEGINQUERYPROC BeginQuery = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
    PFNGLENDQUERYPROC EndQuery = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLGENQUERIESPROC GenQueries = nullptr;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
    PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC GetFramebufferAttachmentParameteriv = nullptr;
    PFNGLGETQUERYOBJECTUIVPROC GetQueryObjectuiv = nullptr;
    PFNGLISFRAMEBUFFERPROC IsFramebuffer = nullptr;
    PFNGLISQUERYPROC IsQuery = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
};

// The current context's entry points.
const Gl3Calls& Gl3();

// What the tree path needs past GL 3 (GL 4.3: shaders with image atomics and
// shader storage, compute, buffer textures), looked up once like the above.
// `usable` says all of them were found and the context reports 4.3 or later.
struct Gl43Calls {
    bool looked = false;
    bool usable = false;
    PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
    PFNGLATTACHSHADERPROC AttachShader = nullptr;
    PFNGLBINDBUFFERPROC BindBuffer = nullptr;
    PFNGLBINDBUFFERBASEPROC BindBufferBase = nullptr;
    PFNGLBINDIMAGETEXTUREPROC BindImageTexture = nullptr;
    PFNGLBUFFERDATAPROC BufferData = nullptr;
    PFNGLBUFFERSUBDATAPROC BufferSubData = nullptr;
    PFNGLCLEARTEXIMAGEPROC ClearTexImage = nullptr;
    PFNGLCOMPILESHADERPROC CompileShader = nullptr;
    PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
    PFNGLCREATESHADERPROC CreateShader = nullptr;
    PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
    PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
    PFNGLDELETESHADERPROC DeleteShader = nullptr;
    PFNGLDISPATCHCOMPUTEPROC DispatchCompute = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
    PFNGLGENBUFFERSPROC GenBuffers = nullptr;
    PFNGLGETBUFFERSUBDATAPROC GetBufferSubData = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog = nullptr;
    PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog = nullptr;
    PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
    PFNGLISBUFFERPROC IsBuffer = nullptr;
    PFNGLISPROGRAMPROC IsProgram = nullptr;
    PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
    PFNGLMEMORYBARRIERPROC MemoryBarrier = nullptr;
    PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
    PFNGLSTENCILFUNCSEPARATEPROC StencilFuncSeparate = nullptr;
    PFNGLTEXBUFFERPROC TexBuffer = nullptr;
    PFNGLTEXSTORAGE2DPROC TexStorage2D = nullptr;
    PFNGLUNIFORM1IPROC Uniform1i = nullptr;
    PFNGLUNIFORM1UIPROC Uniform1ui = nullptr;
    PFNGLUNIFORM2IPROC Uniform2i = nullptr;
    PFNGLUNIFORM1FPROC Uniform1f = nullptr;
    PFNGLUSEPROGRAMPROC UseProgram = nullptr;
};
const Gl43Calls& Gl43();

// A program of one shader of `kind` (needs Gl43); 0, with the compiler's or
// linker's log in `log`, on failure. Programs are kept on disk as the
// driver's binaries where it offers them (csg_programs.cpp): a GL driver's
// first compilation in a process sets its whole compiler up, which costs
// Mesa about 20 ms and 7 MB, more than the rest of a small model's frame.
GLuint Link(GLenum kind, const std::string& source, std::string& log);

// Where the binaries are kept: $ORVANE_PROGRAM_CACHE if set ("off" keeps
// none), else "orvane/programs" in the user's cache directory; empty when
// none is kept. At most 1 024 files are kept, the least recently used going
// first (a model's resolve shader is its own program, so files gather).
std::string ProgramCacheDirectory();

// What Link did so far in this process, for tests and benchmarks.
struct ProgramCacheCounts {
    uint32_t loaded = 0;    // from a kept binary
    uint32_t compiled = 0;  // from source
    uint32_t stored = 0;    // binaries written
    uint32_t refused = 0;   // kept files not used: damaged, another source or driver, or the driver said no
};
const ProgramCacheCounts& ProgramCache();

// Occlusion query names kept from call to call, so that neither the names
// nor the driver's objects behind them are made and freed every frame. A
// call that uses queries first calls BeginQueryUse (which makes the names
// again when the current context is not the one they belong to), then takes
// Query(0), Query(1), ... as it needs them; the pool grows and is never
// emptied while its context lives. Needs Gl3().queries.
void BeginQueryUse();
GLuint Query(size_t i);

inline void Stage(int32_t stage) {
    if (CSGSTAGEHOOK) CSGSTAGEHOOK(stage);
}

// Clears `buffers` of the bound framebuffer whole, the scissor test (on in
// the paths that call this) off for the clear and on again after: Mesa draws
// a clear of part of a buffer as a quad with a shader of its own, which on
// llvmpipe costs a compilation in every process. For buffers that are the
// paths' scratch (the stencil, the robust path's layer buffer).
void ClearWhole(GLbitfield buffers);

// A quad over the whole viewport at normalised depth `z` (-1 near, 1 far),
// whatever the current matrices, which it leaves as they were.
void ViewportQuad(float z);

// A null entry draws nothing instead of jumping to address 0.
inline void Draw(ORVANEPROCEDURE p) {
    if (p) p();
}

}  // namespace orvane::csggl
