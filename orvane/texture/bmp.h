// BMP reader: decodes Windows bitmap files from a byte buffer or a file, without GL
// and without any platform service, so that it can be tested and fuzzed on its own.
//
// Accepted:
//   - headers: the 12-byte core header, the 40-byte information header and its longer
//     forms (52 and 56 bytes with masks, 108 V4, 124 V5);
//   - depths 1, 4 and 8 (paletted), 16, 24 and 32, uncompressed (BI_RGB) and, for 16 and 32
//     bits, BI_BITFIELDS / BI_ALPHABITFIELDS with contiguous masks;
//   - run-length encoded 8-bit (BI_RLE8) and 4-bit (BI_RLE4) files, bottom-up, of at most
//     BMPRLEMAXPIXELS pixels: encoded runs, absolute runs (padded to 16 bits), and the
//     end-of-line, end-of-bitmap and delta escapes; skipped pixels take index 0;
//   - bottom-up (positive height) and top-down (negative height) rows.
// Refused (status other than BMP_OK): embedded JPEG/PNG compression, run-length data that
// runs or moves outside the image or ends before the last row without an end-of-bitmap, a
// pixel offset inside the headers or colour table or past the end, rows that the file
// does not hold in full, files over 1 GiB, and images over the caller's MAXPIXELS.
// Nothing is allocated before the sizes are known to fit inside the buffer (or, for
// run-length files, inside BMPRLEMAXPIXELS), so a tiny file cannot make the reader
// allocate much.
//
// Output (`BMPIMAGE`):
//   PIXELS holds the rows exactly in the order the file stores them (for an ordinary
//   bottom-up file the bottom row of the picture comes first), each row padded with
//   zero bytes to STRIDE, a multiple of 4 bytes. Per depth a row holds:
//     1, 4, 8 bits : packed palette indices as stored (run-length files: as expanded),
//                    most significant bits first
//                    (pixel x of a 1-bit row is bit 7 - x % 8 of byte x / 8);
//     16 bits      : little-endian 16-bit words as stored; RMASK/GMASK/BMASK/AMASK say
//                    where the channels are (5-5-5 for BI_RGB);
//     24 bits      : 3 bytes per pixel, blue, green, red;
//     32 bits      : 4 bytes per pixel, blue, green, red, fourth byte. A BI_RGB file keeps
//                    its bytes. A file with channel masks is converted to that order (its
//                    bytes stay when the masks are the usual red 0x00FF0000, green 0x0000FF00,
//                    blue 0x000000FF), the fourth byte taking the alpha mask's value, or 255
//                    without an alpha mask.
//   PALETTE holds the colour table for 1-, 4- and 8-bit images: COLORCOUNT entries of
//   blue, green, red, reserved (core-header files store 3-byte entries; they are widened).
//   COLORCOUNT is biClrUsed, or 2^BITCOUNT when that is 0, at most 2^BITCOUNT; a file
//   whose pixel offset leaves less room than that for the table is refused.
//   Indices at or beyond COLORCOUNT read as black through BMPPIXELBGRA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane {

enum BMPSTATUS : int32_t {
    BMP_OK = 0,
    BMP_NOT_FOUND,         // no such file (or a directory)
    BMP_CANNOT_OPEN,       // the file exists but cannot be opened or read
    BMP_NOT_BMP,           // does not begin with "BM"
    BMP_TRUNCATED,         // shorter than its headers, colour table or pixel rows
    BMP_BAD_HEADER,        // unknown header size, zero/absurd size, planes not 1
    BMP_UNSUPPORTED,       // depth or compression this reader does not decode
    BMP_BAD_MASKS,         // empty, overlapping or non-contiguous channel masks
    BMP_BAD_OFFSET,        // the pixel offset points into the headers or colour table, or past the end
    BMP_TOO_LARGE,         // the file is over 1 GiB, or a run-length image over BMPRLEMAXPIXELS
    BMP_BAD_RLE,           // run-length data that runs or moves outside the image
    BMP_TOO_MANY_PIXELS,   // more pixels than the caller's MAXPIXELS
};

// Run-length files can promise far more pixels than they hold; larger ones are refused.
constexpr uint64_t BMPRLEMAXPIXELS = uint64_t{1} << 24;

// One palette entry, in the order the file stores it.
struct BMPCOLOR {
    uint8_t BLUE = 0;
    uint8_t GREEN = 0;
    uint8_t RED = 0;
    uint8_t RESERVED = 0;
};

struct BMPIMAGE {
    int32_t WIDTH = 0;         // pixels, > 0
    int32_t HEIGHT = 0;        // pixels, > 0 (the absolute value of the file's height)
    bool TOPDOWN = false;      // true when the file's height was negative (first row is the top)
    uint16_t BITCOUNT = 0;     // 1, 4, 8, 16, 24 or 32
    uint32_t HEADERSIZE = 0;   // biSize of the file: 12, 40, 52, 56, 108 or 124
    uint32_t COMPRESSION = 0;  // 0 BI_RGB, 1 BI_RLE8, 2 BI_RLE4 (PIXELS expanded), 3 BI_BITFIELDS,
                               // 6 BI_ALPHABITFIELDS
    uint32_t STRIDE = 0;       // bytes per row in PIXELS, a multiple of 4
    // Channel masks for 16 and 32 bits (for 32 bits those of PIXELS after any conversion).
    uint32_t RMASK = 0, GMASK = 0, BMASK = 0, AMASK = 0;
    uint32_t COLORCOUNT = 0;   // entries in PALETTE
    std::vector<BMPCOLOR> PALETTE;
    std::vector<uint8_t> PIXELS;  // STRIDE * HEIGHT bytes, rows in file order
};

// Decodes a whole BMP file held in DATA[0 .. SIZE). OUT is reset first; on failure it
// stays empty, except that BMP_TOO_MANY_PIXELS leaves the file's WIDTH and HEIGHT in it.
// MAXPIXELS (0: no limit) refuses larger images from their header, before any pixel is
// decoded.
BMPSTATUS DECODEBMP(const uint8_t* DATA, size_t SIZE, BMPIMAGE& OUT, uint64_t MAXPIXELS = 0);

// Reads the file and decodes it.
BMPSTATUS LOADBMPFILE(const char* FILENAME, BMPIMAGE& OUT, uint64_t MAXPIXELS = 0);

// A short English description of a status, for diagnostics.
const char* BMPSTATUSTEXT(BMPSTATUS STATUS);

// The pixel at column X of picture row Y counted from the top (0 .. HEIGHT-1), whatever
// the file's row order, as blue, green, red, alpha. Paletted and 24-bit pixels have alpha
// 255; 16-bit pixels take alpha from AMASK (255 without one); 32-bit pixels are returned
// as held in PIXELS (the fourth byte as alpha).
BMPCOLOR BMPPIXELBGRA(const BMPIMAGE& IMAGE, int32_t X, int32_t Y);

// The palette index at column X of picture row Y (from the top); 0 for images without a
// palette.
uint8_t BMPPIXELINDEX(const BMPIMAGE& IMAGE, int32_t X, int32_t Y);

// The whole picture as 32-bit blue, green, red, alpha pixels, top row first, rows of
// WIDTH * 4 bytes without padding.
std::vector<uint8_t> BMPTOBGRA32(const BMPIMAGE& IMAGE);

}  // namespace orvane
