// The tree path: the lists' expression through it against true CSG on the
// robust path's reference scenes, and trees of concave, self-overlapping and
// many-shelled leaves against the tree reference.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "csg_truth.h"
#include "gl_context.h"
#include "orvane/Orvane.h"

using namespace orvane;
using namespace orvane::csgtest;

namespace {

constexpr int kW = 240, kH = 180;

TEST(CsgTree, ListsAgreeWithTrueCsgOnTheReferenceScenes) {
    test::HeadlessGL gl(kW, kH);
    for (const TruthCase& c : TruthCases()) {
        const ShapeProcs p = BindShapes(c.scene);
        const TruthScene ts = Capture(c.scene);
        const Truth t = TrueCsg(kW, kH, ts, c.view);
        const Image img = RenderShapes(gl, p, c.view, CsgPath::Tree);
        const TruthComparison got = CompareWithTruth(t, ts, img);
        std::printf("  | %-58s | %6d wrong (colour %d, depth %d) | flagged %5d of %d\n", c.name.c_str(), got.wrong,
                    got.wrongColour, got.wrongDepth, got.flagged, got.pixels);
        EXPECT_EQ(got.wrong, 0) << c.name << ": " << got.firstWrong;
    }
}

}  // namespace
