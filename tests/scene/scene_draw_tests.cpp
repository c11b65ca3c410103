// Scene files on screen: the solids' shapes, the view the file gives or one
// that frames it, the mouse camera's pivot, every solid drawn by its own
// procedure in its own list, the path switches, and the viewer keeping its
// last good scene when the file goes bad.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "feedback.h"
#include "gl_context.h"
#include "orvane/Orvane.h"
#include "scene.h"
#include "scene_draw.h"
#include "scene_watch.h"

namespace orvane::scene {
namespace {

using Vec = std::array<double, 3>;

Scene Parse(const char* text) {
    const SceneParse p = ParseScene(text, "test.scene");
    EXPECT_TRUE(p.ok()) << (p.ok() ? "" : p.errors[0]);
    return p.scene;
}

// ---- the closed cone --------------------------------------------------------------------------

using Key = std::tuple<long, long, long>;
Key KeyOf(const std::array<float, 3>& p) {
    return {std::lround(p[0] * 1e4), std::lround(p[1] * 1e4), std::lround(p[2] * 1e4)};
}

TEST(SolidCone, ClosedAndOutwardForCylindersConesAndPoints) {
    test::HeadlessGL gl(64, 64);
    const struct {
        float r0, r1;
        int n;
    } cases[] = {{2, 2, 3}, {2, 2, 32}, {3, 1, 7}, {1, 3, 16}, {2, 0, 20}, {0, 2.5f, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r0 << " " << c.r1 << " " << c.n);
        const float x = 1, y = -2, z0 = -1, z1 = 3;
        const test::FbCapture cap = test::CaptureFeedback([&] { SolidCone(x, y, z0, z1, c.r0, c.r1, c.n); });
        ASSERT_FALSE(cap.triangles.empty());
        // Closed and consistently wound: every edge once each way.
        std::map<std::pair<Key, Key>, int> edges;
        const Vec mid = {x, y, (z0 + z1) / 2.0};
        for (const auto& t : cap.triangles) {
            const Vec a = {t[0].pos[0], t[0].pos[1], t[0].pos[2]}, b = {t[1].pos[0], t[1].pos[1], t[1].pos[2]},
                      d = {t[2].pos[0], t[2].pos[1], t[2].pos[2]};
            const Vec u = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
            const Vec n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const double area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (area < 1e-6) continue;  // a quad folded at a point
            // Counter-clockwise seen from outside: the winding's normal points away from the middle.
            const Vec centroid = {(a[0] + b[0] + d[0]) / 3, (a[1] + b[1] + d[1]) / 3, (a[2] + b[2] + d[2]) / 3};
            EXPECT_GT(n[0] * (centroid[0] - mid[0]) + n[1] * (centroid[1] - mid[1]) + n[2] * (centroid[2] - mid[2]), 0);
            for (int k = 0; k < 3; ++k) ++edges[{KeyOf(t[k].pos), KeyOf(t[(k + 1) % 3].pos)}];
        }
        for (const auto& [e, count] : edges) {
            EXPECT_EQ(count, 1);
            const auto back = edges.find({e.second, e.first});
            EXPECT_TRUE(back != edges.end() && back->second == 1);
        }
        // The rim lies on the given radii and heights.
        for (const auto& t : cap.triangles)
            for (const auto& p : t) {
                const double r = std::hypot(p.pos[0] - x, p.pos[1] - y);
                const bool bottom = std::abs(p.pos[2] - z0) < 1e-5, top = std::abs(p.pos[2] - z1) < 1e-5;
                ASSERT_TRUE(bottom || top);
                EXPECT_LE(r, (bottom ? c.r0 : c.r1) + 1e-5);
            }
    }
}

// ---- the view -------------------------------------------------------------------------------

struct Camera {
    std::array<double, 16> modelview{}, projection{};
    // Window-independent coordinates: x, y from -1 to 1 across the view, z the depth from -1 to 1.
    Vec Ndc(const Vec& p) const {
        double e[4], c[4];
        for (int r = 0; r < 4; ++r)
            e[r] = modelview[r] * p[0] + modelview[4 + r] * p[1] + modelview[8 + r] * p[2] + modelview[12 + r];
        for (int r = 0; r < 4; ++r)
            c[r] = projection[r] * e[0] + projection[4 + r] * e[1] + projection[8 + r] * e[2] + projection[12 + r] * e[3];
        return {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
    }
    Vec Eye(const Vec& p) const {
        Vec e;
        for (int r = 0; r < 3; ++r)
            e[r] = modelview[r] * p[0] + modelview[4 + r] * p[1] + modelview[8 + r] * p[2] + modelview[12 + r];
        return e;
    }
};

// The camera a frame of the scene leaves behind (the renderer restores its matrix).
Camera FrameCamera(const Scene& s, const SceneView& v) {
    ShowScene(s);
    DrawSceneFrame(v, false);
    Camera c;
    glGetDoublev(GL_MODELVIEW_MATRIX, c.modelview.data());
    glGetDoublev(GL_PROJECTION_MATRIX, c.projection.data());
    return c;
}

class SceneGL : public ::testing::Test {
protected:
    void SetUp() override { SceneStartup(); }
    void TearDown() override {
        RESETWINDOWSTATE();
        UseCsgPath(CsgPath::Fast);
    }
    test::HeadlessGL gl{160, 120};
};

void ExpectNear(const Vec& got, const Vec& want, double tol) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << "component " << k;
}

TEST_F(SceneGL, TheFilesViewPutsTheEyeThereZUp) {
    const struct {
        Vec eye, centre;
    } views[] = {{{4, -6, 5}, {0, 0, 0.3}}, {{-3, 8, 1}, {1, 1, 1}}, {{0, 0, 9}, {0.5, 0, 0}}, {{10, 0, -2}, {0, 0, 0}}};
    for (const auto& v : views) {
        char text[200];
        std::snprintf(text, sizeof text, "A box -1 -1 -1 1 1 1\nview %g %g %g %g %g %g", v.eye[0], v.eye[1], v.eye[2],
                      v.centre[0], v.centre[1], v.centre[2]);
        SCOPED_TRACE(text);
        const Scene s = Parse(text);
        const Camera c = FrameCamera(s, ViewOfScene(s, 4.0 / 3));
        const double d = std::hypot(v.eye[0] - v.centre[0], v.eye[1] - v.centre[1], v.eye[2] - v.centre[2]);
        ExpectNear(c.Eye(v.eye), {0, 0, 0}, 1e-4 * d);
        ExpectNear(c.Eye(v.centre), {0, 0, -d}, 1e-4 * d);
        // Up in the scene is up on the screen, and the view has no roll.
        const Vec above = c.Eye({v.centre[0], v.centre[1], v.centre[2] + 1});
        EXPECT_NEAR(above[0], 0, 1e-4);
        EXPECT_GT(above[1], 0.01);
        // 45 degrees from the bottom to the top of the view.
        EXPECT_NEAR(c.projection[5], 1 / std::tan(22.5 * std::numbers::pi / 180), 1e-6);
    }
}

TEST_F(SceneGL, TheMouseCameraTurnsAboutTheVerticalThroughTheCentre) {
    const Scene s = Parse("A box -1 -1 0 1 1 2\nview 6 -5 4 0.5 0.5 1");
    const SceneView v = ViewOfScene(s, 4.0 / 3);
    const Camera rest = FrameCamera(s, v);
    YROT = 70;
    const Camera turned = FrameCamera(s, v);
    for (const double z : {-3.0, 1.0, 5.0}) ExpectNear(turned.Eye({0.5, 0.5, z}), rest.Eye({0.5, 0.5, z}), 1e-4);
    const Vec side = turned.Eye({2, 0.5, 1}), sideRest = rest.Eye({2, 0.5, 1});
    EXPECT_GT(std::hypot(side[0] - sideRest[0], side[2] - sideRest[2]), 1);
    // A tilt keeps the centre where it was.
    YROT = 0;
    XROT = 30;
    const Camera tilted = FrameCamera(s, v);
    ExpectNear(tilted.Eye({0.5, 0.5, 1}), rest.Eye({0.5, 0.5, 1}), 1e-4);
    EXPECT_GT(std::abs(tilted.Eye({0.5, 0.5, 3})[2] - rest.Eye({0.5, 0.5, 3})[2]), 0.5);
}

TEST_F(SceneGL, WithoutAViewTheSceneIsFramedWhole) {
    // The far cut-away solid does not count for the framing, but must lie before the far plane.
    const Scene scenes[] = {Parse("A box -3 -2 0 3 2 1\nC cone 5 5 0 4 1 0"), Parse("A box 100 100 100 101 140 101"),
                            Parse("C cylinder 0 0 -50 50 2\nB box 200 200 200 201 201 201"), Parse("")};
    for (const Scene& s : scenes) {
        for (const double aspect : {4.0 / 3, 0.5, 3.0}) {
            SCOPED_TRACE(testing::Message() << s.solids.size() << " solids, aspect " << aspect);
            const SceneView v = ViewOfScene(s, aspect);
            glViewport(0, 0, 160, 120);
            WIDTH = static_cast<int>(120 * aspect);
            HEIGHT = 120;
            const Camera c = FrameCamera(s, v);
            double widest = 0;
            for (const Solid& solid : s.solids) {
                float lo[3], hi[3];
                SolidBounds(solid, lo, hi);
                for (int corner = 0; corner < 8; ++corner) {
                    const Vec p = {corner & 1 ? hi[0] : lo[0], corner & 2 ? hi[1] : lo[1], corner & 4 ? hi[2] : lo[2]};
                    const Vec n = c.Ndc(p);
                    EXPECT_GT(n[2], -1);
                    EXPECT_LT(n[2], 1);
                    if (solid.role == Role::CutAway) continue;
                    EXPECT_LE(std::abs(n[0]), 1);
                    EXPECT_LE(std::abs(n[1]), 1);
                    widest = std::max({widest, std::abs(n[0]), std::abs(n[1])});
                }
            }
            // And not lost in the middle (the framing is by the bounding sphere).
            if (!s.solids.empty()) {
                EXPECT_GT(widest, 0.35);
            }
        }
    }
}

// ---- the picture --------------------------------------------------------------------------------

std::array<int, 3> PixelAt(const test::HeadlessGL& gl, const std::vector<uint8_t>& rgba, const Camera& c, const Vec& p) {
    const Vec n = c.Ndc(p);
    const int x = static_cast<int>((n[0] + 1) / 2 * gl.width()), y = static_cast<int>((n[1] + 1) / 2 * gl.height());
    const size_t i = (static_cast<size_t>(y) * gl.width() + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

// 0, 1 or 2: the brightest channel, which lighting does not change.
int Hue(const std::array<int, 3>& c) {
    return c[0] > c[1] && c[0] > c[2] ? 0 : c[1] > c[0] && c[1] > c[2] ? 1 : c[2] > c[0] && c[2] > c[1] ? 2 : -1;
}

TEST_F(SceneGL, EverySolidIsDrawnByItsOwnProcedureInItsOwnList) {
    // Two kept blocks, a hole through the left one, a cut that touches nothing
    // and an added floor below them, seen from above.
    const Scene s = Parse(
        "A box -4 -2 0 -0.5 2 1 color 1 0.1 0.1\n"
        "B cylinder -2.25 0 -1 2 0.9 color 0.1 0.1 1\n"
        "A box 0.5 -2 0 4 2 1 color 0.1 0.1 1\n"
        "B box 10 10 10 11 11 11\n"
        "C box -6 -4 -2 6 4 -1.5 color 0.1 1 0.1\n"
        "view 0 -0.5 12 0 0 0");
    const SceneView v = ViewOfScene(s, 160.0 / 120);
    for (const CsgPath path : {CsgPath::Exact, CsgPath::Fast, CsgPath::Robust}) {
        SCOPED_TRACE(CsgPathName(path));
        UseCsgPath(path);
        const Camera c = FrameCamera(s, v);
        const std::vector<uint8_t> px = gl.ReadRGBA();
        EXPECT_EQ(Hue(PixelAt(gl, px, c, {-3.6, 1.5, 1})), 0);   // the left block
        EXPECT_EQ(Hue(PixelAt(gl, px, c, {2.25, 0, 1})), 2);     // the right block
        EXPECT_EQ(Hue(PixelAt(gl, px, c, {-2.25, 0, 1})), 1);    // the floor, through the hole
        EXPECT_EQ(Hue(PixelAt(gl, px, c, {0, 0, -1.5})), 1);     // the floor between the blocks
        EXPECT_EQ(Hue(PixelAt(gl, px, c, {-5.5, 3.5, -1.5})), 1);
    }
}

// The box each solid hands the renderer holds everything its procedure
// draws, and with the boxes the frame is the one drawn without them, colour
// and depth, from views where solids lie off screen and across the near plane.
TEST_F(SceneGL, BoundsHoldTheSolidsAndChangeNothingDrawn) {
    const char* text =
        "A box -3 -2 0 3 2 1\n"
        "A cylinder 5 0 0 3 1.5 7\n"
        "B cylinder -1 0 -1 2 0.8 5\n"
        "B cone 5 0 1 4 0.5 1.2 9\n"
        "B box 1 -1 0.5 2.5 3 2\n"
        "B box 40 0 0 41 1 1\n"
        "C cone 0 5 -1 2 2 0 11\n"
        "C box -8 -8 -1 9 8 -0.5\n";
    const Scene s = Parse(text);
    for (const Solid& solid : s.solids) {
        if (solid.shape == Shape::Box) continue;
        SCOPED_TRACE(testing::Message() << "line " << solid.line);
        float lo[3], hi[3];
        SolidBounds(solid, lo, hi);
        const test::FbCapture cap = test::CaptureFeedback(
            [&] { SolidCone(solid.x, solid.y, solid.z0, solid.z1, solid.r0, solid.r1, solid.segments); });
        ASSERT_FALSE(cap.triangles.empty());
        int outside = 0;
        for (const auto& t : cap.triangles)
            for (const auto& p : t)
                for (int k = 0; k < 3; ++k) outside += p.pos[k] < lo[k] - 1e-5f || p.pos[k] > hi[k] + 1e-5f;
        EXPECT_EQ(outside, 0);
    }
    const SceneView v = ViewOfScene(s, 160.0 / 120);
    const float views[][3] = {{0, 0, 0}, {20, 70, 0}, {-30, 200, -9}, {40, 300, -11}};
    for (const auto& view : views) {
        SCOPED_TRACE(testing::Message() << "xrot " << view[0] << " yrot " << view[1] << " depth " << view[2]);
        XROT = view[0];
        YROT = view[1];
        DEPTH = view[2];
        std::vector<uint8_t> rgba[2];
        std::vector<float> depth[2];
        for (int off = 0; off < 2; ++off) {
            UseSceneBounds(off == 0);
            ShowScene(s);
            DrawSceneFrame(v, view[0] < 0);
            rgba[off] = gl.ReadRGBA();
            depth[off] = gl.ReadDepth();
        }
        UseSceneBounds(true);
        EXPECT_TRUE(rgba[0] == rgba[1]);
        EXPECT_TRUE(depth[0] == depth[1]);
        int drawn = 0;
        for (float d : depth[0]) drawn += d < 1;
        EXPECT_GT(drawn, 1000);
    }
}

TEST(CsgPathSwitches, EachPathSetsTheRenderersSwitches) {
    const struct {
        const char* name;
        CsgPath path;
        bool fast, robust, tree;
    } paths[] = {{"exact", CsgPath::Exact, false, false, false},
                 {"fast", CsgPath::Fast, true, false, false},
                 {"robust", CsgPath::Robust, true, true, false},
                 {"tree", CsgPath::Tree, true, false, true}};
    for (const auto& p : paths) {
        SCOPED_TRACE(p.name);
        ASSERT_EQ(CsgPathFromName(p.name), p.path);
        EXPECT_STREQ(CsgPathName(p.path), p.name);
        ENABLEFASTCSG = !p.fast;
        ENABLEROBUSTCSG = !p.robust;
        ENABLETREECSG = !p.tree;
        UseCsgPath(p.path);
        EXPECT_EQ(ENABLEFASTCSG, p.fast);
        EXPECT_EQ(ENABLEROBUSTCSG, p.robust);
        EXPECT_EQ(ENABLETREECSG, p.tree);
        EXPECT_EQ(CurrentCsgPath(), p.path);
    }
    EXPECT_EQ(NextCsgPath(CsgPath::Exact), CsgPath::Fast);
    EXPECT_EQ(NextCsgPath(CsgPath::Fast), CsgPath::Robust);
    EXPECT_EQ(NextCsgPath(CsgPath::Robust), CsgPath::Tree);
    EXPECT_EQ(NextCsgPath(CsgPath::Tree), CsgPath::Exact);
    for (const char* bad : {"", "Exact", "slow", "robust "}) EXPECT_FALSE(CsgPathFromName(bad)) << bad;
    UseCsgPath(CsgPath::Fast);
}

// ---- the viewer's reloading ---------------------------------------------------------------------------

void Write(const std::string& path, const char* text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
}

TEST_F(SceneGL, AFileWithErrorsLeavesTheLastGoodSceneOnScreen) {
    const std::string dir = ::testing::TempDir() + "scene_watch";
    std::filesystem::create_directories(dir);
    WatchedScene w;
    w.file.path = dir + "/live.scene";
    Write(w.file.path, "A box -1 -1 0 1 1 1\nB cylinder 0 0 -1 2 0.5\nview 3 -4 3 0 0 0.5\n");
    std::vector<std::string> errors;
    auto frame = [&] {
        DrawSceneFrame(ViewOfScene(w.scene, 160.0 / 120), false);
        return gl.ReadRGBA();
    };
    ASSERT_EQ(RefreshShownScene(w, errors), Reload::Replaced);
    EXPECT_TRUE(errors.empty());
    const std::vector<uint8_t> good = frame();
    EXPECT_EQ(RefreshShownScene(w, errors), Reload::Unchanged);

    // A bad edit: the viewer says why and draws exactly what it drew before.
    Write(w.file.path, "A box -1 -1 0 1 1 1\nB cylinder 0 0 -1 2\nC box -3 -3 -1 3 3 0\nview 3 -4 3 0 0 0.5\n");
    ASSERT_EQ(RefreshShownScene(w, errors), Reload::Refused);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], w.file.path + ":2: cylinder expects X Y Z0 Z1 R [N], got 4 values");
    EXPECT_EQ(frame(), good);
    EXPECT_EQ(RefreshShownScene(w, errors), Reload::Unchanged);  // said once, not every frame
    EXPECT_TRUE(errors.empty());

    // The file gone for a moment (an editor saving) is refused the same way.
    std::filesystem::remove(w.file.path);
    EXPECT_EQ(RefreshShownScene(w, errors), Reload::Refused);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot read the file"), std::string::npos);
    EXPECT_EQ(frame(), good);

    // The edit mended: the new scene replaces the old one on screen.
    Write(w.file.path, "A box -1 -1 0 1 1 1\nB cylinder 0 0 -1 2 0.8\nC box -3 -3 -1 3 3 0\nview 3 -4 3 0 0 0.5\n");
    ASSERT_EQ(RefreshShownScene(w, errors), Reload::Replaced);
    EXPECT_EQ(w.scene.solids.size(), 3u);
    EXPECT_NE(frame(), good);
}

// A stamp kept in whole seconds (Windows' C library, FAT) does not change when
// a quick edit keeps the file's size: while the stamp is young the text is
// compared. Here the time is put back by hand after each rewrite.
TEST(SceneWatch, AQuickRewriteWithTheSameSizeAndTimeIsSeen) {
    namespace fs = std::filesystem;
    const std::string dir = ::testing::TempDir() + "scene_watch_stamp";
    fs::create_directories(dir);
    WatchedScene w;
    w.file.path = dir + "/quick.scene";
    Write(w.file.path, "A box 0 0 0 1 1 1\n");
    std::vector<std::string> errors;
    ASSERT_EQ(ReloadIfChanged(w, errors), Reload::Replaced);
    const fs::file_time_type written = fs::last_write_time(w.file.path);
    const auto rewrite = [&](const char* text) {
        Write(w.file.path, text);
        fs::last_write_time(w.file.path, written);
    };

    rewrite("A box 0 0 0 2 1 1\n");
    ASSERT_EQ(ReloadIfChanged(w, errors), Reload::Replaced);
    ASSERT_EQ(w.scene.solids.size(), 1u);
    EXPECT_EQ(w.scene.solids[0].hi[0], 2);
    EXPECT_EQ(ReloadIfChanged(w, errors), Reload::Unchanged);

    rewrite("A box 0 0 0 2 1 q\n");
    ASSERT_EQ(ReloadIfChanged(w, errors), Reload::Refused);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], w.file.path + ":1: expected a number for Z1, got \"q\"");
    EXPECT_EQ(ReloadIfChanged(w, errors), Reload::Unchanged);  // said once
    EXPECT_EQ(w.scene.solids[0].hi[0], 2);

    rewrite("A box 0 0 0 3 1 1\n");
    ASSERT_EQ(ReloadIfChanged(w, errors), Reload::Replaced);
    EXPECT_EQ(w.scene.solids[0].hi[0], 3);
}

}  // namespace
}  // namespace orvane::scene
