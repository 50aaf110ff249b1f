// Whole headless runs of the overblend part in the container: its scenes by their waits, and
// sampled frames of every scene, pixels and palette, against the part's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "tests/support/frame_rules.h"
#include "tests/support/part_run.h"

namespace {

using showrun::Runs;
using showrun::RunsBuilder;

constexpr int kWidth = 320, kHeight = 200;
const Runs kFadeFrame = {{"R", 1}, {"W0:256", 1}};  // a fade step: its retrace, then the DAC

// The palette is built first, a few registers at a time; from the first frame on the runs are
// the scenes'.
Runs ScenesOnly(const Runs& runs) {
    Runs out;
    bool started = false;
    for (const auto& run : runs) {
        started = started || run.first == "P";
        if (started) out.push_back(run);
    }
    return out;
}

TEST(OverblendRun, PlaysEveryScene) {
    const showrun::RunResult run = showrun::RunPart("OVERBLND.EXE", {});
    int exitCode = -1;
    const auto events = showrun::PartEvents(run, "OVERBLND.EXE", exitCode);
    ASSERT_FALSE(events.empty()) << "no run of OVERBLND.EXE in the trace:\n" << run.out;
    EXPECT_EQ(exitCode, 0);

    const Runs got = showrun::TokenRuns(events);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), (std::pair<std::string, int>{"M13h", 1}));
    // Before the first frame: only palette writes (the loader keeps its palette to itself).
    for (const auto& [token, count] : got) {
        if (token == "P") break;
        if (token != "M13h") {
            EXPECT_EQ(token[0], 'W') << token;
        }
    }

    RunsBuilder b;
    b.Add("P", 31 + 21 + 101);  // in place, aside by (2, 1), circling
    b.Add("W0:256");            // the white flash
    b.Repeat(kFadeFrame, 22);   // steps 0, 3, ..., 63, each before its frame
    b.Add("P", 201 - 22);       // the orbit goes on unpaced
    b.Repeat(kFadeFrame, 65);   // into pink, each step after its frame
    b.Repeat(kFadeFrame, 65);   // to black, nothing drawn
    const Runs want = b.Build();
    const Runs scenes = ScenesOnly(got);
    ASSERT_EQ(scenes.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(scenes[i], want[i]) << "run " << i;
}

// --- Every scene's frames against the rules ---------------------------------------------------

// The part's rules written plainly: the orbit tables, the gradient palette, the two passes.
int OrbitEntry(int i, bool cosine) {
    // At the quarter points the exact values, not double arithmetic's near misses.
    constexpr int kQuarterSin[] = {20, 40, 20, 0}, kQuarterCos[] = {40, 20, 0, 20};
    if (i % 64 == 0) return cosine ? kQuarterCos[i / 64] : kQuarterSin[i / 64];
    const double a = i * std::numbers::pi / 128;
    return static_cast<int>(std::trunc((cosine ? std::cos(a) : std::sin(a)) * 20 + 20));
}
int OrbitSin(int i) {
    return OrbitEntry(i & 255, false);
}
int OrbitCos(int i) {
    return OrbitEntry(i & 255, true);
}

// Block i runs from (0, 4i, i) to (3i, 0, 4i); between them a sixteenth of the way a register.
framerules::Bytes BlockPalette() {
    framerules::Bytes pal(768);
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; ++j) {
            std::uint8_t* reg = &pal[3 * (16 * i + j)];
            if (j == 0) {
                reg[0] = 0, reg[1] = 4 * i, reg[2] = i;
            } else if (j == 15) {
                reg[0] = 3 * i, reg[1] = 0, reg[2] = 4 * i;
            } else {
                reg[0] = 3 * i * j / 16, reg[1] = i * (16 - j) / 4, reg[2] = i + 3 * i * j / 16;
            }
        }
    }
    return pal;
}

struct Offsets {
    int dx, dy, ax, ay;
};

// The offsets of drawn frame d (from 1): 31 in place, 21 with the copy at (2, 1), 101 circling
// from b = 160 by 4, then 201 + 65 orbiting from b = 52 (160 + 4 * 101) by 6 and c = 160 by 3.
Offsets OffsetsOf(int d) {
    if (d <= 31) return {0, 0, 0, 0};
    if (d <= 52) return {0, 0, 2, 1};
    if (d <= 153) {
        const int b = 160 + 4 * (d - 53);
        return {0, 0, OrbitCos(b), OrbitSin(b)};
    }
    const int b = 52 + 6 * (d - 154), c = 160 + 3 * (d - 154);
    return {2 * OrbitSin(c), OrbitCos(b), OrbitCos(b), OrbitSin(b)};
}

// One drawn frame: the mask (16 v) stamped at (dx, dy) where it is not 0, every other byte one
// block down; then the picture added at (ax, ay), modulo 256.
void DrawFrame(framerules::Bytes& frame, const framerules::Bytes& picture, Offsets o) {
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t& p = frame[y * kWidth + x];
            const int s = x >= o.dx && y >= o.dy ? 16 * picture[(y - o.dy) * kWidth + x - o.dx] : 0;
            p = static_cast<std::uint8_t>(s != 0 ? s : (p < 16 ? 0 : p - 16));
        }
    }
    for (int y = o.ay; y < kHeight; ++y) {
        for (int x = o.ax; x < kWidth; ++x) {
            frame[y * kWidth + x] += picture[(y - o.ay) * kWidth + x - o.ax];
        }
    }
}

