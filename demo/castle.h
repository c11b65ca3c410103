// The castle: its two own primitives, the 29 solids the CSG renderer combines,
// and the start-up loading of the five textures into their slots.
#pragma once

#include <cstdint>

#include "orvane/csg/csg_stencil.h"

namespace csgdemo {

// A textured quadrilateral; P2, P1, P3, P4 in this order go once around it.
// One normal (from P2, P1, P3) for all corners; the texture repeats 5 times per edge.
void QUAD(float X1, float Y1, float Z1, float X2, float Y2, float Z2, float X3, float Y3, float Z3, float X4, float Y4,
          float Z4);
// A capped cylinder along local +z with base centre (X, Y, Z); NUMCIRCLE and NUMLINE at least 1.
void CILINDRO(float X, float Y, float Z, int32_t NUMCIRCLE, int32_t NUMLINE, float R, float H, float TSIZE);

// Kept body.
void MUROENST();
void TORREEST();
void TORRETETTO();
// Cut away.
void MUROINT1();
void MUROINT2();
void TORREINT();
void MERLI1();
void MERLI2();
void MERLI3();
void MERLI4();
void MERLI5();
void MERLI6();
void MERLI7();
void MERLI1_();
void MERLI2_();
void MERLI3_();
void MERLI4_();
void MERLI5_();
void MERLI6_();
void MERLI7_();
void FINESTRE1();
void FINESTRE2();
void FINESTRE3();
void FINESTRE1_();
void FINESTRE3_();
void TORREFINESTRE1();
void TORREFINESTRE2();
void INGRESSO();
// Ground.
void TERRENO();

// The castle's three lists for the renderer, each solid with a box (scene
// coordinates, as the frame calls the renderer) holding all it draws.
extern const orvane::CSGSOLID CASTLE_A[3];
extern const orvane::CSGSOLID CASTLE_B[25];
extern const orvane::CSGSOLID CASTLE_C[1];

// Loads the five texture files from the working directory into their slots.
void OPENGL_CREATELIST();

}  // namespace csgdemo
