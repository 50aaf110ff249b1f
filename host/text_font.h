// The text screen's 8 x 16 font: 256 glyphs in code page 437 order, generated at build time
// from the system's console fonts. Sixteen rows per glyph, one byte per row, high bit leftmost.
#pragma once

#include <cstdint>

namespace host {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;

extern const std::uint8_t kTextFont[256][kGlyphHeight];

}  // namespace host
