// Regions as sorted rectangle sets, and the region builder that cuts a
// button's shape out of its image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "button_images.h"
#include "orvane/window/imagebutton.h"
#include "temp_dir.h"

using namespace orvane;
using namespace orvane::platform;
using orvane::buttons::MakePicture;
using orvane::buttons::Picture;
using orvane::buttons::Rgb;

namespace {

// The y-x banded form: bands ordered and apart, spans in a band ordered and
// not touching, no two touching bands with the same spans.
void ExpectBanded(HRGN rgn) {
    // Reads the region's rectangles in stored order. The first pass checks each rectangle only
    // against the one before it, and that is enough: a shared top marks the same band, and a later
    // band must start at or below the bottom of the one before. For example, {0,0,4,2} followed by
    // {4,0,9,2} fails the strict right < left test, because touching spans belong in one
    // rectangle.
    const std::vector<RECT>& r = *RegionRects(rgn);
    for (size_t i = 0; i < r.size(); ++i) {
        ASSERT_LT(r[i].left, r[i].right);
        ASSERT_LT(r[i].top, r[i].bottom);
        if (i == 0) continue;
        const RECT& p = r[i - 1];
        if (p.top == r[i].top) {
            ASSERT_EQ(p.bottom, r[i].bottom) << "rectangles of one band differ in height at " << i;
            ASSERT_LT(p.right, r[i].left) << "spans overlap or touch at " << i;
        } else {
            ASSERT_LE(p.bottom, r[i].top) << "bands overlap at " << i;
        }
    }
    // Touching bands must differ, else they should have been one.
    size_t a = 0;
    // Each turn takes the band [a, b) and the band after it, [b, c). They are compared span by
    // span only when they touch vertically and hold the same number of spans, so bands {0,0,4,1}
    // and {0,1,4,2} are reported as not merged.
    while (a < r.size()) {
        size_t b = a;
        while (b < r.size() && r[b].top == r[a].top) ++b;
        size_t c = b;
        while (c < r.size() && r[c].top == r[b].top) ++c;
        if (b < r.size() && r[a].bottom == r[b].top && c - b == b - a) {
            bool same = true;
            for (size_t k = 0; k < b - a; ++k)
                same = same && r[a + k].left == r[b + k].left && r[a + k].right == r[b + k].right;
            ASSERT_FALSE(same) << "bands at y=" << r[a].top << " and y=" << r[b].top << " were not merged";
        }
        a = b;
    }
}

// Gives the reference answer for hit tests. A point is inside when some rectangle holds it, with
// left and top included and right and bottom excluded. A rectangle with right <= left or bottom <=
// top holds no point, which matches the region ignoring it.
bool InAny(const std::vector<RECT>& rects, int x, int y) {
    for (const RECT& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

// One union case; bandedCount is the number of rectangles the banded form of the union must have.
struct UnionCase {
    const char* name;
    std::vector<RECT> rects;
    size_t bandedCount;  // rectangles of the banded form
};

const UnionCase kUnions[] = {
    {"single", {{2, 3, 9, 7}}, 1},
    {"empty and inverted ignored", {{5, 5, 5, 9}, {4, 4, 2, 8}}, 0},
    {"overlapping", {{0, 0, 6, 6}, {3, 3, 10, 9}}, 3},
    {"touching side by side merge", {{0, 0, 4, 5}, {4, 0, 9, 5}}, 1},
    {"rows of one width coalesce", {{1, 0, 8, 1}, {1, 1, 8, 2}, {1, 2, 8, 3}}, 1},
    {"nested", {{0, 0, 12, 12}, {3, 3, 5, 5}}, 1},
    {"two spans in a band", {{0, 0, 3, 4}, {6, 0, 9, 4}}, 2},
    {"cross", {{4, 0, 7, 12}, {0, 4, 12, 7}}, 3},
    {"staircase out of order", {{6, 6, 9, 9}, {0, 0, 3, 3}, {3, 3, 6, 6}}, 3},
    {"negative coordinates", {{-5, -4, 2, 1}, {0, -1, 6, 3}}, 3},
};

}  // namespace

TEST(Regions, UnionsAreBandedAndHitTestExactly) {
    for (const UnionCase& c : kUnions) {
        SCOPED_TRACE(c.name);
        // The vector overload of ExtCreateRegion turns the list, given in any order, into one
        // region.
        const HRGN rgn = ExtCreateRegion(c.rects);
        ASSERT_NE(rgn, 0u);
        ExpectBanded(rgn);
        EXPECT_EQ(RegionRects(rgn)->size(), c.bandedCount);
        // The grid -7..14 covers every case rectangle, whose coordinates lie in -5..12, with a
        // margin, and each point must agree with InAny.
        for (int y = -7; y < 15; ++y)
            for (int x = -7; x < 15; ++x)
                ASSERT_EQ(PtInRegion(rgn, x, y), InAny(c.rects, x, y)) << "(" << x << ", " << y << ")";

        // The same set built as two halves merged by OR, in place.
        const size_t half = c.rects.size() / 2;
        // With a single rectangle, half is 0, so the first half is built from an empty list and
        // the OR starts from an empty region.
        const HRGN a = ExtCreateRegion(std::vector<RECT>(c.rects.begin(), c.rects.begin() + half));
        const HRGN b = ExtCreateRegion(std::vector<RECT>(c.rects.begin() + half, c.rects.end()));
        // Destination and first source are the same handle, so the in-place OR must still produce
        // the full union.
        CombineRgn(a, a, b, RGN_OR);
        ExpectBanded(a);
        const std::vector<RECT>& x = *RegionRects(a);
        const std::vector<RECT>& y = *RegionRects(rgn);
        // Comparing rectangle by rectangle, and not only point by point, checks that the banded
        // form is unique: one set of points gives one list however it was built.
        ASSERT_EQ(x.size(), y.size());
        for (size_t i = 0; i < x.size(); ++i)
            EXPECT_TRUE(x[i].left == y[i].left && x[i].top == y[i].top && x[i].right == y[i].right &&
                        x[i].bottom == y[i].bottom);
        DeleteObjectRgn(a);
        DeleteObjectRgn(b);
        DeleteObjectRgn(rgn);
    }
}

// Many random sets merged one after another by OR, as the region builder
// merges its batches: the same points as the rectangles, in the one banded form.
TEST(Regions, RepeatedOrMatchesTheUnionOfAllRectangles) {
    // A fixed seed makes the 300 rounds the same on every run. next(n) is a linear congruential
    // step that returns a value in 0..n-1, taken from the bits above the lowest eight.
    uint32_t seed = 7;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(n));
    };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<RECT> all;
        // The running result starts as an empty region made from a zero-size rectangle.
        const HRGN result = CreateRectRgn(0, 0, 0, 0);
        const int parts = 1 + next(4);
        for (int p = 0; p < parts; ++p) {
            std::vector<RECT> part;
            const int count = 1 + next(10);
            for (int i = 0; i < count; ++i) {
                // Each round has one to four batches of one to ten rectangles. Every rectangle is
                // at least 1 by 1, with left and top in -4..19, so all corners lie within -4..28
                // in x and -4..25 in y, inside the checked grid -6..31.
                const int32_t l = next(24) - 4, t = next(24) - 4;
                part.push_back(RECT{l, t, l + 1 + next(9), t + 1 + next(6)});
            }
            all.insert(all.end(), part.begin(), part.end());
            const HRGN batch = ExtCreateRegion(part);
            // Each batch is ORed into the result in place and then deleted, batch after batch.
            CombineRgn(result, result, batch, RGN_OR);
            DeleteObject(batch);
        }
        ExpectBanded(result);
        for (int y = -6; y < 32; ++y)
            for (int x = -6; x < 32; ++x) ASSERT_EQ(PtInRegion(result, x, y), InAny(all, x, y)) << x << "," << y;
        // The same rectangles given in one call produce the reference list that the merged result
        // must equal exactly.
        const HRGN whole = ExtCreateRegion(all);
        const std::vector<RECT>& a = *RegionRects(result);
        const std::vector<RECT>& b = *RegionRects(whole);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_TRUE(a[i].left == b[i].left && a[i].top == b[i].top && a[i].right == b[i].right &&
                        a[i].bottom == b[i].bottom);
        DeleteObject(whole);
        DeleteObject(result);
    }
}

