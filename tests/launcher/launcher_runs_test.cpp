// Whole runs of the launcher on small containers made here, headless, in virtual time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "container/container.h"
#include "launcher/part_image.h"
#include "tests/support/dump_reader.h"
#include "tests/support/show_run.h"
#include "tests/support/trace.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

using Result = testsupport::ShowResult;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The trace's lines; every line must be whole.
std::vector<testsupport::TraceLine> Rows(const std::string& trace) {
    std::vector<std::string> malformed;
    std::vector<testsupport::TraceLine> rows = testsupport::ParseTrace(trace, &malformed);
    EXPECT_TRUE(malformed.empty()) << malformed.front();
    return rows;
}

// "PROGRAM ARGS" of every line with this event.
std::vector<std::string> Events(const std::string& trace, const std::string& event) {
    std::vector<std::string> found;
    for (const auto& r : Rows(trace))
        if (r.event == event) found.push_back(r.program + (r.args.empty() ? "" : " " + r.args));
    return found;
}

// How each part ended: "PROGRAM exit CODE" or "PROGRAM signal N".
std::vector<std::string> Endings(const std::string& trace) {
    std::vector<std::string> found;
    for (const auto& r : Rows(trace))
        if (r.event == "exit" || r.event == "signal")
            found.push_back(r.program + " " + r.event + " " + r.args);
    return found;
}

constexpr char kClosing[] = "morbid, isn`t it?\r\n";

class LauncherRun : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("zorven-launcher-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        launcher_ = ReadFile(LAUNCHER_PATH);
        part_ = ReadFile(FIXTURE_PART_PATH);
        ASSERT_FALSE(launcher_.empty());
        ASSERT_FALSE(part_.empty());
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The container: launcher, one data entry, the fixture part under several names, an
    // executable without the marker, then the playlist.
    enum : std::uint8_t {
        kData = 1,
        kExit3,
        kCrash,
        kKeys,
        kDraw,
        kHog,
        kUnmarked,
        kTrap,
        kHang,
        kMess,
        kSpin,
        kPlaylist
    };
    void Pack(const Bytes& playlist, const std::string& fileName = "ZORVEN.EXE") {
        std::vector<container::NamedEntry> entries = {
            {"KELPRUN.EXE", launcher_}, {"DATA.BIN", Bytes(100, 7)},
            {"EXIT3.EXE", part_},       {"CRASH.EXE", part_},
            {"KEYS.EXE", part_},        {"DRAW.EXE", part_},
            {"HOG.EXE", part_},         {"UNMARKED.EXE", ReadFile(FIXTURE_UNMARKED_PATH)},
            {"TRAP.EXE", part_},        {"HANG.EXE", part_},
            {"MESS.EXE", part_},        {"SPIN.EXE", part_},
            {"ZORVEN_Q.RUN", playlist}};
        std::string why;
        auto bytes = container::Assemble(entries, &why);
        ASSERT_TRUE(bytes) << why;
        WriteFile(dir_ / fileName, *bytes);
        fs::permissions(dir_ / fileName, fs::perms::owner_all);
    }
    Result Show(std::vector<std::string> args) {
        args.insert(args.begin(), "--headless");
        return testsupport::Run(dir_, (dir_ / "ZORVEN.EXE").string(), args);
    }

    fs::path dir_;
    Bytes launcher_, part_;
};

