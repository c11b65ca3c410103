// The image button driven by mouse messages routed as the backends route
// them: its states, the images it paints, capture, the click it posts to the
// parent, and what it owns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "button_images.h"
#include "gl_context.h"
#include "orvane/platform/backend.h"
#include "orvane/window/imagebutton.h"
#include "orvane/window/window.h"
#include "temp_dir.h"

using namespace orvane;
using namespace orvane::platform;
using orvane::buttons::Rgb;

namespace {

int64_t Packed(Rgb c) { return (int64_t{c.r} << 16) | (int64_t{c.g} << 8) | c.b; }

std::vector<MSG> parentLog;  // what the parent's procedure received

LRESULT ParentProc(HWND h, uint32_t m, WPARAM w, LPARAM l) {
    MSG msg;
    msg.hwnd = h;
    msg.message = m;
    msg.wParam = w;
    msg.lParam = l;
    parentLog.push_back(msg);
    return DefWindowProc(h, m, w, l);
}

constexpr int kSize = 40;             // button images are kSize x kSize
constexpr int kLeft = 50, kTop = 30;  // where the button is created in the parent
constexpr int kCx = kLeft + kSize / 2, kCy = kTop + kSize / 2;  // its centre
constexpr int kCornerX = kLeft + 1, kCornerY = kTop + 1;        // magenta corner, inside its rectangle
constexpr int kFarX = 200, kFarY = 150;                         // well away from it

class ButtonTest : public testing::Test {
protected:
    void SetUp() override {
        UseBackend(BackendKind::Headless);
        RESETWINDOWSTATE();
        BMPTYPE.clear();
        WINDOWREGISTER();  // registers "IMAGEBUTTON"
        if (!GetClassInfo("ButtonTestParent", nullptr)) {
            WNDCLASS wc;
            wc.lpfnWndProc = ParentProc;
            wc.lpszClassName = "ButtonTestParent";
            RegisterClass(wc);
        }
        parent = CreateWindow(0, "ButtonTestParent", "parent", WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 260, 200, 0, 0);
        ASSERT_NE(parent, 0u) << LastBackendError();
        round = dir.File("ROUND");
        ASSERT_TRUE(buttons::WriteRoundButtonFiles(round, kSize));
        ClearMessageQueue();
        parentLog.clear();
    }
    void TearDown() override {
        if (IsWindow(parent)) DestroyWindow(parent);
        ClearMessageQueue();
        ReleaseCapture();
        RESETWINDOWSTATE();
        BMPTYPE.clear();
    }

    HWND MakeButton(const std::string& stem, int x, int y, uint32_t id) {
        BMPTYPE = stem;
        // The size given does not matter: the normal image decides it.
        return CreateWindow(0, SZHOVERCLASS, "", WS_CHILD | WS_VISIBLE, x, y, 5, 5, parent, id);
    }

    // Dispatches everything queued; returns the WM_COMMAND messages posted to the parent.
    std::vector<MSG> Pump() {
        std::vector<MSG> commands;
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            if (m.message == WM_COMMAND && m.hwnd == parent) commands.push_back(m);
            DispatchMessage(&m);
        }
        return commands;
    }

    // Mouse input at a parent-client position, routed to the capturing window or the window under it.
    std::vector<MSG> Mouse(uint32_t msg, int x, int y, WPARAM keys) {
        detail::PostMouseMessage(parent, msg, keys, x, y);
        return Pump();
    }

    // The colour the button shows at its centre after it has painted.
    int64_t Shown(HWND button) {
        UpdateWindow(button);
        return GetWindowImagePixel(button, kSize / 2, kSize / 2);
    }

    test::TempDir dir;
    HWND parent = 0;
    std::string round;
};

int64_t FaceOf(uintptr_t state) {
    switch (state) {
    case BUTTON_NORMAL: return Packed(buttons::ROUNDFACES.normal);
    case BUTTON_HOVER: return Packed(buttons::ROUNDFACES.hover);
    case BUTTON_PRESSED: return Packed(buttons::ROUNDFACES.pressed);
    default: return -1;
    }
}

struct Step {
    uint32_t msg;
    int x, y;
    WPARAM keys;
    uintptr_t state;  // afterwards
    bool captured;    // the button holds the capture afterwards
    size_t clicks;    // WM_COMMAND messages posted to the parent by this step
    bool toButton;    // the message went to the button, not to the parent
};

struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

const Scenario kScenarios[] = {
    {"hover, move within, leave by the transparent corner",
     {{WM_MOUSEMOVE, kCx, kCy, 0, BUTTON_HOVER, true, 0, true},
      {WM_MOUSEMOVE, kCx + 3, kCy - 2, 0, BUTTON_HOVER, true, 0, true},
      {WM_MOUSEMOVE, kCornerX, kCornerY, 0, BUTTON_NORMAL, false, 0, true},
      {WM_MOUSEMOVE, kFarX, kFarY, 0, BUTTON_NORMAL, false, 0, false}}},
    {"press and release inside: one click, normal until the next move",
     {{WM_MOUSEMOVE, kCx, kCy, 0, BUTTON_HOVER, true, 0, true},
      {WM_LBUTTONDOWN, kCx, kCy, MK_LBUTTON, BUTTON_PRESSED, true, 0, true},
      {WM_LBUTTONUP, kCx, kCy, 0, BUTTON_NORMAL, false, 1, true},
      {WM_MOUSEMOVE, kCx + 1, kCy, 0, BUTTON_HOVER, true, 0, true}}},
    {"leave with the button held, come back, release inside",
     {{WM_MOUSEMOVE, kCx, kCy, 0, BUTTON_HOVER, true, 0, true},
      {WM_LBUTTONDOWN, kCx, kCy, MK_LBUTTON, BUTTON_PRESSED, true, 0, true},
      {WM_MOUSEMOVE, kFarX, kFarY, MK_LBUTTON, BUTTON_NORMAL, false, 0, true},
      {WM_MOUSEMOVE, kCx - 4, kCy + 4, MK_LBUTTON, BUTTON_PRESSED, true, 0, true},
      {WM_LBUTTONUP, kCx - 4, kCy + 4, 0, BUTTON_NORMAL, false, 1, true}}},
    {"press, leave, release outside: no click",
     {{WM_MOUSEMOVE, kCx, kCy, 0, BUTTON_HOVER, true, 0, true},
      {WM_LBUTTONDOWN, kCx, kCy, MK_LBUTTON, BUTTON_PRESSED, true, 0, true},
      {WM_MOUSEMOVE, kFarX, kFarY, MK_LBUTTON, BUTTON_NORMAL, false, 0, true},
      {WM_LBUTTONUP, kFarX, kFarY, 0, BUTTON_NORMAL, false, 0, false}}},
    {"entering with the right button held shows pressed",
     {{WM_MOUSEMOVE, kFarX, kFarY, MK_RBUTTON, BUTTON_NORMAL, false, 0, false},
      {WM_MOUSEMOVE, kCx, kCy, MK_RBUTTON, BUTTON_PRESSED, true, 0, true},
      {WM_RBUTTONUP, kCx, kCy, 0, BUTTON_PRESSED, true, 0, true},
      {WM_MOUSEMOVE, kFarX, kFarY, 0, BUTTON_NORMAL, false, 0, true}}},
    {"release while hovering, without a press: no click",
     {{WM_MOUSEMOVE, kCx, kCy, 0, BUTTON_HOVER, true, 0, true},
      {WM_LBUTTONUP, kCx, kCy, 0, BUTTON_NORMAL, false, 0, true},
      {WM_MOUSEMOVE, kCx, kCy + 1, 0, BUTTON_HOVER, true, 0, true}}},
    {"press without hovering first",
     {{WM_LBUTTONDOWN, kCx, kCy, MK_LBUTTON, BUTTON_PRESSED, true, 0, true},
      {WM_LBUTTONUP, kCx, kCy, 0, BUTTON_NORMAL, false, 1, true}}},
    {"the transparent corner belongs to the parent",
     {{WM_MOUSEMOVE, kCornerX, kCornerY, 0, BUTTON_NORMAL, false, 0, false},
      {WM_LBUTTONDOWN, kCornerX, kCornerY, MK_LBUTTON, BUTTON_NORMAL, false, 0, false},
      {WM_LBUTTONUP, kCornerX, kCornerY, 0, BUTTON_NORMAL, false, 0, false}}},
};

}  // namespace

