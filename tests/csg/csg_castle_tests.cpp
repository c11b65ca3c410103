// The demo's castle frame against the frame through the exact path: the same
// colour and depth buffers, bit for bit, through the fast path on its
// procedures alone, and with its boxes as the demo draws it by default; from
// views near and far, turned every way, from inside the courtyard and from far
// enough away that the far plane cuts the castle, with and without texturing,
// colour material and the debug outlines.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <span>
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
    bool texture, colour, debug;
};

struct Frame {
    std::vector<uint8_t> rgba;
    std::vector<float> depth;
};

enum class Path { Exact, Fast, FastWithBoxes };

Frame DrawCastle(const test::HeadlessGL& gl, const CastleView& v, Path path) {
    XROT = v.xrot;
    YROT = v.yrot;
    DEPTH = v.depth;
    csgdemo::RESETDEMOSTATE();
    csgdemo::ABILITATEXTURE = v.texture;
    csgdemo::ABILITACOLORE = v.colour;
    csgdemo::ABILITADEBUG = v.debug;
    csgdemo::ABILITACONFINI = path == Path::FastWithBoxes;
    ENABLEFASTCSG = path != Path::Exact;
    glClear(GL_COLOR_BUFFER_BIT);
    csgdemo::OPENGL_DRAW();
    glFinish();
    ENABLEFASTCSG = true;
    csgdemo::RESETDEMOSTATE();
    return {gl.ReadRGBA(), gl.ReadDepth()};
}

class CsgCastle : public ::testing::Test {
protected:
    void SetUp() override {
        char old[4096];
        ASSERT_NE(getcwd(old, sizeof old), nullptr);
        ASSERT_EQ(chdir(CSGDEMO_ASSET_DIR), 0) << CSGDEMO_ASSET_DIR;
        // The demo's start-up, without its window.
        OPENGL_INIT(100.0, 0.0, 0.0, 0.0, 0.0);
        SETGLREFRACTIVE();
        SETGLLIGHT(GL_LIGHT0, 0.0f, 0.0f, 0.0f, 0.1f);
        csgdemo::OPENGL_CREATELIST();
        ASSERT_EQ(chdir(old), 0);
    }

    // Every view through `path` gives the exact path's frame, and shows the castle.
    void ExpectExactFrames(std::span<const CastleView> views, Path path) {
        for (const CastleView& v : views) {
            const std::string what = "xrot " + std::to_string(v.xrot) + " yrot " + std::to_string(v.yrot) +
                                     " depth " + std::to_string(v.depth) + (v.texture ? " textured" : "") +
                                     (v.colour ? " colour material" : "") + (v.debug ? " debug" : "");
            const Frame exact = DrawCastle(gl, v, Path::Exact);
            const Frame other = DrawCastle(gl, v, path);
            int differ = 0, drawn = 0;
            for (size_t i = 0; i < exact.depth.size(); ++i) {
                if (std::memcmp(&exact.rgba[i * 4], &other.rgba[i * 4], 4) != 0 ||
                    std::memcmp(&exact.depth[i], &other.depth[i], sizeof(float)) != 0)
                    ++differ;
                if (exact.depth[i] < 1.0f) ++drawn;
            }
            EXPECT_EQ(differ, 0) << what;
            EXPECT_GT(drawn, 10000) << what << ": the castle is out of view";
        }
    }

    test::HeadlessGL gl{800, 600};
};

TEST_F(CsgCastle, FastPathGivesTheExactFrame) {
    const CastleView views[] = {
        {0, 0, 0, true, false, false},     {0, 60, 0, true, false, false},    {20, 135, -10, true, false, false},
        {-15, 250, 5, false, false, false}, {35, 300, -20, true, false, true}, {10, 45, 52, true, false, false},
        {0, 180, 0, false, false, true},
    };
    ExpectExactFrames(views, Path::Fast);
}

TEST_F(CsgCastle, BoundsGiveTheExactFrame) {
    // DEPTH moves the castle nearer (negative) or farther; from -28 on the
    // eye is inside the castle, with solids behind it and across the near
    // plane, and at 52 the far plane cuts the castle.
    const CastleView views[] = {
        {0, 0, 0, true, false, false},      {0, 60, 0, true, false, false},    {20, 135, -10, true, false, false},
        {-15, 250, 5, false, true, false},  {35, 300, -20, true, false, true}, {10, 45, 52, true, false, false},
        {0, 180, 0, false, true, true},     {-10, 20, -30, true, false, false}, {60, 90, -28, false, true, false},
        {5, 10, -32, true, false, false}, {-30, 200, -31, false, false, true},
    };
    ExpectExactFrames(views, Path::FastWithBoxes);
}

}  // namespace
