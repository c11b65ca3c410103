/*
 * Turns an Image into complete BMP or run-length TGA file bytes and writes them out. Both encoders
 * walk the rows from the bottom up and write each RGB pixel in blue, green, red order through the
 * shared PutBgr helper. The BMP encoder pads every row to a 4-byte boundary, while the TGA encoder
 * splits each row into run packets and literal packets.
 */
#include "image_files.h"

#include "bmp_writer.h"

namespace csgdemo::textures {

namespace {

using orvane::tools::PutLE16;

// Expects 0 <= x < width and 0 <= y < height, and makes no check of its own.
const uint8_t* Pixel(const Image& img, int x, int y) {
    return &img.rgb[(static_cast<size_t>(y) * img.width + x) * 3];
}

bool SamePixel(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

void PutBgr(std::vector<uint8_t>& out, const uint8_t* p) {
    out.push_back(p[2]);
    out.push_back(p[1]);
    out.push_back(p[0]);
}

}  // namespace

Image MakeImage(int width, int height) {
    Image img;
    img.width = width;
    img.height = height;
    img.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    return img;
}

std::vector<uint8_t> EncodeBmp24(const Image& img) {
    // BMP rows are padded to a multiple of 4 bytes. A width of 5 gives 15 bytes of pixels, rounded
    // up to 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(img.width) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(img.height);
    std::vector<uint8_t> out = orvane::tools::BmpHeaders(img.width, img.height, 24, 0, pixelBytes);
    for (int y = img.height - 1; y >= 0; --y) {
        const size_t start = out.size();
        for (int x = 0; x < img.width; ++x) PutBgr(out, Pixel(img, x, y));
        while (out.size() - start < rowBytes) out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> EncodeTgaRle24(const Image& img) {
    std::vector<uint8_t> out = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutLE16(out, static_cast<uint32_t>(img.width));
    PutLE16(out, static_cast<uint32_t>(img.height));
    out.push_back(24);
    out.push_back(0);  // origin at the bottom left, no alpha bits
    for (int y = img.height - 1; y >= 0; --y) {
        int x = 0;
        while (x < img.width) {
            // Length of the run of equal pixels starting at x, at most 128.
            int run = 1;
            while (x + run < img.width && run < 128 && SamePixel(Pixel(img, x, y), Pixel(img, x + run, y))) ++run;
            // A run packet sets the high bit and stores the length minus one below it. A run of 2
            // writes 129, followed by the one pixel it repeats.
            if (run >= 2) {
                out.push_back(static_cast<uint8_t>(128 + run - 1));
                PutBgr(out, Pixel(img, x, y));
                x += run;
                continue;
            }
            // Literal pixels up to the next pair of equal neighbours, at most 128.
            int count = 1;
            // Stops before a pair of equal neighbours so that the pair can start a run packet.
            // When a pixel has no right neighbour it joins the literal, so the last pixel of a row
            // always ends up in a literal.
            while (x + count < img.width && count < 128 &&
                   !(x + count + 1 < img.width && SamePixel(Pixel(img, x + count, y), Pixel(img, x + count + 1, y))))
                ++count;
            // A literal header stores count minus one with the high bit clear, and the count
            // pixels follow it.
            out.push_back(static_cast<uint8_t>(count - 1));
            for (int i = 0; i < count; ++i) PutBgr(out, Pixel(img, x + i, y));
            x += count;
        }
    }
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return orvane::tools::WriteFile(path, bytes);
}

}  // namespace csgdemo::textures
