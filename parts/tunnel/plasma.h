// The tunnel part's plasma: a 256 x 256 image of soft waves, recomputed whole every frame.
#pragma once

#include <cstdint>

namespace tunnel {

// The same wave tables as the intro's: one sine period is about 256 entries (i / 40.74).
extern std::uint8_t WaveSmall[512];  // 1..127; this part reads entries 0..255 only
extern std::uint8_t WaveLarge[256];  // 1..255

// The two phase counters; they wrap at 256 and start at 0.
struct PlasmaPhases {
    std::uint8_t PhaseA = 0;
    std::uint8_t PhaseB = 0;
};

// Builds the wave tables (once, at start-up).
void PlasmaInit();

// Advances the phases and writes all 65,536 bytes of plasmaBuffer (256 rows of 256), values
// 129..255: the upper half of the palette.
void PlasmaFrame(PlasmaPhases& phases, std::uint8_t* plasmaBuffer);

// Rows 0..199 of the plasma at src to columns 32..287 of the 320-wide frame at dest; the columns
// on either side are left alone.
void CopyPlasmaToFrame(const std::uint8_t* src, std::uint8_t* dest);

}  // namespace tunnel
