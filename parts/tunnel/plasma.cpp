// The plasma: per pixel the mean of two waves, lifted into the upper half of the palette.
#include "parts/tunnel/plasma.h"

#include <cmath>
#include <cstring>

namespace tunnel {

std::uint8_t WaveSmall[512];
std::uint8_t WaveLarge[256];

namespace {
// Along a row the two WaveSmall indices step by 4 and by 2 (mod 256), so they repeat after 64
// and 128 columns. Laid out flat, once for each start residue and long enough for a whole row,
// a row becomes two straight reads: WaveSmall[(s + 4x) mod 256] = ByFour[s mod 4][s / 4 + x].
std::uint8_t ByFour[4][64 + 256];
std::uint8_t ByTwo[2][128 + 256];
}  // namespace

void PlasmaInit() {
    // std::nearbyint rounds in the default mode: to nearest, halves to even.
    for (int i = 0; i < 512; ++i) {
        WaveSmall[i] = static_cast<std::uint8_t>(std::nearbyint(std::sin(i / 40.74) * 63 + 64));
    }
    for (int i = 0; i < 256; ++i) {
        WaveLarge[i] = static_cast<std::uint8_t>(std::nearbyint(std::sin(i / 40.74) * 127 + 128));
    }
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 64 + 256; ++k) ByFour[r][k] = WaveSmall[(r + 4 * k) & 0xFF];
    }
    for (int r = 0; r < 2; ++r) {
        for (int k = 0; k < 128 + 256; ++k) ByTwo[r][k] = WaveSmall[(r + 2 * k) & 0xFF];
    }
}

void PlasmaFrame(PlasmaPhases& phases, std::uint8_t* plasmaBuffer) {
    ++phases.PhaseA;
    phases.PhaseB -= 2;
    for (int y = 0; y < 256; ++y) {
        const std::uint8_t c1 = WaveLarge[static_cast<std::uint8_t>(y + phases.PhaseB)];
        const std::uint8_t c2 = WaveLarge[static_cast<std::uint8_t>(phases.PhaseA + 1 + y)];
        // Column x reads WaveSmall[(c1 + c2 + 4x) mod 256] and WaveSmall[(y + c2 + 2x) mod 256].
        const std::uint8_t s = static_cast<std::uint8_t>(c1 + c2);
        const std::uint8_t t = static_cast<std::uint8_t>(y + c2);
        const std::uint8_t* first = &ByFour[s & 3][s >> 2];
        const std::uint8_t* second = &ByTwo[t & 1][t >> 1];
        std::uint8_t* row = plasmaBuffer + y * 256;
        for (int x = 0; x < 256; ++x) {
            // The sum is at most 254, so it fits a byte before the halving.
            row[x] = static_cast<std::uint8_t>(((first[x] + second[x]) >> 1) + 128);
        }
    }
}

void CopyPlasmaToFrame(const std::uint8_t* src, std::uint8_t* dest) {
    for (int r = 0; r < 200; ++r) std::memcpy(dest + r * 320 + 32, src + r * 256, 256);
}

}  // namespace tunnel
