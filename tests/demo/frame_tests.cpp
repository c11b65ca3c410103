// The frame driver: toggle keys counted in frames, the camera matrix the
// frame leaves, the light fixed in the scene, and the start-up loads.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "demo/app.h"
#include "demo/frame.h"
#include "demo_run.h"
#include "orvane/Orvane.h"

namespace csgdemo::test {
namespace {

using namespace orvane;

// Small window: these tests look at state, not at pictures.
class DemoFrame : public DemoRun {
protected:
    int Width() const override { return 64; }
    int Height() const override { return 48; }

    // Runs the window procedure as the pump would for a key message.
    void Key(uint32_t message, char key) { GLWNDPROC(HWINDOW, message, static_cast<platform::WPARAM>(key), 0); }
    // Lets the loop work off whatever start-up left in the queue.
    void Drain() {
        for (int i = 0; i < 100 && platform::QueuedMessageCount() > 0; ++i) DEMOITERATION();
        ASSERT_EQ(platform::QueuedMessageCount(), 0u);
    }
    // Runs main-loop iterations; a posted key message is handled by the first.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) DEMOITERATION();
    }
};

TEST_F(DemoFrame, StartsWithTexturingOnColourMaterialOffDebugOff) {
    EXPECT_TRUE(ABILITATEXTURE);
    EXPECT_FALSE(ABILITACOLORE);
    EXPECT_FALSE(ABILITADEBUG);
    EXPECT_TRUE(ABILITACONFINI);  // the castle's boxes go to the renderer
    Frames(1);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_FALSE(ENABLEDEBUGCSG);
    EXPECT_TRUE(ACTIVE);
}

TEST_F(DemoFrame, StartUpAsksTheQuestionAndLoadsTheFiveTexturesWithoutComplaint) {
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_[0], "Video!: Settare lo schermo intero?  ");
    EXPECT_EQ(boxes_.size(), 1u) << "a texture load reported: " << boxes_.back();
    EXPECT_FALSE(FULLSCREEN);  // the headless box answers No
    EXPECT_EQ(WIDTH, 64);
    EXPECT_EQ(HEIGHT, 48);
    for (int slot = 0; slot < 4; ++slot) {
        ASSERT_NE(TEXTUREID2[slot], 0u) << "BMP slot " << slot;
        glBindTexture(GL_TEXTURE_2D, TEXTUREID2[slot]);
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        EXPECT_EQ(w, 256) << "BMP slot " << slot << " has no image";
        EXPECT_EQ(h, 256) << "BMP slot " << slot;
    }
    ASSERT_NE(TEXTURETGA2[0].TEXID, 0u);
    EXPECT_EQ(TEXTURETGA2[0].WIDTH, 256u);
    EXPECT_EQ(TEXTURETGA2[0].BPP, 24u);
}

struct ToggleCase {
    const char* name;
    std::vector<std::pair<std::string, int>> steps;  // keys held ("" none) for so many frames
    bool texture, colour, debug;
    int timerT, timerC;
};

// Test names show the case, not its bytes.
void PrintTo(const ToggleCase& c, std::ostream* os) { *os << c.name; }

