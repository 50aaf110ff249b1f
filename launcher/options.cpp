// Parsing the host's command line.
#include "launcher/options.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <sstream>

#include "machine/bios_keys.h"
#include "version.h"

namespace launcher {

const char kHelpText[] =
    "usage: ZORVEN.EXE [options] [FILE]\n"
    "\n"
    "Plays the show: nine effect parts, one after another, then a closing line and a key wait.\n"
    "Run it from the folder that holds ZORVEN.EXE; started by its path from a folder that holds "
    "no\n"
    "ZORVEN.EXE, or as the installed command zorven, it works in its own folder.\n"
    "FILE plays the container at that path instead (its name is ZORVEN.EXE, in any letter case).\n"
    "With no display and no capture option it records the show to ZORVEN.mp4 in the current "
    "folder.\n"
    "\n"
    "Display\n"
    "  --window              show the show in a window (fails when no display can be opened)\n"
    "  --headless            no window, no output: the show as fast as the machine computes it;\n"
    "                        the closing screen stays 3 s of show time, then the key wait answers\n"
    "                        itself unless --keys scripts keys\n"
    "                        (default: a window when a display is available, else a recording)\n"
    "  --pace retrace|fast   frames that nothing else paces wait for the next retrace (retrace,\n"
    "                        the default: one frame per 1/70 s) or go on at once (fast)\n"
    "  --renderer auto|gpu|software\n"
    "                        how the window draws: SDL's accelerated renderer on a real GPU, its\n"
    "                        software path where OpenGL is a software rasteriser (auto, the "
    "default)\n"
    "  --scale sharp|pixel-perfect|nearest\n"
    "                        sharp (default): whole multiples, then a one-pixel blend to 4:3;\n"
    "                        pixel-perfect: whole multiples only, black borders; nearest: "
    "stretched\n"
    "  --fullscreen          start in full screen\n"
    "  --window-size WxH     the window's first size (default: the largest sharp size that fits)\n"
    "\n"
    "Timeline\n"
    "  --start WHEN          begin at WHEN: seconds (95.5), minutes and seconds (1:35.5), a "
    "retrace\n"
    "                        (r6650) or a part's entry name (FAHNE.EXE); what comes before is\n"
    "                        computed without being shown or captured\n"
    "  --duration LENGTH     play LENGTH from the start: seconds, m:ss or retraces (r100)\n"
    "\n"
    "Machine\n"
    "  --memory KB           heap budget of each part in KiB (default 8192); a part that needs\n"
    "                        more ends with exit code 203, the tunnel part checks for 264000 "
    "bytes\n"
    "  --only NAME[,NAME...] play these container entries in this order instead of the playlist\n"
    "                        (each is still checked to be a part image)\n"
    "  --keys T:KEY[,...]    press KEY at T seconds of the show's time (e.g. "
    "12.5:Space,30:Enter);\n"
    "                        KEY is a character, Enter, Esc, Space, Tab, Backspace, Up, Down,\n"
    "                        Left, Right, F1..F10 or a BIOS key code in hex (0x1C0D)\n"
    "  --part-timeout S      end a part that makes no machine call for S seconds of wall time\n"
    "                        (default 5); the show goes on with the next one. A part stopped\n"
    "                        from outside (SIGSTOP, a debugger) is waited for, not ended\n"
    "\n"
    "Capture (virtual time: implies --headless)\n"
    "  --frames DIR          write every retrace as DIR/NNNNNN.png, the retrace number counted\n"
    "                        from 0 at the start of the show (indexed, the DAC as palette)\n"
    "  --frames-replace      the frame folder may already hold frames (NNNNNN.png): those of\n"
    "                        the retraces written are replaced, the others stay (without it such\n"
    "                        a folder is refused)\n"
    "  --frame-range F:L     only retraces F to L, inclusive (either may be left out: 100: or "
    ":50)\n"
    "  --record FILE         encode the show to a video file, 70 frames per second, one per "
    "retrace:\n"
    "                        .mp4 is H.264 (yuv420p) for sharing, .mkv is FFV1 lossless RGB\n"
    "  --record-size WxH     the video's size (default 1600x1200: 5 x 6 device pixels a pixel);\n"
    "                        from 320x240 to 7680x5760 (even sizes for .mp4); sizes that are no\n"
    "                        whole multiple go through the sharp scaler\n"
    "  --record-quality Q    .mp4 only: high (default, visually lossless), best, small or fast\n"
    "                        (libx264 without B-frames; high: crf 14 preset veryfast; best: crf "
    "10\n"
    "                        preset medium; small: crf 20 preset medium; fast: crf 16 preset "
    "ultrafast)\n"
    "  --trace FILE          write one line per machine event to FILE\n"
    "\n"
    "  --help                this text\n"
    "  --version             the version (and, built from a checkout, its commit)\n"
    "\n"
    "In the window: F11 or Alt+Enter toggles full screen, F12 saves the screen as NNNNNN.png\n"
    "(the retrace; never over an earlier file) in Zorven/ of the desktop's pictures folder, or in\n"
    "the current folder where none is set, Ctrl+S cycles the scalers, Ctrl+Q or closing the\n"
    "window ends the show at once. The timeline: Ctrl+P or Pause pauses and resumes, Ctrl+. and\n"
    "Ctrl+, step one retrace forward and back (paused), Ctrl+Left and Ctrl+Right seek 5 s back\n"
    "and forward, Ctrl+Shift+Left and Ctrl+Shift+Right 1 min, Ctrl+PageUp and Ctrl+PageDown one\n"
    "part back and forward, Ctrl+Home goes back to the beginning; Ctrl+Down and Ctrl+Up halve\n"
    "and double the pace (1/8x to 4x, the same frames), Ctrl+/ shows the running part, the\n"
    "retrace, the mode, register 9 and the DAC over the picture. The mouse: moving it shows the\n"
    "bar, a click or a drag on the bar seeks, the wheel steps a retrace while paused, a double\n"
    "click toggles full screen. Every other key goes to the show.\n"
    "\n"
    "Ctrl+C, SIGTERM or SIGHUP end the show (a video being recorded is finished first); a second\n"
    "Ctrl+C ends it at once. A signal ignored at start (nohup) stays ignored.\n"
    "\n"
    "Exit codes: 0 after the closing line (or when the show was ended from the window or at the\n"
    "end of --duration); 255 when the container cannot be read or a start-up check fails; 2 for\n"
    "a mistake on the command line, a --start past the end, --window with no display, or an\n"
    "output that is refused before the show starts (not a regular file, a frame folder holding\n"
    "frames, a video another run is recording); 1 when a frame, the video or the trace could not\n"
    "be written or finished, or memory ran out; 128 + N when signal N stopped the show.\n";

namespace {

std::vector<std::string> SplitComma(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) parts.push_back(item);
    return parts;
}

// The names of a table's rows for messages: "a, b or c".
template <class Table, class Name>
std::string NameList(const Table& table, Name name) {
    std::string text;
    const std::size_t count = std::size(table);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += i + 1 == count ? " or " : ", ";
        text += name(table[i]);
    }
    return text;
}

