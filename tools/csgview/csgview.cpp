// csgview: shows a scene file in the library's window and follows the file as
// it is edited.
//
//   csgview FILE [--csg exact|fast|robust|tree]
//
// Left drag turns the scene, right drag moves it nearer or farther (the
// library's mouse camera). P switches the CSG path (named in the title), D the
// outlines of the cut-away solids; Escape or the close box ends it. When the
// file changes on disk it is read again; a version with errors leaves the
// last good scene on screen and the errors on standard error.
#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "orvane/Orvane.h"
#include "scene.h"
#include "scene_draw.h"
#include "scene_watch.h"

namespace {

using namespace orvane;
using namespace orvane::scene;

constexpr const char* kUsage =
    "usage: csgview FILE [--csg exact|fast|robust|tree]\n"
    "Shows a scene file and reloads it when it changes. Left drag turns, right drag moves\n"
    "nearer or farther; P switches the CSG path, D the outlines of cut-away solids; Escape ends.\n";

constexpr int kWidth = 800, kHeight = 600;
// How often the file is looked at: often enough to feel immediate.
constexpr auto kFilePoll = std::chrono::milliseconds(200);

std::string Title(const std::string& path, CsgPath csg) {
    return "csgview: " + std::filesystem::path(path).filename().string() + " - " + CsgPathName(csg) + " path";
}

void SetTitle(const std::string& title) { orvane::platform::SetWindowText(orvane::HWINDOW, title.c_str()); }

void PrintErrors(const std::vector<std::string>& errors) {
    for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
}

// True once per press: the key table says only whether a key is down.
bool Pressed(char key, bool& wasDown) {
    const bool down = SETGLKEY(key);
    const bool pressed = down && !wasDown;
    wasDown = down;
    return pressed;
}

}  // namespace

int main(int argc, char** argv) {
    orvane::platform::KeepFreedMemory();
    std::string file;
    CsgPath csg = CurrentCsgPath();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--csg") {
            const auto p = i + 1 < argc ? CsgPathFromName(argv[i + 1]) : std::nullopt;
            if (!p) {
                std::fprintf(stderr, "csgview: --csg takes exact, fast, robust or tree\n%s", kUsage);
                return 2;
            }
            csg = *p;
            ++i;
        } else if (arg.starts_with("-") || !file.empty()) {
            std::fprintf(stderr, "csgview: unknown argument %s\n%s", arg.c_str(), kUsage);
            return 2;
        } else {
            file = arg;
        }
    }
    if (file.empty()) {
        std::fprintf(stderr, "csgview: no scene file given\n%s", kUsage);
        return 2;
    }

    WatchedScene watched;
    watched.path = file;
    std::vector<std::string> errors;
    if (RefreshShownScene(watched, errors) != Reload::Replaced) {
        PrintErrors(errors);
        std::fprintf(stderr, "csgview: nothing to show from %s\n", file.c_str());
        return 1;
    }

    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    CREATEOGLWINDOW(Title(file, csg).c_str(), kWidth, kHeight, 32, false);
    SceneStartup();
    UseCsgPath(csg);
    const double aspect = static_cast<double>(WIDTH) / (HEIGHT > 0 ? HEIGHT : 1);
    SceneView view = ViewOfScene(watched.scene, aspect);
    bool debug = false, pWasDown = false, dWasDown = false;
    auto lastPoll = std::chrono::steady_clock::now();

    while (ACTIVE) {
        glClear(GL_COLOR_BUFFER_BIT);
        SETGLMSG();
        if (Pressed('P', pWasDown)) {
            csg = NextCsgPath(csg);
            UseCsgPath(csg);
            SetTitle(Title(file, csg));
        }
        if (Pressed('D', dWasDown)) debug = !debug;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPoll >= kFilePoll) {
            lastPoll = now;
            switch (RefreshShownScene(watched, errors)) {
            case Reload::Replaced:
                view = ViewOfScene(watched.scene, aspect);
                std::printf("csgview: reloaded %s\n", file.c_str());
                std::fflush(stdout);
                break;
            case Reload::Refused:
                PrintErrors(errors);
                std::fprintf(stderr, "csgview: keeping the last good scene\n");
                break;
            case Reload::Unchanged: break;
            }
        }
        DrawSceneFrame(view, debug);
        platform::SwapBuffers(DCWINDOW);
        // A viewer need not take a whole core.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    DELETEOGLWINDOW();
    return 0;
}
