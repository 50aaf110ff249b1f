// Parsing the host's command line.
#include "launcher/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>

#include "machine/bios_keys.h"
#include "version.h"

namespace launcher {

// Turns the argument vector into one Options value, or into a single error message and no value.
// ParseOptions walks the arguments once and hands each value to a small parser, which answers with
// false or nullopt and leaves its reason in `why`; ParseOptions then puts the option's name and
// the quoted value around that reason. Times are read as nanoseconds and become retraces at 70 per
// second, while scripted keys keep nanoseconds. Rules that tie options together, apart from
// --headless against --window, run after the loop, so the order on the command line does not
// matter to them. No file is opened here, so entry names pass through unchecked.
const char kHelpText[] =
    "usage: ZORVEN.EXE [options] [FILE]\n"
    "\n"
    "Plays the show: nine effect parts, one after another, then a closing line and a key wait.\n"
    "Run it from the folder that holds ZORVEN.EXE; started by its path from a folder that holds "
    "no\n"
    "ZORVEN.EXE, or as the installed command zorven, it works in its own folder.\n"
    "FILE plays the container at that path instead (its name is ZORVEN.EXE, in any letter case).\n"
    "With no display and no capture option it records the show to ZORVEN.mp4 in the current "
    "folder\n"
    "(ZORVEN-2.mp4, ZORVEN-3.mp4, ... when that exists: no recording is written over).\n"
    "Each option is given once, but --only and --keys, whose lists add up. Numbers are digits\n"
    "only (no sign, spaces, exponent or 0x).\n"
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
    "                        computed without being shown or captured. Checked against the\n"
    "                        show's length before anything is opened\n"
    "  --duration LENGTH     play LENGTH from the start: seconds, m:ss or retraces (r100)\n"
    "\n"
    "Machine\n"
    "  --memory KB           heap budget of each part in KiB (default 8192); a part that needs\n"
    "                        more ends with exit code 203, the tunnel part checks for 264000 "
    "bytes\n"
    "  --only NAME[,NAME...] play these container entries in this order instead of the playlist\n"
    "                        (each is still checked to be a part image; a name that is no entry\n"
    "                        is refused with the list of the parts)\n"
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
    "  --frame-range F:L     with --frames: only retraces F to L, inclusive (either may be left\n"
    "                        out: 100: or :50); refused when it leaves nothing to write\n"
    "  --record FILE         encode the show to a video file, 70 frames per second, one per "
    "retrace:\n"
    "                        .mp4 is H.264 (yuv420p) for sharing, .mkv is FFV1 lossless RGB;\n"
    "                        a file that exists is refused\n"
    "  --overwrite           with --record: replace the file if it exists\n"
    "  --record-size WxH     the video's size (default 1600x1200: 5 x 6 device pixels a pixel);\n"
    "                        from 320x240 to 7680x5760 (even sizes for .mp4); sizes that are no\n"
    "                        whole multiple go through the sharp scaler\n"
    "  --record-quality Q    .mp4 only (.mkv is lossless): high (default, visually lossless), "
    "best,\n"
    "                        small or fast\n"
    "                        (libx264 without B-frames; high: crf 14 preset veryfast; best: crf "
    "10\n"
    "                        preset medium; small: crf 20 preset medium; fast: crf 16 preset "
    "ultrafast)\n"
    "  --trace FILE          write one line per machine event to FILE\n"
    "\n"
    "  --list                print the show's parts with their start (m:ss.cc and retrace) and\n"
    "                        length, from a survey of the show; plays nothing (no capture,\n"
    "                        timeline or window option goes with it)\n"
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
    "end of --duration, or after --list); 255 when the container cannot be read or a start-up\n"
    "check fails (too many open files among them); 2 for a mistake on the command line (a bad\n"
    "value, an option given twice, a name that is no part, --record-quality or --record-size\n"
    "without a recording), a --start or --frame-range past the end or that leaves nothing to\n"
    "write, --window with no display, or an output that is refused before the show starts (a\n"
    "video file that exists, a folder that cannot be written in, not a regular file, a frame\n"
    "folder holding frames, a video another run is recording); 1 when a frame, the video or the\n"
    "trace could not be written or finished, or memory ran out; 128 + N when signal N stopped\n"
    "the show.\n";

namespace {

// The items of a comma-separated list, empty ones kept (",a", "a,," and "" have empty items).
std::vector<std::string> SplitComma(const std::string& text) {
    // Callers depend on the empty items being kept: --only and --keys each refuse one with a
    // message instead of silently skipping a stray comma.
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        // After a trailing comma `from` equals the text's size, which find and substr both accept:
        // the last item is then empty.
        const std::size_t comma = text.find(',', from);
        // With no comma left, `comma - from` is a huge count, which substr cuts to the rest of the
        // text.
        parts.push_back(text.substr(from, comma - from));
        if (comma == std::string::npos) return parts;
        from = comma + 1;
    }
}

// The names of a table's rows for messages: "a, b or c".
template <class Table, class Name>
std::string NameList(const Table& table, Name name) {
    // `name` picks the text out of a row, so tables with different row types share this. One row
    // gives "a", two give "a or b", three "a, b or c".
    std::string text;
    const std::size_t count = std::size(table);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += i + 1 == count ? " or " : ", ";
        text += name(table[i]);
    }
    return text;
}

