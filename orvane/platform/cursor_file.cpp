/*
 * Turns the bytes of a .cur or .ico file into a CursorImage: LoadCursorImage reads the file into
 * memory and hands it to DecodeCursorFile, which checks the directory header, reads only the first
 * directory entry, validates that entry's DIB against the file size, and expands its pixels into
 * top-down RGBA. Every failure goes through Fail with a short reason, and out is written only
 * after all checks have passed, so a failed decode leaves it untouched.
 */
#include "cursor_file.h"

#include <cstdio>

namespace orvane::platform {

namespace {

// Little-endian reads; callers must have checked that the bytes lie inside the buffer.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

}  // namespace

bool DecodeCursorFile(const uint8_t* data, size_t size, CursorImage* out, std::string* error) {
    // The six-byte directory header plus one sixteen-byte entry are the least that can be read.
    if (!data || size < 6 + 16) return Fail(error, "file too short for a cursor or icon directory");
    const uint16_t type = U16(data + 2);
    // The reserved word must be 0, the type 1 for an icon or 2 for a cursor, and the image count
    // nonzero.
    if (U16(data) != 0 || (type != 1 && type != 2) || U16(data + 4) == 0)
        return Fail(error, "not a cursor or icon file");
    const uint8_t* entry = data + 6;
    const uint32_t bytes = U32(entry + 8);
    const uint32_t offset = U32(entry + 12);
    // Checking offset against size first keeps size - offset from wrapping; 40 bytes is the
    // smallest header read below.
    if (offset > size || bytes > size - offset || bytes < 40) return Fail(error, "image lies outside the file");
    const uint8_t* dib = data + offset;
    const uint8_t* end = dib + bytes;
    if (size - offset >= 8 && dib[0] == 0x89 && dib[1] == 'P') return Fail(error, "PNG images are not supported");
    const uint32_t headerSize = U32(dib);
    const int32_t w = static_cast<int32_t>(U32(dib + 4));
    const int32_t h2 = static_cast<int32_t>(U32(dib + 8));
    const uint16_t bpp = U16(dib + 14);
    const uint32_t compression = U32(dib + 16);
    if (headerSize < 40 || headerSize > bytes) return Fail(error, "bad image header");
    if (compression != 0) return Fail(error, "compressed images are not supported");
    // The DIB's height covers the colour image and the AND mask.
    if (w <= 0 || w > 1024 || h2 <= 0 || h2 > 2048 || h2 % 2) return Fail(error, "bad image size");
    const int32_t h = h2 / 2;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return Fail(error, "unsupported depth");
    // A used-colour count of 0 or beyond the depth means a full palette: 4 bits gives 16 entries,
    // 64 bytes.
    uint32_t colours = bpp <= 8 ? U32(dib + 32) : 0;
    if (bpp <= 8 && (colours == 0 || colours > (1u << bpp))) colours = 1u << bpp;
    const uint8_t* palette = dib + headerSize;
    const uint8_t* pixels = palette + 4 * colours;
    // Rows are padded to 32 bits: a width of 20 at 24 bits is 480 bits, rounded to 15 words, 60
    // bytes.
    const size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
    const size_t maskStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
    // A 32-bit image carries its alpha itself, so its mask is optional and not required here.
    if (pixels > end || static_cast<size_t>(end - pixels) < stride * h + (bpp == 32 ? 0 : maskStride * h))
        return Fail(error, "image data cut short");
    const uint8_t* mask = pixels + stride * h;
    const bool haveMask = static_cast<size_t>(end - pixels) >= stride * h + maskStride * h;

    out->width = w;
    out->height = h;
    // Only cursors keep a hot spot in entry bytes 4 and 6; icons use those bytes for other fields,
    // so they get 0.
    out->hotX = type == 2 ? U16(entry + 4) : 0;
    out->hotY = type == 2 ? U16(entry + 6) : 0;
    out->rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    for (int32_t y = 0; y < h; ++y) {
        // DIB rows are stored bottom-up, so output row y reads stored row h - 1 - y.
        const uint8_t* row = pixels + stride * (h - 1 - y);  // bottom-up
        const uint8_t* mrow = mask + maskStride * (h - 1 - y);
        for (int32_t x = 0; x < w; ++x) {
            uint8_t b = 0, g = 0, r = 0, a = 255;
            if (bpp == 32) {
                b = row[x * 4];
                g = row[x * 4 + 1];
                r = row[x * 4 + 2];
                a = row[x * 4 + 3];
            } else if (bpp == 24) {
                b = row[x * 3];
                g = row[x * 3 + 1];
                r = row[x * 3 + 2];
            } else {
                const uint32_t bit = static_cast<uint32_t>(x) * bpp;
                // Packed pixels are most significant bits first: at 4 bits, x = 3 is bit 12, byte
                // 1, shift 0, the low nibble.
                const uint32_t index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                // An index past the palette leaves the pixel opaque black.
                if (index < colours) {
                    b = palette[index * 4];
                    g = palette[index * 4 + 1];
                    r = palette[index * 4 + 2];
                }
            }
            // A set mask bit makes the pixel fully transparent.
            if (bpp != 32 && haveMask && ((mrow[x / 8] >> (7 - x % 8)) & 1)) a = 0;
            uint8_t* o = &out->rgba[(static_cast<size_t>(y) * w + x) * 4];
            o[0] = r;
            o[1] = g;
            o[2] = b;
            o[3] = a;
        }
    }
    return true;
}

bool LoadCursorImage(const char* fileName, CursorImage* out, std::string* error) {
    if (!fileName || !*fileName) return Fail(error, "no file name");
    std::FILE* f = std::fopen(fileName, "rb");
    if (!f) return Fail(error, "cannot open the file");
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    size_t n;
    // The size is checked before each append, so reading stops once about 4 MiB are held and the
    // rest of a larger file is never decoded.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() < (1u << 22))
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    // An empty or unreadable file gives size 0, which the decoder rejects as too short.
    return DecodeCursorFile(bytes.data(), bytes.size(), out, error);
}

}  // namespace orvane::platform
