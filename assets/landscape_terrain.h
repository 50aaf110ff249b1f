// The island of the landscape flight: its palette, height map and colour map.
#pragma once

#include <vector>

#include "assets/lib/pcx.h"

namespace assets::landscape {

inline constexpr int kMapWidth = 320;
inline constexpr int kMapHeight = 200;

// Colour indices of the shared palette. The terrain ramp runs from the sea floor up to the snow;
// the sea's indices double as the sky's blues, and the snow's as the clouds' whites.
inline constexpr int kDeepWater = 1;
inline constexpr int kFarSea = 5;       // the sea seen past the flown grid, under the horizon
inline constexpr int kSkyZenith = 14;   // the sky's deepest blue, at the top row
inline constexpr int kSkyHorizon = 44;  // the haze over the horizon; also the surf
inline constexpr int kShoreline = 45;   // the first land colour: wet sand
inline constexpr int kFirstGrass = 56;
inline constexpr int kCloudShadow = 206;  // the darkest cloud grey
inline constexpr int kWhite = 255;

// The palette of the sky, the height map and the colour map: one height-coded ramp.
const Palette& TerrainPalette();

// Terrain height per map pixel, 1..255, row-major kMapWidth x kMapHeight: low for the sea,
// rising over the beaches and hills to the snow on the peaks.
const std::vector<std::uint8_t>& HeightField();

// Terrain colour per map pixel: the ramp position of the height, lit and shaded by the slope.
const std::vector<std::uint8_t>& ColourField();

}  // namespace assets::landscape
