// Procedural pictures for the castle's five textures. Every picture tiles
// seamlessly (the faces repeat it 1 to 5 times) and keeps its features a few
// texels wide, because the demo samples without mipmaps.
#pragma once

#include "image_files.h"

namespace csgdemo::textures {

Image StoneBlocks(int size);  // dressed stone blocks in courses, with mortar
Image FieldStones(int size);  // rough rounded field stones set in mortar
Image FloorTiles(int size);   // square flagstones with grout
Image RoofTiles(int size);    // overlapping red roof tiles with rounded ends
Image Rock(int size);         // weathered rock with cracks

}  // namespace csgdemo::textures
