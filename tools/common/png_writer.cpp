#include "png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

// stb's encoder only, to memory: the file is written below, so that a failure
// can say why.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace orvane::tools {

namespace {

void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::string WritePng(const std::string& path, int width, int height, const uint8_t* rgb, bool bottomUp) {
    if (width <= 0 || height <= 0 || !rgb) return "no picture to write";
    const int stride = width * 3;
    // Bottom-up rows are handed over from the last one with a negative stride.
    const uint8_t* first = bottomUp ? rgb + static_cast<size_t>(height - 1) * static_cast<size_t>(stride) : rgb;
    // Every row filtered by its left neighbour: a third of the time of trying
    // all five filters a row, for files a few percent larger on these pictures.
    stbi_write_force_png_filter = 1;
    std::vector<uint8_t> png;
    if (!stbi_write_png_to_func(Append, &png, width, height, 3, first, bottomUp ? -stride : stride))
        return "the picture could not be encoded";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return std::strerror(errno);
    const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    const int writeErr = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written) return std::strerror(writeErr);
    if (!closed) return std::strerror(errno);
    return {};
}

}  // namespace orvane::tools
