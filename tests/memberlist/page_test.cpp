// The member page against its rules: the engraving's cells, shadows, passes and position codes,
// the font's loading and lookup, the colour maps and the pattern tile's dissolve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "partlib/partlib.h"
#include "parts/memberlist/member_page.h"
#include "tests/engine3d/p3d_fixture.h"

namespace memberlist {
namespace {

constexpr int kBackground = 100;

// A frame of colour 100 inside guard bytes, counting maps (a pixel's colour tells how many
// steps it went up or down) and a few glyphs drawn for the tests.
class EngraveTest : public ::testing::Test {
  protected:
    static constexpr std::size_t kGuard = 4096;
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(kGuard + 64000 + kGuard, 0x5A);

    void SetUp() override {
        std::fill(memory.begin() + kGuard, memory.begin() + kGuard + 64000, kBackground);
        PageFrame = memory.data() + kGuard;
        for (int c = 0; c < 256; ++c) {
            ShadeTable.Brighter[c] = static_cast<std::uint8_t>(std::min(c + 1, 255));
            ShadeTable.Darker[c] = static_cast<std::uint8_t>(std::max(c - 1, 0));
        }
        std::memset(BitmapFont, 0, sizeof BitmapFont);
        SetGlyph('-', {0, 0, 0, 0x7E, 0x7E, 0, 0, 0});
        SetGlyph('/', {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80});
        SetGlyph('#', {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
        SetGlyph('A', {0x18, 0x24, 0x42, 0x7E, 0x42, 0x42, 0x42, 0});
    }
    static void SetGlyph(char c, std::initializer_list<std::uint8_t> rows) {
        std::copy(rows.begin(), rows.end(), BitmapFont + 8 * (c - kFirstGlyph));
    }
    int At(int x, int y) const { return PageFrame[y * 320 + x]; }
    std::vector<std::uint8_t> Frame() const { return {PageFrame, PageFrame + 64000}; }
    void ExpectGuardsKept() const {
        for (std::size_t i = 0; i < kGuard; ++i) {
            ASSERT_EQ(memory[i], 0x5A) << "written " << kGuard - i << " bytes before the frame";
            ASSERT_EQ(memory[kGuard + 64000 + i], 0x5A) << "written " << i << " bytes past it";
        }
    }
};

// One character at X = 10, Y = 50: its cell is columns 17..24, rows 50..57. The pictures show the
// cell with a one-pixel ring around it: B went Passes steps up, D Passes steps down.
TEST_F(EngraveTest, InkBrightensShadowFallsRightAndBelowInsideTheCell) {
    struct Case {
        const char* name;
        char ch;
        const char* picture[10];
    };
    const Case cases[] = {
        // The row above the top row counts as empty: only rows 3 to 5 change.
        {"hyphen",
         '-',
         {"..........", "..........", "..........", "..........", "..BBBBBBD.", "..BBBBBBD.",
          "..DDDDDD..", "..........", "..........", ".........."}},
        // Ink in the rightmost column and the bottom row casts nothing outside the cell.
        {"slash",
         '/',
         {"..........", "........B.", ".......BD.", "......BD..", ".....BD...", "....BD....",
          "...BD.....", "..BD......", ".BD.......", ".........."}},
        {"full cell",
         '#',
         {"..........", ".BBBBBBBB.", ".BBBBBBBB.", ".BBBBBBBB.", ".BBBBBBBB.", ".BBBBBBBB.",
          ".BBBBBBBB.", ".BBBBBBBB.", ".BBBBBBBB.", ".........."}},
        {"lower-case letter takes the capital's glyph",
         'a',
         {"..........", "....BBD...", "...BDDBD..", "..BD..DBD.", "..BBBBBBD.", "..BDDDDBD.",
          "..BD...BD.", "..BD...BD.", "..D....D..", ".........."}},
        {"blank",
         ' ',
         {"..........", "..........", "..........", "..........", "..........", "..........",
          "..........", "..........", "..........", ".........."}},
        {"no glyph after upper-casing",
         '{',
         {"..........", "..........", "..........", "..........", "..........", "..........",
          "..........", "..........", "..........", ".........."}},
    };
    for (const Case& c : cases) {
        for (int passes : {5, 9}) {
            SetUp();
            EngraveText(std::string(1, c.ch), 10, 50, passes);
            for (int y = 49; y <= 58; ++y) {
                for (int x = 16; x <= 25; ++x) {
                    const char want = c.picture[y - 49][x - 16];
                    const int colour = want == 'B'   ? kBackground + passes
                                       : want == 'D' ? kBackground - passes
                                                     : kBackground;
                    ASSERT_EQ(At(x, y), colour)
                        << c.name << ", " << passes << " passes, cell pixel " << x - 17 << ","
                        << y - 50;
                }
            }
            // Nothing else changed.
            int changed = 0;
            for (int i = 0; i < 64000; ++i) changed += PageFrame[i] != kBackground;
            int inPicture = 0;
            for (const char* row : c.picture)
                inPicture +=
                    static_cast<int>(std::count_if(row, row + 10, [](char p) { return p != '.'; }));
            EXPECT_EQ(changed, inPicture) << c.name;
        }
    }
}

// Where the cells lie for the X codes: the first and last column any character touches, with
// full-cell glyphs.
TEST_F(EngraveTest, PositionCodesPlaceTheCells) {
    struct Case {
        int length;
        std::int16_t x;
        int first, last;  // -1: nothing drawn
    };
    const Case cases[] = {
        {26, kCentred, 57, 264},  // centred: 161 - 4L .. 160 + 4L
        {1, kCentred, 157, 164},
        {24, kRightAligned, 115, 306},  // right-aligned: ends at column 306
        {2, kRightAligned, 291, 306},
        {4, 10, 17, 48},    // captions start at column 17
        {3, 2000, -1, -1},  // 2000 is no code: cells from column 2007, off the frame
        {2, 2001, 0, 7},    // right-aligned from column -8: cut at the left edge
    };
    for (const Case& c : cases) {
        SetUp();
        EngraveText(std::string(c.length, '#'), c.x, 60, 5);
        int first = -1, last = -1;
        for (int x = 0; x < 320; ++x) {
            if (At(x, 60) != kBackground) {
                if (first < 0) first = x;
                last = x;
            }
        }
        EXPECT_EQ(first, c.first) << c.length << " characters at X = " << c.x;
        EXPECT_EQ(last, c.last) << c.length << " characters at X = " << c.x;
    }
}

TEST_F(EngraveTest, PassesAccumulateAndBlanksOnlyAdvance) {
    // Twice five passes are ten.
    EngraveText("A-/A", 10, 50, 5);
    EngraveText("A-/A", 10, 50, 5);
    const std::vector<std::uint8_t> twice = Frame();
    SetUp();
    EngraveText("A-/A", 10, 50, 10);
    EXPECT_EQ(twice, Frame());

    // A blank moves the next character on by one cell and changes nothing itself.
    SetUp();
    EngraveText("A  /", 10, 50, 5);
    const std::vector<std::uint8_t> spaced = Frame();
    SetUp();
    EngraveText("A", 10, 50, 5);
    EngraveText("/", 10 + 24, 50, 5);
    EXPECT_EQ(spaced, Frame());

    // An empty text engraves nothing.
    SetUp();
    EngraveText("", kRightAligned, 170, 5);
    EXPECT_EQ(std::count(PageFrame, PageFrame + 64000, kBackground), 64000);
}

// Texts that run past the frame's edges lose the pixels outside it; nothing outside the frame
// is written, and no pixel wraps round to the next row.
TEST_F(EngraveTest, TextsPastTheFrameAreCut) {
    EngraveText(std::string(60, '#'), kRightAligned, 100, 9);  // from column 306 - 479 on
    EngraveText(std::string(60, '#'), kCentred, 196, 9);       // rows 196..203
    EngraveText("##", -20, -4, 9);                             // columns -13..2, rows -4..3
    ExpectGuardsKept();
    for (int x = 0; x < 320; ++x) {
        EXPECT_EQ(At(x, 100), x <= 306 ? kBackground + 9 : kBackground) << x;
        EXPECT_EQ(At(x, 101 + 7), kBackground) << x;
    }
    for (int y = 196; y < 200; ++y) EXPECT_EQ(At(0, y), kBackground + 9) << y;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(At(x, y), x <= 2 ? kBackground + 9 : kBackground);
    }
}

// The whole page: every call stays within rows 80..177 of the band, captions from column 17,
// the member's fields up to column 306.
TEST_F(EngraveTest, MemberPagesStayInTheirRowsAndColumns) {
    for (int m = 0; m < kMembers; ++m) {
        SetUp();
        std::memset(BitmapFont, 0xFF, sizeof BitmapFont);  // every glyph a full cell
        DrawMemberPage(m);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                if (At(x, y) == kBackground) continue;
                ASSERT_TRUE(y >= 80 && y <= 177 && x >= 17 && x <= 306)
                    << "member " << m << " pixel " << x << "," << y;
            }
        }
        // The rule: 26 hyphens centred on row 100, five passes.
        EXPECT_EQ(At(57, 100), kBackground + 5);
        EXPECT_EQ(At(264, 107), kBackground + 5);
        EXPECT_EQ(At(56, 100), kBackground);
        // The captions: "AGE:" at column 17 of row 120, nine passes.
        EXPECT_EQ(At(17, 120), kBackground + 9);
        // Field 0, right-aligned, ends at column 306.
        EXPECT_EQ(At(306, 127), kBackground + 5) << "member " << m;
    }
}

TEST(MemberText, FieldsFitBesideTheirCaptions) {
    // The longest caption, "GROUPWORX:", ends at column 96; a field of L characters starts at
    // column 307 - 8L, so 24 characters (column 115) is as long as a field can be.
    EXPECT_EQ(kTitleGroup.size(), 26u);
    EXPECT_EQ(kTitleEvent.size(), 25u);
    for (int m = 0; m < kMembers; ++m) {
        for (const std::string_view field : MemberList[m].fields) {
            EXPECT_LE(field.size(), 24u) << "member " << m << ": " << field;
            for (char ch : field) {
                EXPECT_TRUE(ch == ' ' || GlyphOf(ch) != nullptr) << "member " << m << ": " << ch;
            }
        }
    }
}

// --- The font from the container -------------------------------------------------------------

TEST(MemberFont, LoadsTheFirst64GlyphsAndStopsWithoutTheEntry) {
    fixture::ScopedDirectory dir("memberlist-font");
    machine::CreateLocal();
    fixture::Bytes font(760);
    for (std::size_t i = 0; i < font.size(); ++i) font[i] = static_cast<std::uint8_t>(i * 7 + 3);
    fixture::WriteContainer(dir.path() / "ZORVEN.EXE",
                            {{"OTHER", {1, 2, 3}}, {"NORMAL.FNT", font}});
    std::memset(BitmapFont, 0, sizeof BitmapFont);
    LoadBitmapFont();
    EXPECT_TRUE(std::equal(BitmapFont, BitmapFont + 512, font.begin()));
    // '!' is glyph 0, '`' glyph 63; 'z' reads 'Z' (glyph 57).
    EXPECT_EQ(GlyphOf('!'), BitmapFont);
    EXPECT_EQ(GlyphOf('`'), BitmapFont + 8 * 63);
    EXPECT_EQ(GlyphOf('z'), BitmapFont + 8 * ('Z' - '!'));
    EXPECT_EQ(GlyphOf(' '), nullptr);
    EXPECT_EQ(GlyphOf('~'), nullptr);

    fixture::WriteContainer(dir.path() / "ZORVEN.EXE", {{"OTHER.FNT", font}});
    EXPECT_EXIT(LoadBitmapFont(), ::testing::ExitedWithCode(100), "Runtime error 100");
}

// --- The colour maps -------------------------------------------------------------------------

void SetShadeColour(int i, int r, int g, int b) {
    ShadePalette[i * 3 + 0] = static_cast<std::uint8_t>(r);
    ShadePalette[i * 3 + 1] = static_cast<std::uint8_t>(g);
    ShadePalette[i * 3 + 2] = static_cast<std::uint8_t>(b);
}

TEST(MemberShades, NearestColourOfTheShiftedColourLowestIndexOnTies) {
    struct Case {
        const char* name;
        std::vector<std::array<int, 4>> entries;  // index, r, g, b over a palette of (63, 0, 63)
        int colour;
        bool brighter;
        int want;
    };
    const Case cases[] = {
        {"white made brighter finds the first white",
         {{20, 63, 63, 63}, {30, 63, 63, 63}},
         30,
         true,
         20},
        {"components clamp at 0", {{40, 4, 40, 10}, {50, 0, 32, 2}, {51, 0, 33, 2}}, 40, false, 50},
        {"a tie keeps the lower index",
         {{60, 10, 10, 10}, {70, 3, 2, 2}, {71, 2, 2, 1}},
         60,
         false,
         70},
        {"nothing nearer than the colour itself", {{90, 30, 31, 32}}, 90, true, 90},
        {"the nearest, not the first near one",
         {{5, 40, 40, 48}, {6, 38, 38, 38}, {9, 30, 30, 30}},
         9,
         true,
         6},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 256; ++i) SetShadeColour(i, 63, 0, 63);
        for (const auto& e : c.entries) SetShadeColour(e[0], e[1], e[2], e[3]);
        EXPECT_EQ(NearestColour(static_cast<std::uint8_t>(c.colour), c.brighter), c.want) << c.name;
    }
}