// Rows gathered from the top down and cut into batches anywhere, even inside a
// row, as the region builder does: in whichever operand the result is kept, the
// batches join across their seams into the one banded form of the whole.
TEST(Regions, TopDownBatchesJoinAcrossTheirSeams) {
    // Sixty one-pixel rows. band = y / 4 gives fifteen bands of four equal rows, each with band %
    // 3 + 1 spans, 120 rows in all; row y = 5 is band 1, with spans [1,7) and [11,17). In bands 4
    // and 14 the spans touch, band 4 giving [0,10) and [10,20), so the banded form must join them
    // into one span.
    std::vector<RECT> rows;
    for (int32_t y = 0; y < 60; ++y) {
        // Bands of four equal rows, one to three spans each.
        const int32_t band = y / 4;
        for (int32_t k = 0; k <= band % 3; ++k)
            rows.push_back(RECT{k * 10 + band % 2, y, k * 10 + 6 + band % 5, y + 1});
    }
    const HRGN whole = ExtCreateRegion(rows);
    // Batch sizes 5 and 7 end batches inside a band, and even between two spans of one row. Size
    // 64 splits the 120 rows into 64 and 56, and size 1 merges row by row.
    for (size_t batch : {size_t{1}, size_t{2}, size_t{5}, size_t{7}, size_t{64}}) {
        // resultFirst decides whether the accumulated region is the first or the second source of
        // CombineRgn. The destination is always the result, so both operand orders are checked in
        // place.
        for (bool resultFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << "batches of " << batch << (resultFirst ? ", result first" : ", result second"));
            HRGN result = 0;
            for (size_t i = 0; i < rows.size(); i += batch) {
                const HRGN part = ExtCreateRegion(
                    std::vector<RECT>(rows.begin() + i, rows.begin() + std::min(rows.size(), i + batch)));
                // The first batch's region becomes the result itself, so this test never starts
                // from an empty region.
                if (!result) {
                    result = part;
                    continue;
                }
                // A failed combine is caught here at once, not later as a wrong shape.
                ASSERT_NE(resultFirst ? CombineRgn(result, result, part, RGN_OR) : CombineRgn(result, part, result, RGN_OR),
                          RGN_ERROR);
                DeleteObject(part);
            }
            ExpectBanded(result);
            const std::vector<RECT>& got = *RegionRects(result);
            const std::vector<RECT>& want = *RegionRects(whole);
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_TRUE(got[i].left == want[i].left && got[i].top == want[i].top && got[i].right == want[i].right &&
                            got[i].bottom == want[i].bottom)
                    << i;
            DeleteObject(result);
        }
    }
    DeleteObject(whole);
}

