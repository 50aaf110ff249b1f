// The host's command line: how the show is shown, paced, captured and traced.
#pragma once

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/record_settings.h"
#include "host/renderer_choice.h"
#include "host/scaler.h"
#include "show/settings.h"

namespace launcher {

enum class Display { Auto, Window, Headless };

using show::ScriptedKey;
using show::ShowPoint;

struct Options {
    Display display = Display::Auto;
    bool fastPace = false;
    std::uint64_t memoryBytes = 8u << 20;  // every part fits; the largest needs about 330 KB
    std::vector<std::string> only;         // entries to play instead of the playlist
    std::vector<ScriptedKey> keys;
    std::string framesDir;
    bool framesReplace = false;  // the frame folder may already hold frames: they are written over
    std::int64_t firstFrame = 0;
    std::int64_t lastFrame = INT64_MAX;
    std::string tracePath;
    std::string recordPath;
    bool overwrite = false;  // --record may replace an existing file
    // Where the show is recorded when there is no display and no capture option: ZORVEN.mp4
    // in the folder the user started the show from.
    std::string fallbackRecordPath = "ZORVEN.mp4";
    host::RecordSettings record;  // --record-size and --record-quality
    bool recordSizeGiven = false, recordQualityGiven = false;
    // The window.
    host::RendererChoice renderer = host::RendererChoice::Auto;
    host::ScaleMode scale = host::ScaleMode::Sharp;
    bool fullscreen = false;
    int windowWidth = 0, windowHeight = 0;  // 0: the largest sharp size that fits the desktop
    // The timeline: where the show starts and how many retraces it plays from there.
    std::optional<ShowPoint> start;
    std::optional<std::int64_t> duration;  // retraces
    // The timeline options as typed, for messages that repeat them.
    std::string startText, durationText, frameRangeText;
    // A part that makes no machine call for this long (wall time) is ended.
    double partTimeoutSeconds = 5.0;
    bool help = false;
    bool version = false;
    // A container to play, named on the command line (a desktop's "open with"); empty: the one
    // in the current folder or beside the launcher.
    std::string containerPath;
    bool list = false;  // print the show's parts with their times instead of playing
};

// Written out in full; the launcher's tests check that it names every row of the tables it
// describes (the scalers, the renderers, the record qualities) and the record sizes.
extern const char kHelpText[];

// "Zorven 1.0.0 (commit 1234abc)\n": the project's version and the commit of the checkout it
// was built from, where there was one.
std::string VersionText();

// Parses argv; on a mistake returns nullopt and puts a one-line reason in `error`.
std::optional<Options> ParseOptions(int argc, char** argv, std::string* error);

// A key name of --keys: a single character, Enter, Esc, Space, Tab, Backspace, Up, Down, Left,
// Right, F1..F10, or a BIOS code in hex (0x1C0D). Returns the BIOS code (scan << 8 | ASCII).
std::optional<std::uint16_t> ParseKeyName(const std::string& name);

// A time of the show as a retrace: seconds ("95.5"), minutes and seconds ("1:35.5") or a retrace
// ("r6650"). Seconds name the retrace that is on screen at that moment. Digits only: no sign,
// spaces, exponent or base prefix. On a mistake `why` (when given) says what is wrong.
std::optional<std::int64_t> ParseShowTime(const std::string& text, std::string* why = nullptr);
// A length in retraces: seconds, minutes and seconds (rounded to the nearest retrace, at least
// one) or a count of retraces ("r100").
std::optional<std::int64_t> ParseShowLength(const std::string& text, std::string* why = nullptr);

// A value as typed, in quotes, its control bytes shown as \xHH.
std::string Quoted(const std::string& text);

}  // namespace launcher
