// csgsnap's OpenSCAD command line, run as a program: each option in its
// forms, good values and bad, and pictures framed and coloured as
// `openscad --preview -o x.png` draws them for the same arguments (measured
// into fixtures/snap-frames.txt by make_fixtures.sh, so OpenSCAD itself is
// not needed here).
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

using SnapRun = orvane::test::ProgramRun;

SnapRun Snap(const std::string& args) { return orvane::test::RunProgram(std::string(CSGSNAP_PATH) + " " + args); }

std::string Fixture(const std::string& name) { return std::string(OPENSCAD_FIXTURES) + "/" + name; }
std::string Temp(const std::string& name) { return ::testing::TempDir() + name; }

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows from the top, as OpenSCAD's files have them
    const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

Picture ReadPng(const std::string& path) {
    Picture p;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return p;
    img.format = PNG_FORMAT_RGB;
    p.rgb.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, p.rgb.data(), 0, nullptr)) return Picture{};
    p.width = int(img.width);
    p.height = int(img.height);
    return p;
}

bool Near(const uint8_t* a, const int b[3], int by) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(a[k] - b[k]) > by) return false;
    return true;
}

// One line of snap-frames.txt: what OpenSCAD drew of a model for the arguments.
struct Frame {
    std::string model, args;
    bool empty = false;
    int box[4] = {}, width = 0, height = 0, background[3] = {};
    struct Colour {
        int rgb[3], count;
    };
    std::vector<Colour> colours;
};

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::vector<Frame> ReadFrames() {
    std::vector<Frame> frames;
    std::ifstream in(Fixture("snap-frames.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string part; std::getline(ss, part, '|');) f.push_back(Trim(part));
        if (f.size() == 5) f.emplace_back();  // no colour covers 2%
        if (f.size() != 6) {
            ADD_FAILURE() << "bad line: " << line;
            continue;
        }
        Frame fr;
        fr.model = f[0];
        fr.args = f[1];
        fr.empty = f[2] == "none";
        if (!fr.empty) std::sscanf(f[2].c_str(), "%d %d %d %d", &fr.box[0], &fr.box[1], &fr.box[2], &fr.box[3]);
        std::sscanf(f[3].c_str(), "%d %d", &fr.width, &fr.height);
        std::sscanf(f[4].c_str(), "%d,%d,%d", &fr.background[0], &fr.background[1], &fr.background[2]);
        std::stringstream cs(f[5]);
        for (std::string c; cs >> c;) {
            Frame::Colour colour{};
            if (std::sscanf(c.c_str(), "%d,%d,%d:%d", &colour.rgb[0], &colour.rgb[1], &colour.rgb[2], &colour.count) == 4)
                fr.colours.push_back(colour);
        }
        frames.push_back(fr);
    }
    return frames;
}

// For the same arguments, csgsnap's picture of the model's CSG file has
// OpenSCAD's size and background, the model's rectangle within two pixels
// of OpenSCAD's, and OpenSCAD's main colours: the default view, both camera
// forms, --viewall and --autocenter alone and together, both projections,
// pictures wide and tall, views straight down and up, every colour scheme.
TEST(CsgsnapCli, FramedAndColouredAsOpenScadsPreview) {
    const std::vector<Frame> frames = ReadFrames();
    ASSERT_GE(frames.size(), 5u) << "snap-frames.txt read badly";
    constexpr int kPixels = 2;
    const std::string png = Temp("csgsnap_cli_frame.png");
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.model + " " + f.args);
        std::remove(png.c_str());
        const SnapRun r = Snap(f.args + " " + Fixture(f.model + ".csg") + " -o " + png);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const Picture p = ReadPng(png);
        ASSERT_EQ(p.width, f.width);
        ASSERT_EQ(p.height, f.height);
        EXPECT_TRUE(Near(p.At(0, 0), f.background, 1))
            << int(p.At(0, 0)[0]) << "," << int(p.At(0, 0)[1]) << "," << int(p.At(0, 0)[2]);
        int box[4] = {p.width, p.height, -1, -1};
        std::vector<int> counts(f.colours.size(), 0);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint8_t* px = p.At(x, y);
                for (size_t c = 0; c < f.colours.size(); ++c) counts[c] += Near(px, f.colours[c].rgb, 2);
                if (Near(px, f.background, 1)) continue;
                box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
                box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
            }
        if (f.empty) {
            EXPECT_EQ(box[2], -1) << "OpenSCAD shows nothing";
        } else {
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(box[k], f.box[k], kPixels) << "side " << k;
        }
        // Each colour covers at least most of its part in OpenSCAD's picture
        // (the rest goes to pixels on the faces' edges).
        for (size_t c = 0; c < f.colours.size(); ++c)
            EXPECT_GE(counts[c], f.colours[c].count * 9 / 10)
                << "colour " << f.colours[c].rgb[0] << "," << f.colours[c].rgb[1] << "," << f.colours[c].rgb[2];
    }
    std::remove(png.c_str());
}

