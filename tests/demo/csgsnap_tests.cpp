// csgsnap, run as a program: bad arguments are refused with the usage text,
// and a picture it writes equals the frame the demo's own code draws in the
// same state.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "demo/app.h"
#include "demo/frame.h"
#include "demo_run.h"
#include "orvane/Orvane.h"
#include "run_program.h"
#include "model_draw.h"
#include "scene.h"
#include "scene_draw.h"

namespace csgdemo::test {
namespace {

using SnapRun = orvane::test::ProgramRun;

// Joins CSGSNAP_PATH and the arguments with one space and runs the program; the tests read only
// the exit code and the captured output of the returned run.
SnapRun Snap(const std::string& args) { return orvane::test::RunProgram(std::string(CSGSNAP_PATH) + " " + args); }

TEST(Csgsnap, BadArgumentsGiveUsageAndFail) {
    // Starts with a space so it can be appended straight after a case's arguments; the file
    // never.png must never come into being.
    const std::string out = " --out " + ::testing::TempDir() + "never.png";
    // Arguments, and what the first line of the answer must say.
    const struct {
        // Argument text of the case, without --out; empty means no arguments at all.
        const char* args;
        // Text expected right after "csgsnap: " at the very start of the output.
        const char* says;
    } bad[] = {{"", "--out is required"},
               {"--size 800", "bad --size 800"},
               {"--size 0x600", "bad --size"},
               {"--size 80x-6", "bad --size"},
               {"--size axb", "bad --size"},
               {"--xrot ten", "bad number for --xrot"},
               {"--yrot 1e99", "bad number for --yrot"},
               {"--depth", "missing value after --depth"},
               {"--texture yes", "--texture takes on or off"},
               {"--color 1", "--color takes on or off"},
               {"--debug ON", "--debug takes on or off"},
               {"--frames 0", "bad --frames"},
               {"--frames -3", "bad --frames"},
               {"--frames 2.5", "bad --frames"},
               {"--assets", "missing value after --assets"},
               // Unknown options are named as such, wherever they stand.
               {"--bogus 1", "unknown option --bogus"},
               {"--bogus", "unknown option --bogus"},
               {"-o", "missing value after -o"},
               {"a.csg b.csg", "one input file only, not a.csg and b.csg"},
               {"--csg slow", "--csg takes exact, fast, robust or tree, not slow"},
               {"--bounds maybe", "--bounds takes on or off, not maybe"},
               {"--scene", "missing value after --scene"},
               {"--scene a.scene --texture off", "--texture is for the castle, not with --scene"},
               {"--color on --scene a.scene", "--color is for the castle, not with --scene"},
               {"--scene a.scene --assets .", "--assets is for the castle, not with --scene"},
               {"--shading flat", "--shading takes lit or normal, not flat"},
               {"--scene a.scene --camera 1,2,3,0,0,0", "--camera is for a .csg file given with --scene"},
               {"--shading normal", "--shading is for a .csg file given with --scene"}};
    for (const auto& c : bad) {
        // Labels every failure inside this iteration with the case's arguments.
        SCOPED_TRACE(c.args);
        // Each case also after --out, where a value can be missing and an
        // unknown option could be blamed on that instead.
        const std::string args = *c.args ? std::string(c.args) + out : std::string();
        // With --out first the case's option stands last. For the empty case both forms are empty,
        // so the program gets no --out and must answer "--out is required".
        const std::string argsLast = *c.args ? out + " " + c.args : std::string();
        // A "missing value" case is only missing its value when it stands last; followed by --out,
        // it would take "--out" as its value and the message would differ, so those cases run in
        // the second form only.
        const bool needsLast = std::string_view(c.says).starts_with("missing value");
        // Each case runs twice, once in each order, except the "missing value" ones, which run
        // once.
        for (const std::string& a : needsLast ? std::vector{argsLast} : std::vector{args, argsLast}) {
            const SnapRun r = Snap(a);
            // Exit code 2 marks a usage error, apart from the 1 that the later tests expect for
            // failures at run time.
            EXPECT_EQ(r.exitCode, 2);
            // rfind at position 0 is zero only when the output begins with the prefix.
            EXPECT_EQ(r.output.rfind(std::string("csgsnap: ") + c.says, 0), 0u) << r.output;
            EXPECT_NE(r.output.find("usage: csgsnap"), std::string::npos) << r.output;
            // No run, however refused, may create the output file.
            EXPECT_EQ(std::fopen((::testing::TempDir() + "never.png").c_str(), "rb"), nullptr);
        }
    }
}

// A folder that does not exist is a run-time failure, exit 1 rather than the usage code 2, and the
// message names the folder.
TEST(Csgsnap, MissingAssetsFolderFails) {
    const SnapRun r = Snap("--out " + ::testing::TempDir() + "x.png --assets /nonexistent/folder");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("/nonexistent/folder"), std::string::npos);
}

// An empty folder for the texture files, so that start-up shows itself by
// reporting the missing textures.
std::string EmptyAssetFolder() {
    const std::string dir = ::testing::TempDir() + "csgsnap_no_assets";
    // Emptied and made again on every call, so files left by an earlier run cannot be found as
    // textures.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Counts occurrences, overlapping ones included, since each search starts one past the last hit:
// "aa" in "aaa" counts 2.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Csgsnap, UnwritableOutputIsRefusedBeforeRendering) {
    const std::string assets = EmptyAssetFolder();
    const std::string dirAsFile = ::testing::TempDir() + "csgsnap_out_dir.png";
    // A directory, not a file, so opening it for writing fails.
    std::filesystem::create_directories(dirAsFile);
    for (const std::string& out : {std::string("/nonexistent/folder/x.png"), dirAsFile}) {
        SCOPED_TRACE(out);
        // The large size would make rendering costly; the refusal has to come before it, which the
        // missing "texture file" message below confirms.
        const SnapRun r = Snap("--out " + out + " --size 8192x8192 --assets " + assets);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.output.find("cannot write " + out + ":"), std::string::npos) << r.output;
        // Start-up (which loads the textures) never ran.
        EXPECT_EQ(r.output.find("texture file"), std::string::npos) << r.output;
    }
    // The writability check must not remove or replace the directory it refused.
    EXPECT_TRUE(std::filesystem::is_directory(dirAsFile));
}

