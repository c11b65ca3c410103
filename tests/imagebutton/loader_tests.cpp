// LOADBMPFROMFILE: the bitmap, and the palette made from the colour table or
// the halftone palette, owned by the caller.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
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

// The picture's colours in the order the writer puts them in the colour table
// (first appearance, top row first).
const Rgb kColours[] = {{12, 34, 56}, {255, 0, 255}, {200, 201, 2}};

Picture ThreeColours() {
    Picture p = MakePicture(7, 5, kColours[0]);
    p.at(3, 0) = kColours[1];
    p.at(6, 4) = kColours[2];
    return p;
}

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const Bytes& b) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

uint32_t U32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Rewrites an uncompressed 8- or 4-bit bottom-up file as a run-length one: runs of three
// or more as encoded runs, other stretches of three or more as absolute runs (padded to
// 16 bits), shorter ones as encoded runs of one or two pixels (two different indices in
// one 4-bit run), end of line after each row, end of bitmap after the last.
Bytes ToRunLength(const Bytes& file) {
    const uint32_t off = U32(file, 10);
    const int32_t width = static_cast<int32_t>(U32(file, 18)), height = static_cast<int32_t>(U32(file, 22));
    const int bits = file[28];
    const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    Bytes data;
    for (int32_t r = 0; r < height; ++r) {
        std::vector<uint8_t> idx(width);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t b = file[off + r * stride + (bits == 8 ? x : x / 2)];
            idx[x] = bits == 8 ? b : (x % 2 ? b & 0x0F : b >> 4);
        }
        auto runAt = [&](int32_t i) {
            int32_t n = 1;
            while (i + n < width && n < 255 && idx[i + n] == idx[i]) ++n;
            return n;
        };
        for (int32_t i = 0; i < width;) {
            const int32_t run = runAt(i);
            if (run >= 3) {
                data.push_back(static_cast<uint8_t>(run));
                data.push_back(bits == 8 ? idx[i] : static_cast<uint8_t>(idx[i] << 4 | idx[i]));
                i += run;
                continue;
            }
            int32_t n = 0;
            while (i + n < width && n < 255 && runAt(i + n) < 3) ++n;
            if (n >= 3) {
                data.push_back(0);
                data.push_back(static_cast<uint8_t>(n));
                Bytes packed;
                for (int32_t k = 0; k < n; ++k) {
                    if (bits == 8) packed.push_back(idx[i + k]);
                    else if (k % 2 == 0) packed.push_back(static_cast<uint8_t>(idx[i + k] << 4));
                    else packed.back() |= idx[i + k];
                }
                if (packed.size() % 2) packed.push_back(0);
                data.insert(data.end(), packed.begin(), packed.end());
                i += n;
            } else if (bits == 4 && n == 2) {
                data.push_back(2);
                data.push_back(static_cast<uint8_t>(idx[i] << 4 | idx[i + 1]));
                i += 2;
            } else {
                data.push_back(1);
                data.push_back(bits == 8 ? idx[i] : static_cast<uint8_t>(idx[i] << 4));
                i += 1;
            }
        }
        data.push_back(0);
        data.push_back(r + 1 < height ? 0 : 1);
    }
    Bytes out(file.begin(), file.begin() + off);
    Set32(out, 30, bits == 8 ? 1 : 2);  // BI_RLE8, BI_RLE4
    Set32(out, 34, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    Set32(out, 2, static_cast<uint32_t>(out.size()));
    return out;
}

// A 1-bit file of the given size, all index 0, black and magenta.
Bytes Blank1Bit(int32_t width, int32_t height) {
    const uint32_t stride = static_cast<uint32_t>((static_cast<uint64_t>(width) + 31) / 32 * 4);
    Bytes b(14 + 40 + 8, 0);
    b[0] = 'B';
    b[1] = 'M';
    Set32(b, 10, 14 + 40 + 8);
    Set32(b, 14, 40);
    Set32(b, 18, static_cast<uint32_t>(width));
    Set32(b, 22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = 1;
    Set32(b, 34, stride * static_cast<uint32_t>(height));
    Set32(b, 46, 2);
    b[54 + 4] = 255;
    b[54 + 6] = 255;
    b.resize(b.size() + size_t{stride} * height, 0);
    Set32(b, 2, static_cast<uint32_t>(b.size()));
    return b;
}

// The bitmap's pixels as blue, green, red, unused, top row first, read back through a
// 32-bit section as the region builder reads them.
Bytes PixelsOf(HBITMAP bitmap) {
    BITMAP bm;
    GetObject(bitmap, sizeof bm, &bm);
    const HDC from = CreateCompatibleDC(0), to = CreateCompatibleDC(0);
    BITMAPINFO bi;
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = -bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP section = CreateDIBSection(to, &bi, DIB_RGB_COLORS, &bits, 0, 0);
    const HGDIOBJ oldFrom = SelectObject(from, bitmap), oldTo = SelectObject(to, section);
    BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY);
    const auto* p = static_cast<const uint8_t*>(bits);
    Bytes out(p, p + size_t{4} * bm.bmWidth * bm.bmHeight);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    DeleteObject(section);
    return out;
}

}  // namespace

