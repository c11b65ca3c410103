// The window layer on the headless backend: window procedure, pump, key
// table, mouse state, window creation and its failures.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "orvane/Orvane.h"

using namespace orvane;
using namespace orvane::platform;

namespace {

class WindowTest : public ::testing::Test {
protected:
    // Headless backend with a 1024 x 768 screen, which full-screen windows take as their size. The
    // reset clears the window globals between tests.
    void SetUp() override {
        UseBackend(BackendKind::Headless, 1024, 768);
        RESETWINDOWSTATE();
    }
    void TearDown() override {
        // Only a window that still exists is deleted; tests that closed it leave a handle that is
        // no longer a window.
        if (HWINDOW && IsWindow(HWINDOW)) DELETEOGLWINDOW();
        RESETWINDOWSTATE();
    }
    // 320 x 240 at 32 bits, windowed unless asked otherwise; a failed creation fails the test
    // here.
    void Open(bool fullscreen = false) { ASSERT_TRUE(CREATEOGLWINDOW("test window", 320, 240, 32, fullscreen)); }
    // Posts one message and runs the pump once.
    void Deliver(uint32_t msg, WPARAM w, LPARAM l) {
        ASSERT_TRUE(PostMessage(HWINDOW, msg, w, l));
        // SETGLMSG handles at most one queued message per call, so with nothing else queued each
        // Deliver runs exactly the posted message.
        SETGLMSG();
    }
};

TEST_F(WindowTest, CreationSetsStateAndContext) {
    Open();
    EXPECT_TRUE(ACTIVE);  // set by WM_CREATE inside creation
    EXPECT_NE(HWINDOW, 0u);
    // On the headless backend the device context handle equals the window handle.
    EXPECT_EQ(DCWINDOW, HWINDOW);
    EXPECT_NE(RCWINDOW, 0u);
    EXPECT_EQ(WIDTH, 320);
    EXPECT_EQ(HEIGHT, 240);
    EXPECT_EQ(BITS, 32);
    EXPECT_EQ(GetWindowText(HWINDOW), "test window");
    RECT r;
    ASSERT_TRUE(GetWindowRect(HWINDOW, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(GetWindowStyle(HWINDOW), 0x96CA0000u);
    GLint stencil = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    // The 32-bit context must come with at least one stencil bit.
    EXPECT_GE(stencil, 1);
    WNDCLASS wc;
    ASSERT_TRUE(GetClassInfo("GLWindow", &wc));
    EXPECT_EQ(wc.lpfnWndProc, &GLWNDPROC);
    EXPECT_EQ(wc.style, 3u);
}

TEST_F(WindowTest, FullScreenTakesTheScreenSize) {
    // Full screen ignores the requested 320 x 240 and uses the backend's screen size.
    Open(true);
    EXPECT_EQ(WIDTH, 1024);
    EXPECT_EQ(HEIGHT, 768);
    EXPECT_EQ(GetWindowStyle(HWINDOW), 0x96880000u);
    GLint vp[4];
    // After OPENGL_INIT the viewport covers the whole 1024 x 768 screen.
    OPENGL_INIT(100, 0, 0, 0, 0);
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 1024);
    EXPECT_EQ(vp[3], 768);
}

TEST_F(WindowTest, EveryCursorTypeRegistersItsSystemCursor) {
    // The whole table, with the system cursor numbers written out; types
    // outside it and an unreadable cursor file get the arrow.
    struct Case {
        int32_t type;
        uint32_t cursor;
    } cases[] = {{1, 32512},  {2, 32513},  {3, 32514},  {4, 32515},  {5, 32516},  {6, 32640},
                 {7, 32512},  // FILECURSOR with a missing file
                 {8, 32642},  {9, 32643},  {10, 32644}, {11, 32645}, {12, 32646}, {13, 32648},
                 {14, 32649}, {15, 32650}, {16, 32651}, {0, 32512},  {17, 32512}, {-5, 32512}};
    for (const Case& c : cases) {
        // The reset before each registration lets the class be registered again; the last line
        // shows that a second registration fails without one.
        RESETWINDOWSTATE();
        // The cursor file named here does not exist, so type 7 falls back to the arrow, like the
        // out-of-range types 0, 17 and -5.
        OGLWINDOWSETTING(c.type, "no-such-cursor.cur", 99, "");
        ASSERT_TRUE(WINDOWREGISTER());
        WNDCLASS wc;
        ASSERT_TRUE(GetClassInfo("GLWindow", &wc));
        EXPECT_EQ(wc.hCursor, c.cursor) << "type " << c.type;
        // The icon is the application icon whatever the cursor type.
        EXPECT_EQ(wc.hIcon, IDI_APPLICATION);
    }
    EXPECT_FALSE(WINDOWREGISTER()) << "a second registration of the class fails";
}

TEST_F(WindowTest, SettingsTouchCursorOnlyInFreeLook) {
    // The cursor is placed first, so any move made by the settings call shows.
    SetCursorPos(7, 9);
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 7);
    // The settings call leaves START at 0 and turns fog on.
    EXPECT_EQ(START, 0u);
    EXPECT_TRUE(FOGONOFF);
    EXPECT_EQ(OBJNULL, 0u);  // no context yet
    MOUSEFREE = true;
    // In free look the cursor is centred by integer halving: 801 / 2 = 400 and 600 / 2 = 300.
    WIDTH = 801;
    HEIGHT = 600;
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 400);
    EXPECT_EQ(p.y, 300);
}

