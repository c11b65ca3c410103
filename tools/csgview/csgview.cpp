// csgview: shows a scene file, or an OpenSCAD CSG file (FILE.csg), in the
// library's window and follows the file as it is edited.
//
//   csgview FILE [--csg exact|fast|robust|tree]
//   csgview FILE.csg [--shading lit|normal] [--report]
//
// Left drag turns the scene, right drag moves it nearer or farther (the
// library's mouse camera). P switches the CSG path (named in the title), D the
// outlines of the cut-away solids; Escape or the close box ends it. When the
// file changes on disk it is read again; a version with errors leaves the
// last good scene on screen and the errors on standard error.
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "model_draw.h"
#include "orvane/Orvane.h"
#include "scene.h"
#include "scene_draw.h"
#include "scene_watch.h"

namespace {

using namespace orvane;
using namespace orvane::scene;

constexpr const char* kUsage =
    "usage: csgview FILE [--csg exact|fast|robust|tree]\n"
    "       csgview FILE.csg [--shading lit|normal] [--report]\n"
    "Shows a scene file and reloads it when it changes. Left drag turns, right drag moves\n"
    "nearer or farther; P switches the CSG path, D the outlines of cut-away solids; Escape ends.\n"
    "A FILE.csg is an OpenSCAD CSG file (openscad -o FILE.csg MODEL.scad), drawn exactly by the\n"
    "tree path; N switches between lit colours and face normals, L shows every leaf plainly\n"
    "(the CSG ignored) and back; --report prints at the end the median time of a frame\n"
    "(drawn and shown) of each.\n";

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

// An OpenSCAD model, kept in step with its file as the scene files are
// (scene_watch.h); a version with errors leaves the last good model on screen.
enum class ModelReload { Unchanged, Replaced, Refused };

ModelReload ReloadModel(WatchedText& w, openscad::Model& model, std::vector<std::string>& messages) {
    messages.clear();
    std::string why;
    switch (ReadIfChanged(w, openscad::ReadCsgText, why)) {
    case TextChange::Unchanged: return ModelReload::Unchanged;
    case TextChange::Unreadable: messages.push_back(std::move(why)); return ModelReload::Refused;
    case TextChange::Changed: break;
    }
    openscad::CsgFileParse parse = openscad::ParseCsgFile(w.text, w.path);
    if (!parse.ok()) {
        messages = std::move(parse.errors);
        return ModelReload::Refused;
    }
    openscad::ModelBuild build = openscad::BuildModel(parse.file, w.path);
    messages = std::move(build.warnings);
    if (!build.ok()) {
        messages.insert(messages.end(), build.errors.begin(), build.errors.end());
        return ModelReload::Refused;
    }
    model = std::move(build.model);
    return ModelReload::Replaced;
}

void TurnByMouse() { SETGLMOUSEMOVE(GL_M0, 2); }

// --report: the time of each frame, drawing and swap, by drawing (exact,
// leaves), after the first few of each, when the driver still compiles.
struct ModelFrameTimes {
    static constexpr size_t kWarm = 5, kMost = size_t{1} << 16;
    std::vector<double> ms[2];
    size_t seen[2] = {};
    void Add(bool leaves, double frameMs) {
        if (seen[leaves]++ >= kWarm && ms[leaves].size() < kMost) ms[leaves].push_back(frameMs);
    }
    void Print() {
        const char* names[2] = {"tree path", "leaves"};
        for (int k = 0; k < 2; ++k) {
            std::vector<double>& v = ms[k];
            if (v.empty()) continue;
            std::sort(v.begin(), v.end());
            std::printf("csgview: %s: %zu frames, median frame time %.3f ms\n", names[k], v.size(), v[v.size() / 2]);
        }
        std::fflush(stdout);
    }
};

// The viewer for OpenSCAD's CSG files.
int ViewModel(const std::string& file, openscad::Shading shading, bool report) {
    WatchedText watched;
    watched.path = file;
    openscad::Model model;
    std::vector<std::string> messages;
    if (ReloadModel(watched, model, messages) != ModelReload::Replaced) {
        PrintErrors(messages);
        std::fprintf(stderr, "csgview: nothing to show from %s\n", file.c_str());
        return 1;
    }
    PrintErrors(messages);  // warnings
    bool leaves = false;
    auto title = [&] {
        return "csgview: " + std::filesystem::path(file).filename().string() + " - " +
               (leaves ? "leaves, " : "tree path, ") + (shading == openscad::Shading::Lit ? "lit" : "normals");
    };
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    orvane::platform::BeginLibraryPrefault();
    CREATEOGLWINDOW(title().c_str(), kWidth, kHeight, 32, false);
    orvane::platform::EndLibraryPrefault();
    openscad::ShowModel(model);
    // The view and colours csgsnap and OpenSCAD's pictures have.
    openscad::UseColourScheme(&openscad::ColourSchemes()[0]);
    openscad::ModelCamera camera = openscad::CameraLikeOpenScad(model, {});
    bool nWasDown = false, lWasDown = false, dWasDown = false, said = false;
    ModelFrameTimes times;
    if (report) times.ms[0].reserve(ModelFrameTimes::kMost), times.ms[1].reserve(ModelFrameTimes::kMost);
    auto lastPoll = std::chrono::steady_clock::now();
    while (ACTIVE) {
        SETGLMSG();
        if (Pressed('N', nWasDown)) {
            shading = shading == openscad::Shading::Lit ? openscad::Shading::Normal : openscad::Shading::Lit;
            SetTitle(title());
        }
        if (Pressed('L', lWasDown)) {
            leaves = !leaves;
            SetTitle(title());
        }
        if (Pressed('D', dWasDown)) {
            static bool debug = false;
            debug = !debug;
            if (debug) DEBUGCSGON();
            else DEBUGCSGOFF();
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPoll >= kFilePoll) {
            lastPoll = now;
            switch (ReloadModel(watched, model, messages)) {
            case ModelReload::Replaced:
                PrintErrors(messages);
                openscad::ShowModel(model);
                camera = openscad::CameraLikeOpenScad(model, {});
                std::printf("csgview: reloaded %s\n", file.c_str());
                std::fflush(stdout);
                said = false;
                break;
            case ModelReload::Refused:
                PrintErrors(messages);
                std::fprintf(stderr, "csgview: keeping the last good model\n");
                break;
            case ModelReload::Unchanged: break;
            }
        }
        std::string why;
        const auto drawn = std::chrono::steady_clock::now();
        if (leaves) {
            openscad::DrawModelLeaves(camera, shading, TurnByMouse);
        } else if (openscad::DrawModelFrame(camera, shading, &why, TurnByMouse) != CsgTreeStatus::Drawn && !said) {
            std::fprintf(stderr, "csgview: %s not drawn: %s\n", file.c_str(), why.c_str());
            said = true;
        }
        platform::SwapBuffers(DCWINDOW);
        if (report) times.Add(leaves, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - drawn).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    DELETEOGLWINDOW();
    if (report) times.Print();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    orvane::platform::KeepFreedMemory();
    orvane::platform::AskForLargePages();
    std::string file;
    CsgPath csg = CurrentCsgPath();
    std::optional<openscad::Shading> shading;
    bool report = false;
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
        } else if (arg == "--shading") {
            shading = i + 1 < argc ? openscad::ShadingFromName(argv[i + 1]) : std::nullopt;
            if (!shading) {
                std::fprintf(stderr, "csgview: --shading takes lit or normal\n%s", kUsage);
                return 2;
            }
            ++i;
        } else if (arg == "--report") {
            report = true;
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
    // The first frame's memory, taken on the second core while the driver loads.
    std::jthread heap([] { orvane::platform::PrefaultHeap(orvane::platform::kFirstFrameHeap); });
    if (openscad::IsCsgFileName(file)) return ViewModel(file, shading.value_or(openscad::Shading::Lit), report);
    if (shading || report) {
        std::fprintf(stderr, "csgview: %s is for a .csg file\n%s", shading ? "--shading" : "--report", kUsage);
        return 2;
    }

    WatchedScene watched;
    watched.file.path = file;
    std::vector<std::string> errors;
    if (RefreshShownScene(watched, errors) != Reload::Replaced) {
        PrintErrors(errors);
        std::fprintf(stderr, "csgview: nothing to show from %s\n", file.c_str());
        return 1;
    }

    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    orvane::platform::BeginLibraryPrefault();
    CREATEOGLWINDOW(Title(file, csg).c_str(), kWidth, kHeight, 32, false);
    orvane::platform::EndLibraryPrefault();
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