// These three lists are built once, before main, from the host's own tables, so the error messages
// name a new row without an edit here. The help text is a literal and does not follow them.
const std::string kScaleList =
    NameList(host::kScalers, [](const host::ScalerEntry& s) { return s.name; });
const std::string kRendererList =
    NameList(host::kRendererNames, [](const host::RendererName& r) { return r.name; });
const std::string kQualityList =
    NameList(host::kX264Settings, [](const host::X264Settings& s) { return s.quality; });

// Empty text is not a number here, so a caller that allows an empty part, as ParseSeconds does on
// one side of the point, has to test for that first.
bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A whole number of digits only (no sign, spaces or base prefix) up to `max`; on a mistake
// `why` says what is wrong with it.
bool ParseWhole(const std::string& text, std::int64_t max, std::int64_t& out, std::string* why) {
    // Gives false every time, so a failure is one return statement. `why` may be null, which
    // ParseSize uses because its callers word the whole message themselves.
    auto said = [why](std::string reason) {
        if (why != nullptr) *why = std::move(reason);
        return false;
    };
    if (text.empty()) return said("a number is missing");
    // from_chars would take a leading minus and would stop quietly at the first character that is
    // no digit, so the text is checked as a whole beforehand.
    if (!AllDigits(text)) return said("not a whole number in digits: no sign, spaces or 0x");
    std::int64_t v = 0;
    // A number too long for 64 bits, such as 9223372036854775808, comes back as an error code, not
    // as a wrapped value, and is reported like any other number above `max`.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v > max)
        return said("larger than " + std::to_string(max));
    // Written only on success: a failed parse leaves the caller's variable as it was.
    out = v;
    return true;
}

// Seconds written with digits and at most one decimal point ("95", "95.5", ".5"), up to `max`.
bool ParseSeconds(const std::string& text, double max, double& out, std::string* why) {
    auto said = [why](std::string reason) {
        if (why != nullptr) *why = std::move(reason);
        return false;
    };
    // The split is at the first point, so "1.2.3" leaves "2.3" as the fraction and fails the digit
    // test. One side may be empty ("95." and ".5" both pass), but a lone "." has nothing on either
    // side and is refused.
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    if (text.empty() || (whole.empty() && fraction.empty()) ||
        (!whole.empty() && !AllDigits(whole)) || (!fraction.empty() && !AllDigits(fraction)))
        return said(
            "not a number of seconds (digits and at most one point, such as 95.5: no sign, spaces, "
            "exponent or 0x)");
    // Digits only: longer ones than a double holds are past every limit anyway.
    const double v = whole.size() > 15 ? 1e300 : std::strtod(text.c_str(), nullptr);
    // The limit is printed without its fraction, and the words "more than" at the start matter:
    // ParseClock looks for them to tell a value out of range from one that is badly written.
    if (v > max) return said("more than " + std::to_string(static_cast<long long>(max)) + " s");
    out = v;
    return true;
}

