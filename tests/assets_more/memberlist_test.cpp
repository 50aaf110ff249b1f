// The member list's entries: the bitmap font, the pattern tile and the logos with their shared
// palette that the engraving relies on, and the mesh key frames run through the morph rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "tests/assets_support/entries.h"
#include "tests/assets_support/pcx.h"

namespace assets_test {
namespace {

// ---- The bitmap font ----

std::array<std::uint8_t, 8> Glyph(int code) {
    const assets::Bytes& font = Entry("NORMAL.FNT");
    std::array<std::uint8_t, 8> g{};
    for (int r = 0; r < 8; ++r) g[r] = font.at(8 * (code - 0x21) + r);
    return g;
}

TEST(MemberFont, NinetyFiveDistinctGlyphsWithInk) {
    std::set<std::array<std::uint8_t, 8>> seen;
    for (int code = 0x21; code <= 0x7F; ++code) {
        const auto g = Glyph(code);
        EXPECT_NE(g, (std::array<std::uint8_t, 8>{})) << "glyph " << code << " is empty";
        EXPECT_TRUE(seen.insert(g).second) << "glyph " << code << " repeats an earlier one";
    }
}

// The shadow falls one pixel right of and below the ink inside the cell, so the characters the
// pages use keep ink out of the cell's last column and row, where it would cast nothing.
TEST(MemberFont, PageCharactersLeaveRoomForTheirShadow) {
    for (int code = 0x21; code <= 0x60; ++code) {
        const auto g = Glyph(code);
        for (int r = 0; r < 8; ++r) {
            if (code == '_') continue;
            EXPECT_EQ(g[r] & 0x01, 0) << "code " << code << " row " << r << " inks the last column";
        }
        if (code != '_' && code != ',') {
            EXPECT_EQ(g[7], 0) << "code " << code << " inks the last row";
        }
    }
}

TEST(MemberFont, HyphenInksRowsThreeAndFour) {
    const auto g = Glyph('-');
    for (int r = 0; r < 8; ++r) EXPECT_EQ(g[r] != 0, r == 3 || r == 4) << "row " << r;
}

// ---- Palette, pattern and engraving ----

TEST(MemberPictures, LogosSharePatternPalette) {
    const Pcx pattern = ReadPcx(Entry("PATTERN.PCX"));
    EXPECT_EQ(ReadPcx(Entry("LOGO04.PCX")).palette, pattern.palette);
    EXPECT_EQ(ReadPcx(Entry("LOGO05.PCX")).palette, pattern.palette);
}

TEST(MemberPattern, TileRepeatsAndHasNoEmptyPixel) {
    const Pcx p = ReadPcx(Entry("PATTERN.PCX"));
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 256);
    std::set<int> colours;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            EXPECT_NE(p.at(x, y), 0) << "the dissolve counts colour 0 as empty";
            colours.insert(p.at(x, y));
        }
    EXPECT_GE(colours.size(), 8u);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(p.at(x, y), p.at(x % 64, y % 64)) << "at (" << x << ", " << y << ")";
}

// The engraving's colour maps over a palette: Brighter when `brighter`, else Darker. Each entry
// is the palette index nearest to the colour moved by 8 levels per component (ties: lowest).
std::array<int, 256> ShadeMap(const DacPalette& palette, bool brighter) {
    std::array<int, 256> map{};
    const int step = brighter ? 8 : -8;
    for (int c = 0; c < 256; ++c) {
        const int r = std::clamp(palette[c].r + step, 0, 63);
        const int g = std::clamp(palette[c].g + step, 0, 63);
        const int b = std::clamp(palette[c].b + step, 0, 63);
        int best = 1000;
        for (int i = 0; i < 256; ++i) {
            const int d = (g - palette[i].g) * (g - palette[i].g) +
                          (r - palette[i].r) * (r - palette[i].r) +
                          (b - palette[i].b) * (b - palette[i].b);
            if (d < best) {
                best = d;
                map[c] = i;
            }
        }
    }
    return map;
}

// The page engraves titles with nine passes and details with five through the colour maps of
// the palette: nine take every pattern colour to white under the letters and to black in
// the shadows; five leave the pattern's variety showing under the letters.
TEST(MemberPattern, EngravingReachesWhiteAndBlack) {
    const Pcx p = ReadPcx(Entry("PATTERN.PCX"));
    const auto brighter = ShadeMap(p.palette, true), darker = ShadeMap(p.palette, false);
    std::set<int> afterFive;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            int up = p.at(x, y), down = up;
            for (int pass = 1; pass <= 9; ++pass) {
                up = brighter[up];
                down = darker[down];
                if (pass == 5) afterFive.insert(up);
            }
            EXPECT_EQ(up, 255) << "pattern colour " << p.at(x, y) << " under nine passes";
            EXPECT_EQ(down, 0) << "pattern colour " << p.at(x, y) << " in a nine-pass shadow";
        }
    afterFive.erase(255);
    EXPECT_GE(afterFive.size(), 6u) << "colours left under five passes besides white";
}

// ---- Logos ----

struct LogoCase {
    const char* entry;
    int logos;
};

class MemberLogoTest : public testing::TestWithParam<LogoCase> {};

