// The BMP reader on its own: layouts it must produce and files it must refuse.
#include <gtest/gtest.h>

#include "orvane/texture/bmp.h"
#include "texture_files.h"

using namespace orvane;
using namespace texturetest;

namespace {

// Decodes the whole buffer with DECODEBMP's default limit; the pixel-limit test calls DECODEBMP
// directly to pass a fourth argument.
BMPSTATUS Decode(const Bytes& b, BMPIMAGE& im) { return DECODEBMP(b.data(), b.size(), im); }

// ---- true-colour files: the pixel memory is the file's rows, padded, as stored ----------

class TrueColour : public testing::TestWithParam<PatternCase> {};

// PIXELS must keep the file's stored rows in stored order: row r holds PatternByte(r, x, channel)
// at r * STRIDE + x * bytes per pixel, whichever way the file runs.
TEST_P(TrueColour, KeepsRowsInFileOrderPaddedToFourBytes) {
    const PatternCase& c = GetParam();
    const BmpFile f = PatternFile(c);
    // A negative height marks a top-down file: HEIGHT reports the row count, and TOPDOWN keeps the
    // sign.
    const int32_t rows = c.height < 0 ? -c.height : c.height;
    BMPIMAGE im;
    ASSERT_EQ(Decode(BuildBmp(f), im), BMP_OK);
    EXPECT_EQ(im.WIDTH, c.width);
    EXPECT_EQ(im.HEIGHT, rows);
    EXPECT_EQ(im.TOPDOWN, c.height < 0);
    EXPECT_EQ(im.BITCOUNT, c.bits);
    EXPECT_EQ(im.STRIDE % 4, 0u);
    // For example, width 3 at 24 bits gives 9 pixel bytes per row, so the stride must be padded
    // past them to a multiple of four.
    EXPECT_EQ(im.STRIDE, BmpStride(c.width, c.bits));
    // No bytes beyond the last row's padding: STRIDE times the row count, exactly.
    ASSERT_EQ(im.PIXELS.size(), size_t{im.STRIDE} * rows);
    // The cases use only 24 and 32 bits, so this is 3 or 4.
    const int bpp = c.bits / 8;
    // With channel masks but none for alpha the fourth byte is not alpha: pixels are opaque.
    // Plain 32-bit files keep it as it is.
    const bool opaque = c.bits == 32 && c.compression != 0 && (c.masks.size() < 4 || c.masks[3] == 0);
    // Each row's pixel bytes are checked first, then every padding byte after width * bpp.
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t x = 0; x < c.width; ++x)
            for (int ch = 0; ch < bpp; ++ch)
                ASSERT_EQ(im.PIXELS[r * im.STRIDE + x * bpp + ch], ch == 3 && opaque ? 255 : PatternByte(r, x, ch))
                    << "row " << r << " x " << x << " channel " << ch;
        // Padding comes out zero, not as the file's filler.
        for (uint32_t p = c.width * bpp; p < im.STRIDE; ++p) ASSERT_EQ(im.PIXELS[r * im.STRIDE + p], 0);
    }
    // Picture row 0 is the top: the last stored row of a bottom-up file.
    const BMPCOLOR top = BMPPIXELBGRA(im, 0, 0);
    // Index of the stored row that is the picture's top: 0 for a top-down file, otherwise the
    // last. For w3_24_bottomup, with 2 rows, it is stored row 1.
    const int32_t storedTop = c.height < 0 ? 0 : rows - 1;
    // BMPPIXELBGRA takes BLUE from channel 0 and RED from channel 2 of the stored bytes, so both
    // are compared with PatternByte at those channels.
    EXPECT_EQ(top.BLUE, PatternByte(storedTop, 0, 0));
    EXPECT_EQ(top.RED, PatternByte(storedTop, 0, 2));
}

// These are the masks of bytes stored as blue, green, red, alpha. Decoded images report these
// masks after any rearrangement, as the other-masks test checks.
const uint32_t kUsualR = 0x00FF0000, kUsualG = 0x0000FF00, kUsualB = 0x000000FF, kUsualA = 0xFF000000;

