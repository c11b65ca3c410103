// The scenes the renderer's tests draw: the edge cases with what each must
// show, seeded random scenes, and a small scene for call and state checks.
#pragma once

#include <cstdint>
#include <vector>

#include "csg_scene.h"

namespace orvane::csgtest {

struct Probe {
    Vec3 world;  // a point whose pixel must show...
    List list;   // ...this list's solid (None: the clear colour)
    int index;
};

struct EdgeCase {
    const char* name;
    Scene scene;
    View view;
    std::vector<Probe> probes{};  // none: the case is only compared with another path
};

// A thin slab across the view, far behind the solids of the edge cases.
Solid Slab(double z);
std::vector<EdgeCase> EdgeCases();
// Kept blocks on a ground slab, cut by many small boxes and prisms in
// arbitrary orientations, with one extra uncut solid among them.
Scene RandomScene(uint32_t seed);
// Two kept boxes, two cuts, and the slab as C when asked.
Scene SmallScene(bool withC);

}  // namespace orvane::csgtest
