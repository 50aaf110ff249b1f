// The scroller: glyph cells, the line feed through the scroll buffer, the blend onto the flag.
#include "parts/flag/scroller.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "parts/flag/flag.h"

namespace {

using namespace flag;

// A glyph sheet whose cells hold a few known pixels, an empty scroll buffer and flag frame.
class ScrollerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        glyphs_.assign(kGlyphSheetSize, 0);
        sheet_.assign(64000, 0);
        frame_.assign(64000, 0);
        GlyphSheet = glyphs_.data();
        ScrollSheet = sheet_.data();
        FlagFrame = frame_.data();
        ScrollFine = 0;
        TextPos = 0;
        ExitRequested = false;
        // 'A' (glyph 33): cell column 13, row 1, that is pixels (208, 16) onward.
        Glyph(0x41, 0, 0) = 75;
        Glyph(0x41, 15, 15) = 73;
        // '\' (5Ch, glyph 60): the second set's first cell, pixels (0, 48) onward.
        Glyph(0x5C, 3, 4) = 170;
        // 97h (glyph 119): the sheet's last cell, pixels (304, 80) onward.
        Glyph(0x97, 15, 15) = 174;
    }
    void UseText(const std::string& text) {
        text_.assign(text.begin(), text.end());
        ScrollText = text_.data();
        ScrollTextSize = text_.size();
    }
    std::uint8_t& Glyph(int code, int i, int j) {
        const int n = code - 0x20;
        return glyphs_[(16 * (n / 20) + j) * 320 + 16 * (n % 20) + i];
    }
    std::uint8_t& Sheet(int x, int y) { return sheet_[y * 320 + x]; }

    std::vector<std::uint8_t> glyphs_, sheet_, frame_, text_;
};

TEST_F(ScrollerTest, GlyphCellIsWrittenWholeWithItsColoursRaisedBy80) {
    for (int y = 110; y < 126; ++y) std::memset(&Sheet(32, y), 9, 16);
    DrawGlyph(0x41, 32, 110);
    EXPECT_EQ(Sheet(32, 110), 155);
    EXPECT_EQ(Sheet(47, 125), 153);
    EXPECT_EQ(Sheet(33, 110), 0) << "empty pixels are written too";
    EXPECT_EQ(Sheet(31, 110), 0) << "left of the cell";
    EXPECT_EQ(Sheet(48, 110), 0) << "right of the cell";

    DrawGlyph(0x5C, 0, 110);  // 5Ch and above: the second set
    EXPECT_EQ(Sheet(3, 114), 250);
    DrawGlyph(0x97, 304, 0);  // the last cell of the sheet
    EXPECT_EQ(Sheet(319, 15), 254);
}

TEST_F(ScrollerTest, CodesWithoutACellLeaveOrClearIt) {
    for (int y = 0; y < 16; ++y) std::memset(&Sheet(0, y), 9, 64);
    DrawGlyph(0x1F, 0, 0);  // below 20h: untouched
    DrawGlyph(0x00, 16, 0);
    DrawGlyph(0x98, 32, 0);  // past the sheet's 100 rows: an empty cell, nothing read
    DrawGlyph(0xFF, 48, 0);
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(Sheet(0, y), 9);
        EXPECT_EQ(Sheet(31, y), 9);
        EXPECT_EQ(Sheet(32, y), 0);
        EXPECT_EQ(Sheet(63, y), 0);
    }
}

