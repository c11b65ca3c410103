#include "png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#if ORVANE_PNG_ZLIB
#include <zlib.h>

#include <cstdlib>

namespace {

// zlib's fastest deflate in place of stb's: a picture of 800 x 600 in about
// 7 ms, not 20. The result is freed by stb with free().
unsigned char* ZlibCompress(unsigned char* data, int length, int* outLength, int /*quality*/) {
    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return nullptr;
    const uLong room = deflateBound(&z, static_cast<uLong>(length));
    auto* out = static_cast<unsigned char*>(std::malloc(room));
    z.next_in = data;
    z.avail_in = static_cast<uInt>(length);
    z.next_out = out;
    z.avail_out = static_cast<uInt>(room);
    const bool done = out && deflate(&z, Z_FINISH) == Z_STREAM_END;
    *outLength = static_cast<int>(z.total_out);
    deflateEnd(&z);
    if (done) return out;
    std::free(out);
    return nullptr;
}

}  // namespace

#define STBIW_ZLIB_COMPRESS ZlibCompress
#endif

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
