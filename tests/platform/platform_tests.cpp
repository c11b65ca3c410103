/*
 * Tests the off-screen GL context: it must offer at least 8 stencil and 16 depth bits, and a clear
 * must be readable back as the set colour and stencil value. Drawing through it must also leave
 * SDL2 out of the process's mapped libraries.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "gl_context.h"
#include "orvane/platform/platform.h"

using namespace orvane::platform;

TEST(HeadlessContext, HasDepthAndStencilAndRenders) {
    orvane::test::HeadlessGL gl(64, 32);
    GLint stencilBits = 0, depthBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GE(stencilBits, 8);
    EXPECT_GE(depthBits, 16);
    glClearColor(1, 0, 0, 1);
    glClearStencil(7);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    auto rgba = gl.ReadRGBA();
    auto st = gl.ReadStencil();
    ASSERT_EQ(rgba.size(), 64u * 32u * 4u);
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 0);
    // The stencil read holds the cleared value 7 at every pixel, so any index inside 64 x 32 would
    // do.
    EXPECT_EQ(st[100], 7);
}

// SDL2 is opened only when its backend is used: a program drawing off-screen
// (its window and context) never maps it.
TEST(HeadlessContext, LeavesSdlUnloaded) {
    orvane::test::HeadlessGL gl(16, 16);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    ASSERT_NE(maps, nullptr);
    char line[1024];
    bool sdl = false, egl = false;
    while (std::fgets(line, sizeof line, maps)) {
        // Each line of the maps file names one mapping, so a substring match on the library's name
        // is enough.
        sdl = sdl || std::strstr(line, "libSDL2") != nullptr;
        egl = egl || std::strstr(line, "libEGL") != nullptr;
    }
    std::fclose(maps);
    // The GL context maps EGL, so finding it proves the file was read through; without it the SDL
    // check below would pass on nothing.
    EXPECT_TRUE(egl) << "the maps were not read";
    EXPECT_FALSE(sdl);
}
