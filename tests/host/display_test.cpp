// What the display shows: mode 13h with the scan-line register, display off, 80 x 25 text.
#include "host/display.h"

#include <gtest/gtest.h>

#include <memory>

#include "host/text_font.h"

namespace {

using host::kDisplayHeight;
using host::kDisplayWidth;

// 8-bit components of a 6-bit DAC value, by the rule (v << 2) | (v >> 4).
TEST(DacTo8, RepeatsTheTopBitsBelow) {
    struct Case {
        std::uint8_t six, eight;
    } cases[] = {{0, 0}, {1, 4}, {16, 65}, {32, 130}, {42, 170}, {63, 255}};
    for (const Case& c : cases) EXPECT_EQ(host::DacTo8(c.six), c.eight) << int(c.six);
}

std::uint32_t Argb(int r8, int g8, int b8) {
    return 0xFF000000u | (r8 << 16) | (g8 << 8) | b8;
}

class DisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state->pc.videoMode = machine::kModeGraphics;
        state->pc.displayEnabled = 1;
        state->pc.crtcMaxScanLine = 1;
        // Every register a different colour: red the low 6 bits, green the high 6.
        for (int i = 0; i < 256; ++i) {
            state->pc.dac.reg[i][0] = i & 63;
            state->pc.dac.reg[i][1] = i >> 2;
            state->pc.dac.reg[i][2] = 63 - (i & 63);
        }
        // All of video memory, past the Screen too, in a pattern that repeats only every 64 KiB.
        std::uint32_t seed = 12345;
        for (auto& byte : state->pc.video) {
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<std::uint8_t>(seed >> 16);
        }
    }
    std::uint32_t Colour(int index) const {
        const auto* rgb = state->pc.dac.reg[index];
        return Argb(host::DacTo8(rgb[0]), host::DacTo8(rgb[1]), host::DacTo8(rgb[2]));
    }
    std::uint32_t At(const std::vector<std::uint32_t>& image, int x, int line) const {
        return image[static_cast<std::size_t>(line) * kDisplayWidth + x];
    }

    std::unique_ptr<machine::SharedState> state = std::make_unique<machine::SharedState>();
};

// Register 9 decides how many scan lines each pixel row covers; bits 5-7 do not count.
TEST_F(DisplayTest, Mode13ShowsEachPixelRowRegisterPlusOneScanLines) {
    struct Case {
        std::uint8_t reg9;
        int linesPerRow;
    } cases[] = {{1, 2}, {0x41, 2}, {3, 4}, {0x83, 4}, {0, 1}, {20, 21}, {0x1F, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "register 9 = " << int(c.reg9));
        state->pc.crtcMaxScanLine = c.reg9;
        const auto image = host::RenderDisplay(*state);
        ASSERT_EQ(image.size(), host::kDisplayPixels);
        int mismatches = 0;
        for (int line = 0; line < kDisplayHeight; ++line) {
            const int row = line / c.linesPerRow;
            for (int x = 0; x < kDisplayWidth; ++x) {
                const int address = (row * 320 + x / 2) % 65536;
                if (At(image, x, line) != Colour(state->pc.video[address]) && mismatches++ < 5)
                    ADD_FAILURE() << "scan line " << line << ", x " << x;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// With one scan line per row, rows 200 to 399 go on past the Screen and wrap at 64 KiB.
TEST_F(DisplayTest, TallZoomWrapsThroughVideoMemory) {
    state->pc.crtcMaxScanLine = 0;
    const auto image = host::RenderDisplay(*state);
    EXPECT_EQ(At(image, 0, 200), Colour(state->pc.video[64000]));
    EXPECT_EQ(At(image, 2 * 255, 204), Colour(state->pc.video[65535]));  // 204 * 320 + 255
    EXPECT_EQ(At(image, 2 * 256, 204), Colour(state->pc.video[0]));
    EXPECT_EQ(At(image, 0, 205), Colour(state->pc.video[64]));  // 65600 - 65536
    EXPECT_EQ(At(image, 639, 399), Colour(state->pc.video[(399 * 320 + 319) - 65536]));
}

TEST_F(DisplayTest, EachPixelIsTwoDevicePixelsWide) {
    const auto image = host::RenderDisplay(*state);
    for (int x = 0; x < 320; ++x) {
        EXPECT_EQ(At(image, 2 * x, 0), Colour(state->pc.video[x]));
        EXPECT_EQ(At(image, 2 * x + 1, 0), Colour(state->pc.video[x]));
    }
}

TEST_F(DisplayTest, DisplayOffIsBlackInEveryMode) {
    state->pc.displayEnabled = 0;
    for (std::uint8_t mode : {machine::kModeGraphics, machine::kModeText}) {
        state->pc.videoMode = mode;
        for (auto& cell : state->pc.text.cells) cell = 0x1FDB;  // full blocks, white on blue
        const auto image = host::RenderDisplay(*state);
        for (std::uint32_t pixel : image) ASSERT_EQ(pixel, 0xFF000000u) << "mode " << int(mode);
    }
}

class TextTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        state->pc.videoMode = machine::kModeText;
        for (auto& cell : state->pc.text.cells) cell = 0x0720;
        state->pc.text.cursorRow = 30;  // off the screen unless a test puts it on
    }
    // Checks the 8 x 16 cell at (row, column) against the glyph in fg on bg.
    void ExpectCell(const std::vector<std::uint32_t>& image, int row, int column, std::uint8_t ch,
                    std::uint32_t fg, std::uint32_t bg) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool on = host::kTextFont[ch][y] & (0x80 >> x);
                ASSERT_EQ(At(image, column * 8 + x, row * 16 + y), on ? fg : bg)
                    << "cell " << row << "," << column << " pixel " << x << "," << y;
            }
    }
};

