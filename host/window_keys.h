// The keys the window keeps for the host, as one table: each action with its chords and whether
// holding the key repeats it. Window::Poll reads it; --help and the README name the same chords
// (a test holds them to it). Every other key press goes to the show as its BIOS code; a key
// taken for the host later is one that gave the show nothing, so no part loses a key it read.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class HostAction {
    Quit,              // end the show at once (also: closing the window)
    ToggleFullscreen,  // full screen and back
    Screenshot,        // save what the screen shows as a frame dump
    NextScaler,        // the next scaler, named in the title for 2 s
    PauseResume,       // the timeline: pause and resume
    StepRetrace,       // one retrace forward (paused)
    SeekBack,          // 5 s back
    SeekForward,       // 5 s forward
    PartBack,          // one part back
    PartForward,       // one part forward
    ToBeginning,       // back to the beginning
    StepBack,          // one retrace back (paused)
    Slower,            // half the pace, down to 1/8x
    Faster,            // twice the pace, up to 4x
    MinuteBack,        // 1 min back
    MinuteForward,     // 1 min forward
    ToggleInfo,        // the information panel over the picture, on and off
};

// The modifiers a chord asks for: Ctrl (without Alt), Ctrl and Shift (without Alt), Alt, none of
// Ctrl, Alt and Shift, or any. Where a key has a Ctrl+Shift chord, its Ctrl chord is Ctrl without
// Shift.
enum class Modifiers { Ctrl, CtrlShift, Alt, None, Any };

struct Chord {
    SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
    Modifiers modifiers = Modifiers::Any;
    std::string_view name;  // as --help and the README write it
};

struct WindowKey {
    HostAction action;
    std::array<Chord, 2> chords;  // the second may be unused (no name)
    bool repeats;                 // held down, it acts again at each auto-repeat
    // What the paused timeline bar says of it, on which of its two key lines (0: not there; a
    // pair of keys is said once, by the first of the two).
    int barLine = 0;
    std::string_view barHint = {};
};

std::span<const WindowKey> WindowKeys();

// The paused bar's key lines, made from the table's hints: its two lines, each broken into
// more where it is longer than `columns` characters (a hint is never cut).
std::vector<std::string> BarKeyLines(std::size_t columns);

// The hint of the keys the bar shows at start: how to pause (and so see the keys), go full
// screen and quit, as the table names them.
std::string StartHint();

// The host's key for a press of `key` with the modifier state `mod` (SDL_Keymod bits): the row
// of the table, or null for a key that goes to the show.
const WindowKey* FindWindowKey(SDL_Scancode key, std::uint16_t mod);

}  // namespace host
