// Orvane: window and input layer, textures, geometry and render state, and
// the stencil CSG renderer.
#pragma once

#include "orvane/csg/csg_stencil.h"
#include "orvane/csg/csg_tree.h"
#include "orvane/geometry/primitives.h"
#include "orvane/geometry/view.h"
#include "orvane/platform/platform.h"
#include "orvane/texture/textures.h"
#include "orvane/window/imagebutton.h"
#include "orvane/window/window.h"