// Forms that are accepted: the picture written at its size, and where given,
// the same as another form's picture.
TEST(CsgsnapCli, GoodForms) {
    const std::string cube = Fixture("snap-cube.csg"), cut = Fixture("snap-cut.csg");
    const std::string out = Temp("csgsnap_cli_good.png"), other = Temp("csgsnap_cli_other.png");
    const struct {
        std::string args;  // OUT is the picture's name
        int width, height;
        std::string same;  // arguments drawing the same picture, if any
    } good[] = {
        {cube + " -o OUT", 512, 512, ""},
        {"-o OUT " + cube, 512, 512, cube + " -o OUT"},
        {"-oOUT " + cube, 512, 512, cube + " -o OUT"},
        {"--o=OUT " + cube, 512, 512, cube + " -o OUT"},
        {"--o OUT " + cube, 512, 512, cube + " -o OUT"},
        {"--out=OUT --scene " + cube, 512, 512, cube + " -o OUT"},
        {"--scene=" + cube + " --out OUT", 512, 512, cube + " -o OUT"},
        {cube + " -o OUT --imgsize=64,48", 64, 48, ""},
        {cube + " -o OUT --imgsize 64,48", 64, 48, cube + " -o OUT --imgsize=64,48"},
        {cube + " -o OUT --size 64x48", 64, 48, cube + " -o OUT --imgsize=64,48"},
        {cube + " -o OUT --preview", 512, 512, cube + " -o OUT"},
        {cube + " -o OUT --preview=throwntogether", 512, 512, cube + " -o OUT"},
        {cube + " -o OUT --render", 512, 512, cube + " -o OUT"},
        {cube + " -o OUT --render=cgal", 512, 512, cube + " -o OUT"},
        // With no camera OpenSCAD fits and centres the view already.
        {cube + " -o OUT --viewall --autocenter", 512, 512, cube + " -o OUT"},
        {cube + " -o OUT --projection=p", 512, 512, cube + " -o OUT"},
        {cube + " -o OUT --projection perspective", 512, 512, cube + " -o OUT"},
        {cube + " -o OUT --projection=ortho", 512, 512, cube + " -o OUT --projection=o"},
        {cube + " -o OUT --projection orthogonal", 512, 512, cube + " -o OUT --projection=o"},
        {cube + " -o OUT --camera 0,0,0,55,0,25,140", 512, 512, cube + " -o OUT --camera=0,0,0,55,0,25,140"},
        {cube + " -o OUT --camera=30,-40,20,1,2,3", 512, 512, ""},
        {cut + " -o OUT --colorscheme 'Tomorrow Night'", 512, 512, cut + " -o OUT '--colorscheme=Tomorrow Night'"},
        {cut + " -o OUT --colorscheme=Cornfield", 512, 512, cut + " -o OUT"},
        {cut + " -o OUT --shading normal --draw leaves --frames 2", 512, 512, ""},
    };
    const auto withOut = [](std::string args, const std::string& name) {
        for (size_t at; (at = args.find("OUT")) != std::string::npos;) args.replace(at, 3, name);
        return args;
    };
    for (const auto& g : good) {
        SCOPED_TRACE(g.args);
        std::remove(out.c_str());
        const SnapRun r = Snap(withOut(g.args, out));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const Picture p = ReadPng(out);
        EXPECT_EQ(p.width, g.width);
        EXPECT_EQ(p.height, g.height);
        if (g.same.empty()) continue;
        ASSERT_EQ(Snap(withOut(g.same, other)).exitCode, 0);
        EXPECT_TRUE(ReadPng(other).rgb == p.rgb) << "unlike " << g.same;
    }
    // Upper-case .PNG is a PNG name too.
    const std::string upper = Temp("csgsnap_cli_upper.PNG");
    EXPECT_EQ(Snap(cube + " -o " + upper + " --imgsize=8,8").exitCode, 0);
    EXPECT_EQ(ReadPng(upper).width, 8);
    for (const std::string& f : {out, other, upper}) std::remove(f.c_str());
}

