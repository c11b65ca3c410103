/*
 * Gives tests an OpenGL context without a visible display: the constructor picks the platform
 * layer's headless backend, opens a window there, gives its device context a double-buffered
 * format with 32-bit color, 8-bit alpha, 24-bit depth and 8-bit stencil, and makes a new GL
 * context current on it. It also sets the global orvane::WIDTH and HEIGHT and the viewport to the
 * requested size, so drawing code under test renders into exactly the buffer the Read methods copy
 * back. Each failing setup step throws with the backend's last error. The destructor undoes the
 * setup in reverse order.
 */
#include "gl_context.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "orvane/window/window.h"

namespace orvane::test {

namespace {
platform::LRESULT TestWndProc(platform::HWND h, uint32_t m, platform::WPARAM w, platform::LPARAM l) {
    return platform::DefWindowProc(h, m, w, l);
}
}  // namespace

HeadlessGL::HeadlessGL(int width, int height) : width_(width), height_(height) {
    using namespace platform;
    UseBackend(BackendKind::Headless, 1024, 768);
    WNDCLASS wc;
    wc.lpfnWndProc = TestWndProc;
    wc.lpszClassName = "OrvaneTestGL";
    // The class is registered only once per process, so later HeadlessGL objects reuse it.
    if (!GetClassInfo("OrvaneTestGL", nullptr)) RegisterClass(wc);
    window_ = CreateWindow(0, "OrvaneTestGL", "test", WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, width, height, 0, 0);
    if (!window_) throw std::runtime_error("headless window: " + LastBackendError());
    PIXELFORMATDESCRIPTOR pfd;
    pfd.nSize = 40;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DOUBLEBUFFER | PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    dc_ = GetDC(window_);
    int format = ChoosePixelFormat(dc_, &pfd);
    if (!format || !SetPixelFormat(dc_, format, &pfd)) throw std::runtime_error("headless format: " + LastBackendError());
    context_ = wglCreateContext(dc_);
    if (!context_ || !wglMakeCurrent(dc_, context_))
        throw std::runtime_error("headless context: " + LastBackendError());
    // Drawing code reads these globals, so they must match the size of this context.
    orvane::WIDTH = width;
    orvane::HEIGHT = height;
    glViewport(0, 0, width, height);
}

HeadlessGL::~HeadlessGL() {
    // The context is released before it is deleted, so nothing is left current.
    platform::wglMakeCurrent(0, 0);
    platform::wglDeleteContext(context_);
    platform::ReleaseDC(window_, dc_);
    platform::DestroyWindow(window_);
    platform::ClearMessageQueue();
}

std::vector<uint8_t> HeadlessGL::ReadRGBA() const {
    std::vector<uint8_t> px(static_cast<size_t>(width_) * height_ * 4);
    // Alignment 1 keeps rows tightly packed to match the vector size; this matters for the
    // one-byte-per-pixel depth and stencil reads.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Rows come back bottom row first, as glReadPixels starts at the lower-left corner.
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

std::vector<float> HeadlessGL::ReadDepth() const {
    std::vector<float> px(static_cast<size_t>(width_) * height_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_DEPTH_COMPONENT, GL_FLOAT, px.data());
    return px;
}

std::vector<uint8_t> HeadlessGL::ReadStencil() const {
    std::vector<uint8_t> px(static_cast<size_t>(width_) * height_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, px.data());
    return px;
}

}  // namespace orvane::test