// CombineRgn reports NULLREGION for an empty result, SIMPLEREGION for one rectangle and
// COMPLEXREGION for more than one.
TEST(Regions, CombineReportsTheKindOfResult) {
    const HRGN empty = CreateRectRgn(0, 0, 0, 0);
    const HRGN one = CreateRectRgn(0, 0, 4, 4);
    const HRGN other = CreateRectRgn(10, 10, 12, 12);
    const HRGN dest = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(dest, empty, empty, RGN_OR), NULLREGION);
    EXPECT_EQ(CombineRgn(dest, one, empty, RGN_OR), SIMPLEREGION);
    EXPECT_EQ(CombineRgn(dest, one, other, RGN_OR), COMPLEXREGION);
    // RGN_COPY reads only the first source, so 0 is accepted as the second and dest becomes a copy
    // of other.
    EXPECT_EQ(CombineRgn(dest, other, 0, RGN_COPY), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(dest, 11, 11));
    EXPECT_FALSE(PtInRegion(dest, 1, 1));
    // 987654 is a handle this test never created, so the combine must fail with RGN_ERROR.
    EXPECT_EQ(CombineRgn(dest, one, 987654, RGN_OR), RGN_ERROR);
    // DeleteObject must succeed on each of the four handles, dest included after its reuse.
    for (HRGN h : {empty, one, other, dest}) EXPECT_TRUE(DeleteObject(h));
}

