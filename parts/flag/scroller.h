// The text scroller: lines of 20 glyphs from the scroller text, set in 16 x 16 cells of the
// glyph sheet, moving up through a window of 100 rows and added onto the flag's colours.
#pragma once

#include <cstddef>
#include <cstdint>

namespace flag {

constexpr int kLineLength = 20;  // glyph cells per text line
constexpr int kCell = 16;        // a glyph cell is 16 x 16 pixels
constexpr int kGlyphRows = 100;  // rows of the glyph sheet kept from the picture
constexpr std::size_t kGlyphSheetSize = 320 * kGlyphRows;  // 32,000 bytes
constexpr int kNewLineRow = 110;  // where FeedScrollLine draws the next line
constexpr int kWindowTop = 50;    // first screen row of the scroller's window
constexpr int kWindowRows = 100;
constexpr std::uint8_t kFirstGlyphCode = 0x20;  // codes below it leave their cell as it was
constexpr std::uint8_t kGlyphOffset = 80;       // added to every glyph pixel that is not 0

// Heap blocks the part allocates: GlyphSheet kGlyphSheetSize bytes, ScrollSheet 64,000 bytes
// (rows 0..125 used), ScrollText ScrollTextSize bytes.
extern std::uint8_t* GlyphSheet;
extern std::uint8_t* ScrollSheet;
extern std::uint8_t* ScrollText;
extern std::size_t ScrollTextSize;
extern std::uint8_t ScrollFine;  // 0..15: the first ScrollSheet row shown in the window
extern std::uint32_t TextPos;    // offset in ScrollText of the next line
extern bool ExitRequested;       // ends the frame loop

// C's 16 x 16 cell into ScrollSheet with its top left pixel at (X, Y), X <= 304, Y <= 184:
// every sheet pixel p becomes p + 80, or 0 where p is 0, empty pixels included. A code below
// 20h draws nothing; a code whose cell lies below the sheet's 100 rows (98h and above) has no
// pixels and writes an empty cell.
void DrawGlyph(std::uint8_t c, std::uint16_t x, std::uint16_t y);

// ScrollSheet rows 16..125 up to rows 0..109, then the line at TextPos into rows 110..125
// (positions past the text count as codes below 20h); TextPos moves on by a line, and when it
// reaches the text's end, ExitRequested is set.
void FeedScrollLine();

// Adds ScrollSheet rows ScrollFine .. ScrollFine + 99 onto FlagFrame rows 50..149: where a text
// pixel t is not 0, the flag pixel d (brought down by 120 when it is 120 or more) becomes
// (d + t) mod 256.
void BlendScroller();

}  // namespace flag