// Writes the form ParseSize reads, so that sizes shown in messages can be typed back.
std::string SizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// Accepts a small or capital x and up to 16384 a side. Zero passes, so each caller applies its own
// minimum. "320x240x2" fails because the part after the first x is not all digits.
bool ParseSize(const std::string& text, int& width, int& height) {
    auto x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    std::int64_t w = 0, h = 0;
    if (!ParseWhole(text.substr(0, x), 16384, w, nullptr) ||
        !ParseWhole(text.substr(x + 1), 16384, h, nullptr))
        return false;
    // Reached only when both numbers are good, so a bad height never leaves a new width behind.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Minutes and seconds can name retraces up to this far (about 4,000 years of show).
constexpr std::int64_t kMaxRetrace = std::int64_t{1} << 40;
// Both time limits keep the later product of nanoseconds and 70 inside 64 bits: 100000 minutes are
// 6e15 ns and 1e7 seconds are 1e16 ns, which times 70 is 7e17, against a limit of about 9.2e18.
// Check this again before raising either.
constexpr std::int64_t kMaxMinutes = 100000;
constexpr double kMaxSeconds = 1e7;

// Seconds or minutes:seconds, as nanoseconds.
std::optional<std::int64_t> ParseClock(const std::string& text, std::string* why) {
    // The return type is spelled out because a bare nullopt would be deduced as its own type and
    // not as an optional.
    auto said = [why](std::string reason) -> std::optional<std::int64_t> {
        if (why != nullptr) *why = std::move(reason);
        return std::nullopt;
    };
    // A colon decides the form: without one the whole text is seconds and may run far past 59;
    // with one, the seconds have to stay below 60.
    const auto colon = text.find(':');
    if (colon == std::string::npos) {
        double sec = 0;
        std::string reason;
        // A value out of range keeps the reason from ParseSeconds. Any other failure is replaced
        // by the list of accepted forms, since the text may have been meant as a time of another
        // kind. The test is on the wording, so the two functions have to change together.
        if (!ParseSeconds(text, kMaxSeconds, sec, &reason))
            return said(reason.rfind("more than", 0) == 0
                            ? reason
                            : "not a time: seconds (95.5), minutes and seconds (1:35.5) or a "
                              "retrace (r6650), in digits (no sign, spaces, exponent or 0x)");
        // Rounded to the nearest nanosecond, not cut, because a decimal fraction is seldom exact
        // in a double: "95.5" gives 95500000000.
        return static_cast<std::int64_t>(std::llround(sec * 1e9));
    }
    std::int64_t m = 0;
    double sec = 0;
    std::string reason;
    // The minutes may not be left out: ":30" is refused. The comparison below is with the exact
    // text ParseWhole gives for empty input, so rewording it there changes this message.
    if (!ParseWhole(text.substr(0, colon), kMaxMinutes, m, &reason))
        return said("the minutes before ':' are " +
                    (reason == "a number is missing" ? "missing" : reason));
    // The limit is the last whole nanosecond before a minute, so the rounding below cannot carry
    // the seconds up to 60. A second colon ends here too: "1:2:3" leaves "2:3", which is no number
    // of seconds.
    if (!ParseSeconds(text.substr(colon + 1), 59.999999999, sec, &reason))
        return said(text.substr(colon + 1).empty()
                        ? "the seconds after ':' are missing"
                        : "the seconds after ':' are " +
                              (reason.rfind("more than", 0) == 0 ? "60 or more" : reason));
    // "1:35.5" is 1 * 60 s plus 35.5 s, which gives 95500000000 ns, the same as "95.5". `m` is 64
    // bits wide, so the whole product is computed in 64 bits.
    return m * 60 * 1'000'000'000 + static_cast<std::int64_t>(std::llround(sec * 1e9));
}

// "r6650": a retrace; nullopt with `*isRetrace` set when it begins with r but is no retrace.
std::optional<std::int64_t> ParseRetraceCount(const std::string& text, bool* isRetrace,
                                              std::string* why) {
    *isRetrace = !text.empty() && (text[0] == 'r' || text[0] == 'R');
    // Not an error: `why` stays untouched and the flag is false, which tells the caller to try the
    // text as a clock time.
    if (!*isRetrace) return std::nullopt;
    std::int64_t n = 0;
    std::string reason;
    // Past this point the text is committed to being a retrace, so a failure has its own reason
    // and the caller does not go on to the clock form.
    if (!ParseWhole(text.substr(1), kMaxRetrace, n, &reason)) {
        if (why != nullptr)
            *why = text.size() == 1
                       ? "r wants a retrace number after it (r6650)"
                       : "a retrace is r and its number (r6650): the number is " + reason;
        return std::nullopt;
    }
    return n;
}

// Written like a time or a retrace, right or wrong: digits with the marks a number can carry
// (r6650, 1:35.5, +5, 1e3, 0x10, " 5"), or a word strtod would read (nan, inf).
bool LooksLikeATime(const std::string& text) {
    // Asked by --start only after ParseShowTime has refused the text. True keeps the reason for a
    // mistyped time; false lets the text stand as the name of a part. Letters are lowered first so
    // that "1E3" and "NaN" are recognised as well.
    std::string lower;
    for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Signs are skipped for the word test alone, so "-inf" counts as a time. For empty text or
    // signs only there is no such position, and substr would throw on it, hence the guard in the
    // next statement.
    const std::size_t sign = lower.find_first_not_of("+-");
    const std::string word = sign == std::string::npos ? "" : lower.substr(sign);
    if (word == "nan" || word == "inf" || word == "infinity") return true;
    // An extension (".exe") makes a name whatever comes before it.
    for (std::size_t dot = lower.find('.'); dot != std::string::npos;
         dot = lower.find('.', dot + 1))
        if (dot + 1 < lower.size() && std::isalpha(static_cast<unsigned char>(lower[dot + 1])))
            return false;
    // Drops the r of a retrace, so "r12x" is judged by "12x" and a lone "r" by nothing. What is
    // left needs at least one digit as well as only permitted marks: "rex" leaves "ex", made of
    // permitted letters, and is still a name.
    const std::string body = !lower.empty() && lower[0] == 'r' ? lower.substr(1) : lower;
    return body.empty() ? !lower.empty()
                        : body.find_first_not_of("0123456789.:+-ex \t") == std::string::npos &&
                              body.find_first_of("0123456789") != std::string::npos;
}

}  // namespace