// The 16 attribute colours come from DAC registers 0-5, 20, 7 and 56-63; bit 7 is blink.
TEST_F(TextTest, GlyphsSitInTheirCellsInTheAttributeColours) {
    struct Case {
        int row, column;
        std::uint16_t cell;
        int fgRegister, bgRegister;
    } cases[] = {
        {0, 0, 0x0741, 7, 0},      // 'A', light grey on black
        {2, 5, 0x1E42, 62, 1},     // 'B', yellow on blue
        {12, 40, 0x6FC9, 63, 20},  // a box corner, white on brown
        {24, 79, 0xF8DB, 56, 7},   // a full block, dark grey on light grey, blink bit set
        {10, 3, 0x0682, 20, 0},    // e acute, brown
    };
    for (const Case& c : cases) state->pc.text.cells[c.row * 80 + c.column] = c.cell;
    const auto image = host::RenderDisplay(*state);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << std::hex << c.cell);
        ExpectCell(image, c.row, c.column, c.cell & 0xFF, Colour(c.fgRegister),
                   Colour(c.bgRegister));
    }
    // A cell next to one of them is untouched: a blank in black.
    ExpectCell(image, 2, 6, ' ', Colour(7), Colour(0));
}

TEST_F(TextTest, CursorUnderlinesItsCell) {
    state->pc.text.cells[3 * 80 + 7] = 0x1E20;
    state->pc.text.cursorRow = 3;
    state->pc.text.cursorColumn = 7;
    const auto image = host::RenderDisplay(*state);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(At(image, 7 * 8 + x, 3 * 16 + y),
                      (y == 13 || y == 14) ? Colour(62) : Colour(1))
                << x << "," << y;
}

