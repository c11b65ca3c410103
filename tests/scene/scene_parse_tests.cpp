// Scene files: what good lines give, and what bad lines are answered with.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "scene.h"

namespace orvane::scene {
namespace {

struct Good {
    const char* text;
    Solid want;
};

// Builds the expected box with lo and hi stored exactly as passed, so callers give the smaller
// value of each axis first; the round-shape fields keep their Solid defaults, which ExpectSame
// also compares.
Solid Box(Role role, float x0, float y0, float z0, float x1, float y1, float z1, float r, float g, float b) {
    Solid s;
    s.role = role;
    s.shape = Shape::Box;
    s.lo[0] = x0, s.lo[1] = y0, s.lo[2] = z0;
    s.hi[0] = x1, s.hi[1] = y1, s.hi[2] = z1;
    s.color[0] = r, s.color[1] = g, s.color[2] = b;
    return s;
}

// Builds an expected cylinder or cone; the box corners keep their Solid defaults. Heights and
// radii are passed in the order the parser must store them, with z0 below z1.
Solid Round(Role role, Shape shape, float x, float y, float z0, float z1, float r0, float r1, int n, float r, float g,
            float b) {
    Solid s;
    s.role = role;
    s.shape = shape;
    s.x = x, s.y = y, s.z0 = z0, s.z1 = z1, s.r0 = r0, s.r1 = r1, s.segments = n;
    s.color[0] = r, s.color[1] = g, s.color[2] = b;
    return s;
}

// Compares every field, including those the shape does not use, so a parser that writes stray
// values into the other shape's fields also fails.
void ExpectSame(const Solid& got, const Solid& want) {
    EXPECT_EQ(got.role, want.role);
    EXPECT_EQ(got.shape, want.shape);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(got.lo[k], want.lo[k]) << k;
        EXPECT_EQ(got.hi[k], want.hi[k]) << k;
        EXPECT_EQ(got.color[k], want.color[k]) << k;
    }
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z0, want.z0);
    EXPECT_EQ(got.z1, want.z1);
    EXPECT_EQ(got.r0, want.r0);
    EXPECT_EQ(got.r1, want.r1);
    EXPECT_EQ(got.segments, want.segments);
}

TEST(SceneParse, GoodLines) {
    // With no color clause, A solids come out 1 0 0, B solids 1 0.5 0.25 and C solids 0.5 0.5 0; a
    // cylinder or cone without N gets 32 segments.
    const auto K = Role::Kept, B = Role::CutAway, C = Role::Added;
    // In the second row, corners 4 -2 3 and -1 2.5 -3 are sorted per axis into lo -1 -2 -3 and hi
    // 4 2.5 3. In the seventh, Z0 4 with R0 1 and Z1 1 with R1 2 swap as pairs, giving z0 1, z1 4,
    // r0 2, r1 1.
    const Good good[] = {
        {"A box 0 0 0 1 2 3", Box(K, 0, 0, 0, 1, 2, 3, 1, 0, 0)},
        // Corners in any order; tabs, signs, exponents, a comment, CRLF.
        {"B\tbox  4 -2 +3e0  -1 2.5 -3 # the cut\r", Box(B, -1, -2, -3, 4, 2.5f, 3, 1, 0.5f, 0.25f)},
        {"C box 0 0 0 1 1 1 color 0 1 0.5", Box(C, 0, 0, 0, 1, 1, 1, 0, 1, 0.5f)},
        {"A cylinder 1 2 0 5 0.5", Round(K, Shape::Cylinder, 1, 2, 0, 5, 0.5f, 0.5f, 32, 1, 0, 0)},
        {"B cylinder 1 2 5 0 0.5 12 color 1 1 1", Round(B, Shape::Cylinder, 1, 2, 0, 5, 0.5f, 0.5f, 12, 1, 1, 1)},
        {"A cone 0 0 0 4 3 0", Round(K, Shape::Cone, 0, 0, 0, 4, 3, 0, 32, 1, 0, 0)},
        // Heights given top first: the radii go with their heights.
        {"C cone 0 0 4 1 1 2 3", Round(C, Shape::Cone, 0, 0, 1, 4, 2, 1, 3, 0.5f, 0.5f, 0)},
        {"A cone 0 0 0 1 0 2 1024 color 0 0 1", Round(K, Shape::Cone, 0, 0, 0, 1, 0, 2, 1024, 0, 0, 1)},
    };
    for (const Good& g : good) {
        SCOPED_TRACE(g.text);
        // The file name only labels error messages; nothing is read from disk.
        const SceneParse p = ParseScene(g.text, "t.scene");
        ASSERT_TRUE(p.ok()) << p.errors[0];
        ASSERT_EQ(p.scene.solids.size(), 1u);
        ExpectSame(p.scene.solids[0], g.want);
        EXPECT_EQ(p.scene.solids[0].line, 1);
        EXPECT_FALSE(p.scene.hasView);
    }
}

