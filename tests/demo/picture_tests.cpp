// Pictures of the real start-up and frame at 800 x 600: with colour material
// on and texturing off, the colours of the solids show which solid made
// which face. Every sample point is projected with the frame's own matrices,
// and the depth buffer must agree that the point itself is what is visible.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "demo/app.h"
#include "demo/frame.h"
#include "demo_run.h"
#include "orvane/Orvane.h"

namespace csgdemo::test {
namespace {

using namespace orvane;

enum class Hue { Red, Green, Teal, Olive, Orange, NotRed };

const char* HueName(Hue h) {
    switch (h) {
    case Hue::Red: return "red";
    case Hue::Green: return "green";
    case Hue::Teal: return "teal";
    case Hue::Olive: return "olive";
    case Hue::Orange: return "orange";
    case Hue::NotRed: return "not red";
    }
    return "?";
}

// Lit colours keep the hue of (1,0,0), (0,1,0), (0,.5,.5), (.5,.5,0) and (1,.5,.25).
bool IsHue(Hue h, int r, int g, int b) {
    switch (h) {
    case Hue::Red: return r > 100 && g < r / 4 && b < r / 4;
    case Hue::Green: return g > 100 && r < g / 4 && b < g / 4;
    case Hue::Teal: return g > 50 && b > 50 && std::abs(g - b) < 20 && r < g / 4;
    case Hue::Olive: return r > 50 && g > 50 && std::abs(r - g) < 20 && b < r / 4;
    case Hue::Orange: return r > 100 && g > r * 3 / 10 && g < r * 9 / 10 && b < g * 8 / 10;
    case Hue::NotRed: return !(r > 100 && g < r / 4 && b < r / 4);
    }
    return false;
}

struct Sample {
    const char* what;
    double x, y, z;
    Hue hue;
    bool mustBeVisible = true;  // false: the point must be hidden or absent (a hole)
};

class CastlePicture : public DemoRun {
protected:
    struct Frame {
        std::vector<uint8_t> rgba;
        std::vector<float> depth;
        Mat4 modelview, projection;
    };

    Frame Draw(float xrot, float yrot, float depth, bool texture, bool colour, bool debug) {
        XROT = xrot;
        YROT = yrot;
        DEPTH = depth;
        ABILITATEXTURE = texture;
        ABILITACOLORE = colour;
        ABILITADEBUG = debug;
        DEMOITERATION();
        Frame f;
        f.modelview = CurrentMatrix(GL_MODELVIEW_MATRIX);
        f.projection = CurrentMatrix(GL_PROJECTION_MATRIX);
        f.rgba.resize(static_cast<size_t>(kWidth) * kHeight * 4);
        f.depth.resize(static_cast<size_t>(kWidth) * kHeight);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
        glReadPixels(0, 0, kWidth, kHeight, GL_DEPTH_COMPONENT, GL_FLOAT, f.depth.data());
        return f;
    }

    // Distance from the eye along the view axis for a window depth (near 0.1, far 100).
    static double EyeDistance(double zWindow) {
        const double n = 0.1, f = 100, ndc = zWindow * 2 - 1;
        return 2 * n * f / (f + n - ndc * (f - n));
    }

