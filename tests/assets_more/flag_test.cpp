// The flag part's entries: the glyph sheet's two sets in their colours, and the scroller text's
// lines, characters and tail.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/assets_support/entries.h"
#include "tests/assets_support/pcx.h"

namespace assets_test {
namespace {

int GlyphPixel(const Pcx& sheet, int glyph, int i, int j) {
    return sheet.at(16 * (glyph % 20) + i, 16 * (glyph / 20) + j);
}

TEST(GlyphSheet, TwoSetsInTheirColours) {
    const Pcx sheet = ReadPcx(Entry("FONT.PCX"));
    ASSERT_EQ(sheet.width, 320);
    ASSERT_EQ(sheet.height, 200);
    std::set<std::vector<int>> shapes;
    for (int n = 0; n < 120; ++n) {
        int ink = 0;
        std::vector<int> shape;
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i) {
                const int p = GlyphPixel(sheet, n, i, j);
                shape.push_back(p != 0);
                if (p == 0) continue;
                ++ink;
                if (n < 60) {
                    EXPECT_TRUE(p == 73 || p == 75 || p == 77) << "glyph " << n << " colour " << p;
                } else {
                    EXPECT_TRUE(p >= 165 && p <= 174) << "glyph " << n << " colour " << p;
                }
            }
        if (n == 0) {
            EXPECT_EQ(ink, 0) << "the blank";
        } else {
            EXPECT_GT(ink, 4) << "glyph " << n << " is empty";
        }
        if (n < 60) {
            EXPECT_TRUE(shapes.insert(shape).second)
                << "glyph " << n << " repeats a shape of the first set";
        }
    }
    // The second set shows the capitals again: code 61h ('a') has the shape of 41h ('A').
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(GlyphPixel(sheet, 'a' - 0x20, i, j) != 0,
                      GlyphPixel(sheet, 'A' - 0x20, i, j) != 0);
    // Rows 96-99 (inside the 100 rows the part loads) hold no glyph.
    for (int y = 96; y < 100; ++y)
        for (int x = 0; x < 320; ++x) EXPECT_EQ(sheet.at(x, y), 0);
}

TEST(ScrollText, LinesCharactersAndTail) {
    const assets::Bytes& text = Entry("DEMOTXT.TXT");
    ASSERT_EQ(text.size(), 7021u);
    const Pcx sheet = ReadPcx(Entry("FONT.PCX"));
    int rules = 0, centred = 0, lastWithText = -1;
    for (int line = 0; line < 346; ++line) {
        const std::string s(text.begin() + 20 * line, text.begin() + 20 * line + 20);
        bool blank = true;
        for (unsigned char c : s) {
            ASSERT_GE(c, 0x20) << "line " << line;
            ASSERT_LT(c, 0x98) << "line " << line << ": no glyph on the sheet";
            if (c == ' ') continue;
            blank = false;
            int ink = 0;
            for (int j = 0; j < 16; ++j)
                for (int i = 0; i < 16; ++i) ink += GlyphPixel(sheet, c - 0x20, i, j) != 0;
            EXPECT_GT(ink, 0) << "character " << c << " on line " << line << " has an empty glyph";
        }
        if (blank) continue;
        lastWithText = line;
        const std::size_t first = s.find_first_not_of(' '), last = s.find_last_not_of(' ');
        if (s.find_first_not_of("- ") == std::string::npos && last - first + 1 >= 8) ++rules;
        if (first > 0 && (first == 19 - last || first == 19 - last + 1 || first + 1 == 19 - last))
            ++centred;
    }
    EXPECT_GE(rules, 10) << "rules of hyphens";
    EXPECT_GE(centred, 20) << "centred headings";
    // A line drawn in frame 16 (n + 1) has left the 100-row window 144 frames later at the
    // latest; the scroller ends in frame 5,632, so the last line with text is line 342 at most.
    EXPECT_LE(16 * (lastWithText + 1) + 144, 5632) << "last line with text: " << lastWithText;
    for (std::size_t k = 6920; k < 7020; ++k) EXPECT_EQ(text[k], 0x00) << "byte " << k;
    EXPECT_EQ(text[7020], 0x20);
}

}  // namespace
}  // namespace assets_test
