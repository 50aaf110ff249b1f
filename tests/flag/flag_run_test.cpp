// Whole headless runs of the flag part in the container: the frame loop and the fade by their
// paces and palette writes, the early end on a key, the memory check, what the frames show and
// the text mode at the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/intro/headless_run.h"

namespace {

using showrun::Runs;
using showrun::RunsBuilder;

const std::string kPart = "FAHNE.EXE";

// The shipped text of 7,021 bytes ends the loop after its line at offset 7,020, line 351, which
// is drawn in frame 16 * 352.
constexpr int kFramesOfTheWholeText = 16 * 352;
constexpr int kFadeSteps = 201;

// The fixed start: mode 13h, the glyph sheet's palette after its retrace, the flag's palette.
RunsBuilder Start() {
    RunsBuilder b;
    b.Add("M13h");
    b.Add("R");
    b.Add("W0:256", 2);
    return b;
}

int Count(const std::vector<showrun::TraceLine>& events, const std::string& event) {
    int n = 0;
    for (const auto& e : events) n += e.event == event;
    return n;
}

// The launcher's "flush N" after the part: how many keys the part left in the buffer.
int KeysLeft(const showrun::RunResult& run) {
    for (const auto& t : run.trace) {
        if (t.program == "KELPRUN.EXE" && t.event == "flush") return std::stoi(t.args);
    }
    return -1;
}

void ExpectRuns(const std::vector<showrun::TraceLine>& events, const Runs& want) {
    const Runs got = showrun::TokenRuns(events);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "run " << i;
}

std::string FrameFile(const std::string& dir, std::int64_t index) {
    char name[64];
    std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(index));
    return dir + name;
}

// The colours the flag alone can give: black, shades 24..104 of the red ramp and 144..224 of
// the grey one. Text added onto it gives others too (1..23, 105..143, 225..255).
bool FlagColour(int p) {
    return p == 0 || (p >= 24 && p <= 104) || (p >= 144 && p <= 224);
}

