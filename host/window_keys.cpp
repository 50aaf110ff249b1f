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
     false,
     1,
     "Ctrl+P or Pause: play"},
    {StepRetrace, {{{SDL_SCANCODE_PERIOD, M::Ctrl, "Ctrl+."}}}, true, 1, "Ctrl+.: one retrace"},
    {SeekBack, {{{SDL_SCANCODE_LEFT, M::Ctrl, "Ctrl+Left"}}}, true, 2, "Ctrl+Left/Right: -5/+5 s"},
    {SeekForward, {{{SDL_SCANCODE_RIGHT, M::Ctrl, "Ctrl+Right"}}}, true, 2},
    {PartBack,
     {{{SDL_SCANCODE_PAGEUP, M::Ctrl, "Ctrl+PageUp"}}},
     false,
     2,
     "Ctrl+PgUp/PgDn: part -/+"},
    {PartForward, {{{SDL_SCANCODE_PAGEDOWN, M::Ctrl, "Ctrl+PageDown"}}}, false, 2},
    {ToBeginning, {{{SDL_SCANCODE_HOME, M::Ctrl, "Ctrl+Home"}}}, false, 2, "Ctrl+Home: start"},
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

std::array<std::string, 2> BarKeyLines() {
    std::array<std::string, 2> lines = {"Paused.", ""};
    for (const WindowKey& row : kWindowKeys) {
        if (row.barLine == 0 || row.barHint.empty()) continue;
        std::string& line = lines[static_cast<std::size_t>(row.barLine - 1)];
        if (!line.empty()) line += "  ";
        line += row.barHint;
    }
    return lines;
}

const WindowKey* FindWindowKey(SDL_Scancode key, std::uint16_t mod) {
    for (const WindowKey& row : kWindowKeys)
        for (const Chord& chord : row.chords)
            if (Matches(chord, key, mod)) return &row;
    return nullptr;
}

}  // namespace host