TEST(SceneParse, AWholeFileKeepsOrderLinesAndView) {
    const char* text =
        "# a table\n"
        "\n"
        "A box -2 -1 0 2 1 1\n"
        "   \t\n"
        "B cylinder 0 0 0 1 0.3   # flush with the top\n"
        "view 5 -6 4 0 0 0.5\n"
        "C box -5 -5 -0.1 5 5 0";  // no newline at the end
    const SceneParse p = ParseScene(text, "table.scene");
    ASSERT_TRUE(p.ok()) << p.errors[0];
    ASSERT_EQ(p.scene.solids.size(), 3u);
    EXPECT_EQ(p.scene.solids[0].line, 3);
    EXPECT_EQ(p.scene.solids[1].line, 5);
    // The trailing # comment after the cylinder's R is not counted as a sixth value.
    EXPECT_EQ(p.scene.solids[1].role, Role::CutAway);
    EXPECT_EQ(p.scene.solids[2].line, 7);
    EXPECT_EQ(p.scene.solids[2].role, Role::Added);
    ASSERT_TRUE(p.scene.hasView);
    EXPECT_EQ(p.scene.viewLine, 6);
    EXPECT_EQ(p.scene.eye[0], 5);
    EXPECT_EQ(p.scene.eye[1], -6);
    EXPECT_EQ(p.scene.eye[2], 4);
    EXPECT_EQ(p.scene.centre[2], 0.5f);
    // Comments and blank lines only: a valid scene with nothing in it.
    const SceneParse empty = ParseScene("# nothing\n\n   \n", "e.scene");
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.scene.solids.empty());
}

// message is compared whole, FILE:LINE: prefix included, so any change of wording in the parser
// must be made here too.
struct Bad {
    const char* text;
    const char* message;  // the whole answer for that line
};

