// Whole headless runs of the fire part in the container: its machine events in order, and
// sampled frames of the zoom, the pause and the burning, pixels and palette, against the
// part's rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/fire/fire_rule.h"
#include "tests/support/frame_rules.h"
#include "tests/support/part_run.h"

namespace {

constexpr const char* kPart = "FIRE7.EXE";

// What the part does to the machine, one string per event.
std::vector<std::string> MachineEvents(const std::vector<showrun::TraceLine>& events) {
    std::vector<std::string> out;
    for (const showrun::TraceLine& t : events) {
        if (t.event == "mode" || t.event == "crtc9" || t.event == "display" ||
            t.event == "retrace" || t.event == "pace" || t.event == "delay" ||
            t.event == "dacwrite") {
            out.push_back(t.args.empty() ? t.event : t.event + " " + t.args);
        }
    }
    return out;
}

// The fire palette of the rules, 6-bit.
framerules::Bytes FirePalette() {
    framerules::Bytes pal;
    for (int i = 0; i < 256; ++i) {
        int r = 0, g = 0, b = 0;
        if (i <= 10) {
            b = 2 * i;
        } else if (i <= 20) {
            b = 2 * (20 - i);
        } else if (i <= 84) {
            r = i - 21;
        } else if (i <= 148) {
            r = 63, g = i - 85;
        } else if (i <= 250) {
            r = 63, g = 63, b = (i - 148) / 2;
        } else {
            r = 63, g = 63;
        }
        for (int v : {r, g, b}) pal.push_back(static_cast<std::uint8_t>(v));
    }
    return pal;
}

class FireRun : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        run_ = new showrun::RunResult(showrun::RunPart(kPart, {}));
        events_ = new std::vector<showrun::TraceLine>(showrun::PartEvents(*run_, kPart, exit_));
    }
    static void TearDownTestSuite() {
        delete events_;
        delete run_;
    }
    static showrun::RunResult* run_;
    static std::vector<showrun::TraceLine>* events_;
    static int exit_;
};
showrun::RunResult* FireRun::run_ = nullptr;
std::vector<showrun::TraceLine>* FireRun::events_ = nullptr;
int FireRun::exit_ = -1;

TEST_F(FireRun, StretchesZoomsPausesAndBurnsFor101Frames) {
    ASSERT_FALSE(events_->empty()) << "no run of " << kPart << " in the trace:\n" << run_->out;
    EXPECT_EQ(run_->exitStatus, 0);
    EXPECT_EQ(exit_, 0);
    EXPECT_EQ(events_->back().event, "exit");

    std::vector<std::string> want = {
        "mode 13h",
        "crtc9 67",  // mode 13h's 0x41 with bits 0-4 set to 3: 0x43
        "display off",    "crtc9 20",
        "retrace",  // the loader waits for a retrace before it sends the picture's palette
        "dacwrite 0 256", "display on",
        "dacwrite 0 256",  // the fire palette
    };
    for (int v = 20; v >= 3; --v) {
        want.push_back("retrace");
        want.push_back("crtc9 " + std::to_string(v));
    }
    want.push_back("delay 1000");
    for (int i = 0; i < 101; ++i) want.push_back("pace");
    const std::vector<std::string> got = MachineEvents(*events_);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "event " << i;
}

// Retraces from the part's start. The picture is decoded onto the screen behind the blanked
// display, 21 scan lines a row, and the load waits at 1 before its palette goes to the DAC; the
// display comes on and the fire palette replaces the picture's before the next wait. The zoom
// waits at 2 ... 19 and writes 20 ... 3 after each (shown from the retrace after: 23 - n at
// n); the pause of a second runs to 89; fire step k is shown at 89 + k, the 101st at 190,
// where the part ends.
struct Sample {
    int retrace;
    int steps;  // fire steps taken
    int crtc9;
    bool display;
    const char* what;
};
const Sample kSamples[] = {
    {1, 0, 20, false, "loaded behind the blanked display"},
    {2, 0, 20, true, "shown in the fire palette, 21 scan lines a row"},
    {3, 0, 20, true, "zoom, first write"},
    {4, 0, 19, true, "zoom"},
    {12, 0, 11, true, "zoom"},
    {19, 0, 4, true, "zoom"},
    {20, 0, 3, true, "zoom done: 4 scan lines a row"},
    {54, 0, 3, true, "pause"},
    {89, 0, 3, true, "pause, last frame"},
    {90, 1, 3, true, "fire step 1"},
    {91, 2, 3, true, "fire step 2"},
    {92, 3, 3, true, "fire step 3"},
    {140, 51, 3, true, "fire step 51"},
    {189, 100, 3, true, "fire step 100"},
    {190, 101, 3, true, "fire step 101, the part's last retrace"},
};

TEST(FireRules, ZoomPauseAndFireAreTheRulesByteForByte) {
    std::vector<std::int64_t> offsets;
    for (const Sample& s : kSamples) offsets.push_back(s.retrace);
    const framerules::PartDump run = framerules::DumpPart(kPart, offsets);
    ASSERT_GE(run.start, 0) << run.out;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.exit, run.start + 190);

    const framerules::Bytes fire = FirePalette();
    framerules::Bytes screen = framerules::LoadPicture("member.pcx").pixels;
    std::uint16_t counter = 0;
    int steps = 0;
    for (const Sample& s : kSamples) {
        for (; steps < s.steps; ++steps) firetest::PlainFireStep(counter, screen.data());
        framerules::Expected want;
        want.program = kPart;
        want.pixels = screen;
        // Before the display comes on the DAC holds the mode's own colours, which no rule names.
        if (s.display) want.palette = fire;
        want.crtc9 = s.crtc9;
        want.display = s.display;
        framerules::ExpectDump(run, s.retrace, want, s.what);
    }
}

}  // namespace
