// TGA reader. Reads from FTGA, a file or a byte buffer, one packet or pixel at a time.
#include "orvane/texture/tga.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "orvane/platform/platform.h"

namespace orvane {

uint32_t TGAMAXSIZE = 0;
TGASOURCE FTGA;
TTGAHEADER TGAHEADER;
TTGA TGA;
const uint8_t UTGACOMPARE[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t CTGACOMPARE[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {

constexpr uint32_t TGA_GL_RGB = 0x1907;
constexpr uint32_t TGA_GL_RGBA = 0x1908;
constexpr uint64_t UNKNOWN = UINT64_MAX;

void Fail(const char* text, const char* caption = "ERROR") {
    platform::MessageBox(0, text, caption, platform::MB_OK);
}

size_t TgaRead(void* dst, size_t n) {
    size_t got = 0;
    if (FTGA.FILE) {
        got = std::fread(dst, 1, n, FTGA.FILE);
    } else if (FTGA.DATA) {
        got = FTGA.SIZE - FTGA.POS < n ? FTGA.SIZE - FTGA.POS : n;
        std::memcpy(dst, FTGA.DATA + FTGA.POS, got);
        FTGA.POS += got;
    }
    FTGA.CONSUMED += got;
    return got;
}

// Bytes left in the source, or UNKNOWN for a file whose size cannot be learnt (a pipe).
uint64_t TgaRemaining() {
    if (FTGA.FILE) {
        struct stat st {};
        if (::fstat(fileno(FTGA.FILE), &st) != 0 || !S_ISREG(st.st_mode)) return UNKNOWN;
        const long pos = std::ftell(FTGA.FILE);
        if (pos < 0 || static_cast<uint64_t>(pos) > static_cast<uint64_t>(st.st_size)) return UNKNOWN;
        return static_cast<uint64_t>(st.st_size) - static_cast<uint64_t>(pos);
    }
    return FTGA.SIZE - FTGA.POS;
}

void TgaClose() {
    if (FTGA.FILE) std::fclose(FTGA.FILE);
    FTGA.FILE = nullptr;
    FTGA.DATA = nullptr;
    FTGA.SIZE = FTGA.POS = 0;
    FTGA.OPEN = false;
}

void TgaOpenMemory(const uint8_t* data, size_t size) {
    FTGA.FILE = nullptr;
    FTGA.DATA = data;
    FTGA.SIZE = data ? size : 0;
    FTGA.POS = 0;
    FTGA.OPEN = true;
    FTGA.CONSUMED = 0;
}

// The steps both image readers begin with, up to the size check. Allocation is left to
// the caller so that a file too short for its header is refused first.
bool ImageSpecification(TGATEXTURE& TEXTURE) {
    if (TgaRead(TGA.HEADER, 6) != 6) {
        Fail("Could not read info header");
        return false;
    }
    TEXTURE.WIDTH = TGA.HEADER[1] * 256u + TGA.HEADER[0];
    TEXTURE.HEIGHT = TGA.HEADER[3] * 256u + TGA.HEADER[2];
    TEXTURE.BPP = TGA.HEADER[4];
    TGA.WIDTH = TEXTURE.WIDTH;
    TGA.HEIGH = TEXTURE.HEIGHT;
    TGA.BPP = TEXTURE.BPP;
    if (TEXTURE.WIDTH == 0 || TEXTURE.HEIGHT == 0 || (TEXTURE.BPP != 24 && TEXTURE.BPP != 32)) {
        Fail("Invalid texture information");
        return false;
    }
    if (TGAMAXSIZE != 0 && (TEXTURE.WIDTH > TGAMAXSIZE || TEXTURE.HEIGHT > TGAMAXSIZE)) {
        // The texture could not be made: reading gigabytes of pixels first would only waste them.
        Fail("Invalid texture information");
        return false;
    }
    TEXTURE.TYP = TEXTURE.BPP == 24 ? TGA_GL_RGB : TGA_GL_RGBA;
    TGA.BYTESPERPIXEL = TGA.BPP / 8;
    const uint64_t size = uint64_t{TGA.WIDTH} * TGA.BYTESPERPIXEL * TGA.HEIGH;
    if (size > UINT32_MAX) {
        // A wrapped 32-bit size would give a buffer smaller than the pixels written into it.
        Fail("Invalid texture information");
        return false;
    }
    TGA.IMAGESIZE = static_cast<uint32_t>(size);
    return true;
}

bool AllocateImage(TGATEXTURE& TEXTURE) {
    TEXTURE.IMAGEDATA = static_cast<uint8_t*>(std::calloc(TGA.IMAGESIZE, 1));
    if (!TEXTURE.IMAGEDATA) {
        Fail("Could not allocate memory for image");
        return false;
    }
    return true;
}

void ReleaseImage(TGATEXTURE& TEXTURE) {
    std::free(TEXTURE.IMAGEDATA);
    TEXTURE.IMAGEDATA = nullptr;
}

// Decodes run-length packets into IMAGE (IMAGE may be null: then the packets are only
// walked, to learn how reading ends). Returns the failure message, or null when the
// image is complete.
const char* DecodePackets(uint8_t* IMAGE, uint8_t* COLORBUFFER) {
    const uint32_t bpp = TGA.BYTESPERPIXEL;
    const uint32_t PIXELCOUNT = TGA.HEIGH * TGA.WIDTH;
    uint32_t CURRENTPIXEL = 0;
    size_t CURRENTBYTE = 0;
    auto store = [&] {
        if (IMAGE) {
            IMAGE[CURRENTBYTE] = COLORBUFFER[2];
            IMAGE[CURRENTBYTE + 1] = COLORBUFFER[1];
            IMAGE[CURRENTBYTE + 2] = COLORBUFFER[0];
            if (bpp == 4) IMAGE[CURRENTBYTE + 3] = COLORBUFFER[3];
        }
        CURRENTBYTE += bpp;
        ++CURRENTPIXEL;
    };
    do {
        uint8_t CHUNKHEADER = 0;
        if (TgaRead(&CHUNKHEADER, 1) != 1) return "Could not read RLE header";
        if (CHUNKHEADER < 128) {
            for (int i = 0; i <= CHUNKHEADER; ++i) {
                if (TgaRead(COLORBUFFER, bpp) != bpp) return "Could not read image data";
                if (CURRENTPIXEL == PIXELCOUNT) return "Too many pixels read";
                store();
            }
        } else {
            if (TgaRead(COLORBUFFER, bpp) != bpp) return "Could not read from file";
            for (int i = 0; i < CHUNKHEADER - 127; ++i) {
                if (CURRENTPIXEL == PIXELCOUNT) return "Too many pixels read";
                store();
            }
        }
    } while (CURRENTPIXEL != PIXELCOUNT);
    return nullptr;
}

bool LoadOpened(TGATEXTURE& TEXTURE) {
    if (TgaRead(TGAHEADER.HEADER, 12) != 12) {
        Fail("Could not read file header");
        TgaClose();
        return false;
    }
    bool result = false;
    if (std::memcmp(TGAHEADER.HEADER, UTGACOMPARE, 12) == 0) {
        result = LOADUNCOMPRESSEDTGA(TEXTURE);
    } else if (std::memcmp(TGAHEADER.HEADER, CTGACOMPARE, 12) == 0) {
        result = LOADCOMPRESSEDTGA(TEXTURE);
    } else {
        Fail("TGA file be type 2 or type 10", "Invalid Image");
        TgaClose();
        return false;
    }
    if (!result) {
        TgaClose();
        return false;
    }
    return true;
}

}  // namespace

bool LOADTGA(TGATEXTURE& TEXTURE, const char* FILENAME) {
    TgaClose();
    FTGA.CONSUMED = 0;
    // Always read-only: the reader never writes the file.
    FTGA.FILE = FILENAME ? std::fopen(FILENAME, "rb") : nullptr;
    if (!FTGA.FILE) {
        Fail("Could not open texture file");
        return false;
    }
    FTGA.OPEN = true;
    return LoadOpened(TEXTURE);
}

bool LOADTGAMEMORY(TGATEXTURE& TEXTURE, const uint8_t* DATA, size_t SIZE) {
    TgaClose();
    TgaOpenMemory(DATA, SIZE);
    return LoadOpened(TEXTURE);
}

bool LOADUNCOMPRESSEDTGA(TGATEXTURE& TEXTURE) {
    if (!ImageSpecification(TEXTURE)) return false;
    // Too few bytes left for the pixels: the read would come up short, so say so now
    // rather than after allocating the whole image.
    const uint64_t left = TgaRemaining();
    if (left != UNKNOWN && left < TGA.IMAGESIZE) {
        Fail("Could not read image data");
        return false;
    }
    if (!AllocateImage(TEXTURE)) return false;
    if (TgaRead(TEXTURE.IMAGEDATA, TGA.IMAGESIZE) != TGA.IMAGESIZE) {
        Fail("Could not read image data");
        ReleaseImage(TEXTURE);
        return false;
    }
    const size_t pixels = size_t{TGA.WIDTH} * TGA.HEIGH;
    for (size_t i = 0; i < pixels; ++i) {
        uint8_t* p = TEXTURE.IMAGEDATA + i * TGA.BYTESPERPIXEL;
        const uint8_t t = p[0];
        p[0] = p[2];
        p[2] = t;
    }
    TgaClose();
    return true;
}

bool LOADCOMPRESSEDTGA(TGATEXTURE& TEXTURE) {
    if (!ImageSpecification(TEXTURE)) return false;
    // Each packet takes at least a header byte and one pixel and yields at most 128
    // pixels. When the rest of the file cannot hold the image even so, walk the packets
    // without an image buffer to find the message reading ends with.
    const uint64_t left = TgaRemaining();
    const uint64_t pixels = uint64_t{TGA.WIDTH} * TGA.HEIGH;
    if (left != UNKNOWN && pixels > left / (1 + TGA.BYTESPERPIXEL) * 128) {
        uint8_t scratch[4] = {};
        const char* message = DecodePackets(nullptr, scratch);
        Fail(message ? message : "Could not read image data");  // the walk cannot complete the image
        return false;
    }
    if (!AllocateImage(TEXTURE)) return false;
    uint8_t* COLORBUFFER = static_cast<uint8_t*>(std::calloc(TGA.BYTESPERPIXEL, 1));
    if (!COLORBUFFER) {
        Fail("Could not allocate memory for color buffer");
        ReleaseImage(TEXTURE);
        return false;
    }
    const char* message = DecodePackets(TEXTURE.IMAGEDATA, COLORBUFFER);
    if (message) {
        Fail(message);
        ReleaseImage(TEXTURE);
        std::free(COLORBUFFER);
        return false;
    }
    std::free(COLORBUFFER);
    TgaClose();
    return true;
}

}  // namespace orvane
