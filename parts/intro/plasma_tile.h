// The intro's 64 x 64 plasma tile, recomputed every frame into the corner of a 256-wide texture.
#pragma once

#include <cstdint>

namespace intro {

constexpr int kTileSize = 64;
constexpr int kTileStride = 256;  // the tile sits in the top-left corner of a 256 x 256 texture

// The two phase counters of the tile; they wrap at 256.
struct TilePhases {
    std::uint8_t PhaseA = 0;
    std::uint8_t PhaseB = 0;
};

// Advances the phases and writes the 64 x 64 tile, colours 240..255, at tileTexture[r * 256 + x].
// Reads WaveSmall and WaveLarge (BuildWaveTables must have run). Touches nothing else.
void UpdatePlasmaTile(TilePhases& phases, std::uint8_t* tileTexture);

}  // namespace intro
