// The intro's lookup tables: rotation and zoom factors, and the two wave tables of the plasma tile.
#pragma once

#include <cstdint>

namespace intro {

// One turn is 256 angle steps. Entries are 8.8 fixed point: 256 stands for 1.0.
extern std::int16_t ZoomSin[256];
extern std::int16_t ZoomCos[256];
// The step from one screen row to the next: a quarter turn ahead of the column step and 1.2 times
// as long, so the rows of the rotated picture lie 1.2 times as far apart as its columns.
extern std::int16_t ZoomRowU[256];
extern std::int16_t ZoomRowV[256];

// One sine period is about 256 entries (i / 40.74). WaveSmall holds 1..127, WaveLarge 1..255.
extern std::uint8_t WaveSmall[512];
extern std::uint8_t WaveLarge[256];

// The constants are the ones the tables were always built with, not the machine's pi.
constexpr double kTablePi = 3.14159265;
constexpr double kTableQuarterTurn = 1.570796325;

void BuildZoomTables();
void BuildWaveTables();

}  // namespace intro