TEST_F(WindowTest, KeyTableFollowsKeyMessages) {
    Open();
    Deliver(WM_KEYDOWN, 'T', 0);
    EXPECT_TRUE(SETGLKEY('T'));
    // A held key is stored as -1 in SETKEY.
    EXPECT_EQ(SETKEY['T'], -1);
    EXPECT_FALSE(SETGLKEY('t')) << "'t' is virtual-key 0x74 (F5), not the T key";
    Deliver(WM_KEYDOWN, 'T', 0);  // auto-repeat keeps it down
    EXPECT_TRUE(SETGLKEY('T'));
    // VK_F1 + 4 is the code 0x74 that 't' stands for, so SETGLKEY('t') is true after it.
    Deliver(WM_KEYDOWN, VK_F1 + 4, 0);
    EXPECT_TRUE(SETGLKEY('t'));
    Deliver(WM_KEYUP, 'T', 0);
    EXPECT_FALSE(SETGLKEY('T'));
    // Releasing T leaves the 0x74 entry down, because entries are kept by code, not by letter.
    EXPECT_TRUE(SETGLKEY('t'));
    // Alt-held keys arrive as system keys and are not recorded.
    Deliver(WM_SYSKEYDOWN, 'C', 0);
    EXPECT_FALSE(SETGLKEY('C'));
    // Codes outside the table are ignored, not written out of bounds.
    int32_t guard = SETKEY[500];
    Deliver(WM_KEYDOWN, 501, 0);
    Deliver(WM_KEYDOWN, 0xFFFFFFFFu, 0);
    Deliver(WM_KEYUP, 70000, 0);
    EXPECT_EQ(SETKEY[500], guard);
    // None of the stray codes counts as Escape or ends the loop.
    EXPECT_TRUE(ACTIVE);
}

TEST_F(WindowTest, KeyUpEndsFreeLook) {
    Open();
    MOUSEFREE = true;
    // The release of any key clears free look.
    Deliver(WM_KEYUP, 'X', 0);
    EXPECT_FALSE(MOUSEFREE);
}

TEST_F(WindowTest, EscapeEndsTheLoopButKeepsTheWindow) {
    Open();
    Deliver(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(ACTIVE);
    // Escape clears ACTIVE but is not recorded as a held key.
    EXPECT_EQ(SETKEY[27], 0);
    EXPECT_TRUE(IsWindow(HWINDOW));
    // The quit message posted by WM_DESTROY is fetched like any other and does nothing.
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    SETGLMSG();
    // The pump takes WM_QUIT off the queue like any other message.
    EXPECT_EQ(QueuedMessageCount(), 0u);
}

TEST_F(WindowTest, CloseDestroysTheWindowInOneDispatch) {
    Open();
    Deliver(WM_CLOSE, 0, 0);
    EXPECT_FALSE(ACTIVE);
    EXPECT_FALSE(IsWindow(HWINDOW));
    DELETEOGLWINDOW();  // after a close it fails quietly
}

TEST_F(WindowTest, OneMessagePerPumpAndNeverBlocking) {
    Open();
    // With nothing queued, the pump returns without waiting.
    SETGLMSG();  // empty queue: returns at once
    for (int i = 0; i < 3; ++i) PostMessage(HWINDOW, WM_KEYDOWN, 'A' + i, 0);
    SETGLMSG();
    EXPECT_TRUE(SETGLKEY('A'));
    EXPECT_FALSE(SETGLKEY('B'));
    // Three posted and one handled, so two stay queued.
    EXPECT_EQ(QueuedMessageCount(), 2u);
    SETGLMSG();
    EXPECT_TRUE(SETGLKEY('B'));
    EXPECT_FALSE(SETGLKEY('C'));
}

TEST_F(WindowTest, TranslateQueuesACharacterBehindItsKey) {
    Open();
    // Posts a key-down that carries its translated character 't'. Translation in the pump queues a
    // WM_CHAR for it at the front of the queue.
    ASSERT_TRUE(PostKeyMessage(HWINDOW, WM_KEYDOWN, 'T', 1, 't'));
    SETGLMSG();
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_CHAR);
    EXPECT_EQ(m.wParam, static_cast<WPARAM>('t'));
}

