// CSG files drawn by the tree path against OpenSCAD's exact result: for each
// model in pictures/ (NAME.scad, its CSG file, and CGAL's render of it as an
// STL, made by pictures/make.sh), the face-normal picture of the model and
// the one of the STL drawn plainly with a depth test, from the same camera.
// Away from the reference's edges (where a pixel's centre may fall either
// side of a line) the two must agree.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "csg_file.h"
#include "csg_model.h"
#include "gl_context.h"
#include "model_draw.h"

namespace orvane::openscad {
namespace {

constexpr int kW = 320, kH = 240;
// Per channel: the GL's rounding of the lit sum, and the STL's six digits.
constexpr int kSameColour = 2;
// Of the pixels away from edges that either picture covers: counting the
// background too would dilute a small model's faults.
constexpr double kMostDiffering = 0.003;
constexpr double kLeastCovered = 0.03;  // of the picture: the model is in view

struct Triangle {
    double v[3][3];
};

std::string Picture(const std::string& name) { return std::string(PICTURES_DIR) + "/" + name; }

// ASCII STL, as OpenSCAD 2021.01 writes it: the facets' vertices in order
// (the written normals are not needed). Empty with `error` set when the file
// cannot be read or a facet is incomplete.
std::vector<Triangle> ReadAsciiStl(const std::string& path, std::string& error) {
    std::ifstream in(path);
    std::string word;
    if (!(in >> word) || word != "solid") {
        error = path + ": not an ASCII STL";
        return {};
    }
    std::vector<Triangle> tris;
    Triangle t{};
    int vertices = 0;
    while (in >> word) {
        if (word == "facet") {
            vertices = 0;
        } else if (word == "vertex") {
            if (vertices == 3 || !(in >> t.v[vertices][0] >> t.v[vertices][1] >> t.v[vertices][2])) {
                error = path + ": a facet with a bad vertex";
                return {};
            }
            ++vertices;
        } else if (word == "endfacet") {
            if (vertices != 3) {
                error = path + ": a facet without three vertices";
                return {};
            }
            tris.push_back(t);
        }
    }
    if (tris.empty()) error = path + ": no facets";
    return tris;
}

// round(255 * (0.5 + 0.5 * n)) for the triangle's unit normal, counter-clockwise seen from outside.
void NormalColour(const Triangle& t, GLubyte rgb[3]) {
    double e1[3], e2[3];
    for (int k = 0; k < 3; ++k) e1[k] = t.v[1][k] - t.v[0][k], e2[k] = t.v[2][k] - t.v[0][k];
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 3; ++k) {
        const double c = len > 0 ? n[k] / len : 0;
        rgb[k] = static_cast<GLubyte>(std::lround(255 * (0.5 + 0.5 * c)));
    }
}

std::vector<uint8_t> ReadRGB(const test::HeadlessGL& gl) {
    const std::vector<uint8_t> rgba = gl.ReadRGBA();
    std::vector<uint8_t> rgb(rgba.size() / 4 * 3);
    for (size_t i = 0, j = 0; i < rgba.size(); i += 4, j += 3)
        rgb[j] = rgba[i], rgb[j + 1] = rgba[i + 1], rgb[j + 2] = rgba[i + 2];
    return rgb;
}

// The exact result under DrawModelFrame's camera: an empty model's frame sets
// the matrices and clears, then the STL's triangles in their flat colours.
std::vector<uint8_t> DrawExact(const test::HeadlessGL& gl, const std::vector<Triangle>& tris,
                               const ModelCamera& camera) {
    ShowModel(Model{});
    EXPECT_EQ(DrawModelFrame(camera, Shading::Normal), CsgTreeStatus::Drawn);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CLIP_PLANE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glShadeModel(GL_FLAT);
    glBegin(GL_TRIANGLES);
    for (const Triangle& t : tris) {
        GLubyte rgb[3];
        NormalColour(t, rgb);
        glColor3ubv(rgb);
        for (const auto& v : t.v) glVertex3dv(v);
    }
    glEnd();
    glFinish();
    return ReadRGB(gl);
}

bool SameColour(const uint8_t* a, const uint8_t* b) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(int(a[k]) - int(b[k])) > kSameColour) return false;
    return true;
}

struct Comparison {
    int compared = 0;   // pixels away from the reference's edges
    int shown = 0;      // of those, the ones either picture covers
    int differing = 0;  // of those, the ones whose colours differ
    int coveredExact = 0, coveredModel = 0;
    std::vector<uint8_t> differences;  // white where compared and differing, grey at edges
};

