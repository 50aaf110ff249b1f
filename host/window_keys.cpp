// The table of the window's own keys.
#include "host/window_keys.h"

namespace host {

namespace {

using enum HostAction;
using M = Modifiers;

constexpr WindowKey kWindowKeys[] = {
    {Quit, {{{SDL_SCANCODE_Q, M::Ctrl, "Ctrl+Q"}}}, true},
    {ToggleFullscreen,
     {{{SDL_SCANCODE_F11, M::Any, "F11"}, {SDL_SCANCODE_RETURN, M::Alt, "Alt+Enter"}}},
     false},
    {Screenshot, {{{SDL_SCANCODE_F12, M::None, "F12"}}}, false},
    {NextScaler, {{{SDL_SCANCODE_S, M::Ctrl, "Ctrl+S"}}}, false},
    {PauseResume,
     {{{SDL_SCANCODE_P, M::Ctrl, "Ctrl+P"}, {SDL_SCANCODE_PAUSE, M::Any, "Pause"}}},
     false},
    {StepRetrace, {{{SDL_SCANCODE_PERIOD, M::Ctrl, "Ctrl+."}}}, true},
    {SeekBack, {{{SDL_SCANCODE_LEFT, M::Ctrl, "Ctrl+Left"}}}, true},
    {SeekForward, {{{SDL_SCANCODE_RIGHT, M::Ctrl, "Ctrl+Right"}}}, true},
    {PartBack, {{{SDL_SCANCODE_PAGEUP, M::Ctrl, "Ctrl+PageUp"}}}, false},
    {PartForward, {{{SDL_SCANCODE_PAGEDOWN, M::Ctrl, "Ctrl+PageDown"}}}, false},
    {ToBeginning, {{{SDL_SCANCODE_HOME, M::Ctrl, "Ctrl+Home"}}}, false},
};

bool Matches(const Chord& chord, SDL_Scancode key, std::uint16_t mod) {
    // The keypad's Enter is Enter.
    const SDL_Scancode pressed = key == SDL_SCANCODE_KP_ENTER ? SDL_SCANCODE_RETURN : key;
    if (chord.name.empty() || chord.key != pressed) return false;
    switch (chord.modifiers) {
        case M::Ctrl:
            return (mod & KMOD_CTRL) && !(mod & KMOD_ALT);
        case M::Alt:
            return (mod & KMOD_ALT) != 0;
        case M::None:
            return !(mod & (KMOD_CTRL | KMOD_ALT | KMOD_SHIFT));
        case M::Any:
            return true;
    }
    return false;
}

}  // namespace

std::span<const WindowKey> WindowKeys() {
    return kWindowKeys;
}

const WindowKey* FindWindowKey(SDL_Scancode key, std::uint16_t mod) {
    for (const WindowKey& row : kWindowKeys)
        for (const Chord& chord : row.chords)
            if (Matches(chord, key, mod)) return &row;
    return nullptr;
}

}  // namespace host