    void Check(const Frame& f, const Sample& s) {
        const GLint viewport[4] = {0, 0, kWidth, kHeight};
        double wx, wy, wz;
        ASSERT_TRUE(gluProject(s.x, s.y, s.z, f.modelview.data(), f.projection.data(), viewport, &wx, &wy, &wz));
        const int px = static_cast<int>(wx), py = static_cast<int>(wy);
        ASSERT_TRUE(px >= 1 && py >= 1 && px < kWidth - 1 && py < kHeight - 1) << s.what << " is off screen";
        const size_t i = static_cast<size_t>(py) * kWidth + px;
        const double seen = EyeDistance(f.depth[i]), want = EyeDistance(wz);
        const int r = f.rgba[i * 4], g = f.rgba[i * 4 + 1], b = f.rgba[i * 4 + 2];
        const std::string where = std::string(s.what) + " at pixel (" + std::to_string(px) + ", " +
                                  std::to_string(py) + ") colour (" + std::to_string(r) + ", " + std::to_string(g) +
                                  ", " + std::to_string(b) + ") depth " + std::to_string(seen) + " point " +
                                  std::to_string(want);
        if (s.mustBeVisible) {
            // Half a pixel along a face seen at a grazing angle is worth up to about 0.2 units.
            EXPECT_NEAR(seen, want, 0.25) << where << ": something else is in front or the face is missing";
        } else {
            EXPECT_GT(seen, want + 0.5) << where << ": the point should have been cut away";
        }
        // The 3 x 3 neighbourhood must agree, so that an edge cannot pass by luck.
        int agree = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const size_t j = (static_cast<size_t>(py + dy) * kWidth + px + dx) * 4;
                agree += IsHue(s.hue, f.rgba[j], f.rgba[j + 1], f.rgba[j + 2]);
            }
        EXPECT_GE(agree, 8) << where << " should be " << HueName(s.hue);
    }
};

TEST_F(CastlePicture, AtRestColoursShowWhichSolidMadeEachFace) {
    const Frame f = Draw(0, 0, 0, false, true, false);
    const Sample samples[] = {
        {"front wall above the gateway", 0, 5, 7.5, Hue::Red},
        {"front wall between window and corner", -5.5, 2, 7.5, Hue::Red},
        {"tower's side facing the viewer", 9.51, 2, 2.5, Hue::Red},
        {"roof facing the viewer", 9.51, 14.9, 1.5, Hue::Teal},
        {"ground in front of the castle", -11, 0, 11, Hue::Olive},
        {"ground behind the castle on the left", -13, 0, -13, Hue::Olive},
        {"floor slab, cut by MUROINT2", 0, 6.75, 0, Hue::Green},
        {"inner face of the back wall above the slab", 1, 7.2, -7, Hue::Green},
        {"bottom of a crenel in the front wall", -6, 7.5, 7.25, Hue::Orange},
        {"bottom of the crenel at x = 4 in the front wall", 4, 7.5, 7.25, Hue::Orange},
        {"sill of the window at x = -3 in the front wall", -3, 3.75, 7.25, Hue::Orange},
        {"sill of the window at x = 3 in the front wall", 3, 3.75, 7.25, Hue::Orange},
        {"front wall's top between crenels", -5, 8.25, 7.25, Hue::Red},
    };
    for (const Sample& s : samples) Check(f, s);
}

TEST_F(CastlePicture, LevelViewShowsTheGreenBackWallThroughTheGateway) {
    // XROT -25 undoes the fixed tilt: the eye is at (0, 2.7, 41.3), level with the gateway.
    const Frame f = Draw(-25, 0, 0, false, true, false);
    Check(f, {"inner face of the back wall, through the gateway", 0, 1.25, -7, Hue::Green});
    Check(f, {"gateway opening in the front wall", 0, 1.25, 7.5, Hue::NotRed, false});
    Check(f, {"front wall beside the gateway", -2, 1.25, 7.5, Hue::Red});
}

TEST_F(CastlePicture, TheMinusXWallHasWindowAndCrenelAtZ0ThePlusXSideHasNeither) {
    {
        // Turned so that the -x wall faces the viewer.
        const Frame f = Draw(0, 90, 0, false, true, false);
        Check(f, {"sill of the window in the -x wall at z = 0", -7.25, 3.75, 0, Hue::Orange});
        Check(f, {"bottom of the crenel in the -x wall at z = 0", -7.25, 7.5, 0, Hue::Orange});
        Check(f, {"-x wall beside that window", -7.5, 4.75, -1.5, Hue::Red});
    }
    {
        // The same, at eye level.
        const Frame f = Draw(-25, 90, 0, false, true, false);
        Check(f, {"window hole in the -x wall at z = 0", -7.5, 4.75, 0, Hue::NotRed, false});
        Check(f, {"crenel notch in the -x wall at z = 0", -7.5, 8.0, 0, Hue::NotRed, false});
        // Through the window: the +x wall's inner face at z = 0 is whole.
        Check(f, {"+x wall's inner face at z = 0, seen through the window", 7, 5.5, 0, Hue::Green});
    }
    {
        // The +x side faces the viewer: the tower there is whole at z = 0.
        const Frame f = Draw(-25, -90, 0, false, true, false);
        Check(f, {"tower at window height, z = 0", 12.01, 4.75, 0, Hue::Red});
        Check(f, {"tower at crenel height, z = 0", 12.01, 8.0, 0, Hue::Red});
    }
}

TEST_F(CastlePicture, DebugViewAddsOutlines) {
    const Frame plain = Draw(0, 0, 0, false, true, false);
    const Frame outlined = Draw(0, 0, 0, false, true, true);
    int changed = 0;
    for (size_t i = 0; i < plain.rgba.size(); i += 4)
        changed += plain.rgba[i] != outlined.rgba[i] || plain.rgba[i + 1] != outlined.rgba[i + 1] ||
                   plain.rgba[i + 2] != outlined.rgba[i + 2];
    std::printf("debug outlines changed %d pixels\n", changed);
    EXPECT_GT(changed, 2000);
    // Turning it off again gives the plain picture back.
    const Frame again = Draw(0, 0, 0, false, true, false);
    EXPECT_EQ(again.rgba, plain.rgba);
}

TEST_F(CastlePicture, TexturedPictureDiffersFromColourAndIsNotFlat) {
    const Frame coloured = Draw(0, 0, 0, false, true, false);
    const Frame textured = Draw(0, 0, 0, true, false, false);
    // On the front wall, the stone texture gives many distinct shades.
    const GLint viewport[4] = {0, 0, kWidth, kHeight};
    double x0, y0, z0, x1, y1, z1;
    gluProject(-5, 1, 7.5, textured.modelview.data(), textured.projection.data(), viewport, &x0, &y0, &z0);
    gluProject(-2, 6, 7.5, textured.modelview.data(), textured.projection.data(), viewport, &x1, &y1, &z1);
    std::vector<int> seen(256, 0);
    int distinct = 0;
    for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y)
        for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x) {
            const int grey = textured.rgba[(static_cast<size_t>(y) * kWidth + x) * 4 + 1];
            distinct += seen[grey]++ == 0;
        }
    EXPECT_GT(distinct, 20);
    EXPECT_NE(coloured.rgba, textured.rgba);
}

}  // namespace
}  // namespace csgdemo::test
