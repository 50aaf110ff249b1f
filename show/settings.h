// What a run of the show is asked to play: the steps, where it starts, how long, the keys pressed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace show {

// A point of the show: a retrace, or the first retrace of a container entry (a part).
struct ShowPoint {
    std::int64_t retrace = 0;
    std::string entry;  // when not empty: that part's first retrace, found when the show runs
};

// A key pressed at a moment of the show's time.
struct ScriptedKey {
    std::int64_t atNanos;
    std::uint16_t code;  // BIOS key code: scan code << 8 | ASCII
};

struct Settings {
    std::vector<std::string> only;  // entries to play instead of the playlist
    std::vector<ScriptedKey> keys;  // in time order
    std::optional<ShowPoint> start;
    std::optional<std::int64_t> duration;  // retraces
    // A part that makes no machine call for this long (wall time) is ended.
    double partTimeoutSeconds = 5.0;
};

// The line the show ends with, and its key wait.
constexpr std::string_view kClosingLine = "morbid, isn`t it?\r\n";
// The closing screen stays this many retraces (3 s) when no one is there to press the key.
constexpr std::int64_t kClosingHoldRetraces = 3 * 70;
// A closing line that the last part's screen would hide is brought out after this many (1 s).
constexpr std::int64_t kClosingTextAfterRetraces = 70;

}  // namespace show
