// The plasma tile: two waves running across each row, summed and cut down to 16 shades.
#include "parts/intro/plasma_tile.h"

#include "parts/intro/intro_tables.h"

namespace intro {

void UpdatePlasmaTile(TilePhases& phases, std::uint8_t* tileTexture) {
    ++phases.PhaseA;
    phases.PhaseB -= 2;
    std::uint8_t d = phases.PhaseA;
    for (int r = 0; r < kTileSize; ++r) {
        ++d;
        std::uint8_t c1 = WaveLarge[static_cast<std::uint8_t>(phases.PhaseB + r)];
        std::uint8_t c2 = WaveLarge[d];
        std::uint8_t* row = tileTexture + r * kTileStride;
        for (int x = 0; x < kTileSize; ++x) {
            // c2 + r is not wrapped: it reaches 318, which the 512-entry table covers.
            const int sum = WaveSmall[static_cast<std::uint8_t>(c1 + c2)] + WaveSmall[c2 + r];
            row[x] = static_cast<std::uint8_t>(240 + (sum >> 4));
            c1 += 2;
            c2 += 2;
        }
    }
}

}  // namespace intro
