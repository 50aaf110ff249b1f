// The morphing logo mesh: 15 x 10 points that walk towards key frames, textured with the
// members' logos through a fill that leaves texel 0 out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine3d/affine_triangle.h"

namespace memberlist {

inline constexpr int kMeshColumns = 15;
inline constexpr int kMeshRows = 10;
inline constexpr int kMeshPoints = kMeshColumns * kMeshRows;  // point k: row k / 15, column k % 15
inline constexpr std::size_t kKeyFrameBytes = kMeshPoints * 4;  // x, y: signed 16-bit LE

struct MeshPoint {
    std::int16_t x, y;
};
using MeshPoints = std::array<MeshPoint, kMeshPoints>;

extern MeshPoints MeshPos;     // where the points are on the screen
extern MeshPoints MeshTarget;  // the key frame they walk towards
extern MeshPoints MeshTex;     // texel column u and row v of each point in LogoTexture

// The logos, 256 x 256 texels, one logo per band of 50 rows (texel (u, v) at v * 256 + u). All
// 65,536 bytes are there, so that no texel address of the fill lies outside.
inline constexpr std::size_t kLogoTextureSize = 65536;
extern std::uint8_t* LogoTexture;
extern std::uint8_t* WorkFrame;  // the 320 x 200 frame the mesh is drawn into

// The rest grid (30 + 17 * column, 5 * row), the flat logo at the top of the screen.
MeshPoints RestGrid();

// A key frame's 600 bytes as points.
MeshPoints KeyFrameFromBytes(const std::uint8_t* bytes);

// Moves every point two pixels per axis towards its target, never past it by more than the
// step allows (x + 2 while below, then x - 2 while above). Returns true when every point was
// within one pixel of its target, per axis, before the step.
bool StepMesh();

// MeshTex[k] := (17 * column, 5 * row + Offset).
void SetMeshTex(std::int16_t offset);

// Moves the 16,000 texture bytes from row 150 on up by 150 rows (member 3's logo into band 0),
// then loads "logo05.pcx" into rows 50..249 over the rest of them (members 4..6 and an empty
// last band); the load sends the picture's palette, the same as the pattern's.
void RearrangeLogoTexture();

// Fills one triangle of WorkFrame from LogoTexture with the tunnel face's edge walk: texels
// are written unchanged, texel 0 not at all.
void MaskedTexTriangle(const engine3d::TexCorner& a, const engine3d::TexCorner& b,
                       const engine3d::TexCorner& c);

// Quad q = 0..125 (column q % 14, row q / 14, v = 15 * row + column) as the triangles
// (v, v + 1, v + 16) and (v, v + 15, v + 16), in that order; later triangles win.
void DrawLogoMesh();

}  // namespace memberlist
