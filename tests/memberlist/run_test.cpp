// Whole headless runs of the member-list part in the container: the frame loop's 2,482 frames
// with the one picture load inside them and the 201-step fade, and sampled retraces of a run
// against the pictures and palettes that the part's rules give.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "parts/memberlist/member_page.h"
#include "tests/memberlist/reference_member_list.h"
#include "tests/support/entries.h"
#include "tests/support/part_run.h"
#include "tests/support/picture_rules.h"
#include "tests/support/show_run.h"
#include "tests/support/whole_run.h"

namespace {

// A little-endian 16-bit word of an entry.
unsigned Le16(const wholerun::Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8;
}

using showrun::Runs;
using showrun::RunsBuilder;

constexpr int kFramesPerMember[] = {212, 573, 254, 238, 457, 266, 482};
constexpr int kMorphOfMember3 = 188;

TEST(MemberListRun, PlaysEveryFrameAndFadesOut) {
    const showrun::RunResult run = showrun::RunPart("FILLENV1.EXE", {});
    int exitCode = -1;
    const auto events = showrun::PartEvents(run, "FILLENV1.EXE", exitCode);
    ASSERT_FALSE(events.empty()) << "no run of FILLENV1.EXE in the trace:\n" << run.out;
    EXPECT_EQ(exitCode, 0);

    // The frames before the one that loads the second logo picture: members 0 to 2 and member
    // 3's morph. That frame waits for the load's retrace and paces like every other.
    const int beforeSwitch =
        kFramesPerMember[0] + kFramesPerMember[1] + kFramesPerMember[2] + kMorphOfMember3;
    int frames = 0;
    for (int f : kFramesPerMember) frames += f;
    ASSERT_EQ(frames, 2482);
    RunsBuilder b;
    b.Add("M13h");
    b.Repeat({{"R", 1}, {"W0:256", 1}}, 2);  // "logo04.pcx" and "Pattern.pcx" with their palette
    b.Add("P", beforeSwitch);
    b.Add("R").Add("W0:256");  // "logo05.pcx", inside member 3's first scroll frame
    b.Add("P", frames - beforeSwitch);
    b.Repeat({{"R", 1}, {"W0:256", 1}}, 201);  // FadeOut
    const Runs want = b.Build();
    const Runs got = showrun::TokenRuns(events);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "run " << i;
}

// Two runs make the same trace, time stamps included, and the same frames byte for byte over the
// start-up, the dissolve (seeded from the machine's time of day) and the first frames of the loop.
TEST(MemberListRun, TwoRunsShowTheSameFrames) {
    namespace fs = std::filesystem;
    std::vector<showrun::TraceLine> traces[2];
    std::string dirs[2];
    for (int k = 0; k < 2; ++k) {
        dirs[k] = testsupport::TempDir("memberlist-twice");
        const showrun::RunResult run =
            showrun::RunPart("FILLENV1.EXE", {"--frames", dirs[k], "--frame-range", "0:60"});
        ASSERT_EQ(run.exitStatus, 0) << run.out;
        traces[k] = run.trace;
    }
    ASSERT_EQ(traces[0].size(), traces[1].size());
    for (std::size_t i = 0; i < traces[0].size(); ++i) {
        const showrun::TraceLine &a = traces[0][i], &b = traces[1][i];
        EXPECT_TRUE(a.retrace == b.retrace && a.nanos == b.nanos && a.program == b.program &&
                    a.event == b.event && a.args == b.args)
            << "trace line " << i << ": " << a.event << " " << a.args << " / " << b.event << " "
            << b.args;
    }
    const auto bytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    int frames = 0;
    for (const auto& e : fs::directory_iterator(dirs[0])) {
        ++frames;
        const fs::path twin = fs::path(dirs[1]) / e.path().filename();
        ASSERT_TRUE(fs::exists(twin)) << twin;
        EXPECT_EQ(bytes(e.path()), bytes(twin)) << e.path().filename();
    }
    EXPECT_EQ(frames, 61);
    for (const std::string& dir : dirs) fs::remove_all(dir);
}

// --- The frames against the rules ------------------------------------------------------------

using memberref::Points;

// What the part last put on the screen: nothing yet, or a frame of the loop: the page of a
// member under the mesh at its positions, with the texture's rows from `offset` in one layout.
struct Screen {
    bool black = true;
    Points pos{};
    int offset = 0;
    int layout = 0;  // 0: "logo04.pcx"; 1: rearranged, "logo05.pcx" below the fourth logo
    int page = 0;
};

// The part as its rules tell it, with the container's pictures, font and key frames.
struct MemberListRules {
    wholerun::Bytes logo04 = testsupport::ContainerEntry("logo04.pcx");
    wholerun::Bytes logo05 = testsupport::ContainerEntry("logo05.pcx");
    wholerun::Bytes pattern = testsupport::ContainerEntry("Pattern.pcx");
    wholerun::Bytes font = testsupport::ContainerEntry("Normal.fnt");
    std::vector<std::vector<Points>> keyFrames;
    std::array<wholerun::Bytes, 2> textures;
    std::array<wholerun::Bytes, 7> pages;

