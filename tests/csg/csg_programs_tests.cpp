// Programs kept on disk as the driver's binaries: a later Link of the same
// source loads the binary instead of compiling; a damaged or foreign file is
// never loaded, the program is compiled and the file written anew; with the
// keeping off, or nowhere to write, Link still gives a working program.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gl_context.h"
#include "orvane/csg/csg_gl.h"
#include "temp_folder.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

constexpr int kSize = 16;

// putenv keeps the pointer, so each value lives on.
void SetCacheSetting(const std::string& value) {
    static std::vector<std::unique_ptr<std::string>> kept;
    kept.push_back(std::make_unique<std::string>("ORVANE_PROGRAM_CACHE=" + value));
    putenv(kept.back()->data());
}

// A source of this run's own, so that no other process's file is found.
std::string Source(float red) {
    static const std::string token = std::to_string(std::random_device{}());
    return "#version 430 compatibility\n// run " + token + "\nout vec4 colour;\nvoid main() { colour = vec4(" +
           std::to_string(red) + ", 0.5, 0.75, 1.0); }\n";
}

// The colour the program draws over the viewport, as bytes.
std::vector<uint8_t> Drawn(const test::HeadlessGL& gl, GLuint program) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    csggl::Gl43().UseProgram(program);
    csggl::ViewportQuad(0);
    csggl::Gl43().UseProgram(0);
    const std::vector<uint8_t> rgba = gl.ReadRGBA();
    const size_t centre = (size_t(kSize / 2) * kSize + kSize / 2) * 4;
    return {rgba[centre], rgba[centre + 1], rgba[centre + 2]};
}

std::vector<fs::path> Files(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path());
    return out;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `s` with the bits of byte `i` flipped.
std::string Flip(std::string s, size_t i, char bits) {
    const char c = static_cast<char>(s.at(i) ^ bits);
    return s.replace(i, 1, 1, c);
}

void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

class ProgramCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        GLint formats = 0;
        glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
        if (!csggl::Gl43().usable || formats <= 0) GTEST_SKIP() << "the driver keeps no program binaries";
        dir_ = test::MakeTempFolder("orvane-programs-");
        SetCacheSetting(dir_.string());
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    GLuint Link(const std::string& source) {
        std::string log;
        const GLuint p = csggl::Link(GL_FRAGMENT_SHADER, source, log);
        EXPECT_NE(p, 0u) << log;
        return p;
    }

    test::HeadlessGL gl_{kSize, kSize};
    fs::path dir_;
};

const std::vector<uint8_t> kExpected = {64, 128, 191};

TEST_F(ProgramCacheTest, SecondLinkLoadsTheKeptBinary) {
    const std::string source = Source(0.25f);
    const csggl::ProgramCacheCounts before = csggl::ProgramCache();
    const GLuint first = Link(source);
    EXPECT_EQ(csggl::ProgramCache().compiled, before.compiled + 1);
    EXPECT_EQ(csggl::ProgramCache().stored, before.stored + 1);
    ASSERT_EQ(Files(dir_).size(), 1u) << "one file, no leftover part";
    EXPECT_EQ(Drawn(gl_, first), kExpected);

    const GLuint second = Link(source);
    EXPECT_EQ(csggl::ProgramCache().loaded, before.loaded + 1);
    EXPECT_EQ(csggl::ProgramCache().compiled, before.compiled + 1) << "not compiled again";
    EXPECT_EQ(Drawn(gl_, second), kExpected);

    // Another source is another program, not the kept one.
    const GLuint other = Link(Source(1.0f));
    EXPECT_EQ(csggl::ProgramCache().compiled, before.compiled + 2);
    EXPECT_EQ(Drawn(gl_, other), (std::vector<uint8_t>{255, 128, 191}));
}

