// Whole headless runs of the overblend part in the container: its scenes by their waits, the
// blends its frames show, the pink and the black at its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "partlib/partlib.h"
#include "tests/intro/headless_run.h"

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

// The run's frames, by the order of its waits, and what they are checked against: the picture
// as the container holds it.
class OverblendFrames : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        machine::CreateLocal();
        partlib::InitLibrary();
        partlib::SkipPalette = 1;
        picture_.assign(kWidth * kHeight, 0);
        partlib::LoadPcx("ZORVEN.EXE", "plovik2.pcx", 0, 0, 200, picture_.data(), picture_.size());

        const showrun::RunResult first = showrun::RunPart("OVERBLND.EXE", {});
        int exitCode = -1;
        const auto events = showrun::PartEvents(first, "OVERBLND.EXE", exitCode);
        ASSERT_FALSE(events.empty()) << first.out;
        for (const auto& e : events) {
            if (e.event == "pace" || e.event == "retrace") waits_.push_back(e.retrace);
        }
        ASSERT_EQ(waits_.size(), 484u);
        after_ = events.back().retrace + 1;
        // Again, with the closing key a second after the part's end, dumping from the first
        // frame to the first retrace after the end, which shows what the part left.
        dir_ = showrun::TempDir("overblend-frames");
        char range[64];
        std::snprintf(range, sizeof range, "%lld:%lld", static_cast<long long>(waits_.front()),
                      static_cast<long long>(after_));
        char key[64];
        std::snprintf(key, sizeof key, "%.3f:Enter", events.back().nanos / 1e9 + 1.0);
        showrun::RunPart("OVERBLND.EXE", {"--frames", dir_, "--frame-range", range, "--keys", key});
    }

    static int V(int x, int y) { return x < 0 || y < 0 ? 0 : picture_[y * kWidth + x]; }

    // The frame dumped at retrace `index`.
    static showrun::Frame FrameAt(std::int64_t index) {
        char name[64];
        std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(index));
        showrun::Frame f;
        EXPECT_TRUE(showrun::ReadFrame(dir_ + name, f)) << dir_ + name;
        return f;
    }
    // The frame that the k-th wait of the run (from 0) shows.
    static showrun::Frame Wait(int k) { return FrameAt(waits_.at(k)); }

    // A dump's colour of register i as 6-bit values back from (v << 2) | (v >> 4).
    static std::vector<int> Colour(const showrun::Frame& f, int i) {
        return {f.palette[3 * i] >> 2, f.palette[3 * i + 1] >> 2, f.palette[3 * i + 2] >> 2};
    }

    // Frames of the first three scenes: the mask stays in place, so each pixel is 16v of its
    // own picture value plus the value of the added copy at (ax, ay), and nothing else: where
    // the mask is 0 the last frame's sum was below 16 and has decayed to 0.
    static void ExpectInPlaceBlend(const showrun::Frame& f, int ax, int ay) {
        ASSERT_EQ(f.pixels.size(), 64000u);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(f.pixels[y * kWidth + x], 16 * V(x, y) + V(x - ax, y - ay))
                    << "at " << x << "," << y << " with the copy at " << ax << "," << ay;
    }

    // Frames of the orbit: where the moved mask is stamped, the pixel is its block plus the
    // added copy's value; the trail elsewhere is not checked.
    static void ExpectStampedBlend(const showrun::Frame& f, int dx, int dy, int ax, int ay) {
        ASSERT_EQ(f.pixels.size(), 64000u);
        int stamped = 0;
        for (int y = dy; y < kHeight; ++y)
            for (int x = dx; x < kWidth; ++x) {
                const int v = V(x - dx, y - dy);
                if (v == 0) continue;
                ++stamped;
                ASSERT_EQ(f.pixels[y * kWidth + x], 16 * v + V(x - ax, y - ay))
                    << "at " << x << "," << y << " with the mask at " << dx << "," << dy
                    << " and the copy at " << ax << "," << ay;
            }
        EXPECT_GT(stamped, 1000);
    }

    static inline std::vector<std::uint8_t> picture_;
    static inline std::vector<std::int64_t> waits_;
    static inline std::int64_t after_ = 0;
    static inline std::string dir_;
};