TEST_F(LauncherRun, WalksThePlaylistSkippingWhatIsNotAPart) {
    Pack({kExit3, kCrash, kData, kUnmarked, 200, kPlaylist, kKeys, kKeys, 0, kExit3});
    Result r = Show({"--trace", "trace.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Each part runs in the container's folder; keys left by a part never reach the next one;
    // the closing line comes last, and nothing after the playlist's 0 runs.
    EXPECT_EQ(r.out, "cwd " + fs::canonical(dir_).string() +
                         "\nkey waiting: no\nkey waiting: no\n" + kClosing);
    auto err = Lines(r.err);
    ASSERT_EQ(err.size(), 5u) << r.err;
    EXPECT_NE(err[0].find("CRASH.EXE was ended by signal 11"), std::string::npos) << err[0];
    EXPECT_NE(err[1].find("skipping DATA.BIN: not an executable"), std::string::npos) << err[1];
    EXPECT_NE(
        err[2].find("skipping UNMARKED.EXE: an executable that is not one of the show's parts"),
        std::string::npos)
        << err[2];
    EXPECT_NE(err[3].find("skipping entry 200: past the end of the directory"), std::string::npos)
        << err[3];
    EXPECT_NE(err[4].find("skipping ZORVEN_Q.RUN: that is the playlist"), std::string::npos)
        << err[4];

    std::string trace = ReadText(dir_ / "trace.txt");
    EXPECT_EQ(Endings(trace), (std::vector<std::string>{"EXIT3.EXE exit 3", "CRASH.EXE signal 11",
                                                        "KEYS.EXE exit 0", "KEYS.EXE exit 0"}));
    EXPECT_EQ(Events(trace, "start"),
              (std::vector<std::string>{"EXIT3.EXE EXIT3.EXE", "CRASH.EXE CRASH.EXE",
                                        "KEYS.EXE KEYS.EXE", "KEYS.EXE KEYS.EXE"}));
    EXPECT_EQ(
        Events(trace, "skip"),
        (std::vector<std::string>{"KELPRUN.EXE 1 not an executable",
                                  "KELPRUN.EXE 7 an executable that is not one of the show's parts",
                                  "KELPRUN.EXE 200 past the end of the directory",
                                  "KELPRUN.EXE 12 that is the playlist"}));
    // Each KEYS.EXE leaves two keys; the launcher throws them away.
    EXPECT_EQ(Events(trace, "flush"), (std::vector<std::string>{"KELPRUN.EXE 0", "KELPRUN.EXE 0",
                                                                "KELPRUN.EXE 2", "KELPRUN.EXE 2"}));
    EXPECT_EQ(Events(trace, "keyauto").size(), 1u);
}

// What a frame dump says in its text chunk `key`.
std::string DumpText(const fs::path& png, const std::string& key) {
    testsupport::Frame frame;
    if (!testsupport::ReadFrame(png.string(), frame)) return "";
    const auto text = frame.texts.find(key);
    return text == frame.texts.end() ? "" : text->second;
}

TEST_F(LauncherRun, PartsThatCrashHangOrLeaveAMessAreSurvived) {
    Pack({kTrap, kHang, kCrash, kMess, kDraw, kMess, 0});
    Result r = Show({"--part-timeout", "1", "--trace", "trace.txt", "--frames", "frames"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kClosing);
    // Each fault is named on standard error, and the show goes on.
    auto err = Lines(r.err);
    ASSERT_EQ(err.size(), 3u) << r.err;
    EXPECT_NE(err[0].find("TRAP.EXE was ended by signal 4"), std::string::npos) << err[0];
    EXPECT_NE(err[1].find("HANG.EXE made no machine call for 1.0 s"), std::string::npos) << err[1];
    EXPECT_NE(err[1].find("ended"), std::string::npos) << err[1];
    EXPECT_NE(err[2].find("CRASH.EXE was ended by signal 11"), std::string::npos) << err[2];
    std::string trace = ReadText(dir_ / "trace.txt");
    EXPECT_EQ(Endings(trace), (std::vector<std::string>{"TRAP.EXE signal 4", "HANG.EXE signal 9",
                                                        "CRASH.EXE signal 11", "MESS.EXE exit 0",
                                                        "DRAW.EXE exit 0", "MESS.EXE exit 0"}));
    EXPECT_EQ(Events(trace, "timeout").size(), 1u);

    // DRAW.EXE starts from the mess the part before left and still shows: its mode set turns
    // the display on and puts register 9 back; its last retrace shows red.
    std::vector<fs::path> dumps;
    for (const auto& e : fs::directory_iterator(dir_ / "frames")) dumps.push_back(e.path());
    std::sort(dumps.begin(), dumps.end());
    ASSERT_FALSE(dumps.empty());
    int red = 0;
    for (const auto& d : dumps)
        if (DumpText(d, "part") == "DRAW.EXE" && DumpText(d, "display") == "on" &&
            DumpText(d, "crtc9") == "65")
            ++red;
    EXPECT_GE(red, 2);
    // The closing line is seen although the last part left the display off and black.
    const fs::path last = dumps.back();
    EXPECT_EQ(DumpText(last, "mode"), "text");
    EXPECT_EQ(DumpText(last, "display"), "on");
    EXPECT_EQ(DumpText(last, "text").rfind("morbid, isn`t it?", 0), 0u) << DumpText(last, "text");
}

// Frames in a video file as ffprobe reads them (one packet a frame); -1 when it cannot read it.
long VideoFrames(const fs::path& file) {
    const Result r = testsupport::Run(
        ".", "ffprobe",
        {"-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
         "stream=nb_read_packets", "-of", "csv=p=0", file.string()});
    return r.out.empty() ? -1 : std::atol(r.out.c_str());
}

TEST_F(LauncherRun, WithoutADisplayTheShowIsRecorded) {
    Pack({kDraw, 0});
    unsetenv("SDL_VIDEODRIVER");
    // No display and no option: one line says so and where the video goes; the run ends.
    Result r = testsupport::Run(dir_, (dir_ / "ZORVEN.EXE").string(), {});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const fs::path video = fs::canonical(dir_) / "ZORVEN.mp4";
    EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("recording the show to " + video.string()), std::string::npos) << r.err;
    // Retraces 0 to 3 of the part and the 210 of the closing screen.
    EXPECT_EQ(VideoFrames(video), 214);
    // Started by its path from another folder, it works in its own but records to the one the
    // user is in.
    fs::create_directories(dir_ / "elsewhere");
    Result away =
        testsupport::Run(dir_ / "elsewhere", (dir_ / "ZORVEN.EXE").string(), {"--duration", "r2"});
    EXPECT_EQ(away.exitCode, 0) << away.err;
    EXPECT_EQ(VideoFrames(dir_ / "elsewhere" / "ZORVEN.mp4"), 2) << away.err;

    // --window insists, and fails at once.
    Result w = testsupport::Run(dir_, (dir_ / "ZORVEN.EXE").string(), {"--window"});
    EXPECT_EQ(w.exitCode, 2);
    EXPECT_NE(w.err.find("cannot open a window"), std::string::npos) << w.err;
    // SDL's offscreen driver is no display either.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Result off = testsupport::Run(dir_, (dir_ / "ZORVEN.EXE").string(), {"--window"});
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(off.exitCode, 2) << off.err;
}

TEST_F(LauncherRun, SignalsEndTheShowAndFinishTheVideo) {
    Pack({kSpin, 0});
    // SPIN.EXE waits for retraces for ever; each signal ends the show within a second, the
    // video plays up to its last frame, the part is gone and the exit code is 128 + signal.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        fs::remove(dir_ / "spin.pid");
        fs::remove(dir_ / "v.mkv");
        fs::remove(dir_ / "t.txt");
        testsupport::ShowProcess show(
            dir_, "./ZORVEN.EXE",
            {"--record", "v.mkv", "--record-size", "320x240", "--trace", "t.txt"});
        // Some frames recorded: SPIN.EXE's fifth retrace wait has returned (waited for with a
        // generous bound).
        auto spinWaits = [&] {
            int n = 0;
            for (const auto& t : testsupport::ReadTrace(dir_ / "t.txt"))
                n += t.program == "SPIN.EXE" && t.event == "retrace";
            return n;
        };
        for (int i = 0; i < 600 && (spinWaits() < 5 || !fs::exists(dir_ / "spin.pid")); ++i)
            usleep(50'000);
        ASSERT_GE(spinWaits(), 5);
        ASSERT_TRUE(fs::exists(dir_ / "spin.pid"));
        const pid_t spin = std::stoi(ReadText(dir_ / "spin.pid"));
        kill(show.Pid(), sig);
        int waited = 0;
        while (!show.Ended() && waited < 100) {
            usleep(10'000);
            ++waited;
        }
        ASSERT_LT(waited, 100) << "still running a second after the signal";
        const Result r = show.Wait();
        ASSERT_EQ(r.signal, 0) << "ended by the signal instead of exiting";
        EXPECT_EQ(r.exitCode, 128 + sig);
        EXPECT_NE(kill(spin, 0), 0) << "the part was left running";
        EXPECT_GT(VideoFrames(dir_ / "v.mkv"), 0);
    }
}

TEST_F(LauncherRun, EmptyPlaylistGoesStraightToTheClosingLine) {
    Pack({0});
    Result r = Show({});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kClosing);
    EXPECT_EQ(r.err, "");
}

TEST_F(LauncherRun, UnusableContainersGiveTheDatafileMessage) {
    const std::string message = "\r\nError loading Datafile!\r\n";
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes countTooLarge = {1, 2, 3, 4, 0xFF, 0x7F};
    for (const Case& c :
         std::vector<Case>{{"one byte", {1}}, {"count larger than the file", countTooLarge}}) {
        Pack({0}, "real.exe");
        fs::rename(dir_ / "real.exe", dir_ / "launcher.exe");
        WriteFile(dir_ / "zorven.exe", c.file);  // any letter case names the container
        Result r = testsupport::Run(dir_, (dir_ / "launcher.exe").string(), {"--headless"});
        EXPECT_EQ(r.exitCode, 255) << c.what;
        EXPECT_EQ(r.out, message) << c.what;
        fs::remove(dir_ / "zorven.exe");
    }
    // No container at all: the launcher, renamed, finds none in its folder.
    Result r = testsupport::Run(dir_, (dir_ / "launcher.exe").string(), {"--headless"});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, message);
}

TEST_F(LauncherRun, AnOldKernelGetsTheVersionMessage) {
    // setarch makes this kernel report itself as 2.6.x: too old to run parts from memory.
    if (!fs::exists("/usr/bin/setarch")) GTEST_SKIP() << "setarch (util-linux) is not installed";
    Pack({kExit3, 0});
    Result r =
        testsupport::Run(dir_, "/usr/bin/setarch",
                         {"x86_64", "--uname-2.6", (dir_ / "ZORVEN.EXE").string(), "--headless"});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, "\r\nThis DOS Version is out of date!\r\n");
}