Comparison Compare(const std::vector<uint8_t>& exact, const std::vector<uint8_t>& model) {
    Comparison c;
    c.differences.assign(exact.size(), 0);
    auto at = [](const std::vector<uint8_t>& p, int x, int y) { return &p[(size_t(y) * kW + x) * 3]; };
    const uint8_t black[3] = {0, 0, 0};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t* e = at(exact, x, y);
            c.coveredExact += !SameColour(e, black);
            c.coveredModel += !SameColour(at(model, x, y), black);
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < kW && ny < kH) edge = !SameColour(e, at(exact, nx, ny));
                }
            uint8_t* d = &c.differences[(size_t(y) * kW + x) * 3];
            if (edge) {
                d[0] = d[1] = d[2] = 64;
                continue;
            }
            ++c.compared;
            c.shown += !SameColour(e, black) || !SameColour(at(model, x, y), black);
            if (!SameColour(e, at(model, x, y))) {
                ++c.differing;
                d[0] = d[1] = d[2] = 255;
            }
        }
    return c;
}

void WritePpm(const std::filesystem::path& path, const std::vector<uint8_t>& rgb) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << kW << " " << kH << "\n255\n";
    for (int y = kH - 1; y >= 0; --y)  // read back bottom row first
        out.write(reinterpret_cast<const char*>(&rgb[size_t(y) * kW * 3]), kW * 3);
}

struct PictureCase {
    const char* name;
    double from[3];  // the second view's direction from the model's centre to the eye
};

// Each second view looks at what the first (front, right, above) does not:
// the far side, the underside, or into a cut.
const PictureCase kCases[] = {
    {"flush-cut", {-0.5, 0.6, -0.7}},            // from below: the hole's and slot's flush ends
    {"shared-face-union", {-0.6, 0.7, 0.6}},     // behind: the partial shared face and the joint
    {"intersection-shared", {-0.5, -0.6, 0.8}},  // above, left: the common top and the chamfers
    {"holes-extrude", {0.1, 0.3, 1.0}},          // nearly straight down into the holes
    {"twist-cut", {-0.7, 0.6, 0.2}},             // side on: the twisted faces through the cut
    {"nested-intersection", {-0.5, 0.7, -0.6}},  // from below, behind
    {"torus-cut", {0.6, 0.7, 0.5}},              // into the cut quarter
    {"sphere-axes", {0.7, 0.5, 0.6}},            // into all three holes
    {"colours", {0.6, 0.8, 0.7}},                // into the cut post and behind the plate
    {"polyhedron-star", {0.7, -0.3, 0.8}},       // onto the cut points
    {"many-leaves", {-0.4, 0.5, 0.9}},           // over the plate, the slots across it
    {"touching", {0.7, 0.6, 0.6}},               // the edge-touching box and the face left by the touching cut
    {"nested-difference", {0.3, -0.5, 1.0}},     // steeply down: the groove's, tube's and hole's walls
};

// The second view's camera, nearer than FrameModel's: the exact result's
// bounding sphere (not the leaves', cutters and all) fills the 45 degrees.
std::string CameraText(const std::vector<Triangle>& tris, const double from[3]) {
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const Triangle& t : tris)
        for (const auto& v : t.v)
            for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
    double centre[3], radius = 0, len = 0;
    for (int k = 0; k < 3; ++k) {
        centre[k] = (lo[k] + hi[k]) / 2;
        radius += (hi[k] - lo[k]) * (hi[k] - lo[k]) / 4;
        len += from[k] * from[k];
    }
    const double distance = std::sqrt(radius) / std::sin(22.5 * 3.14159265358979323846 / 180) * 1.05;
    double eye[3];
    for (int k = 0; k < 3; ++k) eye[k] = centre[k] + distance * from[k] / std::sqrt(len);
    char text[256];
    std::snprintf(text, sizeof text, "%.9g,%.9g,%.9g,%.9g,%.9g,%.9g", eye[0], eye[1], eye[2], centre[0], centre[1],
                  centre[2]);
    return text;
}