// Fields, in order: name, width, height (negative for top-down), bits, header size (40, 52, 56,
// 108 or 124), compression (0 plain, 3 bit fields, 6 bit fields with alpha) and masks. w2_32_v2_52
// passes only three masks, so the test expects its fourth byte to come out opaque.
INSTANTIATE_TEST_SUITE_P(
    Files, TrueColour,
    testing::Values(PatternCase{"w1_24_bottomup", 1, 1, 24, 40, 0, {}},
                    PatternCase{"w3_24_bottomup", 3, 2, 24, 40, 0, {}},
                    PatternCase{"w5_24_topdown", 5, -3, 24, 40, 0, {}},
                    PatternCase{"w4_24_rowsaligned", 4, 2, 24, 40, 0, {}},
                    PatternCase{"w7_24_v4header", 7, 2, 24, 108, 0, {}},
                    PatternCase{"w2_24_v5header_topdown", 2, -2, 24, 124, 0, {}},
                    PatternCase{"w3_32_rgb", 3, 2, 32, 40, 0, {}},
                    PatternCase{"w3_32_topdown", 3, -2, 32, 40, 0, {}},
                    PatternCase{"w2_32_bitfields", 2, 2, 32, 40, 3, {kUsualR, kUsualG, kUsualB}},
                    PatternCase{"w2_32_alphabitfields", 2, 2, 32, 40, 6, {kUsualR, kUsualG, kUsualB, kUsualA}},
                    PatternCase{"w2_32_v4_bitfields", 2, 3, 32, 108, 3, {kUsualR, kUsualG, kUsualB, kUsualA}},
                    PatternCase{"w2_32_v5_bitfields", 2, -3, 32, 124, 3, {kUsualR, kUsualG, kUsualB, 0}},
                    PatternCase{"w2_32_v2_52", 2, 2, 32, 52, 6, {kUsualR, kUsualG, kUsualB}},
                    PatternCase{"w2_32_v3_56", 2, 1, 32, 56, 3, {kUsualR, kUsualG, kUsualB, kUsualA}}),
    [](const testing::TestParamInfo<PatternCase>& i) { return std::string(i.param.name); });

TEST(BmpReader, ThirtyTwoBitsWithOtherMasksComeOutBlueGreenRedAlpha) {
    // Red in the low byte, alpha in the second: A8 at 0x0000FF00, B at 0x00FF0000, G at 0xFF000000.
    BmpFile f;
    f.width = 2;
    f.bits = 32;
    f.compression = 3;
    f.headerSize = 108;
    f.masks = {0x000000FF, 0xFF000000, 0x00FF0000, 0x0000FF00};
    f.pixels = {0x11, 0x22, 0x33, 0x44, /**/ 0xA0, 0xB0, 0xC0, 0xD0};
    BMPIMAGE im;
    ASSERT_EQ(Decode(BuildBmp(f), im), BMP_OK);
    // Each pixel is read little-endian. 0x11 0x22 0x33 0x44 is 0x44332211, so red is 0x11 (mask
    // 0xFF), alpha 0x22, blue 0x33 and green 0x44. Written as blue, green, red, alpha, that gives
    // 0x33 0x44 0x11 0x22.
    const Bytes expected = {0x33, 0x44, 0x11, 0x22, /**/ 0xC0, 0xD0, 0xA0, 0xB0};
    EXPECT_EQ(im.PIXELS, expected);
    // With the bytes moved into blue, green, red, alpha order, the image reports the usual masks
    // and not the file's.
    EXPECT_EQ(im.RMASK, kUsualR);
    EXPECT_EQ(im.AMASK, kUsualA);
}

TEST(BmpReader, TenBitChannelsAreScaledToEightBits) {
    // 2-10-10-10: blue in the low 10 bits.
    BmpFile f;
    f.width = 1;
    f.bits = 32;
    f.compression = 3;
    f.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
    // Red 1023 of 1023 becomes 255, green 0 stays 0, and blue 512 of 1023 becomes 128. With no
    // alpha mask, the fourth byte is 255.
    const uint32_t v = (1023u << 20) | (0u << 10) | 512u;
    Put32(f.pixels, v);
    BMPIMAGE im;
    ASSERT_EQ(Decode(BuildBmp(f), im), BMP_OK);
    EXPECT_EQ(im.PIXELS, (Bytes{128, 0, 255, 255}));
}

// ---- paletted and 16-bit files, for callers other than the texture loader -------------

