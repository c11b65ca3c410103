// The SDL backend's key mapping: SDL key codes and modifiers to virtual-key
// codes (what the key table records) and to the character of WM_CHAR.
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include "orvane/platform/sdl_keys.h"

using namespace orvane::platform;
using detail::TranslateSdlKey;

namespace {

// Shift is also given as right Shift with Caps Lock, so Shift and Caps Lock together turn a letter
// back to lower case.
constexpr uint16_t kNone = KMOD_NONE, kShift = KMOD_LSHIFT, kCaps = KMOD_CAPS, kShiftCaps = KMOD_RSHIFT | KMOD_CAPS;

// Each case checks both the virtual-key code and the character; character 0 means the key gives no
// character, as for function keys, arrows, modifiers and Shift+9.
TEST(SdlKeys, KeysMapToVirtualKeyCodesAndCharacters) {
    // Virtual-key codes written as numbers, as a key table reader sees them.
    struct Case {
        const char* what;
        SDL_Keycode key;
        uint16_t mod;
        WPARAM vk;
        uint32_t character;
    } cases[] = {
        {"t", SDLK_t, kNone, 0x54, 't'},
        {"Shift+t", SDLK_t, kShift, 0x54, 'T'},
        {"Caps Lock t", SDLK_t, kCaps, 0x54, 'T'},
        {"Shift with Caps Lock t", SDLK_t, kShiftCaps, 0x54, 't'},
        {"c", SDLK_c, kNone, 0x43, 'c'},
        {"Shift+d", SDLK_d, kShift, 0x44, 'D'},
        {"a", SDLK_a, kNone, 0x41, 'a'},
        {"Caps Lock z", SDLK_z, kCaps, 0x5A, 'Z'},
        {"0", SDLK_0, kNone, 0x30, '0'},
        {"5", SDLK_5, kNone, 0x35, '5'},
        {"9", SDLK_9, kNone, 0x39, '9'},
        {"Shift+9 (no digit character)", SDLK_9, kShift, 0x39, 0},
        {"Escape", SDLK_ESCAPE, kNone, 0x1B, 27},
        {"Return", SDLK_RETURN, kNone, 0x0D, 13},
        {"Space", SDLK_SPACE, kNone, 0x20, ' '},
        {"F1", SDLK_F1, kNone, 0x70, 0},
        {"F5", SDLK_F5, kNone, 0x74, 0},
        {"F10", SDLK_F10, kNone, 0x79, 0},
        {"F12", SDLK_F12, kShift, 0x7B, 0},
        {"Left", SDLK_LEFT, kNone, 0x25, 0},
        {"Up", SDLK_UP, kNone, 0x26, 0},
        {"Right", SDLK_RIGHT, kNone, 0x27, 0},
        {"Down", SDLK_DOWN, kNone, 0x28, 0},
        {"left Shift", SDLK_LSHIFT, kShift, 0x10, 0},
        {"Caps Lock itself", SDLK_CAPSLOCK, kCaps, 0x14, 0},
        {"unmapped (Menu)", SDLK_APPLICATION, kNone, 0, 0},
    };
    // Every case goes through the same call with its modifiers, and the failing case is named by
    // its description.
    for (const Case& c : cases) {
        const detail::SdlKeyTranslation t = TranslateSdlKey(c.key, c.mod);
        EXPECT_EQ(t.virtualKey, c.vk) << c.what;
        EXPECT_EQ(t.character, c.character) << c.what;
    }
}

TEST(SdlKeys, EveryLetterIsItsUpperCaseCodeWhateverTheModifiers) {
    // Relies on SDL2's letter key codes being the consecutive lower-case ASCII letters.
    for (SDL_Keycode k = SDLK_a; k <= SDLK_z; ++k) {
        // For example, SDLK_c gives 'A' + 2 = 'C', which is 0x43.
        const char upper = static_cast<char>('A' + (k - SDLK_a));
        // Only the character depends on Shift or Caps Lock; the virtual-key code stays the same
        // for all four.
        for (uint16_t mod : {kNone, kShift, kCaps, kShiftCaps})
            EXPECT_EQ(TranslateSdlKey(k, mod).virtualKey, static_cast<WPARAM>(upper)) << upper << " mod " << mod;
    }
}

}  // namespace