namespace same {

using Snapshot = host::DisplaySnapshot;

void Graphics(Snapshot& s, std::uint8_t reg9) {
    s.videoMode = machine::kModeGraphics;
    s.displayEnabled = true;
    s.crtcMaxScanLine = reg9;
}
// Mode 13h as the mode set leaves it: 2 scan lines a row, 200 rows, 64,000 bytes shown.
void Graphics(Snapshot& s) {
    Graphics(s, 0x41);
}
void Text(Snapshot& s) {
    s.videoMode = machine::kModeText;
    s.displayEnabled = true;
    s.cursorRow = 3;
    s.cursorColumn = 7;
}
void Off(Snapshot& s) {
    Graphics(s), s.displayEnabled = false;
}

// Two snapshots show the same picture when both are black, or when they hold the same content
// and the same bytes of what that content reads.
TEST(SamePicture, OnlyWhatTheScreenShowsCounts) {
    using Set = void (*)(Snapshot&);
    struct Case {
        const char* what;
        Set a, b;
        bool same;
    } cases[] = {
        {"mode 13h, nothing changed", Graphics, Graphics, true},
        {"mode 13h, the last byte shown", Graphics,
         [](Snapshot& s) { Graphics(s), s.video[63999] = 1; }, false},
        {"mode 13h, video memory past 64,000 bytes", Graphics,
         [](Snapshot& s) { Graphics(s), s.video[64000] = 1, s.video[65535] = 1; }, true},
        {"one scan line a row: 400 rows wrap through all of video memory",
         [](Snapshot& s) { Graphics(s, 0); },
         [](Snapshot& s) { Graphics(s, 0), s.video[65535] = 1; }, false},
        // 3 scan lines a row: 134 rows, the last on scan line 399 alone, 42,880 bytes.
        {"three scan lines a row, the last byte shown", [](Snapshot& s) { Graphics(s, 2); },
         [](Snapshot& s) { Graphics(s, 2), s.video[42879] = 1; }, false},
        {"three scan lines a row, the first byte not shown", [](Snapshot& s) { Graphics(s, 2); },
         [](Snapshot& s) { Graphics(s, 2), s.video[42880] = 1; }, true},
        {"register 9's scan lines", Graphics, [](Snapshot& s) { Graphics(s, 0x43); }, false},
        {"register 9's bits 5-7 only", Graphics, [](Snapshot& s) { Graphics(s, 0xC1); }, true},
        {"mode 13h, a DAC register", Graphics, [](Snapshot& s) { Graphics(s), s.dac[200][2] = 1; },
         false},
        {"mode 13h, the text screen and cursor", Graphics,
         [](Snapshot& s) { Graphics(s), s.textCells[0] = 0x0741, s.cursorRow = 9; }, true},
        {"mode 13h against the display off", Graphics, Off, false},
        {"mode 13h against text", Graphics, Text, false},
        {"display off, memory and DAC differ", Off,
         [](Snapshot& s) { Off(s), s.video[0] = 9, s.dac[0][0] = 63, s.crtcMaxScanLine = 3; },
         true},
        {"display off against a mode that shows nothing", Off,
         [](Snapshot& s) { s.videoMode = 0x12, s.displayEnabled = true; }, true},
        {"display off against mode 13h all black (black DAC)", Off, Graphics, false},
        {"text, the cursor moved", Text, [](Snapshot& s) { Text(s), s.cursorColumn = 8; }, false},
        {"text, the cursor moved off the screen", Text,
         [](Snapshot& s) { Text(s), s.cursorRow = 25; }, false},
        {"text, the cursor off the screen in both", [](Snapshot& s) { Text(s), s.cursorRow = 25; },
         [](Snapshot& s) { Text(s), s.cursorColumn = 80; }, true},
        {"text, a character", Text, [](Snapshot& s) { Text(s), s.textCells[1999] = 0x0041; },
         false},
        {"text, a background colour", Text, [](Snapshot& s) { Text(s), s.textCells[0] = 0x1000; },
         false},
        {"text, the blink bit only", Text, [](Snapshot& s) { Text(s), s.textCells[0] = 0x8000; },
         true},
        {"text, attribute colour 6's register 20", Text,
         [](Snapshot& s) { Text(s), s.dac[20][1] = 21; }, false},
        {"text, register 6, no attribute colour's", Text,
         [](Snapshot& s) { Text(s), s.dac[6][1] = 21; }, true},
        {"text, video memory and register 9", Text,
         [](Snapshot& s) { Text(s), s.video[5] = 77, s.crtcMaxScanLine = 1; }, true},
    };
    for (const Case& c : cases) {
        auto a = std::make_unique<Snapshot>(), b = std::make_unique<Snapshot>();
        c.a(*a);
        c.b(*b);
        EXPECT_EQ(host::SamePicture(*a, *b), c.same) << c.what;
        EXPECT_EQ(host::SamePicture(*b, *a), c.same) << c.what;
    }
}

}  // namespace same

}  // namespace