TEST_F(OverblendFrames, PictureInItsGradientColours) {
    const showrun::Frame f = Wait(0);
    ExpectInPlaceBlend(f, 0, 0);  // value v shows register 17v
    ExpectInPlaceBlend(Wait(30), 0, 0);
    struct Entry {
        int index, r, g, b;
    };
    for (Entry e : {Entry{0, 0, 0, 0}, Entry{17, 0, 3, 1}, Entry{34, 0, 7, 2},
                    Entry{240, 0, 60, 15}, Entry{254, 39, 7, 54}, Entry{255, 45, 0, 60}}) {
        EXPECT_EQ(Colour(f, e.index), (std::vector<int>{e.r, e.g, e.b})) << "register " << e.index;
    }
}

TEST_F(OverblendFrames, AddedCopyStepsAsideThenCircles) {
    ExpectInPlaceBlend(Wait(31), 2, 1);
    ExpectInPlaceBlend(Wait(51), 2, 1);
    // b = 160: (OrbitCos, OrbitSin) = (trunc(20 - 14.14), trunc(20 - 14.14)).
    ExpectInPlaceBlend(Wait(52), 5, 5);
    // The 101st frame, b = 160 + 400 = 48 (mod 256): (trunc(20 + 7.65), trunc(20 + 18.48)).
    ExpectInPlaceBlend(Wait(152), 27, 38);
}

TEST_F(OverblendFrames, FlashThenBothCopiesOrbit) {
    // The first fade step's retrace still shows the last circling frame, all white.
    const showrun::Frame flash = Wait(153);
    ExpectInPlaceBlend(flash, 27, 38);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(Colour(flash, i), (std::vector<int>{63, 63, 63}));
    // The orbit's first frame: b = 52, c = 160; the mask at (2 * OrbitSin[160], OrbitCos[52]),
    // the copy at (OrbitCos[52], OrbitSin[52]) = (trunc(20 + 5.81), trunc(20 + 19.14)).
    ExpectStampedBlend(Wait(154), 10, 25, 25, 39);
    // Frame 22 follows frame 21 without a retrace between; from there on the k-th frame (from
    // 0) is shown by wait 153 + k. Frame 32: b = 52 + 192 = 244, c = 256, the mask at
    // (2 * 20, OrbitCos[244]) and the copy at (trunc(20 + 19.14), trunc(20 - 5.81)).
    ExpectStampedBlend(Wait(185), 40, 39, 39, 14);
    // The 201st: b = 52 + 1200 = 228, c = 160 + 600 = 248 (mod 256); the palette stopped at
    // step 63 from white: register 0 is 63 - trunc(63 * 63 / 64) = 1, register 255 (45, 0, 60)
    // is (63 - 17, 63 - 62, 63 - 2).
    const showrun::Frame last = Wait(353);
    ExpectStampedBlend(last, 32, 35, 35, 7);
    EXPECT_EQ(Colour(last, 0), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(Colour(last, 255), (std::vector<int>{46, 1, 61}));
}

TEST_F(OverblendFrames, OrbitEndsInPinkAndThePartInBlack) {
    // The last pink frame, b = 52 + 1590 = 106, c = 160 + 795 = 187 (mod 256), shown by the
    // first step to black: every register pink.
    const showrun::Frame pink = Wait(419);
    ExpectStampedBlend(pink, 0, 2, 2, 30);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(Colour(pink, i), (std::vector<int>{63, 30, 63}));
    // What the part left: mode 13h, a black palette, a cleared screen.
    const showrun::Frame end = FrameAt(after_);
    EXPECT_EQ(end.mode, "13h");
    for (int i = 0; i < 256 * 3; ++i) ASSERT_EQ(end.palette[i], 0) << "palette byte " << i;
    ASSERT_EQ(end.pixels.size(), 64000u);
    for (int p = 0; p < 64000; ++p) ASSERT_EQ(end.pixels[p], 0) << "pixel " << p;
}

}  // namespace
