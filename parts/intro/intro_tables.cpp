// Building the intro's tables once at start-up, in floating point, rounded halves to even.
#include "parts/intro/intro_tables.h"

#include <cmath>

namespace intro {

std::int16_t ZoomSin[256];
std::int16_t ZoomCos[256];
std::int16_t ZoomRowU[256];
std::int16_t ZoomRowV[256];
std::uint8_t WaveSmall[512];
std::uint8_t WaveLarge[256];

namespace {
// std::nearbyint rounds in the default mode: to nearest, halves to even.
std::int16_t Round16(double value) {
    return static_cast<std::int16_t>(std::nearbyint(value));
}
std::uint8_t Round8(double value) {
    return static_cast<std::uint8_t>(std::nearbyint(value));
}
}  // namespace

void BuildZoomTables() {
    for (int i = 0; i < 256; ++i) {
        const double turn = i * kTablePi / 128;
        ZoomSin[i] = Round16(std::sin(turn) * 256);
        ZoomCos[i] = Round16(std::cos(turn) * 256);
        ZoomRowU[i] = Round16(std::cos(turn + kTableQuarterTurn) * 256 * 1.2);
        ZoomRowV[i] = Round16(std::sin(turn + kTableQuarterTurn) * 256 * 1.2);
    }
}

void BuildWaveTables() {
    for (int i = 0; i < 512; ++i) WaveSmall[i] = Round8(std::sin(i / 40.74) * 63 + 64);
    for (int i = 0; i < 256; ++i) WaveLarge[i] = Round8(std::sin(i / 40.74) * 127 + 128);
}

}  // namespace intro
