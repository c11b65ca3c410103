// libFuzzer target: the cursor and icon file reader on arbitrary bytes. An
// accepted file must give exactly width x height RGBA pixels of a sane size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "orvane/platform/cursor_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orvane::platform::CursorImage image;
    std::string why;
    if (!orvane::platform::DecodeCursorFile(data, size, &image, &why)) {
        if (why.empty()) std::abort();  // every refusal says why
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 || image.width > 1024 || image.height > 1024) std::abort();
    if (image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) std::abort();
    return 0;
}