TEST_F(WindowTest, MouseButtonsCaptureAndAnchor) {
    Open();
    // MAKELPARAM packs x in the low word and y in the high word, so the anchors become 10 and 20.
    Deliver(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
    EXPECT_TRUE(LEFTMOUSEDOWN);
    EXPECT_TRUE(LEFTMOUSEDOWN2);
    EXPECT_EQ(GetCapture(), HWINDOW);
    EXPECT_EQ(XCOORD, 10);
    EXPECT_EQ(YCOORD, 20);
    EXPECT_EQ(SETMX, 10);
    EXPECT_EQ(SETMY, 20);
    // A right-button press anchors ZCOORD to the y coordinate, 40.
    Deliver(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(30, 40));
    EXPECT_TRUE(RIGHTMOUSEDOWN);
    EXPECT_EQ(ZCOORD, 40);
    EXPECT_EQ(XCOORD, 10) << "the right button leaves the left anchors alone";
    Deliver(WM_RBUTTONUP, MK_LBUTTON, MAKELPARAM(30, 45));
    EXPECT_FALSE(RIGHTMOUSEDOWN);
    EXPECT_FALSE(RIGHTMOUSEDOWN2);
    EXPECT_EQ(ZCOORD, 40) << "not reset on release";
    EXPECT_EQ(GetCapture(), 0u) << "either release releases the capture";
    EXPECT_TRUE(LEFTMOUSEDOWN);
    Deliver(WM_LBUTTONUP, 0, MAKELPARAM(11, 21));
    EXPECT_FALSE(LEFTMOUSEDOWN);
    // Releasing the left button zeroes both pairs of left anchors.
    EXPECT_EQ(XCOORD, 0);
    EXPECT_EQ(YCOORD, 0);
    EXPECT_EQ(SETMX, 0);
    EXPECT_EQ(SETMY, 0);
    Deliver(WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
    // Every move records the pointer position in SETOMX and SETOMY, with or without a button held.
    EXPECT_EQ(SETOMX, 5);
    EXPECT_EQ(SETOMY, 6);
}

TEST_F(WindowTest, DragPastTheTopLeftEdgeTurnsSmoothly) {
    Open();
    MSPEED = 2;
    Deliver(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 3));
    // Negative coordinates are read as signed. YROT follows x minus the anchor, -6 - 4 = -10, and
    // XROT follows y minus the anchor, -2 - 3 = -5, with no jump at the edge.
    Deliver(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-6, -2));
    EXPECT_FLOAT_EQ(YROT, -10.0f);
    EXPECT_FLOAT_EQ(XROT, -5.0f);
    EXPECT_EQ(SETOMX, -6);
}

