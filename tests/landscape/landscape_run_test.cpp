// Whole headless runs of the landscape part in the container: the scenes by their waits,
// delays and palette writes, the stretch's register writes, and frame dumps of the still
// picture and the flight against the pictures themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "partlib/partlib.h"
#include "tests/intro/headless_run.h"

namespace {

using showrun::Runs;
using showrun::RunsBuilder;

constexpr const char* kPart = "LANDSCP.EXE";

// A picture of the built container, decoded by the library, with its palette as the frame
// dumps write it: each 6-bit value v as (v << 2) | (v >> 4).
struct Picture {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(64000);
    std::vector<std::uint8_t> palette = std::vector<std::uint8_t>(768);
};
Picture LoadPicture(const char* name) {
    machine::CreateLocal();
    partlib::InitLibrary();
    Picture p;
    partlib::LoadPcx("ZORVEN.EXE", name, 0, 0, 200, p.pixels.data(), p.pixels.size());
    partlib::GetPalette(0, 256, p.palette.data());
    for (auto& v : p.palette) v = static_cast<std::uint8_t>(v << 2 | v >> 4);
    return p;
}

class LandscapeRun : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        frames_ = new std::string(showrun::TempDir("landscape-frames"));
        run_ = new showrun::RunResult(showrun::RunPart(kPart, {"--frames", *frames_}));
        events_ = new std::vector<showrun::TraceLine>(showrun::PartEvents(*run_, kPart, exitCode_));
    }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(*frames_);
        delete events_;
        delete run_;
        delete frames_;
    }

    // The retraces at which the part's events of one kind happened, in order.
    static std::vector<std::int64_t> Retraces(const std::string& event) {
        std::vector<std::int64_t> at;
        for (const auto& e : *events_) {
            if (e.event == event) at.push_back(e.retrace);
        }
        return at;
    }
    static showrun::Frame FrameAt(std::int64_t retrace) {
        char name[32];
        std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(retrace));
        showrun::Frame f;
        EXPECT_TRUE(showrun::ReadFrame(*frames_ + name, f)) << name;
        return f;
    }

    static std::string* frames_;
    static showrun::RunResult* run_;
    static std::vector<showrun::TraceLine>* events_;
    static int exitCode_;
};

std::string* LandscapeRun::frames_ = nullptr;
showrun::RunResult* LandscapeRun::run_ = nullptr;
std::vector<showrun::TraceLine>* LandscapeRun::events_ = nullptr;
int LandscapeRun::exitCode_ = -1;

TEST_F(LandscapeRun, PlaysEveryScene) {
    ASSERT_FALSE(events_->empty()) << "no run of LANDSCP.EXE in the trace:\n" << run_->out;
    EXPECT_EQ(run_->exitStatus, 0);
    EXPECT_EQ(exitCode_, 0);

    RunsBuilder b;
    b.Add("M13h");
    b.Add("R").Add("W0:256");                             // the ship picture with its palette...
    b.Add("W0:256");                                      // ...made black
    b.Repeat({{"R", 1}, {"W0:256", 1}, {"D50", 1}}, 65);  // fade in, steps 0..64
    b.Add("D3000");                                       // hold
    b.Repeat({{"R", 1}, {"W0:256", 1}}, 201);             // fade out
    b.Repeat({{"R", 1}, {"W0:256", 1}}, 3);               // sky, height map, colour map
    b.Add("P", 285);                                      // the flight: 284 records and the start
    b.Repeat({{"R", 1}, {"D10", 1}}, 30);                 // the stretch
    const Runs want = b.Build();
    const Runs got = showrun::TokenRuns(*events_);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "run " << i;
}

TEST_F(LandscapeRun, StretchWritesOneToThirtyAfterTheFlightAndKeepsThirty) {
    std::vector<std::string> writes;
    std::int64_t lastPace = -1, firstWrite = -1;
    for (const auto& e : *events_) {
        if (e.event == "pace") lastPace = e.retrace;
        if (e.event == "crtc9") {
            if (firstWrite < 0) firstWrite = e.retrace;
            writes.push_back(e.args);
        }
    }
    std::vector<std::string> want;
    for (int k = 1; k <= 30; ++k) want.push_back(std::to_string(k));
    EXPECT_EQ(writes, want);
    EXPECT_GT(firstWrite, lastPace);
    // Nothing else touches the register afterwards: the part leaves 30 behind.
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), "30");
    EXPECT_EQ(events_->back().event, "exit");
}

TEST_F(LandscapeRun, ShipFadesInFromBlackToItsOwnPalette) {
    const Picture ship = LoadPicture("test1701.pcx");
    const std::vector<std::int64_t> waits = Retraces("retrace");
    ASSERT_GE(waits.size(), 66u);
    // waits[0] is the load's; the step s after waits[1 + s] is on the screen from the next
    // retrace on.
    const showrun::Frame step0 = FrameAt(waits[1] + 1);
    EXPECT_EQ(step0.mode, "13h");
    EXPECT_EQ(step0.pixels, ship.pixels);
    EXPECT_TRUE(std::all_of(step0.palette.begin(), step0.palette.end(),
                            [](std::uint8_t v) { return v == 0; }));
    const showrun::Frame step64 = FrameAt(waits[65] + 1);
    EXPECT_EQ(step64.pixels, ship.pixels);
    EXPECT_EQ(step64.palette, ship.palette);
}

TEST_F(LandscapeRun, FlightShowsTheSkyAboveTheTerrainAndMoves) {
    const Picture sky = LoadPicture("sun.pcx");
    const std::vector<std::int64_t> paces = Retraces("pace");
    ASSERT_EQ(paces.size(), 285u);
    // No corner rises above row 64 (rows 8 and 9 lifted by 255), so rows 0..63 are the sky's.
    const auto skyTop =
        std::vector<std::uint8_t>(sky.pixels.begin(), sky.pixels.begin() + 64 * 320);
    std::vector<std::uint8_t> previous;
    int moved = 0;
    for (std::int64_t at : paces) {
        const showrun::Frame f = FrameAt(at);
        ASSERT_EQ(f.pixels.size(), 64000u);
        ASSERT_EQ(f.palette, sky.palette) << "retrace " << at;
        ASSERT_TRUE(std::equal(skyTop.begin(), skyTop.end(), f.pixels.begin())) << "retrace " << at;
        if (!previous.empty() && previous != f.pixels) ++moved;
        previous = f.pixels;
    }
    // The first step jumps from (0, 0) to the first record; after that the path rarely rests.
    EXPECT_GT(moved, 250);
}

}  // namespace
