// libFuzzer target: the BMP reader on arbitrary bytes, run-length files among them. Besides
// the sanitizers' checks it insists on the layout promises of bmp.h for every file it
// accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "orvane/texture/bmp.h"

// As the image-button loader does: a pixel limit checked from the header. It also keeps
// each run short, since a run-length file of a few bytes may declare many pixels.
constexpr uint64_t kMaxPixels = uint64_t{1} << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orvane::BMPIMAGE im;
    const orvane::BMPSTATUS status = orvane::DECODEBMP(data, size, im, kMaxPixels);
    if (status != orvane::BMP_OK) {
        if (!im.PIXELS.empty()) std::abort();
        // Only a refusal for size keeps the size, and then it is over the limit.
        if (status == orvane::BMP_TOO_MANY_PIXELS
                ? uint64_t{static_cast<uint32_t>(im.WIDTH)} * static_cast<uint32_t>(im.HEIGHT) <= kMaxPixels
                : im.WIDTH != 0)
            std::abort();
        return 0;
    }
    if (im.WIDTH <= 0 || im.HEIGHT <= 0 || im.STRIDE % 4 != 0) std::abort();
    if (uint64_t{static_cast<uint32_t>(im.WIDTH)} * static_cast<uint32_t>(im.HEIGHT) > kMaxPixels) std::abort();
    if (uint64_t{im.STRIDE} * 8 < uint64_t{static_cast<uint32_t>(im.WIDTH)} * im.BITCOUNT) std::abort();
    if (im.PIXELS.size() != size_t{im.STRIDE} * static_cast<size_t>(im.HEIGHT)) std::abort();
    const bool rle = im.COMPRESSION == 1 || im.COMPRESSION == 2;
    if (rle && (im.BITCOUNT != (im.COMPRESSION == 1 ? 8 : 4) || im.TOPDOWN)) std::abort();
    if (!rle && im.PIXELS.size() > size) std::abort();  // nothing is invented beyond the file
    if (im.PALETTE.size() != im.COLORCOUNT || (im.BITCOUNT > 8 && im.COLORCOUNT != 0)) std::abort();
    // Read every pixel through the accessors.
    const std::vector<uint8_t> bgra = orvane::BMPTOBGRA32(im);
    if (bgra.size() != size_t{static_cast<uint32_t>(im.WIDTH)} * static_cast<uint32_t>(im.HEIGHT) * 4) std::abort();
    return 0;
}
