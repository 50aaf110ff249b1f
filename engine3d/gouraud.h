// Gouraud triangle fillers: the shade is interpolated linearly over the triangle in 16.16 and
// its integer part written as the colour index.
//
// All three variants walk the same edges and spans (gouraud_fill.h); they differ only in the
// pixel rule. Each covers rows y(top) .. y(bottom) - 1 (the bottom row is never drawn) and, per
// row, n pixels from the floor of the left edge. None of them writes outside the 320 x 200
// frame: rows outside 0..199 and columns outside 0..319 (compared as unsigned 16-bit numbers)
// are skipped while the interpolation still advances, so visible pixels keep their shades.
// For a triangle on screen these guards change nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine3d {

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 200;
constexpr int kFrameSize = kFrameWidth * kFrameHeight;  // 64,000 bytes, rows of 320, top first

struct GouraudCorner {
    std::int16_t x;  // screen column
    std::int16_t y;  // screen row, growing downwards
    std::int16_t c;  // shade (or colour) at the corner
};

// pixel := shade.
void GouraudTriangle(std::uint8_t* frame, GouraudCorner p0, GouraudCorner p1, GouraudCorner p2);
// pixel := shade, for triangles that leave the screen (the same guards, named for its callers).
void GouraudTriangleClip(std::uint8_t* frame, GouraudCorner p0, GouraudCorner p1, GouraudCorner p2);
// pixel := min(255, pixel + shade), the bytes added as unsigned 8-bit numbers.
void GouraudTriangleAdd(std::uint8_t* frame, GouraudCorner p0, GouraudCorner p1, GouraudCorner p2);

// pixel := shade for `count` triangles, corners[3k], corners[3k + 1] and corners[3k + 2] for
// k = 0, 1, ..., in that order: the same bytes as GouraudTriangle on each, for a mesh drawn in
// one call.
void GouraudTriangles(std::uint8_t* frame, const GouraudCorner* corners, std::size_t count);

// The fillers draw on-screen triangles with AVX2 where the processor has it, otherwise with
// SSE2 alone; both give the same bytes. true keeps them to SSE2 (for comparing the two).
void LimitToPortableVectors(bool portable);

}  // namespace engine3d
