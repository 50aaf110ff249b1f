// The fire part's palette and its fire: an in-place blur that carries the picture's colours up.
#pragma once

#include <cstdint>

namespace fire {

// The fire palette, one SetColor per register in ascending order (6-bit components):
//   0..10     (0, 0, 2i)            a blue glow rising to (0, 0, 20)
//   11..20    (0, 0, 2(20 - i))     and falling back to black
//   21..84    (i - 21, 0, 0)        red
//   85..148   (63, i - 85, 0)       through orange to yellow
//   149..250  (63, 63, (i - 148)/2) toward white, ending at (63, 63, 51)
//   251..255  (63, 63, 0)           plain yellow
void SetFirePalette();

// One frame of the fire, in place, in a Screen-shaped buffer (rows of 320 bytes; rows 0..101
// are read, 0..100 written). The 16-bit frame counter goes up first and its lowest bit p picks
// the rows: for k = 100 down to 0 the row k - p (a row above the top is skipped) gets every
// second pixel, from column k mod 2, replaced by the floor of the mean of itself and the three
// bytes at +319, +320, +321 (the pixel below and its neighbours, wrapping at the row ends in
// linear addressing). Rows go bottom up, so new values feed the rows above in the same frame;
// two consecutive frames together renew every pixel of rows 0..99.
void FireStep(std::uint16_t& frameCounter, std::uint8_t* screen);

}  // namespace fire
