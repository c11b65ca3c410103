// The stencil paths' shared pieces: what the entry points in csg_stencil.cpp
// call of the fast path (csg_stencil_fast.cpp) and the robust path
// (csg_stencil_robust.cpp). The exact path's steps are the public COMPILESCS,
// CLIP and UNCLIP (csg_stencil_exact.cpp). Private to the library.
#pragma once

#include <cstdint>
#include <span>

#include "orvane/csg/csg_bounds.h"
#include "orvane/csg/csg_stencil.h"

namespace orvane::csgpaths {

using List = std::span<const ORVANEPROCEDURE>;

// Stage 3 of the fast path: every B subtracted, three passes over the list,
// with one stencil clear per 2^(bits-1) steps instead of one per step.
void SubtractTagged(List B, int stencilBits);

// Stages 2 to 6 of the robust path; false, with nothing drawn, where it
// cannot run (see csg_stencil_robust.cpp).
bool ResolveRobust(List A, List B, std::span<const CSGSOLID> boundsA, std::span<const CSGSOLID> boundsB);

}  // namespace orvane::csgpaths
