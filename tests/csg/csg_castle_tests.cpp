// The demo's castle frame through the renderer's fast and exact paths: the
// same colour and depth buffers, bit for bit, from several views, with and
// without texturing and the debug outlines, and from far enough away that the
// far plane cuts the castle.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "demo/castle.h"
#include "demo/frame.h"
#include "gl_context.h"
#include "orvane/Orvane.h"

using namespace orvane;

namespace {

struct CastleView {
    float xrot, yrot, depth;
    bool texture, debug;
};

struct Frame {
    std::vector<uint8_t> rgba;
    std::vector<float> depth;
};

Frame DrawCastle(const test::HeadlessGL& gl, const CastleView& v, bool fast) {
    XROT = v.xrot;
    YROT = v.yrot;
    DEPTH = v.depth;
    csgdemo::RESETDEMOSTATE();
    csgdemo::ABILITATEXTURE = v.texture;
    csgdemo::ABILITADEBUG = v.debug;
    csgdemo::ABILITACONFINI = false;  // the procedures alone
    ENABLEFASTCSG = fast;
    glClear(GL_COLOR_BUFFER_BIT);
    csgdemo::OPENGL_DRAW();
    glFinish();
    ENABLEFASTCSG = true;
    return {gl.ReadRGBA(), gl.ReadDepth()};
}

TEST(CsgCastle, FastPathGivesTheExactFrame) {
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(CSGDEMO_ASSET_DIR), 0) << CSGDEMO_ASSET_DIR;
    test::HeadlessGL gl(800, 600);
    // The demo's start-up, without its window.
    OPENGL_INIT(100.0, 0.0, 0.0, 0.0, 0.0);
    SETGLREFRACTIVE();
    SETGLLIGHT(GL_LIGHT0, 0.0f, 0.0f, 0.0f, 0.1f);
    csgdemo::OPENGL_CREATELIST();
    ASSERT_EQ(chdir(old), 0);

    const CastleView views[] = {
        {0, 0, 0, true, false},    {0, 60, 0, true, false},    {20, 135, -10, true, false},
        {-15, 250, 5, false, false}, {35, 300, -20, true, true}, {10, 45, 52, true, false},
        {0, 180, 0, false, true},
    };
    for (const CastleView& v : views) {
        const std::string what = "xrot " + std::to_string(v.xrot) + " yrot " + std::to_string(v.yrot) + " depth " +
                                 std::to_string(v.depth) + (v.texture ? " textured" : "") + (v.debug ? " debug" : "");
        const Frame exact = DrawCastle(gl, v, false);
        const Frame fast = DrawCastle(gl, v, true);
        int differ = 0, drawn = 0;
        for (size_t i = 0; i < exact.depth.size(); ++i) {
            if (std::memcmp(&exact.rgba[i * 4], &fast.rgba[i * 4], 4) != 0 ||
                std::memcmp(&exact.depth[i], &fast.depth[i], sizeof(float)) != 0)
                ++differ;
            if (exact.depth[i] < 1.0f) ++drawn;
        }
        EXPECT_EQ(differ, 0) << what;
        EXPECT_GT(drawn, 10000) << what << ": the castle is out of view";
    }
}

}  // namespace
