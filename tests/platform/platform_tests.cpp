#include <gtest/gtest.h>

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
    EXPECT_EQ(st[100], 7);
}