TEST(BmpReader, PalettedDepthsGiveIndicesAndTheColourTable) {
    // Each case is one depth and header size, with one stored row of four pixels and the indices
    // that row should decode to.
    struct Case {
        uint16_t bits;
        uint32_t headerSize;
        Bytes row;                  // one stored row, 4 pixels
        std::vector<uint8_t> index;  // the indices it holds
    };
    // The highest bits come first: 1-bit 0xA0 is 1010, giving 1, 0, 1, 0, and 4-bit 0x31 0x0F
    // gives 3, 1, 0, 15. The 12-byte rows are the old core header.
    const Case cases[] = {
        {1, 40, {0xA0, 0, 0, 0}, {1, 0, 1, 0}},
        {4, 40, {0x31, 0x0F, 0, 0}, {3, 1, 0, 15}},
        {8, 40, {7, 0, 255, 2}, {7, 0, 255, 2}},
        {1, 12, {0x50, 0, 0, 0}, {0, 1, 0, 1}},
        {8, 12, {3, 2, 1, 0}, {3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, header " << c.headerSize);
        BmpFile f;
        f.width = 4;
        f.height = 2;  // bottom-up: the first stored row is the picture's bottom row
        f.bits = c.bits;
        f.headerSize = c.headerSize;
        // A full table for the depth is written: 2, 16 or 256 entries.
        const uint32_t colours = 1u << c.bits;
        // A 12-byte header takes 3-byte colour entries (blue, green, red), and the larger headers
        // take 4-byte entries.
        const size_t entry = c.headerSize == 12 ? 3 : 4;
        for (uint32_t i = 0; i < colours; ++i) {
            // Entry i is blue i, green 3i and red 255 - i, so the colour of any index can be
            // predicted. Green wraps in uint8_t for the 8-bit table.
            f.colorTable.push_back(static_cast<uint8_t>(i));        // blue
            f.colorTable.push_back(static_cast<uint8_t>(i * 3));    // green
            f.colorTable.push_back(static_cast<uint8_t>(255 - i));  // red
            if (entry == 4) f.colorTable.push_back(0);
        }
        f.pixels = c.row;
        // Four pixels at 1, 4 or 8 bits fit in 4 bytes, so each stored row is padded to the 4-byte
        // stride that is checked below.
        f.pixels.resize(BmpStride(4, c.bits), 0);
        // The second stored row is picture row 0, because the file is bottom-up.
        f.pixels.insert(f.pixels.end(), BmpStride(4, c.bits), 0);  // top row: all index 0
        BMPIMAGE im;
        ASSERT_EQ(Decode(BuildBmp(f), im), BMP_OK);
        EXPECT_EQ(im.COLORCOUNT, colours);
        ASSERT_EQ(im.PALETTE.size(), colours);
        EXPECT_EQ(im.PALETTE[colours - 1].RED, static_cast<uint8_t>(255 - (colours - 1)));
        EXPECT_EQ(im.STRIDE, 4u);
        for (int x = 0; x < 4; ++x) {
            // Picture row 1 is the bottom row, that is, the first stored row, which holds c.row.
            EXPECT_EQ(BMPPIXELINDEX(im, x, 1), c.index[x]) << "x " << x;
            EXPECT_EQ(BMPPIXELINDEX(im, x, 0), 0) << "x " << x;
            const BMPCOLOR px = BMPPIXELBGRA(im, x, 1);
            EXPECT_EQ(px.BLUE, c.index[x]);
            EXPECT_EQ(px.GREEN, static_cast<uint8_t>(c.index[x] * 3));
            EXPECT_EQ(px.RED, static_cast<uint8_t>(255 - c.index[x]));
            // Palette colours come out with RESERVED 255, even though the 4-byte entries store 0
            // there.
            EXPECT_EQ(px.RESERVED, 255);
        }
    }
}

TEST(BmpReader, ColourTableIsLimitedByClrUsedAndByThePixelOffset) {
    BmpFile f;
    f.width = 4;
    f.bits = 8;
    // Only 2 entries are declared, and only 2 are written: index 0 is (10, 20, 30) and index 1 is
    // (40, 50, 60) as blue, green, red.
    f.clrUsed = 2;
    f.colorTable = {10, 20, 30, 0, 40, 50, 60, 0};
    f.pixels = {0, 1, 2, 200};
    BMPIMAGE im;
    ASSERT_EQ(Decode(BuildBmp(f), im), BMP_OK);
    EXPECT_EQ(im.COLORCOUNT, 2u);
    // Index 1's red is its third byte, 60.
    EXPECT_EQ(BMPPIXELBGRA(im, 1, 0).RED, 60);
    // Indices past the table read as black rather than from beyond it.
    EXPECT_EQ(BMPPIXELBGRA(im, 2, 0).RED, 0);
    EXPECT_EQ(BMPPIXELBGRA(im, 3, 0).BLUE, 0);

}

// A colour table that does not fit before the pixels would leave indices without colours:
// such files are refused rather than decoded as black.
TEST(BmpReader, ColourTableThatDoesNotFitBeforeThePixelsIsRefused) {
    // An entry is 4 bytes here; the table is made of entries * 4 bytes of 0x80.
    struct Case {
        const char* name;
        uint16_t bits;
        uint32_t clrUsed;
        uint32_t entries;  // entries lying before the pixel offset
        BMPSTATUS status;
    };
    // The entries needed are clrUsed when it is nonzero, otherwise 2 to the power of bits. Any
    // shortfall is refused: 8-bit with clrUsed 0 needs 256, so 255 present fails, while clrUsed 5
    // with 5 present passes.
    const Case cases[] = {
        {"8-bit, 256 declared, 3 present", 8, 0, 3, BMP_BAD_OFFSET},
        {"8-bit, 256 declared, 255 present", 8, 0, 255, BMP_BAD_OFFSET},
        {"8-bit, 256 declared, none present", 8, 0, 0, BMP_BAD_OFFSET},
        {"8-bit, 5 used, 4 present", 8, 5, 4, BMP_BAD_OFFSET},
        {"4-bit, 16 declared, 15 present", 4, 0, 15, BMP_BAD_OFFSET},
        {"1-bit, 2 declared, 1 present", 1, 0, 1, BMP_BAD_OFFSET},
        {"8-bit, 256 declared, 256 present", 8, 0, 256, BMP_OK},
        {"8-bit, 5 used, 5 present", 8, 5, 5, BMP_OK},
        {"1-bit, 2 declared, 2 present", 1, 0, 2, BMP_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpFile f;
        f.width = 8;
        f.bits = c.bits;
        f.clrUsed = c.clrUsed;
        // Every byte is 0x80, so any present index reads back as red 0x80.
        f.colorTable.assign(size_t{c.entries} * 4, 0x80);
        // One row of index 0, padded to the stride.
        f.pixels = Bytes(BmpStride(8, c.bits), 0);
        BMPIMAGE im;
        EXPECT_EQ(Decode(BuildBmp(f), im), c.status);
        if (c.status == BMP_OK) {
            // In the accepted cases the entries present are exactly the entries needed, so
            // COLORCOUNT equals them.
            EXPECT_EQ(im.COLORCOUNT, c.entries);
            EXPECT_EQ(BMPPIXELBGRA(im, 0, 0).RED, 0x80);
        }
    }
}

TEST(BmpReader, ThirtyTwoBitsWithoutAnAlphaMaskAreOpaque) {
    struct Case {
        const char* name;
        uint32_t headerSize, compression;
        std::vector<uint32_t> masks;
        Bytes expected;  // blue, green, red, alpha of the two pixels
    };
    // Plain BI_RGB keeps the stored fourth byte (0x00 and 0x7F). Bit fields without an alpha mask,
    // or with a zero alpha mask, force it to 255. With red and blue masks exchanged, red is read
    // from byte 0 and blue from byte 2, so 1, 2, 3 becomes 3, 2, 1.
    const Case cases[] = {
        {"BI_RGB keeps the fourth byte", 40, 0, {}, {1, 2, 3, 0x00, 5, 6, 7, 0x7F}},
        {"BI_BITFIELDS, usual masks, no alpha", 40, 3, {kUsualR, kUsualG, kUsualB}, {1, 2, 3, 255, 5, 6, 7, 255}},
        {"V5 header, alpha mask 0", 124, 3, {kUsualR, kUsualG, kUsualB, 0}, {1, 2, 3, 255, 5, 6, 7, 255}},
        {"BI_BITFIELDS, red and blue exchanged, no alpha", 40, 3, {kUsualB, kUsualG, kUsualR},
         {3, 2, 1, 255, 7, 6, 5, 255}},
        {"BI_BITFIELDS with an alpha mask", 108, 3, {kUsualR, kUsualG, kUsualB, kUsualA},
         {1, 2, 3, 0x00, 5, 6, 7, 0x7F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpFile f;
        f.width = 2;
        f.bits = 32;
        f.headerSize = c.headerSize;
        f.compression = c.compression;
        f.masks = c.masks;
        f.pixels = {1, 2, 3, 0x00, 5, 6, 7, 0x7F};
        BMPIMAGE im;
        ASSERT_EQ(Decode(BuildBmp(f), im), BMP_OK);
        EXPECT_EQ(im.PIXELS, c.expected);
        // BMPPIXELBGRA must report the same fourth byte that PIXELS holds.
        EXPECT_EQ(BMPPIXELBGRA(im, 1, 0).RESERVED, c.expected[7]);
    }
}

TEST(BmpReader, SixteenBitsWithDefaultAndExplicitMasks) {
    BmpFile f;
    f.width = 2;
    f.bits = 16;
    // 5-5-5: pure red, then pure blue.
    Put16(f.pixels, 0x7C00);
    // With no masks a 16-bit file reads as 5-5-5: 0x7C00 has all five red bits set, so red is 255,
    // and 0x001F is full blue.
    Put16(f.pixels, 0x001F);
    BMPIMAGE im;
    ASSERT_EQ(Decode(BuildBmp(f), im), BMP_OK);
    EXPECT_EQ(BMPPIXELBGRA(im, 0, 0).RED, 255);
    EXPECT_EQ(BMPPIXELBGRA(im, 0, 0).BLUE, 0);
    EXPECT_EQ(BMPPIXELBGRA(im, 1, 0).BLUE, 255);

    // 5-6-5 through BI_BITFIELDS: green only.
    f.compression = 3;
    // Masks for 5-6-5, in red, green, blue order.
    f.masks = {0xF800, 0x07E0, 0x001F};
    // The width is still 2, so the two pixels below replace the previous row.
    f.pixels.clear();
    Put16(f.pixels, 0x07E0);
    // Green is (0x0400 & 0x07E0) >> 5, which is 32 of 63; scaled to 255 that is about 129.5, and
    // the test expects 130.
    Put16(f.pixels, 0x0400);
    // The same image is decoded into again: its earlier content must be replaced.
    ASSERT_EQ(Decode(BuildBmp(f), im), BMP_OK);
    EXPECT_EQ(BMPPIXELBGRA(im, 0, 0).GREEN, 255);
    EXPECT_EQ(BMPPIXELBGRA(im, 0, 0).RED, 0);
    EXPECT_EQ(BMPPIXELBGRA(im, 1, 0).GREEN, 130);  // 32 of 63
}

TEST(BmpReader, ToBgra32PutsTheTopRowFirst) {
    BmpFile f;
    f.width = 2;
    f.height = 2;
    // Two 3-byte pixels make 6 bytes, padded to 8 per row. The first stored row is the picture's
    // bottom row.
    f.pixels = {1, 2, 3, 4, 5, 6, 0, 0, /* top */ 7, 8, 9, 10, 11, 12, 0, 0};
    BMPIMAGE im;
    ASSERT_EQ(Decode(BuildBmp(f), im), BMP_OK);
    // Output rows are unpadded and start with the top row, with alpha 255 added to each 24-bit
    // pixel.
    const Bytes expected = {7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255};
    EXPECT_EQ(BMPTOBGRA32(im), expected);
}

// ---- run-length files -------------------------------------------------------------------

// A bottom-up run-length file of the given width and stored rows, 16 grey colours.
Bytes RleFile(uint16_t bits, int32_t width, int32_t height, const Bytes& data, uint32_t sizeImage = 0) {
    BmpFile f;
    f.width = width;
    f.height = height;
    f.bits = bits;
    // Compression 1 is run-length 8-bit and 2 is run-length 4-bit.
    f.compression = bits == 8 ? 1 : 2;
    // 16 entries even at 8 bits. Entry i is grey i * 16, so an index's red is index * 16, as the
    // run-length test checks.
    f.clrUsed = 16;
    for (int i = 0; i < 16; ++i) f.colorTable.insert(f.colorTable.end(), {uint8_t(i * 16), uint8_t(i * 16), uint8_t(i * 16), 0});
    f.pixels = data;
    Bytes b = BuildBmp(f);
    // biSizeImage lies at byte 34 (the 14-byte file header plus 20 bytes into the info header) and
    // is written little-endian. Zero leaves BuildBmp's value.
    if (sizeImage) {  // biSizeImage at offset 34
        for (int i = 0; i < 4; ++i) b[34 + i] = static_cast<uint8_t>(sizeImage >> (8 * i));
    }
    return b;
}

struct RleCase {
    const char* name;
    Bytes file;
    BMPSTATUS status;
    std::vector<std::vector<uint8_t>> rows;  // indices of each stored row (bottom row first) when decoded
};

// Codes come in pairs: (count, index) is a run, (0, 0) ends a line, (0, 1) ends the bitmap, (0, 2,
// dx, dy) moves, and (0, n) starts n literal indices padded to an even byte count. The delta case
// paints 6 at (0, 0), moves 2 right and 1 up to x 3 of row 1, then paints 7. With biSizeImage 4,
// only 2, 4, 0, 1 is read and the trailing 2, 9 is ignored.
std::vector<RleCase> RleCases() {
    return {
        {"rle8 runs and end of lines", RleFile(8, 4, 2, {3, 7, 1, 9, 0, 0, 2, 5, 0, 0, 0, 1}), BMP_OK,
         {{7, 7, 7, 9}, {5, 5, 0, 0}}},
        {"rle8 absolute run of 3, padded to a word", RleFile(8, 4, 1, {0, 3, 4, 5, 6, 0xEE, 1, 8, 0, 1}), BMP_OK,
         {{4, 5, 6, 8}}},
        {"rle8 absolute run of 4, no padding", RleFile(8, 4, 1, {0, 4, 1, 2, 3, 4, 0, 1}), BMP_OK, {{1, 2, 3, 4}}},
        {"rle8 delta skips right and up", RleFile(8, 4, 3, {1, 6, 0, 2, 2, 1, 1, 7, 0, 1}), BMP_OK,
         {{6, 0, 0, 0}, {0, 0, 0, 7}, {0, 0, 0, 0}}},
        {"rle8 early end of bitmap leaves index 0", RleFile(8, 3, 3, {3, 2, 0, 1, 9, 9, 9, 9}), BMP_OK,
         {{2, 2, 2}, {0, 0, 0}, {0, 0, 0}}},
        {"rle8 data ends after the last row without end of bitmap", RleFile(8, 2, 2, {2, 1, 0, 0, 2, 3, 0, 0}), BMP_OK,
         {{1, 1}, {3, 3}}},
        {"rle8 biSizeImage bounds the data", RleFile(8, 2, 1, {2, 4, 0, 1, 2, 9}, 4), BMP_OK, {{4, 4}}},
        {"rle4 run alternates high and low nibbles", RleFile(4, 5, 1, {5, 0x3A, 0, 1}), BMP_OK, {{3, 10, 3, 10, 3}}},
        {"rle4 absolute run of 3 nibbles in 2 bytes", RleFile(4, 4, 1, {0, 3, 0x12, 0x30, 1, 0xFF, 0, 1}), BMP_OK,
         {{1, 2, 3, 15}}},
        {"rle4 absolute run of 5 nibbles padded to 4 bytes", RleFile(4, 5, 1, {0, 5, 0x12, 0x34, 0x50, 0xEE, 0, 1}),
         BMP_OK, {{1, 2, 3, 4, 5}}},
        {"rle4 odd width, delta then run", RleFile(4, 3, 2, {0, 2, 1, 1, 2, 0x45, 0, 1}), BMP_OK,
         {{0, 0, 0}, {0, 4, 5}}},

        {"rle8 run past the row end", RleFile(8, 4, 1, {5, 1, 0, 1}), BMP_BAD_RLE, {}},
        {"rle8 absolute run past the row end", RleFile(8, 2, 1, {0, 3, 1, 2, 3, 0, 0, 1}), BMP_BAD_RLE, {}},
        {"rle8 delta past the right edge", RleFile(8, 4, 2, {2, 1, 0, 2, 3, 0, 0, 1}), BMP_BAD_RLE, {}},
        {"rle8 delta past the last row", RleFile(8, 4, 2, {0, 2, 0, 3, 0, 1}), BMP_BAD_RLE, {}},
        {"rle8 run above the last row", RleFile(8, 2, 1, {2, 1, 0, 0, 1, 1, 0, 1}), BMP_BAD_RLE, {}},
        {"rle8 end of line after the last row", RleFile(8, 1, 1, {1, 1, 0, 0, 0, 0, 0, 1}), BMP_BAD_RLE, {}},
        {"rle4 run past the row end", RleFile(4, 3, 1, {4, 0x11, 0, 1}), BMP_BAD_RLE, {}},
        {"rle8 data ends before the last row", RleFile(8, 2, 2, {2, 1, 0, 0}), BMP_TRUNCATED, {}},
        {"rle8 no data at all", RleFile(8, 2, 2, {}), BMP_TRUNCATED, {}},
        {"rle8 absolute run cut short", RleFile(8, 4, 1, {0, 4, 1, 2}), BMP_TRUNCATED, {}},
        {"rle8 absolute run without its padding byte", RleFile(8, 4, 1, {0, 3, 1, 2, 3}), BMP_TRUNCATED, {}},
        {"rle8 delta cut short", RleFile(8, 4, 2, {0, 2, 1}), BMP_TRUNCATED, {}},
        {"rle8 biSizeImage past the end", RleFile(8, 2, 1, {2, 4, 0, 1}, 99), BMP_TRUNCATED, {}},
        {"rle8 top-down", RleFile(8, 2, -1, {2, 4, 0, 1}), BMP_UNSUPPORTED, {}},
        {"rle8 over the pixel limit", RleFile(8, 4097, 4097, {0, 1}), BMP_TOO_LARGE, {}},
    };
}

TEST(BmpReader, RunLengthFilesExpandAsTheyAreDrawn) {
    for (const RleCase& c : RleCases()) {
        SCOPED_TRACE(c.name);
        BMPIMAGE im;
        // On a mismatch the file is decoded again to print the status text that was actually
        // returned.
        ASSERT_EQ(Decode(c.file, im), c.status) << BMPSTATUSTEXT(Decode(c.file, im));
        if (c.status != BMP_OK) {
            // A refused run-length file leaves no pixels behind.
            EXPECT_TRUE(im.PIXELS.empty());
            continue;
        }
        ASSERT_EQ(static_cast<size_t>(im.HEIGHT), c.rows.size());
        EXPECT_EQ(im.COLORCOUNT, 16u);
        EXPECT_EQ(im.STRIDE, BmpStride(im.WIDTH, im.BITCOUNT));
        ASSERT_EQ(im.PIXELS.size(), size_t{im.STRIDE} * im.HEIGHT);
        for (int32_t r = 0; r < im.HEIGHT; ++r)
            for (int32_t x = 0; x < im.WIDTH; ++x) {
                // Stored row r is picture row HEIGHT - 1 - r.
                ASSERT_EQ(BMPPIXELINDEX(im, x, im.HEIGHT - 1 - r), c.rows[r][x]) << "row " << r << " x " << x;
                // The grey table makes red equal to index * 16.
                ASSERT_EQ(BMPPIXELBGRA(im, x, im.HEIGHT - 1 - r).RED, c.rows[r][x] * 16);
            }
    }
}

// ---- files that must be refused -------------------------------------------------------

struct BadCase {
    const char* name;
    Bytes bytes;
    BMPSTATUS status;
};

// A valid 3 x 2 file at 24 bits with pattern pixels: the base that each bad case alters.
BmpFile Good24() {
    BmpFile f;
    f.width = 3;
    f.height = 2;
    f.pixels = PatternRows(3, 2, 24);
    return f;
}

// Builds a copy of Good24 with one change made, so a failure points to that change.
Bytes Modified(void (*change)(BmpFile&)) {
    BmpFile f = Good24();
    change(f);
    return BuildBmp(f);
}

// Keeps the first n bytes, to model a file that was cut short.
Bytes Cut(Bytes b, size_t n) {
    b.resize(n);
    return b;
}

std::vector<BadCase> BadCases() {
    // Kept to be cut and spliced. With the default 40-byte header, 14 + 40 = 54 bytes come before
    // the pixels, so no_pixels has no pixel bytes at all.
    const Bytes good = BuildBmp(Good24());
    // Sizes too large for the bytes present (INT32_MIN height, absurd width or height) are
    // expected as BMP_TRUNCATED, not BMP_BAD_HEADER. Offsets outside the file or inside the
    // headers give BMP_BAD_OFFSET.
    std::vector<BadCase> v = {
        {"empty", {}, BMP_TRUNCATED},
        {"not_bm", Cat({'P', 'K'}, Bytes(good.begin() + 2, good.end())), BMP_NOT_BMP},
        {"file_header_only", Cut(good, 14), BMP_TRUNCATED},
        {"info_header_cut", Cut(good, 30), BMP_TRUNCATED},
        {"last_row_cut", Cut(good, good.size() - 1), BMP_TRUNCATED},
        {"no_pixels", Cut(good, 54), BMP_TRUNCATED},
        {"header_size_20", Modified([](BmpFile& f) { f.headerSize = 20; }), BMP_BAD_HEADER},
        {"header_size_huge", [] { Bytes b = BuildBmp(Good24()); b[14] = 0xFF; b[17] = 0x7F; return b; }(),
         BMP_BAD_HEADER},
        {"width_zero", Modified([](BmpFile& f) { f.width = 0; }), BMP_BAD_HEADER},
        {"width_negative", Modified([](BmpFile& f) { f.width = -3; }), BMP_BAD_HEADER},
        {"height_zero", Modified([](BmpFile& f) { f.height = 0; }), BMP_BAD_HEADER},
        {"planes_two", Modified([](BmpFile& f) { f.planes = 2; }), BMP_BAD_HEADER},
        {"height_int_min", Modified([](BmpFile& f) { f.height = INT32_MIN; }), BMP_TRUNCATED},
        {"width_absurd", Modified([](BmpFile& f) { f.width = 0x7FFFFFFF; }), BMP_TRUNCATED},
        {"height_absurd", Modified([](BmpFile& f) { f.height = 0x40000000; }), BMP_TRUNCATED},
        {"offset_past_end", Modified([](BmpFile& f) { f.offBits = 0x7FFFFFF0; }), BMP_BAD_OFFSET},
        {"offset_just_past_end", [] {
             // bfOffBits (bytes 10 to 13, little-endian) is set to the file size plus one: a
             // single byte past the end must still count as a bad offset.
             Bytes b = BuildBmp(Good24());
             const uint32_t off = static_cast<uint32_t>(b.size() + 1);
             b[10] = off & 0xFF; b[11] = (off >> 8) & 0xFF; b[12] = 0; b[13] = 0;
             return b;
         }(), BMP_BAD_OFFSET},
        {"offset_into_header", Modified([](BmpFile& f) { f.offBits = 20; }), BMP_BAD_OFFSET},
        {"offset_zero", Modified([](BmpFile& f) { f.offBits = 0; }), BMP_BAD_OFFSET},
        {"depth_2", Modified([](BmpFile& f) { f.bits = 2; }), BMP_UNSUPPORTED},
        {"depth_0", Modified([](BmpFile& f) { f.bits = 0; }), BMP_UNSUPPORTED},
        {"rle8_on_24_bits", Modified([](BmpFile& f) { f.compression = 1; }), BMP_UNSUPPORTED},
        {"rle4_on_8_bits", Modified([](BmpFile& f) { f.bits = 8; f.compression = 2; f.colorTable.assign(1024, 1); }),
         BMP_UNSUPPORTED},
        {"jpeg", Modified([](BmpFile& f) { f.compression = 4; }), BMP_UNSUPPORTED},
        {"bitfields_on_24", Modified([](BmpFile& f) { f.compression = 3; f.masks = {0xFF0000, 0xFF00, 0xFF}; }),
         BMP_UNSUPPORTED},
        {"core_16_bits", Modified([](BmpFile& f) { f.headerSize = 12; f.bits = 16; }), BMP_UNSUPPORTED},
        {"masks_cut", Cut(Modified([](BmpFile& f) { f.bits = 32; f.compression = 3; f.masks = {0xFF0000}; f.pixels.clear(); }), 58),
         BMP_TRUNCATED},
        {"mask_zero", Modified([](BmpFile& f) { f.bits = 32; f.compression = 3; f.masks = {0xFF0000, 0, 0xFF}; }),
         BMP_BAD_MASKS},
        {"masks_overlap",
         Modified([](BmpFile& f) { f.bits = 32; f.compression = 3; f.masks = {0xFF0000, 0x01FF00, 0xFF}; }),
         BMP_BAD_MASKS},
        {"mask_with_gap",
         Modified([](BmpFile& f) { f.bits = 32; f.compression = 3; f.masks = {0xF0F00000, 0xFF00, 0xFF}; }),
         BMP_BAD_MASKS},
        {"mask_16_too_wide",
         Modified([](BmpFile& f) { f.bits = 16; f.compression = 3; f.masks = {0x1F0000, 0x07E0, 0x1F}; }),
         BMP_BAD_MASKS},
        // Found by the fuzzer: a 52-byte header has no alpha mask, even with BI_ALPHABITFIELDS.
        {"fuzz_v2_header_alpha_bitfields",
         {0x42, 0x4d, 0x3f, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x8a, 0x0, 0x0, 0x0, 0x34, 0x0, 0x0,
          0x0, 0x2, 0x0, 0x0, 0x0, 0x2, 0x0, 0x10, 0x0, 0x1, 0x0, 0x20, 0x0, 0x6, 0x0, 0x0, 0x0,
          0x10, 0x0, 0xb, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0,
          0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x2, 0x11, 0x4, 0x0, 0x0, 0x0, 0x36},
         BMP_BAD_MASKS},
    };
    // Each case is built afresh on every call from Good24.
    return v;
}

TEST(BmpReader, RefusesBadFilesWithoutDecodingAnything) {
    for (const BadCase& c : BadCases()) {
        SCOPED_TRACE(c.name);
        BMPIMAGE im;
        // Set before decoding: a refused file must leave the image reset, with WIDTH 0.
        im.WIDTH = 99;  // stale content must not survive
        // On a mismatch the decode is repeated to print the returned status's text.
        EXPECT_EQ(Decode(c.bytes, im), c.status) << BMPSTATUSTEXT(Decode(c.bytes, im));
        EXPECT_TRUE(im.PIXELS.empty());
        EXPECT_EQ(im.WIDTH, 0);
    }
}

// A limit given by the caller is applied from the header, before anything is decoded, and
// the refused size is kept for the caller's message.
TEST(BmpReader, PixelLimitRefusesFromTheHeader) {
    BmpFile f = Good24();  // 3 x 2
    BMPIMAGE im;
    // The fourth argument is a pixel limit: 3 * 2 = 6 pixels pass at a limit of 6 and fail at 5.
    EXPECT_EQ(DECODEBMP(BuildBmp(f).data(), BuildBmp(f).size(), im, 6), BMP_OK);
    EXPECT_EQ(DECODEBMP(BuildBmp(f).data(), BuildBmp(f).size(), im, 5), BMP_TOO_MANY_PIXELS);
    // Unlike the bad files, which leave WIDTH 0, a file refused for its size keeps its header
    // dimensions for the message.
    EXPECT_EQ(im.WIDTH, 3);
    EXPECT_EQ(im.HEIGHT, 2);
    EXPECT_TRUE(im.PIXELS.empty());
    // Header only, no pixels: still refused for its size rather than as cut short.
    const Bytes headerOnly = Cut(Modified([](BmpFile& g) { g.width = 8192; g.height = -8192; g.bits = 1; g.colorTable.assign(8, 0); }), 62);
    EXPECT_EQ(DECODEBMP(headerOnly.data(), headerOnly.size(), im, 1u << 24), BMP_TOO_MANY_PIXELS);
    EXPECT_EQ(im.WIDTH, 8192);
    EXPECT_EQ(im.HEIGHT, 8192);
    // Without a caller's limit, the same bytes are refused as cut short.
    EXPECT_EQ(DECODEBMP(headerOnly.data(), headerOnly.size(), im), BMP_TRUNCATED);
}

TEST(BmpReader, FileReadingReportsMissingFilesAndDirectories) {
    // ScratchDir supplies a folder, so both a missing file and a directory can be tried.
    ScratchDir dir;
    BMPIMAGE im;
    EXPECT_EQ(LOADBMPFILE(dir.Path("absent.bmp").c_str(), im), BMP_NOT_FOUND);
    // Opening a directory reports BMP_NOT_FOUND, the same as an absent file.
    EXPECT_EQ(LOADBMPFILE(dir.path.c_str(), im), BMP_NOT_FOUND);
    const std::string p = dir.Write("ok.bmp", BuildBmp(Good24()));
    ASSERT_EQ(LOADBMPFILE(p.c_str(), im), BMP_OK);
    EXPECT_EQ(im.WIDTH, 3);
}

}  // namespace
