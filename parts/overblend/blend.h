// The overblend effect: two copies of a 16-level picture moved over a frame buffer, one stamped
// with a fading trail, one added on top, shown through a palette of 16 gradients.
#pragma once

#include <cstdint>

namespace overblend {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kFrameBytes = kWidth * kHeight;

// Angles in 256ths of a turn: entry i is trunc(sin(i * pi / 128) * 20 + 20) (cos for
// OrbitCos), values 0..40, the quarter points exact (OrbitSin[64] = 40, OrbitCos[192] = 20).
extern std::uint16_t OrbitSin[256];
extern std::uint16_t OrbitCos[256];
void BuildOrbitTables();

// The 16 gradient blocks of 16 registers: block i runs from (0, 4i, i) in register 16i to
// (3i, 0, 4i) in register 16i + 15. The first and last registers go to the DAC, the palette is
// read back, and registers 16i + 1 ... 16i + 14 take the first register's value plus j
// sixteenths of the difference, truncated: (3ij div 16, i(16 - j) div 4, i + 3ij div 16). A
// sixteenth, not a fifteenth: register 16i + 14 stays short of the last one. Block 0 is black.
void SetBlockPalette();

// Adds Src, moved right by OffX and down by OffY, to Dest byte by byte, modulo 256 (no
// saturation). What the moved Src does not cover stays as it was; offsets of a whole frame or
// more add nothing.
void AddShifted(const std::uint8_t* src, std::uint8_t* dest, std::uint16_t offX,
                std::uint16_t offY);

// Stamps the non-zero bytes of Src, moved right by OffX and down by OffY, into Dest; every other
// byte of Dest decays by one gradient block (v - 16, or 0 when v < 16), the top OffY rows and the
// first OffX bytes of each lower row included. Offsets of a whole frame or more decay it all.
void DecayShifted(const std::uint8_t* src, std::uint8_t* dest, std::uint16_t offX,
                  std::uint16_t offY);

// One frame of the effect: the mask stamped at (DX, DY) with the trail, the picture added at
// (AX, AY), the result shown on the Screen.
struct BlendOffsets {
    std::uint16_t dx, dy, ax, ay;
};
void BlendFrame(const std::uint8_t* maskBuffer, const std::uint8_t* pictureBuffer,
                std::uint8_t* frameBuffer, BlendOffsets offsets);

}  // namespace overblend
