// View, lighting and raster state: fixed sequences of GL calls that put the
// current context into a known state.
#pragma once

#include <cstdint>

namespace orvane {

using REAL = double;

extern float AMBIENTLIGHT[4];
extern float DIFFUSELIGHT[4];
extern float SPECULARLIGHT[4];
extern float LIGHTPOSITION[4];

void OPENGL_INIT(REAL DEPTH, REAL A, REAL R, REAL G, REAL B);
void OPENGL_I2D(REAL A, REAL R, REAL G, REAL B);
void TWOSIDEON();
void TWOSIDEOFF();
void SETGLREFRACTIVE();
void SETGLFILL();
void SETGLLINE(float SIZE);
void PUTGLPOINTLIGHT(uint32_t NLIGHT, float SIZE, float LX, float LY, float LZ, float LVAL);
void SETGLLIGHT(uint32_t NLIGHT, float L0, float L1, float L2, float L3);

}  // namespace orvane
