// Solid primitives sent in immediate mode: closed, counter-clockwise from outside.
#pragma once

#include <cstdint>

#include "orvane/geometry/view.h"

namespace orvane {

extern REAL FNORMAL[4];  // indices 1..3 used

void FINDNORMAL(REAL V1X, REAL V1Y, REAL V1Z, REAL V2X, REAL V2Y, REAL V2Z, REAL V3X, REAL V3Y, REAL V3Z);
void LINEFREE(float TX1, float TY1, float TX2, float TY2, float X1, float Y1, float Z1, float X2, float Y2,
              float Z2, bool TEXTURE);
void CUBO(float X, float Y, float Z, float X1, float Y1, float Z1, float X2, float Y2, float Z2, float TSIZE);
void CONOTRONCO(float X, float Y, float Z, int32_t NUMPOINTS, float RIN, float ROUT, float H);

}  // namespace orvane
