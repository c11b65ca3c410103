// Cursor and icon files: the images a window class can name.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "orvane/platform/cursor_file.h"
#include "orvane/platform/platform.h"

using namespace orvane::platform;

namespace {

// Writes the value low byte first, as the cursor file stores its fields; only the low 16 bits of x
// are kept.
void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = x & 0xFF;
    v[at + 1] = (x >> 8) & 0xFF;
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = (x >> (8 * i)) & 0xFF;
}

// A 2 x 2 cursor file of the given depth with hot spot (1, 0). 32-bit pixels:
// bottom row red, green; top row blue, white half-transparent. 1-bit: a
// palette of black and white, bottom row 0 1, top row 1 0, with the AND mask
// hiding the top-left pixel.
std::vector<uint8_t> MakeCursor(int bpp) {
    // Only the 1-bit image has a palette, of two entries.
    const size_t colours = bpp == 1 ? 2 : 0;
    // Rows are padded to 4 bytes: two 32-bit pixels fill 8, and two 1-bit pixels and each mask row
    // take 4.
    const size_t stride = bpp == 32 ? 8 : 4, maskStride = 4;
    // Header, palette, colour rows and mask rows: 40 + 0 + 16 + 8 = 64 bytes at 32 bits, and 40 +
    // 8 + 8 + 8 = 64 at 1 bit.
    const size_t dibSize = 40 + 4 * colours + 2 * stride + 2 * maskStride;
    std::vector<uint8_t> f(6 + 16 + dibSize, 0);
    Put16(f, 2, 2);  // cursor
    Put16(f, 4, 1);
    // Width and height in the single directory entry.
    f[6] = 2;
    f[7] = 2;
    Put16(f, 10, 1);  // hot spot x
    Put16(f, 12, 0);
    Put32(f, 14, static_cast<uint32_t>(dibSize));
    // The image starts right after the 6-byte header and the 16-byte entry.
    Put32(f, 18, 22);
    const size_t d = 22;
    Put32(f, d, 40);
    Put32(f, d + 4, 2);
    // The image header gives twice the height, 2 x 2 = 4, because the colour rows are followed by
    // the mask rows.
    Put32(f, d + 8, 4);  // colour image and mask
    Put16(f, d + 12, 1);
    Put16(f, d + 14, static_cast<uint32_t>(bpp));
    Put32(f, d + 32, static_cast<uint32_t>(colours));
    size_t p = d + 40;
    if (bpp == 1) {
        // Palette entries take 4 bytes each, and the zeroed first one is black.
        p += 4;  // colour 0 black
        f[p] = f[p + 1] = f[p + 2] = 255;
        p += 4;
        // Pixels are read from the top bit: 0x40 gives pixel 0 the value 0 and pixel 1 the value
        // 1.
        f[p] = 0x40;       // bottom row: 0 1
        f[p + 4] = 0x80;   // top row: 1 0
        f[p + 8] = 0x00;   // mask bottom row
        f[p + 12] = 0x80;  // mask top row: top-left transparent
    } else {
        // The colours are in BGRA order, bottom row first; the 32-bit mask stays zero, so every
        // pixel shows.
        const uint8_t bgra[4][4] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {255, 255, 255, 128}};
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 4; ++c) f[p + i * 4 + c] = bgra[i][c];
    }
    return f;
}

TEST(CursorFile, DecodesDepthsWithMaskAndHotSpot) {
    CursorImage img;
    std::string why;
    auto c32 = MakeCursor(32);
    ASSERT_TRUE(DecodeCursorFile(c32.data(), c32.size(), &img, &why)) << why;
    EXPECT_EQ(img.width, 2);
    EXPECT_EQ(img.height, 2);
    EXPECT_EQ(img.hotX, 1);
    EXPECT_EQ(img.hotY, 0);
    // Top row first: blue, then white half-transparent.
    const std::vector<uint8_t> want32 = {0, 0, 255, 255, 255, 255, 255, 128, 255, 0, 0, 255, 0, 255, 0, 255};
    EXPECT_EQ(img.rgba, want32);

    auto c1 = MakeCursor(1);
    ASSERT_TRUE(DecodeCursorFile(c1.data(), c1.size(), &img, &why)) << why;
    // Top row: white, made transparent by the mask, then black; bottom row: black, then white.
    const std::vector<uint8_t> want1 = {255, 255, 255, 0, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255};
    EXPECT_EQ(img.rgba, want1);
}

TEST(CursorFile, RefusesDamagedFiles) {
    const auto good = MakeCursor(32);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    // The first 10 bytes stop inside the 22 bytes of header and directory.
    cases.push_back({"cut in the directory", std::vector<uint8_t>(good.begin(), good.begin() + 10)});
    cases.push_back({"cut in the pixels", std::vector<uint8_t>(good.begin(), good.end() - 5)});
    auto wrongType = good;
    wrongType[2] = 3;
    cases.push_back({"not a cursor", wrongType});
    auto farOffset = good;
    // The image offset, at byte 18, points far past the end.
    Put32(farOffset, 18, 0xFFFFFFF0u);
    cases.push_back({"offset past the end", farOffset});
    auto hugeSize = good;
    Put32(hugeSize, 14, 0x7FFFFFFFu);
    cases.push_back({"size past the end", hugeSize});
    auto giant = good;
    Put32(giant, 22 + 4, 1u << 30);
    cases.push_back({"absurd width", giant});
    auto oddHeight = good;
    // An odd doubled height cannot be split into colour and mask halves.
    Put32(oddHeight, 22 + 8, 3);
    cases.push_back({"odd height", oddHeight});
    auto rle = good;
    Put32(rle, 22 + 16, 1);
    cases.push_back({"compressed", rle});
    auto png = good;
    png[22] = 0x89;
    png[23] = 'P';
    cases.push_back({"PNG image", png});
    for (const Case& c : cases) {
        CursorImage img;
        std::string why;
        EXPECT_FALSE(DecodeCursorFile(c.bytes.data(), c.bytes.size(), &img, &why)) << c.name;
        // Every refusal must also say why.
        EXPECT_FALSE(why.empty()) << c.name;
    }
}

TEST(CursorFile, LoadedFilesGetHandlesAboveTheSystemCursors) {
    const auto bytes = MakeCursor(32);
    const std::string path = ::testing::TempDir() + "arrow.cur";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    UseBackend(BackendKind::Headless);
    HCURSOR h = LoadCursorFromFile(path.c_str());
    EXPECT_GE(h, 0x10000u);
    // A missing file and an empty path both give the null handle.
    EXPECT_EQ(LoadCursorFromFile((path + ".missing").c_str()), 0u);
    EXPECT_EQ(LoadCursorFromFile(""), 0u);
}

}  // namespace
