// Screen rectangles of the boxes given to the bounds-aware COMPILECSG.
#pragma once

#include "orvane/csg/csg_stencil.h"

namespace orvane::csgbounds {

// Pixels [x0, x1) x [y0, y1) in window coordinates; empty when x0 >= x1 or y0 >= y1.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

PixelRect Intersect(const PixelRect& a, const PixelRect& b);
// The smallest rectangle holding both (an empty one adds nothing).
PixelRect Hull(const PixelRect& a, const PixelRect& b);

// What a box's projection needs: projection times model-view (column-major,
// as GL keeps matrices), the viewport, and whether the near and far planes
// clip (they do not under GL_DEPTH_CLAMP).
struct Camera {
    double m[16];
    int viewport[4];
    bool depthClip = true;
};

// The current matrices, viewport and depth clamp.
Camera CurrentCamera();

// The pixels the box can cover, a pixel of margin round its projection,
// within the viewport: empty when the box lies behind the eye, beyond the far
// plane or off screen. The part of a box in front of the near plane is what
// is projected, so a box the eye is inside covers the whole viewport.
PixelRect ScreenRect(const Camera& cam, const CSGBOX& box);

// The exact, fast (without boxes) and robust paths, the robust one cut to the
// boxes given (empty spans: none).
void CompileProcedures(std::span<const ORVANEPROCEDURE> A, std::span<const ORVANEPROCEDURE> B,
                       std::span<const ORVANEPROCEDURE> C, CsgPath path, std::span<const CSGSOLID> boundsA,
                       std::span<const CSGSOLID> boundsB);

// The tree path for the lists: (A1 u ... u An) - (B1 u ... u Bm), resolved
// and coloured into the frame (C is the caller's to draw, depth-tested).
// False, with nothing drawn, when the context lacks what the tree path needs.
bool ResolveAsTree(std::span<const ORVANEPROCEDURE> A, std::span<const ORVANEPROCEDURE> B,
                   std::span<const CSGSOLID> boundsA, std::span<const CSGSOLID> boundsB);

}  // namespace orvane::csgbounds
