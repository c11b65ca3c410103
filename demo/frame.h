// The demo's frame: view, toggle keys, camera, light, and the castle by CSG.
#pragma once

#include <cstdint>

namespace csgdemo {

extern bool ABILITATEXTURE;  // texturing, key T
extern bool ABILITACOLORE;   // colour material, key C
extern bool ABILITADEBUG;    // CSG debug outlines, key D
// Whether the frame gives the renderer the castle's boxes (the default): the
// same picture, drawn faster; off, it takes the procedures alone.
extern bool ABILITACONFINI;
// Frames for which a toggle key has been held: entry 1 T, 2 C, 3 D; 4..10 unused.
extern int32_t TIMER[11];

// Draws one complete frame; the main loop calls it once per iteration.
void OPENGL_DRAW();

// Puts the flags and counters back to their values at program start (tests, tools).
void RESETDEMOSTATE();

}  // namespace csgdemo
