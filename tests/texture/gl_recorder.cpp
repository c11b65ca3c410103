// Linked with -Wl,--wrap for the GL and GLU calls below: each call made by the library
// (or the test) is written down as text while recording is on, then passed on.
#include "gl_recorder.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>

namespace texturetest {

namespace {
// Shared by Record and by Start and Stop: calls are stored only while this is true.
bool g_recording = false;
std::vector<std::string> g_calls;

// Turns enum values into the text the tests compare against. Known values print as names, others
// as hexadecimal.
std::string Name(GLenum e) {
    switch (e) {
        case GL_TEXTURE_2D: return "GL_TEXTURE_2D";
        case GL_UNPACK_ALIGNMENT: return "GL_UNPACK_ALIGNMENT";
        case GL_UNPACK_ROW_LENGTH: return "GL_UNPACK_ROW_LENGTH";
        case GL_UNPACK_SKIP_ROWS: return "GL_UNPACK_SKIP_ROWS";
        case GL_UNPACK_SKIP_PIXELS: return "GL_UNPACK_SKIP_PIXELS";
        case GL_TEXTURE_MIN_FILTER: return "GL_TEXTURE_MIN_FILTER";
        case GL_TEXTURE_MAG_FILTER: return "GL_TEXTURE_MAG_FILTER";
        case GL_TEXTURE_WRAP_S: return "GL_TEXTURE_WRAP_S";
        case GL_TEXTURE_WRAP_T: return "GL_TEXTURE_WRAP_T";
        case GL_REPEAT: return "GL_REPEAT";
        case GL_LINEAR: return "GL_LINEAR";
        case GL_NEAREST: return "GL_NEAREST";
        case GL_LINEAR_MIPMAP_LINEAR: return "GL_LINEAR_MIPMAP_LINEAR";
        case GL_RGB: return "GL_RGB";
        case GL_RGBA: return "GL_RGBA";
        // GL_BGRA is matched by its value, not by its name.
        case 0x80E1: return "GL_BGRA";
        case GL_UNSIGNED_BYTE: return "GL_UNSIGNED_BYTE";
    }
    // 16 bytes hold "0x", up to eight hex digits and the terminator. %04X pads to four digits, so
    // 0x1 prints as 0x0001.
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", e);
    return buf;
}

// The call's text is built by the caller even when recording is off; here it is only kept or
// dropped.
void Record(std::string call) {
    if (g_recording) g_calls.push_back(std::move(call));
}

// Plain decimal text, for counts, sizes, levels and texture names.
std::string N(long v) { return std::to_string(v); }
}  // namespace

// Earlier calls are cleared, so each Start/Stop pair returns only its own stretch, in order.
void StartGlRecording() {
    g_calls.clear();
    g_recording = true;
}

// The stored calls remain until the next StartGlRecording, and the caller gets a copy.
std::vector<std::string> StopGlRecording() {
    g_recording = false;
    return g_calls;
}

}  // namespace texturetest

using texturetest::N;
using texturetest::Name;
using texturetest::Record;

extern "C" {
// With --wrap each __real_ name reaches the actual GL or GLU function, so every wrapper records
// the call and then forwards all of its arguments.
void __real_glEnable(GLenum cap);
void __real_glDisable(GLenum cap);
void __real_glGenTextures(GLsizei n, GLuint* names);
void __real_glBindTexture(GLenum target, GLuint name);
void __real_glPixelStorei(GLenum pname, GLint param);
void __real_glTexParameteri(GLenum target, GLenum pname, GLint param);
void __real_glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
                         GLenum format, GLenum type, const void* pixels);
GLint __real_gluBuild2DMipmaps(GLenum target, GLint components, GLint w, GLint h, GLenum format, GLenum type,
                               const void* data);

void __wrap_glEnable(GLenum cap) {
    Record("glEnable(" + Name(cap) + ")");
    __real_glEnable(cap);
}
void __wrap_glDisable(GLenum cap) {
    Record("glDisable(" + Name(cap) + ")");
    __real_glDisable(cap);
}
void __wrap_glGenTextures(GLsizei n, GLuint* names) {
    Record("glGenTextures(" + N(n) + ")");
    __real_glGenTextures(n, names);
}
// The texture name is printed as a number, so expected text depends on the names glGenTextures
// returned.
void __wrap_glBindTexture(GLenum target, GLuint name) {
    Record("glBindTexture(" + Name(target) + ", " + N(name) + ")");
    __real_glBindTexture(target, name);
}
void __wrap_glPixelStorei(GLenum pname, GLint param) {
    Record("glPixelStorei(" + Name(pname) + ", " + N(param) + ")");
    __real_glPixelStorei(pname, param);
}
void __wrap_glTexParameteri(GLenum target, GLenum pname, GLint param) {
    // Only for these four parameters is the value an enum to print by name; any other parameter's
    // value prints as a number.
    const bool named = pname == GL_TEXTURE_MIN_FILTER || pname == GL_TEXTURE_MAG_FILTER || pname == GL_TEXTURE_WRAP_S ||
                       pname == GL_TEXTURE_WRAP_T;
    Record("glTexParameteri(" + Name(target) + ", " + Name(pname) + ", " +
           (named ? Name(static_cast<GLenum>(param)) : N(param)) + ")");
    __real_glTexParameteri(target, pname, param);
}
void __wrap_glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
                         GLenum format, GLenum type, const void* pixels) {
    // Internal formats 1 to 4 are component counts and print as numbers; larger values are enums
    // and print by name. The pixel pointer is not recorded.
    Record("glTexImage2D(" + Name(target) + ", " + N(level) + ", " +
           (internal <= 4 ? N(internal) : Name(static_cast<GLenum>(internal))) + ", " + N(w) + ", " + N(h) + ", " +
           N(border) + ", " + Name(format) + ", " + Name(type) + ")");
    __real_glTexImage2D(target, level, internal, w, h, border, format, type, pixels);
}
GLint __wrap_gluBuild2DMipmaps(GLenum target, GLint components, GLint w, GLint h, GLenum format, GLenum type,
                               const void* data) {
    Record("gluBuild2DMipmaps(" + Name(target) + ", " + N(components) + ", " + N(w) + ", " + N(h) + ", " +
           Name(format) + ", " + Name(type) + ")");
    // Records the call and then returns the real function's result to the caller unchanged.
    return __real_gluBuild2DMipmaps(target, components, w, h, format, type, data);
}
}