TEST_P(MemberLogoTest, BandsGuideAndLabels) {
    const Pcx p = ReadPcx(Entry(GetParam().entry));
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 200);
    for (int band = 0; band < 4; ++band) {
        int ink = 0, outside = 0, labels = 0;
        for (int row = 0; row < 50; ++row) {
            const int y = 50 * band + row;
            for (int x = 0; x < 245; ++x) {
                if (p.at(x, y) == 0) continue;
                if (x <= 238 && row <= 45)
                    ++ink;
                else
                    ++outside;
            }
            for (int x = 246; x < 320; ++x) labels += p.at(x, y) != 0;
        }
        EXPECT_EQ(outside, 0) << "band " << band << " has pixels outside columns 0-238, rows 0-45";
        if (band < GetParam().logos) {
            EXPECT_GT(ink, 2000) << "band " << band << " holds no logo";
        } else {
            EXPECT_EQ(ink, 0) << "band " << band << " should be empty";
        }
        EXPECT_GT(labels, 0) << "band " << band << " has no label";
    }
    for (int y = 0; y < 200; ++y) EXPECT_NE(p.at(245, y), 0) << "guide line row " << y;
}

INSTANTIATE_TEST_SUITE_P(Logos, MemberLogoTest,
                         testing::Values(LogoCase{"LOGO04.PCX", 4}, LogoCase{"LOGO05.PCX", 3}),
                         [](const testing::TestParamInfo<LogoCase>& info) {
                             return std::string(info.param.entry).substr(0, 6);
                         });

// ---- Key frames ----

struct Point {
    int x, y;
    friend bool operator==(const Point&, const Point&) = default;
};
using KeyFrame = std::array<Point, 150>;

std::vector<KeyFrame> KeyFrames(int member) {
    const assets::Bytes& b = Entry("TEST.00" + std::to_string(member + 1));
    std::vector<KeyFrame> frames(b.size() / 600);
    for (std::size_t f = 0; f < frames.size(); ++f)
        for (int k = 0; k < 150; ++k) {
            const std::size_t at = 600 * f + 4 * k;
            frames[f][k] = {static_cast<std::int16_t>(b[at] | b[at + 1] << 8),
                            static_cast<std::int16_t>(b[at + 2] | b[at + 3] << 8)};
        }
    return frames;
}

KeyFrame RestGrid() {
    KeyFrame f;
    for (int k = 0; k < 150; ++k) f[k] = {30 + 17 * (k % 15), 5 * (k / 15)};
    return f;
}

TEST(MemberKeyFrames, CountsRangesAndRestStarts) {
    constexpr int kCounts[7] = {10, 11, 14, 9, 12, 4, 16};
    int restStarts = 0, deepest = 0;
    for (int m = 0; m < 7; ++m) {
        const std::vector<KeyFrame> frames = KeyFrames(m);
        EXPECT_EQ(frames.size(), static_cast<std::size_t>(kCounts[m])) << "member " << m;
        if (!frames.empty() && frames.front() == RestGrid()) ++restStarts;
        for (const KeyFrame& f : frames)
            for (const Point& p : f) {
                EXPECT_TRUE(p.x >= 0 && p.x <= 319 && p.y >= 0 && p.y <= 199)
                    << "member " << m << " (" << p.x << ", " << p.y << ")";
                deepest = std::max(deepest, p.y);
            }
    }
    EXPECT_EQ(restStarts, 4);
    EXPECT_GE(deepest, 190) << "some key frame stretches the mesh down the screen";
}

// The member list's frame loop, reduced to the mesh: every point moves two pixels per axis
// towards its target; when all were within one pixel before the step, the next key frame is
// read, and after the last one 50 scroll frames end the member. The morph lengths are the
// member list's: 212, 573, 254, 238, 457, 266 and 482 frames, 2,482 in all, and no position
// ever leaves the frame.
TEST(MemberKeyFrames, MorphLastsTheMemberListFrames) {
    constexpr int kFrames[7] = {212, 573, 254, 238, 457, 266, 482};
    KeyFrame mesh = RestGrid();
    int total = 0;
    for (int m = 0; m < 7; ++m) {
        const std::vector<KeyFrame> frames = KeyFrames(m);
        ASSERT_FALSE(frames.empty());
        std::size_t next = 1;
        const KeyFrame* target = &frames[0];
        int count = 0, scroll = 0;
        while (scroll < 50 && count < 10000) {
            ++count;
            bool arrived = true;
            for (int k = 0; k < 150; ++k) {
                Point& p = mesh[k];
                const Point& t = (*target)[k];
                if (p.x < t.x - 1 || p.y < t.y - 1 || p.x > t.x + 1 || p.y > t.y + 1)
                    arrived = false;
                if (p.x < t.x) p.x += 2;
                if (p.x > t.x) p.x -= 2;
                if (p.y < t.y) p.y += 2;
                if (p.y > t.y) p.y -= 2;
                ASSERT_TRUE(p.x >= 0 && p.x <= 319 && p.y >= 0 && p.y <= 199)
                    << "member " << m << " frame " << count << " point " << k << " at (" << p.x
                    << ", " << p.y << ")";
            }
            if (arrived && next < frames.size())
                target = &frames[next++];
            else if (arrived)
                ++scroll;
        }
        EXPECT_EQ(count, kFrames[m]) << "member " << m;
        total += count;
    }
    EXPECT_EQ(total, 2482);
}

}  // namespace
}  // namespace assets_test
