/*
 * Builds uncompressed BMP files in memory and saves them: the 16- and 32-bit field writers append
 * values low byte first, the header builder uses them to lay out the 14-byte file header and the
 * 40-byte information header in order, and the file writer puts a finished buffer on disk in one
 * call.
 */
#include "bmp_writer.h"

#include <cstdio>

namespace orvane::tools {

void PutLE16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
    PutLE16(out, v & 0xFFFF);
    PutLE16(out, v >> 16);
}

std::vector<uint8_t> BmpHeaders(int width, int height, int bits, uint32_t colours, uint32_t imageSize) {
    std::vector<uint8_t> out;
    // Pixels begin after both headers and the colour table of 4 bytes an entry: with 256 colours
    // the offset is 14 + 40 + 1024 = 1078, with none it is 54.
    const uint32_t offset = 14 + 40 + 4 * colours;
    out.push_back('B');
    out.push_back('M');
    PutLE32(out, offset + imageSize);
    PutLE32(out, 0);
    PutLE32(out, offset);
    PutLE32(out, 40);
    PutLE32(out, static_cast<uint32_t>(width));
    PutLE32(out, static_cast<uint32_t>(height));  // positive: bottom row first
    PutLE16(out, 1);
    PutLE16(out, static_cast<uint32_t>(bits));
    PutLE32(out, 0);  // BI_RGB
    PutLE32(out, imageSize);
    PutLE32(out, 2835);  // 72 dpi
    PutLE32(out, 2835);
    PutLE32(out, colours);
    PutLE32(out, 0);
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even when the write fell short, and a failed close also counts as
    // failure.
    const bool closed = std::fclose(f) == 0;
    return written && closed;
}

}  // namespace orvane::tools
