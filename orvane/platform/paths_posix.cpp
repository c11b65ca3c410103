// The user's directories on Linux, as the XDG base directory rules name them.
#include <cstdlib>

#include "orvane/platform/platform.h"

namespace orvane::platform {

std::string UserCacheDirectory() {
    // Relative values are to be ignored, as the rules say.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home) + "/.cache";
    return {};
}

}  // namespace orvane::platform