// A grey ramp, entry i = (i div 4) on every component: the maps move 8 levels, 32 entries, and
// find the first entry of the grey they aim at.
TEST(MemberShades, BuildShadeTableReadsTheDac) {
    machine::CreateLocal();
    std::uint8_t grey[768];
    for (int i = 0; i < 768; ++i) grey[i] = static_cast<std::uint8_t>((i / 3) / 4);
    partlib::SetPalette(0, 256, grey);
    BuildShadeTable();
    struct Case {
        int colour, brighter, darker;
    };
    const Case cases[] = {{0, 32, 0}, {3, 32, 0}, {100, 132, 68}, {231, 252, 196}, {255, 252, 220}};
    for (const Case& c : cases) {
        EXPECT_EQ(ShadeTable.Brighter[c.colour], c.brighter) << c.colour;
        EXPECT_EQ(ShadeTable.Darker[c.colour], c.darker) << c.colour;
    }
}

// --- The pattern tile ------------------------------------------------------------------------

class DissolveTest : public ::testing::Test {
  protected:
    std::vector<std::uint8_t> tile = std::vector<std::uint8_t>(kTile * kTile);
    std::uint8_t* screen = nullptr;

    void SetUp() override {
        machine::CreateLocal();
        screen = machine::VideoMemory();
        PatternTile = tile.data();
        for (int i = 0; i < kTile * kTile; ++i) tile[i] = static_cast<std::uint8_t>(1 + i % 251);
    }
    // The screen must show the tile at (X, Y) and `outside` everywhere else.
    void ExpectTileAt(int x, int y, std::uint8_t outside) const {
        for (int row = 0; row < 200; ++row) {
            for (int column = 0; column < 320; ++column) {
                const bool in = column >= x && column < x + kTile && row >= y && row < y + kTile;
                const int want = in ? tile[(row - y) * kTile + column - x] : outside;
                ASSERT_EQ(screen[row * 320 + column], want) << column << "," << row;
            }
        }
    }
};