TEST(Csgsnap, WritableCheckLeavesFilesAsTheyWere) {
    const std::string png = ::testing::TempDir() + "csgsnap_check.png";
    // Starts from no file, so the exists check below sees only what this run did.
    std::remove(png.c_str());
    // A failure after the check (the assets folder) leaves no empty file behind...
    EXPECT_EQ(Snap("--out " + png + " --assets /nonexistent/folder").exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(png));
    // ...and an existing file untouched.
    {
        // Seven bytes, "keep me", that the refused run must leave alone.
        FILE* f = std::fopen(png.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("keep me", f);
        std::fclose(f);
    }
    EXPECT_EQ(Snap("--out " + png + " --assets /nonexistent/folder").exitCode, 1);
    // Still 7 bytes: the check neither truncated nor rewrote the file.
    EXPECT_EQ(std::filesystem::file_size(png), 7u);
    std::remove(png.c_str());
}

// Missing textures do not fail the run (exit 0); each of the five listed names must appear exactly
// once in the output.
TEST(Csgsnap, EachMissingTextureIsReportedOnce) {
    const std::string assets = EmptyAssetFolder();
    const SnapRun r = Snap("--out " + ::testing::TempDir() + "untextured.png --size 64x48 --assets " + assets);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* f : {"stoneblocks.bmp", "pietre.bmp", "Floor04.bmp", "TILE_RED.bmp", "rock.tga"})
        EXPECT_EQ(Count(r.output, f), 1u) << f << " in:\n" << r.output;
}