// A run-length file loads as the same picture, palette and shape as its uncompressed twin.
TEST(LoadBmpFromFile, RunLengthFilesLoadLikeTheirUncompressedTwins) {
    test::TempDir dir;
    Picture p = buttons::StarButton(53, Rgb{230, 180, 30});
    // Scattered pixels of other colours, for stretches that are not runs.
    for (int y = 3; y < p.height; y += 5)
        for (int x = y % 7; x < p.width; x += 3 + y % 4) p.at(x, y) = kColours[(x + y) % 3 == 1 ? 0 : 2];
    for (int bits : {8, 4}) {
        SCOPED_TRACE(bits);
        const std::string plain = dir.File("plain.bmp"), rle = dir.File("rle.bmp");
        ASSERT_TRUE(buttons::WriteBmpIndexed(plain, p, bits));
        const Bytes compressed = ToRunLength(ReadFile(plain));
        ASSERT_TRUE(WriteFile(rle, compressed));
        ASSERT_LT(compressed.size(), ReadFile(plain).size());
        const size_t gdiBefore = GdiObjectCount(), regionsBefore = RegionCount();

        HPALETTE palA = 0, palB = 0;
        const HBITMAP a = LOADBMPFROMFILE(plain.c_str(), palA);
        const HBITMAP b = LOADBMPFROMFILE(rle.c_str(), palB);
        ASSERT_NE(a, 0u);
        ASSERT_NE(b, 0u) << "the run-length file was refused";
        BITMAP bm;
        GetObject(b, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, p.width);
        EXPECT_EQ(bm.bmHeight, p.height);
        EXPECT_EQ(bm.bmBitsPixel, bits);
        PALETTEENTRY ea[256], eb[256];
        ASSERT_EQ(GetPaletteEntries(palA, 0, 256, ea), 256u);
        ASSERT_EQ(GetPaletteEntries(palB, 0, 256, eb), 256u);
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(ea[i].peRed == eb[i].peRed && ea[i].peGreen == eb[i].peGreen && ea[i].peBlue == eb[i].peBlue) << i;
        const Bytes pixels = PixelsOf(b);
        EXPECT_EQ(pixels, PixelsOf(a));
        // And the picture itself: top left is magenta, the centre the star's face.
        EXPECT_TRUE(pixels[0] == 255 && pixels[1] == 0 && pixels[2] == 255);
        for (HGDIOBJ h : {a, b, palA, palB}) DeleteObject(h);

        const HRGN ra = BITMAPTOREGION(plain.c_str(), 0xFF00FF, 1), rb = BITMAPTOREGION(rle.c_str(), 0xFF00FF, 1);
        ASSERT_NE(rb, 0u);
        const std::vector<RECT>& x = *RegionRects(ra);
        const std::vector<RECT>& y = *RegionRects(rb);
        ASSERT_EQ(x.size(), y.size());
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_TRUE(x[i].left == y[i].left && x[i].top == y[i].top && x[i].right == y[i].right &&
                        x[i].bottom == y[i].bottom)
                << i;
        DeleteObject(ra);
        DeleteObject(rb);
        EXPECT_EQ(GdiObjectCount(), gdiBefore);
        EXPECT_EQ(RegionCount(), regionsBefore);
    }

    // Run-length data that leaves the image is refused, not clipped.
    Bytes bad = ToRunLength(ReadFile(dir.File("plain.bmp")));
    const uint32_t off = U32(bad, 10);
    bad[off] = 255;  // a first run longer than the row
    ASSERT_TRUE(WriteFile(dir.File("bad.bmp"), bad));
    HPALETTE pal = 77;
    EXPECT_EQ(LOADBMPFROMFILE(dir.File("bad.bmp").c_str(), pal), 0u);
    EXPECT_EQ(pal, 77u);
}

// Images over the button limit are refused before they are expanded: as bitmaps and as regions.
TEST(LoadBmpFromFile, ImagesOverTheSizeLimitAreRefused) {
    test::TempDir dir;
    const struct {
        const char* name;
        int32_t width, height;
        bool loads;
    } cases[] = {
        {"4097 x 4096: one row more than 2^24 pixels", 4097, 4096, false},
        {"32768 x 1: wider than a side may be", BUTTONMAXSIDE + 1, 1, false},
        {"1 x 32768: taller than a side may be", 1, BUTTONMAXSIDE + 1, false},
        {"32767 x 1 loads", BUTTONMAXSIDE, 1, true},
    };
    ASSERT_EQ(uint64_t{4096} * 4096, BUTTONMAXPIXELS);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFile(dir.File("big.bmp"), Blank1Bit(c.width, c.height)));
        const size_t gdiBefore = GdiObjectCount(), regionsBefore = RegionCount();
        HPALETTE pal = 4242;
        const HBITMAP bmp = LOADBMPFROMFILE(dir.File("big.bmp").c_str(), pal);
        const HRGN rgn = BITMAPTOREGION(dir.File("big.bmp").c_str(), 0xFF00FF, 1);
        if (c.loads) {
            ASSERT_NE(bmp, 0u);
            ASSERT_NE(rgn, 0u);
            BITMAP bm;
            GetObject(bmp, sizeof bm, &bm);
            EXPECT_EQ(bm.bmWidth, c.width);
            EXPECT_TRUE(PtInRegion(rgn, c.width - 1, 0));
            DeleteObject(bmp);
            DeleteObject(pal);
            DeleteObject(rgn);
        } else {
            EXPECT_EQ(bmp, 0u);
            EXPECT_EQ(pal, 4242u);
            EXPECT_EQ(rgn, 0u);
        }
        EXPECT_EQ(GdiObjectCount(), gdiBefore);
        EXPECT_EQ(RegionCount(), regionsBefore);
    }
}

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