TEST(FlagRun, ScrollsTheWholeTextThenFadesToTextMode) {
    const showrun::RunResult run = showrun::RunPart(kPart, {});
    int exitCode = -1;
    const auto events = showrun::PartEvents(run, kPart, exitCode);
    ASSERT_FALSE(events.empty()) << "no run of FAHNE.EXE in the trace:\n" << run.out;
    EXPECT_EQ(exitCode, 0);
    ExpectRuns(events, Start()
                           .Add("P", kFramesOfTheWholeText)
                           .Repeat({{"R", 1}, {"W0:256", 1}}, kFadeSteps)
                           .Add("Mtext")
                           .Build());
    EXPECT_EQ(Count(events, "keypoll"), 2 * kFramesOfTheWholeText) << "two looks per frame";
    EXPECT_EQ(Count(events, "keyread"), 0) << "the part never reads a key";
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(FlagRun, AKeyEndsThePartAfterTheFrameThatSeesIt) {
    // 107 ms lies in retrace 7, after frame 7's two looks (frame k is drawn in retrace k, the
    // first retrace being the glyph sheet's): frame 8 sees the key and is the last.
    const std::string dir = showrun::TempDir("flag-key");
    const showrun::RunResult run =
        showrun::RunPart(kPart, {"--keys", "0.107:Space", "--frames", dir, "--frame-range", "2:9"});
    int exitCode = -1;
    const auto events = showrun::PartEvents(run, kPart, exitCode);
    ASSERT_FALSE(events.empty()) << run.out;
    EXPECT_EQ(exitCode, 0);
    int framesBeforeTheKey = 1;
    for (const auto& e : events) {
        if (e.event == "pace") ++framesBeforeTheKey;
        if (e.event == "keypoll" && e.nanos >= 107'000'000) break;
    }
    EXPECT_EQ(framesBeforeTheKey, 8);
    ExpectRuns(events, Start()
                           .Add("P", framesBeforeTheKey)
                           .Repeat({{"R", 1}, {"W0:256", 1}}, kFadeSteps)
                           .Add("Mtext")
                           .Build());
    EXPECT_EQ(KeysLeft(run), 1) << "the key stays in the buffer for the launcher to empty";
    // Frames 1..8 (retraces 2..9): the first line of text comes in frame 16, so none shows.
    for (int r = 2; r <= 9; ++r) {
        showrun::Frame frame;
        ASSERT_TRUE(showrun::ReadFrame(FrameFile(dir, r), frame)) << FrameFile(dir, r);
        for (int p = 0; p < 64000; ++p) {
            ASSERT_TRUE(FlagColour(frame.pixels[p])) << "retrace " << r << ", pixel " << p;
        }
    }
}

TEST(FlagRun, TooLittleMemoryEndsWithTheMessageBeforeTheModeIsSet) {
    // 7,021 + 173,840 = 180,861 bytes are needed; 176 KiB = 180,224 bytes are too few.
    const showrun::RunResult run = showrun::RunPart(kPart, {"--memory", "176"});
    int exitCode = -1;
    const auto events = showrun::PartEvents(run, kPart, exitCode);
    ASSERT_FALSE(events.empty()) << run.out;
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(run.out.find("Not enough free memory!\r\n"), std::string::npos) << run.out;
    for (const auto& e : events) {
        EXPECT_NE(e.event, "mode") << "the video mode was set";
        EXPECT_NE(e.event, "dacwrite") << "the palette was touched";
    }
    // The launcher still closes the show.
    EXPECT_NE(run.out.find("morbid, isn`t it?"), std::string::npos) << run.out;
}

TEST(FlagRun, JustEnoughMemoryPlays) {
    // 177 KiB = 181,248 bytes hold every buffer; the key keeps the run short.
    const showrun::RunResult run =
        showrun::RunPart(kPart, {"--memory", "177", "--keys", "0.5:Space"});
    int exitCode = -1;
    const auto events = showrun::PartEvents(run, kPart, exitCode);
    ASSERT_FALSE(events.empty()) << run.out;
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(run.out.find("Not enough"), std::string::npos) << run.out;
    EXPECT_GT(Count(events, "pace"), 30);
}

TEST(FlagRun, TextShowsOnlyInItsWindowAndTheFlagRepeatsEvery128Frames) {
    // Retrace r shows frame r - 1, drawn at phase 2 (r - 2). Retraces 300..430: lines 16 and on,
    // the first paragraph, in the window.
    const std::string dir = showrun::TempDir("flag-window");
    showrun::RunPart(kPart, {"--frames", dir, "--frame-range", "300:430"});
    std::vector<showrun::Frame> frames(131);
    for (int r = 300; r <= 430; ++r) {
        ASSERT_TRUE(showrun::ReadFrame(FrameFile(dir, r), frames[r - 300])) << FrameFile(dir, r);
        ASSERT_EQ(frames[r - 300].mode, "13h");
    }
    int textFrames = 0;
    for (int f = 0; f <= 130; ++f) {
        int text = 0;
        for (int y = 0; y < 200; ++y) {
            const bool inWindow = y >= 50 && y <= 149;
            for (int x = 0; x < 320; ++x) {
                const int p = frames[f].pixels[y * 320 + x];
                if (inWindow) {
                    text += !FlagColour(p);
                } else {
                    ASSERT_TRUE(FlagColour(p)) << "retrace " << 300 + f << " at " << x << "," << y;
                }
            }
        }
        textFrames += text > 0;
    }
    EXPECT_GT(textFrames, 0) << "no colour of added text in the window";
    // Phase 2 (r - 2) wraps at 256: outside the window retraces r and r + 128 are the same.
    for (int f = 0; f <= 2; ++f) {
        for (int y : {0, 30, 49, 150, 170, 199}) {
            for (int x = 0; x < 320; ++x) {
                ASSERT_EQ(frames[f].pixels[y * 320 + x], frames[f + 128].pixels[y * 320 + x])
                    << "retraces " << 300 + f << " and " << 428 + f << " at " << x << "," << y;
            }
        }
    }
}

TEST(FlagRun, LastFrameShowsBlankLinesAndTheFadeEndsInBlack) {
    // The first frame shows at retrace 2 (retrace 1 is the glyph sheet's), so the loop's last
    // frame at retrace 1 + 5,632. The fade's step s waits for retrace 5,633 + 201 - s and
    // writes round(c * s / 200), 0 for every component from s = 1 on: retrace 5,834 shows the
    // last picture still in mode 13h, all black. Text mode follows in the same retrace.
    const int last = 1 + kFramesOfTheWholeText;
    const int black = last + kFadeSteps;
    const std::string dir = showrun::TempDir("flag-end");
    char range[64];
    std::snprintf(range, sizeof range, "%d:%d", last, black);
    showrun::RunPart(kPart, {"--frames", dir, "--frame-range", range});

    showrun::Frame frame;
    ASSERT_TRUE(showrun::ReadFrame(FrameFile(dir, last), frame)) << FrameFile(dir, last);
    EXPECT_EQ(frame.mode, "13h");
    for (int p = 0; p < 64000; ++p) {
        ASSERT_TRUE(FlagColour(frame.pixels[p])) << "text left at pixel " << p;
    }
    // The flag's palette, 6-bit values widened to 8 bits: register 119 is (62, 0, 0).
    EXPECT_EQ(frame.palette[3 * 119], (62 << 2) | (62 >> 4));
    EXPECT_EQ(frame.palette[3 * 119 + 1], 0);

    showrun::Frame end;
    ASSERT_TRUE(showrun::ReadFrame(FrameFile(dir, black), end)) << FrameFile(dir, black);
    EXPECT_EQ(end.mode, "13h");
    EXPECT_EQ(end.pixels, frame.pixels) << "the fade leaves the last picture alone";
    for (int i = 0; i < 256 * 3; ++i) ASSERT_EQ(end.palette[i], 0) << "palette byte " << i;
}

}  // namespace
