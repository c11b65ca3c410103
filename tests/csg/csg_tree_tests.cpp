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

// A first allocation far too small: one distinct leaf per pixel and a few
// kilobytes of fragments. The frame is resolved again with more room and in
// bands of rows, and comes out the same as with the default room.
TEST(CsgTree, AFrameThatOverflowsASmallFirstRoomIsStillRight) {
    test::HeadlessGL gl(kW, kH);
    const TruthCase c = TruthCases()[4];  // two overlapping cuts with coplanar faces
    const ShapeProcs p = BindShapes(c.scene);
    const Image roomy = RenderShapes(gl, p, c.view, CsgPath::Tree);
    const CsgTreeStats usual = LastCsgTreeStats();
    SetCsgTreeRoom({1, 4096});
    const Image tight = RenderShapes(gl, p, c.view, CsgPath::Tree);
    const CsgTreeStats small = LastCsgTreeStats();
    SetCsgTreeRoom({});
    EXPECT_EQ(usual.bands, 1);
    EXPECT_GT(small.bands, 8) << "the fragments should not fit in 4 KB at once";
    EXPECT_GT(small.distinctLeaves, 1) << "the room for distinct leaves should have grown";
    EXPECT_GT(small.resolves, small.bands) << "some band should have been resolved again";
    EXPECT_EQ(small.fragments, usual.fragments);
    EXPECT_EQ(Differences(roomy, tight), 0);
    const TruthScene ts = Capture(c.scene);
    const TruthComparison got = CompareWithTruth(TrueCsg(kW, kH, ts, c.view), ts, tight);
    EXPECT_EQ(got.wrong, 0) << got.firstWrong;
}

}  // namespace
