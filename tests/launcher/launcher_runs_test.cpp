// Whole runs of the launcher on small containers made here, headless, in virtual time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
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

// Runs `program` in `dir`, failing (and ending it) when it has not ended within a generous bound.
Result RunBounded(const fs::path& dir, const std::string& program,
                  const std::vector<std::string>& args) {
    testsupport::ShowProcess p(dir, program, args);
    for (int i = 0; i < 3000 && !p.Ended(); ++i) usleep(10'000);
    if (!p.Ended()) {
        ADD_FAILURE() << program << " still running after 30 s";
        kill(p.Pid(), SIGKILL);
    }
    return p.Wait();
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

    // How many of SPIN.EXE's retrace waits have returned, by the trace t.txt.
    int SpinWaits() const {
        int n = 0;
        for (const auto& t : testsupport::ReadTrace(dir_ / "t.txt"))
            n += t.program == "SPIN.EXE" && t.event == "retrace";
        return n;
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

// A display that takes connections and never answers (a hung X server, a stale ssh -X): a Unix
// socket listening in the abstract namespace where X clients look first for display :n, for a
// free n. Connections wait in its backlog; nothing is ever read or written.
class SilentDisplay {
  public:
    SilentDisplay() {
        for (int n = 90; n < 1000 && number_ < 0; ++n) {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0) return;
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
            name.copy(address.sun_path + 1, sizeof address.sun_path - 1);
            const socklen_t length =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (!fs::exists(name) &&
                bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                listen(fd, 16) == 0) {
                fd_ = fd;
                number_ = n;
            } else {
                close(fd);
            }
        }
    }
    ~SilentDisplay() {
        if (fd_ >= 0) close(fd_);
    }
    // "DISPLAY=:n", or "" when no display number was free.
    std::string Variable() const {
        return number_ < 0 ? "" : "DISPLAY=:" + std::to_string(number_);
    }

  private:
    int fd_ = -1;
    int number_ = -1;
};

TEST_F(LauncherRun, ADisplayThatNeverAnswersIsNoDisplay) {
    Pack({kDraw, 0});
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    SilentDisplay display;
    ASSERT_NE(display.Variable(), "");
    const std::string launcher = (dir_ / "ZORVEN.EXE").string();
    const std::string reason = "no display: the display (" + display.Variable() +
                               ") took the connection but did not answer within 5 s";
    // The default run records instead, as with no display at all, and says why.
    const Result r = RunBounded(dir_, "env", {display.Variable(), launcher, "--duration", "r2"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("ZORVEN: " + reason + "; recording the show to "), std::string::npos)
        << r.err;
    EXPECT_EQ(VideoFrames(dir_ / "ZORVEN.mp4"), 2);
    // --window refuses, whether the renderer probe asks the display or is not run.
    for (const char* renderer : {"auto", "software", "gpu"}) {
        SCOPED_TRACE(renderer);
        const Result w = RunBounded(
            dir_, "env", {display.Variable(), launcher, "--window", "--renderer", renderer});
        EXPECT_EQ(w.exitCode, 2);
        EXPECT_EQ(w.err, "ZORVEN: cannot open a window: " + reason + "\n");
    }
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
        for (int i = 0; i < 600 && (SpinWaits() < 5 || !fs::exists(dir_ / "spin.pid")); ++i)
            usleep(50'000);
        ASSERT_GE(SpinWaits(), 5);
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
        // The pid may be the survey's SPIN.EXE (the survey plays the same show), which dies with
        // the survey as the launcher ends: gone within a generous bound.
        for (int i = 0; i < 500 && kill(spin, 0) == 0; ++i) usleep(10'000);
        EXPECT_NE(kill(spin, 0), 0) << "the part was left running";
        EXPECT_GT(VideoFrames(dir_ / "v.mkv"), 0);
    }
}

TEST_F(LauncherRun, SignalsIgnoredAtStartStayIgnored) {
    Pack({kSpin, 0});
    // Started as nohup starts it: SIGHUP ignored (posix_spawn passes that on). A hang-up during
    // the recording changes nothing: the show plays to the end of --duration and exits 0.
    constexpr int kRetraces = 20000;
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, &before);
    testsupport::ShowProcess show(dir_, "./ZORVEN.EXE",
                                  {"--record", "v.mkv", "--record-size", "320x240", "--trace",
                                   "t.txt", "--duration", "r" + std::to_string(kRetraces)});
    sigaction(SIGHUP, &before, nullptr);
    for (int i = 0; i < 600 && SpinWaits() < 5 && !show.Ended(); ++i) usleep(50'000);
    ASSERT_GE(SpinWaits(), 5);
    ASSERT_FALSE(show.Ended()) << "the run ended before the hang-up could come during it";
    kill(show.Pid(), SIGHUP);
    const Result r = show.Wait();
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(VideoFrames(dir_ / "v.mkv"), kRetraces);
}

// A part stopped from outside (SIGSTOP, a debugger) for longer than the part time-out is waited
// for, not ended as hung; it goes on when continued.
TEST_F(LauncherRun, AStoppedPartIsNotAHungOne) {
    Pack({kSpin, 0});
    testsupport::ShowProcess show(dir_, "./ZORVEN.EXE", {"--headless", "--part-timeout", "0.3"});
    for (int i = 0; i < 600 && !fs::exists(dir_ / "spin.pid"); ++i) usleep(10'000);
    ASSERT_TRUE(fs::exists(dir_ / "spin.pid"));
    std::string pidText;
    for (int i = 0; i < 100 && pidText.find('\n') == std::string::npos; ++i) {
        pidText = ReadText(dir_ / "spin.pid");
        usleep(10'000);
    }
    const pid_t spin = std::stoi(pidText);
    ASSERT_EQ(kill(spin, SIGSTOP), 0);
    // The stop under test lasts three times the time-out.
    usleep(900'000);
    EXPECT_FALSE(show.Ended()) << "the launcher ended while its part was stopped";
    ASSERT_EQ(kill(spin, SIGCONT), 0);
    EXPECT_EQ(kill(spin, 0), 0) << "the stopped part was ended";
    kill(show.Pid(), SIGINT);
    const Result r = show.Wait();
    EXPECT_EQ(r.exitCode, 128 + SIGINT);
    EXPECT_EQ(r.err.find("made no machine call"), std::string::npos) << r.err;
}

// A long list of steps costs next to nothing headless: no machine is kept for seeks back there
// (40,000 of them would be 2.8 GB); under a 1 GB address-space limit the show runs to its end.
// The steps name a data entry, which each step skips.
TEST_F(LauncherRun, ALongShowHeadlessKeepsNoMachines) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit an address-space limit";
#endif
    Pack({0});
    std::string names = "DATA.BIN";
    for (int i = 1; i < 1000; ++i) names += ",DATA.BIN";
    std::string command = "ulimit -v 1000000 && exec ./ZORVEN.EXE --headless";
    for (int i = 0; i < 40; ++i) command += " --only " + names;          // 40,000 steps
    WriteFile(dir_ / "long.sh", Bytes(command.begin(), command.end()));  // too long for -c
    const Result r = testsupport::Run(dir_, "/bin/sh", {"long.sh"});
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 300 ? r.err.size() - 300 : 0);
    EXPECT_EQ(r.out, kClosing);
}

// A launcher started with its standard streams closed: what it opens never takes their numbers,
// so the closing line does not land in the trace.
TEST_F(LauncherRun, ClosedStandardStreamsAreNotHandedOn) {
    Pack({0});
    const Result r = testsupport::Run(
        dir_, "/bin/sh", {"-c", "exec ./ZORVEN.EXE --headless --trace t.txt <&- >&- 2>&-"});
    EXPECT_EQ(r.exitCode, 0);
    // Every line of the trace is an event (retrace, clock, program, event, arguments).
    std::vector<std::string> malformed;
    testsupport::ParseTrace(ReadText(dir_ / "t.txt"), &malformed);
    EXPECT_EQ(malformed, std::vector<std::string>{});
    EXPECT_EQ(Events(ReadText(dir_ / "t.txt"), "keyauto").size(), 1u);
}

// An entry's name from the container reaches the terminal with its control bytes shown, so that
// a hostile name cannot set the terminal's title or clear its screen.
TEST_F(LauncherRun, EntryNamesReachTheTerminalEscaped) {
    std::string why;
    auto bytes = container::Assemble({{"KELPRUN.EXE", launcher_},
                                      {"\x1B]0;HI\x07\x1B[2J", Bytes(100, 7)},
                                      {"ZORVEN_Q.RUN", Bytes{1, 0}}},
                                     &why);
    ASSERT_TRUE(bytes) << why;
    WriteFile(dir_ / "ZORVEN.EXE", *bytes);
    fs::permissions(dir_ / "ZORVEN.EXE", fs::perms::owner_all);
    const Result r = Show({});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "ZORVEN: skipping \\x1B]0;HI\\x07\\x1B[2J: not an executable\n");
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

TEST_F(LauncherRun, AContainerThatIsNotARegularFileIsRefusedAtOnce) {
    Pack({0}, "launcher.exe");
    // A FIFO (any letter case) where the container should be: opening it for reading would wait
    // for a writer for ever. It is refused, named, and the datafile message follows.
    for (const char* name : {"ZORVEN.EXE", "zorven.exe"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(mkfifo((dir_ / name).c_str(), 0644), 0);
        const Result r = RunBounded(dir_, (dir_ / "launcher.exe").string(), {"--headless"});
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_EQ(r.out, "\r\nError loading Datafile!\r\n");
        EXPECT_EQ(r.err,
                  "ZORVEN: " + (fs::canonical(dir_) / name).string() + " is not a regular file\n");
        fs::remove(dir_ / name);
    }
    // A FIFO in the folder the user is in: the launcher, started by its path, finds its own
    // container beside it and plays.
    fs::rename(dir_ / "launcher.exe", dir_ / "ZORVEN.EXE");
    fs::create_directories(dir_ / "elsewhere");
    ASSERT_EQ(mkfifo((dir_ / "elsewhere" / "Zorven.Exe").c_str(), 0644), 0);
    const Result away =
        RunBounded(dir_ / "elsewhere", (dir_ / "ZORVEN.EXE").string(), {"--headless"});
    EXPECT_EQ(away.exitCode, 0) << away.err;
    EXPECT_EQ(away.out, kClosing);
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
    Result r = Show({"--only", "keys.exe,data.bin,kelprun.exe,Keys.Exe", "--trace", "t.txt"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, std::string("key waiting: no\nkey waiting: no\n") + kClosing);
    EXPECT_NE(r.err.find("skipping data.bin: not an executable"), std::string::npos) << r.err;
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

// A copy of `image` with the first `from` replaced by `to` (of the same length).
Bytes Replaced(Bytes image, const std::string& from, const std::string& to) {
    const auto at = std::search(image.begin(), image.end(), from.begin(), from.end());
    EXPECT_NE(at, image.end()) << from;
    if (at != image.end()) std::copy(to.begin(), to.end(), at);
    return image;
}

// A part whose program interpreter is missing, whose path is damaged, or which the dynamic
// loader gives up on (a library it needs is missing) is named for what it is, once, and the
// show goes on.
TEST_F(LauncherRun, APartThatCannotBeLoadedIsNamedForWhy) {
    const std::string loader = "/lib64/ld-linux-x86-64.so.2";
    std::string why;
    auto bytes = container::Assemble(
        {{"KELPRUN.EXE", launcher_},
         {"NOLIB.EXE", Replaced(part_, std::string("libgcc_s.so.1", 14), "libgcc_q.so.1")},
         {"NOINTERP.EXE", Replaced(part_, loader, "/lib64/ld-linux-x86-64.so.9")},
         {"BADPATH.EXE", Replaced(part_, loader + '\0', "/lib64/ld-linux-x86-64.so.2/")},
         {"EXIT3.EXE", part_},
         {"ZORVEN_Q.RUN", Bytes{1, 4, 2, 3, 4, 0}}},
        &why);
    ASSERT_TRUE(bytes) << why;
    WriteFile(dir_ / "ZORVEN.EXE", *bytes);
    fs::permissions(dir_ / "ZORVEN.EXE", fs::perms::owner_all);
    Result r = Show({"--trace", "trace.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string cwd = "cwd " + fs::canonical(dir_).string() + "\n";
    EXPECT_EQ(r.out, cwd + cwd + kClosing);
    const std::vector<std::string> err = Lines(r.err);
    const std::vector<std::string> want = {
        // ld.so's own line, then ours
        "NOLIB.EXE: error while loading shared libraries: libgcc_q.so.1",
        "ZORVEN: NOLIB.EXE could not be loaded (exit 127): the dynamic loader refused it",
        "ZORVEN: cannot run NOINTERP.EXE: its program interpreter "
        "'/lib64/ld-linux-x86-64.so.9' does not exist on this system",
        "ZORVEN: cannot run BADPATH.EXE: its program interpreter's path is damaged "
        "('/lib64/ld-linux-x86-64.so.2/')",
    };
    ASSERT_EQ(err.size(), want.size()) << r.err;
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(err[i].rfind(want[i], 0), 0u) << err[i] << "\nnot\n" << want[i];
    EXPECT_EQ(
        Endings(ReadText(dir_ / "trace.txt")),
        (std::vector<std::string>{"NOLIB.EXE exit 127", "EXIT3.EXE exit 3", "NOINTERP.EXE exit 127",
                                  "BADPATH.EXE exit 127", "EXIT3.EXE exit 3"}));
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
                                           {{"--frames-replace"}, "goes with --frames"},
                                           {{"--bogus"}, "unknown option"}}) {
        Result r = Show(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    Result help = testsupport::Run(dir_, (dir_ / "ZORVEN.EXE").string(), {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option :
         {"--headless", "--window", "--pace", "--memory", "--only", "--keys", "--frames",
          "--frames-replace", "--frame-range", "--trace", "--record"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// A small tmpfs mounted over a folder, standing for a full disk; unmounted at the end. Mounting
// takes root: without it the test that needs one is skipped.
class SmallDisk {
  public:
    SmallDisk(const fs::path& dir, const std::string& size) : dir_(dir) {
        fs::create_directories(dir_);
        mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

  private:
    fs::path dir_;
    bool mounted_ = false;
};

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// How often `what` occurs in `text`.
int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// DRAW.EXE's show is 214 retraces long (0 to 3 for the part, 4 to 213 for the closing screen):
// a start, a frame range or a duration that leaves nothing of it to write is refused before any
// file is opened or created, the recording that would stand in for a display included.
TEST_F(LauncherRun, ATimelineOutsideTheShowIsRefusedBeforeAnyFile) {
    Pack({kDraw, 0});
    unsetenv("SDL_VIDEODRIVER");
    std::ofstream(dir_ / "ZORVEN.mp4") << "an earlier video";
    const std::string lasts = "it lasts 0:03.05 (214 retraces, the last r213)";
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    for (const Case& c : std::vector<Case>{
             {{"--start", "r214"}, "--start 'r214' is past the end of the show: " + lasts},
             {{"--start", "3.06"}, "--start '3.06' is past the end of the show: " + lasts},
             {{"--start", "1:00", "--duration", "5"}, "--start '1:00' is past the end"},
             {{"--frames", "f", "--frame-range", "214:"},
              "--frame-range '214:' begins past the end of the show: " + lasts +
                  "; nothing would be written"},
             {{"--frames", "f", "--frame-range", "5:", "--duration", "r5"},
              "--frame-range '5:' holds no retrace this run plays (r0 to r4): nothing would be "
              "written"},
             {{"--frames", "f", "--start", "r10", "--frame-range", ":9"},
              "--frame-range ':9' holds no retrace this run plays (r10 on)"},
             {{"--frames", "f", "--start", "DRAW.EXE", "--frame-range", "300:"},
              "--frame-range '300:' begins past the end of the show"},
         }) {
        for (const bool headless : {true, false}) {
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"--trace", "t.txt"});
            if (headless) args.insert(args.begin(), "--headless");
            SCOPED_TRACE(testing::PrintToString(args));
            const Result r = RunBounded(dir_, (dir_ / "ZORVEN.EXE").string(), args);
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_EQ(r.err.rfind("ZORVEN.EXE: " + c.says, 0), 0u) << r.err;
            EXPECT_EQ(Occurrences(r.err, "\n"), 1) << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(Names(dir_), (std::vector<std::string>{"ZORVEN.EXE", "ZORVEN.mp4"}));
            EXPECT_EQ(ReadText(dir_ / "ZORVEN.mp4"), "an earlier video");
        }
    }
    // A headless run that writes nothing finds it as it plays, and says it the same way.
    const Result plain = Show({"--start", "0:03.06"});
    EXPECT_EQ(plain.exitCode, 2);
    EXPECT_NE(plain.err.find("ZORVEN.EXE: --start '0:03.06' is past the end of the show: " + lasts),
              std::string::npos)
        << plain.err;
    // The last retrace is inside; so is a start in a part that never ends, known to be reached
    // without waiting for the end.
    EXPECT_EQ(Show({"--start", "r213"}).exitCode, 0);
    Pack({kSpin, 0});
    const Result spin =
        RunBounded(dir_, (dir_ / "ZORVEN.EXE").string(),
                   {"--headless", "--start", "r50", "--duration", "r5", "--trace", "t.txt"});
    EXPECT_EQ(spin.exitCode, 0) << spin.err;
}

// Runs that record write to a new file or are told they may replace one.
TEST_F(LauncherRun, NothingIsOverwrittenWithoutAsking) {
    Pack({kDraw, 0});
    unsetenv("SDL_VIDEODRIVER");
    const fs::path here = fs::canonical(dir_);
    // With no display each run records to the first free name, and says which.
    for (const char* name : {"ZORVEN.mp4", "ZORVEN-2.mp4", "ZORVEN-3.mp4"}) {
        SCOPED_TRACE(name);
        const Result r =
            testsupport::Run(dir_, (dir_ / "ZORVEN.EXE").string(), {"--duration", "r2"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("recording the show to " + (here / name).string() + " instead"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(VideoFrames(here / name), 2);
    }
    // --record over a file is refused unless --overwrite says so.
    std::ofstream(dir_ / "v.mkv") << "keep";
    Result refused = Show({"--record", "v.mkv", "--record-size", "320x240"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, "ZORVEN: cannot record " + (dir_ / "v.mkv").string() +
                               ": the file exists (--overwrite replaces it)\n");
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(ReadText(dir_ / "v.mkv"), "keep");
    Result replaced = Show({"--record", "v.mkv", "--record-size", "320x240", "--overwrite"});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_EQ(VideoFrames(dir_ / "v.mkv"), 214);
}

TEST_F(LauncherRun, RecordOptionsWithoutTheirRecordingAreRefused) {
    Pack({kDraw, 0});
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::string none = "goes with a recording (--record FILE), and this run records none";
    for (const Case& c : std::vector<Case>{
             {{"--record-quality", "best"}, "ZORVEN.EXE: --record-quality " + none},
             {{"--record-size", "320x240"}, "ZORVEN.EXE: --record-size " + none},
             {{"--frames", "f", "--record-quality", "small"},
              "ZORVEN.EXE: --record-quality " + none},
             {{"--record", "v.mkv", "--record-quality", "best"},
              "ZORVEN.EXE: --record-quality does not apply to " + (dir_ / "v.mkv").string() +
                  ": a .mkv video is FFV1, lossless, with no quality to choose"},
         }) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Result r = Show(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
        EXPECT_EQ(Occurrences(r.err, "\n"), 1) << r.err;
        EXPECT_EQ(Names(dir_), std::vector<std::string>{"ZORVEN.EXE"});
    }
}

TEST_F(LauncherRun, NamesThatAreNoPartOfTheShowAreRefused) {
    Pack({kDraw, kExit3, 0});
    // Every marked entry of the container, in its order.
    const std::string parts =
        "EXIT3.EXE, CRASH.EXE, KEYS.EXE, DRAW.EXE, HOG.EXE, TRAP.EXE, HANG.EXE, MESS.EXE, SPIN.EXE";
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    for (const Case& c : std::vector<Case>{
             {{"--only", "DRAW.EXE,NOSUCH.EXE"},
              "--only 'NOSUCH.EXE': no such part in this show; its parts: " + parts},
             // The parts that share the name's stem come first.
             {{"--only", "HANGS.EXE"},
              "--only 'HANGS.EXE': no such part in this show (HANG.EXE is close); its parts: "
              "HANG.EXE, EXIT3.EXE, CRASH.EXE, KEYS.EXE, DRAW.EXE, HOG.EXE, TRAP.EXE, MESS.EXE, "
              "SPIN.EXE"},
             // --start: the parts this run plays.
             {{"--start", "draw"},
              "--start 'draw': no such part in this show (DRAW.EXE is close); its parts: "
              "DRAW.EXE, EXIT3.EXE"},
             {{"--start", "SPIN.EXE", "--only", "EXIT3.EXE,DATA.BIN"},
              "--start 'SPIN.EXE': no such part in this show; its parts: EXIT3.EXE"},
         }) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Result r = Show(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, "ZORVEN.EXE: " + c.says + "\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(LauncherRun, ListShowsThePartsWithTheirTimes) {
    Pack({kDraw, kData, kExit3, 0});
    unsetenv("SDL_VIDEODRIVER");
    // DRAW.EXE shows retraces 0 to 3; DATA.BIN is skipped and EXIT3.EXE ends at once, both at
    // retrace 4, where the closing screen's 210 retraces (3 s) begin.
    const Result r = testsupport::Run(dir_, (dir_ / "ZORVEN.EXE").string(), {"--list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "part                start    retrace     length\n"
              "DRAW.EXE          0:00.00         r0    0:00.05\n"
              "DATA.BIN          0:00.05         r4    0:00.00\n"
              "EXIT3.EXE         0:00.05         r4    0:00.00\n"
              "(closing)         0:00.05         r4    0:03.00\n"
              "the show lasts 0:03.05 (214 retraces, the last r213)\n");
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"ZORVEN.EXE"});  // nothing recorded
    const Result only = Show({"--list", "--only", "exit3.exe"});
    EXPECT_EQ(only.exitCode, 0) << only.err;
    EXPECT_EQ(Lines(only.out),
              (std::vector<std::string>{"part                start    retrace     length",
                                        "exit3.exe         0:00.00         r0    0:00.00",
                                        "(closing)         0:00.00         r0    0:03.00",
                                        "the show lasts 0:03.00 (210 retraces, the last r209)"}));
}

// Descriptors used up before the start: said as such, not as a missing container or display.
TEST_F(LauncherRun, TooManyOpenFilesIsNamed) {
    Pack({kDraw, 0});
    unsetenv("SDL_VIDEODRIVER");
    for (const char* limit : {"4", "6"}) {
        for (const char* display : {"--headless", ""}) {
            SCOPED_TRACE(std::string("ulimit -n ") + limit + " " + display);
            // Descriptors the test's runner hands on would take the few the limit leaves.
            const Result r = testsupport::Run(
                dir_, "/bin/sh",
                {"-c", std::string("exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; ulimit -n ") + limit +
                           " && exec ./ZORVEN.EXE " + display});
            EXPECT_EQ(r.exitCode, 255);
            EXPECT_EQ(r.err,
                      "ZORVEN: too many open files: the show needs 12 free file descriptors (see "
                      "ulimit -n)\n");
            EXPECT_EQ(r.out, "");
        }
    }
}

// With no display a plain run records in the folder it was started from: a folder that cannot
// be written in is named with the reason, and nothing plays.
TEST_F(LauncherRun, AFolderThatCannotBeWrittenInIsNamed) {
    Pack({kDraw, 0});
    unsetenv("SDL_VIDEODRIVER");
    const fs::path folder = dir_ / "ro";
    SmallDisk disk(folder, "64k");
    std::string reason = "Read-only file system";
    if (!disk.Mounted() ||
        mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        if (geteuid() == 0) GTEST_SKIP() << "cannot make a read-only folder";
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        reason = "Permission denied";
    }
    const Result r = testsupport::Run(folder, (dir_ / "ZORVEN.EXE").string(), {});
    if (!disk.Mounted()) fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(Occurrences(r.err, "ZORVEN: "), 1) << r.err;
    EXPECT_NE(
        r.err.find("the show would be recorded to " + (folder / "ZORVEN.mp4").string() +
                   ", but the folder " + folder.string() + " cannot be written in: " + reason),
        std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(LauncherRun, ATraceThatCannotBeWrittenFailsTheRunOnce) {
    Pack({kDraw, 0});
    // /dev/full takes the open and refuses every write: the show still plays to its closing
    // line, and the end of the run says once that the trace is lost.
    Result r = Show({"--trace", "/dev/full"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, kClosing);
    EXPECT_EQ(r.err, "ZORVEN: the trace /dev/full could not be written: No space left on device\n");
}

TEST_F(LauncherRun, ATraceCutShortOnAFullDiskKeepsWholeLines) {
    Pack({kSpin, 0});
    // A file size limit stands for the full disk (big enough for the machine and the part's
    // image, which the launcher keeps in memory files: a sanitizer build's image is larger);
    // SPIN.EXE's retrace lines outgrow it. SIGXFSZ is ignored, as a full disk sends none.
    const std::size_t limit = std::max<std::size_t>(part_.size(), 150000) + 150000;
    Result r =
        testsupport::Run(dir_, "sh",
                         {"-c", "trap '' XFSZ; exec prlimit --fsize=" + std::to_string(limit) +
                                    " ./ZORVEN.EXE --headless --trace t.txt --duration r200000"});
    if (r.exitCode == 127) GTEST_SKIP() << "no prlimit";
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "ZORVEN: the trace " + (dir_ / "t.txt").string() +
                         " could not be written: File too large\n");
    const std::string trace = ReadText(dir_ / "t.txt");
    EXPECT_GT(trace.size(), limit - 50000);
    EXPECT_LE(trace.size(), limit);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), '\n') << "a line was cut";
    EXPECT_FALSE(Rows(trace).empty());
}

TEST_F(LauncherRun, OutputsThatAreNoRegularFileAreRefusedBeforeAnyWork) {
    Pack({kDraw, 0});
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((dir_ / "fifo.mkv").c_str(), 0644), 0);
    fs::create_directories(dir_ / "folder.mkv");
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::string fifo = (dir_ / "fifo").string();
    const std::string fifoVideo = (dir_ / "fifo.mkv").string();
    const std::string folderVideo = (dir_ / "folder.mkv").string();
    for (const Case& c : std::vector<Case>{
             // A FIFO nobody reads would hold the start for ever.
             {{"--trace", "fifo"},
              "ZORVEN: cannot write the trace " + fifo + ": not a regular file"},
             {{"--trace", "."}, "not a regular file"},
             {{"--record", "fifo.mkv"}, "cannot record " + fifoVideo + ": not a regular file"},
             {{"--record", "folder.mkv"}, "cannot record " + folderVideo + ": not a regular file"},
             {{"--frames", "fifo"}, "cannot create the frame directory " + fifo},
         }) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        Result r = Show(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(Occurrences(r.err, c.says), 1) << r.err;
        EXPECT_EQ(r.out, "");  // nothing played
        struct stat st {};
        EXPECT_EQ(stat((dir_ / "fifo").c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
        EXPECT_EQ(stat((dir_ / "fifo.mkv").c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
    }
}

TEST_F(LauncherRun, AFrameFolderHoldingFramesIsRefusedUnlessReplacing) {
    Pack({kDraw, 0});
    fs::create_directories(dir_ / "frames");
    // Stale frames of a longer run, and a symlink standing where a frame goes.
    std::ofstream(dir_ / "frames" / "000500.png") << "old";
    std::ofstream(dir_ / "outside.txt") << "keep";
    fs::create_symlink(dir_ / "outside.txt", dir_ / "frames" / "000002.png");
    Result refused = Show({"--frames", "frames"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(Occurrences(refused.err, (dir_ / "frames").string() + " already holds frames"), 1)
        << refused.err;
    EXPECT_NE(refused.err.find("--frames-replace"), std::string::npos) << refused.err;
    EXPECT_EQ(Names(dir_ / "frames"), (std::vector<std::string>{"000002.png", "000500.png"}));

    // Other files do not make a frame folder.
    fs::create_directories(dir_ / "notes");
    std::ofstream(dir_ / "notes" / "readme.txt") << "x";
    std::ofstream(dir_ / "notes" / "00001.png") << "x";
    std::ofstream(dir_ / "notes" / "000001.png.bak") << "x";
    EXPECT_EQ(Show({"--frames", "notes", "--frame-range", "0:0"}).exitCode, 0);
    EXPECT_TRUE(fs::exists(dir_ / "notes" / "000000.png"));

    // Told to, the run writes over the frames it makes: the symlink is replaced by the frame,
    // not followed, and the frames it does not make stay.
    Result replaced = Show({"--frames", "frames", "--frames-replace", "--frame-range", "0:3"});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_EQ(Names(dir_ / "frames"),
              (std::vector<std::string>{"000000.png", "000001.png", "000002.png", "000003.png",
                                        "000500.png"}));
    EXPECT_FALSE(fs::is_symlink(dir_ / "frames" / "000002.png"));
    testsupport::Frame frame;
    EXPECT_TRUE(testsupport::ReadFrame((dir_ / "frames" / "000002.png").string(), frame));
    EXPECT_EQ(ReadText(dir_ / "outside.txt"), "keep");
}

TEST_F(LauncherRun, FramesOnAFullDiskLeaveOnlyWholeFrames) {
    Pack({kDraw, 0});
    SmallDisk disk(dir_ / "small", "24k");
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs without root";
    // Some 214 frames of about 1 kB each do not fit in 24 kB: the run stops at the first that
    // does not, says so once and fails; every frame file left is a whole PNG.
    Result r = Show({"--frames", "small"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(Occurrences(r.err, "No space left on device"), 1) << r.err;
    EXPECT_EQ(Occurrences(r.err, "ZORVEN: "), 1) << r.err;
    const std::vector<std::string> names = Names(dir_ / "small");
    EXPECT_GT(names.size(), 2u);
    EXPECT_LT(names.size(), 214u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(name.size(), 10u);  // NNNNNN.png: no temporary file stays behind
        testsupport::Frame frame;
        EXPECT_TRUE(testsupport::ReadFrame((dir_ / "small" / name).string(), frame));
    }
}

TEST_F(LauncherRun, AVideoOnAFullDiskFailsTheRunOnce) {
    Pack({kDraw, 0});
    SmallDisk disk(dir_ / "small", "64k");
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs without root";
    Result r = Show({"--record", "small/v.mkv", "--record-size", "320x240"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(Occurrences(r.err, "cannot record " + (dir_ / "small" / "v.mkv").string()), 1)
        << r.err;
    EXPECT_EQ(r.err.find("wrote"), std::string::npos) << r.err;
}

TEST_F(LauncherRun, ASecondRecordingOfTheSameFileIsRefused) {
    Pack({kSpin, 0});
    // SPIN.EXE waits for retraces for ever: the first run records until it is stopped.
    testsupport::ShowProcess first(
        dir_, "./ZORVEN.EXE",
        {"--record", "v.mkv", "--record-size", "320x240", "--trace", "t.txt"});
    for (int i = 0; i < 600 && SpinWaits() < 5; ++i) usleep(50'000);
    ASSERT_GE(SpinWaits(), 5);
    Result second = Show({"--record", "v.mkv", "--record-size", "320x240", "--overwrite"});
    EXPECT_EQ(second.exitCode, 2);
    EXPECT_EQ(second.err, "ZORVEN: cannot record " + (dir_ / "v.mkv").string() +
                              ": another run is recording to this file\n");
    kill(first.Pid(), SIGINT);
    const Result r = first.Wait();
    EXPECT_EQ(r.exitCode, 128 + SIGINT) << r.err;
    EXPECT_EQ(Occurrences(r.err, "finished " + (dir_ / "v.mkv").string()), 1) << r.err;
    // The first run's video is whole: every frame it said it wrote decodes.
    const long frames = VideoFrames(dir_ / "v.mkv");
    EXPECT_GT(frames, 0);
    EXPECT_NE(r.err.find(", " + std::to_string(frames) + " frames"), std::string::npos) << r.err;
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
