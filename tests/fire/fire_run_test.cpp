// One whole headless run of the fire part in the container: its machine events in order, the
// picture it starts from and the burnt picture it leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "partlib/partlib.h"
#include "tests/fire/fire_rule.h"
#include "tests/intro/headless_run.h"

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

std::string FramePath(const std::string& dir, std::int64_t retrace) {
    char name[32];
    std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(retrace));
    return dir + name;
}

// The fire palette as a frame dump writes it: each 6-bit value v as (v << 2) | (v >> 4).
std::vector<std::uint8_t> FirePaletteIn8Bits() {
    std::vector<std::uint8_t> pal;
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
        for (int v : {r, g, b}) pal.push_back(static_cast<std::uint8_t>((v << 2) | (v >> 4)));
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

// A frame in the pause shows the picture as loaded, in the fire palette; the frame after the
// part's end shows that picture after 101 fire steps, rows 100..199 still black.
TEST_F(FireRun, LeavesThePictureBurntByItsFireSteps) {
    ASSERT_FALSE(events_->empty());
    std::int64_t pauseRetrace = -1;
    for (const showrun::TraceLine& t : *events_) {
        if (t.event == "delay") pauseRetrace = t.retrace + 1;
    }
    ASSERT_GE(pauseRetrace, 0);
    const std::int64_t endRetrace = events_->back().retrace + 1;

    // Again, with the closing key a second after the end, so the retrace after it is captured.
    const std::string dir = showrun::TempDir("fire-frames");
    char range[64];
    std::snprintf(range, sizeof range, "%lld:%lld", static_cast<long long>(pauseRetrace),
                  static_cast<long long>(endRetrace));
    char key[64];
    std::snprintf(key, sizeof key, "%.3f:Enter", events_->back().nanos / 1e9 + 1.0);
    showrun::RunPart(kPart, {"--frames", dir, "--frame-range", range, "--keys", key});

    showrun::Frame pause, end;
    ASSERT_TRUE(showrun::ReadFrame(FramePath(dir, pauseRetrace), pause));
    ASSERT_TRUE(showrun::ReadFrame(FramePath(dir, endRetrace), end));
    const std::vector<std::uint8_t> firePalette = FirePaletteIn8Bits();
    EXPECT_EQ(pause.palette, firePalette);
    EXPECT_EQ(end.palette, firePalette);
    EXPECT_EQ(end.mode, "13h");

    // The picture as the library's loader decodes it from the same container.
    machine::CreateLocal();
    partlib::InitLibrary();
    std::vector<std::uint8_t> member(64000, 0);
    partlib::SkipPalette = 1;
    partlib::LoadPcx("ZORVEN.EXE", "member.pcx", 0, 0, 200, member.data(), member.size());
    ASSERT_EQ(pause.pixels, member);

    std::uint16_t counter = 0;
    for (int i = 0; i < 101; ++i) firetest::PlainFireStep(counter, member.data());
    ASSERT_EQ(end.pixels.size(), member.size());
    for (std::size_t i = 0; i < member.size(); ++i) {
        ASSERT_EQ(end.pixels[i], member[i]) << "pixel (" << i % 320 << ", " << i / 320 << ")";
    }
    for (std::size_t i = 100 * 320; i < member.size(); ++i) ASSERT_EQ(end.pixels[i], 0);
}

}  // namespace
