// The engine's sine and cosine tables.
//
// SinTab[i] = sin(i degrees) * 128 and CosTab[i] = cos(i degrees) * 128, rounded to the nearest
// integer, for i = 0..359 whole degrees: the scale 128 turns a product p * SinTab[a] into
// p * sin(a) after a division by 128. No entry lies near a rounding tie, so the rounding rule
// never decides an entry. Telling values: SinTab[0, 4, 30, 45, 60, 90, 270] = 0, 9, 64, 91,
// 111, 128, -128; CosTab[0, 4, 90, 180] = 128, 128, 0, -128.
#pragma once

#include <array>
#include <cstdint>

namespace engine3d {

constexpr int kAngleSteps = 360;  // one entry per whole degree

extern std::array<std::int16_t, kAngleSteps> SinTab;
extern std::array<std::int16_t, kAngleSteps> CosTab;

// Fills SinTab and CosTab; every part that uses them calls it once at start-up.
void BuildSinTables();

}  // namespace engine3d