// Reads a PNG through libpng's simplified API as tightly packed RGB. On any failure it returns an
// empty vector and leaves w and h unset, so callers that start them at 0 fail their size checks.
std::vector<uint8_t> ReadPng(const std::string& path, int* w, int* h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return {};
    // Asks for 3 bytes per pixel whatever the file stores; PNG_IMAGE_SIZE below depends on this
    // being set first.
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
    // Negative stride: bottom row first, as glReadPixels gives it.
    if (!png_image_finish_read(&img, nullptr, px.data(), -static_cast<png_int_32>(img.width * 3), nullptr)) return {};
    *w = static_cast<int>(img.width);
    *h = static_cast<int>(img.height);
    return px;
}

// Sets the in-process frame to 200x150, the --size these tests give csgsnap, so both pictures have
// the same number of bytes.
class SnapMatchesFrame : public DemoRun {
protected:
    int Width() const override { return 200; }
    int Height() const override { return 150; }
};

// The snapshot, taken with every state flag changed, must equal byte for byte the frame drawn
// in-process in the same state.
TEST_F(SnapMatchesFrame, SameStateSamePicture) {
    const std::string png = ::testing::TempDir() + "snap.png";
    std::remove(png.c_str());
    const SnapRun r = Snap("--out " + png + " --size 200x150 --xrot 12 --yrot -30 --depth 5 --texture off --color on " +
                       "--debug on --frames 3 --assets " + CSGDEMO_ASSET_DIR);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The last line is the median frame time.
    std::string last = r.output.substr(0, r.output.size() - 1);
    last = last.substr(last.rfind('\n') + 1);
    double ms = -1;
    // sscanf returns 1 only if the fixed text matched and the number was read.
    EXPECT_EQ(std::sscanf(last.c_str(), "frames: 3, median frame time: %lf ms", &ms), 1) << last;
    EXPECT_GT(ms, 0);

    int w = 0, h = 0;
    const std::vector<uint8_t> snap = ReadPng(png, &w, &h);
    ASSERT_EQ(w, 200);
    ASSERT_EQ(h, 150);

    // Each assignment mirrors one flag above: --xrot, --yrot, --depth, then --texture off, --color
    // on and --debug on.
    orvane::XROT = 12;
    orvane::YROT = -30;
    orvane::DEPTH = 5;
    ABILITATEXTURE = false;
    ABILITACOLORE = true;
    ABILITADEBUG = true;
    DEMOITERATION();
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 3);
    // Pack alignment 1 keeps rows free of padding, so the buffer has the PNG's layout: 200 * 150 *
    // 3 = 90000 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
    size_t differ = 0;
    // Counts differing bytes rather than stopping at the first; the size asserts above keep snap
    // at least as long as frame.
    for (size_t i = 0; i < frame.size(); ++i) differ += frame[i] != snap[i];
    EXPECT_EQ(differ, 0u);
    // And the state made a difference: the default state draws another picture.
    const std::string png2 = ::testing::TempDir() + "snap2.png";
    // No state flags here, so a match would show that the flags had no effect on the picture.
    ASSERT_EQ(Snap("--out " + png2 + " --size 200x150 --assets " + CSGDEMO_ASSET_DIR).exitCode, 0);
    const std::vector<uint8_t> plain = ReadPng(png2, &w, &h);
    EXPECT_NE(plain, snap);
    std::remove(png.c_str());
    std::remove(png2.c_str());
}

// Reads the current frame bottom row first, the same order ReadPng gives, so the two vectors
// compare directly.
std::vector<uint8_t> FrameRGB(int w, int h) {
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
    return frame;
}

// Every path on the castle: the picture is the frame drawn in-process on that path.
TEST_F(SnapMatchesFrame, EachCsgPathOnTheCastle) {
    using orvane::scene::CsgPath;
    // Three of the --csg choices; "tree" is not among them.
    for (const CsgPath path : {CsgPath::Exact, CsgPath::Fast, CsgPath::Robust}) {
        // The name serves both as the --csg value and as part of the file name.
        const std::string name = orvane::scene::CsgPathName(path);
        SCOPED_TRACE(name);
        const std::string png = ::testing::TempDir() + "snap_" + name + ".png";
        const SnapRun r = Snap("--out " + png + " --size 200x150 --yrot 40 --texture off --color on --csg " + name +
                                  " --assets " + CSGDEMO_ASSET_DIR);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        int w = 0, h = 0;
        const std::vector<uint8_t> snap = ReadPng(png, &w, &h);
        ASSERT_EQ(w, 200);
        orvane::YROT = 40;
        ABILITATEXTURE = false;
        ABILITACOLORE = true;
        // The path is set only for this draw and put back to Fast right after, as the scene test
        // below also does after its draw.
        orvane::scene::UseCsgPath(path);
        DEMOITERATION();
        orvane::scene::UseCsgPath(CsgPath::Fast);
        EXPECT_EQ(FrameRGB(w, h), snap);
        std::remove(png.c_str());
    }
}

