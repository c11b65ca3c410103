// The user's directories on Windows.
#include <cstdlib>

#include "orvane/platform/platform.h"

namespace orvane::platform {

std::string UserCacheDirectory() {
    if (const char* local = std::getenv("LOCALAPPDATA"); local && local[0]) return local;
    return {};
}

}  // namespace orvane::platform
