// Whole headless runs of the flag part in the container: the frame loop and the fade by their
// paces and palette writes, the early end on a key, the memory check, what the frames show and
// the text mode at the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/flag/reference_flag.h"
#include "tests/support/dump_reader.h"
#include "tests/support/entries.h"
#include "tests/support/part_run.h"
#include "tests/support/picture_rules.h"
#include "tests/support/show_run.h"
#include "tests/support/whole_run.h"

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
    return dir + "/" + testsupport::DumpName(index);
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
    const std::string dir = testsupport::TempDir("flag-key");
    const showrun::RunResult run =
        showrun::RunPart(kPart, {"--keys", "0.107:Space", "--frames", dir, "--frame-range", "9:9"});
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
    // The frame that sees the key is drawn whole (retrace 9 shows frame 8, at phase 14); no
    // line of text has come yet, so it is the flag alone.
    testsupport::Frame frame;
    ASSERT_TRUE(testsupport::ReadFrame(FrameFile(dir, 9), frame)) << FrameFile(dir, 9);
    wholerun::Picture want;
    flagref::DrawFlag(want.pixels.data(), 14);
    want.dac = flagref::Palette();
    wholerun::ExpectShows(frame, want, "the frame that saw the key");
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

// --- The frames against the rules ------------------------------------------------------------

// What the part last put on the screen: nothing yet, or the flag at a phase with the scroll
// buffer's rows from `fine` blended in.
struct Screen {
    bool black = true;
    int phase = 0;
    int fine = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> sheet;
};

// The part as its rules tell it, with the container's glyph picture and text.
struct FlagRules {
    flagref::Scroller scroller;
    wholerun::Timeline<Screen> timeline;
    std::vector<std::int64_t> frameShown = {0};  // loop frame f (from 1): the retrace showing it
    std::array<std::int64_t, 201> fadeShown{};   // step s (1..200): the retrace showing it
    std::int64_t fadeStart = 0;                  // the fade's first wait: the last frame unfaded

    FlagRules() {
        const wholerun::Bytes font = testsupport::ContainerEntry("Font.PCX");
        scroller.text = testsupport::ContainerEntry("DemoTXT.txt");
        scroller.glyphs.assign(320 * 100, 0);
        testsupport::DecodePcx(font, 0, 0, 100, 320, scroller.glyphs);
        auto& t = timeline;
        t.Wait();  // the glyph picture's rows, its palette after a retrace, then the flag's
        t.dac = flagref::Palette();
        auto sheet = std::make_shared<const std::vector<std::uint8_t>>(scroller.sheet);
        int phase = 0, fine = 0;
        do {
            t.screen = {false, phase, fine, sheet};
            fine = (fine + 1) % 16;
            if (fine == 0) {
                scroller.Feed();
                sheet = std::make_shared<const std::vector<std::uint8_t>>(scroller.sheet);
            }
            phase = (phase + 2) % 256;
            t.Wait();
            frameShown.push_back(t.Retrace());
        } while (!scroller.textDone);
        const wholerun::FadeRetraces fade = wholerun::PlayFadeOut(t);
        fadeStart = fade.start;
        fadeShown = fade.shown;
    }

    wholerun::Picture Shows(std::int64_t retrace) const {
        const auto& [screen, dac] = timeline.shown.at(retrace);
        wholerun::Picture p;
        p.dac = dac;
        if (screen.black) return p;
        flagref::DrawFlag(p.pixels.data(), screen.phase);
        flagref::Scroller blend;
        blend.sheet = *screen.sheet;
        blend.Blend(p.pixels.data(), screen.fine);
        return p;
    }
};

// Sampled retraces of a whole run, each byte for byte the picture and palette that the rules
// give: the first frames, the first line fed and the first text coming into the window, lines
// of both glyph sets on their way up, the phase wrapping, a frame in the middle, the last
// frames, the fade and its black end.
TEST(FlagRun, SampledRetracesShowWhatTheRulesGive) {
    const FlagRules rules;
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(rules.frameShown.size(), kFramesOfTheWholeText + 1u);
    std::vector<std::pair<std::string, std::int64_t>> samples = {
        {"the fade's first retrace", rules.fadeStart},
    };
    // Frame 16 feeds the first line after its blend; the fourth line (the first with text,
    // fed in frame 64) reaches the window's bottom row in frame 76; frame 129 is at phase 0
    // again, frames 100..130 show both glyph sets.
    for (int f : {1, 2, 15, 16, 17, 28, 75, 76, 77, 100, 127, 128, 129, 2000, 2001,
                  kFramesOfTheWholeText - 1, kFramesOfTheWholeText}) {
        samples.emplace_back("frame " + std::to_string(f), rules.frameShown[f]);
    }
    for (int s : {200, 199, 100, 2, 1}) {
        samples.emplace_back("fade step " + std::to_string(s), rules.fadeShown[s]);
    }
    std::set<std::int64_t> wanted;
    for (const auto& sample : samples) wanted.insert(sample.second);

    const auto dumps = wholerun::DumpRetraces(kPart, wanted);
    for (const auto& [what, retrace] : samples) {
        wholerun::ExpectShows(dumps.at(retrace), rules.Shows(retrace),
                              what + " (the part's retrace " + std::to_string(retrace) + ")");
    }
}

}  // namespace
