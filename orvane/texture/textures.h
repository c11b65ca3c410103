// Texture loading: BMP files into the BMP slot table, TGA files into the TGA slot table.
// All operations need a current GL context, except the readers in bmp.h and tga.h.
// A slot number outside its table ends the program with a message naming the operation
// and the slot.
#pragma once

#include <cstdint>

#include "orvane/texture/bmp.h"
#include "orvane/texture/tga.h"

namespace orvane {

// ---- BMP textures ---------------------------------------------------------------------------
extern uint32_t TEXTUREID2[501];
extern int32_t GL_MIN_FILTER;
extern int32_t GL_MAG_FILTER;

// Bit depth from the headers, 0 for a missing file, another format or a core header; a
// file that cannot be opened or is shorter than its headers also gives 0, with a line on
// standard error.
int32_t GETBMPDEPTH(const char* BMPFILE);
// Generates a texture name into TEXTUREID2[NUM], binds it, sets the unpack state (alignment
// 4, no row length or skips, left in force) and the parameters, and uploads 24- and 32-bit
// files. Other files leave the slot's texture without image; a missing file, a file of
// another depth (1, 4, 8, 16 bits) or a 24/32-bit file that cannot be decoded also writes
// one line to standard error saying so.
void TEXTURELOADID(const char* BMPFILE, int32_t NUM);
void TEXTURESELECTID(int32_t NUM);
void TEXTUREON();
void TEXTUREOFF();
void ADDMIPMAPSTEXTURE(int32_t FORMAT, int32_t WIDTH, int32_t HEIGHT, const void* BITS);
// Exchanges bytes 0 and 2 of SIZE back-to-back 3-byte pixels; the loader calls it once per
// row so that row padding is left alone.
void SWAPRGB(uint8_t* DATA, int32_t SIZE);

// ---- TGA textures ----------------------------------------------------------------------------
extern TGATEXTURE TEXTURETGA2[201];

// Decodes the file with LOADTGA (which shows its own messages; a side larger than
// GL_MAX_TEXTURE_SIZE is refused as "Invalid texture information" before any pixel is
// read) and uploads it into a new texture named in TEXTURETGA2[NUM].TEXID. The unpack
// state in force before is in force after; rows that are not 4-byte aligned are uploaded
// with an alignment of 1. A missing file changes nothing and writes one line to standard
// error.
void TEXTURELOADTGAID(const char* TGAFILE, int32_t NUM);
void TEXTURETGASELECTID(int32_t NUM);

}  // namespace orvane