// Control characters come out as \x and two hex digits, so an escape byte in an argument shows as
// \x1B and does not reach the terminal. Bytes from 0x80 up are copied, which keeps UTF-8 names
// readable.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char ch : text) {
        // char may be signed: without this step a byte from 0x80 up could be negative, pass the
        // test for control characters and print as more than two hex digits.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            // The text takes four characters and the terminating zero, so eight bytes are enough.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out + "'";
}

// Converts a moment to the retrace it falls in and therefore rounds down: 95.5 s times 70 is
// retrace 6685, and 0.01 s, which is 0.7 of a retrace, is still retrace 0. ParseShowLength rounds
// differently because it measures a span.
std::optional<std::int64_t> ParseShowTime(const std::string& text, std::string* why) {
    bool isRetrace = false;
    // A text that begins with r is settled here, good or bad. Going on to ParseClock after a bad
    // one would overwrite its more exact reason in `why`.
    if (auto n = ParseRetraceCount(text, &isRetrace, why); n || isRetrace) return n;
    auto nanos = ParseClock(text, why);
    if (!nanos) return std::nullopt;
    // The retrace on screen at that moment: the last one that began (70 per second).
    return *nanos * 70 / 1'000'000'000;
}

// Converts a span to a count of retraces, rounded to the nearest: 10 s is 700 and 10.01 s, or
// 700.7 retraces, is 701. On success the result is at least 1.
std::optional<std::int64_t> ParseShowLength(const std::string& text, std::string* why) {
    bool isRetrace = false;
    std::optional<std::int64_t> n = ParseRetraceCount(text, &isRetrace, why);
    if (!n && isRetrace) return std::nullopt;
    if (!n) {
        auto nanos = ParseClock(text, why);
        if (!nanos) return std::nullopt;
        // Adding half a second's worth of nanoseconds before the division by 1e9 turns its cut
        // into rounding.
        n = (*nanos * 70 + 500'000'000) / 1'000'000'000;
        // A length above zero must not vanish: 0.005 s is 0.35 of a retrace, rounds to 0 and is
        // raised to 1. A typed "0" stays 0 and is refused below, as is "r0".
        if (*n == 0 && *nanos > 0) n = 1;
    }
    if (*n <= 0) {
        if (why != nullptr) *why = "a length must be more than 0";
        return std::nullopt;
    }
    return n;
}

