// The member pages' 8 x 8 bitmap font, also used for the labels of the logo pictures.
#pragma once

#include <array>
#include <cstdint>

#include "assets/asset.h"

namespace assets::memberlist {

inline constexpr int kFirstGlyph = 0x21;  // '!'; the blank has no glyph
inline constexpr int kGlyphCount = 95;    // 21h..7Fh
inline constexpr int kFontBytes = kGlyphCount * 8;

// Glyph of code c at bytes 8 * (c - 21h) .. + 7, one byte per row from the top; bit 7 is the
// leftmost pixel, a set bit is ink.
const std::array<std::uint8_t, kFontBytes>& BitmapFont();

}  // namespace assets::memberlist
