// One whole headless run of the intro in the container: its scenes by their waits, its end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/dump_reader.h"
#include "tests/support/part_run.h"
#include "tests/support/show_run.h"

namespace {

using showrun::Runs;
using showrun::RunsBuilder;

// A picture: its palette after a retrace, all white, 65 fade steps up and 65 down, each a
// retrace, the palette and a 10 ms pause, with five seconds between.
void AddPicture(RunsBuilder& b) {
    b.Add("R").Add("W0:256");  // the loader's palette
    b.Add("W0:256");           // all white
    b.Repeat({{"R", 1}, {"W0:256", 1}, {"D10", 1}}, 65);
    b.Add("D5000");
    b.Repeat({{"R", 1}, {"W0:256", 1}, {"D10", 1}}, 65);
}

TEST(IntroRun, PlaysEveryScene) {
    const showrun::RunResult run = showrun::RunPart("ANFANG.EXE", {});
    int exitCode = -1;
    const auto events = showrun::PartEvents(run, "ANFANG.EXE", exitCode);
    ASSERT_FALSE(events.empty()) << "no run of ANFANG.EXE in the trace:\n" << run.out;
    EXPECT_EQ(exitCode, 0);

    RunsBuilder b;
    b.Add("M13h").Add("D2000");
    AddPicture(b);                            // logo01.pcx
    b.Add("R").Add("W0:256").Add("W240:16");  // the logo texture's palette, the tile's blue ramp
    b.Add("W0:256");                          // all white
    b.Repeat({{"R", 1}, {"W0:256", 1}}, 33);  // in: one fade step of 2 per frame
    b.Add("P", 140);                          // hold: paced frames, no palette change
    b.Repeat({{"R", 1}, {"W0:256", 1}}, 33);  // out, to white
    AddPicture(b);                            // present.pcx
    AddPicture(b);                            // name.pcx
    const Runs want = b.Build();
    const Runs got = showrun::TokenRuns(events);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i], want[i]) << "run " << i;
    }
}

TEST(IntroRun, EndsInMode13WithABlackPaletteAndACleanScreen) {
    const showrun::RunResult first = showrun::RunPart("ANFANG.EXE", {});
    int exitCode = -1;
    const auto events = showrun::PartEvents(first, "ANFANG.EXE", exitCode);
    ASSERT_FALSE(events.empty());
    // Run again with the closing key pressed a second after the part's end, and dump the
    // retrace that follows the end: it shows what the part left.
    const std::int64_t end = events.back().nanos;
    const std::int64_t frame = events.back().retrace + 1;
    const std::string dir = testsupport::TempDir("intro-end");
    char range[64];
    std::snprintf(range, sizeof range, "%lld:%lld", static_cast<long long>(frame),
                  static_cast<long long>(frame));
    char key[64];
    std::snprintf(key, sizeof key, "%.3f:Enter", end / 1e9 + 1.0);
    showrun::RunPart("ANFANG.EXE", {"--frames", dir, "--frame-range", range, "--keys", key});
    const std::string name = std::string("/").append(testsupport::DumpName(frame));
    testsupport::Frame f;
    ASSERT_TRUE(testsupport::ReadFrame(dir + name, f)) << dir + name;
    EXPECT_EQ(f.mode, "13h");
    for (int i = 0; i < 256 * 3; ++i) ASSERT_EQ(f.palette[i], 0) << "palette byte " << i;
    for (std::size_t p = 0; p < f.pixels.size(); ++p) ASSERT_EQ(f.pixels[p], 0) << "pixel " << p;
    EXPECT_EQ(f.pixels.size(), 64000u);
}

}  // namespace
