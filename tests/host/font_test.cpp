// The text font: code page 437 shapes where the conversion from the console fonts must put them.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>

#include "host/text_font.h"

namespace {

using Glyph = std::array<std::uint8_t, 16>;

Glyph GlyphOf(int c) {
    Glyph g;
    std::memcpy(g.data(), host::kTextFont[c], 16);
    return g;
}

TEST(TextFont, BlocksAndLinesHaveTheirShapes) {
    const Glyph full = GlyphOf(0xDB), space = GlyphOf(0x20);
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(full[y], 0xFF) << "full block row " << y;
        EXPECT_EQ(space[y], 0) << "space row " << y;
        EXPECT_EQ(host::kTextFont[0x00][y], 0);
        EXPECT_EQ(host::kTextFont[0xFF][y], 0);
    }
    // Left and right half blocks; the lower and upper half blocks are empty above and full
    // below (or the other way round), split near the middle (VGA fonts split them unevenly).
    int lowerStart = 16, upperEnd = 0;
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(host::kTextFont[0xDD][y], 0xF0) << y;
        EXPECT_EQ(host::kTextFont[0xDE][y], 0x0F) << y;
        const std::uint8_t lower = host::kTextFont[0xDC][y], upper = host::kTextFont[0xDF][y];
        if (lower == 0xFF && lowerStart == 16) lowerStart = y;
        EXPECT_EQ(lower, y >= lowerStart ? 0xFF : 0x00) << y;
        if (upper == 0xFF) upperEnd = y + 1;
        EXPECT_EQ(upper, y < upperEnd ? 0xFF : 0x00) << y;
    }
    EXPECT_GE(lowerStart, 7);
    EXPECT_LE(lowerStart, 9);
    EXPECT_GE(upperEnd, 7);
    EXPECT_LE(upperEnd, 9);
    // The single vertical line runs through every row in one column; the single horizontal
    // line fills whole rows only; the cross is both.
    const std::uint8_t column = host::kTextFont[0xB3][0];
    EXPECT_NE(column, 0);
    int lineRows = 0;
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(host::kTextFont[0xB3][y], column) << y;
        const std::uint8_t h = host::kTextFont[0xC4][y];
        EXPECT_TRUE(h == 0 || h == 0xFF) << y;
        lineRows += h == 0xFF;
        EXPECT_EQ(host::kTextFont[0xC5][y], h == 0xFF ? 0xFF : column) << y;
    }
    EXPECT_GE(lineRows, 1);
}

// Every character but the three blanks has a glyph of its own: one the fonts lack would come
// out blank or as a shared replacement.
TEST(TextFont, EveryCharacterHasItsOwnGlyph) {
    std::set<Glyph> seen;
    for (int c = 0; c < 256; ++c) {
        if (c == 0x00 || c == 0x20 || c == 0xFF) continue;
        const Glyph g = GlyphOf(c);
        EXPECT_NE(g, Glyph{}) << "blank glyph for " << std::hex << c;
        EXPECT_TRUE(seen.insert(g).second) << "glyph of " << std::hex << c << " is not its own";
    }
}

}  // namespace