// Writes text to a file in the temp folder and returns its path even if opening failed (a
// non-fatal EXPECT), so the run then reports the file itself. Also used for .csg files.
std::string WriteScene(const std::string& name, const char* text) {
    const std::string path = ::testing::TempDir() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
        std::fputs(text, f);
        std::fclose(f);
    }
    return path;
}

TEST(CsgsnapScene, AFileWithErrorsDrawsNothing) {
    const std::string bad = WriteScene("bad.scene", "A box 0 0 0 1 1 1\nB cylinder 0 0 0 1\nC cube 1\n");
    const std::string png = ::testing::TempDir() + "bad_scene.png";
    std::remove(png.c_str());
    SnapRun r = Snap("--scene " + bad + " --out " + png);
    EXPECT_EQ(r.exitCode, 1);
    // An exact match: one line per error with file and line number, then the summary, and nothing
    // else, such as usage text.
    EXPECT_EQ(r.output, bad + ":2: cylinder expects X Y Z0 Z1 R [N], got 4 values\n" + bad +
                            ":3: expected box, cylinder or cone after C, got \"cube\"\n" +
                            "csgsnap: nothing drawn from " + bad + "\n");
    EXPECT_FALSE(std::filesystem::exists(png));

    // An unreadable file takes the same exit code and also writes no picture.
    r = Snap("--scene /nonexistent/x.scene --out " + png);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("/nonexistent/x.scene: cannot read the file: No such file or directory"),
              std::string::npos)
        << r.output;
    EXPECT_FALSE(std::filesystem::exists(png));
}

// A scene's picture is the viewer's frame of it, drawn in-process in the same state.
TEST(CsgsnapScene, SameStateSamePicture) {
    const char* text =
        "A box -3 -2 0 3 2 1\n"
        "B cylinder -1.5 0 -1 2 0.7 24 color 0.2 0.6 1\n"
        "B box 0 -0.8 0.4 1.6 0.8 2\n"
        "C cone 0 4 0 3 1.5 0.5 color 0.3 0.3 1\n";
    const std::string file = WriteScene("same.scene", text);
    const std::string png = ::testing::TempDir() + "same_scene.png";
    // Every view flag is set away from its default, so the in-process draw below must repeat each
    // one.
    const SnapRun r = Snap("--scene " + file + " --out " + png +
                              " --size 240x160 --xrot 20 --yrot -50 --depth 2 --debug on --csg exact --frames 2");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // For a valid scene the frames line is the first thing written.
    EXPECT_EQ(r.output.rfind("frames: 2, median frame time: ", 0), 0u) << r.output;
    int w = 0, h = 0;
    const std::vector<uint8_t> snap = ReadPng(png, &w, &h);
    ASSERT_EQ(w, 240);
    ASSERT_EQ(h, 160);

    using namespace orvane;
    // A headless window of the snapshot's size, so the in-process frame has the same pixel count.
    platform::UseBackend(platform::BackendKind::Headless, w, h);
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    CREATEOGLWINDOW("in-process", w, h, 32, false);
    scene::SceneStartup();
    // Parses the same text as the file, under the file's base name.
    const scene::SceneParse parse = scene::ParseScene(text, "same.scene");
    ASSERT_TRUE(parse.ok());
    scene::ShowScene(parse.scene);
    XROT = 20;
    YROT = -50;
    DEPTH = 2;
    scene::UseCsgPath(scene::CsgPath::Exact);
    // 240.0 / 160 = 1.5, the aspect ratio of --size 240x160.
    scene::DrawSceneFrame(scene::ViewOfScene(parse.scene, 240.0 / 160), true);
    const std::vector<uint8_t> frame = FrameRGB(w, h);
    // Path and window are put back before comparing, so later tests start from the same state.
    scene::UseCsgPath(scene::CsgPath::Fast);
    DELETEOGLWINDOW();
    RESETWINDOWSTATE();
    EXPECT_EQ(frame, snap);
    // And the state made a difference: the defaults draw another picture.
    const std::string plain = ::testing::TempDir() + "same_scene_plain.png";
    ASSERT_EQ(Snap("--scene " + file + " --out " + plain + " --size 240x160").exitCode, 0);
    EXPECT_NE(ReadPng(plain, &w, &h), snap);
    std::remove(png.c_str());
    std::remove(plain.c_str());
}