// Bad values and forms: refused with the reason and the usage, exit code 2,
// and no file written.
TEST(CsgsnapCli, BadFormsAreRefused) {
    const std::string cube = Fixture("snap-cube.csg");
    const std::string out = Temp("csgsnap_cli_never.png");
    const struct {
        std::string args;
        std::string says;
        std::string notWritten;  // besides the picture
    } bad[] = {
        {cube + " -o OUT --imgsize=100", "bad --imgsize 100 (want W,H)", ""},
        {cube + " -o OUT --imgsize=0,10", "bad --imgsize 0,10 (want W,H, 1 to 8192 each)", ""},
        {cube + " -o OUT --imgsize=-5,10", "bad --imgsize -5,10", ""},
        {cube + " -o OUT --imgsize 64x48", "bad --imgsize 64x48 (want W,H)", ""},
        {cube + " -o OUT --imgsize", "missing value after --imgsize", ""},
        {cube + " -o OUT --camera=1,2,3", "bad --camera 1,2,3 (want", ""},
        {cube + " -o OUT --camera=1,2,3,4,5,6,7,8", "bad --camera 1,2,3,4,5,6,7,8", ""},
        {cube + " -o OUT --camera=a,2,3,4,5,6", "bad --camera a,2,3,4,5,6", ""},
        {cube + " -o OUT --camera=1,2,3,1,2,3", "bad --camera 1,2,3,1,2,3", ""},
        {cube + " -o OUT --camera=0,0,0,55,0,25,0", "bad --camera 0,0,0,55,0,25,0", ""},
        {cube + " -o OUT --camera=0,0,0,55,0,25,-5", "bad --camera 0,0,0,55,0,25,-5", ""},
        {cube + " -o OUT --camera=0,0,0,55,0,25,", "bad --camera 0,0,0,55,0,25,", ""},
        {cube + " -o OUT --projection=x", "--projection takes o, ortho, orthogonal, p or perspective, not x", ""},
        {cube + " -o OUT --projection orth", "--projection takes o, ortho, orthogonal, p or perspective, not orth", ""},
        {cube + " -o OUT --projection=", "--projection takes o, ortho, orthogonal, p or perspective, not ", ""},
        {cube + " -o OUT --colorscheme=cornfield", "--colorscheme takes one of Cornfield, Metallic, Sunset", ""},
        {cube + " -o OUT --colorscheme Tomorrow Night", "one input file only", ""},
        {cube + " -o OUT --viewall=1", "--viewall takes no value", ""},
        {cube + " -o OUT --autocenter=yes", "--autocenter takes no value", ""},
        {cube + " -o OUT --preview=", "--preview= needs a value after the equal sign", ""},
        {cube + " -o OUT --bogus", "unknown option --bogus", ""},
        {cube + " -o " + Temp("csgsnap_cli.stl"), "the picture is written as PNG: ", Temp("csgsnap_cli.stl")},
        {cube + " --out " + Temp("csgsnap_cli.stl"), "the picture is written as PNG: ", Temp("csgsnap_cli.stl")},
        {cube + " -o " + Temp("csgsnap_cli_png"), "the picture is written as PNG: ", Temp("csgsnap_cli_png")},
        {cube + " -o", "missing value after -o", ""},
        {cube, "--out is required (or -o FILE.png)", ""},
        {cube + " " + cube + " -o OUT", "one input file only", ""},
        {"--scene " + cube + " " + cube + " -o OUT", "one input file only", ""},
        {Fixture("snap-cube.scad") + " -o OUT", "csgsnap reads OpenSCAD's CSG files, not ", ""},
        // The castle and scene files have cameras of their own.
        {"-o OUT --viewall", "--viewall is for a .csg file", ""},
        {"-o OUT --camera=0,0,0,55,0,25,140", "--camera is for a .csg file", ""},
        {"a.scene -o OUT --colorscheme=Nature", "--colorscheme is for a .csg file", ""},
        {"a.scene -o OUT --projection=o", "--projection is for a .csg file", ""},
        {"a.scene -o OUT --render", "--render is for a .csg file", ""},
    };
    for (const auto& b : bad) {
        std::string args = b.args;
        for (size_t at; (at = args.find("OUT")) != std::string::npos;) args.replace(at, 3, out);
        SCOPED_TRACE(args);
        std::remove(out.c_str());
        const SnapRun r = Snap(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.output.rfind("csgsnap: " + b.says, 0), 0u) << r.output;
        EXPECT_NE(r.output.find("usage: csgsnap"), std::string::npos) << r.output;
        EXPECT_FALSE(std::filesystem::exists(out));
        if (!b.notWritten.empty()) {
            EXPECT_FALSE(std::filesystem::exists(b.notWritten));
        }
    }
}

// Colour schemes paint what is kept and what is cut away; Monotone paints
// both alike; normal shading keeps its black background whatever the scheme.
TEST(CsgsnapCli, SchemesPaintKeptAndCutFaces) {
    const std::string cut = Fixture("snap-cut.csg"), png = Temp("csgsnap_cli_scheme.png");
    const auto colours = [&](const std::string& args) {
        EXPECT_EQ(Snap(cut + " -o " + png + " --imgsize=96,96 " + args).exitCode, 0);
        const Picture p = ReadPng(png);
        std::vector<uint32_t> all;
        for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
            all.push_back(uint32_t(p.rgb[i]) << 16 | uint32_t(p.rgb[i + 1]) << 8 | p.rgb[i + 2]);
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        return all;
    };
    const std::vector<uint32_t> cornfield = colours(""), monotone = colours("--colorscheme=Monotone");
    // A kept and a cut face of the same slope: the top of the walls and the floor of the cut.
    EXPECT_TRUE(std::binary_search(cornfield.begin(), cornfield.end(), 0xfad82cu)) << "kept, facing up";
    EXPECT_TRUE(std::binary_search(cornfield.begin(), cornfield.end(), 0x9ecc51u)) << "cut, facing up";
    EXPECT_TRUE(std::binary_search(monotone.begin(), monotone.end(), 0xfad82cu));
    EXPECT_FALSE(std::binary_search(monotone.begin(), monotone.end(), 0x9ecc51u));
    EXPECT_EQ(colours("--shading normal --colorscheme=Nature").front(), 0u) << "black background";
    std::remove(png.c_str());
}

}  // namespace
