// The palette fader: from the palette in the DAC (the base) towards a target in 65 steps.
//
// A fade: put the target into OutPal (or pick a colour), prepare once, then apply steps 0 to 64;
// step s gives base + Trunc(s * (target - base) / 64), so step 64 is the target exactly. The
// step counter belongs to the part.
#pragma once

#include <cstdint>

namespace partlib {

extern std::uint8_t BasePal[768];  // the DAC read back by the last preparation
extern std::uint8_t OutPal[768];   // the target; each applied step overwrites its range
extern double PalDelta[256][3];    // (target - base) / 64: exact multiples of 1/64

// BasePal := the DAC; PalDelta := (OutPal - BasePal) / 64.
void PrepareFadeToTarget();
// BasePal := the DAC; PalDelta := ((R, G, B) - BasePal) / 64 for every register; OutPal untouched.
void PrepareFadeToColour(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// OutPal[i] := BasePal[i] + Trunc(Step * PalDelta[i]) (stored as a byte) for registers
// First ... Last (none when First > Last); then WaitRetrace; then all 256 registers of OutPal
// go to the DAC.
void ApplyFadeRange(std::uint8_t first, std::uint8_t last, std::int16_t step);
// The same without the retrace wait: the DAC is written at once.
void ApplyFadeRangeNoWait(std::uint8_t first, std::uint8_t last, std::int16_t step);
// ApplyFadeRangeNoWait(0, 255, Step): the whole palette, no retrace wait.
void ApplyFadeAll(std::int16_t step);

// SetColor(i, 63, 63, 63) for every register, without waiting.
void SetAllWhite();

}  // namespace partlib
