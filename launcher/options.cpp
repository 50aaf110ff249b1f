// Parsing the host's command line.
#include "launcher/options.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace launcher {

const char kHelpText[] =
    "usage: ZORVEN.EXE [options]\n"
    "\n"
    "Plays the show: nine effect parts, one after another, then a closing line and a key wait.\n"
    "Run it from the folder that holds ZORVEN.EXE (or by its path: it then works in its own folder).\n"
    "\n"
    "Display\n"
    "  --window              show the show in a window (fails when no display can be opened)\n"
    "  --headless            no window: virtual time, as fast as the machine computes; the final\n"
    "                        key wait answers itself unless --keys scripts keys\n"
    "                        (default: a window when a display is available, else headless)\n"
    "  --pace retrace|fast   frames that nothing else paces wait for the next retrace (retrace,\n"
    "                        the default: one frame per 1/70 s) or go on at once (fast)\n"
    "\n"
    "Machine\n"
    "  --memory KB           heap budget of each part in KiB (default 8192); a part that needs\n"
    "                        more ends with exit code 203, the tunnel part checks for 264000 bytes\n"
    "  --only NAME[,NAME...] play these container entries in this order instead of the playlist\n"
    "                        (each is still checked to be a part image)\n"
    "  --keys T:KEY[,...]    press KEY at T seconds of the show's time (e.g. 12.5:Space,30:Enter);\n"
    "                        KEY is a character, Enter, Esc, Space, Tab, Backspace, Up, Down,\n"
    "                        Left, Right, F1..F10 or a BIOS key code in hex (0x1C0D)\n"
    "\n"
    "Capture (virtual time: implies --headless)\n"
    "  --frames DIR          write every retrace as DIR/NNNNNN.png, the retrace number counted\n"
    "                        from 0 at the start of the show (indexed, the DAC as palette)\n"
    "  --frame-range F:L     only retraces F to L, inclusive (either may be left out: 100: or :50)\n"
    "  --record FILE         encode the show to a video file (.mp4 or .mkv), 70 frames per second\n"
    "  --trace FILE          write one line per machine event to FILE\n"
    "\n"
    "  --help                this text\n"
    "\n"
    "In the window: F11 or Alt+Enter toggles full screen, F12 saves the screen as\n"
    "screenshots/NNNNNN.png, Ctrl+Q or closing the window ends the show at once; every\n"
    "other key goes to the show.\n"
    "\n"
    "Exit codes: 0 after the closing line; 255 when the container cannot be read or a start-up\n"
    "check fails; 2 for a mistake on the command line.\n";

namespace {

std::vector<std::string> SplitComma(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) parts.push_back(item);
    return parts;
}

bool ParseInt(const std::string& text, std::int64_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || v < 0) return false;
    out = v;
    return true;
}

}  // namespace

std::optional<std::uint16_t> ParseKeyName(const std::string& name) {
    static const struct {
        const char* name;
        std::uint16_t code;
    } named[] = {
        {"enter", 0x1C0D}, {"esc", 0x011B},   {"escape", 0x011B}, {"space", 0x3920}, {"tab", 0x0F09},
        {"backspace", 0x0E08}, {"up", 0x4800}, {"down", 0x5000},   {"left", 0x4B00}, {"right", 0x4D00},
        {"f1", 0x3B00},    {"f2", 0x3C00},    {"f3", 0x3D00},     {"f4", 0x3E00},    {"f5", 0x3F00},
        {"f6", 0x4000},    {"f7", 0x4100},    {"f8", 0x4200},     {"f9", 0x4300},    {"f10", 0x4400},
    };
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& n : named)
        if (lower == n.name) return n.code;
    if (lower.size() > 2 && lower.rfind("0x", 0) == 0) {
        char* end = nullptr;
        unsigned long v = std::strtoul(lower.c_str() + 2, &end, 16);
        if (*end == '\0' && v <= 0xFFFF) return static_cast<std::uint16_t>(v);
        return std::nullopt;
    }
    if (name.size() != 1) return std::nullopt;
    // Set-1 scan codes of the main block, so a part that looks at the scan code sees a real key.
    static const char rows[][14] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
    static const int rowStart[] = {0x02, 0x10, 0x1E, 0x2C};
    char c = name[0];
    char base = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int r = 0; r < 4; ++r)
        for (int i = 0; rows[r][i] != '\0'; ++i)
            if (rows[r][i] == base) return static_cast<std::uint16_t>((rowStart[r] + i) << 8 | static_cast<unsigned char>(c));
    if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F)
        return static_cast<std::uint16_t>(static_cast<unsigned char>(c));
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
        } else if (arg == "--headless") {
            o.display = Display::Headless;
        } else if (arg == "--window") {
            o.display = Display::Window;
        } else if (arg == "--pace") {
            if (!need(v)) return fail("--pace needs retrace or fast");
            if (v == "retrace") o.fastPace = false;
            else if (v == "fast") o.fastPace = true;
            else return fail("--pace is retrace or fast, not '" + v + "'");
        } else if (arg == "--memory") {
            std::int64_t kb;
            if (!need(v) || !ParseInt(v, kb) || kb > (1 << 22)) return fail("--memory needs a size in KiB (0 to 4194304)");
            o.memoryBytes = static_cast<std::uint64_t>(kb) * 1024;
        } else if (arg == "--only") {
            if (!need(v) || v.empty()) return fail("--only needs entry names, e.g. --only TUNNEL6.EXE");
            for (auto& name : SplitComma(v)) {
                if (name.empty()) return fail("--only has an empty name in '" + v + "'");
                o.only.push_back(name);
            }
        } else if (arg == "--keys") {
            if (!need(v)) return fail("--keys needs T:KEY[,T:KEY...]");
            for (auto& item : SplitComma(v)) {
                auto colon = item.find(':');
                if (colon == std::string::npos) return fail("--keys entry '" + item + "' is not T:KEY");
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
        } else if (arg == "--frame-range") {
            if (!need(v)) return fail("--frame-range needs FIRST:LAST");
            auto colon = v.find(':');
            if (colon == std::string::npos) return fail("--frame-range is FIRST:LAST, not '" + v + "'");
            std::string first = v.substr(0, colon), last = v.substr(colon + 1);
            if ((!first.empty() && !ParseInt(first, o.firstFrame)) || (!last.empty() && !ParseInt(last, o.lastFrame)))
                return fail("--frame-range wants retrace numbers, not '" + v + "'");
            if (o.lastFrame < o.firstFrame) return fail("--frame-range: LAST is before FIRST");
        } else if (arg == "--trace") {
            if (!need(v) || v.empty()) return fail("--trace needs a file");
            o.tracePath = v;
        } else if (arg == "--record") {
            if (!need(v) || v.empty()) return fail("--record needs a file");
            o.recordPath = v;
        } else {
            return fail("unknown option '" + arg + "' (see --help)");
        }
    }
    std::stable_sort(o.keys.begin(), o.keys.end(),
                     [](const ScriptedKey& a, const ScriptedKey& b) { return a.atNanos < b.atNanos; });
    if (o.keys.size() > 256) return fail("--keys: at most 256 keys");
    if (!o.framesDir.empty() || !o.recordPath.empty()) {
        if (o.display == Display::Window) return fail("--frames and --record capture in virtual time: use them without --window");
        o.display = Display::Headless;
    }
    return o;
}

}  // namespace launcher
