// Small BMP and TGA files built byte by byte for the texture tests, a scratch folder to
// put them in, and a message-box catcher.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace texturetest {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v);
void Put32(Bytes& b, uint32_t v);

// ---- BMP ------------------------------------------------------------------------------
struct BmpFile {
    int32_t width = 1;
    int32_t height = 1;       // negative: top-down
    uint16_t bits = 24;
    uint16_t planes = 1;
    uint32_t headerSize = 40;  // 12, 40, 52, 56, 108, 124
    uint32_t compression = 0;
    uint32_t clrUsed = 0;
    std::vector<uint32_t> masks;  // after a 40-byte header, or inside a longer one
    Bytes colorTable;             // raw bytes, written right after the header and masks
    Bytes pixels;                 // raw rows as stored
    int64_t offBits = -1;         // -1: right after the colour table
};
Bytes BuildBmp(const BmpFile& f);

// Bytes per stored row of a BMP of this width and depth.
uint32_t BmpStride(int32_t width, uint16_t bits);

// A picture whose every byte tells its place: stored row r, column x, channel c.
uint8_t PatternByte(int32_t row, int32_t x, int c);
// Rows in file order of a 24- or 32-bit picture made of PatternByte, padding bytes set to
// 0xEE so that a conversion that touches them shows.
Bytes PatternRows(int32_t width, int32_t height, uint16_t bits);

// A true-colour file of PatternRows in a given header layout, one row of a case table.
struct PatternCase {
    const char* name;
    int32_t width, height;  // negative height: top-down
    uint16_t bits;
    uint32_t headerSize;
    uint32_t compression;
    std::vector<uint32_t> masks;
};
void PrintTo(const PatternCase& c, std::ostream* os);
BmpFile PatternFile(int32_t width, int32_t height, uint16_t bits);
BmpFile PatternFile(const PatternCase& c);

// ---- TGA ------------------------------------------------------------------------------
// An 18-byte TGA header: template for type 2 or 10, then width, height, depth, descriptor.
Bytes TgaHeader(uint8_t type, uint32_t width, uint32_t height, uint8_t bpp, uint8_t descriptor = 0);
Bytes Cat(Bytes a, const Bytes& b);
// A pixel as the file stores it: blue, green, red[, alpha].
Bytes Pix(uint8_t b, uint8_t g, uint8_t r);
Bytes Pix(uint8_t b, uint8_t g, uint8_t r, uint8_t a);

// ---- files ----------------------------------------------------------------------------
// A fresh folder under the temporary directory, removed with everything in it.
struct ScratchDir {
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string Write(const std::string& name, const Bytes& bytes) const;
    std::string Path(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// ---- message boxes --------------------------------------------------------------------
struct Box {
    std::string text;
    std::string caption;
    uint32_t style = 0;
};
// Installs a hook that records every box and answers OK; uninstalls on destruction.
struct BoxCatcher {
    BoxCatcher();
    ~BoxCatcher();
    BoxCatcher(const BoxCatcher&) = delete;
    BoxCatcher& operator=(const BoxCatcher&) = delete;
    const std::vector<Box>& boxes() const;
};

}  // namespace texturetest
