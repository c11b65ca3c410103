// LOADBMPFROMFILE: the bitmap, and the palette made from the colour table or
// the halftone palette, owned by the caller.
#include <gtest/gtest.h>

#include "button_images.h"
#include "orvane/window/imagebutton.h"
#include "temp_dir.h"

using namespace orvane;
using namespace orvane::platform;
using orvane::buttons::MakePicture;
using orvane::buttons::Picture;
using orvane::buttons::Rgb;

namespace {

// The picture's colours in the order the writer puts them in the colour table
// (first appearance, top row first).
const Rgb kColours[] = {{12, 34, 56}, {255, 0, 255}, {200, 201, 2}};

Picture ThreeColours() {
    Picture p = MakePicture(7, 5, kColours[0]);
    p.at(3, 0) = kColours[1];
    p.at(6, 4) = kColours[2];
    return p;
}

}  // namespace

TEST(LoadBmpFromFile, PalettedFilesGiveTheirColourTable) {
    test::TempDir dir;
    const Picture p = ThreeColours();
    for (int bits : {8, 4, 1}) {
        SCOPED_TRACE(bits);
        Picture q = p;
        if (bits == 1) q.at(6, 4) = kColours[0];  // two colours only
        const uint32_t colours = bits == 1 ? 2 : 3;
        ASSERT_TRUE(buttons::WriteBmpIndexed(dir.File("pal.bmp"), q, bits));
        const size_t gdiBefore = GdiObjectCount();

        HPALETTE pal = 0;
        const HBITMAP bmp = LOADBMPFROMFILE(dir.File("pal.bmp").c_str(), pal);
        ASSERT_NE(bmp, 0u);
        ASSERT_NE(pal, 0u);
        BITMAP bm;
        ASSERT_GT(GetObject(bmp, sizeof bm, &bm), 0);
        EXPECT_EQ(bm.bmWidth, 7);
        EXPECT_EQ(bm.bmHeight, 5);
        EXPECT_EQ(bm.bmBitsPixel, bits);

        PALETTEENTRY entries[256];
        ASSERT_EQ(GetPaletteEntries(pal, 0, 256, entries), 256u);
        for (uint32_t i = 0; i < colours; ++i) {
            // The table stores blue, green, red; the palette red, green, blue.
            EXPECT_EQ(entries[i].peRed, kColours[i].r) << i;
            EXPECT_EQ(entries[i].peGreen, kColours[i].g) << i;
            EXPECT_EQ(entries[i].peBlue, kColours[i].b) << i;
            EXPECT_EQ(entries[i].peFlags, 0) << i;
        }
        // Past the file's table the entries are defined: black.
        for (uint32_t i = colours; i < 256; ++i)
            ASSERT_TRUE(entries[i].peRed == 0 && entries[i].peGreen == 0 && entries[i].peBlue == 0) << i;

        // Bitmap and palette belong to the caller and are all that was left behind.
        EXPECT_EQ(GdiObjectCount(), gdiBefore + 2);
        EXPECT_TRUE(DeleteObject(bmp));
        EXPECT_TRUE(DeleteObject(pal));
        EXPECT_EQ(GdiObjectCount(), gdiBefore);
    }
}

TEST(LoadBmpFromFile, DeeperFilesGetTheHalftonePalette) {
    test::TempDir dir;
    ASSERT_TRUE(buttons::WriteBmp24(dir.File("deep.bmp"), ThreeColours()));
    HPALETTE pal = 0;
    const HBITMAP bmp = LOADBMPFROMFILE(dir.File("deep.bmp").c_str(), pal);
    ASSERT_NE(bmp, 0u);
    ASSERT_NE(pal, 0u);
    BITMAP bm;
    GetObject(bmp, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 24);
    PALETTEENTRY got[256], halftone[256];
    ASSERT_EQ(GetPaletteEntries(pal, 0, 256, got), 256u);
    const HPALETTE reference = CreateHalftonePalette(0);
    GetPaletteEntries(reference, 0, 256, halftone);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(got[i].peRed == halftone[i].peRed && got[i].peGreen == halftone[i].peGreen &&
                    got[i].peBlue == halftone[i].peBlue)
            << i;
    DeleteObject(reference);
    DeleteObject(bmp);
    DeleteObject(pal);
}

TEST(LoadBmpFromFile, FailureLeavesThePaletteAlone) {
    test::TempDir dir;
    const size_t gdiBefore = GdiObjectCount();
    HPALETTE pal = 4242;
    EXPECT_EQ(LOADBMPFROMFILE(dir.File("absent.bmp").c_str(), pal), 0u);
    EXPECT_EQ(pal, 4242u);
    EXPECT_EQ(LOADBMPFROMFILE(nullptr, pal), 0u);
    EXPECT_EQ(pal, 4242u);
    EXPECT_EQ(GdiObjectCount(), gdiBefore);
}
