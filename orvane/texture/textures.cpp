// Texture slots: BMP and TGA files uploaded into GL texture objects whose names are kept
// in two numbered tables. Decoding lives in bmp.cpp and tga.cpp; this file talks to GL.
#include "orvane/texture/textures.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvane {

uint32_t TEXTUREID2[501] = {};
int32_t GL_MIN_FILTER = GL_LINEAR;
int32_t GL_MAG_FILTER = GL_LINEAR;
TGATEXTURE TEXTURETGA2[201] = {};

namespace {

constexpr GLenum BGRA_EXT = 0x80E1;
constexpr int32_t LASTBMPSLOT = 500;
constexpr int32_t LASTTGASLOT = 200;

// A slot outside the table is a fault in the calling program: stop before any memory
// outside the table is touched.
[[noreturn]] void SlotRangeError(const char* operation, int32_t slot, int32_t last) {
    std::fprintf(stderr, "Orvane: %s: slot %d is out of range (0 to %d)\n", operation, static_cast<int>(slot),
                 static_cast<int>(last));
    std::fflush(stderr);
    std::abort();
}

void CheckSlot(const char* operation, int32_t slot, int32_t last) {
    if (slot < 0 || slot > last) SlotRangeError(operation, slot, last);
}

bool FileExists(const char* name) {
    struct stat st {};
    return name != nullptr && ::stat(name, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsMipmapFilter(int32_t filter) {
    return filter == GL_NEAREST_MIPMAP_NEAREST || filter == GL_LINEAR_MIPMAP_NEAREST ||
           filter == GL_NEAREST_MIPMAP_LINEAR || filter == GL_LINEAR_MIPMAP_LINEAR;
}

void SetTextureParameters() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_MIN_FILTER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_MAG_FILTER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

}  // namespace

// ---- BMP ------------------------------------------------------------------------------------

int32_t GETBMPDEPTH(const char* BMPFILE) {
    if (!FileExists(BMPFILE)) return 0;
    std::FILE* f = std::fopen(BMPFILE, "rb");
    if (!f) {
        std::fprintf(stderr, "Orvane: GETBMPDEPTH: cannot open %s: %s\n", BMPFILE, std::strerror(errno));
        return 0;
    }
    uint8_t fileHeader[14] = {};
    uint8_t infoHeader[40] = {};
    int32_t depth = 0;
    const size_t gotFile = std::fread(fileHeader, 1, sizeof fileHeader, f);
    if (gotFile < sizeof fileHeader) {
        std::fprintf(stderr, "Orvane: GETBMPDEPTH: %s is shorter than a BMP file header\n", BMPFILE);
    } else if (fileHeader[0] == 0x42 && fileHeader[1] == 0x4D) {
        const size_t gotInfo = std::fread(infoHeader, 1, sizeof infoHeader, f);
        const uint32_t biSize = infoHeader[0] | (infoHeader[1] << 8) | (infoHeader[2] << 16) |
                                (static_cast<uint32_t>(infoHeader[3]) << 24);
        if (gotInfo >= 4 && biSize == 12) {
            depth = 0;  // the core header is refused, however short the file
        } else if (gotInfo < sizeof infoHeader) {
            std::fprintf(stderr, "Orvane: GETBMPDEPTH: %s is shorter than a BMP information header\n", BMPFILE);
        } else {
            depth = infoHeader[14] | (infoHeader[15] << 8);
        }
    }
    std::fclose(f);
    return depth;
}

void SWAPRGB(uint8_t* DATA, int32_t SIZE) {
    if (DATA == nullptr) return;
    for (int32_t i = 0; i < SIZE; ++i) {
        uint8_t* p = DATA + static_cast<size_t>(i) * 3;
        const uint8_t t = p[0];
        p[0] = p[2];
        p[2] = t;
    }
}

void ADDMIPMAPSTEXTURE(int32_t FORMAT, int32_t WIDTH, int32_t HEIGHT, const void* BITS) {
    if (FORMAT == 24) gluBuild2DMipmaps(GL_TEXTURE_2D, 3, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, BITS);
    else if (FORMAT == 32) gluBuild2DMipmaps(GL_TEXTURE_2D, 4, WIDTH, HEIGHT, BGRA_EXT, GL_UNSIGNED_BYTE, BITS);
}

void TEXTURELOADID(const char* BMPFILE, int32_t NUM) {
    CheckSlot("TEXTURELOADID", NUM, LASTBMPSLOT);
    const int32_t FORMAT = GETBMPDEPTH(BMPFILE);

    // The pixels, only for the two depths that are uploaded; a file the probe accepts but
    // the reader cannot decode is uploaded from nowhere and swapped nowhere.
    BMPIMAGE image;
    bool decoded = false;
    if (!FileExists(BMPFILE)) {
        std::fprintf(stderr, "Orvane: texture file %s not found; BMP slot %d has no image\n",
                     BMPFILE ? BMPFILE : "(null)", static_cast<int>(NUM));
    } else if (FORMAT == 24 || FORMAT == 32) {
        const BMPSTATUS status = LOADBMPFILE(BMPFILE, image);
        decoded = status == BMP_OK && image.BITCOUNT == FORMAT;
        if (!decoded)
            std::fprintf(stderr, "Orvane: texture file %s cannot be decoded (%s); BMP slot %d has no image\n", BMPFILE,
                         status == BMP_OK ? "bit depth changed" : BMPSTATUSTEXT(status), static_cast<int>(NUM));
    } else if (FORMAT != 0) {
        // Paletted and 16-bit files are not uploaded; without this line the slot would
        // just draw untextured.
        std::fprintf(stderr, "Orvane: texture file %s is %d-bit; only 24- and 32-bit BMP files are uploaded; "
                     "BMP slot %d has no image\n", BMPFILE, static_cast<int>(FORMAT), static_cast<int>(NUM));
    }

    // Row by row, so that the padding at the end of rows whose 3 x width is not a
    // multiple of 4 is not taken for pixel bytes.
    if (decoded && FORMAT == 24)
        for (int32_t row = 0; row < image.HEIGHT; ++row)
            SWAPRGB(image.PIXELS.data() + static_cast<size_t>(row) * image.STRIDE, image.WIDTH);

    glEnable(GL_TEXTURE_2D);
    glGenTextures(1, &TEXTUREID2[NUM]);
    glBindTexture(GL_TEXTURE_2D, TEXTUREID2[NUM]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    SetTextureParameters();
    if (!decoded) return;
    if (FORMAT == 24)
        glTexImage2D(GL_TEXTURE_2D, 0, 3, image.WIDTH, image.HEIGHT, 0, GL_RGB, GL_UNSIGNED_BYTE, image.PIXELS.data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.WIDTH, image.HEIGHT, 0, BGRA_EXT, GL_UNSIGNED_BYTE,
                     image.PIXELS.data());
    if (IsMipmapFilter(GL_MIN_FILTER)) ADDMIPMAPSTEXTURE(FORMAT, image.WIDTH, image.HEIGHT, image.PIXELS.data());
}

void TEXTURESELECTID(int32_t NUM) {
    CheckSlot("TEXTURESELECTID", NUM, LASTBMPSLOT);
    glBindTexture(GL_TEXTURE_2D, TEXTUREID2[NUM]);
}

void TEXTUREON() { glEnable(GL_TEXTURE_2D); }

void TEXTUREOFF() { glDisable(GL_TEXTURE_2D); }

// ---- TGA ------------------------------------------------------------------------------------

void TEXTURELOADTGAID(const char* TGAFILE, int32_t NUM) {
    CheckSlot("TEXTURELOADTGAID", NUM, LASTTGASLOT);
    if (!FileExists(TGAFILE)) {
        std::fprintf(stderr, "Orvane: texture file %s not found; TGA slot %d has no image\n",
                     TGAFILE ? TGAFILE : "(null)", static_cast<int>(NUM));
        return;
    }
    TGATEXTURE& t = TEXTURETGA2[NUM];
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const uint32_t previousLimit = TGAMAXSIZE;
    TGAMAXSIZE = maxSize > 0 ? static_cast<uint32_t>(maxSize) : 0;
    const bool loaded = LOADTGA(t, TGAFILE);
    TGAMAXSIZE = previousLimit;
    if (!loaded) return;

    glEnable(GL_TEXTURE_2D);
    glGenTextures(1, &t.TEXID);
    glBindTexture(GL_TEXTURE_2D, t.TEXID);

    // The decoded rows are packed: a 24-bit row is a multiple of 4 bytes only when the
    // width is. Upload with an alignment that matches, no row length or skips, and put
    // back afterwards whatever unpack state was in force.
    GLint saved[4] = {4, 0, 0, 0};
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &saved[0]);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &saved[1]);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &saved[2]);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &saved[3]);
    const uint64_t rowBytes = uint64_t{t.WIDTH} * (t.BPP / 8);
    const GLint alignment = rowBytes % 4 == 0 ? 4 : 1;
    const bool changeUnpack = saved[0] != alignment || saved[1] != 0 || saved[2] != 0 || saved[3] != 0;
    if (changeUnpack) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    }

    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(t.BPP / 8), static_cast<GLsizei>(t.WIDTH),
                 static_cast<GLsizei>(t.HEIGHT), 0, t.TYP, GL_UNSIGNED_BYTE, t.IMAGEDATA);
    SetTextureParameters();
    if (IsMipmapFilter(GL_MIN_FILTER))
        gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(t.BPP / 8), static_cast<GLint>(t.WIDTH),
                          static_cast<GLint>(t.HEIGHT), t.TYP, GL_UNSIGNED_BYTE, t.IMAGEDATA);

    if (changeUnpack) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, saved[0]);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, saved[1]);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, saved[2]);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, saved[3]);
    }
    std::free(t.IMAGEDATA);
    t.IMAGEDATA = nullptr;
}

void TEXTURETGASELECTID(int32_t NUM) {
    CheckSlot("TEXTURETGASELECTID", NUM, LASTTGASLOT);
    glBindTexture(GL_TEXTURE_2D, TEXTURETGA2[NUM].TEXID);
}

}  // namespace orvane
