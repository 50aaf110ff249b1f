// The affine texture-mapped triangle: the edge walk, and the tunnel face's fill on top of it.
#pragma once

#include <cstdint>

namespace tunnel {

// One corner: screen column and row, texel column and row.
struct TexCorner {
    std::int16_t x, y, u, v;
};

// One row of a triangle, already cut to the frame: `count` pixels (at least one) from `out` on,
// the first at texel (u, v) in 16.16, each next one du and dv further on.
struct TexSpan {
    std::uint8_t* out;
    std::int32_t count;
    std::uint32_t u, v, du, dv;
};

// What a fill does with each span it walks; `rule` is the fill's own data (texture, offsets).
using SpanRule = void (*)(const TexSpan& span, const void* rule);

// Texel (v >> 16) * 256 + (u >> 16) of a 256-wide texture, mod 65,536.
inline std::uint32_t TexelIndex(std::uint32_t u, std::uint32_t v) {
    return (((v >> 8) & 0xFF00u) + (u >> 16)) & 0xFFFFu;
}

// Walks one triangle over the 320 x 200 frameBuffer: corners ordered by row, a long edge from
// top to bottom and a short edge in two pieces, both in 16.16 fixed point; the bottom corner's
// row is not drawn. Each row's span starts at the left edge (at edge B on a tie) and goes to
// drawSpan, cut to the frame: nothing outside the frame is ever handed out, whatever the corners.
void WalkTexTriangle(const TexCorner& a, const TexCorner& b, const TexCorner& c,
                     std::uint8_t* frameBuffer, SpanRule drawSpan, const void* rule);

// Fills one triangle into the 320 x 200 frameBuffer with texels of the 256-wide texture
// (texel (u, v) at (v * 256 + u) mod 65,536) plus colourOffset, mod 256. Texel 0 is drawn like
// any other.
void TexTriangle(const TexCorner& a, const TexCorner& b, const TexCorner& c,
                 const std::uint8_t* texture, std::int16_t colourOffset,
                 std::uint8_t* frameBuffer);

}  // namespace tunnel