TEST(Regions, RegionDataIsCheckedBeforeUse) {
    // A header followed by three rectangles in one buffer. The stated header size is 32 and each
    // RECT is 16 bytes, as the size checks below assume.
    struct {
        RGNDATAHEADER rdh;
        RECT rects[3];
    } data;
    data.rdh.dwSize = 32;
    data.rdh.iType = RDH_RECTANGLES;
    data.rdh.nCount = 3;
    // Band y 0-1 has spans [0,2) and [5,7), and band y 1-2 has the single span [0,7), so (3,0)
    // falls in the gap while (3,1) does not.
    data.rects[0] = RECT{0, 0, 2, 1};
    data.rects[1] = RECT{5, 0, 7, 1};
    data.rects[2] = RECT{0, 1, 7, 2};
    const auto* rd = reinterpret_cast<const RGNDATA*>(&data);

    const HRGN good = ExtCreateRegion(nullptr, sizeof data, rd);
    ASSERT_NE(good, 0u);
    EXPECT_TRUE(PtInRegion(good, 6, 0));
    EXPECT_FALSE(PtInRegion(good, 3, 0));
    EXPECT_TRUE(PtInRegion(good, 3, 1));
    DeleteObject(good);

    // Every refusal below must return 0 and leave no region behind, which the count at the end
    // checks.
    const size_t before = RegionCount();
    // A count that runs past the stated size would read beyond the buffer.
    EXPECT_EQ(ExtCreateRegion(nullptr, 32 + 2 * 16, rd), 0u);
    // 16 bytes cannot hold even the header.
    EXPECT_EQ(ExtCreateRegion(nullptr, 16, rd), 0u);
    // In 32 bits, 16 * 0x10000001 wraps to just 16, which would seem to fit the buffer.
    data.rdh.nCount = 0x10000001;  // 16 * count overflows 32 bits
    EXPECT_EQ(ExtCreateRegion(nullptr, sizeof data, rd), 0u);
    data.rdh.nCount = 3;
    // A header that states a size other than 32 is refused even though the buffer is large enough.
    data.rdh.dwSize = 40;
    EXPECT_EQ(ExtCreateRegion(nullptr, sizeof data, rd), 0u);
    data.rdh.dwSize = 32;
    // Any type other than RDH_RECTANGLES is refused.
    data.rdh.iType = 2;
    EXPECT_EQ(ExtCreateRegion(nullptr, sizeof data, rd), 0u);
    data.rdh.iType = RDH_RECTANGLES;
    // A transform is refused even when it is the identity.
    const float xform[6] = {1, 0, 0, 1, 0, 0};
    EXPECT_EQ(ExtCreateRegion(xform, sizeof data, rd), 0u);
    // Null region data gives 0.
    EXPECT_EQ(ExtCreateRegion(nullptr, sizeof data, nullptr), 0u);
    EXPECT_EQ(RegionCount(), before);
}

// ---- the region builder ----------------------------------------------------------------

namespace {

// The formats the test files are written in: 24-bit colour, or a palette of 8, 4 or 1 bits per
// pixel.
enum class FileKind { Rgb24, Indexed8, Indexed4, Indexed1 };

// Writes the picture in the chosen format and returns the writer's success; the final return false
// is reached only for a value outside the enum.
bool Write(const std::string& path, const Picture& p, FileKind kind) {
    switch (kind) {
    case FileKind::Rgb24: return buttons::WriteBmp24(path, p);
    case FileKind::Indexed8: return buttons::WriteBmpIndexed(path, p, 8);
    case FileKind::Indexed4: return buttons::WriteBmpIndexed(path, p, 4);
    case FileKind::Indexed1: return buttons::WriteBmpIndexed(path, p, 1);
    }
    return false;
}

const char* Name(FileKind k) {
    switch (k) {
    case FileKind::Rgb24: return "24-bit";
    case FileKind::Indexed8: return "8-bit";
    case FileKind::Indexed4: return "4-bit";
    case FileKind::Indexed1: return "1-bit";
    }
    return "";
}

// Every pixel of the picture, and a frame of pixels around it, against the region.
void ExpectShape(HRGN rgn, const Picture& p, const std::function<bool(const Rgb&)>& opaque) {
    for (int y = -2; y < p.height + 2; ++y)
        for (int x = -2; x < p.width + 2; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < p.width && y < p.height && opaque(p.at(x, y));
            ASSERT_EQ(PtInRegion(rgn, x, y), inside) << "pixel (" << x << ", " << y << ")";
        }
}

// Counts maximal horizontal runs of opaque pixels, each starting at x = 0 or after a non-opaque
// pixel; a row O O . O gives 2. The batch test compares this count with REGIONBATCH.
size_t Runs(const Picture& p, const std::function<bool(const Rgb&)>& opaque) {
    size_t n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (opaque(p.at(x, y)) && (x == 0 || !opaque(p.at(x - 1, y)))) ++n;
    return n;
}

bool NotMagenta(const Rgb& c) { return !(c == buttons::MAGENTA); }

}  // namespace