TEST_F(WindowTest, QueuedMouseMovesJoinSoTheCameraKeepsUpWithThePointer) {
    Open();
    MSPEED = 2;
    ASSERT_TRUE(PostMessage(HWINDOW, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100)));
    for (int i = 1; i <= 300; ++i)
        ASSERT_TRUE(PostMessage(HWINDOW, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100 + i / 2, 100 - i / 3)));
    // 301 posts leave two queue entries, the press and one move, because each new move merges into
    // the queued move and keeps the newest position.
    EXPECT_EQ(QueuedMessageCount(), 2u);
    for (int frame = 0; frame < 3; ++frame) SETGLMSG();
    EXPECT_EQ(QueuedMessageCount(), 0u);
    // The last move's x is 100 + 300 / 2 = 250, so YROT = 250 - 100 = 150. Its y is 100 - 300 / 3
    // = 0, so XROT = 0 - 100 = -100.
    EXPECT_FLOAT_EQ(YROT, 150.0f) << "the last move's x, 250";
    EXPECT_FLOAT_EQ(XROT, -100.0f) << "the last move's y, 0";
    EXPECT_EQ(SETOMX, 250);

    // A button message between moves keeps their order: the drag ends where
    // the button went up, and later moves join only each other.
    ASSERT_TRUE(PostMessage(HWINDOW, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(260, 0)));
    ASSERT_TRUE(PostMessage(HWINDOW, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(270, 0)));
    ASSERT_TRUE(PostMessage(HWINDOW, WM_LBUTTONUP, 0, MAKELPARAM(270, 0)));
    ASSERT_TRUE(PostMessage(HWINDOW, WM_MOUSEMOVE, 0, MAKELPARAM(400, 30)));
    ASSERT_TRUE(PostMessage(HWINDOW, WM_KEYDOWN, 'T', 0));
    ASSERT_TRUE(PostMessage(HWINDOW, WM_MOUSEMOVE, 0, MAKELPARAM(500, 40)));
    // Five posts make four entries. The 260 and 270 moves merge, the release stops any merge
    // across it, and the 500 move merges into the 400 move ahead of the key message.
    EXPECT_EQ(QueuedMessageCount(), 4u);
    for (int frame = 0; frame < 4; ++frame) SETGLMSG();
    EXPECT_FALSE(LEFTMOUSEDOWN);
    // The drag ends at the release point, x 270, so YROT = 270 - 100 = 170. The later moves, with
    // no button held, leave rotation alone.
    EXPECT_FLOAT_EQ(YROT, 170.0f);
    EXPECT_FLOAT_EQ(XROT, -100.0f);
    EXPECT_EQ(SETOMX, 500);
    EXPECT_EQ(SETOMY, 40);
    // The key message, now queued behind the merged move, is still handled.
    EXPECT_TRUE(SETGLKEY('T'));
    EXPECT_EQ(QueuedMessageCount(), 0u);
}

