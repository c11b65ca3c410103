// Writes the castle's five texture files into the folder given as the only argument.
#include <cstdio>
#include <string>

#include "generators.h"
#include "image_files.h"

using namespace csgdemo::textures;

int main(int argc, char** argv) {
    // Exit code 2 marks a usage error and 1 a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_textures OUTDIR\n");
        return 2;
    }
    // The slash lets the file names below be joined straight onto the folder.
    const std::string dir = std::string(argv[1]) + "/";
    const int size = 256;
    // All five pictures are generated and encoded before any file is written. A failed write stops
    // the loop, so the earlier files stay written and the later ones are not written.
    struct Out {
        const char* name;
        std::vector<uint8_t> bytes;
    } files[] = {
        {"stoneblocks.bmp", EncodeBmp24(StoneBlocks(size))},
        {"pietre.bmp", EncodeBmp24(FieldStones(size))},
        {"Floor04.bmp", EncodeBmp24(FloorTiles(size))},
        {"TILE_RED.bmp", EncodeBmp24(RoofTiles(size))},
        {"rock.tga", EncodeTgaRle24(Rock(size))},
    };
    for (const Out& f : files) {
        if (!WriteFile(dir + f.name, f.bytes)) {
            std::fprintf(stderr, "make_textures: cannot write %s%s\n", dir.c_str(), f.name);
            return 1;
        }
    }
    return 0;
}