// One probe: the key colour with red in the low byte, the tolerance, the pixel tried, and whether
// that pixel must be left out of the region.
struct TransparencyCase {
    const char* name;
    uint32_t color;  // 0x00BBGGRR
    uint8_t tolerance;
    Rgb pixel;
    bool transparent;
};

// The table shows that each component's transparent range is [key, key + tolerance], capped at
// 255. Red 254 against key 255 falls below the range, while green 0..1 with tolerance 1 falls
// inside it. Key 0x0A0A0A with tolerance 10 gives 10..20 per component, so red 21 makes the pixel
// opaque.
TEST(BitmapToRegion, TransparentRangeTable) {
    const TransparencyCase cases[] = {
        {"magenta itself", 0xFF00FF, 1, {255, 0, 255}, true},
        {"magenta, green 1 within tolerance 1", 0xFF00FF, 1, {255, 1, 255}, true},
        {"magenta, green 2 beyond tolerance 1", 0xFF00FF, 1, {255, 2, 255}, false},
        {"magenta, red 254 below the range", 0xFF00FF, 1, {254, 0, 255}, false},
        {"magenta, blue 254 below the range", 0xFF00FF, 1, {255, 0, 254}, false},
        {"tolerance 0: exact colour", 0xFF00FF, 0, {255, 0, 255}, true},
        {"tolerance 0: one step off", 0xFF00FF, 0, {255, 1, 255}, false},
        {"component 255 stays [255,255] with tolerance 200", 0xFF00FF, 200, {255, 200, 255}, true},
        {"component 255 with tolerance 200, red 254", 0xFF00FF, 200, {254, 0, 255}, false},
        {"tolerance 200, green 201 beyond", 0xFF00FF, 200, {255, 201, 255}, false},
        {"tolerance 255 on black covers white", 0x000000, 255, {255, 255, 255}, true},
        {"red in the low byte", 0x0000FF, 0, {255, 0, 0}, true},
        {"blue in the high byte", 0xFF0000, 0, {0, 0, 255}, true},
        {"red and blue not swapped", 0x0000FF, 0, {0, 0, 255}, false},
        {"range 10..20 per component, inside", 0x0A0A0A, 10, {20, 15, 10}, true},
        {"range 10..20 per component, one outside", 0x0A0A0A, 10, {21, 15, 10}, false},
    };
    test::TempDir dir;
    const size_t regionsBefore = RegionCount(), gdiBefore = GdiObjectCount();
    for (const TransparencyCase& c : cases) {
        // Each probe goes through both a 24-bit file and an 8-bit indexed one, so the palette path
        // must give the same verdict.
        for (FileKind kind : {FileKind::Rgb24, FileKind::Indexed8}) {
            SCOPED_TRACE(std::string(c.name) + ", " + Name(kind));
            // The probe colour beside an opaque black pixel: the region is (1,0)-(2,1) or both.
            Picture p = MakePicture(2, 1, Rgb{0, 0, 0});
            p.at(0, 0) = c.pixel;
            // With black as the key and tolerance 255, the white pixel is also in range, so that
            // case gives an empty region, which must still be a non-zero handle.
            if (c.color == 0x000000) p.at(1, 0) = Rgb{255, 255, 255};  // black is the key colour here
            const std::string file = dir.File("probe.bmp");
            ASSERT_TRUE(Write(file, p, kind));
            // BITMAPTOREGION takes the file path, the key colour and the tolerance, and returns a
            // region that the test deletes itself.
            const HRGN rgn = BITMAPTOREGION(file.c_str(), c.color, c.tolerance);
            ASSERT_NE(rgn, 0u);
            EXPECT_EQ(PtInRegion(rgn, 0, 0), !c.transparent);
            DeleteObject(rgn);
        }
    }
    // The thirty-two calls must leave no region or GDI object behind.
    EXPECT_EQ(RegionCount(), regionsBefore);
    EXPECT_EQ(GdiObjectCount(), gdiBefore);
}

