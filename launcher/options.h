// The host's command line: how the show is shown, paced, captured and traced.
#pragma once

#include <cstdint>
#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

enum class Display { Auto, Window, Headless };

struct ScriptedKey {
    std::int64_t atNanos;
    std::uint16_t code;
};

struct Options {
    Display display = Display::Auto;
    bool fastPace = false;
    std::uint64_t memoryBytes = 8u << 20;  // every part fits; the largest needs about 330 KB
    std::vector<std::string> only;         // entries to play instead of the playlist
    std::vector<ScriptedKey> keys;
    std::string framesDir;
    std::int64_t firstFrame = 0;
    std::int64_t lastFrame = INT64_MAX;
    std::string tracePath;
    std::string recordPath;
    bool help = false;
};

extern const char kHelpText[];

// Parses argv; on a mistake returns nullopt and puts a one-line reason in `error`.
std::optional<Options> ParseOptions(int argc, char** argv, std::string* error);

// A key name of --keys: a single character, Enter, Esc, Space, Tab, Backspace, Up, Down, Left,
// Right, F1..F10, or a BIOS code in hex (0x1C0D). Returns the BIOS code (scan << 8 | ASCII).
std::optional<std::uint16_t> ParseKeyName(const std::string& name);

}  // namespace launcher
