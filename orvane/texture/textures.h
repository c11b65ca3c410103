// Texture loading: BMP files into the BMP slot table, TGA files into the TGA slot table.
#pragma once

#include <cstdint>

namespace orvane {

// ---- BMP textures ---------------------------------------------------------------------------
extern uint32_t TEXTUREID2[501];
extern int32_t GL_MIN_FILTER;
extern int32_t GL_MAG_FILTER;

int32_t GETBMPDEPTH(const char* BMPFILE);
void TEXTURELOADID(const char* BMPFILE, int32_t NUM);
void TEXTURESELECTID(int32_t NUM);
void TEXTUREON();
void TEXTUREOFF();
void ADDMIPMAPSTEXTURE(int32_t FORMAT, int32_t WIDTH, int32_t HEIGHT, const void* BITS);
void SWAPRGB(uint8_t* DATA, int32_t SIZE);

// ---- TGA textures ----------------------------------------------------------------------------
struct TGATEXTURE {
    uint8_t* IMAGEDATA = nullptr;
    uint32_t BPP = 0;
    uint32_t WIDTH = 0;
    uint32_t HEIGHT = 0;
    uint32_t TEXID = 0;
    uint32_t TYP = 0;
};
extern TGATEXTURE TEXTURETGA2[201];

void TEXTURELOADTGAID(const char* TGAFILE, int32_t NUM);
void TEXTURETGASELECTID(int32_t NUM);
bool LOADTGA(TGATEXTURE& TEXTURE, const char* FILENAME);
bool LOADUNCOMPRESSEDTGA(TGATEXTURE& TEXTURE);
bool LOADCOMPRESSEDTGA(TGATEXTURE& TEXTURE);

}  // namespace orvane
