/*
 * Builds small BMP and TGA files byte by byte for the texture tests, writes them into a temporary
 * folder, and captures message boxes. Put16 and Put32 append little-endian values. BuildBmp uses
 * them to assemble the 14-byte file header, an information header in the chosen layout, the colour
 * table and the pixel rows. PatternRows fills those rows with PatternByte values so each byte can
 * be traced back to its place. ScratchDir owns a folder that is removed with its contents on
 * destruction, and BoxCatcher routes the platform's message boxes into one shared list until it is
 * destroyed.
 */
#include "texture_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <stdexcept>

#include "orvane/platform/platform.h"
#include "temp_folder.h"

namespace texturetest {

// Appends the low 16 bits, low byte first; higher bits are dropped, so 0x12345 is appended as
// 0x45, 0x23.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// Low half first, so 0x11223344 is appended as 44 33 22 11.
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// The information header is built first, because its size is needed for the file size and pixel
// offset in the file header.
Bytes BuildBmp(const BmpFile& f) {
    Bytes info;
    Put32(info, f.headerSize);
    // The 12-byte core layout stores width and height as 16 bits each and has no compression, size
    // or colour-count fields.
    if (f.headerSize == 12) {
        Put16(info, static_cast<uint32_t>(f.width));
        Put16(info, static_cast<uint32_t>(f.height));
        Put16(info, f.planes);
        Put16(info, f.bits);
    } else {
        Put32(info, static_cast<uint32_t>(f.width));
        Put32(info, static_cast<uint32_t>(f.height));
        Put16(info, f.planes);
        Put16(info, f.bits);
        Put32(info, f.compression);
        // The image size field is taken from the pixel bytes actually supplied, so a cut or padded
        // pixel buffer is reported as it is.
        Put32(info, static_cast<uint32_t>(f.pixels.size()));
        Put32(info, 2835);
        Put32(info, 2835);
        Put32(info, f.clrUsed);
        Put32(info, 0);
        // For layouts longer than 40 bytes, 32-bit words are appended until the declared size is
        // reached, with masks used first; a 108-byte header with four masks gives 40 bytes, 16
        // mask bytes, then 52 zero bytes.
        size_t m = 0;
        while (info.size() < f.headerSize) {
            // Longer headers carry the masks at their offset 40; the rest (colour space,
            // gamma, profile) stays zero.
            Put32(info, m < f.masks.size() ? f.masks[m] : 0);
            ++m;
        }
        // After a 40-byte header the masks follow as separate words, and because they go into info
        // they are counted in the natural pixel offset.
        if (f.headerSize == 40)
            for (uint32_t v : f.masks) Put32(info, v);
    }
    // natural is where the pixels start when nothing is moved: the 14-byte file header, info with
    // any masks, then the colour table; a 40-byte header with no table gives 54.
    const size_t natural = 14 + info.size() + f.colorTable.size();
    // A negative offBits means the natural place; any other value is written as given, cut to 32
    // bits.
    const uint32_t off = f.offBits < 0 ? static_cast<uint32_t>(natural) : static_cast<uint32_t>(f.offBits);
    Bytes b = {'B', 'M'};
    // The file size field counts natural plus the pixels, not any gap inserted below.
    Put32(b, static_cast<uint32_t>(natural + f.pixels.size()));
    Put32(b, 0);
    Put32(b, off);
    b.insert(b.end(), info.begin(), info.end());
    b.insert(b.end(), f.colorTable.begin(), f.colorTable.end());
    // A gap before the pixels is filled; an offset far away or inside the headers is only
    // written into the header, the pixels still following the colour table.
    if (off > natural && off - natural < 4096) b.resize(off, 0);
    b.insert(b.end(), f.pixels.begin(), f.pixels.end());
    return b;
}

// Rows are padded to whole 32-bit words: width 3 at 24 bits is 72 bits, rounded up to 96, so the
// stride is 12 bytes. The 64-bit product keeps large widths from overflowing before the division.
uint32_t BmpStride(int32_t width, uint16_t bits) {
    return static_cast<uint32_t>((static_cast<uint64_t>(width) * bits + 31) / 32 * 4);
}

// The value is row*64 + x*4 + c + 1, cut to 8 bits: row 1, column 2, channel 0 gives 73. The +1
// keeps the first byte nonzero, and values repeat once the sum passes 255.
uint8_t PatternByte(int32_t row, int32_t x, int c) { return static_cast<uint8_t>(row * 64 + x * 4 + c + 1); }

Bytes PatternRows(int32_t width, int32_t height, uint16_t bits) {
    const uint32_t stride = BmpStride(width, bits);
    // Depths below 8 bits give bpp 0, so their rows keep only the 0xEE filler.
    const int bpp = bits / 8;
    Bytes rows(static_cast<size_t>(stride) * height, 0xEE);
    for (int32_t r = 0; r < height; ++r)
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < bpp; ++c) rows[r * stride + x * bpp + c] = PatternByte(r, x, c);
    return rows;
}

void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

BmpFile PatternFile(int32_t width, int32_t height, uint16_t bits) {
    BmpFile f;
    f.width = width;
    f.height = height;
    f.bits = bits;
    // Rows are counted by absolute height, so a top-down file gets the same bytes in the same
    // stored order as a bottom-up one.
    f.pixels = PatternRows(width, height < 0 ? -height : height, bits);
    return f;
}

BmpFile PatternFile(const PatternCase& c) {
    BmpFile f = PatternFile(c.width, c.height, c.bits);
    f.headerSize = c.headerSize;
    f.compression = c.compression;
    f.masks = c.masks;
    return f;
}

Bytes TgaHeader(uint8_t type, uint32_t width, uint32_t height, uint8_t bpp, uint8_t descriptor) {
    // Twelve bytes with the image type at index 2 and zeros elsewhere; the width, height, depth
    // and descriptor then bring the header to 18 bytes.
    Bytes b = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(b, width);
    Put16(b, height);
    b.push_back(bpp);
    b.push_back(descriptor);
    return b;
}

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Pix(uint8_t b, uint8_t g, uint8_t r) { return {b, g, r}; }
Bytes Pix(uint8_t b, uint8_t g, uint8_t r, uint8_t a) { return {b, g, r, a}; }

ScratchDir::ScratchDir() : path(orvane::test::MakeTempFolder("orvane-tex-")) {}

// Removal errors go into ec and are ignored, so the destructor does not throw.
ScratchDir::~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string ScratchDir::Write(const std::string& name, const Bytes& bytes) const {
    const std::string p = Path(name);
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + p);
    // An empty byte vector still creates an empty file, which the depth probe test relies on for
    // its empty.bmp case.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return p;
}

namespace {
// Shared by every BoxCatcher: each constructor clears it and each destructor removes the hook, so
// only one catcher is meant to be live at a time.
std::vector<Box> g_boxes;
// Answering IDOK lets the code that raised the box carry on as though OK had been pressed.
int RecordBox(const char* text, const char* caption, uint32_t style) {
    g_boxes.push_back(Box{text, caption, style});
    return orvane::platform::IDOK;
}
}  // namespace

BoxCatcher::BoxCatcher() {
    g_boxes.clear();
    orvane::platform::SetMessageBoxHook(RecordBox);
}

BoxCatcher::~BoxCatcher() { orvane::platform::SetMessageBoxHook(nullptr); }

const std::vector<Box>& BoxCatcher::boxes() const { return g_boxes; }

}  // namespace texturetest