    wholerun::Timeline<Screen> timeline;
    std::vector<std::int64_t> frameShown = {0};  // loop frame f (from 1): the retrace showing it
    int rearrangingFrame = 0;
    std::array<int, 7> firstFrame{}, firstScrollFrame{}, lastFrame{};
    std::array<std::int64_t, 201> fadeShown{};  // step s (1..200): the retrace showing it
    std::int64_t fadeStart = 0;                 // the fade's first wait: the last frame unfaded

    MemberListRules() {
        for (int m = 0; m < 7; ++m) {
            const wholerun::Bytes bytes =
                testsupport::ContainerEntry("test.00" + std::to_string(m + 1));
            std::vector<Points> frames(bytes.size() / 600);
            for (std::size_t n = 0; n < frames.size(); ++n) {
                for (int k = 0; k < 150; ++k) {
                    frames[n][k] = {static_cast<std::int16_t>(Le16(bytes, 600 * n + 4 * k)),
                                    static_cast<std::int16_t>(Le16(bytes, 600 * n + 4 * k + 2))};
                }
            }
            keyFrames.push_back(frames);
        }
        Play();
    }

    // Start-up, the frame loop and the fade, retrace by retrace.
    void Play() {
        auto& t = timeline;
        t.Wait();  // "logo04.pcx" into the texture, its palette after a retrace
        t.dac = testsupport::PcxPalette(logo04);
        textures[0].assign(65536, 0);
        testsupport::DecodePcx(logo04, 0, 0, 256, 256, textures[0]);
        t.Wait();  // "Pattern.pcx", the tile
        t.dac = testsupport::PcxPalette(pattern);
        wholerun::Bytes tile(64 * 64);
        testsupport::DecodePcx(pattern, 0, 0, 64, 64, tile);
        const memberref::Shades shades = memberref::ShadeMaps(t.dac);
        // The dissolve ends with every band pixel the tile's: the page frame is the band.
        wholerun::Bytes band(64000, 0);
        for (int y = 71; y < 199; ++y) {
            for (int x = 0; x < 320; ++x) band[y * 320 + x] = tile[((y - 71) % 64) * 64 + x % 64];
        }
        static constexpr std::string_view kCaptions[] = {
            "AGE:", "JOB:", "GROUPWORX:", "HOBBYS:", "MORE:"};
        for (int m = 0; m < 7; ++m) {
            pages[m] = band;
            std::uint8_t* p = pages[m].data();
            memberref::Engrave(p, font, shades, memberlist::kTitleGroup, 1000, 80, 9);
            memberref::Engrave(p, font, shades, memberlist::kTitleEvent, 1000, 90, 9);
            memberref::Engrave(p, font, shades, "--------------------------", 1000, 100, 5);
            for (int i = 0; i < 5; ++i)
                memberref::Engrave(p, font, shades, kCaptions[i], 10, 120 + 10 * i, 9);
            for (int f = 0; f < 6; ++f) {
                memberref::Engrave(p, font, shades, memberlist::MemberList[m].fields[f], 2300,
                                   120 + 10 * f, 5);
            }
        }

        Points pos;
        for (int k = 0; k < 150; ++k) {
            pos[k] = {static_cast<std::int16_t>(30 + 17 * (k % 15)),
                      static_cast<std::int16_t>(5 * (k / 15))};
        }
        int member = 0, scroll = 0, offset = 0, layout = 0;
        Points target = keyFrames[0][0];
        std::size_t next = 1;
        firstFrame[0] = 1;
        for (int frame = 1; member < 7; ++frame) {
            const bool arrived = memberref::StepMesh(pos, target);
            if (arrived && next < keyFrames[member].size()) {
                target = keyFrames[member][next++];
            } else if (arrived) {
                if (scroll % 50 == 0 && firstScrollFrame[member] == 0)
                    firstScrollFrame[member] = frame;
                if (member == 3 && layout == 0) {
                    // The second picture: the fourth logo's band moved to the top, "logo05.pcx"
                    // below it; its palette after a retrace, inside this frame.
                    rearrangingFrame = frame;
                    textures[1] = textures[0];
                    std::memmove(textures[1].data(), textures[1].data() + 150 * 256, 16000);
                    testsupport::DecodePcx(logo05, 0, 50, 200, 256, textures[1]);
                    t.Wait();
                    t.dac = testsupport::PcxPalette(logo05);
                    layout = 1, offset = 0, scroll = 1;
                } else {
                    offset = scroll++;
                }
                if (scroll % 50 == 0) {
                    lastFrame[member] = frame;
                    if (++member < 7) {
                        firstFrame[member] = frame + 1;
                        target = keyFrames[member][0];
                        next = 1;
                    }
                }
            }
            t.screen = {false, pos, offset, layout, std::min(member, 6)};
            t.Wait();
            frameShown.push_back(t.Retrace());
        }
        const wholerun::FadeRetraces fade = wholerun::PlayFadeOut(t);
        fadeStart = fade.start;
        fadeShown = fade.shown;
    }

