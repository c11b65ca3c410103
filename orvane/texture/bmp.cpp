// BMP reader. Every size is checked against the buffer in 64-bit arithmetic before
// anything is allocated or read.
#include "orvane/texture/bmp.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace orvane {

namespace {

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_ALPHABITFIELDS = 6;
constexpr size_t FILEHEADERSIZE = 14;
constexpr uint64_t MAXFILESIZE = uint64_t{1} << 30;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool Contiguous(uint32_t mask) {
    if (mask == 0) return true;
    uint32_t low = mask & (~mask + 1);  // lowest set bit
    uint64_t sum = static_cast<uint64_t>(mask) + low;
    return (sum & (sum - 1)) == 0;      // mask + lowest bit is a power of two
}

int Shift(uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1u)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

int Width(uint32_t mask) {
    int n = 0;
    for (; mask; mask &= mask - 1) ++n;
    return n;
}

// The channel of VALUE under MASK, scaled to 0..255.
uint8_t Channel(uint32_t value, uint32_t mask) {
    if (mask == 0) return 0;
    uint64_t v = (value & mask) >> Shift(mask);
    uint64_t max = (uint64_t{1} << Width(mask)) - 1;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

bool UsualMasks32(const BMPIMAGE& im) {
    return im.RMASK == 0x00FF0000u && im.GMASK == 0x0000FF00u && im.BMASK == 0x000000FFu &&
           (im.AMASK == 0 || im.AMASK == 0xFF000000u);
}

bool ValidMasks(uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint16_t bits) {
    if (r == 0 || g == 0 || b == 0) return false;
    uint32_t masks[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) {
        if (!Contiguous(masks[i])) return false;
        if (bits == 16 && (masks[i] & 0xFFFF0000u)) return false;
        for (int j = i + 1; j < 4; ++j)
            if (masks[i] & masks[j]) return false;
    }
    return true;
}

// Expands run-length data (BI_RLE8 or BI_RLE4) into IM.PIXELS, which holds zeros: pixels
// that the data skips (delta, end of line, end of bitmap) keep index 0. Rows come bottom
// row first, as in uncompressed files. A run or a move that leaves the image, and data
// that ends before the end-of-bitmap escape while rows are still to come, are refused.
BMPSTATUS ExpandRle(const uint8_t* data, size_t size, BMPIMAGE& im) {
    const bool four = im.COMPRESSION == BI_RLE4;
    const uint32_t width = static_cast<uint32_t>(im.WIDTH), height = static_cast<uint32_t>(im.HEIGHT);
    uint32_t x = 0, y = 0;  // y: stored row
    auto put = [&](uint32_t px, uint8_t index) {
        uint8_t* row = im.PIXELS.data() + size_t{y} * im.STRIDE;
        if (four) {
            row[px / 2] = static_cast<uint8_t>(px % 2 ? (row[px / 2] & 0xF0) | (index & 0x0F)
                                                      : (row[px / 2] & 0x0F) | (index << 4));
        } else {
            row[px] = index;
        }
    };
    size_t pos = 0;
    for (;;) {
        if (size - pos < 2) return y >= height ? BMP_OK : BMP_TRUNCATED;
        const uint32_t n = data[pos], c = data[pos + 1];
        pos += 2;
        if (n > 0) {
            // Encoded run: n pixels of one index, or of two alternating ones for 4 bits.
            if (y >= height || n > width - x) return BMP_BAD_RLE;
            for (uint32_t i = 0; i < n; ++i) put(x + i, static_cast<uint8_t>(four ? (i % 2 ? c & 0x0F : c >> 4) : c));
            x += n;
        } else if (c == 0) {  // end of line
            if (y >= height) return BMP_BAD_RLE;
            x = 0;
            ++y;
        } else if (c == 1) {  // end of bitmap
            return BMP_OK;
        } else if (c == 2) {  // delta: right and up (onwards in stored rows)
            if (size - pos < 2) return BMP_TRUNCATED;
            const uint32_t dx = data[pos], dy = data[pos + 1];
            pos += 2;
            if (dx > width - x || dy > height - y) return BMP_BAD_RLE;
            x += dx;
            y += dy;
        } else {
            // Absolute run: c pixels as stored, padded to a 16-bit boundary.
            const size_t bytes = four ? (c + 1) / 2 : c;
            const size_t padded = bytes + (bytes & 1);
            if (size - pos < padded) return BMP_TRUNCATED;
            if (y >= height || c > width - x) return BMP_BAD_RLE;
            for (uint32_t i = 0; i < c; ++i) {
                const uint8_t b = data[pos + (four ? i / 2 : i)];
                put(x + i, static_cast<uint8_t>(four ? (i % 2 ? b & 0x0F : b >> 4) : b));
            }
            x += c;
            pos += padded;
        }
    }
}

// Row index in PIXELS of picture row Y counted from the top.
size_t StoredRow(const BMPIMAGE& im, int32_t y) {
    return static_cast<size_t>(im.TOPDOWN ? y : im.HEIGHT - 1 - y);
}

}  // namespace

const char* BMPSTATUSTEXT(BMPSTATUS STATUS) {
    switch (STATUS) {
        case BMP_OK: return "decoded";
        case BMP_NOT_FOUND: return "file not found";
        case BMP_CANNOT_OPEN: return "file cannot be opened or read";
        case BMP_NOT_BMP: return "not a BMP file";
        case BMP_TRUNCATED: return "file is cut short";
        case BMP_BAD_HEADER: return "invalid BMP header";
        case BMP_UNSUPPORTED: return "unsupported bit depth or compression";
        case BMP_BAD_MASKS: return "invalid colour masks";
        case BMP_BAD_OFFSET: return "pixel offset outside the file";
        case BMP_TOO_LARGE: return "file or run-length image too large";
        case BMP_BAD_RLE: return "run-length data outside the image";
        case BMP_TOO_MANY_PIXELS: return "more pixels than allowed";
    }
    return "unknown BMP error";
}

BMPSTATUS DECODEBMP(const uint8_t* DATA, size_t SIZE, BMPIMAGE& OUT, uint64_t MAXPIXELS) {
    OUT = BMPIMAGE{};
    if (DATA == nullptr || SIZE < 2) return SIZE < 2 ? BMP_TRUNCATED : BMP_NOT_BMP;
    if (DATA[0] != 'B' || DATA[1] != 'M') return BMP_NOT_BMP;
    if (SIZE < FILEHEADERSIZE + 4) return BMP_TRUNCATED;
    if (SIZE > MAXFILESIZE) return BMP_TOO_LARGE;
    const uint32_t offBits = U32(DATA + 10);
    const uint8_t* ih = DATA + FILEHEADERSIZE;
    const uint32_t hsize = U32(ih);
    if (hsize != 12 && hsize != 40 && hsize != 52 && hsize != 56 && hsize != 108 && hsize != 124)
        return BMP_BAD_HEADER;
    if (SIZE < FILEHEADERSIZE + hsize) return BMP_TRUNCATED;

    BMPIMAGE im;
    im.HEADERSIZE = hsize;
    int64_t width = 0, height = 0;
    uint16_t planes = 0;
    uint32_t clrUsed = 0, sizeImage = 0;
    size_t tableStart = FILEHEADERSIZE + hsize;
    if (hsize == 12) {
        width = U16(ih + 4);
        height = U16(ih + 6);
        planes = U16(ih + 8);
        im.BITCOUNT = U16(ih + 10);
        if (im.BITCOUNT != 1 && im.BITCOUNT != 4 && im.BITCOUNT != 8 && im.BITCOUNT != 24) return BMP_UNSUPPORTED;
    } else {
        width = static_cast<int32_t>(U32(ih + 4));
        height = static_cast<int32_t>(U32(ih + 8));
        planes = U16(ih + 12);
        im.BITCOUNT = U16(ih + 14);
        im.COMPRESSION = U32(ih + 16);
        sizeImage = U32(ih + 20);
        clrUsed = U32(ih + 32);
    }
    if (width <= 0 || height == 0 || planes != 1) return BMP_BAD_HEADER;
    if (height < 0) {
        im.TOPDOWN = true;
        height = -height;  // INT32_MIN is fine here: the arithmetic is 64-bit
    }
    const uint16_t bits = im.BITCOUNT;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return BMP_UNSUPPORTED;
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (MAXPIXELS != 0 && pixels > MAXPIXELS) {
        // Refused before anything is expanded; the size is kept for the caller's message.
        OUT.WIDTH = static_cast<int32_t>(width);
        OUT.HEIGHT = static_cast<int32_t>(height);
        return BMP_TOO_MANY_PIXELS;
    }
    const bool rle = (im.COMPRESSION == BI_RLE8 && bits == 8) || (im.COMPRESSION == BI_RLE4 && bits == 4);

    // Compression and channel masks.
    if (rle) {
        // Compressed rows can only be stored bottom-up; their pixels are not bounded by
        // the file's size, so their number is.
        if (im.TOPDOWN) return BMP_UNSUPPORTED;
        if (pixels > BMPRLEMAXPIXELS) return BMP_TOO_LARGE;
    } else if (im.COMPRESSION == BI_RGB) {
        if (bits == 16) im.RMASK = 0x7C00, im.GMASK = 0x03E0, im.BMASK = 0x001F;
        if (bits == 32) im.RMASK = 0x00FF0000, im.GMASK = 0x0000FF00, im.BMASK = 0x000000FF;
    } else if ((im.COMPRESSION == BI_BITFIELDS || im.COMPRESSION == BI_ALPHABITFIELDS) && (bits == 16 || bits == 32)) {
        const uint8_t* m = nullptr;
        size_t count = im.COMPRESSION == BI_ALPHABITFIELDS ? 4 : 3;
        if (hsize == 40) {
            // The masks follow the 40-byte header.
            if (SIZE < tableStart + 4 * count) return BMP_TRUNCATED;
            m = DATA + tableStart;
            tableStart += 4 * count;
        } else {
            // Inside the header: red, green, blue from 52 bytes on, alpha from 56 on.
            m = ih + 40;
            count = hsize >= 56 ? 4 : 3;
        }
        im.RMASK = U32(m);
        im.GMASK = U32(m + 4);
        im.BMASK = U32(m + 8);
        im.AMASK = count == 4 ? U32(m + 12) : 0;
        if (!ValidMasks(im.RMASK, im.GMASK, im.BMASK, im.AMASK, bits)) return BMP_BAD_MASKS;
    } else {
        return BMP_UNSUPPORTED;
    }

    // Pixel offset and rows.
    if (offBits < tableStart || offBits > SIZE) return BMP_BAD_OFFSET;
    const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
    const uint64_t imageBytes = stride * static_cast<uint64_t>(height);  // < 2^36 * 2^31, no wrap
    // Run-length data: biSizeImage bytes from the pixel offset, or the rest of the file.
    const uint64_t rleBytes = sizeImage != 0 ? sizeImage : SIZE - offBits;
    if ((rle ? rleBytes : imageBytes) > SIZE - offBits) return BMP_TRUNCATED;

    // Colour table: what the header declares, all of which must lie before the pixels.
    if (bits <= 8) {
        const uint32_t maxColors = 1u << bits;
        uint32_t declared = (clrUsed == 0 || clrUsed > maxColors) ? maxColors : clrUsed;
        const size_t entry = hsize == 12 ? 3 : 4;
        // A table cut short by the pixel offset would leave indices without colours.
        if (declared > (offBits - tableStart) / entry) return BMP_BAD_OFFSET;
        im.COLORCOUNT = declared;
        im.PALETTE.resize(declared);
        for (uint32_t i = 0; i < declared; ++i) {
            const uint8_t* e = DATA + tableStart + i * entry;
            im.PALETTE[i].BLUE = e[0];
            im.PALETTE[i].GREEN = e[1];
            im.PALETTE[i].RED = e[2];
            im.PALETTE[i].RESERVED = entry == 4 ? e[3] : 0;
        }
    }

    im.WIDTH = static_cast<int32_t>(width);
    im.HEIGHT = static_cast<int32_t>(height);
    im.STRIDE = static_cast<uint32_t>(stride);  // stride <= imageBytes <= 1 GiB, or a limited RLE image
    if (rle) {
        im.PIXELS.assign(imageBytes, 0);
        const BMPSTATUS status = ExpandRle(DATA + offBits, static_cast<size_t>(rleBytes), im);
        if (status != BMP_OK) return status;
    } else {
        im.PIXELS.assign(DATA + offBits, DATA + offBits + imageBytes);
    }

    // Zero the padding so that nothing from the file beyond the pixels leaks into textures.
    const uint64_t used = (static_cast<uint64_t>(width) * bits + 7) / 8;
    for (int64_t r = 0; r < height; ++r) {
        uint8_t* row = im.PIXELS.data() + r * stride;
        std::memset(row + used, 0, stride - used);
        if (bits < 8 && (width * bits) % 8) {
            // Bits after the last pixel of the last byte.
            const int keep = static_cast<int>((width * bits) % 8);
            row[used - 1] &= static_cast<uint8_t>(0xFF << (8 - keep));
        }
    }

    // With channel masks but no alpha mask the fourth byte is padding, not alpha.
    if (bits == 32 && im.COMPRESSION != BI_RGB && (!UsualMasks32(im) || im.AMASK == 0)) {
        for (int64_t r = 0; r < height; ++r) {
            uint8_t* p = im.PIXELS.data() + r * stride;
            for (int64_t x = 0; x < width; ++x, p += 4) {
                const uint32_t v = U32(p);
                p[0] = Channel(v, im.BMASK);
                p[1] = Channel(v, im.GMASK);
                p[2] = Channel(v, im.RMASK);
                p[3] = im.AMASK ? Channel(v, im.AMASK) : 255;
            }
        }
        im.RMASK = 0x00FF0000;
        im.GMASK = 0x0000FF00;
        im.BMASK = 0x000000FF;
        im.AMASK = 0xFF000000;
    }
    OUT = std::move(im);
    return BMP_OK;
}

BMPSTATUS LOADBMPFILE(const char* FILENAME, BMPIMAGE& OUT, uint64_t MAXPIXELS) {
    OUT = BMPIMAGE{};
    struct stat st {};
    if (FILENAME == nullptr || ::stat(FILENAME, &st) != 0 || S_ISDIR(st.st_mode)) return BMP_NOT_FOUND;
    std::FILE* f = std::fopen(FILENAME, "rb");
    if (!f) return BMP_CANNOT_OPEN;
    std::vector<uint8_t> data;
    // Read in chunks: the size of a special file is not known in advance.
    size_t got = 0;
    bool tooLarge = false;
    for (;;) {
        if (data.size() - got < 65536) data.resize(got + 65536);
        const size_t n = std::fread(data.data() + got, 1, data.size() - got, f);
        got += n;
        if (got > MAXFILESIZE) {
            tooLarge = true;
            break;
        }
        if (n == 0) break;
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (tooLarge) return BMP_TOO_LARGE;
    if (failed) return BMP_CANNOT_OPEN;
    data.resize(got);
    return DECODEBMP(data.data(), data.size(), OUT, MAXPIXELS);
}

BMPCOLOR BMPPIXELBGRA(const BMPIMAGE& IMAGE, int32_t X, int32_t Y) {
    BMPCOLOR c;
    if (X < 0 || Y < 0 || X >= IMAGE.WIDTH || Y >= IMAGE.HEIGHT || IMAGE.PIXELS.empty()) return c;
    const uint8_t* row = IMAGE.PIXELS.data() + StoredRow(IMAGE, Y) * IMAGE.STRIDE;
    const size_t x = static_cast<size_t>(X);
    switch (IMAGE.BITCOUNT) {
        case 1:
        case 4:
        case 8: {
            const uint8_t index = BMPPIXELINDEX(IMAGE, X, Y);
            if (index < IMAGE.COLORCOUNT) c = IMAGE.PALETTE[index];
            c.RESERVED = 255;
            return c;
        }
        case 16: {
            const uint32_t v = U16(row + 2 * x);
            c.BLUE = Channel(v, IMAGE.BMASK);
            c.GREEN = Channel(v, IMAGE.GMASK);
            c.RED = Channel(v, IMAGE.RMASK);
            c.RESERVED = IMAGE.AMASK ? Channel(v, IMAGE.AMASK) : 255;
            return c;
        }
        case 24:
            c.BLUE = row[3 * x];
            c.GREEN = row[3 * x + 1];
            c.RED = row[3 * x + 2];
            c.RESERVED = 255;
            return c;
        case 32:
            c.BLUE = row[4 * x];
            c.GREEN = row[4 * x + 1];
            c.RED = row[4 * x + 2];
            c.RESERVED = row[4 * x + 3];
            return c;
    }
    return c;
}

uint8_t BMPPIXELINDEX(const BMPIMAGE& IMAGE, int32_t X, int32_t Y) {
    if (X < 0 || Y < 0 || X >= IMAGE.WIDTH || Y >= IMAGE.HEIGHT || IMAGE.PIXELS.empty()) return 0;
    const uint8_t* row = IMAGE.PIXELS.data() + StoredRow(IMAGE, Y) * IMAGE.STRIDE;
    const size_t x = static_cast<size_t>(X);
    switch (IMAGE.BITCOUNT) {
        case 1: return (row[x / 8] >> (7 - x % 8)) & 0x1;
        case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
        case 8: return row[x];
    }
    return 0;
}

std::vector<uint8_t> BMPTOBGRA32(const BMPIMAGE& IMAGE) {
    std::vector<uint8_t> out(static_cast<size_t>(IMAGE.WIDTH) * static_cast<size_t>(IMAGE.HEIGHT) * 4);
    uint8_t* p = out.data();
    for (int32_t y = 0; y < IMAGE.HEIGHT; ++y)
        for (int32_t x = 0; x < IMAGE.WIDTH; ++x, p += 4) {
            const BMPCOLOR c = BMPPIXELBGRA(IMAGE, x, y);
            p[0] = c.BLUE;
            p[1] = c.GREEN;
            p[2] = c.RED;
            p[3] = c.RESERVED;
        }
    return out;
}

}  // namespace orvane
