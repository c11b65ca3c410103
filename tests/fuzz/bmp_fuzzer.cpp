// libFuzzer target: the BMP reader on arbitrary bytes. Besides the sanitizers' checks it
// insists on the layout promises of bmp.h for every file it accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "orvane/texture/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orvane::BMPIMAGE im;
    if (orvane::DECODEBMP(data, size, im) != orvane::BMP_OK) {
        if (!im.PIXELS.empty() || im.WIDTH != 0) std::abort();
        return 0;
    }
    if (im.WIDTH <= 0 || im.HEIGHT <= 0 || im.STRIDE % 4 != 0) std::abort();
    if (uint64_t{im.STRIDE} * 8 < uint64_t{static_cast<uint32_t>(im.WIDTH)} * im.BITCOUNT) std::abort();
    if (im.PIXELS.size() != size_t{im.STRIDE} * static_cast<size_t>(im.HEIGHT)) std::abort();
    if (im.PIXELS.size() > size) std::abort();  // nothing is invented beyond the file
    if (im.PALETTE.size() != im.COLORCOUNT || (im.BITCOUNT > 8 && im.COLORCOUNT != 0)) std::abort();
    // Read every pixel through the accessors.
    const std::vector<uint8_t> bgra = orvane::BMPTOBGRA32(im);
    if (bgra.size() != size_t{static_cast<uint32_t>(im.WIDTH)} * static_cast<uint32_t>(im.HEIGHT) * 4) std::abort();
    return 0;
}