TEST_F(ProgramCacheTest, DamagedOrForeignFilesAreNeverLoaded) {
    // The file: a 40-byte header (magic, kind, format, then the lengths of
    // the driver's identity, the source and the binary), those three, in turn.
    const std::string source = Source(0.25f);
    Link(source);
    ASSERT_EQ(Files(dir_).size(), 1u);
    const fs::path file = Files(dir_)[0];
    const std::string good = ReadAll(file);
    ASSERT_GT(good.size(), 40 + source.size());
    const size_t at = good.find(source);
    ASSERT_NE(at, std::string::npos);

    const std::vector<std::pair<const char*, std::function<std::string(std::string)>>> damage = {
        {"empty", [](std::string) { return std::string(); }},
        {"header only", [](std::string s) { return s.substr(0, 40); }},
        {"cut short", [](std::string s) { return s.substr(0, s.size() - 1); }},
        {"a byte too many", [](std::string s) { return s + '\0'; }},
        {"binary byte changed", [](std::string s) { return Flip(s, s.size() - 5, 0x5A); }},
        {"another source of the same length", [at](std::string s) { return Flip(s, at + 28, 1); }},
        {"binary length huge", [](std::string s) { return s.replace(24, 4, 4, '\xFF'); }},
        {"identity length off", [](std::string s) { return Flip(s, 16, 1); }},
        {"magic", [](std::string s) { return Flip(s, 0, 0x40); }},
    };
    for (const auto& [what, change] : damage) {
        SCOPED_TRACE(what);
        WriteAll(file, change(good));
        const csggl::ProgramCacheCounts before = csggl::ProgramCache();
        const GLuint p = Link(source);
        EXPECT_EQ(csggl::ProgramCache().refused, before.refused + 1);
        EXPECT_EQ(csggl::ProgramCache().loaded, before.loaded);
        EXPECT_EQ(csggl::ProgramCache().stored, before.stored + 1) << "written anew";
        EXPECT_EQ(Drawn(gl_, p), kExpected);
        // And the file written anew loads.
        Link(source);
        EXPECT_EQ(csggl::ProgramCache().loaded, before.loaded + 1);
    }
}

TEST_F(ProgramCacheTest, KeepsAtMostAThousandFilesDroppingTheLeastRecentlyUsed) {
    // 1 100 files of older programs, the first 100 the oldest; one of those
    // is then loaded again, which makes it the most recently used.
    const std::string source = Source(0.25f);
    Link(source);
    const fs::path used = Files(dir_)[0];
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(used, now - std::chrono::hours(200));
    for (int i = 0; i < 1100; ++i) {
        const fs::path p = dir_ / ("old" + std::to_string(i) + ".bin");
        WriteAll(p, "x");
        fs::last_write_time(p, now - std::chrono::hours(i < 100 ? 100 : 50) + std::chrono::seconds(i));
    }
    Link(source);  // loaded: used now
    Link(Source(1.0f));  // compiled and written: the folder is pruned
    const std::vector<fs::path> left = Files(dir_);
    EXPECT_EQ(left.size(), 768u);
    EXPECT_TRUE(fs::exists(used)) << "loaded a moment ago";
    EXPECT_FALSE(fs::exists(dir_ / "old0.bin"));
    EXPECT_FALSE(fs::exists(dir_ / "old99.bin"));
    EXPECT_TRUE(fs::exists(dir_ / "old1099.bin"));
}

TEST_F(ProgramCacheTest, OffOrUnwritableStillLinks) {
    for (const bool off : {true, false}) {
        SCOPED_TRACE(off ? "off" : "unwritable");
        if (off) {
            SetCacheSetting("off");
            EXPECT_EQ(csggl::ProgramCacheDirectory(), "");
        } else {
            // A folder under a plain file cannot be made.
            WriteAll(dir_ / "plain", "x");
            SetCacheSetting((dir_ / "plain" / "programs").string());
        }
        const csggl::ProgramCacheCounts before = csggl::ProgramCache();
        const std::string source = Source(0.25f);
        EXPECT_EQ(Drawn(gl_, Link(source)), kExpected);
        EXPECT_EQ(Drawn(gl_, Link(source)), kExpected);
        EXPECT_EQ(csggl::ProgramCache().compiled, before.compiled + 2);
        EXPECT_EQ(csggl::ProgramCache().stored, before.stored);
        EXPECT_EQ(csggl::ProgramCache().refused, before.refused);
    }
    EXPECT_EQ(Files(dir_).size(), 1u) << "only the plain file";
}

}  // namespace
