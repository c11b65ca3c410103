// libFuzzer target: the TGA reader on arbitrary bytes, through the same code path as a
// file. Messages are swallowed; a loaded image must have the size its header gave.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "orvane/platform/platform.h"
#include "orvane/texture/tga.h"

// The reader's only platform service: the message box, silent here.
int orvane::platform::MessageBox(HWND, const char*, const char*, uint32_t) { return IDOK; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orvane::TGATEXTURE t;
    const bool ok = orvane::LOADTGAMEMORY(t, data, size);
    if (orvane::FTGA.OPEN) std::abort();
    if (!ok) {
        if (t.IMAGEDATA) std::abort();
        return 0;
    }
    if (!t.IMAGEDATA || t.WIDTH == 0 || t.HEIGHT == 0 || (t.BPP != 24 && t.BPP != 32)) std::abort();
    const uint64_t bytes = uint64_t{t.WIDTH} * t.HEIGHT * (t.BPP / 8);
    if (bytes != orvane::TGA.IMAGESIZE) std::abort();
    // Touch the whole buffer so that a short allocation shows.
    volatile uint8_t sum = 0;
    for (uint64_t i = 0; i < bytes; ++i) sum = sum + t.IMAGEDATA[i];
    std::free(t.IMAGEDATA);
    return 0;
}