TEST_F(ScrollerTest, FeedMovesTheSheetUpALineAndDrawsTheNextOne) {
    UseText(std::string(20, 'A') + "A\x01" + "A");  // 23 bytes: a partial second line
    Sheet(5, 16) = 7;                               // moves to row 0
    Sheet(5, 125) = 8;                              // moves to row 109
    Sheet(5, 10) = 6;                               // moves out
    FeedScrollLine();
    EXPECT_EQ(Sheet(5, 0), 7);
    EXPECT_EQ(Sheet(5, 109), 8);
    EXPECT_EQ(Sheet(16 * 19, 110), 155) << "the twentieth cell of the line";
    EXPECT_EQ(TextPos, 20u);
    EXPECT_FALSE(ExitRequested);

    // The last line has 3 bytes: 'A', 01h, 'A'. The 01h cell and the cells past the text's end
    // keep the previous line's pixels; then the text has run out.
    Sheet(16, 110) = 1;  // would be overwritten by a glyph
    FeedScrollLine();
    EXPECT_EQ(Sheet(0, 110), 155);
    EXPECT_EQ(Sheet(16, 110), 1) << "01h keeps the cell";
    EXPECT_EQ(Sheet(32, 110), 155);
    EXPECT_EQ(Sheet(48, 110), 155) << "past the end keeps the cell";
    EXPECT_EQ(Sheet(48, 94), 155) << "the first line, a line higher";
    EXPECT_EQ(TextPos, 40u);
    EXPECT_TRUE(ExitRequested);
}

TEST_F(ScrollerTest, FeedEndsExactlyAtTheTextsEnd) {
    UseText(std::string(40, ' '));
    FeedScrollLine();
    EXPECT_FALSE(ExitRequested);
    FeedScrollLine();
    EXPECT_TRUE(ExitRequested) << "TextPos 40 reaches the end of 40 bytes";
}

TEST_F(ScrollerTest, TextPastSixteenBitsOfOffsetStillEnds) {
    // 70,000 bytes: the line offset counts on past 65,535 instead of wrapping to the start.
    UseText(std::string(70000, ' '));
    TextPos = 65520;
    FeedScrollLine();
    EXPECT_EQ(TextPos, 65540u);
    EXPECT_FALSE(ExitRequested);
    int lines = 1;
    while (!ExitRequested && lines < 1000) {
        FeedScrollLine();
        ++lines;
    }
    EXPECT_EQ(TextPos, 70000u);
    EXPECT_EQ(lines, (70000 - 65520) / 20);
}

TEST_F(ScrollerTest, BlendAddsTextOntoTheFlagBroughtIntoTheRedRamp) {
    struct Case {
        int flag, text, result;
    };
    const Case cases[] = {
        {224, 157, 5},    // white stripe: (104 + 157) mod 256
        {24, 153, 177},   // red stripe into the grey ramp
        {144, 153, 177},  // the white stripe's darkest shade counts as the red one's
        {100, 153, 253},  // into the blue-grey ramp
        {104, 254, 102},  // second set wraps into the red ramp
        {119, 245, 108},  // below 120 nothing is taken off
        {0, 157, 157},    // over black a text pixel keeps its value
        {200, 0, 200},    // no text: the flag pixel stays, even above 120
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        frame_[16000 + 5 * k] = static_cast<std::uint8_t>(cases[k].flag);
        sheet_[5 * k] = static_cast<std::uint8_t>(cases[k].text);
    }
    BlendScroller();
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        EXPECT_EQ(frame_[16000 + 5 * k], cases[k].result)
            << cases[k].flag << " + " << cases[k].text;
    }
}

TEST_F(ScrollerTest, BlendShowsSheetRowsFromScrollFineInRows50To149) {
    for (int y = 0; y < 126; ++y) Sheet(7, y) = static_cast<std::uint8_t>(y + 1);
    std::memset(frame_.data(), 30, frame_.size());
    ScrollFine = 15;
    BlendScroller();
    EXPECT_EQ(frame_[49 * 320 + 7], 30) << "above the window";
    EXPECT_EQ(frame_[50 * 320 + 7], 30 + 16) << "sheet row 15";
    EXPECT_EQ(frame_[149 * 320 + 7], 30 + 115) << "sheet row 114";
    EXPECT_EQ(frame_[150 * 320 + 7], 30) << "below the window";
}

}  // namespace
