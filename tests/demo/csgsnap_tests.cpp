// csgsnap, run as a program: bad arguments are refused with the usage text,
// and a picture it writes equals the frame the demo's own code draws in the
// same state.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "demo/app.h"
#include "demo/frame.h"
#include "demo_run.h"
#include "orvane/Orvane.h"

namespace csgdemo::test {
namespace {

struct SnapResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error
};

SnapResult Snap(const std::string& args) {
    SnapResult r;
    const std::string cmd = std::string("timeout 120 ") + CSGSNAP_PATH + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r.output += buf;
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(Csgsnap, BadArgumentsGiveUsageAndFail) {
    const std::string out = " --out " + ::testing::TempDir() + "never.png";
    // Arguments, and what the first line of the answer must say.
    const struct {
        const char* args;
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
               {"-o", "unknown option -o"},
               {"castle.png", "unknown option castle.png"}};
    for (const auto& c : bad) {
        SCOPED_TRACE(c.args);
        // Each case also after --out, where a value can be missing and an
        // unknown option could be blamed on that instead.
        const std::string args = *c.args ? std::string(c.args) + out : std::string();
        const std::string argsLast = *c.args ? out + " " + c.args : std::string();
        const bool needsLast = std::string_view(c.says).starts_with("missing value");
        for (const std::string& a : needsLast ? std::vector{argsLast} : std::vector{args, argsLast}) {
            const SnapResult r = Snap(a);
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_EQ(r.output.rfind(std::string("csgsnap: ") + c.says, 0), 0u) << r.output;
            EXPECT_NE(r.output.find("usage: csgsnap"), std::string::npos) << r.output;
            EXPECT_EQ(std::fopen((::testing::TempDir() + "never.png").c_str(), "rb"), nullptr);
        }
    }
}

TEST(Csgsnap, MissingAssetsFolderFails) {
    const SnapResult r = Snap("--out " + ::testing::TempDir() + "x.png --assets /nonexistent/folder");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("/nonexistent/folder"), std::string::npos);
}

// An empty folder for the texture files, so that start-up shows itself by
// reporting the missing textures.
std::string EmptyAssetFolder() {
    const std::string dir = ::testing::TempDir() + "csgsnap_no_assets";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Csgsnap, UnwritableOutputIsRefusedBeforeRendering) {
    const std::string assets = EmptyAssetFolder();
    const std::string dirAsFile = ::testing::TempDir() + "csgsnap_out_dir";
    std::filesystem::create_directories(dirAsFile);
    for (const std::string& out : {std::string("/nonexistent/folder/x.png"), dirAsFile}) {
        SCOPED_TRACE(out);
        const SnapResult r = Snap("--out " + out + " --size 8192x8192 --assets " + assets);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.output.find("cannot write " + out + ":"), std::string::npos) << r.output;
        // Start-up (which loads the textures) never ran.
        EXPECT_EQ(r.output.find("texture file"), std::string::npos) << r.output;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dirAsFile));
}

TEST(Csgsnap, WritableCheckLeavesFilesAsTheyWere) {
    const std::string png = ::testing::TempDir() + "csgsnap_check.png";
    std::remove(png.c_str());
    // A failure after the check (the assets folder) leaves no empty file behind...
    EXPECT_EQ(Snap("--out " + png + " --assets /nonexistent/folder").exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(png));
    // ...and an existing file untouched.
    {
        FILE* f = std::fopen(png.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("keep me", f);
        std::fclose(f);
    }
    EXPECT_EQ(Snap("--out " + png + " --assets /nonexistent/folder").exitCode, 1);
    EXPECT_EQ(std::filesystem::file_size(png), 7u);
    std::remove(png.c_str());
}

TEST(Csgsnap, EachMissingTextureIsReportedOnce) {
    const std::string assets = EmptyAssetFolder();
    const SnapResult r = Snap("--out " + ::testing::TempDir() + "untextured.png --size 64x48 --assets " + assets);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* f : {"stoneblocks.bmp", "pietre.bmp", "Floor04.bmp", "TILE_RED.bmp", "rock.tga"})
        EXPECT_EQ(Count(r.output, f), 1u) << f << " in:\n" << r.output;
}

std::vector<uint8_t> ReadPng(const std::string& path, int* w, int* h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return {};
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
    // Negative stride: bottom row first, as glReadPixels gives it.
    if (!png_image_finish_read(&img, nullptr, px.data(), -static_cast<png_int_32>(img.width * 3), nullptr)) return {};
    *w = static_cast<int>(img.width);
    *h = static_cast<int>(img.height);
    return px;
}

class SnapMatchesFrame : public DemoRun {
protected:
    int Width() const override { return 200; }
    int Height() const override { return 150; }
};

TEST_F(SnapMatchesFrame, SameStateSamePicture) {
    const std::string png = ::testing::TempDir() + "snap.png";
    std::remove(png.c_str());
    const SnapResult r = Snap("--out " + png + " --size 200x150 --xrot 12 --yrot -30 --depth 5 --texture off --color on " +
                       "--debug on --frames 3 --assets " + CSGDEMO_ASSET_DIR);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The last line is the median frame time.
    std::string last = r.output.substr(0, r.output.size() - 1);
    last = last.substr(last.rfind('\n') + 1);
    double ms = -1;
    EXPECT_EQ(std::sscanf(last.c_str(), "frames: 3, median frame time: %lf ms", &ms), 1) << last;
    EXPECT_GT(ms, 0);

    int w = 0, h = 0;
    const std::vector<uint8_t> snap = ReadPng(png, &w, &h);
    ASSERT_EQ(w, 200);
    ASSERT_EQ(h, 150);

    orvane::XROT = 12;
    orvane::YROT = -30;
    orvane::DEPTH = 5;
    ABILITATEXTURE = false;
    ABILITACOLORE = true;
    ABILITADEBUG = true;
    DEMOITERATION();
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
    size_t differ = 0;
    for (size_t i = 0; i < frame.size(); ++i) differ += frame[i] != snap[i];
    EXPECT_EQ(differ, 0u);
    // And the state made a difference: the default state draws another picture.
    const std::string png2 = ::testing::TempDir() + "snap2.png";
    ASSERT_EQ(Snap("--out " + png2 + " --size 200x150 --assets " + CSGDEMO_ASSET_DIR).exitCode, 0);
    const std::vector<uint8_t> plain = ReadPng(png2, &w, &h);
    EXPECT_NE(plain, snap);
    std::remove(png.c_str());
    std::remove(png2.c_str());
}

}  // namespace
}  // namespace csgdemo::test