TEST_F(LauncherRun, OnlyPlaysTheNamedEntriesInOrder) {
    Pack({kExit3, 0});
    Result r =
        Show({"--only", "keys.exe,data.bin,NOSUCH.EXE,kelprun.exe,Keys.Exe", "--trace", "t.txt"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, std::string("key waiting: no\nkey waiting: no\n") + kClosing);
    EXPECT_NE(r.err.find("skipping data.bin: not an executable"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("skipping NOSUCH.EXE: no such entry"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("skipping kelprun.exe: that is the launcher"), std::string::npos) << r.err;
}

TEST_F(LauncherRun, ScriptedKeysArriveAtTheirTime) {
    Pack({kKeys, 0});
    // A key at time 0 is waiting when the part first looks; one at 5 s answers the closing wait.
    Result r = Show({"--keys", "0:a,5:Esc", "--trace", "t.txt"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, std::string("key waiting: yes\n") + kClosing);
    std::string trace = ReadText(dir_ / "t.txt");
    EXPECT_TRUE(Events(trace, "keyauto").empty());
    std::vector<testsupport::TraceLine> reads;
    for (const auto& r : Rows(trace))
        if (r.event == "keyread") reads.push_back(r);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].args, "011B");
    EXPECT_EQ(reads[0].program, "KELPRUN.EXE");
    EXPECT_GE(reads[0].Millis(), 5000.0);
    EXPECT_LT(reads[0].Millis(), 5020.0);
    EXPECT_EQ(reads[0].retrace, static_cast<std::int64_t>(reads[0].Millis() * 70 / 1000));
}

TEST_F(LauncherRun, FramesAreCapturedOnePerRetrace) {
    Pack({kDraw, 0});
    Result r = Show({"--frames", "frames", "--trace", "t.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Retrace 0 begins with the show; the part waits for retraces 1, 2 and 3; the closing screen
    // then stays 3 s (210 retraces: 4 to 213) before the wait answers itself.
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir_ / "frames"))
        files.push_back(e.path().filename());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 214u);
    EXPECT_EQ(files.front(), "000000.png");
    EXPECT_EQ(files[3], "000003.png");
    EXPECT_EQ(files.back(), "000213.png");
    std::vector<std::int64_t> retraces;
    for (const auto& r : Rows(ReadText(dir_ / "t.txt")))
        if (r.event == "retrace") retraces.push_back(r.retrace);
    EXPECT_EQ(retraces, (std::vector<std::int64_t>{1, 2, 3}));

    Result ranged = Show({"--frames", "some", "--frame-range", "2:2"});
    EXPECT_EQ(ranged.exitCode, 0);
    EXPECT_TRUE(fs::exists(dir_ / "some" / "000002.png"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "some"), fs::directory_iterator()), 1);
}