TEST(ModelPictures, TreePathMatchesOpenScadsExactResult) {
    test::HeadlessGL gl(kW, kH);
    const std::filesystem::path failures = std::filesystem::temp_directory_path() / "model_picture_tests";
    std::printf("  | %-20s | %-5s | %8s | %9s | %7s | %6s | %7s | %8s | %8s |\n", "model", "view", "compared",
                "differing", "%", "shown", "% shown", "exact px", "model px");
    for (const PictureCase& pc : kCases) {
        const std::string name = pc.name;
        SCOPED_TRACE(name);
        const CsgFileParse parse = ReadCsgFile(Picture(name + ".csg"));
        ASSERT_TRUE(parse.ok()) << parse.errors.front();
        const ModelBuild build = BuildModel(parse.file, name + ".csg");
        ASSERT_TRUE(build.ok()) << build.errors.front();
        EXPECT_TRUE(build.warnings.empty()) << build.warnings.front();
        ASSERT_FALSE(build.model.empty);
        std::string error;
        const std::vector<Triangle> exactTris = ReadAsciiStl(Picture(name + ".stl"), error);
        ASSERT_FALSE(exactTris.empty()) << error;

        const std::string cameraText = CameraText(exactTris, pc.from);
        const std::optional<ModelCamera> second = CameraFromText(cameraText, build.model);
        ASSERT_TRUE(second) << cameraText;
        const struct {
            const char* label;
            ModelCamera camera;
        } views[] = {{"front", FrameModel(build.model, double(kW) / kH)}, {"other", *second}};
        for (const auto& view : views) {
            const std::vector<uint8_t> exact = DrawExact(gl, exactTris, view.camera);
            ShowModel(build.model);
            std::string why;
            ASSERT_EQ(DrawModelFrame(view.camera, Shading::Normal, &why), CsgTreeStatus::Drawn) << why;
            glFinish();
            const std::vector<uint8_t> model = ReadRGB(gl);

            const Comparison c = Compare(exact, model);
            const double percent = c.compared ? 100.0 * c.differing / c.compared : 100.0;
            const double percentShown = c.shown ? 100.0 * c.differing / c.shown : 100.0;
            std::printf("  | %-20s | %-5s | %8d | %9d | %6.3f%% | %6d | %6.3f%% | %8d | %8d |\n", name.c_str(),
                        view.label, c.compared, c.differing, percent, c.shown, percentShown, c.coveredExact,
                        c.coveredModel);
            EXPECT_GT(c.coveredExact, kLeastCovered * kW * kH) << view.label;
            EXPECT_GT(c.coveredModel, kLeastCovered * kW * kH) << view.label;
            EXPECT_LE(c.differing, kMostDiffering * c.shown) << view.label;
            if (c.differing > kMostDiffering * c.shown) {
                std::error_code ec;
                std::filesystem::create_directories(failures, ec);
                const std::string base = (failures / (name + "-" + view.label)).string();
                WritePpm(base + "-exact.ppm", exact);
                WritePpm(base + "-model.ppm", model);
                WritePpm(base + "-differences.ppm", c.differences);
                std::printf("    pictures: %s-{exact,model,differences}.ppm\n", base.c_str());
            }
        }
    }
}

// The leaves' arrays live in a buffer object of the context that drew: a
// later context (its handle perhaps the same number) must get its own, and a
// model shown later must replace them.
TEST(ModelPictures, ALaterContextOrModelDrawsItsOwnArrays) {
    const auto load = [](const char* name) {
        const CsgFileParse parse = ReadCsgFile(Picture(name));
        EXPECT_TRUE(parse.ok());
        return BuildModel(parse.file, name).model;
    };
    const Model torus = load("torus-cut.csg"), star = load("polyhedron-star.csg");
    const ModelCamera camera = FrameModel(torus, double(kW) / kH);
    const auto draw = [&](const test::HeadlessGL& gl) {
        EXPECT_EQ(DrawModelFrame(camera, Shading::Normal), CsgTreeStatus::Drawn);
        glFinish();
        return ReadRGB(gl);
    };
    std::vector<uint8_t> first, star1;
    {
        test::HeadlessGL gl(kW, kH);
        ShowModel(torus);
        first = draw(gl);
        ShowModel(star);
        star1 = draw(gl);
    }
    const auto covered = [](const std::vector<uint8_t>& rgb) {
        size_t n = 0;
        for (size_t i = 0; i < rgb.size(); i += 3) n += (rgb[i] | rgb[i + 1] | rgb[i + 2]) != 0;
        return n;
    };
    ASSERT_GT(covered(first), size_t(kLeastCovered * kW * kH));
    EXPECT_NE(first, star1);
    test::HeadlessGL again(kW, kH);
    EXPECT_EQ(draw(again), star1);
    ShowModel(torus);
    EXPECT_EQ(draw(again), first);
}

// Lit, every frame shows the leaves' own colours, not only the first: the
// paths restore the caller's lighting state after each frame, and with
// colour material on, a leaf's colour given again unchanged must still reach
// the material (one colour for all leaves, through the tree path and the
// robust one; several).
TEST(ModelPictures, LitFramesAfterTheFirstShowTheSameColours) {
    for (const char* name : {"intersection-shared.csg", "flush-cut.csg", "colours.csg"}) {
        const CsgFileParse parse = ReadCsgFile(Picture(name));
        ASSERT_TRUE(parse.ok()) << name;
        const Model model = BuildModel(parse.file, name).model;
        const ModelCamera camera = FrameModel(model, double(kW) / kH);
        test::HeadlessGL gl(kW, kH);
        ShowModel(model);
        std::vector<uint8_t> frames[3];
        for (std::vector<uint8_t>& f : frames) {
            EXPECT_EQ(DrawModelFrame(camera, Shading::Lit), CsgTreeStatus::Drawn) << name;
            glFinish();
            f = ReadRGB(gl);
        }
        size_t differ = 0;
        for (size_t i = 0; i < frames[0].size(); ++i)
            differ += frames[0][i] != frames[1][i] || frames[0][i] != frames[2][i];
        EXPECT_EQ(differ, 0u) << name << ": bytes of the second or third frame unlike the first";
    }
}

