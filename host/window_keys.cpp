// The table of the window's own keys.
#include "host/window_keys.h"

namespace host {

namespace {

using enum HostAction;
using M = Modifiers;

// Keeps the host's key chords in one constant table and answers every question about them from it.
// FindWindowKey looks a press up through Matches, while BarKeyLines and StartHint build their text
// from the same rows. Row order counts: bar hints come out in table order, and StartHint names a
// row's first chord. A hint is separate text from the chord's name, so a changed key needs both
// edited.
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
     "Ctrl+P: play"},
    {StepBack, {{{SDL_SCANCODE_COMMA, M::Ctrl, "Ctrl+,"}}}, true, 1, "Ctrl+,/.: step"},
    {StepRetrace, {{{SDL_SCANCODE_PERIOD, M::Ctrl, "Ctrl+."}}}, true, 1},
    {Slower, {{{SDL_SCANCODE_DOWN, M::Ctrl, "Ctrl+Down"}}}, false, 1, "Ctrl+Down/Up: pace"},
    {Faster, {{{SDL_SCANCODE_UP, M::Ctrl, "Ctrl+Up"}}}, false, 1},
    {ToggleInfo, {{{SDL_SCANCODE_SLASH, M::Ctrl, "Ctrl+/"}}}, false, 1, "Ctrl+/: info"},
    {SeekBack, {{{SDL_SCANCODE_LEFT, M::Ctrl, "Ctrl+Left"}}}, true, 2, "Ctrl+Left/Right: 5 s"},
    {SeekForward, {{{SDL_SCANCODE_RIGHT, M::Ctrl, "Ctrl+Right"}}}, true, 2},
    {MinuteBack, {{{SDL_SCANCODE_LEFT, M::CtrlShift, "Ctrl+Shift+Left"}}}, true, 2, "+Shift: 60 s"},
    {MinuteForward, {{{SDL_SCANCODE_RIGHT, M::CtrlShift, "Ctrl+Shift+Right"}}}, true, 2},
    {PartBack, {{{SDL_SCANCODE_PAGEUP, M::Ctrl, "Ctrl+PageUp"}}}, false, 2, "Ctrl+PgUp/PgDn: part"},
    {PartForward, {{{SDL_SCANCODE_PAGEDOWN, M::Ctrl, "Ctrl+PageDown"}}}, false, 2},
    {ToBeginning, {{{SDL_SCANCODE_HOME, M::Ctrl, "Ctrl+Home"}}}, false, 2, "Ctrl+Home: 0:00"},
};

bool Matches(const Chord& chord, SDL_Scancode key, std::uint16_t mod) {
    // The keypad's Enter is Enter.
    const SDL_Scancode pressed = key == SDL_SCANCODE_KP_ENTER ? SDL_SCANCODE_RETURN : key;
    // An unused second slot has no name, but its defaults are the unknown scancode with any
    // modifiers; without the name test, a press with that scancode would match Quit's row.
    if (chord.name.empty() || chord.key != pressed) return false;
    switch (chord.modifiers) {
        case M::Ctrl:
            // Shift is not looked at, so Ctrl+Shift+P pauses as Ctrl+P does.
            return (mod & KMOD_CTRL) && !(mod & KMOD_ALT);
        case M::CtrlShift:
            return (mod & KMOD_CTRL) && (mod & KMOD_SHIFT) && !(mod & KMOD_ALT);
        case M::Alt:
            return (mod & KMOD_ALT) != 0;
        case M::None:
            // Caps Lock and Num Lock are not tested, so they do not block F12.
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

std::vector<std::string> BarKeyLines(std::size_t columns) {
    // The hints of each of the two lines in turn, a line broken before a hint that does not fit.
    std::vector<std::string> lines;
    for (int barLine = 1; barLine <= 2; ++barLine) {
        std::string line = barLine == 1 ? "Paused." : "";
        for (const WindowKey& row : kWindowKeys) {
            if (row.barLine != barLine || row.barHint.empty()) continue;
            // The 2 is the gap between hints: "Paused." and "Ctrl+P: play" need 7 + 2 + 12 = 21
            // columns and break at 20. A hint too long for an empty line still goes in whole.
            if (!line.empty() && line.size() + 2 + row.barHint.size() > columns) {
                lines.push_back(line);
                line.clear();
            }
            if (!line.empty()) line += "  ";
            line += row.barHint;
        }
        // Pushed once per bar line, so hints of the second never join the first.
        lines.push_back(line);
    }
    return lines;
}

std::string StartHint() {
    auto chord = [](HostAction action) {
        for (const WindowKey& row : kWindowKeys)
            if (row.action == action) return std::string(row.chords[0].name);
        return std::string();
    };
    return chord(PauseResume) + ": pause, keys  " + chord(ToggleFullscreen) + ": full screen  " +
           chord(Quit) + ": quit  mouse: the bar";
}

// Makes two passes over the table. Ctrl+Shift+Left also satisfies SeekBack's Ctrl+Left, which
// stands earlier, so a single pass would never reach MinuteBack. The returned row lives as long as
// the program.
const WindowKey* FindWindowKey(SDL_Scancode key, std::uint16_t mod) {
    // A Ctrl+Shift chord first: it holds over the same key's Ctrl chord.
    for (const bool withShift : {true, false})
        for (const WindowKey& row : kWindowKeys)
            for (const Chord& chord : row.chords)
                if ((chord.modifiers == M::CtrlShift) == withShift && Matches(chord, key, mod))
                    return &row;
    return nullptr;
}

}  // namespace host
