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

void TEXTURELOADTGAID(const char* TGAFILE, int32_t NUM);
void TEXTURETGASELECTID(int32_t NUM);

}  // namespace orvane