// Without the solids' boxes the renderer draws the same picture, of the
// castle and of a scene, on the fast and the robust path, and with the debug
// outlines.
TEST(CsgsnapBounds, OffDrawsTheSamePicture) {
    // The box at 30 30 lies far from every A solid, and the C slab only touches A's bottom face at
    // z = 0.
    const std::string file = WriteScene("bounds.scene",
                                        "A box -3 -2 0 3 2 1\n"
                                        "A cylinder 4 0 0 2 1 20\n"
                                        "B box -1 -1 0.5 1 1 3\n"
                                        "B cylinder 4 0 1 3 0.5 16\n"
                                        "B box 30 30 0 31 31 1\n"
                                        "C box -6 -6 -0.5 8 6 0\n");
    const std::string castle = std::string(" --size 200x150 --xrot 10 --yrot 30 --assets ") + CSGDEMO_ASSET_DIR;
    const std::string scene = " --scene " + file + " --size 200x150 --yrot 25 --debug on";
    // Castle and scene, each on the default and on the robust path.
    for (const std::string& args : {castle, scene, castle + " --csg robust", scene + " --csg robust"}) {
        SCOPED_TRACE(args);
        // Index 0 is the default run, index 1 the run with --bounds off.
        std::vector<uint8_t> pictures[2];
        for (int off = 0; off < 2; ++off) {
            const std::string png = ::testing::TempDir() + "bounds_" + std::to_string(off) + ".png";
            const SnapRun r = Snap("--out " + png + args + (off ? " --bounds off" : ""));
            ASSERT_EQ(r.exitCode, 0) << r.output;
            int w = 0, h = 0;
            pictures[off] = ReadPng(png, &w, &h);
            EXPECT_EQ(w, 200);
            std::remove(png.c_str());
        }
        EXPECT_FALSE(pictures[0].empty());
        // EXPECT_TRUE on == reports only false rather than printing both pixel vectors.
        EXPECT_TRUE(pictures[0] == pictures[1]);
    }
}

// Where cuts are flush with the slab's faces the robust path, with boxes or
// without, draws another picture than the exact and fast paths (which agree).
TEST(CsgsnapScene, RobustPathDiffersWhereACutIsFlush) {
    // The cylinder spans z 0 to 1, exactly the box's height, and the second cutter ends at z 1,
    // flush with the top face.
    const std::string file = WriteScene("flush.scene",
                                        "A box -3 -2 0 3 2 1\n"
                                        "B cylinder -1.5 0 0 1 0.7 48 color 0.2 0.6 1\n"
                                        "B box 0 -0.8 0.4 1.6 0.8 1\n"
                                        "C box -4 -3 -0.2 4 3 0 color 0.5 0.5 0.45\n"
                                        "view 4 -6 5 0 0 0.3\n");
    // Every run reuses one file name and removes it after reading; a failed run gives an empty
    // vector.
    auto snap = [&](const std::string& args) {
        const std::string png = ::testing::TempDir() + "flush.png";
        const SnapRun r = Snap("--scene " + file + " --out " + png + " --size 240x180 " + args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        int w = 0, h = 0;
        std::vector<uint8_t> px = ReadPng(png, &w, &h);
        std::remove(png.c_str());
        return px;
    };
    const auto exact = snap("--csg exact"), fast = snap("--csg fast"), robust = snap("--csg robust");
    ASSERT_FALSE(exact.empty());
    EXPECT_TRUE(exact == fast);
    // Asserted first, so the byte loop below stays within robust as well.
    ASSERT_EQ(robust.size(), exact.size());
    size_t differ = 0;
    for (size_t i = 0; i < exact.size(); ++i) differ += exact[i] != robust[i];
    // At least 300 differing bytes (not pixels), enough to exclude a few stray pixels.
    EXPECT_GT(differ, 300u) << "the flush faces should be gone on the robust path";
    // Turning boxes off does not change the robust picture.
    EXPECT_TRUE(snap("--csg robust --bounds off") == robust);
}

}  // namespace
}  // namespace csgdemo::test

