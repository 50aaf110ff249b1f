// Key presses of the host's keyboard as the PC's keyboard BIOS reports them.
//
// A BIOS key code is the set-1 scan code in the high byte and the ASCII character in the low
// byte (0 for keys without one). The layout is the US one, as the BIOS has it without a
// keyboard driver; Shift, Caps Lock, Num Lock, Ctrl and Alt change the code as the BIOS does.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace host {

// The BIOS code of a press of `scancode` with the modifier state `mod` (SDL_Keymod bits), or
// nothing for keys that give none (the modifier keys themselves, unknown keys).
std::optional<std::uint16_t> BiosKeyCode(SDL_Scancode scancode, std::uint16_t mod);

}  // namespace host
