// csgsnap, run as a program: bad arguments are refused with the usage text,
// and a picture it writes equals the frame the demo's own code draws in the
// same state.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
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
    const char* bad[] = {"",  // no --out
                         "--size 800" ,        "--size 0x600",       "--size 80x-6",   "--size axb",
                         "--xrot ten",         "--yrot 1e99",        "--depth",        "--texture yes",
                         "--color 1",          "--debug ON",         "--frames 0",     "--frames -3",
                         "--frames 2.5",       "--bogus 1",          "--assets"};
    for (const char* args : bad) {
        SCOPED_TRACE(args);
        const SnapResult r = Snap(*args ? std::string(args) + out : std::string());
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.output.find("usage: csgsnap"), std::string::npos) << r.output;
        EXPECT_EQ(std::fopen((::testing::TempDir() + "never.png").c_str(), "rb"), nullptr);
    }
}

TEST(Csgsnap, MissingAssetsFolderFails) {
    const SnapResult r = Snap("--out " + ::testing::TempDir() + "x.png --assets /nonexistent/folder");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("/nonexistent/folder"), std::string::npos);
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
