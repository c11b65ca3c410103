// The pieces of a BMP file writer that the tools share: little-endian fields,
// the file and 40-byte information headers, and writing a file whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::tools {

void PutLE16(std::vector<uint8_t>& out, uint32_t v);
void PutLE32(std::vector<uint8_t>& out, uint32_t v);

// File header and information header of an uncompressed, bottom-up BMP with
// `colours` colour-table entries and `imageSize` bytes of pixels following them.
std::vector<uint8_t> BmpHeaders(int width, int height, int bits, uint32_t colours, uint32_t imageSize);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace orvane::tools