TEST_F(ButtonTest, StateMachineDrivenByMessages) {
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.name);
        const HWND b = MakeButton(round, kLeft, kTop, 101);
        ASSERT_NE(b, 0u);
        EXPECT_EQ(Shown(b), FaceOf(BUTTON_NORMAL));
        for (size_t i = 0; i < s.steps.size(); ++i) {
            const Step& st = s.steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            parentLog.clear();
            const std::vector<MSG> clicks = Mouse(st.msg, st.x, st.y, st.keys);
            bool parentGotIt = false;
            for (const MSG& m : parentLog) parentGotIt = parentGotIt || m.message == st.msg;
            EXPECT_EQ(parentGotIt, !st.toButton);
            EXPECT_EQ(GetProp(b, HOVERMODE), st.state);
            EXPECT_EQ(GetCapture() == b, st.captured);
            ASSERT_EQ(clicks.size(), st.clicks);
            for (const MSG& c : clicks) {
                EXPECT_EQ(c.wParam, 101u);  // the id, notification code 0 in the high word
                EXPECT_EQ(c.lParam, 0);
            }
            EXPECT_EQ(Shown(b), FaceOf(st.state));
        }
        DestroyWindow(b);
        ReleaseCapture();
        ClearMessageQueue();
    }
}

TEST_F(ButtonTest, CreationSizesToTheImageKeepsThePlaceAndCutsTheShape) {
    const HWND b = MakeButton(round, kLeft, kTop, 7);
    ASSERT_NE(b, 0u);
    // Placed relative to the parent's client area (which a frame, where the
    // window system draws one, moves away from the window's corner).
    RECT rc;
    POINT pr;
    GetWindowRect(b, &rc);
    ClientToScreen(parent, &pr);
    EXPECT_EQ(rc.left - pr.x, kLeft);
    EXPECT_EQ(rc.top - pr.y, kTop);
    EXPECT_EQ(rc.right - rc.left, kSize);
    EXPECT_EQ(rc.bottom - rc.top, kSize);
    EXPECT_EQ(GetProp(b, HOVERMODE), BUTTON_NORMAL);
    for (const char* prop : {NORMALBMP, HOVERBMP, PRESSBMP}) EXPECT_NE(GetProp(b, prop), 0u) << prop;
    // The window's shape and the hit-test region are two regions with the same points.
    const HRGN shape = GetWindowRgnHandle(b);
    const HRGN hit = static_cast<HRGN>(GetProp(b, BUTTONRGN));
    ASSERT_NE(shape, 0u);
    ASSERT_NE(hit, 0u);
    EXPECT_NE(shape, hit);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            ASSERT_EQ(PtInRegion(shape, x, y), PtInRegion(hit, x, y));
            ASSERT_EQ(PtInRegion(hit, x, y), buttons::InRound(kSize, x, y)) << x << "," << y;
        }
    EXPECT_EQ(ChildWindowFromPoint(parent, kCornerX, kCornerY), 0u);
    EXPECT_EQ(ChildWindowFromPoint(parent, kCx, kCy), b);
}

TEST_F(ButtonTest, ButtonsWithTheSameStemShareTheirFiles) {
    // Plain-coloured images under explicit names: stem + N/H/P + ".BMP".
    const std::string stem = dir.File("same");
    const Rgb colours[] = {{10, 100, 10}, {20, 200, 20}, {30, 250, 30}};
    const char* suffix[] = {"N.BMP", "H.BMP", "P.BMP"};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(buttons::WriteBmp24(stem + suffix[i], buttons::MakePicture(24, 16, colours[i])));
    const HWND a = MakeButton(stem, 10, 10, 1);
    const HWND b = MakeButton(stem, 10, 100, 2);
    const HWND c = MakeButton(round, 150, 10, 3);  // another stem, other images
    for (HWND h : {a, b}) {
        RECT rc;
        GetWindowRect(h, &rc);
        EXPECT_EQ(rc.right - rc.left, 24);
        EXPECT_EQ(rc.bottom - rc.top, 16);
        UpdateWindow(h);
        EXPECT_EQ(GetWindowImagePixel(h, 5, 5), Packed(colours[0]));
    }
    // The hover and pressed images come from the same files too.
    Mouse(WM_MOUSEMOVE, 15, 105, 0);
    UpdateWindow(b);
    EXPECT_EQ(GetWindowImagePixel(b, 5, 5), Packed(colours[1]));
    Mouse(WM_LBUTTONDOWN, 15, 105, MK_LBUTTON);
    UpdateWindow(b);
    EXPECT_EQ(GetWindowImagePixel(b, 5, 5), Packed(colours[2]));
    UpdateWindow(c);
    EXPECT_EQ(GetWindowImagePixel(c, kSize / 2, kSize / 2), Packed(buttons::ROUNDFACES.normal));
}

