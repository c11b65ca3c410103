// PNG files for the tools (csgsnap's pictures), written the same way on every
// platform the tools build for.
#pragma once

#include <cstdint>
#include <string>

namespace orvane::tools {

// Writes a width x height RGB picture (3 bytes a pixel, rows packed) to
// `path`. `bottomUp` says the first row in memory is the picture's bottom
// one, as glReadPixels returns them. Returns the reason on failure, or an
// empty text.
std::string WritePng(const std::string& path, int width, int height, const uint8_t* rgb, bool bottomUp);

}  // namespace orvane::tools