TEST(BitmapToRegion, OpaqueImageCoversItsRectangle) {
    test::TempDir dir;
    Picture p = MakePicture(37, 23, Rgb{10, 20, 30});
    // A diagonal of (255,2,255) pixels: green 2 is beyond tolerance 1, so these near-magenta
    // pixels stay opaque. Width 37 is larger than height 23, so y % width is just y.
    for (int y = 0; y < p.height; ++y) p.at(y % p.width, y) = Rgb{255, 2, 255};  // near magenta, still opaque
    ASSERT_TRUE(buttons::WriteBmp24(dir.File("full.bmp"), p));
    const HRGN rgn = BITMAPTOREGION(dir.File("full.bmp").c_str(), 0xFF00FF, 1);
    ASSERT_NE(rgn, 0u);
    // One run per row, (0, y, width, y + 1); as a set that is the whole image.
    RECT box;
    // The 23 row rectangles share the same left and right, so the banded form joins them into one
    // and GetRgnBox reports SIMPLEREGION.
    EXPECT_EQ(GetRgnBox(rgn, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 37);
    EXPECT_EQ(box.bottom, 23);
    ExpectShape(rgn, p, [](const Rgb&) { return true; });
    DeleteObject(rgn);
}

TEST(BitmapToRegion, WhollyTransparentImageGivesAnEmptyRegionNotFailure) {
    test::TempDir dir;
    // An all-magenta picture has no runs, yet the builder must still return a region, an empty
    // one, and not 0.
    const Picture p = MakePicture(16, 9, buttons::MAGENTA);
    ASSERT_TRUE(buttons::WriteBmp24(dir.File("clear.bmp"), p));
    const HRGN rgn = BITMAPTOREGION(dir.File("clear.bmp").c_str(), 0xFF00FF, 1);
    ASSERT_NE(rgn, 0u);
    // IsRegion confirms the handle is a live region even though it holds no rectangle.
    EXPECT_TRUE(IsRegion(rgn));
    RECT box;
    EXPECT_EQ(GetRgnBox(rgn, &box), NULLREGION);
    ExpectShape(rgn, p, NotMagenta);
    DeleteObject(rgn);
}

// Three failures are tried: a path that does not exist, a file whose bytes are not a bitmap, and a
// folder.
TEST(BitmapToRegion, UnreadableFilesGiveNoRegionAndLeaveNothingBehind) {
    test::TempDir dir;
    const std::string notBmp = dir.File("text.bmp");
    std::FILE* f = std::fopen(notBmp.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a bitmap at all", f);
    std::fclose(f);
    // The counts are taken after the text file is written, so any region or GDI object left by a
    // failed load would show up.
    const size_t regionsBefore = RegionCount(), gdiBefore = GdiObjectCount();
    EXPECT_EQ(BITMAPTOREGION(dir.File("missing.bmp").c_str(), 0xFF00FF, 1), 0u);
    EXPECT_EQ(BITMAPTOREGION(notBmp.c_str(), 0xFF00FF, 1), 0u);
    EXPECT_EQ(BITMAPTOREGION(dir.path.c_str(), 0xFF00FF, 1), 0u);  // a folder
    EXPECT_EQ(RegionCount(), regionsBefore);
    EXPECT_EQ(GdiObjectCount(), gdiBefore);
}

// Batches of 2000 runs: exactly one full batch, and several batches merged by OR.
TEST(BitmapToRegion, BatchesOfRunsAreMergedExactly) {
    test::TempDir dir;

    // 40 wide, every even pixel opaque: 20 runs a row, 100 rows.
    Picture exact = MakePicture(40, 100, buttons::MAGENTA);
    // Opaque at x = 0, 2, ..., 38 in every row: 20 runs per row over 100 rows makes 2000, which is
    // checked against REGIONBATCH below.
    for (int y = 0; y < exact.height; ++y)
        for (int x = 0; x < exact.width; x += 2) exact.at(x, y) = Rgb{0, 90, 0};

    // A pseudo-random pattern with several thousand runs of varying length.
    Picture many = MakePicture(173, 131, buttons::MAGENTA);
    uint32_t seed = 12345;
    for (Rgb& c : many.pixels) {
        // Another fixed linear congruential sequence; (seed >> 16) % 100 < 55 makes about 55% of
        // pixels black, giving runs of random length.
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 16) % 100 < 55) c = Rgb{0, 0, 0};
    }

    struct Case {
        const char* name;
        const Picture* picture;
        FileKind kind;
    };
    // The same pictures in several bit depths; both are two-colour, so they fit even a 1-bit
    // palette, and every depth must give the same shape.
    const Case cases[] = {
        {"exactly 2000 runs", &exact, FileKind::Rgb24},
        {"exactly 2000 runs, 1-bit", &exact, FileKind::Indexed1},
        {"many runs, 24-bit", &many, FileKind::Rgb24},
        {"many runs, 8-bit", &many, FileKind::Indexed8},
        {"many runs, 4-bit", &many, FileKind::Indexed4},
        {"many runs, 1-bit", &many, FileKind::Indexed1},
    };
    // The run counts are checked on the pictures first, so the cases really reach the exact batch
    // boundary and the path that merges several batches.
    ASSERT_EQ(Runs(exact, NotMagenta), REGIONBATCH);
    ASSERT_GT(Runs(many, NotMagenta), 2 * REGIONBATCH);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.File("runs.bmp");
        ASSERT_TRUE(Write(file, *c.picture, c.kind));
        // Counted per case after the file is written, so the only change allowed is the one
        // returned region.
        const size_t regionsBefore = RegionCount(), gdiBefore = GdiObjectCount();
        const HRGN rgn = BITMAPTOREGION(file.c_str(), 0xFF00FF, 1);
        ASSERT_NE(rgn, 0u);
        // Only the result is left: every batch region was merged and deleted.
        EXPECT_EQ(RegionCount(), regionsBefore + 1);
        EXPECT_EQ(GdiObjectCount(), gdiBefore);
        ExpectBanded(rgn);
        ExpectShape(rgn, *c.picture, NotMagenta);
        DeleteObject(rgn);
    }
}