TEST_F(ButtonTest, MissingNormalImageIsReportedAndGivesNoSize) {
    const size_t gdiBefore = GdiObjectCount(), regionsBefore = RegionCount();
    testing::internal::CaptureStderr();
    const HWND b = MakeButton(dir.File("nothing"), kLeft, kTop, 55);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(b, 0u);
    EXPECT_NE(err.find("IMAGEBUTTON 55"), std::string::npos) << err;
    EXPECT_NE(err.find(dir.File("nothingN.BMP")), std::string::npos) << err;
    RECT rc;
    POINT pr;
    GetWindowRect(b, &rc);
    ClientToScreen(parent, &pr);
    EXPECT_EQ(rc.left - pr.x, kLeft);
    EXPECT_EQ(rc.right - rc.left, 0);
    EXPECT_EQ(rc.bottom - rc.top, 0);
    EXPECT_EQ(GetWindowRgnHandle(b), 0u);
    EXPECT_EQ(GetProp(b, BUTTONRGN), 0u);
    // Nothing to paint: the window is validated all the same.
    InvalidateRect(b, nullptr, false);
    SendMessage(b, WM_PAINT, 0, 0);
    EXPECT_FALSE(IsInvalid(b));
    EXPECT_EQ(GetWindowImagePixel(b, 0, 0), -1);
    // It takes no mouse input.
    parentLog.clear();
    Mouse(WM_MOUSEMOVE, kLeft, kTop, 0);
    EXPECT_EQ(parentLog.size(), 1u);
    DestroyWindow(b);
    EXPECT_EQ(GdiObjectCount(), gdiBefore);
    EXPECT_EQ(RegionCount(), regionsBefore);
}

