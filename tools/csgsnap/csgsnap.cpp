// csgsnap: runs the demo's own start-up and frame code on the headless
// backend, or draws a scene file, and writes the last frame as a PNG picture.
#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "demo/app.h"
#include "demo/frame.h"
#include "orvane/Orvane.h"
#include "png_writer.h"
#include "model_draw.h"
#include "scene.h"
#include "scene_draw.h"

namespace {

// Everything the command line sets, with the castle demo's start state as defaults; ParseArgs
// changes width and height to 512 for a .csg input unless sized is set.
struct Options {
    std::string out;
    int width = 800, height = 600;
    bool sized = false;      // --size or --imgsize given
    float xrot = 0, yrot = 0, depth = 0;
    bool texture = true, color = false, debug = false;
    int frames = 1;
    bool timed = false;
    std::string assets;
    std::string scene;
    std::optional<orvane::scene::CsgPath> csg;
    bool bounds = true;
    std::string castleOnly;  // the first castle-only option given, if any
    orvane::openscad::ScadView view;  // OpenSCAD's camera options, for a .csg file
    const orvane::openscad::ColourScheme* scheme = &orvane::openscad::ColourSchemes()[0];
    orvane::openscad::Shading shading = orvane::openscad::Shading::Lit;
    bool leaves = false;     // --draw leaves: every leaf plainly, the tree ignored
    std::string modelOnly;   // the first .csg-only option given, if any
};

// Printed on stdout for --help, and on stderr after the reason when an argument is bad.
constexpr const char* kUsage =
    "usage: csgsnap [options] FILE.csg -o FILE.png, with OpenSCAD's options for pictures:\n"
    "               [--imgsize=W,H] [--camera=TX,TY,TZ,RX,RY,RZ,D | --camera=EX,EY,EZ,CX,CY,CZ]\n"
    "               [--autocenter] [--viewall] [--projection=o|p] [--colorscheme=NAME]\n"
    "               [--preview] [--render] [--shading lit|normal] [--draw exact|leaves] [--frames N]\n"
    "       csgsnap --out FILE.png [--size WxH] [--xrot DEG] [--yrot DEG] [--depth UNITS]\n"
    "               [--texture on|off] [--color on|off] [--debug on|off] [--frames N] [--assets DIR]\n"
    "               [--csg exact|fast|robust|tree] [--bounds on|off]\n"
    "       csgsnap --scene FILE --out FILE.png [--size WxH] [--xrot DEG] [--yrot DEG] [--depth UNITS]\n"
    "               [--debug on|off] [--frames N] [--csg exact|fast|robust|tree] [--bounds on|off]\n"
    "       csgsnap --scene FILE.csg --out FILE.png [--size WxH] [the options above]\n"
    "Renders the castle demo headless and writes the last frame as PNG. Defaults are the demo's\n"
    "state at start: 800x600, angles and depth 0, texture on, colour material off, debug off.\n"
    "Textures are read from DIR (default: the working directory). With --scene the solids of\n"
    "the scene file are drawn instead (colour material on, texturing off); the angles and depth\n"
    "turn them as the mouse camera does. --csg chooses the CSG renderer's path (default fast);\n"
    "--bounds off gives it the solids without their boxes (the same picture, drawn slower).\n"
    "With --frames N the median frame time in milliseconds is printed on the last line, with\n"
    "the mean page faults per frame after the first five frames (after the first with 10 or fewer).\n"
    "A FILE.csg is an OpenSCAD CSG file (openscad -o FILE.csg MODEL.scad), drawn exactly by the\n"
    "tree path with the camera and colours of `openscad -o FILE.png`: 512x512, OpenSCAD's default\n"
    "view fitted to the model unless --camera says otherwise, the Cornfield colours. Options take\n"
    "--opt=value or --opt value; --preview and --render both draw the exact result. The colour\n"
    "schemes: Cornfield, Metallic, Sunset, Starnight, BeforeDawn, Nature, DeepOcean, Solarized,\n"
    "Tomorrow, Tomorrow Night, Monotone. --shading normal draws each face's normal n as the colour\n"
    "0.5 + 0.5 n on black; --draw leaves draws every leaf plainly, depth-tested, the CSG ignored\n"
    "(to see what is cut away, and what a frame costs without the CSG).\n";

// Accepts only text that std::stof consumes completely and that gives a finite value, so "1.5x",
// "inf" and "nan" are refused; the exception std::stof throws on empty or unreadable text also
// becomes nullopt.
std::optional<float> ParseFloat(const std::string& s) {
    try {
        size_t used = 0;
        const float v = std::stof(s, &used);
        if (used != s.size() || !std::isfinite(v)) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<int> ParseInt(const std::string& s, int lo, int hi) {
    // Digits only and at most nine of them, so std::stoi cannot overflow an int and signs or
    // spaces are refused: "0012" reads 12, while "-3" fails here before the range check.
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 9) return std::nullopt;
    const int v = std::stoi(s);
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

std::optional<bool> ParseSwitch(const std::string& s) {
    if (s == "on") return true;
    if (s == "off") return false;
    return std::nullopt;
}

// Compares the last four characters without regard to case, so "snap.PNG" passes; the cast to
// unsigned char keeps std::tolower defined for bytes above 127.
bool EndsWithPng(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".png";
}

// Joins the scheme names with commas, in the order ColourSchemes lists them, for the --colorscheme
// error message.
std::string SchemeNames() {
    std::string names;
    for (const orvane::openscad::ColourScheme& s : orvane::openscad::ColourSchemes())
        names += (names.empty() ? "" : ", ") + std::string(s.name);
    return names;
}

// Fills `o`; on a bad argument returns the reason.
std::optional<std::string> ParseArgs(int argc, char** argv, Options& o) {
    // Options that take a value (--opt value or --opt=value), and those that
    // take none; --preview and --render take one only after "=", as OpenSCAD
    // reads them, so the word after them stays the input file.
    static const std::string_view kValued[] = {
        "--out",    "--size",  "--xrot",   "--yrot",    "--depth",   "--texture",    "--color",      "--debug",
        "--frames", "--assets", "--scene", "--csg",     "--bounds",  "--camera",     "--shading",    "--draw",
        "-o",       "--o",     "--imgsize", "--projection", "--colorscheme"};
    // --preview and --render accept an "=value" that is not empty and otherwise ignore it;
    // --viewall and --autocenter refuse any value.
    static const std::string_view kFlags[] = {"--viewall", "--autocenter", "--preview", "--render"};
    std::string input;  // the positional FILE
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An empty reason stands for help: main prints the usage on stdout and exits with 0.
        if (arg == "--help" || arg == "-h") return std::string();
        // A lone "-" or any word not starting with a dash is the positional input file; a second
        // such word is an error.
        if (arg.empty() || arg[0] != '-' || arg == "-") {
            if (!input.empty()) return "one input file only, not " + input + " and " + arg;
            input = arg;
            continue;
        }
        std::string name = arg, value;
        bool hasValue = false;
        // Only long options split at the first "=": "--camera=1,2,3" gives the name --camera and
        // the value 1,2,3, while "--size=" gives an empty value that the option's own check then
        // rejects.
        if (const size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        } else if (arg.starts_with("-o") && arg.size() > 2 && arg[2] != '-') {
            name = "-o";  // -oFILE
            value = arg.substr(2);
            hasValue = true;
        }
        if (std::find(std::begin(kFlags), std::end(kFlags), name) != std::end(kFlags)) {
            if (hasValue && (name == "--viewall" || name == "--autocenter")) return name + " takes no value";
            if (hasValue && value.empty()) return name + "= needs a value after the equal sign";
            if (name == "--viewall") o.view.viewAll = true;
            if (name == "--autocenter") o.view.autoCentre = true;
            // Any of these flags marks the run as one for a .csg file, which is checked after the
            // loop.
            if (o.modelOnly.empty()) o.modelOnly = name;
            continue;
        }
        if (std::find(std::begin(kValued), std::end(kValued), name) == std::end(kValued))
            return "unknown option " + name;
        // Without "=", the next argument is taken as the value whatever it starts with, so "--out
        // --size" names the output "--size".
        if (!hasValue) {
            if (i + 1 >= argc) return "missing value after " + name;
            value = argv[++i];
        }
        if (name == "--out" || name == "-o" || name == "--o") {
            if (value.empty()) return name + " needs a file name";
            o.out = value;
        } else if (name == "--size" || name == "--imgsize") {
            // --size uses WxH and --imgsize uses W,H as OpenSCAD does; each side must be 1 to
            // 8192, so "800x600" passes while "0x600" and "800x" fail.
            const char sep = name == "--size" ? 'x' : ',';
            const char* want = name == "--size" ? "WxH" : "W,H";
            const size_t x = value.find(sep);
            if (x == std::string::npos) return "bad " + name + " " + value + " (want " + want + ")";
            const auto w = ParseInt(value.substr(0, x), 1, 8192), h = ParseInt(value.substr(x + 1), 1, 8192);
            if (!w || !h) return "bad " + name + " " + value + " (want " + want + ", 1 to 8192 each)";
            o.width = *w;
            o.height = *h;
            o.sized = true;
        } else if (name == "--xrot" || name == "--yrot" || name == "--depth") {
            const auto v = ParseFloat(value);
            if (!v) return "bad number for " + name + ": " + value;
            (name == "--xrot" ? o.xrot : name == "--yrot" ? o.yrot : o.depth) = *v;
        } else if (name == "--scene") {
            if (value.empty()) return std::string("--scene needs a file name");
            o.scene = value;
        } else if (name == "--csg") {
            o.csg = orvane::scene::CsgPathFromName(value);
            if (!o.csg) return "--csg takes exact, fast, robust or tree, not " + value;
        } else if (name == "--bounds") {
            const auto v = ParseSwitch(value);
            if (!v) return "--bounds takes on or off, not " + value;
            o.bounds = *v;
        } else if (name == "--texture" || name == "--color" || name == "--debug") {
            const auto v = ParseSwitch(value);
            if (!v) return name + " takes on or off, not " + value;
            (name == "--texture" ? o.texture : name == "--color" ? o.color : o.debug) = *v;
        } else if (name == "--camera") {
            // An unreadable camera text leaves an empty camera, and the message gives both forms
            // that are accepted.
            o.view.camera = orvane::openscad::ScadCameraFromText(value);
            if (!o.view.camera)
                return "bad --camera " + value +
                       " (want TX,TY,TZ,RX,RY,RZ,D with D above 0, or EX,EY,EZ,CX,CY,CZ with eye and centre apart)";
        } else if (name == "--projection") {
            if (value == "o" || value == "ortho" || value == "orthogonal") o.view.orthographic = true;
            else if (value == "p" || value == "perspective") o.view.orthographic = false;
            else return "--projection takes o, ortho, orthogonal, p or perspective, not " + value;
        } else if (name == "--colorscheme") {
            o.scheme = orvane::openscad::ColourSchemeFromName(value);
            if (!o.scheme) return "--colorscheme takes one of " + SchemeNames() + ", not " + value;
        } else if (name == "--shading") {
            const auto v = orvane::openscad::ShadingFromName(value);
            if (!v) return "--shading takes lit or normal, not " + value;
            o.shading = *v;
        } else if (name == "--draw") {
            if (value != "exact" && value != "leaves") return "--draw takes exact or leaves, not " + value;
            o.leaves = value == "leaves";
        } else if (name == "--frames") {
            const auto v = ParseInt(value, 1, 1000000);
            if (!v) return "bad --frames " + value + " (want a whole number from 1)";
            o.frames = *v;
            o.timed = true;
        } else {
            // Only --assets can reach this branch, as every other valued name has its own branch
            // above.
            o.assets = value;
        }
        // Only the first castle-only and the first .csg-only option are kept, so the error after
        // the loop names the one given earliest.
        if ((name == "--texture" || name == "--color" || name == "--assets") && o.castleOnly.empty()) o.castleOnly = name;
        const bool modelOption = name == "--camera" || name == "--shading" || name == "--draw" ||
                                 name == "--projection" || name == "--colorscheme";
        if (modelOption && o.modelOnly.empty()) o.modelOnly = name;
    }
    // The positional file and --scene are the same input, so giving both is an error whichever
    // came first.
    if (!input.empty()) {
        if (!o.scene.empty()) return "one input file only, not " + o.scene + " and " + input;
        o.scene = input;
    }
    // An OpenSCAD source file is refused with the command that turns it into a CSG file.
    if (o.scene.ends_with(".scad"))
        return "csgsnap reads OpenSCAD's CSG files, not " + o.scene + " (openscad -o FILE.csg " + o.scene +
               " makes one)";
    if (!o.modelOnly.empty() && !orvane::openscad::IsCsgFileName(o.scene))
        return o.modelOnly + " is for a .csg file given with --scene or as FILE";
    // Castle options are refused with a scene, since the scene path reads neither texture, colour
    // nor assets.
    if (!o.scene.empty() && !o.castleOnly.empty()) return o.castleOnly + " is for the castle, not with --scene";
    if (o.out.empty()) return std::string("--out is required (or -o FILE.png)");
    if (!EndsWithPng(o.out)) return "the picture is written as PNG: " + o.out + " does not end in .png";
    // Runs last so that an explicit --size or --imgsize wins: a .csg input with neither is drawn
    // at 512 by 512.
    if (orvane::openscad::IsCsgFileName(o.scene) && !o.sized) o.width = o.height = 512;  // OpenSCAD's size
    return std::nullopt;
}

// Opens the path for writing without truncating it; a file made only for the
// check is removed again. Returns the reason when it cannot be written.
std::optional<std::string> CannotWrite(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    // Opening a named pipe would wait for a reader: it is written once the
    // picture is ready.
    if (fs::is_fifo(st)) return std::nullopt;
    const bool existed = fs::exists(st);
    errno = 0;
    // Append mode creates a missing file but never truncates an existing one, so a check that
    // passes leaves an older picture intact until the real write.
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) return std::string(std::strerror(errno));
    std::fclose(f);
    // Removed only when it did not exist before, so a failed render leaves no empty file behind.
    if (!existed) fs::remove(path, ec);
    return std::nullopt;
}

// Nobody is there to answer a message box: a question gets "No" (the demo's
// start-up asks for full screen), anything else "OK"; the library has already
// written the text of a notice on standard error. On Windows the headless
// windows are hidden ones, whose boxes would still show and wait.
int NoOneToAnswer(const char*, const char*, uint32_t style) {
    using namespace orvane::platform;
    // The low four bits of the style hold the button set: MB_YESNO gets IDNO, so the demo stays
    // windowed, and any other set gets IDOK.
    return (style & 0xF) == MB_YESNO ? IDNO : IDOK;
}

// The castle, through the demo's own start-up and frame.
void SnapCastle(const Options& o) {
    using namespace orvane;
    // The headless backend is chosen with the picture size, and the box hook installed, before the
    // demo's start-up runs, so any box start-up asks is answered.
    platform::UseBackend(platform::BackendKind::Headless, o.width, o.height);
    platform::SetMessageBoxHook(NoOneToAnswer);
    csgdemo::DEMOSTARTUP(o.width, o.height);
    // Set after the start-up, so the command-line values are the ones the frame loop reads.
    XROT = o.xrot;
    YROT = o.yrot;
    DEPTH = o.depth;
    csgdemo::ABILITATEXTURE = o.texture;
    csgdemo::ABILITACOLORE = o.color;
    csgdemo::ABILITADEBUG = o.debug;
    // ABILITACONFINI follows --bounds; the CSG path changes only when --csg was given.
    csgdemo::ABILITACONFINI = o.bounds;
    if (o.csg) scene::UseCsgPath(*o.csg);
}

// A scene file, drawn by the frame the viewer draws.
void SnapScene(const Options& o, const orvane::scene::Scene& s) {
    using namespace orvane;
    platform::UseBackend(platform::BackendKind::Headless, o.width, o.height);
    platform::SetMessageBoxHook(NoOneToAnswer);
    // The window settings come before CREATEOGLWINDOW, and the window's creation is bracketed by
    // the prefault calls.
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    platform::BeginLibraryPrefault();
    CREATEOGLWINDOW("csgsnap", o.width, o.height, 32, false);
    platform::EndLibraryPrefault();
    // SceneStartup runs once the window exists, then the parsed scene is shown before the angles,
    // depth and bounds are set.
    scene::SceneStartup();
    scene::ShowScene(s);
    XROT = o.xrot;
    YROT = o.yrot;
    DEPTH = o.depth;
    scene::UseSceneBounds(o.bounds);
    if (o.csg) scene::UseCsgPath(*o.csg);
}

// Writes the last frame (OpenGL's rows come bottom first) and, with
// --frames, the median frame time and faults; the exit code.
int Finish(const Options& o, const std::string& out, const std::vector<uint8_t>& rgb, std::vector<double>& ms,
           double faults) {
    // bottomUp is true because glReadPixels fills rgb from the bottom row; any non-empty reason
    // from WritePng is reported and gives exit code 1.
    if (const std::string why = orvane::tools::WritePng(out, o.width, o.height, rgb.data(), true); !why.empty()) {
        std::fprintf(stderr, "csgsnap: cannot write %s: %s\n", out.c_str(), why.c_str());
        return 1;
    }
    if (o.timed) {
        std::sort(ms.begin(), ms.end());
        const size_t n = ms.size();
        // The median comes from the sorted times: frames of 3, 5, 6 and 9 ms give (5 + 6) / 2 =
        // 5.5, and an odd count gives the middle one.
        const double median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
        std::printf("frames: %d, median frame time: %.3f ms, page faults per frame: %.1f\n", o.frames, median, faults);
    }
    return 0;
}

// An OpenSCAD CSG file: read, built into leaves and a tree, and drawn by the
// tree path. Warnings go to standard error; returns the exit code, 0 when
// the frames were drawn.
int SnapModel(const Options& o, std::vector<uint8_t>& rgb, std::vector<double>& ms, double& faults) {
    using namespace orvane;
    // Parse or build errors stop the run before any window is made; the backend starts only once
    // the model and its camera exist.
    const openscad::CsgFileParse parse = openscad::ReadCsgFile(o.scene);
    if (!parse.ok()) {
        for (const std::string& e : parse.errors) std::fprintf(stderr, "%s\n", e.c_str());
        std::fprintf(stderr, "csgsnap: nothing drawn from %s\n", o.scene.c_str());
        return 1;
    }
    const openscad::ModelBuild build = openscad::BuildModel(parse.file, o.scene);
    for (const std::string& w : build.warnings) std::fprintf(stderr, "%s\n", w.c_str());
    if (!build.ok()) {
        for (const std::string& e : build.errors) std::fprintf(stderr, "%s\n", e.c_str());
        std::fprintf(stderr, "csgsnap: nothing drawn from %s\n", o.scene.c_str());
        return 1;
    }
    // The camera is derived once from the built model and the view options, fitted to the model
    // unless --camera was given, and used for every frame.
    const openscad::ModelCamera camera = openscad::CameraLikeOpenScad(build.model, o.view);
    openscad::UseColourScheme(o.scheme);
    platform::UseBackend(platform::BackendKind::Headless, o.width, o.height);
    platform::SetMessageBoxHook(NoOneToAnswer);
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    platform::BeginLibraryPrefault();
    CREATEOGLWINDOW("csgsnap", o.width, o.height, 32, false);
    platform::EndLibraryPrefault();
    openscad::ShowModel(build.model);
    // Frames before warm are left out of the fault count: 20 frames start counting at frame 5 and
    // divide by 15, 3 frames start at frame 1 and divide by 2, and a single frame counts itself.
    const int warm = o.frames > 10 ? 5 : o.frames > 1 ? 1 : 0;
    uint64_t faultsAtWarm = 0;
    for (int i = 0; i < o.frames; ++i) {
        if (i == warm) faultsAtWarm = platform::PageFaults();
        const auto t0 = std::chrono::steady_clock::now();
        std::string why;
        if (o.leaves) {
            openscad::DrawModelLeaves(camera, o.shading);
        } else if (openscad::DrawModelFrame(camera, o.shading, &why) != CsgTreeStatus::Drawn) {
            std::fprintf(stderr, "csgsnap: %s not drawn: %s\n", o.scene.c_str(), why.c_str());
            DELETEOGLWINDOW();
            return 1;
        }
        // glFinish makes each timing include the drawing itself, not only the issuing of the
        // commands.
        glFinish();
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    faults = static_cast<double>(platform::PageFaults() - faultsAtWarm) / (o.frames - warm);
    rgb.resize(static_cast<size_t>(o.width) * o.height * 3);
    // Pack alignment 1 keeps rows packed at 3 bytes a pixel, so a width of 801 gives 2403-byte
    // rows with no padding beyond the buffer's size.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, o.width, o.height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    // The pixels are read while the window still exists.
    DELETEOGLWINDOW();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Memory settings come first, before any allocation for parsing or for the picture.
    orvane::platform::KeepFreedMemory();
    orvane::platform::AskForLargePages();
    Options o;
    if (const auto error = ParseArgs(argc, argv, o)) {
        // Help exits with 0 and the usage on stdout; a bad argument exits with 2 and the reason
        // plus usage on stderr, apart from the 1 of a run that fails later.
        if (error->empty()) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        std::fprintf(stderr, "csgsnap: %s\n%s", error->c_str(), kUsage);
        return 2;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    // Made absolute before --assets can change the working directory, so a relative --out still
    // names a path from where csgsnap was started.
    const std::string out = fs::absolute(o.out, ec).string();
    // Found before a big picture has been rendered for nothing.
    if (const auto why = CannotWrite(out)) {
        std::fprintf(stderr, "csgsnap: cannot write %s: %s\n", out.c_str(), why->c_str());
        return 1;
    }
    // The first frame's memory, taken on the second core while the driver loads.
    std::jthread heap([] { orvane::platform::PrefaultHeap(orvane::platform::kFirstFrameHeap); });
    if (orvane::openscad::IsCsgFileName(o.scene)) {
        std::vector<uint8_t> rgb;
        std::vector<double> ms;
        double faults = 0;
        // A non-zero code from SnapModel is returned as is; otherwise the picture and times go
        // through the same Finish as the other paths.
        if (const int code = SnapModel(o, rgb, ms, faults)) return code;
        return Finish(o, out, rgb, ms, faults);
    }
    orvane::scene::SceneParse parse;
    if (!o.scene.empty()) {
        parse = orvane::scene::ReadSceneFile(o.scene);
        if (!parse.ok()) {
            for (const std::string& e : parse.errors) std::fprintf(stderr, "%s\n", e.c_str());
            std::fprintf(stderr, "csgsnap: nothing drawn from %s\n", o.scene.c_str());
            return 1;
        }
    } else if (!o.assets.empty()) {
        // Only the castle run enters the assets folder, and the castle reads its textures relative
        // to the working directory.
        fs::current_path(o.assets, ec);
        if (ec) {
            std::fprintf(stderr, "csgsnap: cannot enter the assets folder %s\n", o.assets.c_str());
            return 1;
        }
    }

    const bool castle = o.scene.empty();
    orvane::scene::SceneView view;
    if (castle) {
        SnapCastle(o);
    } else {
        SnapScene(o, parse.scene);
        // The view is given the picture's aspect ratio, 800 / 600 = 1.33 by default.
        view = orvane::scene::ViewOfScene(parse.scene, static_cast<double>(o.width) / o.height);
    }

    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(o.frames));
    // Page faults once warmed up: the driver compiles its shaders and sizes
    // its buffers in the first frames.
    const int warm = o.frames > 10 ? 5 : o.frames > 1 ? 1 : 0;
    uint64_t faultsAtWarm = 0;
    for (int i = 0; i < o.frames; ++i) {
        if (i == warm) faultsAtWarm = orvane::platform::PageFaults();
        const auto t0 = std::chrono::steady_clock::now();
        if (castle) {
            csgdemo::DEMOITERATION();
        } else {
            orvane::scene::DrawSceneFrame(view, o.debug);
            // The scene path swaps buffers itself after each frame.
            orvane::platform::SwapBuffers(orvane::DCWINDOW);
        }
        glFinish();  // the headless swap presents nothing; wait for the drawing itself
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    // The divisor o.frames - warm is at least 1: warm is 0 for a single frame, and 1 or 5 only
    // when there are more frames than that.
    const double faults = static_cast<double>(orvane::platform::PageFaults() - faultsAtWarm) / (o.frames - warm);

    // The same packed readback as the .csg path, done before shutdown removes the window.
    std::vector<uint8_t> rgb(static_cast<size_t>(o.width) * o.height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, o.width, o.height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    // The castle ends through the demo's own shutdown, a scene by deleting the window SnapScene
    // made.
    if (castle) csgdemo::DEMOSHUTDOWN();
    else orvane::DELETEOGLWINDOW();

    return Finish(o, out, rgb, ms, faults);
}
