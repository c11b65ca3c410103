// TGA reader: true-colour TGA images (type 2 uncompressed, type 10 run-length encoded,
// 24 or 32 bits) decoded into a TGATEXTURE record. No GL here, so the reader runs in
// tests and fuzzers without a rendering context; the upload is TEXTURELOADTGAID's.
//
// Every failure is shown through the library's message box (caption "ERROR", or
// "Invalid Image" for a header of another kind) and makes the reader return false with
// nothing left allocated. A header that promises more pixels than the rest of the file
// can hold fails, before the image buffer is allocated, with the message that reading
// the file would end with; a byte size beyond 32 bits is refused as
// "Invalid texture information".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace orvane {

struct TGATEXTURE {
    uint8_t* IMAGEDATA = nullptr;  // decoded pixels (red, green, blue[, alpha]), rows packed;
                                   // owned by the load and released at its end (then nullptr)
    uint32_t BPP = 0;              // 24 or 32
    uint32_t WIDTH = 0;
    uint32_t HEIGHT = 0;
    uint32_t TEXID = 0;            // GL texture name, 0 until loaded
    uint32_t TYP = 0;              // GL_RGB (0x1907) or GL_RGBA (0x1908)
};

// ---- reader state, module-wide: one load at a time ----------------------------------------
// The source the readers take bytes from: an open file or a byte buffer.
struct TGASOURCE {
    std::FILE* FILE = nullptr;
    const uint8_t* DATA = nullptr;
    size_t SIZE = 0;
    size_t POS = 0;
    bool OPEN = false;
    uint64_t CONSUMED = 0;  // bytes taken by the last load (kept after closing, for diagnostics)
};
struct TTGAHEADER {
    uint8_t HEADER[12] = {};
};
struct TTGA {
    uint8_t HEADER[6] = {};
    uint32_t BYTESPERPIXEL = 0;
    uint32_t IMAGESIZE = 0;
    uint32_t TYP = 0;
    uint32_t HEIGH = 0;
    uint32_t WIDTH = 0;
    uint32_t BPP = 0;
};
// The largest width or height the reader accepts; 0: no limit but the format's. A larger
// image is refused as "Invalid texture information" before its pixels are read.
// TEXTURELOADTGAID sets it to GL_MAX_TEXTURE_SIZE for the length of its load, so that an
// image OpenGL would refuse is neither decoded nor uploaded.
extern uint32_t TGAMAXSIZE;
extern TGASOURCE FTGA;
extern TTGAHEADER TGAHEADER;
extern TTGA TGA;
extern const uint8_t UTGACOMPARE[12];
extern const uint8_t CTGACOMPARE[12];

// Opens FILENAME and decodes it into TEXTURE; true when the image is in TEXTURE.IMAGEDATA
// (which the caller then owns and releases with std::free).
bool LOADTGA(TGATEXTURE& TEXTURE, const char* FILENAME);
// The same for a TGA file held in memory.
bool LOADTGAMEMORY(TGATEXTURE& TEXTURE, const uint8_t* DATA, size_t SIZE);
// The two image readers, reading from FTGA just after the 12-byte header; they close
// FTGA on success.
bool LOADUNCOMPRESSEDTGA(TGATEXTURE& TEXTURE);
bool LOADCOMPRESSEDTGA(TGATEXTURE& TEXTURE);

}  // namespace orvane
