// The mouse camera: drags through the window procedure change the angles and
// the depth; SETGLMOUSEMOVE applies them in each of its axis modes.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "demo_run.h"
#include "gl_context.h"
#include "orvane/Orvane.h"

namespace csgdemo::test {
namespace {

using namespace orvane;
using platform::MAKELPARAM;

// Each test starts from reset window globals and a 64x48 headless context whose window becomes
// HWINDOW, so messages sent through GLWNDPROC reach it; TearDown drops the context before
// resetting again, so no test sees another's angles or speed.
class MouseCamera : public ::testing::Test {
protected:
    void SetUp() override {
        RESETWINDOWSTATE();
        gl_ = std::make_unique<orvane::test::HeadlessGL>(64, 48);
        HWINDOW = gl_->window();
    }
    void TearDown() override {
        gl_.reset();
        RESETWINDOWSTATE();
    }
    void Send(uint32_t msg, int x, int y) { GLWNDPROC(HWINDOW, msg, 0, MAKELPARAM(x, y)); }
    std::unique_ptr<orvane::test::HeadlessGL> gl_;
};

// One press at (fromX, fromY) and one move to (toX, toY); the last three fields are the camera
// values expected afterwards, from angles and depth starting at zero.
struct DragCase {
    const char* name;
    int speed;
    bool left, right;
    int fromX, fromY, toX, toY;
    float xrot, yrot, depth;  // after the move
};

// Test names show the case, not its bytes.
void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class MouseCameraDrag : public MouseCamera, public ::testing::WithParamInterface<DragCase> {};

// The cases fit a turn of speed/2 degrees per pixel and a depth of speed/10 per pixel. For
// example, BothButtonsOneMove moves 20 px right and 50 down at speed 2, giving yrot 20, xrot 50
// and depth -50*2/10 = -10.
TEST_P(MouseCameraDrag, OneMove) {
    const DragCase& c = GetParam();
    MSPEED = c.speed;
    if (c.left) Send(platform::WM_LBUTTONDOWN, c.fromX, c.fromY);
    if (c.right) Send(platform::WM_RBUTTONDOWN, c.fromX, c.fromY);
    Send(platform::WM_MOUSEMOVE, c.toX, c.toY);
    EXPECT_FLOAT_EQ(XROT, c.xrot);
    EXPECT_FLOAT_EQ(YROT, c.yrot);
    EXPECT_FLOAT_EQ(DEPTH, c.depth);
    // The copies follow the same updates.
    EXPECT_FLOAT_EQ(XROT2, c.xrot);
    EXPECT_FLOAT_EQ(YROT2, c.yrot);
    EXPECT_FLOAT_EQ(DEPTH2, c.depth);
}

// The lambda names each instance after the case, so a failure reads as the case name.
INSTANTIATE_TEST_SUITE_P(
    Camera, MouseCameraDrag,
    ::testing::Values(DragCase{"Left10pxRightTurns10", 2, true, false, 100, 100, 110, 100, 0, 10, 0},
                      DragCase{"Left7pxDownTurnsAboutX", 2, true, false, 100, 100, 100, 107, 7, 0, 0},
                      DragCase{"Right50pxDownComesNearer10", 2, false, true, 100, 100, 100, 150, 0, 0, -10},
                      DragCase{"RightIgnoresHorizontalMotion", 2, false, true, 100, 100, 180, 100, 0, 0, 0},
                      DragCase{"BothButtonsOneMove", 2, true, true, 100, 100, 120, 150, 50, 20, -10},
                      DragCase{"NegativeSpeedReverses", -2, true, true, 100, 100, 110, 150, -50, -10, 10},
                      DragCase{"LeftDragGoesPast60", 2, true, false, 0, 0, 100, 0, 0, 100, 0},
                      DragCase{"OddMotionHalfDegrees", 1, true, false, 10, 10, 13, 10, 0, 1.5f, 0},
                      DragCase{"BeforeFirstFrameNothing", 0, true, true, 100, 100, 140, 170, 0, 0, 0},
                      DragCase{"NoButtonNothing", 2, false, false, 100, 100, 140, 170, 0, 0, 0}),
    [](const ::testing::TestParamInfo<DragCase>& i) { return std::string(i.param.name); });

// The second move counts only the 5 px from x 60, so yrot is 10 + 5 = 15. After the button is
// released, a 135 px move leaves it unchanged.
TEST_F(MouseCamera, DragMeasuresFromTheLastPosition) {
    MSPEED = 2;
    Send(platform::WM_LBUTTONDOWN, 50, 50);
    Send(platform::WM_MOUSEMOVE, 60, 50);
    Send(platform::WM_MOUSEMOVE, 65, 50);
    EXPECT_FLOAT_EQ(YROT, 15);
    Send(platform::WM_LBUTTONUP, 65, 50);
    Send(platform::WM_MOUSEMOVE, 200, 50);
    EXPECT_FLOAT_EQ(YROT, 15);
}

// A 50 px right drag at speed 2 gives DEPTH -10. The second SETGLMOUSEMOVE starts from the
// identity, and its GL_M0 translation has Z larger by 10, matching MY.Z = -DEPTH in the mode table
// below.
TEST_F(MouseCamera, RightDragDepthMovesTheNextTranslation) {
    SETGLMOUSEMOVE(GL_M0, 2);
    const float zBefore = MY.Z;
    Send(platform::WM_RBUTTONDOWN, 10, 10);
    Send(platform::WM_MOUSEMOVE, 10, 60);
    glLoadIdentity();
    SETGLMOUSEMOVE(GL_M0, 2);
    EXPECT_FLOAT_EQ(MY.Z - zBefore, 10);
}

// The cursor's offset from the window centre, and the angles expected after one move with YROT
// starting at 50.
struct FreeCase {
    const char* name;
    int cursorX, cursorY;  // relative to the centre
    float xrot, yrot;
};

// Test names show the case, not its bytes.
void PrintTo(const FreeCase& c, std::ostream* os) { *os << c.name; }

class MouseCameraFreeLook : public MouseCamera, public ::testing::WithParamInterface<FreeCase> {};

// The angles turn by offset * MSPEED / 100: 150 px right adds 3 to XROT, and 100 px up subtracts 2
// from YROT (50 to 48). YROT is clamped to +/-60 while XROT is not (-5000 px gives -100). The
// message's own (5, 5) is ignored, and the cursor is warped back to (400, 300).
TEST_P(MouseCameraFreeLook, TurnsClampsAndWarps) {
    const FreeCase& c = GetParam();
    WIDTH = 801;  // the centre rounds down: 400
    HEIGHT = 600;
    MSPEED = 2;
    MOUSEFREE = true;
    YROT = YROT2 = 50;
    platform::SetCursorPos(400 + c.cursorX, 300 + c.cursorY);
    Send(platform::WM_MOUSEMOVE, 5, 5);
    EXPECT_FLOAT_EQ(XROT, c.xrot);
    EXPECT_FLOAT_EQ(YROT, c.yrot);
    EXPECT_FLOAT_EQ(XROT2, c.xrot);
    EXPECT_FLOAT_EQ(YROT2, c.yrot);
    platform::POINT p;
    platform::GetCursorPos(&p);
    EXPECT_EQ(p.x, 400);
    EXPECT_EQ(p.y, 300);
}

INSTANTIATE_TEST_SUITE_P(Camera, MouseCameraFreeLook,
                         ::testing::Values(FreeCase{"AtCentreNothing", 0, 0, 0, 50},
                                           FreeCase{"HorizontalTurnsX", 150, 0, 3, 50},
                                           FreeCase{"VerticalTurnsY", 0, -100, 0, 48},
                                           FreeCase{"ClampAbove60", 0, 2000, 0, 60},
                                           FreeCase{"ClampBelowMinus60", -5000, -20000, -100, -60}),
                         [](const ::testing::TestParamInfo<FreeCase>& i) { return std::string(i.param.name); });

// While this window is not in front, free look neither turns nor warps the cursor, and a right
// drag leaves DEPTH at 0.
TEST_F(MouseCamera, FreeLookWaitsForTheForegroundAndDisablesRightDrag) {
    WIDTH = 64;
    HEIGHT = 48;
    MSPEED = 2;
    MOUSEFREE = true;
    // Another window comes to the front.
    orvane::test::HeadlessGL other(16, 16);
    ASSERT_NE(platform::GetForegroundWindow(), HWINDOW);
    platform::SetCursorPos(500, 500);
    Send(platform::WM_RBUTTONDOWN, 10, 10);
    Send(platform::WM_MOUSEMOVE, 10, 60);
    EXPECT_FLOAT_EQ(XROT, 0);
    EXPECT_FLOAT_EQ(YROT, 0);
    EXPECT_FLOAT_EQ(DEPTH, 0);
    platform::POINT p;
    platform::GetCursorPos(&p);
    EXPECT_EQ(p.x, 500);  // not warped
}

// The mode passed in, the MY expected afterwards, the axes of the XROT and YROT rotations, and
// whether the call changes the matrix at all.
struct ModeCase {
    int32_t mode;
    TGLVERTEX my;
    float rot1[3], rot2[3];
    bool calls;
};

// With DEPTH 12, MY takes -12 on z for GL_M0 and GL_MZ, on y for GL_MX and on x for GL_MY. The
// matrix is then multiplied by a translation to MY, a rotation of XROT about rot1 and a rotation
// of YROT about rot2. Modes 4 and -1 leave MY and the matrix alone but still set MSPEED.
TEST_F(MouseCamera, SetGlMouseMoveModes) {
    XROT = 30;
    YROT = -70;
    DEPTH = 12;
    const ModeCase cases[] = {
        {GL_M0, {0, 0, -12}, {1, 0, 0}, {0, 1, 0}, true},  {GL_MX, {0, -12, 0}, {1, 0, 0}, {0, 0, 1}, true},
        {GL_MY, {-12, 0, 0}, {0, 0, -1}, {0, 1, 0}, true}, {GL_MZ, {0, 0, -12}, {0, 1, 0}, {1, 0, 0}, true},
        {4, {7, 8, 9}, {}, {}, false},                     {-1, {7, 8, 9}, {}, {}, false},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        // MY and MSPEED are reset before each mode, so a mode that writes nothing leaves the {7,
        // 8, 9} and 0 in place to compare against.
        MY = TGLVERTEX{7, 8, 9};
        MSPEED = 0;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(1, 2, 3);  // the call multiplies what is current
        const Mat4 start = CurrentMatrix(GL_MODELVIEW_MATRIX);
        SETGLMOUSEMOVE(c.mode, 3);
        EXPECT_EQ(MSPEED, 3);
        EXPECT_FLOAT_EQ(MY.X, c.my.X);
        EXPECT_FLOAT_EQ(MY.Y, c.my.Y);
        EXPECT_FLOAT_EQ(MY.Z, c.my.Z);
        Mat4 want = start;
        if (c.calls) {
            want = Mul(want, Translate(c.my.X, c.my.Y, c.my.Z));
            want = Mul(want, Rotate(30, c.rot1[0], c.rot1[1], c.rot1[2]));
            want = Mul(want, Rotate(-70, c.rot2[0], c.rot2[1], c.rot2[2]));
        }
        const Mat4 got = CurrentMatrix(GL_MODELVIEW_MATRIX);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << "element " << i;
    }
    // The three spare constants are declared beside the modes.
    EXPECT_EQ(GL_ML, 1);
    EXPECT_EQ(GL_MR, 2);
    EXPECT_EQ(GL_MOFF, 3);
}

}  // namespace
}  // namespace csgdemo::test