// Lit, leaves without a colour of their own are painted as OpenSCAD's preview
// paints them: kept material yellow, the faces of a solid under an odd number
// of subtractions green; a cutter's cutter is kept material again. The model
// (pictures/nested-difference.scad) nests differences three deep; its
// preview shows the groove's outer wall and the hole's wall green and the
// tube's outer wall yellow. Which leaf shows at each pixel comes from a
// frame with every leaf given a colour of its own.
TEST(ModelPictures, LitColoursUnderNestedSubtractionsAreThePreviews) {
    const CsgFileParse parse = ReadCsgFile(Picture("nested-difference.csg"));
    ASSERT_TRUE(parse.ok()) << parse.errors.front();
    const Model model = BuildModel(parse.file, "nested-difference.csg").model;
    ASSERT_EQ(model.leaves.size(), 4u);
    // OpenSCAD's preview, leaf by leaf (told apart by their half widths).
    struct Expected {
        float halfWidth;
        const char* what;
        bool cutColour;
        float identity[3];  // the leaf's own colour in the frame that tells leaves apart
    };
    const Expected expected[] = {
        {10, "the block", false, {1, 0, 0}},
        {8, "the groove's outer wall", true, {0, 1, 0}},
        {5, "the tube's outer wall (a cutter's cutter)", false, {0, 0, 1}},
        {2, "the hole's wall", true, {1, 0, 1}},
    };
    std::vector<int> kindOf(model.leaves.size(), -1);
    Model painted = model;
    for (size_t i = 0; i < model.leaves.size(); ++i) {
        EXPECT_FALSE(model.leaves[i].hasColor);
        for (int k = 0; k < 4; ++k)
            if (std::abs(model.leaves[i].hi[0] - expected[k].halfWidth) < 1e-3f) kindOf[i] = k;
        ASSERT_GE(kindOf[i], 0) << "leaf " << i;
        ModelLeaf& leaf = painted.leaves[i];
        leaf.hasColor = true;
        std::copy(expected[kindOf[i]].identity, expected[kindOf[i]].identity + 3, leaf.color);
        leaf.color[3] = 1;
    }
    const std::optional<ModelCamera> camera = CameraFromText("9,-15,30,0,0,0", model);
    ASSERT_TRUE(camera);
    test::HeadlessGL gl(kW, kH);
    const auto lit = [&](const Model& m) {
        ShowModel(m);
        std::string why;
        EXPECT_EQ(DrawModelFrame(*camera, Shading::Lit, &why), CsgTreeStatus::Drawn) << why;
        glFinish();
        return ReadRGB(gl);
    };
    const std::vector<uint8_t> identity = lit(painted), colours = lit(model);
    // Lighting scales a colour's channels alike (from 0.3 of it up): a
    // channel is on above 55 and off below 10; the background is (31, 31, 38).
    const auto leafAt = [&](int x, int y) {
        const uint8_t* p = &identity[(size_t(y) * kW + x) * 3];
        for (int k = 0; k < 4; ++k) {
            bool match = true;
            for (int c = 0; c < 3; ++c) match = match && (expected[k].identity[c] > 0 ? p[c] > 55 : p[c] < 10);
            if (match) return k;
        }
        return -1;
    };
    int shown[4] = {}, wrong[4] = {};
    for (int y = 1; y + 1 < kH; ++y)
        for (int x = 1; x + 1 < kW; ++x) {
            const int k = leafAt(x, y);
            if (k < 0) continue;
            bool edge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) edge = edge || leafAt(x + dx, y + dy) != k;
            if (edge) continue;
            ++shown[k];
            // Yellow (0.976, 0.843, 0.173) has more red than green, the cut
            // colour (0.616, 0.796, 0.318) less, however lit.
            const uint8_t* p = &colours[(size_t(y) * kW + x) * 3];
            const bool cutColour = p[1] > p[0];
            wrong[k] += cutColour != expected[k].cutColour;
        }
    for (int k = 0; k < 4; ++k) {
        std::printf("  | %-42s | %6d pixels | %5d in the wrong colour |\n", expected[k].what, shown[k], wrong[k]);
        EXPECT_GT(shown[k], 300) << expected[k].what << ": the view should show it";
        EXPECT_EQ(wrong[k], 0) << expected[k].what << " should be " << (expected[k].cutColour ? "green" : "yellow");
    }
}

}  // namespace
}  // namespace orvane::openscad
