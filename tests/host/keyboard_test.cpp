// Key presses turned into the keyboard BIOS's codes (scan code << 8 | ASCII).
#include "host/keyboard.h"

#include <gtest/gtest.h>

namespace {

// The table pins how modifiers change the low byte while the scan code mostly stays put. A is scan
// 0x1E throughout: 0x61 plain, 0x41 shifted, 0x01 with Ctrl and 0 with Alt. Shift cancels a lock
// instead of adding to it, so Caps plus Shift gives 0x61 again and keypad 8 under Num Lock plus
// Shift is the arrow code 0x4800. Function keys differ: F1 moves from 0x3B to 0x54, 0x5E or 0x68
// in the high byte.
TEST(BiosKeyCode, GivesTheBiosCodeOfEachPress) {
    struct Case {
        SDL_Scancode key;
        // KMOD_ bits or'ed together; the locks travel here as state, beside the held keys.
        std::uint16_t mod;
        std::uint16_t code;
    } cases[] = {
        {SDL_SCANCODE_RETURN, KMOD_NONE, 0x1C0D},
        {SDL_SCANCODE_KP_ENTER, KMOD_NONE, 0x1C0D},
        {SDL_SCANCODE_ESCAPE, KMOD_NONE, 0x011B},
        {SDL_SCANCODE_SPACE, KMOD_NONE, 0x3920},
        {SDL_SCANCODE_BACKSPACE, KMOD_NONE, 0x0E08},
        {SDL_SCANCODE_TAB, KMOD_NONE, 0x0F09},
        {SDL_SCANCODE_TAB, KMOD_LSHIFT, 0x0F00},
        {SDL_SCANCODE_A, KMOD_NONE, 0x1E61},
        {SDL_SCANCODE_A, KMOD_LSHIFT, 0x1E41},
        {SDL_SCANCODE_A, KMOD_CAPS, 0x1E41},
        {SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, 0x1E61},
        {SDL_SCANCODE_A, KMOD_LCTRL, 0x1E01},
        {SDL_SCANCODE_A, KMOD_LALT, 0x1E00},
        {SDL_SCANCODE_Z, KMOD_NONE, 0x2C7A},
        {SDL_SCANCODE_M, KMOD_NONE, 0x326D},
        {SDL_SCANCODE_1, KMOD_NONE, 0x0231},
        {SDL_SCANCODE_1, KMOD_LSHIFT, 0x0221},
        {SDL_SCANCODE_1, KMOD_CAPS, 0x0231},  // Caps Lock shifts letters only
        {SDL_SCANCODE_0, KMOD_NONE, 0x0B30},
        {SDL_SCANCODE_UP, KMOD_NONE, 0x4800},
        {SDL_SCANCODE_DOWN, KMOD_NONE, 0x5000},
        {SDL_SCANCODE_LEFT, KMOD_NONE, 0x4B00},
        {SDL_SCANCODE_RIGHT, KMOD_NONE, 0x4D00},
        {SDL_SCANCODE_UP, KMOD_NUM, 0x4800},  // the grey arrows ignore Num Lock
        {SDL_SCANCODE_KP_8, KMOD_NONE, 0x4800},
        {SDL_SCANCODE_KP_8, KMOD_NUM, 0x4838},
        {SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_LSHIFT, 0x4800},
        {SDL_SCANCODE_F1, KMOD_NONE, 0x3B00},
        {SDL_SCANCODE_F10, KMOD_NONE, 0x4400},
        {SDL_SCANCODE_F1, KMOD_LSHIFT, 0x5400},
        {SDL_SCANCODE_F1, KMOD_LCTRL, 0x5E00},
        {SDL_SCANCODE_F1, KMOD_LALT, 0x6800},
    };
    for (const Case& c : cases) {
        const auto code = host::BiosKeyCode(c.key, c.mod);
        // An assertion, not an expectation: the next line dereferences the optional, which must
        // not happen when it is empty.
        ASSERT_TRUE(code.has_value()) << SDL_GetScancodeName(c.key) << " mod " << std::hex << c.mod;
        EXPECT_EQ(*code, c.code) << SDL_GetScancodeName(c.key) << " mod " << std::hex << c.mod;
    }
}

// An empty result differs from a code whose low byte is 0, which arrows and Alt combinations do
// give.
TEST(BiosKeyCode, ModifierKeysAloneGiveNoCode) {
    for (SDL_Scancode key : {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RCTRL, SDL_SCANCODE_LALT,
                             SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_NUMLOCKCLEAR, SDL_SCANCODE_LGUI})
        EXPECT_FALSE(host::BiosKeyCode(key, KMOD_NONE).has_value()) << SDL_GetScancodeName(key);
}

}  // namespace