TEST(BitmapToRegion, ButtonShapesFollowTheirPictures) {
    test::TempDir dir;
    // Round and star pictures, read back through an 8-bit file and a 24-bit file respectively.
    const Picture round = buttons::RoundButton(48, Rgb{200, 40, 40});
    const Picture star = buttons::StarButton(64, Rgb{230, 180, 30});
    ASSERT_TRUE(buttons::WriteBmpIndexed(dir.File("round.bmp"), round, 8));
    ASSERT_TRUE(buttons::WriteBmp24(dir.File("star.bmp"), star));
    // Each pair is a file and the picture it holds; the shape must match pixel by pixel, not only
    // at a corner and the centre.
    for (const auto& [file, picture] : {std::pair{dir.File("round.bmp"), &round}, std::pair{dir.File("star.bmp"), &star}}) {
        SCOPED_TRACE(file);
        const HRGN rgn = BITMAPTOREGION(file.c_str(), 0xFF00FF, 1);
        ASSERT_NE(rgn, 0u);
        ExpectShape(rgn, *picture, NotMagenta);
        EXPECT_FALSE(PtInRegion(rgn, 0, 0));  // corners are cut away
        EXPECT_TRUE(PtInRegion(rgn, picture->width / 2, picture->height / 2));
        DeleteObject(rgn);
    }
}