// Tries three forms in order: a key name in any letter case, a hex code after 0x, then a single
// character. Names come first so that a word is never taken apart as characters.
std::optional<std::uint16_t> ParseKeyName(const std::string& name) {
    // The keys --help names, each as its unshifted code.
    static constexpr const char* named[] = {
        "enter", "esc", "space", "tab", "backspace", "up", "down", "left", "right", "f1",
        "f2",    "f3",  "f4",    "f5",  "f6",        "f7", "f8",   "f9",   "f10"};
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "escape") lower = "esc";
    // The lookup result is used without a null test, so each word in the list above has to have a
    // row in the machine's key table. Add new names in both places.
    for (const char* n : named)
        if (lower == n) return machine::FindBiosKey(n)->normal;
    // "0x" with nothing after it does not enter here; having two characters, it fails the length
    // test further down.
    if (lower.size() > 2 && lower.rfind("0x", 0) == 0) {
        // strtoul would skip leading spaces and take a sign or a second 0x, so the digits are
        // checked beforehand.
        if (lower.find_first_not_of("0123456789abcdef", 2) != std::string::npos)
            return std::nullopt;
        char* end = nullptr;
        // A number too large for unsigned long comes back as the largest one, which the 0xFFFF
        // limit then refuses.
        unsigned long v = std::strtoul(lower.c_str() + 2, &end, 16);
        if (*end == '\0' && v <= 0xFFFF) return static_cast<std::uint16_t>(v);
        return std::nullopt;
    }
    // Counts bytes, so a character that takes several bytes in UTF-8 is refused as well.
    if (name.size() != 1) return std::nullopt;
    // A character of the four character rows is its key's code (shifted for a capital letter),
    // so that a part that looks at the scan code sees a real key; any other, its ASCII alone.
    const unsigned char c = static_cast<unsigned char>(name[0]);
    // The lookup uses the lowered text, so "a" and "A" find the same row; the case of the typed
    // character then picks the plain or the shifted code.
    if (const machine::BiosKey* key = machine::FindBiosKey(lower))
        return std::isupper(c) ? key->shift : key->normal;
    // The result has zero in its high byte, where the codes from the table carry a scan code.
    // Control characters and bytes from 0x7F up are refused.
    if (c >= 0x20 && c < 0x7F) return static_cast<std::uint16_t>(c);
    return std::nullopt;
}