TEST(OverblendRules, ReferencesAgreeWithTheRulesFigures) {
    EXPECT_EQ(OrbitSin(32), 34);
    EXPECT_EQ(OrbitSin(160), 5);
    EXPECT_EQ(OrbitCos(96), 5);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(OrbitCos(i) == 0, i >= 116 && i <= 140) << i;
    const framerules::Bytes pal = BlockPalette();
    struct Entry {
        int index, r, g, b;
    };
    for (Entry e :
         {Entry{17, 0, 3, 1}, Entry{34, 0, 7, 2}, Entry{240, 0, 60, 15}, Entry{241, 2, 56, 17},
          Entry{242, 5, 52, 20}, Entry{254, 39, 7, 54}, Entry{255, 45, 0, 60}}) {
        EXPECT_EQ(pal[3 * e.index], e.r) << e.index;
        EXPECT_EQ(pal[3 * e.index + 1], e.g) << e.index;
        EXPECT_EQ(pal[3 * e.index + 2], e.b) << e.index;
    }
}

// Retraces from the part's start. Scenes 1-3 draw a frame a retrace (drawn frame d is shown
// at d). Scene 4 sets white and waits before each of its 22 fade steps (0, 3, ..., 63), so
// retrace 154 + i shows the frame drawn before (153 + i) under step 3 (i - 1), and from its
// 23rd frame on, paced again, retrace 154 + i shows frame 154 + i under step 63 (frame 175,
// drawn between two fade steps, is never shown). Scene 5 draws, then waits: retrace 355 + j
// shows frame 355 + j under pink step j - 1. Scene 6 draws nothing: retrace 420 + s shows
// frame 419 under black step s - 1. The screen is cleared after the last step, at 484.
enum class Pal { Block, Flash, Pink, Black };
struct Sample {
    int retrace;
    int drawn;  // the drawn frame on the screen, 0 for the cleared screen
    Pal pal;
    int step;
    const char* what;
};
const Sample kSamples[] = {
    {1, 1, Pal::Block, 0, "in place: the picture in its block colours"},
    {2, 2, Pal::Block, 0, "in place, second frame"},
    {31, 31, Pal::Block, 0, "in place, last"},
    {32, 32, Pal::Block, 0, "the copy aside by (2, 1), first"},
    {52, 52, Pal::Block, 0, "aside, last"},
    {53, 53, Pal::Block, 0, "circling, first: b = 160"},
    {100, 100, Pal::Block, 0, "circling"},
    {153, 153, Pal::Block, 0, "circling, last: b = 148"},
    {154, 153, Pal::Flash, 0, "the white flash over the last circling frame"},
    {155, 154, Pal::Flash, 0, "orbit, first frame, fade step 0"},
    {156, 155, Pal::Flash, 3, "orbit, fade step 3"},
    {175, 174, Pal::Flash, 60, "orbit, fade step 60"},
    {176, 176, Pal::Flash, 63, "orbit paced again, fade stopped at 63"},
    {260, 260, Pal::Flash, 63, "orbit"},
    {354, 354, Pal::Flash, 63, "orbit, last"},
    {355, 355, Pal::Pink, 0, "into pink, first frame"},
    {357, 357, Pal::Pink, 1, "into pink, step 1"},
    {390, 390, Pal::Pink, 34, "into pink, step 34"},
    {419, 419, Pal::Pink, 63, "into pink, last frame drawn"},
    {420, 419, Pal::Pink, 64, "all pink"},
    {421, 419, Pal::Black, 0, "to black, step 0"},
    {422, 419, Pal::Black, 1, "to black, step 1"},
    {452, 419, Pal::Black, 31, "to black, step 31"},
    {484, 419, Pal::Black, 63, "to black, step 63: (1, 1, 1)"},
    {485, 0, Pal::Black, 64, "after the part: cleared screen, black"},
};

TEST(OverblendRules, EveryScenesFramesAreTheRulesByteForByte) {
    std::vector<std::int64_t> offsets;
    for (const Sample& s : kSamples) offsets.push_back(s.retrace);
    const framerules::PartDump run = framerules::DumpPart("OVERBLND.EXE", offsets);
    ASSERT_GE(run.start, 0) << run.out;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.exit, run.start + 484);

    const framerules::Bytes picture = framerules::LoadPicture("plovik2.pcx").pixels;
    const framerules::Bytes block = BlockPalette();
    const framerules::Bytes white = framerules::AllRegisters(63, 63, 63);
    const framerules::Bytes pink = framerules::AllRegisters(63, 30, 63);
    const framerules::Bytes black = framerules::AllRegisters(0, 0, 0);
    const framerules::Bytes flashEnd = framerules::FadeStep(white, block, 63);
    const framerules::Bytes pinkEnd = framerules::FadeStep(flashEnd, pink, 64);

    std::map<int, framerules::Bytes> shown;
    shown[0] = framerules::Bytes(kWidth * kHeight, 0);
    framerules::Bytes frame(kWidth * kHeight, 0);
    for (int d = 1; d <= 419; ++d) {
        DrawFrame(frame, picture, OffsetsOf(d));
        for (const Sample& s : kSamples) {
            if (s.drawn == d) shown[d] = frame;
        }
    }
    for (const Sample& s : kSamples) {
        framerules::Expected want;
        want.program = s.retrace <= 484 ? "OVERBLND.EXE" : "KELPRUN.EXE";  // then the launcher
        want.pixels = shown.at(s.drawn);
        switch (s.pal) {
            case Pal::Block:
                want.palette = block;
                break;
            case Pal::Flash:
                want.palette = framerules::FadeStep(white, block, s.step);
                break;
            case Pal::Pink:
                want.palette = framerules::FadeStep(flashEnd, pink, s.step);
                break;
            case Pal::Black:
                want.palette = framerules::FadeStep(pinkEnd, black, s.step);
                break;
        }
        framerules::ExpectDump(run, s.retrace, want, s.what);
    }
}

}  // namespace
