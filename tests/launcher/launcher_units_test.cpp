// The launcher's start-up checks and command line, case by case.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "host/record_settings.h"
#include "host/renderer_choice.h"
#include "host/scaler.h"
#include "launcher/checks.h"
#include "launcher/options.h"

namespace {

// Release numbers have to be compared as numbers, part by part. 3.18.140 fails on its second part,
// however large the third is, while 3.19.0 and 4.0 pass. 10.2 is there because a comparison as
// text would put it before 3.19. A release that holds no number, such as the empty one or "linux",
// counts as not recent enough.
TEST(StartupChecks, KernelRelease) {
    struct Case {
        const char* release;
        bool enough;
    };
    for (const Case& c : {Case{"6.1.0-27-amd64", true}, Case{"3.19.0", true}, Case{"4.0", true},
                          Case{"3.18.140", false}, Case{"2.6.32-754.el6", false}, Case{"", false},
                          Case{"linux", false}, Case{"10.2", true}})
        EXPECT_EQ(launcher::KernelRecentEnough(c.release), c.enough) << c.release;
}

TEST(StartupChecks, Processor) {
    // Both flags have to be set: one alone is refused just as none is.
    EXPECT_TRUE(launcher::CpuSufficient({true, true}));
    EXPECT_FALSE(launcher::CpuSufficient({true, false}));
    EXPECT_FALSE(launcher::CpuSufficient({false, false}));
    // ThisCpu() describes the machine running the test, so this line's outcome depends on that
    // machine and not on the fixed inputs above.
    EXPECT_TRUE(launcher::CpuSufficient(launcher::ThisCpu()));  // this machine runs the show
}

TEST(StartupChecks, MessagesAreTheShowsOwn) {
    // The carriage returns and line feeds are part of what is compared, so a change to the line
    // ends alone fails here.
    EXPECT_EQ(launcher::kVersionMessage, "\r\nThis DOS Version is out of date!\r\n");
    EXPECT_EQ(launcher::kCpuMessage, "\r\nThis program requires 80386+ CPU.\r\n");
    // The hex escape is a backtick where an apostrophe would be expected. It ends at the t, which
    // is no hex digit, so the letter stays part of the text.
    EXPECT_EQ(show::kClosingLine, "morbid, isn\x60t it?\r\n");
}

// A code holds the key's scan code in the high byte and its ASCII character in the low one. "a" is
// 0x1E61 and "A" is 0x1E41: the same key 0x1E, with another character. Keys without a character,
// such as F10 (0x4400) and Up (0x4800), have a low byte of 0. A hexadecimal code must fit 16 bits,
// so 0x2C7A is taken as it stands and 0x10000 is refused, as are signs and spaces within or after
// the digits.
TEST(Options, KeyNames) {
    struct Case {
        const char* name;
        int code;  // -1: refused
    };
    for (const Case& c :
         {Case{"Enter", 0x1C0D},  Case{"esc", 0x011B},    Case{"Space", 0x3920},
          Case{"a", 0x1E61},      Case{"A", 0x1E41},      Case{"1", 0x0231},
          Case{"F10", 0x4400},    Case{"0x2C7A", 0x2C7A}, Case{"Up", 0x4800},
          Case{"ab", -1},         Case{"0x10000", -1},    Case{"", -1},
          Case{"Escape", 0x011B}, Case{"`", 0x2960},      Case{"!", 0x0021},  // no key: ASCII alone
          Case{"\\", 0x005C},     Case{"Home", -1},       Case{"F11", -1},
          Case{"0x 1C", -1},      Case{"0x+1C", -1},      Case{"0x1C0D ", -1}}) {
        // ParseKeyName gives an optional. A wrongly refused name turns into 0 in the comparison
        // below, which no row expects, so it fails with the name printed and the loop goes on.
        auto code = launcher::ParseKeyName(c.name);
        if (c.code < 0)
            EXPECT_FALSE(code) << c.name;
        else
            EXPECT_EQ(code.value_or(0), c.code) << c.name;
    }
}

TEST(Options, ParsedValues) {
    // Values are given both as a word of their own (--pace fast) and after an equals sign
    // (--memory=300), so both forms are covered. The first element stands for the program's name
    // and is not read as an option.
    const char* argv[] = {"ZORVEN.EXE",    "--pace", "fast",          "--memory=300", "--only",
                          "a.exe,B.EXE",   "--keys", "2.5:x,1:Enter", "--frames",     "out",
                          "--frame-range", "10:",    "--trace",       "t.txt"};
    std::string error;
    // ParseOptions takes char**, as main has it, hence the cast. The pointers lead to string
    // literals, so this works only while the parser leaves the characters of its arguments
    // unchanged.
    auto o =
        launcher::ParseOptions(static_cast<int>(std::size(argv)), const_cast<char**>(argv), &error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->fastPace);
    // --memory counts in KiB and the option is stored in bytes: 300 becomes 307,200.
    EXPECT_EQ(o->memoryBytes, 300u * 1024);
    // The list is split at the comma, in the order given, and each name keeps its letter case.
    EXPECT_EQ(o->only, (std::vector<std::string>{"a.exe", "B.EXE"}));
    ASSERT_EQ(o->keys.size(), 2u);  // sorted by time
    // The arguments name 2.5:x before 1:Enter, so finding Enter first shows the sorting. Times are
    // stored in nanoseconds: 1 s is 1,000,000,000.
    EXPECT_EQ(o->keys[0].atNanos, 1'000'000'000);
    EXPECT_EQ(o->keys[0].code, 0x1C0D);
    EXPECT_EQ(o->keys[1].atNanos, 2'500'000'000);
    EXPECT_EQ(o->firstFrame, 10);
    // "10:" leaves the last frame out, which means no end: the largest 64-bit value stands for it.
    EXPECT_EQ(o->lastFrame, INT64_MAX);
    EXPECT_EQ(o->display, launcher::Display::Headless);  // capture runs in virtual time
    EXPECT_EQ(o->tracePath, "t.txt");
}

// A word that is no option names the container to play (a desktop's "open with"); one only.
TEST(Options, VersionAndTheContainerNamed) {
    // The vector is taken by value so that the program's name can be put in front. That copy lives
    // until the lambda returns, which keeps the array behind args.data() valid during the call.
    auto parse = [](std::vector<const char*> args, std::string* error) {
        args.insert(args.begin(), "zorven");
        return launcher::ParseOptions(static_cast<int>(args.size()),
                                      const_cast<char**>(args.data()), error);
    };
    std::string error;
    auto o = parse({"--version"}, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->version);
    // Without a word that is no option the path stays empty, which is how a caller can tell that
    // no container was named.
    EXPECT_TRUE(o->containerPath.empty());
    // --headless takes no value, so the path after it is a word of its own. r5 belongs to
    // --duration and must not be counted as a second container, which would be refused.
    o = parse({"--headless", "/media/show/zorven.exe", "--duration", "r5"}, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->containerPath, "/media/show/zorven.exe");
    EXPECT_EQ(o->duration, 5);
    EXPECT_FALSE(parse({"a/ZORVEN.EXE", "b/ZORVEN.EXE"}, &error));
    // The message has to name both paths in the order they were given.
    EXPECT_NE(error.find("'a/ZORVEN.EXE', then 'b/ZORVEN.EXE'"), std::string::npos) << error;
    EXPECT_FALSE(parse({"-x"}, &error));  // a dash still marks an option
    EXPECT_NE(error.find("unknown option '-x'"), std::string::npos) << error;
}

TEST(Options, ShowTimesAndLengths) {
    struct Case {
        const char* text;
        std::int64_t start;   // -1: refused
        std::int64_t length;  // -1: refused
    };
    // 70 retraces a second: 95.5 s is retrace 6685 (the one on screen then); 1.5 s lasts 105.
    for (const Case& c : {Case{"95.5", 6685, 6685},
                          Case{"1:35.5", 6685, 6685},
                          Case{"r6650", 6650, 6650},
                          Case{"0", 0, -1},
                          Case{"r0", 0, -1},
                          Case{"1.5", 105, 105},
                          Case{"0.001", 0, 1},
                          Case{"2:00", 8400, 8400},
                          Case{"1:60", -1, -1},
                          Case{":30", -1, -1},
                          Case{"-3", -1, -1},
                          Case{"r", -1, -1},
                          Case{"x", -1, -1},
                          Case{"1e3", -1, -1},
                          Case{".5", 35, 35},
                          Case{"R70", 70, 70},
                          Case{"+5", -1, -1},
                          Case{" 5", -1, -1},
                          Case{"5 ", -1, -1},
                          Case{"0x10", -1, -1},
                          Case{"nan", -1, -1},
                          Case{"inf", -1, -1},
                          Case{"r-1", -1, -1},
                          Case{"r+1", -1, -1},
                          Case{"r 5", -1, -1},
                          Case{"1:+5", -1, -1},
                          Case{"+1:05", -1, -1},
                          Case{"1.2.3", -1, -1},
                          Case{"r1099511627776", 1099511627776, 1099511627776},
                          Case{"r99999999999999", -1, -1},
                          Case{"99999999999999999999", -1, -1}}) {
        // A refusal is turned into -1, the same mark the table uses, so one comparison covers both
        // accepted and refused texts.
        auto start = launcher::ParseShowTime(c.text);
        auto length = launcher::ParseShowLength(c.text);
        EXPECT_EQ(start.value_or(-1), c.start) << c.text;
        EXPECT_EQ(length.value_or(-1), c.length) << c.text;
    }
}

TEST(Options, WindowRecordAndTimeline) {
    const char* argv[] = {"ZORVEN.EXE",
                          "--scale",
                          "pixel-perfect",
                          "--renderer=software",
                          "--window-size",
                          "1280x960",
                          "--fullscreen",
                          "--start",
                          "FAHNE.EXE",
                          "--duration",
                          "r100",
                          "--part-timeout",
                          "2.5"};
    std::string error;
    auto o =
        launcher::ParseOptions(static_cast<int>(std::size(argv)), const_cast<char**>(argv), &error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->scale, host::ScaleMode::PixelPerfect);
    EXPECT_EQ(o->renderer, host::RendererChoice::Software);
    EXPECT_EQ(o->windowWidth, 1280);
    EXPECT_EQ(o->windowHeight, 960);
    EXPECT_TRUE(o->fullscreen);
    // This must stop the test when it fails, because the next line looks inside the optional.
    ASSERT_TRUE(o->start);
    // --start takes a time or the name of an entry. FAHNE.EXE is no time, so it is kept as a name,
    // in the letter case given.
    EXPECT_EQ(o->start->entry, "FAHNE.EXE");
    EXPECT_EQ(o->duration.value_or(0), 100);
    EXPECT_DOUBLE_EQ(o->partTimeoutSeconds, 2.5);
    // No --record option is among the arguments, so these three values are the defaults. 1600 / 5
    // and 1200 / 6 give the 320x200 picture.
    EXPECT_EQ(o->record.width, 1600);  // the exact 4:3 default: 5 x 6 device pixels a pixel
    EXPECT_EQ(o->record.height, 1200);
    EXPECT_EQ(o->record.quality, "high");

    // Each row has one option with one bad value, so nothing else in it can cause the refusal. The
    // loop variable is a copy, because the program's name is inserted into it and the elements of
    // the list are const.
    for (std::vector<const char*> bad : {std::vector<const char*>{"--scale", "blur"},
                                         {"--record-size", "319x240"},
                                         {"--record-size", "1600"},
                                         {"--record-quality", "ultra"},
                                         {"--renderer", "vulkan"},
                                         {"--window-size", "100x100"},
                                         {"--duration", "0"},
                                         {"--start", "1:99"},
                                         {"--part-timeout", "0"}}) {
        bad.insert(bad.begin(), "ZORVEN.EXE");
        // Just the refusal is checked here, not its wording. After the insertion bad[1] is the
        // option and bad[2] its value, which the failure message prints.
        EXPECT_FALSE(launcher::ParseOptions(static_cast<int>(bad.size()),
                                            const_cast<char**>(bad.data()), &error))
            << bad[1] << " " << bad[2];
    }
}

// Declared ahead because a test above the definition already uses it.
std::optional<launcher::Options> Parse(std::vector<std::string> args);

// The reason ParseOptions gives for `args`, or "" when it takes them.
std::string Refusal(std::vector<std::string> args) {
    args.insert(args.begin(), "ZORVEN.EXE");
    std::vector<char*> argv;
    // The pointers are taken after the program's name went in, since the insertion moves the
    // strings and would leave earlier pointers dangling. For the same reason args must not change
    // again before ParseOptions returns.
    for (std::string& a : args) argv.push_back(a.data());
    std::string error;
    // The condition runs first, so error is already filled when it is returned. The callers tell a
    // refusal from an acceptance by this text alone, so a refusal has to give a reason.
    return launcher::ParseOptions(static_cast<int>(argv.size()), argv.data(), &error) ? "" : error;
}

TEST(Options, BadValuesAreRefusedSayingWhatIsWrongWithThem) {
    struct Case {
        std::vector<std::string> args;
        // A piece that the reason must contain, not the whole of it; the empty string means that
        // the arguments must be accepted.
        const char* says;
    };
    const char* notATime = "not a time: seconds (95.5), minutes and seconds (1:35.5) or a retrace";
    const std::string noRetrace = "a retrace is r and its number (r6650): the number is ";
    for (const Case& c : std::vector<Case>{
             {{"--start", "1e3"}, notATime},
             {{"--start", "1e30"}, notATime},
             {{"--start", "nan"}, notATime},
             {{"--start", "-inf"}, notATime},
             {{"--start", " 5"}, notATime},
             {{"--start", "+5"}, notATime},
             {{"--duration", "0x10"}, notATime},
             {{"--start", "r-1"}, "'r-1': a retrace is r and its number"},
             {{"--start", "r 5"}, "'r 5': a retrace is r and its number"},
             {{"--start", "r99999999999999"}, "'r99999999999999': a retrace is r and its number"},
             {{"--start", "1:75"}, "'1:75': the seconds after ':' are 60 or more"},
             {{"--start", "1:"}, "'1:': the seconds after ':' are missing"},
             {{"--duration", "r0"}, "'r0': a length must be more than 0"},
             {{"--part-timeout", "0x10"}, "--part-timeout '0x10': not seconds from 0.1 to 86400"},
             {{"--part-timeout", "+5"}, "--part-timeout '+5': not seconds"},
             {{"--part-timeout", "1e1"}, "--part-timeout '1e1': not seconds"},
             {{"--part-timeout", "0.05"}, "--part-timeout '0.05': not seconds from 0.1"},
             {{"--memory", "0x10"}, "--memory '0x10': not a size in KiB from 0 to 4194304"},
             {{"--memory", " 64"}, "--memory ' 64': not a size in KiB"},
             {{"--memory", "4194305"}, "--memory '4194305': not a size in KiB"},
             {{"--record-size", "+640x480"}, "--record-size '+640x480': not WIDTHxHEIGHT"},
             {{"--record-size", "0x280x480"}, "--record-size '0x280x480': not WIDTHxHEIGHT"},
             {{"--window-size", "640x 480"}, "--window-size '640x 480': not WIDTHxHEIGHT"},
             {{"--frames", "f", "--frame-range", "99999999999999999999:"},
              "FIRST '99999999999999999999' is larger than 9223372036854775807"},
             {{"--frames", "f", "--frame-range", ":0x10"}, "LAST '0x10' is not a whole number"},
             {{"--frames", "f", "--frame-range", "+5:"}, "FIRST '+5' is not a whole number"},
             {{"--keys", ""}, "--keys needs T:KEY[,T:KEY...], not an empty list"},
             {{"--keys=1:a,"}, "--keys '1:a,': an empty entry"},
             {{"--keys", ",1:a"}, "--keys ',1:a': an empty entry"},
             {{"--keys", "1:a,,2:b"}, "an empty entry"},
             {{"--keys", "0x10:a"}, "--keys time '0x10': not a number of seconds"},
             {{"--keys", "1e1:a"}, "--keys time '1e1': not a number of seconds"},
             // Names, looked up in the container later.
             {{"--start", "\x1B[2J"}, ""},
             {{"--start", "1E3.EXE"}, ""},
             {{"--start", "3DENG5.EXE"}, ""},
             // Options that only make sense with another one.
             {{"--overwrite"}, "--overwrite goes with --record"},
             {{"--frame-range", "1:2"}, "--frame-range goes with --frames"},
             {{"--headless", "--window"}, "--headless and --window exclude each other"},
             {{"--list", "--record", "v.mp4"},
              "--list plays nothing: --record does not go with it"},
             {{"--start", "5", "--list"}, "--list plays nothing: --start does not go with it"},
             {{"--list", "--window"}, "--list plays nothing: it opens no window"},
         }) {
        // Adds the arguments to a failure in either branch below, since the reason alone may not
        // tell which row it came from.
        SCOPED_TRACE(testing::PrintToString(c.args));
        const std::string error = Refusal(c.args);
        // The empty case needs its own comparison: find("") succeeds in any text, so an unexpected
        // refusal would otherwise pass as an acceptance.
        if (*c.says == '\0')
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// Repeating an option is refused even when both values are the same, as with --memory 64. The row
// for --frame-range also gives --frames, without which that option is refused for another reason.
TEST(Options, OptionsGivenTwiceAreRefusedButListsAddUp) {
    for (std::vector<std::string> twice : std::vector<std::vector<std::string>>{
             {"--record", "a.mp4", "--record=b.mp4"},
             {"--frames", "a", "--frames", "a"},
             {"--start", "1", "--start", "2"},
             {"--duration", "1", "--duration", "2"},
             {"--trace", "a", "--trace", "b"},
             {"--record-size", "640x480", "--record-size", "640x480"},
             {"--record-quality", "best", "--record-quality", "fast"},
             {"--window-size", "640x480", "--window-size", "800x600"},
             {"--memory", "64", "--memory", "64"},
             {"--part-timeout", "1", "--part-timeout", "2"},
             {"--pace", "fast", "--pace", "retrace"},
             {"--scale", "sharp", "--scale", "nearest"},
             {"--renderer", "gpu", "--renderer", "software"},
             {"--frame-range", "1:", "--frame-range", ":5", "--frames", "f"}}) {
        SCOPED_TRACE(testing::PrintToString(twice));
        // The whole message is compared, and its first word comes from twice[0]. Each row must
        // therefore begin with the repeated option in its bare form; the form with an equals sign,
        // as in --record=b.mp4, can only come later.
        EXPECT_EQ(Refusal(twice),
                  twice[0] + " given twice (only --only and --keys may be given more than once)");
    }
    // The two kinds of list add up differently: names from a later --only go to the end, while
    // keys from both --keys are put in order of time together.
    auto o = Parse({"--only", "A.EXE,B.EXE", "--keys", "2:b", "--only=C.EXE", "--keys", "1:a"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->only, (std::vector<std::string>{"A.EXE", "B.EXE", "C.EXE"}));
    ASSERT_EQ(o->keys.size(), 2u);
    EXPECT_EQ(o->keys[0].code, 0x1E61);  // a, at 1 s, comes first
    EXPECT_EQ(o->keys[1].code, 0x3062);
}

// ---- The host's tables, as the command line, --help and the README give them ----

std::optional<launcher::Options> Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "ZORVEN.EXE");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    std::string error;
    auto o = launcher::ParseOptions(static_cast<int>(argv.size()), argv.data(), &error);
    // An ASSERT would not compile in a function that returns a value. The failure is recorded here
    // and the empty optional goes back, so callers test it before they look inside but need not
    // report it again.
    EXPECT_TRUE(o) << error;
    return o;
}

// The text with every run of white space made one space: a phrase is found wherever the help
// wraps it.
std::string OneLine(std::string_view text) {
    std::string out;
    for (char c : text) {
        // isspace is undefined for negative values other than EOF, which a plain char outside
        // ASCII can be; the cast keeps it in range.
        if (!std::isspace(static_cast<unsigned char>(c))) {
            out += c;
        } else if (!out.empty() && out.back() != ' ') {
            // Reached for the first white space after a word only. Leading white space is dropped,
            // and a run at the end leaves one space: "a\n  b\n" becomes "a b ".
            out += ' ';
        }
    }
    return out;
}

// The README's line that holds `start`: a row of its options table.
std::string ReadmeLine(std::string_view start) {
    // This file is tests/launcher/ in the source tree; the README is at its root.
    const auto readme =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "README.md";
    // The path is built from __FILE__, so the source tree has to be present when the test runs. If
    // the compiler was given a relative path, it is resolved against the directory the test is
    // started in.
    std::ifstream in(readme);
    EXPECT_TRUE(in) << readme;
    std::string line;
    // The first line that holds the text wins, so callers pass enough of a row's beginning to tell
    // it from other mentions of the option.
    while (std::getline(in, line))
        if (line.find(start) != std::string::npos) return line;
    // FAIL() cannot be used in a function that returns a string. The empty line returned next
    // makes the callers' searches fail as well, instead of leaving them without a value.
    ADD_FAILURE() << "no line with " << start << " in " << readme;
    return "";
}

// `list` with `item` after `separator`, or `item` alone when the list is empty.
void Append(std::string& list, const char* separator, const std::string& item) {
    if (!list.empty()) list += separator;
    list += item;
}

// A name as the README writes it: `name`.
std::string Code(std::string_view name) {
    // The parentheses matter: with braces this would be a list of two characters, the one with
    // code 1 and the backtick.
    std::string text(1, '`');
    text.append(name);
    text += '`';
    return text;
}

bool Has(const std::string& text, const std::string& phrase) {
    return text.find(phrase) != std::string::npos;
}

// The table host::kScalers drives the whole test. A scaler added, renamed or moved there fails
// here until the parser, the help and the README agree, in the table's order.
TEST(Options, EveryScalerIsParsedAndDescribed) {
    const std::string help = OneLine(launcher::kHelpText);
    // Options as they are before any argument is read, used to find which entry must be marked as
    // the default.
    const launcher::Options defaults;
    std::string names, readmeNames, described;
    for (const host::ScalerEntry& s : host::kScalers) {
        const std::string name(s.name);
        auto o = Parse({"--scale", name});
        if (o) {
            EXPECT_EQ(o->scale, s.mode) << name;
        }
        Append(names, "|", name);
        // The README's options are a Markdown table, where a bare bar would end the cell, so the
        // names there are joined by a backslash and a bar.
        Append(readmeNames, "\\|", name);
        // Builds "name: help; name: help", with " (default)" after the name of the default one. As
        // a single phrase it also proves the order and that nothing stands between the entries.
        Append(described, "; ",
               name + (s.mode == defaults.scale ? " (default)" : "") + ": " + std::string(s.help));
    }
    // --help: the names, then what each does, then the next option.
    EXPECT_TRUE(Has(help, "--scale " + names + " " + described + " --"))
        << "--scale " << names << " " << described;
    const std::string row = ReadmeLine("`--scale " + readmeNames + "`");
    // The row's first cell has the joined names inside one pair of backticks, so a name in
    // backticks of its own must come from the description beside it.
    for (const host::ScalerEntry& s : host::kScalers) EXPECT_TRUE(Has(row, Code(s.name))) << s.name;
}

TEST(Options, EveryRendererIsParsedAndNamed) {
    const std::string help = OneLine(launcher::kHelpText);
    std::string names, readmeNames;
    for (const host::RendererName& r : host::kRendererNames) {
        const std::string name(r.name);
        // Uses the form with an equals sign, where the scaler test gives the value as a separate
        // word.
        auto o = Parse({"--renderer=" + name});
        if (o) {
            EXPECT_EQ(o->renderer, r.choice) << name;
        }
        Append(names, "|", name);
        Append(readmeNames, "\\|", name);
    }
    // The space after the last name makes sure the list in the help ends there and holds no
    // further name.
    EXPECT_TRUE(Has(help, "--renderer " + names + " ")) << names;
    // The first entry of the table has to be the default, so reordering the table changes what
    // this test demands of Options and of the help.
    EXPECT_EQ(launcher::Options().renderer, host::kRendererNames[0].choice);
    std::string byDefault = "(";
    byDefault.append(host::kRendererNames[0].name).append(", the default)");
    EXPECT_TRUE(Has(help, byDefault)) << byDefault;
    const std::string row = ReadmeLine("`--renderer " + readmeNames + "`");
    for (const host::RendererName& r : host::kRendererNames)
        EXPECT_TRUE(Has(row, Code(r.name))) << r.name;
}

TEST(Options, RecordSizesAndQualitiesAreTheRecordersOwn) {
    const std::string help = OneLine(launcher::kHelpText);
    auto size = [](int w, int h) { return std::to_string(w) + "x" + std::to_string(h); };
    const std::string byDefault = size(host::kRecordWidth, host::kRecordHeight);
    // Limits and default are put together from the recorder's constants, so changing one of them
    // fails here until the help and the README say the same.
    const std::string range = "from " + size(host::kRecordMinWidth, host::kRecordMinHeight) +
                              " to " + size(host::kRecordMaxWidth, host::kRecordMaxHeight);
    const std::string sizeRow = ReadmeLine("`--record-size WxH`");
    for (const std::string& phrase : {"default " + byDefault, range}) {
        EXPECT_TRUE(Has(help, phrase)) << phrase;
        EXPECT_TRUE(Has(sizeRow, phrase)) << phrase;
    }
    // The smallest size is taken, one less is refused.
    auto o = Parse({"--record-size", size(host::kRecordMinWidth, host::kRecordMinHeight)});
    if (o) {
        EXPECT_EQ(o->record.width, host::kRecordMinWidth);
    }
    std::string error;
    // The width stays at its minimum and the height alone is one too small, so the refusal must
    // come from the height.
    const std::string tooSmall = size(host::kRecordMinWidth, host::kRecordMinHeight - 1);
    const char* argv[] = {"ZORVEN.EXE", "--record-size", tooSmall.c_str()};
    // Called directly, because Parse would record the expected refusal as a failure.
    EXPECT_FALSE(launcher::ParseOptions(3, const_cast<char**>(argv), &error));

    const std::string qualityRow = ReadmeLine("`--record-quality Q`");
    const launcher::Options defaults;
    const std::string& defaultQuality = defaults.record.quality;
    // The parenthesis is left open because more may follow the word, as in the README's "(default,
    // ...".
    EXPECT_TRUE(Has(help, defaultQuality + " (default"));
    EXPECT_TRUE(Has(qualityRow, Code(defaultQuality) + " (default"));
    for (const host::X264Settings& q : host::kX264Settings) {
        SCOPED_TRACE(q.quality);
        o = Parse({"--record-quality", q.quality});
        if (o) {
            EXPECT_EQ(o->record.quality, q.quality);
        }
        const std::string crf = std::to_string(q.crf);
        EXPECT_TRUE(Has(help, std::string(q.quality) + ": crf " + crf + " preset " + q.preset));
        // The README: "`best` (medium crf 10)", "`high` (default, ...: libx264 veryfast crf 14)".
        const std::size_t at = qualityRow.find(Code(q.quality) + " (");
        // It has to stop the test here: substr throws when it starts at npos.
        ASSERT_NE(at, std::string::npos);
        // Cuts out this quality's own remark, up to its closing parenthesis, so that another
        // quality's preset and crf in the same row cannot satisfy the check. For best it is
        // "`best` (medium crf 10".
        const std::string said = qualityRow.substr(at, qualityRow.find(')', at) - at);
        // The README puts the preset before the crf and the help puts it after, so the two phrases
        // are built separately.
        EXPECT_TRUE(Has(said, std::string(q.preset) + " crf " + crf)) << said;
    }
}

}  // namespace
