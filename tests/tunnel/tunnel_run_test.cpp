// Whole headless runs of the tunnel part in the container: the scenes by their waits and
// palette writes, the memory check, the black palette at the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/intro/headless_run.h"

namespace {

using showrun::Runs;
using showrun::RunsBuilder;

const Runs kFadeFrame = {{"W0:256", 1}, {"P", 1}};  // a palette step, then the frame's pacing

TEST(TunnelRun, PlaysEveryScene) {
    // 258 KiB = 264,192 bytes: enough.
    const showrun::RunResult run = showrun::RunPart("TUNNEL6.EXE", {"--memory", "258"});
    int exitCode = -1;
    const auto events = showrun::PartEvents(run, "TUNNEL6.EXE", exitCode);
    ASSERT_FALSE(events.empty()) << "no run of TUNNEL6.EXE in the trace:\n" << run.out;
    EXPECT_EQ(exitCode, 0);

    RunsBuilder b;
    b.Add("M13h");
    b.Repeat({{"R", 1}, {"W0:256", 1}}, 3);  // the two maps and the texture, each with palette
    b.Add("W0:1");                           // colour 0 black
    b.Add("P", 252);                         // the tunnel
    b.Repeat(kFadeFrame, 9);                 // into white
    b.Add("W0:256", 65);                     // the picture out of white, no drawing between
    b.Add("W0:256");                         // the picture moved to the upper half
    b.Add("P", 180);                         // the face builds up over the picture
    b.Repeat({{"W0:256", 1}, {"D20", 1}}, 66);  // the picture fades out around it
    b.Repeat(kFadeFrame, 65);                // the face dissolves, the plasma fades in...
    b.Add("P", 81 - 65);                     // ...and its last frames without palette steps
    b.Add("P", 90);                          // the plasma face builds up
    b.Add("W0:128");                         // its colours take the plasma's ramp
    b.Repeat(kFadeFrame, 65);                // and turn red
    b.Add("W0:256", 65);                     // to black
    const Runs want = b.Build();
    const Runs got = showrun::TokenRuns(events);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "run " << i;
}

TEST(TunnelRun, TooLittleMemoryEndsWithTheMessageBeforeTheModeIsSet) {
    // 257 KiB = 263,168 bytes: short of 264,000.
    const showrun::RunResult run = showrun::RunPart("TUNNEL6.EXE", {"--memory", "257"});
    int exitCode = -1;
    const auto events = showrun::PartEvents(run, "TUNNEL6.EXE", exitCode);
    ASSERT_FALSE(events.empty()) << run.out;
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(run.out.find("Not enough memory!\r\n"), std::string::npos) << run.out;
    for (const auto& e : events) {
        EXPECT_NE(e.event, "mode") << "the video mode was set";
        EXPECT_NE(e.event, "dacwrite") << "the palette was touched";
    }
}

TEST(TunnelRun, LastFaceFrameShowsThePlasmaAndTheEndIsBlack) {
    const showrun::RunResult first = showrun::RunPart("TUNNEL6.EXE", {});
    int exitCode = -1;
    const auto events = showrun::PartEvents(first, "TUNNEL6.EXE", exitCode);
    ASSERT_FALSE(events.empty());
    std::int64_t lastPace = -1;
    for (const auto& e : events) {
        if (e.event == "pace") lastPace = e.retrace;
    }
    ASSERT_GT(lastPace, 0);
    // Again, with the closing key a second after the part's end, dumping the retraces from the
    // last face frame to the first one after the end, which shows what the part left.
    const std::int64_t end = events.back().nanos;
    const std::int64_t after = events.back().retrace + 1;
    const std::string dir = showrun::TempDir("tunnel-end");
    char range[64];
    std::snprintf(range, sizeof range, "%lld:%lld", static_cast<long long>(lastPace),
                  static_cast<long long>(after));
    char key[64];
    std::snprintf(key, sizeof key, "%.3f:Enter", end / 1e9 + 1.0);
    showrun::RunPart("TUNNEL6.EXE", {"--frames", dir, "--frame-range", range, "--keys", key});
    auto frameFile = [&dir](std::int64_t index) {
        char name[64];
        std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(index));
        return dir + name;
    };

    // The last face frame: the plasma (129..255) on either side of the face, which keeps to
    // columns 101..219, and the picture's cleared border, 0 + 128, in columns 0..31 and 288..319.
    showrun::Frame face;
    ASSERT_TRUE(showrun::ReadFrame(frameFile(lastPace), face)) << frameFile(lastPace);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int p = face.pixels[y * 320 + x];
            if (x < 32 || x >= 288) {
                ASSERT_EQ(p, 128) << "border at " << x << "," << y;
            } else if (x < 100 || x > 220) {
                ASSERT_GE(p, 129) << "plasma at " << x << "," << y;
            }
        }
    }

    showrun::Frame last;
    ASSERT_TRUE(showrun::ReadFrame(frameFile(after), last)) << frameFile(after);
    EXPECT_EQ(last.mode, "13h");
    for (int i = 0; i < 256 * 3; ++i) ASSERT_EQ(last.palette[i], 0) << "palette byte " << i;
}

}  // namespace
