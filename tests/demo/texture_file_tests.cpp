// The texture files: our BMP and run-length TGA writers read back through the
// library's own loaders pixel for pixel, and the five files the build makes
// load, are powers of two, tile without seams and use both kinds of TGA packet.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "generators.h"
#include "gl_context.h"
#include "image_files.h"
#include "orvane/Orvane.h"

namespace csgdemo::test {
namespace {

using namespace csgdemo::textures;

// Each channel is a different function of x and y, so a swapped, flipped or shifted row shows up.
// The cast wraps values mod 256; for example, (2, 1) gives 15, 14, 3.
Image Pattern(int w, int h) {
    Image img = MakeImage(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img.rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<uint8_t>(x * 7 + y);
            p[1] = static_cast<uint8_t>(y * 13 + 1);
            p[2] = static_cast<uint8_t>(x ^ y);
        }
    return img;
}

// The bound texture's level 0 as RGB rows, row 0 = t 0.
std::vector<uint8_t> BoundTexture(int w, int h) {
    // Pack alignment 1 keeps rows tight, so width 5 reads as 15 bytes per row with no padding,
    // which matches BottomUp.
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    return px;
}

// The picture's bottom row is texture row t = 0, as for any bottom-up BMP.
std::vector<uint8_t> BottomUp(const Image& img) {
    std::vector<uint8_t> out;
    // Rows are copied from the last Image row to the first, so the result lists row t = 0 first,
    // as the texture does.
    for (int y = img.height - 1; y >= 0; --y)
        out.insert(out.end(), img.rgb.begin() + static_cast<long>(y) * img.width * 3,
                   img.rgb.begin() + static_cast<long>(y + 1) * img.width * 3);
    return out;
}

std::string TempPath(const char* name) { return ::testing::TempDir() + name; }

TEST(DemoTextureFiles, BmpWriterRoundTripsThroughTheLoader) {
    orvane::test::HeadlessGL gl(16, 16);
    // Width 5 needs row padding; width 8 needs none.
    for (const auto& [w, h] : {std::pair{8, 4}, std::pair{5, 3}, std::pair{1, 1}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Image img = Pattern(w, h);
        const std::string path = TempPath("roundtrip.bmp");
        ASSERT_TRUE(WriteFile(path, EncodeBmp24(img)));
        EXPECT_EQ(orvane::GETBMPDEPTH(path.c_str()), 24);
        orvane::TEXTURELOADID(path.c_str(), 10);
        glBindTexture(GL_TEXTURE_2D, orvane::TEXTUREID2[10]);
        EXPECT_EQ(BoundTexture(w, h), BottomUp(img));
        // The same temporary path is reused for every size, so each file is removed after its
        // case.
        std::remove(path.c_str());
    }
}

TEST(DemoTextureFiles, TgaRunLengthWriterRoundTripsThroughTheLoader) {
    orvane::test::HeadlessGL gl(16, 16);
    // Runs longer than one packet, literal stretches longer than one packet, and both mixed.
    Image img = MakeImage(300, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 300; ++x) {
            uint8_t* p = &img.rgb[(static_cast<size_t>(y) * 300 + x) * 3];
            // Row 0 is one colour for 300 pixels, longer than one packet's 128. Row 1 changes at
            // every pixel, which gives long literal stretches. Rows 2 and 3 mix the two.
            const bool flat = y == 0 || (y == 2 && x % 10 < 4) || (y == 3 && x > 150);
            p[0] = flat ? 40 : static_cast<uint8_t>(x);
            p[1] = flat ? 80 : static_cast<uint8_t>(x * 3 + y);
            p[2] = static_cast<uint8_t>(flat ? 120 + y : y * 50);
        }
    const std::string path = TempPath("roundtrip.tga");
    const std::vector<uint8_t> bytes = EncodeTgaRle24(img);
    // The run-length output must be smaller than the 18-byte header plus the raw 3-byte pixels.
    EXPECT_LT(bytes.size(), 18 + img.rgb.size());
    ASSERT_TRUE(WriteFile(path, bytes));
    orvane::TEXTURELOADTGAID(path.c_str(), 5);
    ASSERT_NE(orvane::TEXTURETGA2[5].TEXID, 0u);
    glBindTexture(GL_TEXTURE_2D, orvane::TEXTURETGA2[5].TEXID);
    EXPECT_EQ(BoundTexture(300, 4), BottomUp(img));
    std::remove(path.c_str());
}

TEST(DemoTextureFiles, TgaPacketsForOneRow) {
    // A A A B C D D: a run of 3, two literals, a run of 2.
    Image img = MakeImage(7, 1);
    const uint8_t colours[7] = {1, 1, 1, 2, 3, 4, 4};
    for (int x = 0; x < 7; ++x) img.rgb[x * 3] = img.rgb[x * 3 + 1] = img.rgb[x * 3 + 2] = colours[x];
    const std::vector<uint8_t> bytes = EncodeTgaRle24(img);
    const std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 18);
    // Byte 2 is image type 10. Bytes 12 and 13 hold width 7 and bytes 14 and 15 hold height 1,
    // both little-endian, and byte 16 is 24 bits per pixel.
    EXPECT_EQ(header, (std::vector<uint8_t>{0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 1, 0, 24, 0}));
    const std::vector<uint8_t> data(bytes.begin() + 18, bytes.end());
    // The high bit marks a run and the low bits hold the count minus one. So 0x82 is a run of 3,
    // 0x01 is two literal pixels and 0x81 is a run of 2. The grey pixels hide the channel order.
    EXPECT_EQ(data, (std::vector<uint8_t>{0x82, 1, 1, 1, 0x01, 2, 2, 2, 3, 3, 3, 0x81, 4, 4, 4}));
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Mean absolute difference between neighbouring columns (rows): across the
// wrap, last to first, against inside the picture. A seam shows as a jump.
void ExpectSeamless(const std::vector<uint8_t>& rgb, int w, int h, const char* name) {
    auto at = [&](int x, int y, int c) { return static_cast<int>(rgb[(static_cast<size_t>(y) * w + x) * 3 + c]); };
    double insideX = 0, insideY = 0, wrapX = 0, wrapY = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                // The modulo pairs the last column with column 0 (and the last row with row 0).
                // Those differences are counted as wrap, not inside.
                const int right = std::abs(at((x + 1) % w, y, c) - at(x, y, c));
                const int down = std::abs(at(x, (y + 1) % h, c) - at(x, y, c));
                (x == w - 1 ? wrapX : insideX) += right;
                (y == h - 1 ? wrapY : insideY) += down;
            }
    // Inside sums cover h*(w-1) pairs across three channels, while the wrap sums cover only h (or
    // w) pairs.
    insideX /= 3.0 * h * (w - 1);
    insideY /= 3.0 * w * (h - 1);
    wrapX /= 3.0 * h;
    wrapY /= 3.0 * w;
    // The wrap average may be up to twice the inside average plus 1. For example, insideX 3 allows
    // wrapX below 7.
    EXPECT_LT(wrapX, insideX * 2 + 1) << name << " has a seam at the left/right edge";
    EXPECT_LT(wrapY, insideY * 2 + 1) << name << " has a seam at the top/bottom edge";
    // A flat picture would pass both seam checks trivially, so some variation is required.
    EXPECT_GT(insideX + insideY, 1.0) << name << " is flat";
}

TEST(DemoTextureFiles, TheBuildsFiveFilesLoadAndTile) {
    orvane::test::HeadlessGL gl(16, 16);
    const std::string dir = std::string(CSGDEMO_ASSET_DIR) + "/";
    const char* bmps[] = {"stoneblocks.bmp", "pietre.bmp", "Floor04.bmp", "TILE_RED.bmp"};
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(bmps[slot]);
        const std::string path = dir + bmps[slot];
        ASSERT_EQ(orvane::GETBMPDEPTH(path.c_str()), 24);
        orvane::TEXTURELOADID(path.c_str(), 20 + slot);
        glBindTexture(GL_TEXTURE_2D, orvane::TEXTUREID2[20 + slot]);
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        // w & (w-1) clears the lowest set bit, so only powers of two give 0. For example, 256 &
        // 255 is 0, but 300 & 299 is not.
        EXPECT_TRUE(w >= 256 && (w & (w - 1)) == 0) << w;
        EXPECT_TRUE(h >= 256 && (h & (h - 1)) == 0) << h;
        ExpectSeamless(BoundTexture(w, h), w, h, bmps[slot]);
    }
    const std::string tga = dir + "rock.tga";
    orvane::TEXTURELOADTGAID(tga.c_str(), 7);
    ASSERT_NE(orvane::TEXTURETGA2[7].TEXID, 0u);
    const int w = static_cast<int>(orvane::TEXTURETGA2[7].WIDTH), h = static_cast<int>(orvane::TEXTURETGA2[7].HEIGHT);
    EXPECT_TRUE(w >= 256 && (w & (w - 1)) == 0) << w;
    EXPECT_EQ(w, h);
    glBindTexture(GL_TEXTURE_2D, orvane::TEXTURETGA2[7].TEXID);
    ExpectSeamless(BoundTexture(w, h), w, h, "rock.tga");

