// The system loads the GL driver's libraries as it will.
#include "orvane/platform/platform.h"

namespace orvane::platform {

void BeginLibraryPrefault() {}
void EndLibraryPrefault() {}

}  // namespace orvane::platform