TEST(SceneParse, BadLinesAreNamedWithWhatWasExpected) {
    // The value counts include every token after the keyword that is not a color clause: a stray
    // word such as blue counts as a value, and on a view line color is not recognised, so 6 + 4 =
    // 10. NaN, infinities and huge values are out-of-range numbers, not non-numbers; a zero radius
    // is a volume error, a negative one a range error.
    const Bad bad[] = {
        {"D box 0 0 0 1 1 1", "s.scene:1: expected A, B, C or view, got \"D\""},
        {"a box 0 0 0 1 1 1", "s.scene:1: expected A, B, C or view, got \"a\""},
        {"A", "s.scene:1: expected a shape after A: box, cylinder or cone"},
        {"B sphere 0 0 0 1", "s.scene:1: expected box, cylinder or cone after B, got \"sphere\""},
        {"A box 0 0 0 1 1", "s.scene:1: box expects X0 Y0 Z0 X1 Y1 Z1, got 5 values"},
        {"A box 0 0 0 1 1 1 1", "s.scene:1: box expects X0 Y0 Z0 X1 Y1 Z1, got 7 values"},
        {"A box 0 0 0 1 1 1 blue", "s.scene:1: box expects X0 Y0 Z0 X1 Y1 Z1, got 7 values"},
        {"A box 0 0 0 1 x 1", "s.scene:1: expected a number for Y1, got \"x\""},
        {"A box 0 0 0 1 1e 1", "s.scene:1: expected a number for Y1, got \"1e\""},
        {"A box 0 0 0 1 1 1,5", "s.scene:1: expected a number for Z1, got \"1,5\""},
        {"A box nan 0 0 1 1 1", "s.scene:1: expected a number from -1000000 to 1000000 for X0, got \"nan\""},
        {"A box 0 0 0 1 1 inf", "s.scene:1: expected a number from -1000000 to 1000000 for Z1, got \"inf\""},
        {"A box 0 0 0 1 1 1e40", "s.scene:1: expected a number from -1000000 to 1000000 for Z1, got \"1e40\""},
        {"A box 0 0 0 2e6 1 1", "s.scene:1: expected a number from -1000000 to 1000000 for X1, got \"2e6\""},
        {"A box 0 1 0 1 1 1", "s.scene:1: box has no volume: Y0 equals Y1"},
        {"A cylinder 0 0 0 1", "s.scene:1: cylinder expects X Y Z0 Z1 R [N], got 4 values"},
        {"A cylinder 0 0 0 1 1 8 9", "s.scene:1: cylinder expects X Y Z0 Z1 R [N], got 7 values"},
        {"A cylinder 0 0 0 1 0", "s.scene:1: cylinder has no volume: R is 0"},
        {"A cylinder 0 0 0 1 -1", "s.scene:1: expected a number from 0 to 1000000 for R, got \"-1\""},
        {"A cylinder 0 0 2 2 1", "s.scene:1: cylinder has no height: Z0 equals Z1"},
        {"A cylinder 0 0 0 1 1 2", "s.scene:1: expected a whole number from 3 to 1024 for N, got \"2\""},
        {"A cylinder 0 0 0 1 1 1025", "s.scene:1: expected a whole number from 3 to 1024 for N, got \"1025\""},
        {"A cylinder 0 0 0 1 1 8.5", "s.scene:1: expected a whole number from 3 to 1024 for N, got \"8.5\""},
        {"A cylinder 0 0 0 1 1 99999999999", "s.scene:1: expected a whole number from 3 to 1024 for N, got \"99999999999\""},
        {"A cone 0 0 0 1 1", "s.scene:1: cone expects X Y Z0 Z1 R0 R1 [N], got 5 values"},
        {"A cone 0 0 0 1 0 0", "s.scene:1: cone has no volume: R0 and R1 are both 0"},
        {"A cone 0 0 0 1 1 -0.5", "s.scene:1: expected a number from 0 to 1000000 for R1, got \"-0.5\""},
        {"A box 0 0 0 1 1 1 color 1 0", "s.scene:1: color expects R G B, got 2 values"},
        {"A box 0 0 0 1 1 1 color", "s.scene:1: color expects R G B, got 0 values"},
        {"A box 0 0 0 1 1 1 color 1 0 0 1", "s.scene:1: color expects R G B, got 4 values"},
        {"A box 0 0 0 1 1 1 color 1 1.5 0", "s.scene:1: expected a number from 0 to 1 for G, got \"1.5\""},
        {"A box 0 0 0 1 1 1 color red", "s.scene:1: color expects R G B, got 1 value"},
        {"view 1 2 3 0 0", "s.scene:1: view expects EX EY EZ CX CY CZ, got 5 values"},
        {"view 1 2 3 0 0 0 color 1 1 1", "s.scene:1: view expects EX EY EZ CX CY CZ, got 10 values"},
        {"view 1 2 3 1 2 3", "s.scene:1: view: the eye is the point looked at"},
        {"view 1 2 3 0 0 q", "s.scene:1: expected a number for CZ, got \"q\""},
        // Unprintable bytes are shown escaped and long words cut.
        {"\x01\xff box", "s.scene:1: expected A, B, C or view, got \"\\x01\\xff\""},
        {"Averyveryveryveryveryveryveryveryverylongword", 
         "s.scene:1: expected A, B, C or view, got \"Averyveryveryveryveryveryveryveryverylon...\""},
    };
    // Each bad line must give exactly one message and leave no solids.
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        const SceneParse p = ParseScene(b.text, "s.scene");
        ASSERT_EQ(p.errors.size(), 1u);
        EXPECT_EQ(p.errors[0], b.message);
        EXPECT_TRUE(p.scene.solids.empty());
    }
}