TEST_F(LauncherRun, LargeImagesAreStartedWhole) {
    // A part image well past 61,440 bytes (the fixture with data behind it) starts complete.
    Bytes big = part_;
    for (std::size_t i = 0; i < 100000; ++i) big.push_back(static_cast<std::uint8_t>(i * 31));
    std::string why;
    auto bytes = container::Assemble(
        {{"KELPRUN.EXE", launcher_}, {"SIZE.EXE", big}, {"ZORVEN_Q.RUN", Bytes{1, 0}}}, &why);
    ASSERT_TRUE(bytes) << why;
    WriteFile(dir_ / "ZORVEN.EXE", *bytes);
    fs::permissions(dir_ / "ZORVEN.EXE", fs::perms::owner_all);
    Result r = Show({});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "image " + std::to_string(big.size()) + "\n" + kClosing);
}

TEST_F(LauncherRun, PartsThatDamageTheMachineLeaveTheLauncherWhole) {
    // Each damaging part is followed by one that keeps to the machine: the show goes on to it and
    // to the closing line, and the launcher itself (under the sanitizers too) reports nothing.
    for (const char* damage : {"SCRIBBLE.EXE", "LOCKED.EXE", "OVERRUN.EXE", "FLOOD.EXE"}) {
        SCOPED_TRACE(damage);
        std::string why;
        auto bytes = container::Assemble({{"KELPRUN.EXE", launcher_},
                                          {damage, part_},
                                          {"DRAW.EXE", part_},
                                          {"ZORVEN_Q.RUN", Bytes{1, 2, 0}}},
                                         &why);
        ASSERT_TRUE(bytes) << why;
        WriteFile(dir_ / "ZORVEN.EXE", *bytes);
        fs::permissions(dir_ / "ZORVEN.EXE", fs::perms::owner_all);
        Result r = Show({"--trace", "t.txt", "--keys", "9:Esc"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, kClosing);
        EXPECT_EQ(r.err, "");
        const std::string trace = ReadText(dir_ / "t.txt");
        // The damaged part's own lines carry whatever it left of its name, made printable.
        const std::vector<std::string> endings = Endings(trace);
        ASSERT_EQ(endings.size(), 2u);
        EXPECT_EQ(endings[0].substr(endings[0].size() - 7), " exit 0") << endings[0];
        EXPECT_EQ(endings[1], "DRAW.EXE exit 0");
        EXPECT_EQ(Events(trace, "retrace"), (std::vector<std::string>(3, "DRAW.EXE")));
        EXPECT_EQ(Events(trace, "flush").size(), 2u);
        // The closing wait ends by a key, scripted or its own.
        std::vector<std::string> reads = Events(trace, "keyread");
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0].rfind("KELPRUN.EXE ", 0), 0u) << reads[0];
    }
}

