// The member pages: the bitmap font, the colour maps, the engraving of text into the pattern
// band, the pattern tile and its dissolve, and the member table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace memberlist {

// --- The font: "Normal.fnt", 8 x 8 glyphs for the codes 21h.. in ascending order -------------

inline constexpr int kFirstGlyph = 0x21;  // '!'; the blank has no glyph
inline constexpr int kLoadedGlyphs = 64;  // 21h..60h: text is upper-cased before lookup
// Glyph of code c at bytes 8 * (c - 21h) .. + 7, one row per byte from the top; bit 7 is the
// leftmost pixel, a set bit is ink.
extern std::uint8_t BitmapFont[kLoadedGlyphs * 8];

// Reads the first 512 bytes of "Normal.fnt" from the container into BitmapFont. A missing entry,
// an entry shorter than 512 bytes or a short read ends the part with run-time error 100.
void LoadBitmapFont();

// The glyph rows of a character after upper-casing (a-z only), or nullptr for a character
// without a glyph: the blank, and every code below 21h or above 60h.
const std::uint8_t* GlyphOf(char ch);

// --- The colour maps -------------------------------------------------------------------------

struct ShadeMaps {
    std::uint8_t Darker[256];    // the nearest entry to colour c with 8 off each component
    std::uint8_t Brighter[256];  // the nearest entry to colour c with 8 on each component
};
extern ShadeMaps ShadeTable;
extern std::uint8_t ShadePalette[768];  // the DAC as BuildShadeTable read it, 6-bit R, G, B

// The palette entry nearest (squared distance, lowest index on a tie) to entry C of
// ShadePalette moved 8 levels up (Brighter) or down per component, clamped to 0..63.
std::uint8_t NearestColour(std::uint8_t c, bool brighter);

// Reads the DAC into ShadePalette and fills both maps from it.
void BuildShadeTable();

// --- The page --------------------------------------------------------------------------------

// The 320 x 200 frame that holds the pattern band and the engraved page (64,000 bytes).
extern std::uint8_t* PageFrame;

// X codes of EngraveText: centred on the screen, and right-aligned (the last column being
// X - 2000 + 6, so 306 for 2300).
inline constexpr std::int16_t kCentred = 1000;
inline constexpr std::int16_t kRightAligned = 2300;

// Engraves Text into PageFrame: character i (from 0) owns the 8 x 8 cell whose left column is
// X + 7 + 8 * i and whose top row is Y (X after the position codes). Each of the Passes passes
// moves every pixel under an ink bit one step up the Brighter map, and every pixel right of or
// below an ink bit of its own cell (and not ink itself) one step down the Darker map. Blanks
// and characters without a glyph leave their cell alone. Pixels outside the frame are skipped.
void EngraveText(std::string_view text, std::int16_t x, std::int16_t y, int passes);

// The page of member M (0..6): title lines, rule, captions and the member's six fields.
void DrawMemberPage(int m);

// --- The pattern tile ------------------------------------------------------------------------

inline constexpr int kTile = 64;
extern std::uint8_t* PatternTile;  // 64 x 64, row-major (4,096 bytes)

// Target pixel (X + u, Y + v) := PatternTile[v * 64 + u]; pixels outside the frame are skipped.
void DrawPatternTile(int x, int y, std::uint8_t* target);

// The run-time's generator: a 32-bit linear congruential sequence; Random(n) is the high part
// of the new seed times n, uniform in 0..n-1.
extern std::uint32_t RandSeed;
void Randomize();  // seeds from the machine's time of day (machine::GetTime)
std::uint16_t Random(std::uint16_t range);

// Brings PatternTile onto the Screen at (X, Y) at random: runs of picks copy the tile's pixel
// onto each picked pixel that is still 0; a run ends at the first pick onto an empty pixel,
// unless a pick has found a filled one, in which case the run goes on to 32,001 picks and the
// whole tile is then copied at once. After 32,000 runs that found no filled pixel (a tile of
// colour 0 could never fill one) the whole tile is copied as well.
void DissolvePatternTile(int x, int y);

// --- The member table ------------------------------------------------------------------------

inline constexpr int kMembers = 7;
inline constexpr int kFields = 6;

// A member's details: age, job, groups, hobbies and two lines of more (the second may be empty).
struct MemberRecord {
    std::array<std::string_view, kFields> fields;
};
extern const std::array<MemberRecord, kMembers> MemberList;
extern const std::string_view kTitleGroup;  // the first title line, 26 characters
extern const std::string_view kTitleEvent;  // the second title line, 25 characters

}  // namespace memberlist