TEST_F(WindowTest, MotionBeforeTheFirstCameraCallChangesNothing) {
    Open();
    Deliver(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
    Deliver(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(0, 0));
    Deliver(WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(50, 70));
    // With both buttons pressed at the origin, the move must leave rotation and depth at zero.
    EXPECT_EQ(XROT, 0.0f);
    EXPECT_EQ(YROT, 0.0f);
    EXPECT_EQ(DEPTH, 0.0f);
}

int hookCalls = 0;
// Checks that it is called only for WM_COMMAND with id 42 and counts the calls. It returns 99 so
// the test can show that the value is dropped.
LRESULT CommandHook(HWND, uint32_t msg, WPARAM w, LPARAM) {
    EXPECT_EQ(msg, WM_COMMAND);
    EXPECT_EQ(w, 42u);
    ++hookCalls;
    return 99;
}
int menuCalls = 0;
// Counts calls made to either menu hook.
void MenuHook() { ++menuCalls; }

TEST_F(WindowTest, CommandsReachTheHookOnlyWithTheMenuSwitch) {
    Open();
    hookCalls = 0;
    // With no hook installed, the command is answered with 0.
    EXPECT_EQ(SendMessage(HWINDOW, WM_COMMAND, 42, 0), 0);
    GETINPUTCOMMAND = CommandHook;
    // A hook alone gets no commands while SHOWMENUBAR is off.
    EXPECT_EQ(SendMessage(HWINDOW, WM_COMMAND, 42, 0), 0);
    EXPECT_EQ(hookCalls, 0);
    SHOWMENUBAR = true;
    EXPECT_EQ(SendMessage(HWINDOW, WM_COMMAND, 42, 0), 0) << "the hook's result is ignored";
    EXPECT_EQ(hookCalls, 1);
    GETINPUTCOMMAND = nullptr;
    // With the switch on but no hook, the command is still answered with 0.
    EXPECT_EQ(SendMessage(HWINDOW, WM_COMMAND, 42, 0), 0);
    menuCalls = 0;
    CREATEMOUSEMENU = MenuHook;
    // A context-menu message calls the mouse-menu hook.
    SendMessage(HWINDOW, WM_CONTEXTMENU, 0, 0);
    EXPECT_EQ(menuCalls, 1);
}

TEST_F(WindowTest, MenuBarHookRunsAtCreation) {
    menuCalls = 0;
    SHOWMENUBAR = true;
    CREATEMENUBAR = MenuHook;
    CREATEMOUSEMENU = MenuHook;
    Open();
    // Both hooks point at MenuHook, yet creation calls it only once, so only one of them runs
    // during creation.
    EXPECT_EQ(menuCalls, 1);
}

TEST_F(WindowTest, StatusBarIsCreatedAndDrawnAlongTheBottom) {
    SHOWSTATUSBAR = true;
    // Part edges are read from index 1 up to MAXSTATUSITEM and copied into EDGES as they stand, -1
    // included.
    MAXSTATUSITEM = 2;
    STATUSITEM[1] = 100;
    STATUSITEM[2] = -1;
    Open();
    ASSERT_NE(HSTATUS, 0u);
    // The status bar handle is also kept in AWND.
    EXPECT_EQ(HSTATUS, AWND);
    EXPECT_STREQ(FILENAME, "Percorso file");
    EXPECT_EQ(GetWindowText(HSTATUS), "Percorso file");
    EXPECT_EQ(GetDlgCtrlID(HSTATUS), 30482u);
    EXPECT_EQ(EDGES[1], 100);
    EXPECT_EQ(EDGES[2], -1);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SwapBuffers(DCWINDOW);  // the strip is drawn as the frame is presented
    uint8_t bottom[4], top[4];
    // GL rows count from the bottom: y 5 lies in the status strip, and y 200 in the blue cleared
    // area above it.
    glReadPixels(50, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottom);
    glReadPixels(50, 200, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, top);
    // Where there is no text the strip is bright, unlike the blue clear colour.
    EXPECT_GT(bottom[0], 150);
    EXPECT_GT(bottom[1], 150);
    EXPECT_EQ(top[0], 0);
    EXPECT_EQ(top[2], 255);
}

// Columns of the status bar's strip that hold dark (text) pixels, grouped into
// runs separated by blank columns: one run per glyph.
struct TextRun {
    int first, last, tallest;  // columns, and the longest vertical line of dark pixels in the run
};

std::vector<TextRun> StatusTextRuns(int width, int* darkOutside) {
    // Height, in rows from the bottom, of the strip that is scanned.
    constexpr int kStrip = 20;
    std::vector<uint8_t> px(static_cast<size_t>(width) * kStrip * 4);
    // Tight packing keeps px at exactly width * 20 * 4 bytes, with no row padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, kStrip, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    auto dark = [&](int x, int y) {
        const uint8_t* p = &px[(static_cast<size_t>(y) * width + x) * 4];
        // A pixel counts as dark when all three colour channels are below 60.
        return p[0] < 60 && p[1] < 60 && p[2] < 60;
    };
    std::vector<TextRun> runs;
    *darkOutside = 0;
    bool inRun = false;
    for (int x = 0; x < width; ++x) {
        int tallest = 0, line = 0, count = 0;
        for (int y = 0; y < kStrip; ++y) {
            if (dark(x, y)) {
                ++count;
                tallest = std::max(tallest, ++line);
                // Rows 0-1 and 17-19 lie outside the band the text should occupy; each dark pixel
                // there is counted for the caller.
                if (y < 2 || y > 16) ++*darkOutside;
            } else {
                line = 0;
            }
        }
        // A column with dark pixels after a blank column, or at the start, opens a new run. The
        // push comes before runs.back() is read, so back() always exists here.
        if (count && !inRun) runs.push_back(TextRun{x, x, 0});
        if (count) {
            runs.back().last = x;
            runs.back().tallest = std::max(runs.back().tallest, tallest);
        }
        inRun = count > 0;
    }
    return runs;
}

