// A headless GL context for rendering tests through the platform layer's
// headless kind of window, with depth and 8-bit stencil: an EGL pbuffer on
// Linux, a window that is never shown on Windows.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include "orvane/platform/platform.h"

namespace orvane::test {

class HeadlessGL {
public:
    // Also sets the window layer's WIDTH and HEIGHT, which the view set-ups read.
    HeadlessGL(int width, int height);
    ~HeadlessGL();
    HeadlessGL(const HeadlessGL&) = delete;
    HeadlessGL& operator=(const HeadlessGL&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    platform::HWND window() const { return window_; }

    // Row 0 is the bottom row, as glReadPixels gives it.
    std::vector<uint8_t> ReadRGBA() const;
    std::vector<float> ReadDepth() const;
    std::vector<uint8_t> ReadStencil() const;

private:
    int width_, height_;
    platform::HWND window_ = 0;
    platform::HDC dc_ = 0;
    platform::HGLRC context_ = 0;
};

}  // namespace orvane::test
