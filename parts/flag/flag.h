// The waving flag: three stripes, red, white and red, as a grid of 26 x 20 vertices drawn as 950
// Gouraud-shaded triangles, each vertex pushed sideways by a sine of its row and up or down by a
// sine of its column, its shade following the same two waves.
#pragma once

#include <cstdint>

namespace flag {

constexpr int kColumns = 26;                                  // vertices per row
constexpr int kRows = 20;                                     // rows of vertices
constexpr int kVertices = kColumns * kRows;                   // 520
constexpr int kTriangles = 2 * (kColumns - 1) * (kRows - 1);  // 950
constexpr int kRedBase = 0;                                   // the red ramp, registers 0..119
constexpr int kGreyBase = 120;                                // the grey ramp, registers 120..240

// A vertex: screen column and row, and the depth value that sets its shade.
struct FlagPoint {
    std::int16_t x;
    std::int16_t y;
    std::int16_t z;
};
// A triangle: three vertex numbers and the first register of its stripe's ramp.
struct FlagFace {
    std::uint16_t a;
    std::uint16_t b;
    std::uint16_t c;
    std::uint16_t base;
};
static_assert(sizeof(FlagPoint) == 6 && sizeof(FlagFace) == 8, "the tables' record sizes");

// Round(Sin(i * pi / 128) * 64): a whole turn in 256 steps, amplitude 64.
extern std::int16_t FlagSinTab[256];

// The part's tables and frame, in heap blocks the part allocates (kVertices records each for
// FlagVertex and FlagRest, kTriangles for FlagTriangle, 64,000 bytes for FlagFrame).
extern FlagPoint* FlagVertex;  // displaced positions, rewritten every frame
extern FlagPoint* FlagRest;    // rest positions (69 + 7i, 30 + 7j), z 0
extern FlagFace* FlagTriangle;
extern std::uint8_t* FlagFrame;
extern std::uint8_t FlagPhase;  // +2 per frame, wrapping at 256

// Registers 0..119 a red ramp from black, 120..240 a grey ramp from black to white, 241..255 a
// blue-grey ramp from (58, 58, 63) down to (2, 2, 7); one SetColor per register, 0 to 255.
void SetFlagPalette();

void BuildFlagSinTab();

// FlagVertex at rest, FlagRest a copy of it, and the triangles: two per quad, quad rows top to
// bottom, quads left to right; quad rows 6..12 are the white stripe.
void BuildFlagMesh();

// FlagVertex from FlagRest and FlagPhase: row j moves right by z = FlagSinTab[8j + p], column i
// down by w = FlagSinTab[5i + 2p] div 4, and the vertex's depth is z + w.
void DisplaceFlag();

// The colour a vertex of depth z gets on a stripe whose ramp starts at `base`.
inline std::int16_t FlagShade(std::uint16_t base, std::int16_t z) {
    return static_cast<std::int16_t>(base + (z + 128) / 2);
}

// The 950 triangles into FlagFrame, in table order, over what it holds (no depth order: later
// triangles cover earlier ones).
void DrawFlagTriangles();

// ClearBuffer(FlagFrame), then the triangles.
void DrawFlag();

}  // namespace flag
