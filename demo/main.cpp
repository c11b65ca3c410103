#include "demo/app.h"
#include "orvane/platform/platform.h"

int main() {
    // The GL driver frees and takes again megabytes every frame; keep them.
    orvane::platform::KeepFreedMemory();
    return csgdemo::RUNDEMO();
}
