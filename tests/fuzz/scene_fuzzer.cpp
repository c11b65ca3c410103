// libFuzzer target: the scene-file parser on arbitrary text. A parse either
// fails with messages and no solids, or gives solids that satisfy the parser's
// own promises (ordered boxes and heights, bounded counts and coordinates).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/scene/scene.h"

using namespace orvane::scene;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SceneParse p = ParseScene(text, "fuzz.scene");
    if (!p.ok()) {
        if (!p.scene.solids.empty() || p.errors.size() > size_t(kMaxReportedErrors) + 1) std::abort();
        return 0;
    }
    if (p.scene.solids.size() > size_t(kMaxSolids)) std::abort();
    for (const Solid& s : p.scene.solids) {
        if (s.segments < kMinSegments || s.segments > kMaxSegments) std::abort();
        float lo[3], hi[3];
        SolidBounds(s, lo, hi);
        for (int i = 0; i < 3; ++i) {
            if (!std::isfinite(lo[i]) || !std::isfinite(hi[i]) || lo[i] > hi[i]) std::abort();
        }
        for (float c : s.color) {
            if (!(c >= 0.0f && c <= 1.0f)) std::abort();
        }
    }
    return 0;
}