TEST(SceneParse, AFileWithErrorsGivesNothingAndNamesEveryBadLine) {
    const SceneParse p = ParseScene(
        "A box 0 0 0 1 1 1\n"
        "B box 0 0 0 1 1\n"
        "view 0 0 5 0 0 0\n"
        "view 0 0 6 0 0 0\n"
        "C cylinder 0 0 0 1 1\n"
        "C sphere\n",
        "dir/x.scene");
    ASSERT_EQ(p.errors.size(), 3u);
    EXPECT_EQ(p.errors[0], "dir/x.scene:2: box expects X0 Y0 Z0 X1 Y1 Z1, got 5 values");
    // A repeated view is an error of its own and points back at the first.
    EXPECT_EQ(p.errors[1], "dir/x.scene:4: a second view; the first is on line 3");
    EXPECT_EQ(p.errors[2], "dir/x.scene:6: expected box, cylinder or cone after C, got \"sphere\"");
    EXPECT_TRUE(p.scene.solids.empty());
    EXPECT_FALSE(p.scene.hasView);
}

TEST(SceneParse, LimitsOnSolidsAndReportedErrors) {
    std::string many;
    for (int i = 0; i <= kMaxSolids; ++i) many += "B box 0 0 0 1 1 1\n";
    const SceneParse p = ParseScene(many, "m.scene");
    ASSERT_EQ(p.errors.size(), 1u);
    EXPECT_EQ(p.errors[0], "m.scene:1025: more than 1024 solids");
    EXPECT_TRUE(p.scene.solids.empty());

    std::string junk;
    for (int i = 0; i < 1000; ++i) junk += "junk\n";
    const SceneParse j = ParseScene(junk, "j.scene");
    ASSERT_EQ(j.errors.size(), static_cast<size_t>(kMaxReportedErrors) + 1);
    EXPECT_EQ(j.errors[19], "j.scene:20: expected A, B, C or view, got \"junk\"");
    EXPECT_EQ(j.errors[20], "j.scene: 980 more bad lines not shown");
}

// Mutated files (seeded): whatever the bytes, the parser either refuses the
// file, every answer starting with "FILE:LINE: ", or gives solids that keep
// the invariants the drawing relies on.
TEST(SceneParse, MutatedFilesAreRefusedOrGiveSoundSolids) {
    // Every role, every shape, a color clause, a view and a comment appear, so edits can hit each
    // kind of line.
    const std::string seed =
        "A box -3 -2 0 3 2 1\nB cylinder -1.5 0 0 1 0.7 48 color 0.2 0.6 1\n"
        "C cone 0 0 4 1 1 2 3\nview 4 -6 5 0 0 0.3\n# note\n";
    // sizeof alphabet - 1 drops only the literal's terminating NUL, so the embedded \x00 and \xff
    // stay pickable and mutations can put NUL and high bytes into the text.
    const char alphabet[] = "ABCview boxcylinderconecolor0123456789.-+e#\n\t \x00\xff";
    // A fixed seed makes each run try the same 3000 files, so a failure reproduces.
    std::mt19937 rng(20261212);
    size_t good = 0, refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = seed;
        // One to four edits keep most files close to the seed, so enough still parse for the
        // accepted branch to be checked.
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            // at may equal text.size() so an insert can append; erase and overwrite skip that
            // position, and erase removes 1 to 3 bytes, clamped at the end of the string.
            const size_t at = rng() % (text.size() + 1);
            const char c = alphabet[rng() % (sizeof alphabet - 1)];
            switch (rng() % 3) {
            case 0: text.insert(text.begin() + static_cast<long>(at), c); break;
            case 1: if (at < text.size()) text.erase(at, 1 + rng() % 3); break;
            default: if (at < text.size()) text[at] = c; break;
            }
        }
        const SceneParse p = ParseScene(text, "m.scene");
        if (!p.ok()) {
            ++refused;
            EXPECT_TRUE(p.scene.solids.empty());
            // rfind from position 0 can only match at the start, making this a starts-with check
            // for the file-name prefix.
            for (const std::string& e : p.errors) EXPECT_EQ(e.rfind("m.scene:", 0), 0u) << e;
            continue;
        }
        ++good;
        for (const Solid& s : p.scene.solids) {
            SCOPED_TRACE(text);
            for (int k = 0; k < 3; ++k) {
                EXPECT_GE(s.color[k], 0);
                EXPECT_LE(s.color[k], 1);
                // Boxes need a strictly positive extent on every axis, since the parser sorts
                // corners and refuses equal ones.
                if (s.shape == Shape::Box) {
                    EXPECT_LT(s.lo[k], s.hi[k]);
                }
            }
            if (s.shape != Shape::Box) {
                EXPECT_LT(s.z0, s.z1);
                EXPECT_GE(s.r0, 0);
                EXPECT_GE(s.r1, 0);
                // A cone may narrow to a point with one zero radius, but not both.
                EXPECT_GT(s.r0 + s.r1, 0);
                EXPECT_GE(s.segments, kMinSegments);
                EXPECT_LE(s.segments, kMaxSegments);
            }
        }
    }
    // Both outcomes were exercised.
    EXPECT_GT(good, 100u);
    // These floors ensure that neither branch above was skipped, as it would be if the parser
    // refused or accepted everything.
    EXPECT_GT(refused, 100u);
}

