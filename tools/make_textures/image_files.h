// Writers for the two image formats the demo reads: 24-bit BMP and
// run-length encoded true-colour TGA.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace csgdemo::textures {

// An RGB picture, row 0 at the top, 3 bytes per pixel (red, green, blue), no padding.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

Image MakeImage(int width, int height);

// The complete file contents. Both store the bottom row first, so that a
// reader that hands rows to OpenGL in file order puts the picture's bottom at t = 0.
std::vector<uint8_t> EncodeBmp24(const Image& img);
// Image type 10, 24 bits per pixel; packets never cross a row end.
std::vector<uint8_t> EncodeTgaRle24(const Image& img);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace csgdemo::textures
