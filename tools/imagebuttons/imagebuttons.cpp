// Example client of the image-button control: opens the library's window
// with two round buttons (sharing one set of images) and a star button, each
// cut out of a magenta background. A click prints "click <id>" on standard
// output and turns the scene: 101 left, 102 right, 103 back to the start.
//
//   imagebuttons [--dir DIR] [--frames N] [--headless]
//
// The images are written to DIR (default: a fresh folder under /tmp, removed
// at the end). --frames ends the program after N frames; --headless draws
// without a display.
#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "button_images.h"
#include "orvane/Orvane.h"

namespace {

using namespace orvane;
using namespace orvane::platform;

constexpr const char* kTitle = "Orvane image buttons";
constexpr int kButtonSize = 64;
constexpr uint32_t kRoundLeft = 101, kRoundRight = 102, kStar = 103;

float angle = 0;

// The library's window hands WM_COMMAND here (the menu switch is on).
LRESULT OnCommand(HWND, uint32_t msg, WPARAM wParam, LPARAM) {
    if (msg != WM_COMMAND) return 0;
    const uint32_t id = LOWORD(wParam);
    std::printf("click %u\n", id);
    std::fflush(stdout);
    if (id == kRoundLeft) angle += 30;
    if (id == kRoundRight) angle -= 30;
    if (id == kStar) angle = 0;
    return 0;
}

void NoMenu() {}

HWND MakeButton(const std::string& stem, int x, int y, uint32_t id) {
    BMPTYPE = stem;
    const HWND b = CreateWindow(0, SZHOVERCLASS, "", WS_CHILD | WS_VISIBLE, x, y, 0, 0, HWINDOW, id);
    RECT rc;
    POINT client;  // the client area's corner on the screen
    GetWindowRect(b, &rc);
    ClientToScreen(HWINDOW, &client);
    // The layout in client coordinates, for whoever drives the program from outside.
    std::printf("button %u %d %d %d %d\n", id, rc.left - client.x, rc.top - client.y, rc.right - rc.left,
                rc.bottom - rc.top);
    std::fflush(stdout);
    return b;
}

// A flat, turning pinwheel behind the buttons.
void DrawScene(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double aspect = static_cast<double>(width) / height;
    glOrtho(-aspect, aspect, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.35f, 0, 0);
    glRotatef(angle, 0, 0, 1);
    glBegin(GL_TRIANGLES);
    for (int k = 0; k < 4; ++k) {
        glColor3f(k % 2 ? 0.2f : 0.3f, 0.45f + 0.1f * k, 0.8f);
        const float a = k * 1.5707963f;
        glVertex2f(0, 0);
        glVertex2f(0.8f * std::cos(a), 0.8f * std::sin(a));
        glVertex2f(0.4f * std::cos(a + 0.6f), 0.4f * std::sin(a + 0.6f));
    }
    glEnd();
}

// A new folder of our own under the system's temporary folder, or "" when none can be made.
std::string MakeTemporaryFolder() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return {};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path p = base / ("imagebuttons." + std::to_string(random()));
        if (std::filesystem::create_directory(p, ec)) return p.string();
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    long frames = -1;
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) {
            dir = argv[++i];
        } else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
            frames = std::strtol(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--headless")) {
            headless = true;
        } else {
            std::fprintf(stderr, "usage: %s [--dir DIR] [--frames N] [--headless]\n", argv[0]);
            return 2;
        }
    }
    bool ownDir = false;
    if (dir.empty()) {
        dir = MakeTemporaryFolder();
        if (dir.empty()) {
            std::fprintf(stderr, "imagebuttons: cannot make a temporary folder\n");
            return 1;
        }
        ownDir = true;
    } else {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
    }
    const std::string round = dir + "/ROUND", star = dir + "/STAR";
    if (!buttons::WriteRoundButtonFiles(round, kButtonSize) || !buttons::WriteStarButtonFiles(star, kButtonSize)) {
        std::fprintf(stderr, "imagebuttons: cannot write the button images into %s\n", dir.c_str());
        return 1;
    }

    if (headless) UseBackend(BackendKind::Headless);
    SHOWMENUBAR = true;
    CREATEMENUBAR = NoMenu;
    CREATEMOUSEMENU = NoMenu;
    GETINPUTCOMMAND = OnCommand;
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    CREATEOGLWINDOW(kTitle, 640, 480, 32, false);

    MakeButton(round, 40, 40, kRoundLeft);
    MakeButton(round, 40, 140, kRoundRight);  // same stem: the same three files
    MakeButton(star, 40, 260, kStar);

    RECT client;
    GetClientRect(HWINDOW, &client);
    while (ACTIVE && frames != 0) {
        glClearColor(0.12f, 0.12f, 0.14f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SETGLMSG();
        DrawScene(client.right, client.bottom);
        SwapBuffers(DCWINDOW);
        if (frames > 0) --frames;
        // An example need not take a whole core.
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    DELETEOGLWINDOW();
    if (ownDir) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    return 0;
}
