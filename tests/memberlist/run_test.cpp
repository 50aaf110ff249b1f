// Whole headless runs of the member-list part in the container: the frame loop's 2,482 frames
// with the one picture load inside them and the 201-step fade, the pages in the frames where
// members change, the empty mesh at the end and the black palette the part leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "partlib/partlib.h"
#include "parts/memberlist/member_page.h"
#include "tests/intro/headless_run.h"

namespace {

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

// The font's glyphs as the container holds them.
struct Font {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(760);
    Font() {
        machine::CreateLocal();
        partlib::LoadEntry("ZORVEN.EXE", "Normal.fnt", bytes.data(), bytes.size());
    }
    unsigned Row(char ch, int r) const {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        return bytes[8 * (ch - 0x21) + r];
    }
};

// A line engraved with nine passes shows white (255) under its ink and black (0) in its shadow,
// right of and below the ink inside each cell, whatever pattern lay under it.
void ExpectNinePassLine(const showrun::Frame& frame, const Font& font, std::string_view text,
                        int firstColumn, int top, const std::string& where) {
    int ink = 0;
    int characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') continue;
        ++characters;
        for (int r = 0; r < 8; ++r) {
            const unsigned row = font.Row(text[i], r);
            const unsigned above = r > 0 ? font.Row(text[i], r - 1) : 0u;
            for (int b = 7; b >= 0; --b) {
                const int x = firstColumn + 8 * static_cast<int>(i) + 7 - b;
                const int pixel = frame.pixels[(top + r) * 320 + x];
                if ((row >> b) & 1u) {
                    ++ink;
                    ASSERT_EQ(pixel, 255)
                        << where << ": ink of '" << text[i] << "' at " << x << "," << top + r;
                } else if (((row >> (b + 1)) & 1u) || ((above >> b) & 1u)) {
                    ASSERT_EQ(pixel, 0)
                        << where << ": shadow of '" << text[i] << "' at " << x << "," << top + r;
                }
            }
        }
    }
    EXPECT_GT(ink, 10 * characters) << where << ": a font with so little ink tells nothing";
}

class MemberListFrames : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const showrun::RunResult first = showrun::RunPart("FILLENV1.EXE", {});
        int exitCode = -1;
        const auto events = showrun::PartEvents(first, "FILLENV1.EXE", exitCode);
        ASSERT_FALSE(events.empty());
        for (const auto& e : events) {
            if (e.event == "pace") paces_.push_back(e.retrace);
        }
        // Again, with every retrace dumped and the closing key a second after the part's end, so
        // that the retrace after it shows what the part left.
        after_ = events.back().retrace + 1;
        dir_ = showrun::TempDir("memberlist-frames");
        char key[64];
        std::snprintf(key, sizeof key, "%.3f:Enter", events.back().nanos / 1e9 + 1.0);
        char range[64];
        std::snprintf(range, sizeof range, "%lld:%lld", static_cast<long long>(paces_.front()),
                      static_cast<long long>(after_));
        showrun::RunPart("FILLENV1.EXE", {"--frames", dir_, "--frame-range", range, "--keys", key});
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }

    // Frame n of the loop (from 1), as the retrace after its drawing shows it.
    static showrun::Frame LoopFrame(int n) { return Dump(paces_.at(n - 1)); }
    static showrun::Frame Dump(std::int64_t retrace) {
        char name[64];
        std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(retrace));
        showrun::Frame frame;
        EXPECT_TRUE(showrun::ReadFrame(dir_ + name, frame)) << dir_ + name;
        return frame;
    }

    static inline std::vector<std::int64_t> paces_;
    static inline std::int64_t after_ = 0;
    static inline std::string dir_;
};

// The first frame: the rest grid (the first key frame of "test.001" is the rest grid itself)
// over rows 0..44 with the first logo, black below it down to the band, member 0's page.
TEST_F(MemberListFrames, FirstFrameShowsTheFlatLogoOverTheFirstPage) {
    ASSERT_EQ(paces_.size(), 2482u);
    const showrun::Frame frame = LoopFrame(1);
    ASSERT_EQ(frame.pixels.size(), 64000u);
    int logo = 0;
    for (int y = 0; y < 71; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int p = frame.pixels[y * 320 + x];
            if (y >= 45 || x < 30 || x > 268) {
                ASSERT_EQ(p, 0) << "outside the flat logo at " << x << "," << y;
            }
            logo += p != 0;
        }
    }
    EXPECT_GT(logo, 1000) << "logo pixels";
    for (int x = 0; x < 320; ++x) ASSERT_EQ(frame.pixels[199 * 320 + x], 0) << "row 199";
    const Font font;
    ExpectNinePassLine(frame, font, memberlist::kTitleGroup, 57, 80, "first title line");
    ExpectNinePassLine(frame, font, memberlist::kTitleEvent, 61, 90, "second title line");
    ExpectNinePassLine(frame, font, "AGE:", 17, 120, "caption");
}

// In the frame in which a member ends, the next member's page is already there: member m's
// age (field 0, the last two cells before column 307 of rows 120..127) changes between the
// member's last frame and the one before it, and stays into the next.
TEST_F(MemberListFrames, NextPageArrivesInTheFrameThatEndsAMember) {
    auto ageCells = [](const showrun::Frame& f) {
        std::vector<std::uint8_t> cells;
        for (int y = 120; y < 128; ++y) {
            for (int x = 291; x <= 306; ++x) cells.push_back(f.pixels[y * 320 + x]);
        }
        return cells;
    };
    int end = 0;
    for (int m = 0; m < 6; ++m) {
        end += kFramesPerMember[m];
        SCOPED_TRACE("member " + std::to_string(m) + " ends in frame " + std::to_string(end));
        EXPECT_NE(ageCells(LoopFrame(end - 1)), ageCells(LoopFrame(end)));
        EXPECT_EQ(ageCells(LoopFrame(end)), ageCells(LoopFrame(end + 1)));
    }
}

// The last frame scrolls the mesh onto the empty last band: no texel, rows 0..70 black; the
// band shows member 6's page. After the fade the palette is black and the mode still 13h.
TEST_F(MemberListFrames, EndsOnAnEmptyMeshAndABlackPalette) {
    const showrun::Frame last = LoopFrame(2482);
    ASSERT_EQ(last.pixels.size(), 64000u);
    for (int i = 0; i < 71 * 320; ++i)
        ASSERT_EQ(last.pixels[i], 0) << "pixel " << i % 320 << "," << i / 320;
    const Font font;
    ExpectNinePassLine(last, font, memberlist::kTitleGroup, 57, 80, "last frame's title");

    const showrun::Frame after = Dump(after_);
    EXPECT_EQ(after.mode, "13h");
    ASSERT_EQ(after.palette.size(), 768u);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(after.palette[i], 0) << "palette byte " << i;
}

}  // namespace