    // The demo's TGA exercises both packet kinds of the run-length reader.
    const std::vector<uint8_t> bytes = ReadAll(tga);
    ASSERT_GT(bytes.size(), 18u);
    // Type 10 marks run-length true-colour data, the only kind the walk below decodes.
    EXPECT_EQ(bytes[2], 10);
    int runs = 0, raws = 0;
    size_t pos = 18, pixels = 0;
    // A head of 128 or more is a run of head-127 pixels followed by one 3-byte pixel. A smaller
    // head is followed by head+1 literal pixels. For example, 0x82 (130) covers 3 pixels in 4
    // bytes.
    while (pixels < static_cast<size_t>(w) * h && pos < bytes.size()) {
        const uint8_t head = bytes[pos++];
        if (head >= 128) {
            ++runs;
            pixels += head - 127;
            pos += 3;
        } else {
            ++raws;
            pixels += head + 1;
            pos += 3 * (head + 1);
        }
    }
    // The packets must cover exactly w*h pixels and end exactly at the file's end, with nothing
    // left over and no overrun.
    EXPECT_EQ(pixels, static_cast<size_t>(w) * h);
    EXPECT_EQ(pos, bytes.size());
    // Both packet kinds must appear well over 100 times, so neither branch of the loader goes
    // untested.
    EXPECT_GT(runs, 100);
    EXPECT_GT(raws, 100);
}

}  // namespace
}  // namespace csgdemo::test