TEST_F(WindowTest, StatusBarShowsItsTextInTheFirstPart) {
    SHOWSTATUSBAR = true;
    MAXSTATUSITEM = 2;
    STATUSITEM[1] = 120;
    STATUSITEM[2] = -1;
    Open();
    // A frame that leaves texturing, lighting, depth and stencil tests on
    // does not change how the text looks.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    // Depth and stencil functions that pass nothing: text drawn under them would not appear at
    // all.
    glDepthFunc(GL_NEVER);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_NEVER, 0, 0xFF);
    glColor3f(1, 1, 1);
    SwapBuffers(DCWINDOW);
    int darkOutside = 0;
    const auto runs = StatusTextRuns(320, &darkOutside);
    // "Percorso file": twelve glyphs, the widest gap (the space) after the
    // eighth, all inside the first part and within the strip's height.
    ASSERT_EQ(runs.size(), 12u);
    // No dark pixel may fall above or below the text band.
    EXPECT_EQ(darkOutside, 0);
    EXPECT_GE(runs.front().first, 2);
    EXPECT_LT(runs.back().last, 120);
    // Finds the widest gap between neighbouring runs and the run before it; on a tie the first one
    // is kept.
    int widestGap = 0, widestAfter = -1;
    for (size_t i = 1; i < runs.size(); ++i) {
        const int gap = runs[i].first - runs[i - 1].last;
        if (gap > widestGap) {
            widestGap = gap;
            widestAfter = static_cast<int>(i) - 1;
        }
    }
    // Index 7 is the final o of "Percorso", whose eight letters are runs 0 to 7.
    EXPECT_EQ(widestAfter, 7);
    // In the runs P is 0, f 8, i 9, l 10 and e 11.
    EXPECT_EQ(runs[0].tallest, 7) << "the P's stem spans the cap height";
    EXPECT_LT(runs[9].tallest, 6) << "the i's dot stands apart";
    EXPECT_EQ(runs[10].tallest, 7) << "the l spans the full height";
    // Enabled state is the frame's again.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The frame's 320 x 240 viewport is back after the strip was drawn.
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 240);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(WindowTest, StatusBarTextStopsAtTheFirstPartsEdge) {
    SHOWSTATUSBAR = true;
    MAXSTATUSITEM = 1;
    // A single part 40 columns wide.
    STATUSITEM[1] = 40;
    Open();
    SwapBuffers(DCWINDOW);
    int darkOutside = 0;
    const auto runs = StatusTextRuns(320, &darkOutside);
    ASSERT_FALSE(runs.empty());
    EXPECT_LT(runs.back().last, 40);
    // Text is cut at the edge of the part, so fewer than all twelve glyphs appear.
    EXPECT_LT(runs.size(), 12u);
}

TEST_F(WindowTest, StatusBarWithNoPartsKeepsItsText) {
    // The reset leaves no parts configured.
    SHOWSTATUSBAR = true;
    Open();
    ASSERT_NE(HSTATUS, 0u);
    EXPECT_STREQ(FILENAME, "Percorso file");
}

std::vector<std::string> boxes;
// Message-box hook that records "caption|text" and answers IDOK.
int RecordBox(const char* text, const char* caption, uint32_t) {
    boxes.push_back(std::string(caption) + "|" + text);
    return IDOK;
}

using WindowDeathTest = WindowTest;

TEST_F(WindowDeathTest, SetUpFailuresEndWithTheirMessageAndANonZeroCode) {
    // In the threadsafe style each death test runs in a fresh run of the test binary, so the child
    // repeats this test's steps from the start.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No depth or stencil can be had with zero bits: the context set-up fails.
    EXPECT_EXIT(CREATEOGLWINDOW("x", 320, 240, 0, false), ::testing::ExitedWithCode(1),
                "Error: la rispettiva applicazione non \xC3\xA8 stata inizilizata!");
    // A window of no size cannot be created.
    EXPECT_EXIT(CREATEOGLWINDOW("x", 0, 0, 32, false), ::testing::ExitedWithCode(1),
                "Error: Impossibile creare la finestra per la rispettiva applicazione!");
    // The class is already registered.
    ASSERT_TRUE(WINDOWREGISTER());
    // CREATEOGLWINDOW registers the class itself, so with the class already registered, creation
    // stops with the registration message.
    EXPECT_EXIT(CREATEOGLWINDOW("x", 320, 240, 32, false), ::testing::ExitedWithCode(1),
                "Error: Errore di registro per la rispettiva applicazione!");
}

TEST_F(WindowDeathTest, ErrorBoxIsShownWithItsCaptionAndOnStandardError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern needs "Error: boom" on standard error before box-seen. So THROWERROR must show
    // the box and write the message, then exit with code 1 in a way that runs atexit handlers.
    EXPECT_EXIT(
        {
            SetMessageBoxHook(RecordBox);
            std::atexit([] {
                // Runs at exit in the child and prints box-seen only if exactly one box, with
                // caption Error and text boom, was shown before the exit.
                if (boxes.size() == 1 && boxes[0] == "Error|boom") std::fputs("box-seen\n", stderr);
            });
            THROWERROR("boom");
        },
        ::testing::ExitedWithCode(1), "Error: boom\n(.|\n)*box-seen");
}

}  // namespace
