// From a true-colour canvas to palette indices: an adaptive palette (median cut refined by
// a few rounds of k-means), or a fixed palette given by the picture's design.
#pragma once

#include <vector>

#include "assets/lib/image.h"
#include "assets/lib/pcx.h"

namespace assets {

// The canvas colour at 6 bits per component, rounded and clamped.
Rgb ToDac(const Colour& c);
Colour FromDac(const Rgb& c);

// Chooses `count` colours for the pixels of the canvas where `use` is non-zero (all pixels when
// `use` is empty), writes them to palette entries first..first+count-1 and returns, per pixel,
// the chosen index (pixels outside `use` get `outside`). Entries are sorted by brightness.
// Deterministic: the same canvas gives the same palette and indices.
std::vector<std::uint8_t> QuantizeInto(const Canvas& canvas, Palette& palette, int first, int count,
                                       const std::vector<std::uint8_t>& use = {},
                                       std::uint8_t outside = 0);

// Fills entries first..first+count-1 with a gradient through the stops (count >= 2).
void RampInto(Palette& palette, int first, int count, const std::vector<ColourStop>& stops);

}  // namespace assets