// `error` has to point to a string, as it is written without a test, but only on failure. Parsing
// ends at the first mistake, and the partly filled Options is then dropped, so a caller never sees
// half a command line.
std::optional<Options> ParseOptions(int argc, char** argv, std::string* error) {
    Options o;
    auto fail = [error](std::string message) -> std::optional<Options> {
        *error = std::move(message);
        return std::nullopt;
    };
    // Options that add up when given again; every other option with a value is given once.
    static const std::set<std::string> kAddUp = {"--only", "--keys"};
    // Names of the options that took a value. It catches repeats at the end of each round and is
    // read once more by the --list check after the loop.
    std::set<std::string> given;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        // Splits "--option=value" at the first '=', so the value may hold more of them. An
        // argument without the leading "--" stays whole, which lets a container path contain '='.
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        // Set by need(), so the repeat check at the end of the round knows that this option takes
        // a value. Plain switches leave it false and may be repeated.
        bool needed = false;
        // Fetches the value from after the '=' or else from the next argument, advancing `i` so
        // the loop does not read that one as an option. The next argument is taken even when it
        // starts with dashes. "--frames=" yields an empty value and still counts as given, which
        // is why several options test for empty text too.
        auto need = [&](std::string& out) -> bool {
            needed = true;
            if (hasValue) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        // "--OPT 'VALUE': REASON", the value as typed.
        auto bad = [&](const std::string& v, const std::string& reason) {
            return fail(arg + " " + Quoted(v) + ": " + reason);
        };
        std::string v, why;
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so a mistake in a later argument still makes the whole
            // call fail.
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--list") {
            o.list = true;
        } else if (arg == "--headless") {
            // Each of the two options tests for the other, so the pair is refused in either order,
            // while repeating the same one is harmless.
            if (o.display == Display::Window)
                return fail("--headless and --window exclude each other");
            o.display = Display::Headless;
        } else if (arg == "--window") {
            if (o.display == Display::Headless)
                return fail("--headless and --window exclude each other");
            o.display = Display::Window;
        } else if (arg == "--pace") {
            if (!need(v)) return fail("--pace needs retrace or fast");
            if (v == "retrace")
                o.fastPace = false;
            else if (v == "fast")
                o.fastPace = true;
            else
                return fail("--pace is retrace or fast, not " + Quoted(v));
        } else if (arg == "--memory") {
            std::int64_t kb;
            if (!need(v)) return fail("--memory needs a size in KiB (0 to 4194304)");
            // The limit 1 << 22 is 4194304 KiB, or 4 GiB. Zero is accepted.
            if (!ParseWhole(v, 1 << 22, kb, &why))
                return bad(v, "not a size in KiB from 0 to 4194304 (" + why + ")");
            // Widened before the multiplication: the largest size is 4294967296 bytes, one more
            // than 32 bits can hold.
            o.memoryBytes = static_cast<std::uint64_t>(kb) * 1024;
        } else if (arg == "--only") {
            if (!need(v) || v.empty())
                return fail("--only needs entry names, e.g. --only TUNNEL6.EXE");
            // Names are appended as typed, so several --only options make one playlist in the
            // order given.
            for (auto& name : SplitComma(v)) {
                if (name.empty()) return fail("--only has an empty name in " + Quoted(v));
                o.only.push_back(name);
            }
        } else if (arg == "--keys") {
            if (!need(v)) return fail("--keys needs T:KEY[,T:KEY...]");
            if (v.empty()) return fail("--keys needs T:KEY[,T:KEY...], not an empty list");
            // Commas separate the entries before keys are read, so a comma cannot be given as a
            // key character; its hex code can.
            for (auto& item : SplitComma(v)) {
                if (item.empty())
                    return bad(
                        v, "an empty entry (a comma too many?): each is T:KEY, e.g. 12.5:Space");
                // The first colon ends the time, which is therefore in plain seconds: "1:30:Space"
                // is read as time 1 and the unknown key "30:Space". It also means "12::" presses
                // the colon key.
                auto colon = item.find(':');
                if (colon == std::string::npos)
                    return fail("--keys entry " + Quoted(item) + " is not T:KEY");
                const std::string timeText = item.substr(0, colon);
                double t = 0;
                if (!ParseSeconds(timeText, 1e6, t, &why))
                    return fail("--keys time " + Quoted(timeText) + ": " + why);
                auto code = ParseKeyName(item.substr(colon + 1));
                if (!code) return fail("--keys: unknown key " + Quoted(item.substr(colon + 1)));
                // Kept in nanoseconds, not in retraces: 12.5 becomes 12500000000.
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
                return fail("--frame-range is FIRST:LAST, not " + Quoted(v));
            std::string first = v.substr(0, colon), last = v.substr(colon + 1);
            // An empty side leaves its field at the default from Options, so "100:" sets the first
            // frame only, and a lone ":" sets neither.
            if (!first.empty() && !ParseWhole(first, INT64_MAX, o.firstFrame, &why))
                return bad(v, "FIRST " + Quoted(first) + " is " + why);
            if (!last.empty() && !ParseWhole(last, INT64_MAX, o.lastFrame, &why))
                return bad(v, "LAST " + Quoted(last) + " is " + why);
            // Both ends belong to the range, so "7:7" is one retrace and only a smaller LAST is
            // refused.
            if (o.lastFrame < o.firstFrame) return fail("--frame-range: LAST is before FIRST");
            // Never empty here, since it holds at least the colon. The check after the loop uses
            // that to tell whether the option was given.
            o.frameRangeText = v;
        } else if (arg == "--trace") {
            if (!need(v) || v.empty()) return fail("--trace needs a file");
            o.tracePath = v;
        } else if (arg == "--record") {
            if (!need(v) || v.empty()) return fail("--record needs a file");
            o.recordPath = v;
        } else if (arg == "--overwrite") {
            o.overwrite = true;
        } else if (arg == "--record-quality") {
            if (!need(v)) return fail("--record-quality needs " + kQualityList);
            if (!host::FindX264Settings(v))
                return fail("--record-quality is " + kQualityList + ", not " + Quoted(v));
            o.record.quality = v;
            o.recordQualityGiven = true;
        } else if (arg == "--record-size") {
            const std::string example = SizeText(host::kRecordWidth, host::kRecordHeight);
            if (!need(v)) return fail("--record-size needs WIDTHxHEIGHT, e.g. " + example);
            if (!ParseSize(v, o.record.width, o.record.height))
                return bad(v, "not WIDTHxHEIGHT in digits, e.g. " + example);
            // ParseSize has set the upper bound and the form; only the lower bound is left to test
            // here.
            if (o.record.width < host::kRecordMinWidth || o.record.height < host::kRecordMinHeight)
                return fail("--record-size: the smallest video is " +
                            SizeText(host::kRecordMinWidth, host::kRecordMinHeight) + ", not " +
                            Quoted(v));
            // Noted apart from the size itself, because typing the default size would otherwise
            // look the same as leaving the option out.
            o.recordSizeGiven = true;
        } else if (arg == "--renderer") {
            if (!need(v)) return fail("--renderer needs " + kRendererList);
            auto renderer = host::ParseRendererChoice(v);
            if (!renderer) return fail("--renderer is " + kRendererList + ", not " + Quoted(v));
            o.renderer = *renderer;
        } else if (arg == "--scale") {
            if (!need(v)) return fail("--scale needs " + kScaleList);
            auto scale = host::ParseScaleMode(v);
            if (!scale) return fail("--scale is " + kScaleList + ", not " + Quoted(v));
            o.scale = *scale;
        } else if (arg == "--fullscreen") {
            o.fullscreen = true;
        } else if (arg == "--window-size") {
            if (!need(v)) return fail("--window-size needs WIDTHxHEIGHT, at least 320x240");
            // The size tests come after ParseSize in the same condition, so they only judge
            // numbers that were read from this value.
            if (!ParseSize(v, o.windowWidth, o.windowHeight) || o.windowWidth < 320 ||
                o.windowHeight < 240)
                return bad(v, "not WIDTHxHEIGHT in digits, at least 320x240");
        } else if (arg == "--start") {
            if (!need(v) || v.empty())
                return fail("--start needs a time (95.5, 1:35.5), a retrace (r6650) or a part");
            // What is written like a number or a retrace is one, right or wrong; anything else
            // names a part, looked up in the container when the show is read.
            if (auto r = ParseShowTime(v, &why)) {
                // An empty name marks the point as a retrace. The other form always has a name,
                // since an empty value was refused above.
                o.start = ShowPoint{*r, {}};
            } else if (LooksLikeATime(v)) {
                // `why` still holds the reason from ParseShowTime: "1:60" is told that its seconds
                // are 60 or more, and not that no such part exists.
                return bad(v, why);
            } else {
                // "FAHNE.EXE" arrives here: it is no time, and the letter after its point makes it
                // a name. A name that begins with r fails as a retrace first and gets here the
                // same way.
                o.start = ShowPoint{0, v};
            }
            o.startText = v;
        } else if (arg == "--duration") {
            std::optional<std::int64_t> n;
            if (!need(v))
                return fail(
                    "--duration wants seconds (10), minutes and seconds (1:30) or retraces (r700), "
                    "more than 0");
            if (!(n = ParseShowLength(v, &why))) return bad(v, why);
            o.duration = n;
            o.durationText = v;
        } else if (arg == "--part-timeout") {
            if (!need(v)) return fail("--part-timeout needs seconds");
            double t = 0;
            // One message covers a bad form and both limits, so the reason in `why` is not shown.
            // The lower limit is tested here because ParseSeconds knows only an upper one.
            if (!ParseSeconds(v, 86400, t, &why) || t < 0.1)
                return bad(v,
                           "not seconds from 0.1 to 86400 (digits and at most one point: no "
                           "sign, spaces, exponent or 0x)");
            o.partTimeoutSeconds = t;
        } else if (arg.empty() || arg[0] != '-') {
            // An empty argument also comes this way and leaves the path empty, as if no container
            // had been named.
            if (!o.containerPath.empty())
                return fail("one container at a time: '" + o.containerPath + "', then '" + arg +
                            "'");
            o.containerPath = arg;
        } else {
            return fail("unknown option " + Quoted(arg) + " (see --help)");
        }
        // `arg` has lost any "=value" by now, so "--pace fast" and "--pace=fast" count as the same
        // option. The second value has already been stored at this point, but the failure discards
        // the whole result.
        if (needed && !kAddUp.count(arg) && !given.insert(arg).second)
            return fail(arg + " given twice (only --only and --keys may be given more than once)");
    }
    // Keys may be typed in any order and spread over several --keys options. The sort is stable,
    // so keys set for the same moment are pressed in the order they were typed.
    std::stable_sort(o.keys.begin(), o.keys.end(), [](const ScriptedKey& a, const ScriptedKey& b) {
        return a.atNanos < b.atNanos;
    });
    // Counted after the loop because the limit is on the sum of all --keys lists.
    if (o.keys.size() > 256) return fail("--keys: at most 256 keys");
    // These pairings wait until every argument is read, so --frames-replace may stand before or
    // after --frames.
    if (o.framesReplace && o.framesDir.empty()) return fail("--frames-replace goes with --frames");
    if (!o.frameRangeText.empty() && o.framesDir.empty())
        return fail("--frame-range goes with --frames");
    if (o.overwrite && o.recordPath.empty()) return fail("--overwrite goes with --record");
    // Only options that take a value can be found in `given`. --overwrite, --frames-replace and
    // --frame-range need no entry: the checks above let them through only with --record or
    // --frames, which are refused here.
    if (o.list) {
        // --list plays nothing: what would shape or keep a run has nothing to act on.
        for (const char* option : {"--frames", "--record", "--trace", "--start", "--duration",
                                   "--record-size", "--record-quality", "--window-size"})
            if (given.count(option))
                return fail(std::string("--list plays nothing: ") + option +
                            " does not go with it");
        // Switches are not recorded in `given`, so these two are recognised by the fields they
        // set. --headless is let through, as it opens no window.
        if (o.display == Display::Window || o.fullscreen)
            return fail("--list plays nothing: it opens no window");
    }
    if (!o.framesDir.empty() || !o.recordPath.empty()) {
        if (o.display == Display::Window)
            return fail("--frames and --record capture in virtual time: use them without --window");
        // Capturing settles the display here, so the caller does not have to derive it from the
        // paths. An explicit --window was refused just above and is not silently overruled.
        o.display = Display::Headless;
    }
    return o;
}

// Both macros have to be string literals, because they are joined to their neighbours at compile
// time. The commit macro has to be defined even for a build that has no commit: it is then an
// empty literal, and the part in brackets is left out.
std::string VersionText() {
    std::string text = "Zorven " ZORVEN_VERSION;
    if (*ZORVEN_COMMIT != '\0') text += " (commit " ZORVEN_COMMIT ")";
    return text + "\n";
}

}  // namespace launcher