TEST_F(LauncherRun, MemoryOptionSetsTheHeapBudget) {
    Pack({kHog, 0});
    Result r = Show({"--memory", "64"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, std::string("largest 65536\nfits 0\n") + kClosing);
}

TEST_F(LauncherRun, CommandLineMistakesAreReported) {
    Pack({0});
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    for (const Case& c : std::vector<Case>{{{"--pace", "slow"}, "--pace"},
                                           {{"--memory", "lots"}, "--memory"},
                                           {{"--keys", "3:NoSuchKey"}, "unknown key"},
                                           {{"--keys", "x:a"}, "--keys time"},
                                           {{"--frame-range", "9:3"}, "LAST is before FIRST"},
                                           {{"--bogus"}, "unknown option"}}) {
        Result r = Show(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    Result help = testsupport::Run(dir_, (dir_ / "ZORVEN.EXE").string(), {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--headless", "--window", "--pace", "--memory", "--only", "--keys",
                               "--frames", "--frame-range", "--trace", "--record"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

TEST(PartImage, OnlyWholeMarkedExecutablesArePartImages) {
    Bytes part = ReadFile(FIXTURE_PART_PATH);
    Bytes unmarked = ReadFile(FIXTURE_UNMARKED_PATH);
    Bytes truncated(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(part.size() / 2));
    Bytes otherMachine = part;
    otherMachine[18] = 0xB7;  // e_machine: AArch64
    Bytes pcx = {0x0A, 5, 1, 8};
    using launcher::ImageVerdict;
    EXPECT_EQ(launcher::CheckPartImage(part), ImageVerdict::Part);
    EXPECT_EQ(launcher::CheckPartImage(unmarked), ImageVerdict::NoMarker);
    EXPECT_EQ(launcher::CheckPartImage(truncated), ImageVerdict::Damaged);
    EXPECT_EQ(launcher::CheckPartImage(otherMachine), ImageVerdict::WrongMachine);
    EXPECT_EQ(launcher::CheckPartImage(pcx), ImageVerdict::NotElf);
    EXPECT_EQ(launcher::CheckPartImage({}), ImageVerdict::NotElf);
}

}  // namespace