    wholerun::Picture Shows(std::int64_t retrace) const {
        const auto& [screen, dac] = timeline.shown.at(retrace);
        wholerun::Picture p;
        p.dac = dac;
        if (screen.black) return p;
        p.pixels = pages[screen.page];
        std::fill_n(p.pixels.begin(), 71 * 320, 0);
        memberref::DrawMesh(p.pixels.data(), textures[screen.layout].data(), screen.pos,
                            screen.offset);
        return p;
    }
};

// Sampled retraces of a whole run, each byte for byte the picture and palette that the rules
// give: the start-up's palette, each member's first frames, the end of its morph, its scroll
// with the next page arriving, the second logo picture coming in, the last frame and the fade.
TEST(MemberListRun, SampledRetracesShowWhatTheRulesGive) {
    const MemberListRules rules;
    ASSERT_FALSE(HasFatalFailure());
    // The shipped key frames' schedule: 212, 573, 254, 238, 457, 266 and 482 frames.
    int end = 0;
    for (int m = 0; m < 7; ++m) {
        EXPECT_EQ(rules.firstFrame[m], end + 1) << "member " << m;
        end += kFramesPerMember[m];
        EXPECT_EQ(rules.lastFrame[m], end) << "member " << m;
        EXPECT_EQ(rules.firstScrollFrame[m], end - 49) << "member " << m;
    }
    ASSERT_EQ(rules.frameShown.size(), 2483u);
    EXPECT_EQ(rules.rearrangingFrame, rules.firstScrollFrame[3]);

    std::vector<std::pair<std::string, std::int64_t>> samples = {
        {"the start-up's second retrace: black, the first picture's palette", 2},
        {"frame 81, within member 0's morph", rules.frameShown[81]},
        {"the wait inside the rearranging frame", rules.frameShown[rules.rearrangingFrame] - 1},
        {"the fade's first retrace", rules.fadeStart},
    };
    for (int m = 0; m < 7; ++m) {
        const std::string who = "member " + std::to_string(m);
        const int first = rules.firstFrame[m], scroll = rules.firstScrollFrame[m];
        for (int f : {first, first + 1, first + 2, scroll - 1, scroll, scroll + 1, scroll + 24,
                      rules.lastFrame[m] - 1, rules.lastFrame[m]}) {
            samples.emplace_back(who + ", frame " + std::to_string(f), rules.frameShown[f]);
        }
    }
    for (int s : {200, 199, 150, 100, 50, 2, 1}) {
        samples.emplace_back("fade step " + std::to_string(s), rules.fadeShown[s]);
    }
    std::set<std::int64_t> wanted;
    for (const auto& sample : samples) wanted.insert(sample.second);

    const auto dumps = wholerun::DumpRetraces("FILLENV1.EXE", wanted);
    for (const auto& [what, retrace] : samples) {
        wholerun::ExpectShows(dumps.at(retrace), rules.Shows(retrace),
                              what + " (the part's retrace " + std::to_string(retrace) + ")");
    }
}

}  // namespace