// An image over the size limit, whichever of the three it is: no button, one line saying
// which file and why, and nothing left behind.
TEST_F(ButtonTest, ImageOverTheSizeLimitGivesNoButtonAndSaysWhy) {
    // A 1-bit 4097 x 4096 file of 2 MiB (header, two colours, zero rows).
    const uint32_t w = 4097, h = 4096, stride = (w + 31) / 32 * 4;
    std::vector<uint8_t> big(62, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) big[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    big[0] = 'B';
    big[1] = 'M';
    put32(10, 62);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    big[26] = 1;
    big[28] = 1;
    put32(46, 2);
    big.resize(62 + size_t{stride} * h, 0);
    put32(2, static_cast<uint32_t>(big.size()));

    for (const char* which : {"N", "H", "P"}) {
        SCOPED_TRACE(which);
        const std::string stem = dir.File(std::string("big") + which);
        ASSERT_TRUE(buttons::WriteRoundButtonFiles(stem, kSize));
        std::FILE* f = std::fopen((stem + which + ".BMP").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(big.data(), 1, big.size(), f), big.size());
        std::fclose(f);

        const size_t gdiBefore = GdiObjectCount(), regionsBefore = RegionCount();
        testing::internal::CaptureStderr();
        const HWND b = MakeButton(stem, kLeft, kTop, 61);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(b, 0u);
        EXPECT_TRUE(GetChildren(parent).empty());
        EXPECT_NE(err.find("IMAGEBUTTON 61: \"" + stem + which + ".BMP\" is 4097 x 4096 pixels"), std::string::npos)
            << err;
        EXPECT_NE(err.find("no button is made"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(GdiObjectCount(), gdiBefore);
        EXPECT_EQ(RegionCount(), regionsBefore);
    }
}

TEST_F(ButtonTest, MissingHoverImageKeepsTheNormalImageAndValidates) {
    const std::string stem = dir.File("partial");
    ASSERT_TRUE(buttons::WriteBmp24(stem + "N.BMP", buttons::RoundButton(kSize, buttons::ROUNDFACES.normal)));
    ASSERT_TRUE(buttons::WriteBmp24(stem + "P.BMP", buttons::RoundButton(kSize, buttons::ROUNDFACES.pressed)));
    const HWND b = MakeButton(stem, kLeft, kTop, 9);
    EXPECT_EQ(Shown(b), FaceOf(BUTTON_NORMAL));
    Mouse(WM_MOUSEMOVE, kCx, kCy, 0);
    EXPECT_EQ(GetProp(b, HOVERMODE), BUTTON_HOVER);
    EXPECT_EQ(Shown(b), FaceOf(BUTTON_NORMAL));
    EXPECT_FALSE(IsInvalid(b));
    Mouse(WM_LBUTTONDOWN, kCx, kCy, MK_LBUTTON);
    EXPECT_EQ(Shown(b), FaceOf(BUTTON_PRESSED));
    // A state with no image at all (the property gone) is validated too.
    SetProp(b, HOVERMODE, 7);
    InvalidateRect(b, nullptr, false);
    UpdateWindow(b);
    EXPECT_FALSE(IsInvalid(b));
}

TEST_F(ButtonTest, WhollyTransparentButtonCannotBeSeenOrClicked) {
    const std::string stem = dir.File("ghost");
    for (const char* s : {"N.BMP", "H.BMP", "P.BMP"})
        ASSERT_TRUE(buttons::WriteBmp24(stem + s, buttons::MakePicture(30, 30, buttons::MAGENTA)));
    const HWND b = MakeButton(stem, kLeft, kTop, 4);
    ASSERT_NE(GetWindowRgnHandle(b), 0u);  // an empty shape, not the rectangle
    parentLog.clear();
    const auto clicks1 = Mouse(WM_LBUTTONDOWN, kLeft + 15, kTop + 15, MK_LBUTTON);
    const auto clicks2 = Mouse(WM_LBUTTONUP, kLeft + 15, kTop + 15, 0);
    EXPECT_TRUE(clicks1.empty() && clicks2.empty());
    EXPECT_EQ(parentLog.size(), 2u);
    EXPECT_EQ(GetProp(b, HOVERMODE), BUTTON_NORMAL);
}

TEST_F(ButtonTest, DestroyReleasesImagesPalettesAndRegions) {
    const std::string star = dir.File("STAR");
    ASSERT_TRUE(buttons::WriteStarButtonFiles(star, 48));
    const size_t gdiBefore = GdiObjectCount(), regionsBefore = RegionCount();
    const HWND a = MakeButton(round, 10, 10, 1);  // 8-bit images: palettes from their tables
    const HWND b = MakeButton(star, 100, 10, 2);  // 24-bit images: halftone palettes
    // Per button: three contexts, three images, three palettes; two regions.
    EXPECT_EQ(GdiObjectCount(), gdiBefore + 18);
    EXPECT_EQ(RegionCount(), regionsBefore + 4);
    HOVERBUTTONHANDLER(a, WM_DESTROY, 0, 0);
    for (const char* prop : {NORMALBMP, HOVERBMP, PRESSBMP, HOVERMODE, BUTTONRGN}) EXPECT_EQ(GetProp(a, prop), 0u) << prop;
    EXPECT_EQ(GdiObjectCount(), gdiBefore + 9);
    EXPECT_EQ(RegionCount(), regionsBefore + 3);  // its window region goes with the window
    DestroyWindow(a);
    DestroyWindow(b);
    EXPECT_EQ(GdiObjectCount(), gdiBefore);
    EXPECT_EQ(RegionCount(), regionsBefore);
}

TEST_F(ButtonTest, WindowRegisterRegistersTheClassOnce) {
    RESETWINDOWSTATE();
    EXPECT_FALSE(GetClassInfo(SZHOVERCLASS, nullptr));
    WINDOWREGISTER();
    WNDCLASS wc;
    ASSERT_TRUE(GetClassInfo(SZHOVERCLASS, &wc));
    EXPECT_EQ(wc.lpfnWndProc, &HOVERBUTTONHANDLER);
    EXPECT_EQ(wc.hCursor, LoadCursor(IDC_ARROW));
    EXPECT_EQ(WINDOWCLASSEX.lpszClassName, "IMAGEBUTTON");
    EXPECT_EQ(WINDOWCLASSEX.lpfnWndProc, &HOVERBUTTONHANDLER);
    // A second call finds it and fills the record from it.
    WINDOWCLASSEX = WNDCLASS{};
    WINDOWREGISTER();
    EXPECT_EQ(WINDOWCLASSEX.lpfnWndProc, &HOVERBUTTONHANDLER);
}

TEST_F(ButtonTest, ClicksReachTheLibraryWindowsCommandHook) {
    // In the library's own window WM_COMMAND goes to GETINPUTCOMMAND when the menu switch is on.
    static std::vector<WPARAM> seen;
    seen.clear();
    SHOWMENUBAR = true;
    GETINPUTCOMMAND = [](HWND, uint32_t m, WPARAM w, LPARAM) -> LRESULT {
        if (m == WM_COMMAND) seen.push_back(w);
        return 0;
    };
    const HWND top = CreateWindow(0, "GLWindow", "lib", WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 200, 150, 0, 0);
    ASSERT_NE(top, 0u);
    BMPTYPE = round;
    const HWND b = CreateWindow(0, SZHOVERCLASS, "", WS_CHILD | WS_VISIBLE, 20, 20, 0, 0, top, 321);
    ASSERT_NE(b, 0u);
    for (uint32_t msg : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}) {
        detail::PostMouseMessage(top, msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, 20 + kSize / 2, 20 + kSize / 2);
        Pump();
    }
    EXPECT_EQ(seen, std::vector<WPARAM>{321});
    // The press went to the button, so the library's drag state never started.
    EXPECT_FALSE(LEFTMOUSEDOWN);
    DestroyWindow(top);
}

// The buttons' images drawn over the frame when it is presented.
TEST(ButtonOnFrame, PresentDrawsTheShapeOverTheFrameAndLeavesGlStateAlone) {
    test::TempDir dir;
    const std::string stem = dir.File("ROUND");
    ASSERT_TRUE(buttons::WriteRoundButtonFiles(stem, kSize));
    test::HeadlessGL gl(160, 120);
    RESETWINDOWSTATE();
    WINDOWREGISTER();
    BMPTYPE = stem;
    const HWND b = CreateWindow(0, SZHOVERCLASS, "", WS_CHILD | WS_VISIBLE, 30, 20, 0, 0, gl.window(), 5);
    ASSERT_NE(b, 0u);

    auto frame = [&] {
        glClearColor(0.5f, 0.5f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        SwapBuffers(gl.window());
        const auto px = gl.ReadRGBA();
        return px;
    };
    // Pixel (x, y) from the top-left corner as 0xRRGGBB.
    auto at = [&](const std::vector<uint8_t>& px, int x, int y) {
        const size_t i = (static_cast<size_t>(gl.height() - 1 - y) * gl.width() + x) * 4;
        return (int64_t{px[i]} << 16) | (int64_t{px[i + 1]} << 8) | px[i + 2];
    };
    const int64_t grey = at(frame(), 0, 0);

    auto px = frame();
    EXPECT_EQ(at(px, 30 + kSize / 2, 20 + kSize / 2), Packed(buttons::ROUNDFACES.normal));
    EXPECT_EQ(at(px, 31, 21), grey) << "the transparent corner shows the frame";
    EXPECT_EQ(at(px, 29, 40), grey);
    EXPECT_EQ(at(px, 30 + kSize, 40), grey);
    // Every pixel of the button's rectangle: its image inside the shape, the frame outside.
    const buttons::Picture normal = buttons::RoundButton(kSize, buttons::ROUNDFACES.normal);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            ASSERT_EQ(at(px, 30 + x, 20 + y), buttons::InRound(kSize, x, y) ? Packed(normal.at(x, y)) : grey)
                << x << "," << y;
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    GLint align = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &align);
    EXPECT_EQ(align, 8);

    // Hover: the pointer over the shape turns the image.
    detail::PostMouseMessage(gl.window(), WM_MOUSEMOVE, 0, 30 + kSize / 2, 20 + kSize / 2);
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    px = frame();
    EXPECT_EQ(at(px, 30 + kSize / 2, 20 + kSize / 2), Packed(buttons::ROUNDFACES.hover));

    // A hidden button is not drawn.
    ShowWindow(b, 0);
    px = frame();
    EXPECT_EQ(at(px, 30 + kSize / 2, 20 + kSize / 2), grey);
    DestroyWindow(b);
    ReleaseCapture();
    RESETWINDOWSTATE();
    BMPTYPE.clear();
}