class DemoToggle : public DemoFrame, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(DemoToggle, FlagsAndCounters) {
    const ToggleCase& c = GetParam();
    std::string held;
    for (const auto& [keys, frames] : c.steps) {
        for (char k : held)
            if (keys.find(k) == std::string::npos) Key(platform::WM_KEYUP, k);
        for (char k : keys)
            if (held.find(k) == std::string::npos) Key(platform::WM_KEYDOWN, k);
        held = keys;
        Frames(frames);
    }
    EXPECT_EQ(ABILITATEXTURE, c.texture);
    EXPECT_EQ(ABILITACOLORE, c.colour);
    EXPECT_EQ(ABILITADEBUG, c.debug);
    EXPECT_EQ(TIMER[1], c.timerT);
    EXPECT_EQ(TIMER[2], c.timerC);
    // The frame applies the flags it has just changed.
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D) != 0, c.texture);
    EXPECT_EQ(glIsEnabled(GL_COLOR_MATERIAL) != 0, c.colour);
    EXPECT_EQ(ENABLEDEBUGCSG, c.debug);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DemoToggle,
    ::testing::Values(ToggleCase{"T4framesNothing", {{"T", 4}}, true, false, false, 4, 0},
                      ToggleCase{"T5framesOnce", {{"T", 5}}, false, false, false, 5, 0},
                      ToggleCase{"T10framesCounterBackTo0", {{"T", 10}}, false, false, false, 0, 0},
                      ToggleCase{"T15framesTwice", {{"T", 15}}, true, false, false, 5, 0},
                      ToggleCase{"T25framesThrice", {{"T", 25}}, false, false, false, 5, 0},
                      ToggleCase{"ReleaseRestartsTheCount", {{"T", 4}, {"", 1}, {"T", 4}}, true, false, false, 4, 0},
                      ToggleCase{"ReleaseAfterToggleKeepsFlag", {{"T", 6}, {"", 1}}, false, false, false, 0, 0},
                      ToggleCase{"TandCTogether", {{"TC", 5}}, false, true, false, 5, 5},
                      ToggleCase{"CJoinsLaterOwnCount", {{"T", 3}, {"TC", 5}}, false, true, false, 8, 5},
                      ToggleCase{"D5framesDebugOn", {{"D", 5}}, true, false, true, 0, 0}),
    [](const ::testing::TestParamInfo<ToggleCase>& i) { return std::string(i.param.name); });

// The matrix the frame leaves current is the one the castle was drawn with.
Mat4 ExpectedCamera(double xrot, double yrot, double depth) {
    Mat4 m = Translate(0, 0, -40);
    m = Mul(m, Rotate(25, 1, 0, 0));
    m = Mul(m, Translate(0, -3, 0));
    m = Mul(m, Translate(0, 0, -depth));
    m = Mul(m, Rotate(xrot, 1, 0, 0));
    return Mul(m, Rotate(yrot, 0, 1, 0));
}

TEST_F(DemoFrame, ModelViewMatrixIsFixedCameraThenMouseCamera) {
    struct Camera {
        float xrot, yrot, depth;
    };
    for (const Camera cam : {Camera{0, 0, 0}, Camera{30, -45, 10}, Camera{-10, 200, -5}, Camera{90, 0, 25}}) {
        XROT = cam.xrot;
        YROT = cam.yrot;
        DEPTH = cam.depth;
        Frames(1);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        GLint stack = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &stack);
        EXPECT_EQ(stack, 1);
        const Mat4 got = CurrentMatrix(GL_MODELVIEW_MATRIX), want = ExpectedCamera(cam.xrot, cam.yrot, cam.depth);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-4) << "element " << i << " at xrot " << cam.xrot << " yrot " << cam.yrot
                                               << " depth " << cam.depth;
        EXPECT_EQ(MSPEED, 2);
    }
}

TEST_F(DemoFrame, LightIsPlacedInTheSceneAndTurnsWithIt) {
    for (const float yrot : {0.0f, 90.0f, -135.0f}) {
        YROT = yrot;
        XROT = 15;
        Frames(1);
        // OpenGL keeps the position in eye coordinates: the camera applied to (-2, 10, 1, 0.1).
        const auto want = Apply(ExpectedCamera(15, yrot, 0), {-2, 10, 1, 0.1});
        GLfloat got[4];
        glGetLightfv(GL_LIGHT0, GL_POSITION, got);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << "component " << i << " at yrot " << yrot;
    }
}

TEST_F(DemoFrame, EscapeEndsTheLoopAfterTheFrameInProgress) {
    Drain();
    platform::PostMessage(HWINDOW, platform::WM_KEYDOWN, platform::VK_ESCAPE, 0);
    int iterations = 0;
    do {
        DEMOITERATION();
        ++iterations;
    } while (ACTIVE && iterations < 10);
    EXPECT_EQ(iterations, 1);
    EXPECT_FALSE(ACTIVE);
}

}  // namespace
}  // namespace csgdemo::test