const std::string kScaleList =
    NameList(host::kScalers, [](const host::ScalerEntry& s) { return s.name; });
const std::string kRendererList =
    NameList(host::kRendererNames, [](const host::RendererName& r) { return r.name; });
const std::string kQualityList =
    NameList(host::kX264Settings, [](const host::X264Settings& s) { return s.quality; });

bool ParseInt(const std::string& text, std::int64_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || v < 0) return false;
    out = v;
    return true;
}

std::string SizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

bool ParseSize(const std::string& text, int& width, int& height) {
    auto x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    std::int64_t w = 0, h = 0;
    if (!ParseInt(text.substr(0, x), w) || !ParseInt(text.substr(x + 1), h) || w > 16384 ||
        h > 16384)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Seconds or minutes:seconds, as nanoseconds.
std::optional<std::int64_t> ParseClock(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::string minutes, seconds = text;
    if (auto colon = text.find(':'); colon != std::string::npos) {
        minutes = text.substr(0, colon);
        seconds = text.substr(colon + 1);
        if (minutes.empty() || seconds.empty()) return std::nullopt;
    }
    std::int64_t m = 0;
    if (!minutes.empty() && (!ParseInt(minutes, m) || m > 100000)) return std::nullopt;
    if (seconds.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    double sec = std::strtod(seconds.c_str(), &end);
    if (*end != '\0' || !(sec >= 0) || sec > 1e7 || (!minutes.empty() && sec >= 60))
        return std::nullopt;
    return m * 60 * 1'000'000'000 + static_cast<std::int64_t>(std::llround(sec * 1e9));
}

std::optional<std::int64_t> ParseRetraceCount(const std::string& text) {
    if (text.size() < 2 || (text[0] != 'r' && text[0] != 'R')) return std::nullopt;
    std::int64_t n = 0;
    if (!ParseInt(text.substr(1), n) || n > (std::int64_t{1} << 40)) return std::nullopt;
    return n;
}

}  // namespace

std::optional<std::int64_t> ParseShowTime(const std::string& text) {
    if (auto n = ParseRetraceCount(text)) return n;
    auto nanos = ParseClock(text);
    if (!nanos) return std::nullopt;
    // The retrace on screen at that moment: the last one that began (70 per second).
    return *nanos * 70 / 1'000'000'000;
}

std::optional<std::int64_t> ParseShowLength(const std::string& text) {
    std::optional<std::int64_t> n = ParseRetraceCount(text);
    if (!n) {
        auto nanos = ParseClock(text);
        if (!nanos) return std::nullopt;
        n = (*nanos * 70 + 500'000'000) / 1'000'000'000;
        if (*n == 0 && *nanos > 0) n = 1;
    }
    if (*n <= 0) return std::nullopt;
    return n;
}

std::optional<std::uint16_t> ParseKeyName(const std::string& name) {
    // The keys --help names, each as its unshifted code.
    static constexpr const char* named[] = {
        "enter", "esc", "space", "tab", "backspace", "up", "down", "left", "right", "f1",
        "f2",    "f3",  "f4",    "f5",  "f6",        "f7", "f8",   "f9",   "f10"};
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "escape") lower = "esc";
    for (const char* n : named)
        if (lower == n) return machine::FindBiosKey(n)->normal;
    if (lower.size() > 2 && lower.rfind("0x", 0) == 0) {
        char* end = nullptr;
        unsigned long v = std::strtoul(lower.c_str() + 2, &end, 16);
        if (*end == '\0' && v <= 0xFFFF) return static_cast<std::uint16_t>(v);
        return std::nullopt;
    }
    if (name.size() != 1) return std::nullopt;
    // A character of the four character rows is its key's code (shifted for a capital letter),
    // so that a part that looks at the scan code sees a real key; any other, its ASCII alone.
    const unsigned char c = static_cast<unsigned char>(name[0]);
    if (const machine::BiosKey* key = machine::FindBiosKey(lower))
        return std::isupper(c) ? key->shift : key->normal;
    if (c >= 0x20 && c < 0x7F) return static_cast<std::uint16_t>(c);
    return std::nullopt;
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string* error) {
    Options o;
    auto fail = [error](std::string message) -> std::optional<Options> {
        *error = std::move(message);
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        auto need = [&](std::string& out) -> bool {
            if (hasValue) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--headless") {
            o.display = Display::Headless;
        } else if (arg == "--window") {
            o.display = Display::Window;
        } else if (arg == "--pace") {
            if (!need(v)) return fail("--pace needs retrace or fast");
            if (v == "retrace")
                o.fastPace = false;
            else if (v == "fast")
                o.fastPace = true;
            else
                return fail("--pace is retrace or fast, not '" + v + "'");
        } else if (arg == "--memory") {
            std::int64_t kb;
            if (!need(v) || !ParseInt(v, kb) || kb > (1 << 22))
                return fail("--memory needs a size in KiB (0 to 4194304)");
            o.memoryBytes = static_cast<std::uint64_t>(kb) * 1024;
        } else if (arg == "--only") {
            if (!need(v) || v.empty())
                return fail("--only needs entry names, e.g. --only TUNNEL6.EXE");
            for (auto& name : SplitComma(v)) {
                if (name.empty()) return fail("--only has an empty name in '" + v + "'");
                o.only.push_back(name);
            }
        } else if (arg == "--keys") {
            if (!need(v)) return fail("--keys needs T:KEY[,T:KEY...]");
            for (auto& item : SplitComma(v)) {
                auto colon = item.find(':');
                if (colon == std::string::npos)
                    return fail("--keys entry '" + item + "' is not T:KEY");
                const std::string timeText = item.substr(0, colon);
                char* end = nullptr;
                double t = std::strtod(timeText.c_str(), &end);
                if (timeText.empty() || *end != '\0' || !(t >= 0) || t > 1e6)
                    return fail("--keys time '" + timeText + "' is not a number of seconds");
                auto code = ParseKeyName(item.substr(colon + 1));
                if (!code) return fail("--keys: unknown key '" + item.substr(colon + 1) + "'");
                o.keys.push_back({static_cast<std::int64_t>(std::llround(t * 1e9)), *code});
            }
        } else if (arg == "--frames") {
            if (!need(v) || v.empty()) return fail("--frames needs a folder");
            o.framesDir = v;
        } else if (arg == "--frames-replace") {
            o.framesReplace = true;
        } else if (arg == "--frame-range") {
            if (!need(v)) return fail("--frame-range needs FIRST:LAST");
            auto colon = v.find(':');
            if (colon == std::string::npos)
                return fail("--frame-range is FIRST:LAST, not '" + v + "'");
            std::string first = v.substr(0, colon), last = v.substr(colon + 1);
            if ((!first.empty() && !ParseInt(first, o.firstFrame)) ||
                (!last.empty() && !ParseInt(last, o.lastFrame)))
                return fail("--frame-range wants retrace numbers, not '" + v + "'");
            if (o.lastFrame < o.firstFrame) return fail("--frame-range: LAST is before FIRST");
        } else if (arg == "--trace") {
            if (!need(v) || v.empty()) return fail("--trace needs a file");
            o.tracePath = v;
        } else if (arg == "--record") {
            if (!need(v) || v.empty()) return fail("--record needs a file");
            o.recordPath = v;
        } else if (arg == "--record-quality") {
            if (!need(v)) return fail("--record-quality needs " + kQualityList);
            if (!host::FindX264Settings(v))
                return fail("--record-quality is " + kQualityList + ", not '" + v + "'");
            o.record.quality = v;
        } else if (arg == "--record-size") {
            if (!need(v) || !ParseSize(v, o.record.width, o.record.height))
                return fail("--record-size needs WIDTHxHEIGHT, e.g. " +
                            SizeText(host::kRecordWidth, host::kRecordHeight));
            if (o.record.width < host::kRecordMinWidth || o.record.height < host::kRecordMinHeight)
                return fail("--record-size: the smallest video is " +
                            SizeText(host::kRecordMinWidth, host::kRecordMinHeight) + ", not '" +
                            v + "'");
        } else if (arg == "--renderer") {
            if (!need(v)) return fail("--renderer needs " + kRendererList);
            auto renderer = host::ParseRendererChoice(v);
            if (!renderer) return fail("--renderer is " + kRendererList + ", not '" + v + "'");
            o.renderer = *renderer;
        } else if (arg == "--scale") {
            if (!need(v)) return fail("--scale needs " + kScaleList);
            auto scale = host::ParseScaleMode(v);
            if (!scale) return fail("--scale is " + kScaleList + ", not '" + v + "'");
            o.scale = *scale;
        } else if (arg == "--fullscreen") {
            o.fullscreen = true;
        } else if (arg == "--window-size") {
            if (!need(v) || !ParseSize(v, o.windowWidth, o.windowHeight) || o.windowWidth < 320 ||
                o.windowHeight < 240)
                return fail("--window-size needs WIDTHxHEIGHT, at least 320x240");
        } else if (arg == "--start") {
            if (!need(v) || v.empty())
                return fail("--start needs a time (95.5, 1:35.5), a retrace (r6650) or a part");
            if (auto r = ParseShowTime(v)) {
                o.start = ShowPoint{*r, {}};
            } else if (std::any_of(v.begin(), v.end(), [](char c) {
                           return std::isalpha(static_cast<unsigned char>(c));
                       })) {
                o.start = ShowPoint{0, v};  // an entry name, looked up in the container
            } else {
                return fail(
                    "--start wants seconds (95.5), minutes and seconds (1:35.5), a retrace (r6650) "
                    "or a "
                    "part's entry name (FAHNE.EXE), not '" +
                    v + "'");
            }
        } else if (arg == "--duration") {
            std::optional<std::int64_t> n;
            if (!need(v) || !(n = ParseShowLength(v)))
                return fail(
                    "--duration wants seconds (10), minutes and seconds (1:30) or retraces (r700), "
                    "more than 0");
            o.duration = n;
        } else if (arg == "--part-timeout") {
            char* end = nullptr;
            if (!need(v)) return fail("--part-timeout needs seconds");
            double t = std::strtod(v.c_str(), &end);
            if (v.empty() || *end != '\0' || !(t >= 0.1) || t > 86400)
                return fail("--part-timeout wants seconds from 0.1 to 86400, not '" + v + "'");
            o.partTimeoutSeconds = t;
        } else if (arg.empty() || arg[0] != '-') {
            if (!o.containerPath.empty())
                return fail("one container at a time: '" + o.containerPath + "', then '" + arg +
                            "'");
            o.containerPath = arg;
        } else {
            return fail("unknown option '" + arg + "' (see --help)");
        }
    }
    std::stable_sort(o.keys.begin(), o.keys.end(), [](const ScriptedKey& a, const ScriptedKey& b) {
        return a.atNanos < b.atNanos;
    });
    if (o.keys.size() > 256) return fail("--keys: at most 256 keys");
    if (o.framesReplace && o.framesDir.empty()) return fail("--frames-replace goes with --frames");
    if (!o.framesDir.empty() || !o.recordPath.empty()) {
        if (o.display == Display::Window)
            return fail("--frames and --record capture in virtual time: use them without --window");
        o.display = Display::Headless;
    }
    return o;
}

std::string VersionText() {
    std::string text = "Zorven " ZORVEN_VERSION;
    if (*ZORVEN_COMMIT != '\0') text += " (commit " ZORVEN_COMMIT ")";
    return text + "\n";
}

}  // namespace launcher
