// Internal: how the SDL backend turns a key event into a virtual-key code and
// the character TranslateMessage derives from it. Declared here so that unit
// tests can check the mapping without a display.
#pragma once

#include <cstdint>

#include "platform.h"

namespace orvane::platform::detail {

struct SdlKeyTranslation {
    WPARAM virtualKey = 0;   // 0: the key is not reported
    uint32_t character = 0;  // 0: no WM_CHAR
};

// `keycode` is an SDL_Keycode (SDL_Keysym::sym), `modifiers` an SDL_Keymod mask.
SdlKeyTranslation TranslateSdlKey(int32_t keycode, uint16_t modifiers);

}  // namespace orvane::platform::detail