namespace csgdemo::test {
namespace {

// An OpenSCAD CSG file: errors stop it with their positions, unknown nodes
// are warned of and left out, a bad camera is refused.
TEST(CsgsnapModel, ErrorsWarningsAndCamera) {
    const std::string png = ::testing::TempDir() + "model.png";
    std::remove(png.c_str());
    const std::string bad = WriteScene("bad.csg", "difference() {\n  cube(size = [1, 2, 3]);\n  sphere(r = );\n}\n");
    SnapRun r = Snap("--scene " + bad + " --out " + png);
    EXPECT_EQ(r.exitCode, 1);
    // The error must open the output with file, line and column.
    EXPECT_EQ(r.output.rfind(bad + ":3:14: ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find("csgsnap: nothing drawn from " + bad + "\n"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(png));

    const std::string odd =
        WriteScene("odd.csg", "difference() {\n  cube(size = [4, 4, 4], center = true);\n  text(text = \"A\");\n"
                              "  sphere(r = 2.5, $fn = 24);\n}\n");
    r = Snap("--scene " + odd + " --out " + png + " --size 160x120");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find(odd + ":3: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("text"), std::string::npos) << r.output;
    EXPECT_TRUE(std::filesystem::exists(png));

    // Refused: three numbers only, six whose two points are the same, non-numbers, and seven
    // numbers. Each is a usage error, exit 2.
    for (const char* camera : {"1,2,3", "1,2,3,1,2,3", "a,b,c,d,e,f", "1,2,3,0,0,0,0"}) {
        r = Snap("--scene " + odd + " --out " + png + " --camera " + camera);
        EXPECT_EQ(r.exitCode, 2) << camera;
        EXPECT_EQ(r.output.rfind(std::string("csgsnap: bad --camera ") + camera, 0), 0u) << r.output;
        EXPECT_NE(r.output.find("usage: csgsnap"), std::string::npos) << r.output;
    }
    std::remove(png.c_str());
}

// --draw leaves shows what the tree cuts away: seen from above, the hole
// through the cube shows the background, the leaves the cutter's top.
TEST(CsgsnapModel, LeavesShowWhatIsCutAway) {
    const std::string file = WriteScene("leaves.csg",
                                        "difference() {\n  cube(size = [4, 4, 2], center = true);\n"
                                        "  cylinder(h = 4, r1 = 1, r2 = 1, center = true, $fn = 20);\n}\n");
    const std::string png = ::testing::TempDir() + "leaves.png";
    // Camera at 0,0,10 looking at the origin, straight down the cylinder's axis.
    const std::string common = " --out " + png + " --size 100x100 --shading normal --camera 0,0,10,0,0,0";
    auto centre = [&](const std::string& extra) {
        const SnapRun r = Snap("--scene " + file + common + extra);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        int w = 0, h = 0;
        const std::vector<uint8_t> rgb = ReadPng(png, &w, &h);
        EXPECT_EQ(w, 100);
        // Centre pixel offset: for 100x100, (50 * 100 + 50) * 3 = 15150.
        const size_t at = (size_t(h / 2) * size_t(w) + size_t(w / 2)) * 3;
        // Empty when the picture could not be read, so the comparisons below fail rather than read
        // out of range.
        return at + 2 < rgb.size() ? std::vector<int>{rgb[at], rgb[at + 1], rgb[at + 2]} : std::vector<int>{};
    };
    // With the default drawing and with exact, the hole shows the black background.
    EXPECT_EQ(centre(""), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(centre(" --draw exact"), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(centre(" --draw leaves"), (std::vector<int>{128, 128, 255}));  // a face looking up, +z

    // A --draw value that is neither exact nor leaves is a usage error.
    SnapRun r = Snap("--scene " + file + common + " --draw some");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.output.rfind("csgsnap: --draw takes exact or leaves, not some", 0), 0u) << r.output;
    // Without --scene the castle is drawn, and --draw is refused there.
    r = Snap("--out " + png + " --draw leaves");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.output.rfind("csgsnap: --draw is for a .csg file given with --scene", 0), 0u) << r.output;
    std::remove(png.c_str());
}

// The picture is the model's frame drawn in-process, normal shading and the
// camera as asked; another camera draws another picture.
TEST(CsgsnapModel, SameAsTheFrameDrawnInProcess) {
    // The third child is a cube moved by 1,1,1 through a translation matrix.
    const char* text =
        "difference() {\n  cube(size = [4, 4, 2], center = true);\n"
        "  cylinder(h = 4, r1 = 1, r2 = 1, center = true, $fn = 20);\n"
        "  multmatrix([[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1], [0, 0, 0, 1]]) { cube(size = 2, center = true); }\n}\n";
    const std::string file = WriteScene("same.csg", text);
    const std::string png = ::testing::TempDir() + "same_model.png";
    const SnapRun r =
        Snap("--scene " + file + " --out " + png + " --size 200x150 --shading normal --camera 6,-8,7,0,0,0");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    int w = 0, h = 0;
    const std::vector<uint8_t> snap = ReadPng(png, &w, &h);
    ASSERT_EQ(w, 200);
    ASSERT_EQ(h, 150);

    using namespace orvane;
    // Parse and build exactly as csgsnap must, before any window exists.
    const openscad::CsgFileParse parse = openscad::ParseCsgFile(text, "same.csg");
    ASSERT_TRUE(parse.ok());
    const openscad::ModelBuild build = openscad::BuildModel(parse.file, "same.csg");
    ASSERT_TRUE(build.ok());
    platform::UseBackend(platform::BackendKind::Headless, w, h);
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    CREATEOGLWINDOW("in-process", w, h, 32, false);
    openscad::ShowModel(build.model);
    DEBUGCSGOFF();  // as a new process has it (a test before may have left it on)
    openscad::ScadView view;
    // An unreadable camera text would make view.camera false, hence the assert.
    view.camera = openscad::ScadCameraFromText("6,-8,7,0,0,0");
    ASSERT_TRUE(view.camera);
    const openscad::ModelCamera camera = openscad::CameraLikeOpenScad(build.model, view);
    // The draw must report Drawn before its frame is worth comparing.
    ASSERT_EQ(openscad::DrawModelFrame(camera, openscad::Shading::Normal), CsgTreeStatus::Drawn);
    const std::vector<uint8_t> frame = FrameRGB(w, h);
    DELETEOGLWINDOW();
    RESETWINDOWSTATE();
    EXPECT_EQ(frame, snap);
    // The model shows: most of its pixels are neither black nor grey.
    int shown = 0;
    // Counts pixels with any channel nonzero, out of 200 * 150 = 30000.
    for (size_t i = 0; i + 2 < snap.size(); i += 3) shown += snap[i] || snap[i + 1] || snap[i + 2];
    EXPECT_GT(shown, 2000);
    const std::string other = ::testing::TempDir() + "same_model_other.png";
    // The same model without --camera must give a different picture.
    ASSERT_EQ(Snap("--scene " + file + " --out " + other + " --size 200x150 --shading normal").exitCode, 0);
    EXPECT_NE(ReadPng(other, &w, &h), snap);
    std::remove(png.c_str());
    std::remove(other.c_str());
}

}  // namespace
}  // namespace csgdemo::test