TEST(SceneParse, FilesThatCannotBeRead) {
    const std::string dir = ::testing::TempDir() + "scene_read";
    // create_directories does nothing if the directory already exists, so the test can be rerun.
    std::filesystem::create_directories(dir);
    const SceneParse missing = ReadSceneFile(dir + "/missing.scene");
    ASSERT_EQ(missing.errors.size(), 1u);
    // The text after the colon is the system's description of the open failure.
    EXPECT_EQ(missing.errors[0], dir + "/missing.scene: cannot read the file: No such file or directory");
    const SceneParse folder = ReadSceneFile(dir);
    ASSERT_EQ(folder.errors.size(), 1u);
    // A directory is refused by its type before any read is tried.
    EXPECT_EQ(folder.errors[0], dir + ": not a regular file");
    // Too big to be a scene file: refused by its size, before anything is read.
    const std::string big = dir + "/big.scene";
    // The temporary stream closes at the end of the statement, so the byte is on disk before
    // resize_file extends the file to 16 << 20 + 1 = 16777217 bytes, one past the limit.
    std::ofstream(big, std::ios::binary).put('A');
    std::filesystem::resize_file(big, (16u << 20) + 1);
    const SceneParse huge = ReadSceneFile(big);
    ASSERT_EQ(huge.errors.size(), 1u);
    EXPECT_EQ(huge.errors[0], big + ": larger than 16 MiB; not a scene file");
    std::filesystem::remove(big);

    const std::string path = dir + "/ok.scene";
    // Written in binary mode so the bytes on disk are exactly the ones given.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("A box 0 0 0 1 1 1\nB bad\n", f);
    std::fclose(f);
    const SceneParse named = ReadSceneFile(path);
    ASSERT_EQ(named.errors.size(), 1u);
    // Errors from a read file carry the path as given, followed by the line number.
    EXPECT_EQ(named.errors[0], path + ":2: expected box, cylinder or cone after B, got \"bad\"");
}

}  // namespace
}  // namespace orvane::scene

namespace orvane::scene {
namespace {

TEST(SceneParse, TheExampleScenesAreGood) {
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SCENES_DIR)) {
        // Only .scene files count; anything else in the directory is skipped.
        if (entry.path().extension() != ".scene") continue;
        ++files;
        SCOPED_TRACE(entry.path().string());
        const SceneParse p = ReadSceneFile(entry.path().string());
        EXPECT_TRUE(p.ok()) << p.errors[0];
        EXPECT_FALSE(p.scene.solids.empty());
    }
    // At least three scenes must be found, so an empty or wrong directory cannot pass silently.
    EXPECT_GE(files, 3u);
}

}  // namespace
}  // namespace orvane::scene