TEST_F(DissolveTest, EmptyAreaEndsWithTheWholeTile) {
    RandSeed = 12345;
    DissolvePatternTile(64, 71);
    ExpectTileAt(64, 71, 0);
}

// A filled area: the first pick hits, the run makes 32,001 picks (two draws each) that change
// nothing, and then the tile is copied.
TEST_F(DissolveTest, FilledAreaTakes32001PicksThenTheTile) {
    std::memset(screen, 7, 64000);
    RandSeed = 99;
    std::uint32_t want = 99;
    for (int i = 0; i < 2 * 32001; ++i) want = want * 134775813u + 1u;
    DissolvePatternTile(256, 135);
    EXPECT_EQ(RandSeed, want);
    ExpectTileAt(256, 135, 7);
}

// A tile of colour 0 can never fill a pixel: the dissolve still ends.
TEST_F(DissolveTest, TileOfColourZeroStillEnds) {
    std::fill(tile.begin(), tile.end(), 0);
    DissolvePatternTile(0, 71);
    ExpectTileAt(0, 71, 0);
}

// The seed is the machine's time of day, hours to hundredths from the top byte down: the same
// moment of the show gives the same dissolve.
TEST(MemberPattern, RandomizeSeedsFromTheMachinesTimeOfDay) {
    machine::CreateLocal();
    Randomize();
    EXPECT_EQ(RandSeed, 0u);  // 00:00:00.00
    machine::Delay(3'723'450);
    Randomize();
    EXPECT_EQ(RandSeed, 0x0102032Du);  // 01:02:03.45
    machine::Delay(20 * 3'600'000 + 58 * 60'000 + 56'780 - 3'723'450);
    Randomize();
    EXPECT_EQ(RandSeed, 0x143A384Eu);  // 20:58:56.78
}

TEST(MemberPattern, RandomStaysBelowItsRange) {
    RandSeed = 0xFFFFFFFFu;
    std::vector<int> seen(64);
    for (int i = 0; i < 64 * 200; ++i) {
        const int r = Random(64);
        ASSERT_LT(r, 64);
        ++seen[r];
    }
    for (int r = 0; r < 64; ++r) EXPECT_GT(seen[r], 100) << r;  // every value comes up
}

}  // namespace
}  // namespace memberlist
