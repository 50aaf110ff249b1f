// Recordings of real runs of the container, read back with ffprobe and ffmpeg: each format's
// stream against the retraces of the same run, the lossless master against the run's frame
// dumps, refusals before any work, a lack of memory named as such, and a capture stopped with
// Ctrl+C once and twice.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/dump_reader.h"
#include "tests/support/show_run.h"
#include "tests/support/trace.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPart = "FIRE7.EXE";

fs::path FreshDir(const std::string& name) {
    const fs::path dir =
        fs::path(testing::TempDir()) / ("record-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

struct Output {
    int status = -1;  // exit status, or 128 + N when signal N ended it
    std::string text;
};

// A tool (ffprobe, ffmpeg) run with `args`: its exit status, its standard output and error.
Output Tool(const std::string& program, const std::vector<std::string>& args) {
    const testsupport::ShowResult r = testsupport::Run(".", program, args);
    return {r.exitCode, r.out + r.err};
}

// ffprobe's key=value lines for the first video stream. Frames are counted by decoding them
// (nb_read_frames), or, where that takes too long (FFV1 at 1600 x 1200 decodes at a tenth of
// real time), by reading their packets (nb_read_packets): each packet is one frame in both
// formats, which have no B-frames.
std::map<std::string, std::string> Probe(const fs::path& file, bool decode) {
    const Output out =
        Tool(FFPROBE_PATH, {"-v", "error", decode ? "-count_frames" : "-count_packets",
                            "-select_streams", "v:0", "-show_entries",
                            "stream=codec_name,pix_fmt,width,height,r_frame_rate,avg_frame_rate,"
                            "nb_read_frames,nb_read_packets",
                            "-of", "default=noprint_wrappers=1", file.string()});
    std::map<std::string, std::string> fields;
    std::size_t at = 0;
    while (at < out.text.size()) {
        const std::size_t end = out.text.find('\n', at);
        const std::string line =
            out.text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    if (out.status != 0) ADD_FAILURE() << "ffprobe failed on " << file << ":\n" << out.text;
    return fields;
}

// The show run headless with FIRE7.EXE alone, `options` (separated by blanks) after `args`:
// its exit status and its standard output and error together.
Output RecordPart(std::vector<std::string> args, const std::string& options) {
    args.insert(args.begin(), {"--headless", "--only", kPart});
    std::istringstream words(options);
    for (std::string w; words >> w;) args.push_back(w);
    const testsupport::ShowResult r = testsupport::RunShow(args);
    return {r.exitCode, r.out + r.err};
}

std::size_t FileCount(const fs::path& dir) {
    std::size_t n = 0;
    if (fs::exists(dir))
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++n;
    return n;
}

// A mode 13h frame dump: the indices, the palette (8-bit RGB) and the text chunks.
using Dump = testsupport::Frame;

bool ReadDump(const fs::path& path, Dump& dump) {
    return testsupport::ReadFrame(path.string(), dump) && dump.pixels.size() == 320u * 200u;
}

// The run of the part once for each recording, with its frame dumps: one per retrace.
struct Recording {
    Output launcher;
    fs::path video, frames;
};

Recording Record(const std::string& name, const std::string& options) {
    Recording run;
    const fs::path dir = FreshDir(name);
    run.video = dir / name;
    run.frames = dir / "frames";
    run.launcher =
        RecordPart({"--frames", run.frames.string(), "--record", run.video.string()}, options);
    return run;
}

TEST(RecordRun, EachFormatHasOneFramePerRetraceAt70PerSecond) {
    struct Case {
        const char* name;
        const char* options;
        const char* codec;
        const char* pixels;
        const char* width;
        const char* height;
        bool decode;
    } cases[] = {
        {"show.mp4", "", "h264", "yuv420p", "1600", "1200", true},
        {"show.mkv", "", "ffv1", "bgr0", "1600", "1200", false},
        {"small.mp4", "--record-size 640x480 --record-quality fast", "h264", "yuv420p", "640",
         "480", true},
        {"odd.mkv", "--record-size 1001x750", "ffv1", "bgr0", "1001", "750", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Recording run = Record(c.name, c.options);
        ASSERT_EQ(run.launcher.status, 0) << run.launcher.text;
        const std::size_t retraces = FileCount(run.frames);
        ASSERT_GT(retraces, 100u);
        auto probe = Probe(run.video, c.decode);
        EXPECT_EQ(probe["codec_name"], c.codec);
        EXPECT_EQ(probe["pix_fmt"], c.pixels);
        EXPECT_EQ(probe["width"], c.width);
        EXPECT_EQ(probe["height"], c.height);
        EXPECT_EQ(probe["r_frame_rate"], "70/1");
        EXPECT_EQ(probe["avg_frame_rate"], "70/1");
        EXPECT_EQ(probe[c.decode ? "nb_read_frames" : "nb_read_packets"], std::to_string(retraces));
        fs::remove_all(run.video.parent_path());
    }
}

TEST(RecordRun, TheMasterIsTheFrameDumpUpscaledFiveBySixThroughItsPalette) {
    const Recording run = Record("master.mkv", "");
    ASSERT_EQ(run.launcher.status, 0) << run.launcher.text;
    // The display off; the picture stretched by register 9 to 21, 19 and 14 scan lines a row;
    // the fire burning at 4 scan lines a row.
    const int frames[] = {0, 2, 5, 10, 25};
    std::string select;
    for (int k : frames)
        select.append(select.empty() ? "" : "+")
            .append("eq(n\\,")
            .append(std::to_string(k))
            .append(")");
    const fs::path raw = run.video.parent_path() / "frames.rgb";
    const Output decoded = Tool(
        FFMPEG_PATH, {"-v", "error", "-i", run.video.string(), "-vf", "select='" + select + "'",
                      "-vsync", "passthrough", "-frames:v", std::to_string(std::size(frames)), "-f",
                      "rawvideo", "-pix_fmt", "rgb24", "-y", raw.string()});
    ASSERT_EQ(decoded.status, 0) << decoded.text;
    constexpr std::size_t kFrameBytes = 1600 * 1200 * 3;
    ASSERT_EQ(fs::file_size(raw), kFrameBytes * std::size(frames));
    std::FILE* file = std::fopen(raw.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<std::uint8_t> got(kFrameBytes), want(kFrameBytes);
    for (int k : frames) {
        SCOPED_TRACE("retrace " + std::to_string(k));
        ASSERT_EQ(std::fread(got.data(), 1, kFrameBytes, file), kFrameBytes);
        const std::string name = testsupport::DumpName(k);
        Dump dump;
        ASSERT_TRUE(ReadDump(run.frames / name, dump)) << name;
        // 1200 rows are three for each of the 400 scan lines; each pixel row shows for register 9
        // + 1 scan lines; each pixel is five columns wide. With the display off the screen is
        // black.
        const bool on = dump.texts["display"] == "on";
        const int linesPerRow = (std::stoi(dump.texts["crtc9"]) & 0x1F) + 1;
        for (int y = 0; y < 1200; ++y)
            for (int x = 0; x < 1600; ++x) {
                std::uint8_t* p = &want[(static_cast<std::size_t>(y) * 1600 + x) * 3];
                const int row = y / 3 / linesPerRow;  // below 200 at these zooms: in the dump
                const std::uint8_t* c = &dump.palette[3 * dump.pixels[row * 320 + x / 5]];
                p[0] = on ? c[0] : 0;
                p[1] = on ? c[1] : 0;
                p[2] = on ? c[2] : 0;
            }
        std::size_t firstDifference = 0;
        while (firstDifference < kFrameBytes && got[firstDifference] == want[firstDifference])
            ++firstDifference;
        EXPECT_EQ(firstDifference, kFrameBytes)
            << "first difference at pixel (" << firstDifference / 3 % 1600 << ", "
            << firstDifference / 3 / 1600 << "), crtc9 " << dump.texts["crtc9"] << ", display "
            << dump.texts["display"];
    }
    std::fclose(file);
    fs::remove_all(run.video.parent_path());
}

TEST(RecordRun, RefusesBeforeAnyWorkWithExitStatus2) {
    const fs::path dir = FreshDir("refusals");
    const fs::path plainFile = dir / "plain";
    std::ofstream(plainFile) << "x\n";
    struct Case {
        std::string record;
        std::string options;
        std::string says;
    } cases[] = {
        {(dir / "show.avi").string(), "",
         "must end in .mp4 (H.264, to share) or .mkv (FFV1, lossless)"},
        {(dir / "missing" / "show.mp4").string(), "",
         "cannot create the file: No such file or directory"},
        {(plainFile / "show.mkv").string(), "", "cannot create the file: Not a directory"},
        {(dir / "odd.mp4").string(), "--record-size 1601x1200",
         "only even widths and heights, not 1601x1200"},
        {(dir / "huge.mkv").string(), "--record-size 8000x6000",
         "the largest video is 7680x5760, not 8000x6000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        const fs::path frames = dir / "frames", trace = dir / "trace.txt";
        const Output out = RecordPart(
            {"--trace", trace.string(), "--frames", frames.string(), "--record", c.record},
            c.options);
        EXPECT_EQ(out.status, 2) << out.text;
        EXPECT_NE(out.text.find("cannot record " + c.record + ": "), std::string::npos) << out.text;
        EXPECT_NE(out.text.find(c.says), std::string::npos) << out.text;
        EXPECT_FALSE(fs::exists(c.record));
        // No part ran: nothing in the trace, no frame dumped.
        EXPECT_TRUE(!fs::exists(trace) || fs::file_size(trace) == 0);
        EXPECT_EQ(FileCount(frames), 0u);
    }
    fs::remove_all(dir);
}

// Under an address-space limit too small for the encoder, the cause is named once in our own
// words, not as a size the encoder would refuse, and libav's own lines ("[libx264 @ 0x...]")
// stay off the terminal unless ZORVEN_LIBAV_LOG asks for them. (x264 itself writes a failed
// allocation to standard error, past libav.) (A sanitizer build cannot start under such a
// limit: its shadow memory alone is larger.)
TEST(RecordRun, AnEncoderShortOfMemorySaysSoOnceInOurWords) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer does not run under ulimit -v";
#else
    const fs::path dir = FreshDir("memory");
    const fs::path video = dir / "big.mp4";
    struct Case {
        const char* environment;
        bool libavLines;
    };
    for (const Case& c : {Case{"", false}, Case{"ZORVEN_LIBAV_LOG=info ", true}}) {
        SCOPED_TRACE(c.environment);
        // 8K frames are some 66 MB each: x264 cannot get its pictures in 600 MB.
        std::string command = "ulimit -v 600000; ";
        command += c.environment;
        command +=
            "exec ./ZORVEN.EXE --headless --only FIRE7.EXE --record-size 7680x5760 --record ";
        command += video.string();
        const Output out = Tool("sh", {"-c", command});
        EXPECT_EQ(out.status, 2) << out.text;
        const std::string said = "ZORVEN: cannot record " + video.string() + ": out of memory";
        const std::size_t at = out.text.find(said);
        EXPECT_NE(at, std::string::npos) << out.text;
        EXPECT_EQ(out.text.find(said, at + 1), std::string::npos) << "said twice:\n" << out.text;
        EXPECT_EQ(out.text.find("does not take"), std::string::npos) << out.text;
        EXPECT_NE(out.text.find("(ulimit -v)"), std::string::npos) << out.text;
        EXPECT_EQ(out.text.find(" @ 0x") != std::string::npos, c.libavLines) << out.text;
        EXPECT_FALSE(fs::exists(video));
    }
    fs::remove_all(dir);
#endif
}

// The launcher's stop signals end the show in order and finish the file.
TEST(RecordRun, ACaptureStoppedWithCtrlCPlaysToItsLastFrame) {
    const fs::path dir = FreshDir("stopped");
    const fs::path video = dir / "stopped.mp4";
    const fs::path trace = dir / "trace.txt";
    testsupport::ShowProcess show(".", "./ZORVEN.EXE",
                                  {"--headless", "--record", video.string(), "--record-size",
                                   "640x480", "--trace", trace.string()});
    // Well into the show's first part, with frames in flight: its trace has passed retrace 140
    // (waited for with a generous bound).
    auto reached = [&] {
        const auto lines = testsupport::ReadTrace(trace);
        return !lines.empty() && lines.back().retrace >= 140;
    };
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !reached() && !show.Ended() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(reached()) << "the show's trace never passed retrace 140";
    kill(show.Pid(), SIGINT);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!show.Ended()) {
        if (std::chrono::steady_clock::now() > deadline)
            FAIL() << "the launcher did not end within 30 s of SIGINT";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const testsupport::ShowResult r = show.Wait();
    EXPECT_EQ(r.signal, 0) << "ended by signal " << r.signal << " without finishing the file";
    auto probe = Probe(video, true);
    EXPECT_EQ(probe["codec_name"], "h264");
    EXPECT_GT(std::stol(probe["nb_read_frames"].empty() ? "0" : probe["nb_read_frames"]), 0);
    fs::remove_all(dir);
}

// A recording that takes long to finish (the largest size at the slowest quality) says what it
// is finishing at the first Ctrl+C; a second Ctrl+C ends the launcher at once and says what it
// leaves: the file cut short, which plays up to where it stopped.
TEST(RecordRun, ASecondCtrlCSaysWhatItLeavesBehind) {
    const fs::path dir = FreshDir("twice");
    const fs::path video = dir / "big.mp4";
    const fs::path trace = dir / "trace.txt";
    testsupport::ShowProcess show(
        ".", "./ZORVEN.EXE",
        {"--headless", "--only", kPart, "--record", video.string(), "--record-size", "7680x5760",
         "--record-quality", "best", "--trace", trace.string()});
    auto waitFor = [&](const std::function<bool()>& done, const char* what) {
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
             !done() && !show.Ended() && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(done()) << what;
        return done();
    };
    // A few frames captured: the part's trace has passed retrace 5.
    if (!waitFor(
            [&] {
                const auto lines = testsupport::ReadTrace(trace);
                return !lines.empty() && lines.back().retrace >= 5;
            },
            "the part's trace never passed retrace 5"))
        return;
    kill(show.Pid(), SIGINT);
    const std::string finishing = "ZORVEN: finishing " + video.string();
    if (!waitFor([&] { return show.ErrSoFar().find(finishing) != std::string::npos; },
                 "no word of what it finishes after the first Ctrl+C"))
        return;
    kill(show.Pid(), SIGINT);
    const testsupport::ShowResult r = show.Wait();
    EXPECT_EQ(r.exitCode, 128 + SIGINT) << r.err;
    EXPECT_NE(r.err.find("ZORVEN: left " + video.string() +
                         " cut short; it plays up to where it stopped"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("ZORVEN: wrote"), std::string::npos) << r.err;
    // The file opens and its frames decode (how many depends on when the second Ctrl+C came).
    const Output probe = Tool(FFPROBE_PATH, {"-v", "error", "-count_packets", "-show_entries",
                                             "stream=codec_name", video.string()});
    EXPECT_EQ(probe.status, 0) << probe.text;
    EXPECT_NE(probe.text.find("codec_name=h264"), std::string::npos) << probe.text;
    fs::remove_all(dir);
}

}  // namespace
